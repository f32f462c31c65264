/*
 * Writes log lines to real files in a temporary folder and reads them back by path to check
 * format, level filter, appending, rotation and clearing. A line is sure to be on disk only after
 * flush(), close() or the destruction of the writer, so the tests do one of these before they
 * read. The last tests cover free functions: one parses a counter out of a line, another builds a
 * custom line from a template file.
 */
#include "core/CLogWriter.h"
#include "core/LogFormat.h"
#include "tests/support/TestFileIo.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString readAll(const QString &path)
{
    return QString::fromUtf8(TestFileIo::read(path));
}

} // namespace

class TestLogWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    // A slot with the ending _data fills the table for the slot named before the ending; Qt Test
    // calls it first and then runs the test once per row.
    void lineFormat_data();
    void lineFormat();
    void levelNames_data();
    void levelNames();
    void minimumLevel();
    void continuesExistingFile();
    void rotationKeepsBackups();
    void rotationWithoutBackups();
    void clearKeepsBackups();
    void fileName();
    void unopenableFileDropsLines();
    void parseQuotedCounter_data();
    void parseQuotedCounter();
    void customLine();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path() const { return m_dir->filePath(QStringLiteral("client.log")); }
};

void TestLogWriter::init()
{
    // Qt Test calls init() before each test function and each data row, so log files and backups
    // never carry over. The assignment also destroys the previous QTemporaryDir, which removes its
    // folder.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestLogWriter::lineFormat_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("text");
    // The tail is what follows the time stamp, the one part that differs from run to run. Levels
    // outside 1 to 6 leave the level brackets empty but the line is still written, and "%1" in the
    // text must come out unchanged, not be taken as a place to fill in.
    QTest::addColumn<QString>("tail");
    QTest::newRow("info") << 3 << "X.cpp:12" << "abc" << "][INFO][X.cpp:12]: abc\n";
    QTest::newRow("level 0") << 0 << "a:1" << "t" << "][][a:1]: t\n";
    QTest::newRow("level 7") << 7 << "a:1" << "t" << "][][a:1]: t\n";
    QTest::newRow("placeholders") << 5 << "b:2" << "%1 and %2" << "][ERROR][b:2]: %1 and %2\n";
    QTest::newRow("chinese") << 5 << "c:3" << QStringLiteral("拉取未读消息出错.") << QStringLiteral("][ERROR][c:3]: 拉取未读消息出错.\n");
}

void TestLogWriter::lineFormat()
{
    QFETCH(int, level);
    QFETCH(QString, location);
    QFETCH(QString, text);
    QFETCH(QString, tail);
    {
        // The inner scope destroys the writer before the file is read, which brings the line to
        // disk without a flush().
        CLogWriter writer(path());
        writer.write(level, location, text);
    }
    const QString line = readAll(path());
    static const QRegularExpression stamp(QStringLiteral("^\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
    QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
    // The stamp takes 24 characters: the opening bracket, 10 for the date, a space and 12 for the
    // time with milliseconds. The tail therefore starts at the closing bracket.
    QCOMPARE(line.mid(24), tail);
}

void TestLogWriter::levelNames_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("word");
    QTest::newRow("1") << 1 << "TRACE";
    QTest::newRow("2") << 2 << "DEBUG";
    QTest::newRow("3") << 3 << "INFO";
    QTest::newRow("4") << 4 << "WARN";
    QTest::newRow("5") << 5 << "ERROR";
    QTest::newRow("6") << 6 << "FATAL";
    QTest::newRow("0") << 0 << "";
    QTest::newRow("-1") << -1 << "";
}

void TestLogWriter::levelNames()
{
    QFETCH(int, level);
    QFETCH(QString, word);
    QCOMPARE(CLogWriter::levelName(level), word);
}

void TestLogWriter::minimumLevel()
{
    CLogWriter writer(path());
    QVERIFY(writer.isEnabled(0));
    // The minimum is inclusive: with 4 set, level 3 is refused and level 4 is kept. write()
    // applies the filter itself, so a caller need not ask isEnabled() first.
    writer.setMinimumLevel(4);
    QVERIFY(!writer.isEnabled(3));
    writer.write(3, QStringLiteral("a:1"), QStringLiteral("dropped"));
    writer.write(4, QStringLiteral("a:1"), QStringLiteral("kept"));
    writer.flush();
    const QString text = readAll(path());
    QVERIFY(!text.contains(QStringLiteral("dropped")));
    QVERIFY(text.contains(QStringLiteral("kept")));
}

void TestLogWriter::continuesExistingFile()
{
    {
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("earlier line\n");
    }
    {
        CLogWriter writer(path());
        writer.write(3, QStringLiteral("a:1"), QStringLiteral("later"));
    }
    const QString text = readAll(path());
    // The bracket right after the newline shows that the old text was neither truncated nor
    // followed by an extra blank line.
    QVERIFY(text.startsWith(QStringLiteral("earlier line\n[")));
    QVERIFY(text.endsWith(QStringLiteral("]: later\n")));
}

void TestLogWriter::rotationKeepsBackups()
{
    CLogWriter writer(path());
    // A line here has about 143 bytes (24 stamp, 14 level and location, 4 counter, 100 filler, 1
    // newline), so some 7 lines fill 1 KB. The 100 lines need many rotations, far more than two
    // backups can hold, so the oldest lines must be lost.
    writer.setMaxSizeKB(1);
    writer.setBackupCount(2);
    const QString text(100, QLatin1Char('x'));
    for (int i = 0; i < 100; ++i) {
        writer.write(3, QStringLiteral("r:1"), QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0')) + text);
        writer.flush();
    }
    writer.close();
    QDir dir(m_dir->path());
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{"client.log", "client.log.1", "client.log.2"}));
    // The oldest lines went first: the newest line is in the current file,
    // backup 2 holds older lines than backup 1.
    QVERIFY(readAll(path()).contains(QStringLiteral("099 ")));
    QVERIFY(!readAll(path() + ".2").contains(QStringLiteral("000 ")));
    // Reads the counter of the first line in the backup: the three characters after the first "]:
    // ". The zero padding gives it a fixed width, so "085" becomes 85.
    const int firstInOne = readAll(path() + ".1").mid(readAll(path() + ".1").indexOf("]: ") + 3, 3).toInt();
    const int firstInTwo = readAll(path() + ".2").mid(readAll(path() + ".2").indexOf("]: ") + 3, 3).toInt();
    QVERIFY(firstInTwo < firstInOne);
}

