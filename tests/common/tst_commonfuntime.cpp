/*
 * Checks how CommonFun turns sizes, rates, durations and times into display text, how it measures
 * and cuts text by display width, and how it builds sort keys. Most tests are tables of input and
 * exact expected text. initTestCase() sets the time zone before any table is built, because the
 * rows convert local times to epoch milliseconds. The label tests pass their own "now" and install
 * a translator for single rows, so their results depend neither on the clock nor on an earlier
 * row; only clockForms() uses the real clock.
 */
#include "common/CommonFun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <ctime>

namespace {

// A translator for the two day words, as a host would install one.
class DayWordTranslator : public QTranslator
{
public:
    // QTranslator reports itself empty while no translation file is loaded. This one answers from
    // code, so it has to say that it has content.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        // Only the "QObject" context is served, so a label looked up under another context would
        // stay untranslated and its row would fail.
        if (qstrcmp(context, "QObject") != 0)
            return QString();
        if (qstrcmp(sourceText, "yesterday") == 0)
            return QString::fromUtf8("昨天");
        if (qstrcmp(sourceText, "thedaybeforeyesterday") == 0)
            return QString::fromUtf8("前天");
        // A null string tells Qt that there is no translation here, so it goes on and finally
        // falls back to the source text.
        return QString();
    }
};

// Builds a local time, so the moment it stands for depends on the zone set in initTestCase().
QDateTime at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// The functions under test take epoch milliseconds as decimal text, not as a number.
QString msecText(const QDateTime &t)
{
    return QString::number(t.toMSecsSinceEpoch());
}

// Installs the day-word translator for the lifetime of the object when asked.
class TranslatorScope
{
public:
    explicit TranslatorScope(bool install) : m_installed(install)
    {
        if (m_installed)
            QCoreApplication::installTranslator(&m_translator);
    }
    // Removal sits in the destructor because a failing QCOMPARE returns from the test function at
    // once. Without it, the translator would stay installed and change the day words of later
    // rows.
    ~TranslatorScope()
    {
        if (m_installed)
            QCoreApplication::removeTranslator(&m_translator);
    }

private:
    DayWordTranslator m_translator;
    // Remembers the choice so that the destructor undoes only what the constructor did.
    bool m_installed;
};

} // namespace

class TestCommonFunTime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileSize_data();
    void fileSize();
    void transferSpeed_data();
    void transferSpeed();
    void transferRate_data();
    void transferRate();
    void durations_data();
    void durations();
    void padding_data();
    void padding();
    void fileModifiedText();
    void dayLabels_data();
    void dayLabels();
    void storedTimeForms_data();
    void storedTimeForms();
    void relativeAge_data();
    void relativeAge();
    void clockForms();
    void displayWidth_data();
    void displayWidth();
    void sortKeyCodes_data();
    void sortKeyCodes();
    void sortKeyOrder_data();
    void sortKeyOrder();
};

// Runs once, before the tests and their _data functions.
void TestCommonFunTime::initTestCase()
{
    // A fixed zone without daylight saving, so that the epoch has a known
    // local time.
    qputenv("TZ", "CST-8");
    // Makes the C library take over the changed variable.
    tzset();
}

