/*
 * Checks the file helpers of CommonFun: digests, names and sizes, directory copies, text and XML
 * reading, and free disk space. The tests write their input into one temporary folder that lives
 * as long as the test object, so each uses file names of its own. Expected digests come from fixed
 * values or from QCryptographicHash over the same bytes. Tests that need special files skip
 * themselves where the system has none.
 */
#include "tests/support/TestFileIo.h"
#include "common/CFileSha1Generat.h"
#include "common/CommonFun.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>

class TestFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // QVERIFY returns from this helper only, so a failed write is recorded while the calling test
    // runs on. The tests rely on missing parent folders being created, as for
    // from/sub/deeper/d.txt.
    static void writeFile(const QString &file, const QByteArray &content)
    {
        QVERIFY(TestFileIo::write(file, content));
    }
    static QByteArray readFile(const QString &file) { return TestFileIo::read(file); }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void textDigests_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("sha1");
        // Empty text still has a digest, that of zero bytes, and the hex digits are upper case.
        QTest::newRow("empty") << "" << "D41D8CD98F00B204E9800998ECF8427E"
                               << "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709";
        QTest::newRow("abc") << "abc" << "900150983CD24FB0D6963F7D28E17F72"
                             << "A9993E364706816ABA3E25717850C26C9CD0D89D";
        QTest::newRow("utf-8 bytes") << "中" << "AED1DFBC31703955E64806B799B67645"
                                     << "0869071C92C0C11170AC87036BEBEDB52EA0C993";
    }

    void textDigests()
    {
        QFETCH(QString, text);
        QFETCH(QString, md5);
        QFETCH(QString, sha1);
        QCOMPARE(CommonFun::getMd5Hex(text), md5);
        QCOMPARE(CommonFun::getSha1Hex(text), sha1);
    }

    void fileDigests_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << 0;
        QTest::newRow("one chunk") << 4096;
        // 10000 bytes are two chunks of 4096 and a rest of 1808, so the last read is a partial
        // one.
        QTest::newRow("several chunks") << 10000;
    }

    void fileDigests()
    {
        QFETCH(int, size);
        QByteArray content(size, '\0');
        // The bytes run 3, 10, 17 and so on, wrapping at 256, so the content is not uniform.
        for (int i = 0; i < size; ++i)
            content[i] = char(i * 7 + 3);
        const QString file = path(QStringLiteral("digest.bin"));
        writeFile(file, content);
        QCOMPARE(CommonFun::getFileMd5(file),
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex().toUpper()));
        QCOMPARE(CommonFun::getFileSha1(file),
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha1).toHex().toUpper()));
    }

    void missingFileDigestsAreEmpty()
    {
        // An empty result means that the file could not be read; an empty file gives a full digest
        // instead.
        QVERIFY(CommonFun::getFileMd5(path(QStringLiteral("missing"))).isEmpty());
        QVERIFY(CommonFun::getFileSha1(path(QStringLiteral("missing"))).isEmpty());
    }

    void digestEndsWhenFileIsShorterThanReported()
    {
        // Kernel attribute files report a size of a page but hold a few
        // bytes: the reads end early, as with a file that shrank.
        const QString file = QStringLiteral("/sys/devices/system/cpu/online");
        // Where the file is absent both sizes are 0, so the test is skipped there too.
        if (QFileInfo(file).size() <= readFile(file).size())
            QSKIP("no file whose reported size exceeds its content");
        QCOMPARE(CommonFun::getFileSha1(file),
                 QString::fromLatin1(QCryptographicHash::hash(readFile(file), QCryptographicHash::Sha1).toHex().toUpper()));
    }

    void sha1Thread()
    {
        const QString file = path(QStringLiteral("thread.bin"));
        writeFile(file, QByteArray(20000, 'x'));
        CFileSha1Generat generator;
        QSignalSpy spy(&generator, &CFileSha1Generat::signal_sha1);
        generator.setFilePath(file);
        generator.start();
        // The digest is computed in another thread, so the test has to wait for the signal instead
        // of checking at once.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(spy.at(0).at(0).toString(), CommonFun::getFileSha1(file));
        // The first run must have ended before the object is started again; the second run then
        // reports once more for the same path.
        QVERIFY(generator.wait(5000));
        generator.start();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    }

    void fileUrlAndNames()
    {
        // The # has to be escaped, or the rest of the name would be read as the fragment of the
        // URL.
        QCOMPARE(CommonFun::toFileUrl(QStringLiteral("/tmp/a b#c.png")), QStringLiteral("file:///tmp/a%20b%23c.png"));
        QCOMPARE(CommonFun::toFileUrl(QStringLiteral("/tmp/x.png")), QStringLiteral("file:///tmp/x.png"));
        QVERIFY(CommonFun::toFileUrl(QString()).isEmpty());
        QCOMPARE(CommonFun::getFileName(QStringLiteral("/a/b/c.txt")), QStringLiteral("c.txt"));
    }

    void fileSizeBeyondTwoGiB()
    {
        const QString file = path(QStringLiteral("sparse.bin"));
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // 3221225477 bytes, above the signed 32-bit limit of 2147483647. The LL suffix keeps the
        // multiplication itself in 64 bits.
        const qint64 size = 3LL * 1024 * 1024 * 1024 + 5;
        // Resizing sets the length without writing data, so the file takes hardly any space where
        // sparse files are supported.
        if (!sparse.resize(size))
            QSKIP("no sparse files here");
        sparse.close();
        QCOMPARE(CommonFun::getFileSizeText(file), QString::number(size));
        QFile::remove(file);
        // A missing file reads as "0", the same text as an empty one.
        QCOMPARE(CommonFun::getFileSizeText(file), QStringLiteral("0"));
    }

    void copyDirectory()
    {
        const QString from = path(QStringLiteral("from"));
        writeFile(from + "/top.txt", "new top");
        writeFile(from + "/sub/inner.txt", "new inner");
        writeFile(from + "/sub/deeper/d.txt", "deep");

        // A file of the same name at the top level fails without overwrite.
        const QString target = path(QStringLiteral("to"));
        writeFile(target + "/top.txt", "old top");
        QVERIFY(!CommonFun::copyDirectory(QDir(from), QDir(target), false));
        QCOMPARE(readFile(target + "/top.txt"), QByteArray("old top"));

        // In a subfolder the copy always overwrites.
        const QString target2 = path(QStringLiteral("to2"));
        writeFile(target2 + "/sub/inner.txt", "old inner");
        // The top level of this target has no top.txt, so nothing blocks the copy there although
        // overwrite is off.
        QVERIFY(CommonFun::copyDirectory(QDir(from), QDir(target2), false));
        QCOMPARE(readFile(target2 + "/sub/inner.txt"), QByteArray("new inner"));
        QCOMPARE(readFile(target2 + "/sub/deeper/d.txt"), QByteArray("deep"));

        // Reuses the first target, whose old top.txt survived the refused copy, to show that
        // overwrite replaces it.
        QVERIFY(CommonFun::copyDirectory(QDir(from), QDir(target), true));
        QCOMPARE(readFile(target + "/top.txt"), QByteArray("new top"));

        // A target whose parent is missing is not created.
        const QString orphan = path(QStringLiteral("missing/parent/to"));
        QVERIFY(!CommonFun::copyDirectory(QDir(from), QDir(orphan), true));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("missing"))));
    }

    void gbkTextFiles()
    {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        QVERIFY(gbk);
        const QString first = path(QStringLiteral("a.txt"));
        const QString second = path(QStringLiteral("b.txt"));
        writeFile(first, gbk->fromUnicode(QStringLiteral("中文\r\n第二行")));
        writeFile(second, gbk->fromUnicode(QStringLiteral("乙")));
        // The line break \r\n arrives as a single \n.
        QCOMPARE(CommonFun::readGbkTextFiles({first, second}),
                 (QStringList {QStringLiteral("中文\n第二行"), QStringLiteral("乙")}));
        // One unreadable file replaces the whole result with a single empty string; the text of
        // the first file is not returned either.
        QCOMPARE(CommonFun::readGbkTextFiles({first, path(QStringLiteral("none.txt"))}), QStringList(QString()));
    }

    void xmlRecords_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("count");
        QTest::newRow("three nodes") << QByteArray("<r><list><a>1</a><b>2</b><c>3</c></list></r>") << 0;
        // The first four nodes together form record 0, with a to d as keys. Each node after them
        // forms a record from its own children, so the empty item gives an empty record: 1 + 2
        // makes 3.
        QTest::newRow("six nodes")
            << QByteArray("<r><list><a>1</a><b>2</b><c>3</c><d>4</d>"
                          "<item><k>v</k><n>m</n></item><item/></list></r>")
            << 3;
        QTest::newRow("broken") << QByteArray("<r><list>") << 0;
    }

    void xmlRecords()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, count);
        const QString file = path(QStringLiteral("records.xml"));
        writeFile(file, xml);
        const QList<QMap<QString, QString>> records = CommonFun::readXmlRecords(file);
        QCOMPARE(records.size(), count);
        if (count == 3) {
            QCOMPARE(records.at(0).value(QStringLiteral("d")), QStringLiteral("4"));
            QCOMPARE(records.at(0).size(), 4);
            QCOMPARE(records.at(1).value(QStringLiteral("k")), QStringLiteral("v"));
            QCOMPARE(records.at(1).value(QStringLiteral("n")), QStringLiteral("m"));
            QVERIFY(records.at(2).isEmpty());
        }
        QVERIFY(CommonFun::readXmlRecords(path(QStringLiteral("none.xml"))).isEmpty());
    }

    void provinceNames()
    {
        const QString previous = QDir::currentPath();
        // The province file is looked up relative to the current directory, so the test moves into
        // its own folder for the calls.
        QVERIFY(QDir::setCurrent(m_dir.path()));
        QVERIFY(CommonFun::getProvinceNames().isEmpty());
        writeFile(path(QStringLiteral("Resources/BaseConfig/ProvinceWeath.xml")),
                  "<root><p Name=\"x\"><city Name=\"北京\"/><city/><!-- c --></p><q><city Name=\"上海\"/></q></root>");
        const QStringList names = CommonFun::getProvinceNames();
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave later tests in the wrong directory.
        QDir::setCurrent(previous);
        // Names come in document order across all provinces. A city without a Name gives an empty
        // string, and the comment node gives nothing.
        QCOMPARE(names, (QStringList {QStringLiteral("北京"), QString(), QStringLiteral("上海")}));
    }

    void diskFree()
    {
        QCOMPARE(CommonFun::getDiskFreeBytes(QString()), quint64(0));
        // When the volume can't be queried, the MB variant reports 20000 and not 0.
        QCOMPARE(CommonFun::getDiskFreeMB(QStringLiteral("/no/such/volume/here")), quint64(20000));
        const QString file = path(QStringLiteral("any.txt"));
        const quint64 bytes = CommonFun::getDiskFreeBytes(file);
        QVERIFY(bytes > 0);
        const quint64 mb = CommonFun::getDiskFreeMB(m_dir.path());
        // Other programs may use the disk between the two calls, so 16 MB of drift is allowed.
        // Both sides add the margin instead of subtracting, since an unsigned difference below
        // zero would wrap to a huge number.
        QVERIFY(mb <= bytes / 1048576 + 16 && mb + 16 >= bytes / 1048576);
    }
};

QTEST_GUILESS_MAIN(TestFiles)
#include "tst_files.moc"