void TestLogWriter::rotationWithoutBackups()
{
    CLogWriter writer(path());
    writer.setMaxSizeKB(1);
    // With no backups, a full file is emptied instead of renamed. The 30 lines of about 139 bytes
    // pass 1 KB several times, yet one file remains; the 200 bytes of slack below leave room for
    // one line beyond the limit.
    writer.setBackupCount(0);
    for (int i = 0; i < 30; ++i) {
        writer.write(3, QStringLiteral("r:1"), QString(100, QLatin1Char('y')));
        writer.flush();
    }
    writer.close();
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"client.log"});
    QVERIFY(QFileInfo(path()).size() < 1024 + 200);
}

void TestLogWriter::clearKeepsBackups()
{
    {
        QFile backup(path() + ".1");
        QVERIFY(backup.open(QIODevice::WriteOnly));
        backup.write("old");
    }
    CLogWriter writer(path());
    writer.write(3, QStringLiteral("a:1"), QStringLiteral("gone"));
    // The line before this call was never flushed, so clear() has to discard buffered text as well
    // as file content. The writer must stay usable afterwards, which the later write checks.
    writer.clear();
    writer.flush();
    QCOMPARE(QFileInfo(path()).size(), 0);
    QCOMPARE(readAll(path() + ".1"), QStringLiteral("old"));
    writer.write(3, QStringLiteral("a:1"), QStringLiteral("new"));
    writer.flush();
    QVERIFY(readAll(path()).endsWith(QStringLiteral("]: new\n")));
}

void TestLogWriter::fileName()
{
    CLogWriter writer(path());
    QCOMPARE(writer.fileName(), QStringLiteral("client.log"));
}

void TestLogWriter::unopenableFileDropsLines()
{
    // The parent folders do not exist and the writer must not create them. write(), flush() and
    // rotate() all have to cope with a file that never opened.
    CLogWriter writer(m_dir->filePath(QStringLiteral("missing/folder/x.log")));
    writer.write(3, QStringLiteral("a:1"), QStringLiteral("dropped"));
    writer.flush();
    writer.rotate();
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("missing/folder/x.log"))));
}

void TestLogWriter::parseQuotedCounter_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<quint64>("counter");
    // The number after the dash is the counter; without a dash or a valid number the result falls
    // back to 1. The opening quote is optional, and the last row holds the largest quint64, which
    // must not overflow.
    QTest::newRow("prefix-15") << "\"log-15\",\"a\",\"b\"" << quint64(15);
    QTest::newRow("no dash") << "\"word\",\"x\"" << quint64(1);
    QTest::newRow("not a number") << "\"log-abc\",\"x\"" << quint64(1);
    QTest::newRow("empty") << "" << quint64(1);
    QTest::newRow("no quote") << "abc-42" << quint64(42);
    QTest::newRow("big") << "\"p-18446744073709551615\"" << quint64(18446744073709551615ULL);
}

void TestLogWriter::parseQuotedCounter()
{
    QFETCH(QString, line);
    QFETCH(quint64, counter);
    // The leading :: picks the free function; without it the test slot of the same name would hide
    // it.
    QCOMPARE(::parseQuotedCounter(line), counter);
}

void TestLogWriter::customLine()
{
    // The template is read relative to the current folder, once per process.
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("Resources/CustomLog")));
    QFile tpl(m_dir->filePath(QStringLiteral("Resources/CustomLog/LogTemplate.txt")));
    QVERIFY(tpl.open(QIODevice::WriteOnly));
    tpl.write("\"%1\",%2,%3,%4,%5,%6,%7,\"%8\",%9;%1");
    tpl.close();
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QCOMPARE(readCustomLogHeader(), QString());
    const QString line = formatCustomLogLine("a-7", "b", "c", "d", "e", "f", "g%1",
                                             "say \"hi\"\nbye", "i");
    // Restored before the comparisons below, because a failing QCOMPARE leaves the function at
    // once and the current folder is shared by the whole process.
    QDir::setCurrent(previous);
    // Both places marked %1 receive "a-7", while the "%1" inside the value "g%1" is not filled in
    // again. In the eighth value quotes are doubled and the line break becomes a backslash and an
    // n, so the record stays on one line.
    QCOMPARE(line, QStringLiteral("\"a-7\",b,c,d,e,f,g%1,\"say \"\"hi\"\"\\nbye\",i;a-7"));
    QCOMPARE(::parseQuotedCounter(line), quint64(7));
}

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_logwriter.moc"