void TestCommonFunTime::fileSize_data()
{
    // Qt Test checks the type of each streamed value against its column, so the numbers below need
    // the explicit qint64; a plain int wouldn't match.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1023") << qint64(1023) << "1023B";
    QTest::newRow("zero") << qint64(0) << "0B";
    QTest::newRow("negative") << qint64(-5) << "-5B";
    QTest::newRow("1024") << qint64(1024) << "1KB";
    QTest::newRow("1536") << qint64(1536) << "1.5KB";
    // 1022975 / 1024 is 998.999, which rounds to 999 at three significant digits. One byte more
    // makes it exactly 999, and that already moves to the next unit.
    QTest::newRow("just below 999 KiB rounds to 999") << qint64(1022975) << "999KB";
    // As megabytes this is only 0.976, yet the text says 1MB. The same happens at 999 MiB, which
    // reads 1GB.
    QTest::newRow("999 KiB") << qint64(1022976) << "1MB";
    QTest::newRow("1 MiB less one") << qint64(1048575) << "1MB";
    QTest::newRow("1 MiB") << qint64(1048576) << "1MB";
    QTest::newRow("10.5 MiB") << qint64(11010048) << "10.5MB";
    // 123456789 / 1048576 is 117.74, shown with three significant digits as 118.
    QTest::newRow("three digits") << qint64(123456789) << "118MB";
    QTest::newRow("999 MiB") << qint64(999) * 1048576 << "1GB";
    QTest::newRow("1.25 GiB") << qint64(1342177280) << "1.25GB";
    QTest::newRow("5 GiB") << qint64(5) * 1073741824 << "5GB";
    QTest::newRow("999 GiB") << qint64(999) * 1073741824 << "999GB";
    // GB is the largest unit, so the number keeps growing. 1500 doesn't fit three significant
    // digits and switches to exponent form.
    QTest::newRow("1500 GiB") << qint64(1500) * 1073741824 << "1.5e+03GB";
}

void TestCommonFunTime::fileSize()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(CommonFun::formatFileSize(bytes), text);
}

void TestCommonFunTime::transferSpeed_data()
{
    QTest::addColumn<quint32>("bytes");
    QTest::addColumn<quint32>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("2.5 KiB a second") << quint32(5120) << quint32(2) << "2.5KB/s";
    // Zero seconds gives empty text, which also avoids a division by zero.
    QTest::newRow("no seconds") << quint32(5120) << quint32(0) << "";
    // The division is done in whole numbers before formatting: 7 / 2 gives 3, not 3.5.
    QTest::newRow("remainder dropped") << quint32(7) << quint32(2) << "3B/s";
    // The largest quint32 is one byte short of 4 GiB and rounds up to 4.
    QTest::newRow("largest count") << quint32(4294967295u) << quint32(1) << "4GB/s";
}

void TestCommonFunTime::transferSpeed()
{
    QFETCH(quint32, bytes);
    QFETCH(quint32, seconds);
    QFETCH(QString, text);
    QCOMPARE(CommonFun::formatTransferSpeed(bytes, seconds), text);
}

// Start and end are in milliseconds: 3000 bytes from 1000 to 3000 take two seconds, which is 1500
// a second. The text divides by 1024 and keeps one decimal, so 1500 becomes 1.46 and then
// "1.5KB/S".
void TestCommonFunTime::transferRate_data()
{
    QTest::addColumn<qint64>("start");
    QTest::addColumn<qint64>("end");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<QString>("text");
    QTest::newRow("1500 a second") << qint64(1000) << qint64(3000) << qint64(3000) << qint64(1500)
                                   << "1.5KB/S";
    QTest::newRow("150 a second") << qint64(1000) << qint64(3000) << qint64(300) << qint64(150)
                                  << "150B/S";
    // A start of 0 gives rate 0 even though two seconds passed, just like an empty or reversed
    // interval. A negative start is still measured, as a later row shows.
    QTest::newRow("start 0") << qint64(0) << qint64(2000) << qint64(3000) << qint64(0) << "0B/S";
    QTest::newRow("no time passed") << qint64(2000) << qint64(2000) << qint64(5) << qint64(0)
                                    << "0B/S";
    QTest::newRow("end before start") << qint64(3000) << qint64(1000) << qint64(5) << qint64(0)
                                      << "0B/S";
    QTest::newRow("truncated") << qint64(1000) << qint64(4000) << qint64(1000) << qint64(333)
                               << "333B/S";
    QTest::newRow("1023 a second") << qint64(1000) << qint64(2000) << qint64(1023) << qint64(1023)
                                   << "1023B/S";
    // The decimal stays even when it is zero, unlike in formatFileSize(), which writes "1MB".
    QTest::newRow("1 MiB a second") << qint64(1000) << qint64(2000) << qint64(1048576)
                                    << qint64(1048576) << "1.0MB/S";
    // Rates are capped at 15728640, which is 15 * 1048576 bytes a second.
    QTest::newRow("100 MiB a second capped") << qint64(1000) << qint64(2000) << qint64(104857600)
                                             << qint64(15728640) << "15.0MB/S";
    QTest::newRow("negative rate kept") << qint64(1000) << qint64(2000) << qint64(-300)
                                        << qint64(-300) << "-300B/S";
    QTest::newRow("negative start") << qint64(-1000) << qint64(1000) << qint64(2000)
                                    << qint64(1000) << "1000B/S";
    // Scaling this count to a full second would exceed the range of qint64. The result must be the
    // cap and not a wrapped number.
    QTest::newRow("huge count capped") << qint64(1) << qint64(2) << qint64(9000000000000000000LL)
                                       << qint64(15728640) << "15.0MB/S";
    // The true rate, about -3.07e21, lies below the range of qint64, so the smallest value is
    // expected. The upper cap doesn't affect negative rates, and the byte form prints six
    // significant digits.
    QTest::newRow("huge negative count stays negative")
        << qint64(1) << qint64(4) << qint64(-9223372036854775807LL)
        << std::numeric_limits<qint64>::min() << "-9.22337e+18B/S";
}

