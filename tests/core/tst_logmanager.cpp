/*
 * Checks that pieces streamed into the log manager come out as whole lines in the log file, with
 * the right level and location. Each test gets a fresh folder and a fresh TestContext, while the
 * manager is fetched through instance() and has to follow whichever context is current. A test
 * logs, calls drainLog on the context and only then reads the file, since its checks are made on
 * what has reached the disk.
 */
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/CLogThread.h"
#include "core/CLogWriter.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

// The lines of a log file without their time stamps: "[LEVEL][location]: text".
QStringList linesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives no lines, so the comparison in the calling test fails.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // The split leaves an empty piece after the last newline, which is skipped. The expected texts
    // begin with "INFO]" and no opening bracket, because the cut of 26 characters ends there.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lines << line.mid(26);
    return lines;
}

} // namespace

class TestLogManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pieces();
    void locationAndLevelCarryOver();
    void writeLogLeavesStatement();
    void macroLocation();
    void statementsOfThreadsDoNotMix();
    void noContextDropsLines();
    void newContextIsTaken();
    void clearAndFlush();

private:
    QString logPath() const { return m_dir->filePath(QStringLiteral("log.txt")); }
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
};

void TestLogManager::init()
{
    // The previous folder is deleted here, after cleanup has already destroyed the context that
    // logged into it.
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(logPath());
}

void TestLogManager::cleanup()
{
    m_context.reset();
}

void TestLogManager::pieces()
{
    CLogManger *log = CLogManger::instance();
    log->setLevel(3);
    log->setLocation(QStringLiteral("A.cpp:1"));
    *log << "text" << QStringLiteral(",n=") << 42 << "," << qint64(-7) << "," << true << false
         << static_cast<const char *>(nullptr) << "ends with\n" << "\n";
    *log << "\n"; // a line with nothing appended
    m_context->drainLog();
    // Two statements give two lines. The booleans appear as 1 and 0, the null text adds nothing,
    // and the newline inside "ends with\n" starts no further entry.
    QCOMPARE(linesOf(logPath()), (QStringList{"INFO][A.cpp:1]: text,n=42,-7,10ends with", "INFO][A.cpp:1]: "}));
}

// Ending a line clears its text but not its level or location, so the second statement needs no
// new setup.
void TestLogManager::locationAndLevelCarryOver()
{
    CLogManger *log = CLogManger::instance();
    log->setLevel(4);
    log->setLocation(QStringLiteral("B.cpp:9"));
    *log << "one" << "\n";
    *log << "two" << "\n";
    m_context->drainLog();
    QCOMPARE(linesOf(logPath()), (QStringList{"WARN][B.cpp:9]: one", "WARN][B.cpp:9]: two"}));
}

void TestLogManager::writeLogLeavesStatement()
{
    CLogManger *log = CLogManger::instance();
    log->setLevel(2);
    log->setLocation(QStringLiteral("C.cpp:3"));
    *log << "first half,";
    // A whole line written in the middle of a statement goes out at once under its own level and
    // location. The open statement keeps its text, level 2 and C.cpp:3, and so lands second in the
    // file.
    log->writeLog(5, QStringLiteral("D.cpp:4"), QStringLiteral("whole"));
    *log << "second half" << "\n";
    m_context->drainLog();
    QCOMPARE(linesOf(logPath()), (QStringList{"ERROR][D.cpp:4]: whole", "DEBUG][C.cpp:3]: first half,second half"}));
}

void TestLogManager::macroLocation()
{
    LOG_ERROR << "Cls::fn(),ERROR,bad" << "\n";
    m_context->drainLog();
    const QStringList lines = linesOf(logPath());
    QCOMPARE(lines.size(), 1);
    // The location is the last folder and the file name, joined by a backslash. The line number is
    // left open, so that edits above do not break the test.
    QVERIFY2(QRegularExpression(QStringLiteral("^ERROR\\]\\[core\\\\tst_logmanager\\.cpp:\\d+\\]: Cls::fn\\(\\),ERROR,bad$"))
                 .match(lines.first()).hasMatch(),
             qPrintable(lines.first()));
}

// The threads use the manager at the same time, so level, location and unfinished text must be
// kept apart for each thread.
void TestLogManager::statementsOfThreadsDoNotMix()
{
    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    QList<QThread *> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The number is captured by value, as the loop variable changes before the threads start.
        threads << QThread::create([t] {
            for (int i = 0; i < kLines; ++i) {
                CLogManger *log = CLogManger::instance();
                log->setLevel(3);
                log->setLocation(QStringLiteral("T%1").arg(t));
                *log << "thread=" << t << ",line=" << i << ",end=" << t << "\n";
            }
        });
    }
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        // The thread must have finished before its object is deleted, and all must have finished
        // before the log is drained.
        thread->wait();
        delete thread;
    }
    m_context->drainLog();
    const QStringList lines = linesOf(logPath());
    QCOMPARE(lines.size(), kThreads * kLines);
    QVector<int> next(kThreads, 0);
    // The thread number appears three times, so a line mixed from two threads shows up as a
    // mismatch. One digit is matched, which limits kThreads to ten.
    static const QRegularExpression form(QStringLiteral("^INFO\\]\\[T(\\d)\\]: thread=(\\d),line=(\\d+),end=(\\d)$"));
    for (const QString &line : lines) {
        const auto m = form.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const int t = m.captured(1).toInt();
        QCOMPARE(m.captured(2).toInt(), t);
        QCOMPARE(m.captured(4).toInt(), t);
        QCOMPARE(m.captured(3).toInt(), next[t]++); // each thread's lines stay in order
    }
}

void TestLogManager::noContextDropsLines()
{
    // Without common data the manager has no writer, and the line is lost rather than kept for
    // later: only "kept" reaches the file.
    CommonFun::setCommonData(nullptr);
    LOG_INFO << "dropped" << "\n";
    QVERIFY(CLogManger::instance()->writer() == nullptr);
    CommonFun::setCommonData(m_context->data());
    LOG_INFO << "kept" << "\n";
    m_context->drainLog();
    const QStringList lines = linesOf(logPath());
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith(QStringLiteral("kept")));
}

void TestLogManager::newContextIsTaken()
{
    LOG_INFO << "to the first" << "\n";
    m_context->drainLog();
    // The first context and its log objects go away; a second one comes.
    m_context.reset();
    const QString secondPath = m_dir->filePath(QStringLiteral("second.txt"));
    // Being local, this context is destroyed before cleanup runs, where resetting the empty
    // m_context does nothing.
    TestContext second(secondPath);
    LOG_INFO << "to the second" << "\n";
    second.drainLog();
    // The manager must have let go of the first writer, which no longer exists.
    QCOMPARE(CLogManger::instance()->writer(), second.logWriter());
    QCOMPARE(linesOf(secondPath).size(), 1);
    QVERIFY(linesOf(secondPath).first().endsWith(QStringLiteral("to the second")));
    QCOMPARE(linesOf(logPath()).size(), 1);
}

void TestLogManager::clearAndFlush()
{
    LOG_INFO << "before" << "\n";
    // Drained first, so that there is a written line for clearLog to remove.
    m_context->drainLog();
    CLogManger::instance()->clearLog();
    CLogManger::instance()->flushLog();
    QCOMPARE(QFileInfo(logPath()).size(), 0);
}

QTEST_GUILESS_MAIN(TestLogManager)
#include "tst_logmanager.moc"
