/*
 * Tests the helpers that deal with the operating system: CPU and memory figures, ids, screen
 * resolution, and opening files, folders and mail. Two hooks stand in for the desktop; they record
 * each URL or program call and answer as the test wishes, so nothing is really launched. init()
 * empties the records before each test or row, and the tests then compare what was recorded with
 * the expected calls. The CPU test swaps in a fixed clock and takes it out again, and the mail
 * test fills the shared URL table from a temporary file.
 */
#include "common/CommonFun.h"
#include "common/UrlTable.h"
#include "platform/PlatformShell.h"
#include "platform/PlatformSystem.h"

#include <QDir>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {
// Counts in units of 100 ns, as the factor of 10000 from milliseconds shows. The CPU test later
// reuses it as a plain output variable.
qint64 g_fixedClock = 0;
qint64 fixedClock() { return g_fixedClock; }
} // namespace

class TestSystem : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<QUrl> m_urls;
    QList<QStringList> m_programs;   // program followed by its arguments
    // What the URL hook answers; false imitates a desktop that refuses to open the URL, which
    // drives the fallbacks.
    bool m_acceptUrls = true;

    // Creates missing parent folders too, so a name such as "show/x" works. The file is closed
    // when the function returns and is complete for the caller.
    QString makeFile(const QString &name)
    {
        const QString file = m_dir.filePath(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write("x");
        return file;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        PlatformShell::setUrlHook([this](const QUrl &url) {
            m_urls << url;
            return m_acceptUrls;
        });
        PlatformShell::setProgramHook([this](const QString &program, const QStringList &arguments) {
            m_programs << (QStringList(program) + arguments);
            return true;
        });
    }

    void init()
    {
        m_urls.clear();
        m_programs.clear();
        m_acceptUrls = true;
    }

    void cleanupTestCase()
    {
        // The hooks capture this, so they are removed before the test object goes away.
        PlatformShell::setUrlHook({});
        PlatformShell::setProgramHook({});
    }

    // Must run first: the first reading of the process has nothing to
    // compare with.
    void cpuUsage()
    {
        // Qt Test runs the slots in declaration order, so a test placed above this one that reads
        // CPU usage would break this zero.
        QCOMPARE(CommonFun::getProcessCpuUsage(), 0);
        QElapsedTimer timer;
        timer.start();
        // volatile keeps the compiler from dropping the loop, which has to burn CPU time for about
        // 200 ms.
        volatile quint64 sink = 0;
        while (timer.elapsed() < 200)
            sink = sink + 1;
        const int usage = CommonFun::getProcessCpuUsage();
        QVERIFY2(usage >= 0 && usage <= 101, qPrintable(QString::number(usage)));

        PlatformSystem::setWallClock(&fixedClock);
        // One second ahead of the real time, then standing still. The next call takes a reading at
        // that moment, so the two after it see no elapsed time: getCpuUsage reports -1 and
        // getProcessCpuUsage turns that case into 0.
        g_fixedClock = QDateTime::currentMSecsSinceEpoch() * 10000 + 10000000;
        CommonFun::getProcessCpuUsage();
        QCOMPARE(CommonFun::getCpuUsage(PlatformSystem::currentProcessId()), -1);
        QCOMPARE(CommonFun::getProcessCpuUsage(), 0);
        PlatformSystem::setWallClock(nullptr);

        QCOMPARE(CommonFun::getCpuUsage(-5), -1);
        // Another process is read from /proc; the reading compares with the
        // previous one of any process, so only its success is checked.
        QVERIFY(PlatformSystem::processTimes100ns(PlatformSystem::currentProcessId(), &g_fixedClock));
        // Starts negative so that a value left unwritten fails the check below.
        qint64 parentTime = -1;
        QVERIFY(PlatformSystem::processTimes100ns(qint64(getppid()), &parentTime));
        QVERIFY(parentTime >= 0);
    }

    void systemFigures()
    {
        QCOMPARE(CommonFun::getProcessorCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));
        const quint64 total = CommonFun::getTotalPhysicalMemoryKB();
        const quint64 mine = CommonFun::getProcessMemoryKB();
        // The bound of 65536 KB also catches a wrong unit: 16 GB given in megabytes would be 16384
        // and fail.
        QVERIFY(total > 64 * 1024);
        QVERIFY(mine > 0 && mine < total);
        const QString ip = CommonFun::getLocalIpAddress();
        // A machine without a network may have no address, so an empty result is accepted.
        if (!ip.isEmpty())
            QCOMPARE(QHostAddress(ip).protocol(), QAbstractSocket::IPv4Protocol);
    }

    void shortUuid()
    {
        // A UUID has 128 bits; at 6 bits per character that takes 22 characters without padding.
        const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
        const QString first = CommonFun::createShortUuid();
        const QString second = CommonFun::createShortUuid();
        QVERIFY(alphabet.match(first).hasMatch());
        QVERIFY(alphabet.match(second).hasMatch());
        QVERIFY(first != second);
    }

    void screenDpi()
    {
        QCOMPARE(CommonFun::screenDpi(), 96);
        PlatformSystem::setScreenDpiOverride(144);
        QCOMPARE(CommonFun::screenDpi(), 144);
        // An override of 0 switches back to the default, so later tests are not affected.
        PlatformSystem::setScreenDpiOverride(0);
        QCOMPARE(CommonFun::screenDpi(), 96);
    }

    void crashFrameText()
    {
        // The second value does not fit in 32 bits, so a truncated number would show in the text.
        QCOMPARE(CommonFun::crashFrameText(quint64(4198400), quint64(140737488351232)),
                 QStringLiteral("程序崩溃，AddrPC_Offset=4198400AddrFrame.Offset=140737488351232"));
        QCOMPARE(CommonFun::crashFrameText(nullptr), QStringLiteral("程序崩溃，AddrPC_Offset=0AddrFrame.Offset=0"));
    }

    void openLocalFile_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("expected");
        // The result is 0 for a missing file, 1 when the desktop refuses and 2 when it accepts.
        QTest::newRow("missing") << false << true << 0;
        QTest::newRow("accepted") << true << true << 2;
        QTest::newRow("refused") << true << false << 1;
    }

    void openLocalFile()
    {
        QFETCH(bool, exists);
        QFETCH(bool, accept);
        QFETCH(int, expected);
        // A bare "#" in a URL starts a fragment and would cut the name short, so this file shows
        // whether the path is encoded.
        const QString file = exists ? makeFile(QStringLiteral("open me #1.txt")) : m_dir.filePath(QStringLiteral("nope.txt"));
        m_acceptUrls = accept;
        QCOMPARE(CommonFun::openLocalFile(file), expected);
        QVERIFY(m_programs.isEmpty());
        if (exists) {
            QCOMPARE(m_urls, QList<QUrl>() << QUrl::fromLocalFile(file));
            QCOMPARE(m_urls.first().toLocalFile(), file);
        } else {
            QVERIFY(m_urls.isEmpty());
        }
    }

    void showInExplorerSelectsFile()
    {
        const QString file = makeFile(QStringLiteral("show/a,b \"c\".txt"));
        QVERIFY(CommonFun::showInExplorer(file));
        QCOMPARE(m_programs.size(), 1);
        const QStringList call = m_programs.first();
        QCOMPARE(call.first(), QStringLiteral("dbus-send"));
        const QString item = call.at(call.size() - 2);
        QVERIFY(item.startsWith(QLatin1String("array:string:file://")));
        // dbus-send splits array values at commas, so the one in the file name must be
        // percent-encoded. 13 is the length of "array:string:".
        QVERIFY(!item.mid(13).contains(QLatin1Char(',')));
        QCOMPARE(QUrl(item.mid(13)).toLocalFile(), file);
        QVERIFY(m_urls.isEmpty());
    }

    // When the file is missing its folder is opened instead, as a URL ending in a slash; when the
    // folder is missing too, the call fails and opens nothing.
    void showInExplorerFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("show"));
        QDir().mkpath(folder);
        QVERIFY(CommonFun::showInExplorer(folder + QStringLiteral("/missing.txt")));
        QCOMPARE(m_urls, QList<QUrl>() << QUrl::fromLocalFile(folder + QLatin1Char('/')));
        QVERIFY(m_programs.isEmpty());
        m_urls.clear();
        QVERIFY(!CommonFun::showInExplorer(m_dir.filePath(QStringLiteral("nofolder/x.txt"))));
        QVERIFY(m_urls.isEmpty());
    }

    void openWith()
    {
        QVERIFY(!CommonFun::openWith(m_dir.filePath(QStringLiteral("nope.txt"))));
        QVERIFY(m_urls.isEmpty() && m_programs.isEmpty());

        const QString file = makeFile(QStringLiteral("with; rm -rf x.txt"));
        QVERIFY(CommonFun::openWith(file));
        QCOMPARE(m_urls, QList<QUrl>() << QUrl::fromLocalFile(file));
        QVERIFY(m_programs.isEmpty());

        m_urls.clear();
        m_acceptUrls = false;
        QVERIFY(CommonFun::openWith(file));
        // After the refused URL the path goes to xdg-open as one separate argument, so its spaces
        // and semicolon are not parsed by a shell.
        QCOMPARE(m_programs, QList<QStringList>() << (QStringList {QStringLiteral("xdg-open"), file}));
    }

    void sendMail()
    {
        const QString urlFile = m_dir.filePath(QStringLiteral("allurl.ini"));
        QFile out(urlFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The %1 is filled with the argument set below, and tarurl is appended percent-encoded:
        // "/inbox new" becomes "%2Finbox%20new".
        out.write("[oaurl]\ntheurl=https://mail.example.invalid/sso?u=%1&to=\ntarurl=/inbox new\n");
        out.close();
        UrlTable::instance()->reopen(urlFile);
        CommonFun::setOaUrlArgument(QStringLiteral("u1"));

        CommonFun::sendMail({QStringLiteral("a@x.invalid"), QStringLiteral("b@x.invalid")});
        QCOMPARE(m_urls.size(), 1);
        QCOMPARE(m_urls.first().scheme(), QStringLiteral("mailto"));
        QCOMPARE(m_urls.first().path(), QStringLiteral("a@x.invalid;b@x.invalid"));

        m_urls.clear();
        m_acceptUrls = false;
        CommonFun::sendMail({QStringLiteral("a@x.invalid")});
        // The refused mailto URL is recorded first, then the web address from the table.
        QCOMPARE(m_urls.size(), 2);
        QCOMPARE(m_urls.at(1).toString(QUrl::FullyEncoded),
                 QStringLiteral("https://mail.example.invalid/sso?u=u1&to=%2Finbox%20new"));

        m_urls.clear();
        // This file does not exist, so there is no web address to fall back on and the refused
        // mailto stays the single attempt.
        UrlTable::instance()->reopen(m_dir.filePath(QStringLiteral("none.ini")));
        CommonFun::sendMail({QStringLiteral("a@x.invalid")});
        QCOMPARE(m_urls.size(), 1);
        CommonFun::setOaUrlArgument(QString());
    }
};

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