void TestCommonFunTime::transferRate()
{
    QFETCH(qint64, start);
    QFETCH(qint64, end);
    QFETCH(qint64, bytes);
    QFETCH(qint64, rate);
    QFETCH(QString, text);
    QCOMPARE(CommonFun::calcTransferRate(start, end, bytes), rate);
    QCOMPARE(CommonFun::formatTransferRate(start, end, bytes), text);
}

// The same seconds go through both forms. 3725 is 3600 + 2 * 60 + 5, so one hour, two minutes and
// five seconds.
void TestCommonFunTime::durations_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<QString>("words");
    QTest::newRow("3725") << qint64(3725) << "01:02:05" << QString::fromUtf8("1小时2分5秒");
    QTest::newRow("60") << qint64(60) << "00:01:00" << QString::fromUtf8("1分");
    // The worded form leaves out parts that are zero, so zero seconds gives empty text, while the
    // clock form still shows all three fields.
    QTest::newRow("0") << qint64(0) << "00:00:00" << "";
    // Hours aren't folded into days, and the field grows beyond two digits.
    QTest::newRow("100 hours") << qint64(360000) << "100:00:00" << QString::fromUtf8("100小时");
    QTest::newRow("59") << qint64(59) << "00:00:59" << QString::fromUtf8("59秒");
    QTest::newRow("3601") << qint64(3601) << "01:00:01" << QString::fromUtf8("1小时1秒");
    QTest::newRow("a day") << qint64(86399) << "23:59:59" << QString::fromUtf8("23小时59分59秒");
}

void TestCommonFunTime::durations()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, clock);
    QFETCH(QString, words);
    QCOMPARE(CommonFun::formatDuration(seconds), clock);
    QCOMPARE(CommonFun::formatDurationText(seconds), words);
}

// Zeros are added on the left up to four characters. Longer numbers aren't cut.
void TestCommonFunTime::padding_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::newRow("7") << 7 << "0007";
    QTest::newRow("0") << 0 << "0000";
    QTest::newRow("42") << 42 << "0042";
    QTest::newRow("123") << 123 << "0123";
    QTest::newRow("1234") << 1234 << "1234";
    QTest::newRow("12345") << 12345 << "12345";
    // The text "-5" has two characters, so two zeros go in front of the sign.
    QTest::newRow("negative counts its sign") << -5 << "00-5";
}

void TestCommonFunTime::padding()
{
    QFETCH(int, number);
    QFETCH(QString, text);
    QCOMPARE(CommonFun::padNumber4(number), text);
}

void TestCommonFunTime::fileModifiedText()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("note.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    // The byte has to reach the file before its time is set. If it were still buffered, close()
    // would write it afterwards and replace the modification time with the current one.
    QVERIFY(file.flush());
    // QFile can set the time only while the file is open, so this comes before close().
    QVERIFY(file.setFileTime(at(2024, 3, 6, 14, 5, 9), QFileDevice::FileModificationTime));
    file.close();
    QCOMPARE(CommonFun::getFileModifiedText(path), QStringLiteral("Wed Mar 6 14:05:09 2024"));
    // A missing file gives empty text rather than an error.
    QCOMPARE(CommonFun::getFileModifiedText(dir.filePath(QStringLiteral("missing.txt"))), QString());
}

// Each row gives one moment and its three labels. Today shows the time, the two days before show a
// day word, older days show month and day, and a different year shows the full date. The
// millisecond label joins day word and time without a blank, while the date-time label puts one
// between them.
void TestCommonFunTime::dayLabels_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("msecLabel");
    QTest::addColumn<QString>("dateLabel");
    QTest::addColumn<QString>("dateTimeLabel");

    const QDateTime now = at(2024, 3, 6, 11, 10);
    const QString y = QStringLiteral("yesterday");
    const QString dby = QStringLiteral("thedaybeforeyesterday");
    const QString yz = QString::fromUtf8("昨天");
    const QString dbyz = QString::fromUtf8("前天");

    QTest::newRow("today") << now << at(2024, 3, 6, 9, 5) << false << "09:05" << "09:05" << "09:05";
    QTest::newRow("later today") << now << at(2024, 3, 6, 18, 30) << false << "18:30" << "18:30"
                                 << "18:30";
    QTest::newRow("yesterday") << now << at(2024, 3, 5, 8, 0) << false << y + "08:00" << y
                               << y + " 08:00";
    QTest::newRow("yesterday translated") << now << at(2024, 3, 5, 8, 0) << true << yz + "08:00"
                                          << yz << yz + " 08:00";
    QTest::newRow("day before") << now << at(2024, 3, 4, 23, 59) << false << dby + "23:59" << dby
                                << dby + " 23:59";
    QTest::newRow("day before translated") << now << at(2024, 3, 4, 23, 59) << true
                                           << dbyz + "23:59" << dbyz << dbyz + " 23:59";
    QTest::newRow("three days") << now << at(2024, 3, 3, 10, 0) << false << "03-03 10:00"
                                << "03-03" << "03-03 10:00";
    // The forms disagree about a coming day of this year: the millisecond label shows its date,
    // but the two for stored text show only the time, as for today.
    QTest::newRow("later this year") << now << at(2024, 5, 1, 12, 0) << false << "05-01 12:00"
                                     << "12:00" << "12:00";
    QTest::newRow("last year") << now << at(2023, 12, 31, 23, 0) << false << "2023-12-31 23:00"
                               << "2023-12-31" << "2023-12-31 23:00";
    QTest::newRow("next year") << now << at(2025, 1, 2, 7, 0) << false << "2025-01-02 07:00"
                               << "2025-01-02" << "2025-01-02 07:00";
    // The year is compared before the days, so the evening before New Year's Day gets its full
    // date and not the day word.
    QTest::newRow("yesterday across the year") << at(2024, 1, 1, 9, 0) << at(2023, 12, 31, 22, 0)
                                               << false << "2023-12-31 22:00" << "2023-12-31"
                                               << "2023-12-31 22:00";
    // Only about eleven hours lie between the two times, but midnight does too, so it counts as
    // yesterday.
    QTest::newRow("calendar days, not 24 hours") << now << at(2024, 3, 5, 23, 59) << false
                                                 << y + "23:59" << y << y + " 23:59";
    // February 29 lies between the two dates, which makes the distance two days.
    QTest::newRow("leap day counted") << at(2024, 3, 1, 10, 0) << at(2024, 2, 28, 10, 0) << false
                                      << dby + "10:00" << dby << dby + " 10:00";
}

void TestCommonFunTime::dayLabels()
{
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, time);
    QFETCH(bool, translated);
    QFETCH(QString, msecLabel);
    QFETCH(QString, dateLabel);
    QFETCH(QString, dateTimeLabel);
    // Has to be a named object: a temporary would be destroyed at the end of this statement,
    // before the labels are made.
    const TranslatorScope scope(translated);
    // The stored form keeps seconds and no milliseconds; storedTimeForms() covers the other
    // accepted form.
    const QString stored = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QCOMPARE(CommonFun::formatMsecTimeLabel(msecText(time), now), msecLabel);
    QCOMPARE(CommonFun::formatDateLabel(stored, now), dateLabel);
    QCOMPARE(CommonFun::formatDateTimeLabel(stored, now), dateTimeLabel);
}

// Stored text must match one of two forms exactly, with or without three digits of milliseconds.
// Anything else gives empty text, even for a missing leading zero or one trailing blank.
void TestCommonFunTime::storedTimeForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("dateTimeLabel");
    QTest::newRow("seconds") << "2024-03-03 10:00:00" << "03-03 10:00";
    QTest::newRow("milliseconds") << "2024-03-03 10:00:00.123" << "03-03 10:00";
    QTest::newRow("seconds without zeros") << "2024-3-3 10:00:00" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("garbage") << "yesterday at noon" << "";
    QTest::newRow("no milliseconds but long") << "2024-03-03 10:00:00 " << "";
}

void TestCommonFunTime::storedTimeForms()
{
    QFETCH(QString, text);
    QFETCH(QString, dateTimeLabel);
    const QDateTime now = at(2024, 3, 6, 11, 10);
    QCOMPARE(CommonFun::formatDateTimeLabel(text, now), dateTimeLabel);
    // The date label is checked just for rejected text, since the label of a valid row would
    // differ from the column.
    if (dateTimeLabel.isEmpty())
        QCOMPARE(CommonFun::formatDateLabel(text, now), QString());
}

// The unit grows with the distance: minutes below one hour, then hours, day words, days and
// finally years. Times that lie ahead aren't rejected and give negative numbers, as in the "-30"
// and "-1" rows.
void TestCommonFunTime::relativeAge_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("age");

    const QDateTime now = at(2024, 3, 6, 11, 10);
    auto u = [](const char *text) { return QString::fromUtf8(text); };
    QTest::newRow("20 minutes") << now << msecText(at(2024, 3, 6, 10, 50)) << false << u("20分钟前");
    QTest::newRow("one hour") << now << msecText(at(2024, 3, 6, 10, 10)) << false << u("1小时前");
    // The distance in minutes is 0, which is raised to 1.
    QTest::newRow("same minute") << now << msecText(at(2024, 3, 6, 11, 10, 30)) << false
                                 << u("1分钟前");
    QTest::newRow("previous hour, later minute") << now << msecText(at(2024, 3, 6, 10, 30))
                                                 << false << u("40分钟前");
    // Only 2 hours 50 minutes have passed, but the hours of the clock are subtracted: 11 - 8 gives
    // 3.
    QTest::newRow("three hours") << now << msecText(at(2024, 3, 6, 8, 20)) << false << u("3小时前");
    QTest::newRow("later this hour") << now << msecText(at(2024, 3, 6, 11, 40)) << false
                                     << u("-30分钟前");
    // The day before doesn't always get the day word: 1 + 24 - 23 is 2 hours, so the hours are
    // shown.
    QTest::newRow("late yesterday") << at(2024, 3, 6, 1, 0) << msecText(at(2024, 3, 5, 23, 0))
                                    << false << u("2小时前");
    QTest::newRow("yesterday") << at(2024, 3, 6, 9, 0) << msecText(at(2024, 3, 5, 8, 0)) << false
                               << "yesterday";
    QTest::newRow("yesterday translated") << at(2024, 3, 6, 9, 0) << msecText(at(2024, 3, 5, 8, 0))
                                          << true << u("昨天");
    // Just 23 hours and 1 minute have passed, but by clock hours it is 9 + 24 - 9 = 24, which is
    // enough for the day word.
    QTest::newRow("yesterday same hour") << at(2024, 3, 6, 9, 0) << msecText(at(2024, 3, 5, 9, 59))
                                         << false << "yesterday";
    QTest::newRow("day before") << now << msecText(at(2024, 3, 4, 12, 0)) << false
                                << "thedaybeforeyesterday";
    QTest::newRow("day before translated") << now << msecText(at(2024, 3, 4, 12, 0)) << true
                                           << u("前天");
    QTest::newRow("five days") << now << msecText(at(2024, 3, 1, 12, 0)) << false << u("5天前");
    QTest::newRow("across the year in days") << at(2024, 1, 2, 10, 0)
                                             << msecText(at(2023, 12, 30, 10, 0)) << false
                                             << u("3天前");
    // A change of year alone isn't enough for the year form. At 364 days the days are still shown,
    // and from 365 on the years.
    QTest::newRow("last year, 364 days") << at(2024, 1, 1, 10, 0)
                                         << msecText(at(2023, 1, 2, 10, 0)) << false << u("364天前");
    QTest::newRow("last year, 365 days") << at(2024, 1, 1, 10, 0)
                                         << msecText(at(2023, 1, 1, 10, 0)) << false << u("1年前");
    // Years are the difference of the year numbers, 2024 - 2022, although only about 15 months
    // have passed.
    QTest::newRow("two years") << now << msecText(at(2022, 12, 1, 10, 0)) << false << u("2年前");
    QTest::newRow("next year") << now << msecText(at(2025, 1, 1, 10, 0)) << false << u("-1年前");
    // Text that isn't a number counts as 0, the epoch, and 2024 - 1970 gives 54.
    QTest::newRow("not a number") << now << "soon" << false << u("54年前");
}

void TestCommonFunTime::relativeAge()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, time);
    QFETCH(bool, translated);
    QFETCH(QString, age);
    const TranslatorScope scope(translated);
    QCOMPARE(CommonFun::formatRelativeAge(time, now), age);
}

void TestCommonFunTime::clockForms()
{
    // The forms without a now argument read the local clock.
    const QDateTime now = QDateTime::currentDateTime();
    // A date in another year gets a label with its full date, so the expected text needs no day
    // word and doesn't depend on the time of day.
    const QDateTime lastYear = now.addYears(-1);
    QCOMPARE(CommonFun::formatMsecTimeLabel(msecText(lastYear)),
             lastYear.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    QCOMPARE(CommonFun::formatDateLabel(lastYear.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
             lastYear.toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(CommonFun::formatDateTimeLabel(lastYear.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))),
             lastYear.toString(QStringLiteral("yyyy-MM-dd hh:mm")));
    QCOMPARE(CommonFun::formatRelativeAge(msecText(now.addYears(-3))), QString::fromUtf8("3年前"));
    // The epoch is midnight in UTC and therefore 08:00 in the zone set by initTestCase().
    QCOMPARE(CommonFun::formatMsecTimeLabel(QStringLiteral("0")), QStringLiteral("1970-01-01 08:00"));
}

// Width counts two for an ideograph and one for other characters, so the sample is 2 + 1 + 1 + 1 =
// 5 wide. Cutting keeps the longest beginning that fits, here the ideograph and two letters for
// width 4.
void TestCommonFunTime::displayWidth_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<QString>("cut");
    const QString name = QString::fromUtf8("中abc");
    QTest::newRow("cut to 4") << name << 5 << 4 << QString::fromUtf8("中ab");
    QTest::newRow("cut to 5") << name << 5 << 5 << name;
    QTest::newRow("cut to 10") << name << 5 << 10 << name;
    // The first character already needs two columns, so nothing is kept; the letters after it
    // aren't moved up.
    QTest::newRow("ideograph too wide") << name << 5 << 1 << QString();
    QTest::newRow("empty") << QString() << 0 << 3 << QString();
    QTest::newRow("punctuation counts one") << QString::fromUtf8("，。（") << 3 << 2
                                            << QString::fromUtf8("，。");
    // This row and the two below mark the edges of the wide range: U+9FA5 counts two, while U+9FA6
    // and U+4DFF count one.
    QTest::newRow("last ideograph") << QString(QChar(0x9FA5)) << 2 << 2 << QString(QChar(0x9FA5));
    QTest::newRow("after the block") << QString(QChar(0x9FA6)) << 1 << 1 << QString(QChar(0x9FA6));
    QTest::newRow("before the block") << QString(QChar(0x4DFF)) << 1 << 0 << QString();
}

void TestCommonFunTime::displayWidth()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, maxWidth);
    QFETCH(QString, cut);
    QCOMPARE(CommonFun::getDisplayWidth(text), width);
    QCOMPARE(CommonFun::cutToDisplayWidth(text, maxWidth), cut);
}

// The key replaces codes 48 to 127 so that plain comparison gives the wanted order: punctuation
// takes 48 to 65, digits 66 to 75 and letters 76 to 127. Letters alternate between cases, with "a"
// at 76, "A" at 77 and "z" at 76 + 2 * 25 = 126.
void TestCommonFunTime::sortKeyCodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("codes");
    QTest::newRow("letters and digits") << "AZaz09" << QList<int>{77, 127, 76, 126, 66, 75};
    // These are the first and last characters of the three punctuation groups. They move down by
    // 10, 36 and 62 and so close the gaps left by the letters.
    QTest::newRow("punctuation") << ":@[`{\x7f" << QList<int>{48, 54, 55, 60, 61, 65};
    // Codes below "0" and above 127 stay as they are, so blanks still sort first and ideographs
    // last.
    QTest::newRow("kept") << QString::fromUtf8(" /中é") << QList<int>{32, 47, 0x4E2D, 0xE9};
}

void TestCommonFunTime::sortKeyCodes()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, codes);
    const QString key = CommonFun::toSortKey(text);
    // Must come before the loop, because QString::at() requires a valid index. It also shows that
    // each character gives exactly one code.
    QCOMPARE(key.size(), codes.size());
    for (int i = 0; i < codes.size(); ++i)
        QCOMPARE(int(key.at(i).unicode()), codes.at(i));
}

// Checks the order that the codes are meant to produce, using the plain QString comparison by code
// unit.
void TestCommonFunTime::sortKeyOrder_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("higher");
    QTest::newRow("a before A") << "a" << "A";
    QTest::newRow("A before b") << "A" << "b";
    QTest::newRow("9 before a") << "9" << "a";
    QTest::newRow("{ before 0") << "{" << "0";
    QTest::newRow("[ before {") << "[" << "{";
    QTest::newRow(": before [") << ":" << "[";
    QTest::newRow("blank before colon") << " " << ":";
    QTest::newRow("names") << "anna" << "Anna";
    // The first letters decide: "z" is 126 and "Z" is 127. Without the key, "Zoe" would come
    // first, since "Z" is 90 and "z" is 122.
    QTest::newRow("small z before capital Z") << "zz" << "Zoe";
}

void TestCommonFunTime::sortKeyOrder()
{
    QFETCH(QString, lower);
    QFETCH(QString, higher);
    QVERIFY(CommonFun::toSortKey(lower) < CommonFun::toSortKey(higher));
}

// The QCoreApplication created here is also what the translator is installed on.
QTEST_GUILESS_MAIN(TestCommonFunTime)
#include "tst_commonfuntime.moc"
