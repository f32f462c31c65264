/*
 * Turns byte counts, transfer rates, durations and timestamps into short display texts, and
 * measures, cuts and orders text by its characters. Size and rate texts pick a binary unit first
 * and then round. The time labels reduce a timestamp to its calendar distance from now and choose
 * a format by year first, then by day. Each of these labels has an overload that reads the clock
 * and passes it on to one that takes now as an argument and holds the logic.
 */
#include "common/CommonFun.h"
#include "core/ClientTexts.h"

#include <QDateTime>
#include <QFileInfo>

#include <limits>

namespace {

constexpr qint64 kKiB = qint64(1) << 10;
constexpr qint64 kMiB = qint64(1) << 20;
constexpr qint64 kGiB = qint64(1) << 30;
// Values of a unit from which the next unit is shown instead.
constexpr qint64 kNextUnitFrom = 999;
// Highest transfer rate shown, in bytes per second (15 MiB/s).
constexpr qint64 kMaxTransferRate = 15 * kMiB;
constexpr int kSizeDigits = 3;

constexpr ushort kIdeographFirst = 0x4E00;
constexpr ushort kIdeographLast = 0x9FA5;

const QString kStoredTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kStoredExactTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
// Length of a text in kStoredTimeFormat, used to tell it from the form with milliseconds.
constexpr int kStoredTimeLength = 19;

const QString kFullFormat = QStringLiteral("yyyy-MM-dd hh:mm");
const QString kMonthDayTimeFormat = QStringLiteral("MM-dd hh:mm");
const QString kTimeFormat = QStringLiteral("hh:mm");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kMonthDayFormat = QStringLiteral("MM-dd");

const QString kYearsAgo = QStringLiteral("年前");
const QString kDaysAgo = QStringLiteral("天前");
const QString kHoursAgo = QStringLiteral("小时前");
const QString kMinutesAgo = QStringLiteral("分钟前");
const QString kOneMinuteAgo = QStringLiteral("1分钟前");
const QString kHours = QStringLiteral("小时");
const QString kMinutes = QStringLiteral("分");
const QString kSeconds = QStringLiteral("秒");

// Calendar days a relative age must reach before a time of last year counts
// as a year ago.
constexpr qint64 kDaysOfYear = 365;

// Looked up on each call rather than held as a constant, so the word follows the translation in
// force at that time.
QString yesterdayText()
{
    return ClientTexts::tr("yesterday");
}

QString dayBeforeYesterdayText()
{
    return ClientTexts::tr("thedaybeforeyesterday");
}

// The 'g' format counts significant digits: 12.34 gives "12.3". From 999.5 on it would switch to
// "1e+03", which kNextUnitFrom keeps out of the KB and MB texts.
QString threeDigits(double value)
{
    QString text;
    text.setNum(value, 'g', kSizeDigits);
    return text;
}

QString twoDigits(qint64 value)
{
    return value < 10 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

// Text that is not a number becomes 0, so the result is then the epoch in local time, not an
// invalid date.
QDateTime fromMsecText(const QString &msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs.toLongLong());
}

// Any length other than 19 is read in the millisecond form. Text that does not fit gives an
// invalid QDateTime, which the callers test for.
QDateTime fromStoredText(const QString &text)
{
    return QDateTime::fromString(text, text.size() == kStoredTimeLength ? kStoredTimeFormat
                                                                          : kStoredExactTimeFormat);
}

// The year difference and the calendar-day difference of t to now.
struct DayDistance
{
    int years;
    qint64 days;
};

// Both values count calendar boundaries, not elapsed time: 31 December 23:59 to 1 January 00:01
// gives one year and one day. A date after today gives negative days.
DayDistance distance(const QDateTime &t, const QDateTime &now)
{
    return {now.date().year() - t.date().year(), t.date().daysTo(now.date())};
}

// The day word of yesterday and the day before, or an empty text.
QString dayWord(qint64 days)
{
    if (days == 1)
        return yesterdayText();
    if (days == 2)
        return dayBeforeYesterdayText();
    return QString();
}

// Hours (not limited to a day), minutes and seconds of a duration.
struct DurationParts
{
    int hours;
    qint64 minutes;
    qint64 seconds;
};

// 3725 seconds split into 1 hour, 2 minutes and 5 seconds. The hours are widened to qint64 so that
// the product cannot overflow int.
DurationParts splitDuration(qint64 seconds)
{
    const int h = int(seconds / 3600);
    const qint64 m = (seconds - 3600 * qint64(h)) / 60;
    return {h, m, seconds - 3600 * qint64(h) - 60 * m};
}

} // namespace

// Integer division picks the unit and floating point gives the digits: 1536 bytes become "1.5KB",
// while 1023 stay "1023B". Zero and negative counts reach no unit and are printed as bytes.
QString CommonFun::formatFileSize(qint64 bytes)
{
    if (bytes / kGiB >= 1)
        return threeDigits(double(bytes) / double(kGiB)) + QStringLiteral("GB");
    if (bytes / kMiB >= 1) {
        const double v = double(bytes) / double(kMiB);
        if (qint64(v) >= kNextUnitFrom)
            return QStringLiteral("1GB");
        return threeDigits(v) + QStringLiteral("MB");
    }
    if (bytes / kKiB >= 1) {
        const double v = double(bytes) / double(kKiB);
        if (qint64(v) >= kNextUnitFrom)
            return QStringLiteral("1MB");
        return threeDigits(v) + QStringLiteral("KB");
    }
    return QString::number(bytes) + QStringLiteral("B");
}

// The average is truncated to whole bytes before formatting: 1000 bytes in 3 seconds show as
// "333B/s". Zero seconds give an empty text instead of a division by zero.
QString CommonFun::formatTransferSpeed(const quint32 &bytes, const quint32 &seconds)
{
    if (seconds == 0)
        return QString();
    return formatFileSize(qint64(bytes / seconds)) + QStringLiteral("/s");
}

// Average bytes per second over a span in milliseconds: 3145728 bytes in 1500 ms give 2097152. A
// start of 0, like an empty or reversed span, yields 0.
qint64 CommonFun::calcTransferRate(qint64 startMsecs, qint64 endMsecs, qint64 bytes)
{
    if (endMsecs <= startMsecs || startMsecs == 0)
        return 0;
    // Wide arithmetic: neither the product nor the span may overflow.
    const __int128 span = __int128(endMsecs) - startMsecs;
    const __int128 rate = __int128(bytes) * 1000 / span;
    if (rate > kMaxTransferRate)
        return kMaxTransferRate;
    // Only a negative byte count can get here; the clamp keeps the cast below in range.
    if (rate < std::numeric_limits<qint64>::min())
        return std::numeric_limits<qint64>::min();
    return qint64(rate);
}

// Units change at exactly 1024, without the 999 rule of formatFileSize(), so 1024000 bytes per
// second show as "1000.0KB/S". Because of the cap, the highest text is "15.0MB/S".
QString CommonFun::formatTransferRate(qint64 startMsecs, qint64 endMsecs, qint64 bytes)
{
    const qint64 rate = calcTransferRate(startMsecs, endMsecs, bytes);
    const float f = float(rate);
    if (rate / kMiB >= 1)
        return QString::number(double(f * (1.0f / float(kMiB))), 'f', 1) + QStringLiteral("MB/S");
    if (rate / kKiB >= 1)
        return QString::number(double(f * (1.0f / float(kKiB))), 'f', 1) + QStringLiteral("KB/S");
    return QStringLiteral("%1").arg(double(f)) + QStringLiteral("B/S");
}

// Hours do not wrap at a day: 360000 seconds give "100:00:00".
QString CommonFun::formatDuration(qint64 seconds)
{
    const DurationParts d = splitDuration(seconds);
    return twoDigits(d.hours) + QLatin1Char(':') + twoDigits(d.minutes) + QLatin1Char(':')
        + twoDigits(d.seconds);
}

// Zero parts are left out, so 3600 gives only the hours and 0 gives an empty text.
QString CommonFun::formatDurationText(qint64 seconds)
{
    const DurationParts d = splitDuration(seconds);
    QString text;
    if (d.hours > 0)
        text += QString::number(d.hours) + kHours;
    if (d.minutes > 0)
        text += QString::number(d.minutes) + kMinutes;
    if (d.seconds > 0)
        text += QString::number(d.seconds) + kSeconds;
    return text;
}

QString CommonFun::padNumber4(int number)
{
    const QString text = QString::number(number);
    switch (text.size()) {
    case 1:
        return QStringLiteral("000") + text;
    case 2:
        return QStringLiteral("00") + text;
    case 3:
        return QStringLiteral("0") + text;
    default:
        return text;
    }
}

QString CommonFun::getFileModifiedText(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    return info.lastModified().toString(Qt::TextDate);
}

QString CommonFun::formatMsecTimeLabel(const QString &msecsSinceEpoch)
{
    return formatMsecTimeLabel(msecsSinceEpoch, QDateTime::currentDateTime());
}

// The year test comes first, so on 1 January a time of 31 December shows its full date and not the
// word for yesterday.
QString CommonFun::formatMsecTimeLabel(const QString &msecsSinceEpoch, const QDateTime &now)
{
    const QDateTime t = fromMsecText(msecsSinceEpoch);
    const DayDistance d = distance(t, now);
    if (d.years != 0)
        return t.toString(kFullFormat);
    if (d.days == 0)
        return t.toString(kTimeFormat);
    if (d.days == 1 || d.days == 2)
        return dayWord(d.days) + t.toString(kTimeFormat);
    return t.toString(kMonthDayTimeFormat);
}

QString CommonFun::formatRelativeAge(const QString &msecsSinceEpoch)
{
    return formatRelativeAge(msecsSinceEpoch, QDateTime::currentDateTime());
}

QString CommonFun::formatRelativeAge(const QString &msecsSinceEpoch, const QDateTime &now)
{
    const QDateTime t = fromMsecText(msecsSinceEpoch);
    const DayDistance d = distance(t, now);
    // A time of last year counts as a year old only from 365 days on: on 5 January 2024, 30
    // December 2023 is 6 days ago, while 5 January 2023 is one year ago.
    if (d.years != 0 && (d.years != 1 || d.days >= kDaysOfYear))
        return QString::number(d.years) + kYearsAgo;

    const int nowHour = now.time().hour();
    const int nowMinute = now.time().minute();
    const int hour = t.time().hour();
    const int minute = t.time().minute();
    if (d.days == 0) {
        const int dh = nowHour - hour;
        if (dh == 0) {
            const int dm = nowMinute - minute;
            return dm != 0 ? QString::number(dm) + kMinutesAgo : kOneMinuteAgo;
        }
        // Neighbouring hours can be less than 60 minutes apart: 13:50 seen at 14:10 gives 10 - 50
        // + 60 = 20 minutes, while 13:05 gives one hour.
        if (dh == 1) {
            if (minute <= nowMinute)
                return QString::number(1) + kHoursAgo;
            return QString::number(nowMinute - minute + 60) + kMinutesAgo;
        }
        return QString::number(dh) + kHoursAgo;
    }
    // A later hour of yesterday is still within a day: 22:00 seen at 09:00 gives 9 - 22 + 24 = 11
    // hours.
    if (d.days == 1) {
        if (hour > nowHour)
            return QString::number(nowHour - hour + 24) + kHoursAgo;
        return yesterdayText();
    }
    if (d.days == 2)
        return dayBeforeYesterdayText();
    return QString::number(d.days) + kDaysAgo;
}

QString CommonFun::formatDateLabel(const QString &timeText)
{
    return formatDateLabel(timeText, QDateTime::currentDateTime());
}

// Shows a single piece: the time for today, a day word, the month and day, or the full date for
// another year. Unreadable text gives an empty label.
QString CommonFun::formatDateLabel(const QString &timeText, const QDateTime &now)
{
    const QDateTime t = fromStoredText(timeText);
    if (!t.isValid())
        return QString();
    const DayDistance d = distance(t, now);
    if (d.years != 0)
        return t.date().toString(kDateFormat);
    if (d.days == 1 || d.days == 2)
        return dayWord(d.days);
    if (d.days > 2)
        return t.date().toString(kMonthDayFormat);
    return t.time().toString(kTimeFormat);
}

QString CommonFun::formatDateTimeLabel(const QString &timeText)
{
    return formatDateTimeLabel(timeText, QDateTime::currentDateTime());
}

// Takes the same steps as formatDateLabel() but keeps the time of day in each form, after a space.
QString CommonFun::formatDateTimeLabel(const QString &timeText, const QDateTime &now)
{
    const QDateTime t = fromStoredText(timeText);
    if (!t.isValid())
        return QString();
    const DayDistance d = distance(t, now);
    if (d.years != 0)
        return t.toString(kFullFormat);
    const QString time = t.time().toString(kTimeFormat);
    if (d.days == 1 || d.days == 2)
        return dayWord(d.days) + QLatin1Char(' ') + time;
    if (d.days > 2)
        return t.date().toString(kMonthDayFormat) + QLatin1Char(' ') + time;
    return time;
}

// Both ends of the range are included. Other wide characters, such as full-width punctuation,
// count as one column.
int CommonFun::getCharDisplayWidth(QChar c)
{
    return (c.unicode() >= kIdeographFirst && c.unicode() <= kIdeographLast) ? 2 : 1;
}

int CommonFun::getDisplayWidth(const QString &text)
{
    int width = 0;
    for (const QChar c : text)
        width += getCharDisplayWidth(c);
    return width;
}

// A character that would pass the limit is left out whole, so the result can be narrower than
// maxWidth: "ab中" has width 4, and a limit of 3 gives "ab".
QString CommonFun::cutToDisplayWidth(const QString &text, int maxWidth)
{
    int width = 0;
    for (int i = 0; i < text.size(); ++i) {
        width += getCharDisplayWidth(text.at(i));
        if (width > maxWidth)
            return text.left(i);
    }
    return text;
}

// Renumbers ASCII from '0' up so that comparing keys by code puts digits before letters and
// letters in the order a, A, b, B. Digits go to 66-75, a to 76, A to 77, z to 126 and Z to 127.
QString CommonFun::toSortKey(const QString &text)
{
    QString key = text;
    for (QChar &c : key) {
        // The ranges map one-to-one onto 48-127, so different texts never share a key: 58-64 go to
        // 48-54, 91-96 to 55-60 and 123-127 to 61-65. Changing one offset alone would make ranges
        // collide.
        const ushort u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            c = QChar(ushort(2 * u - 53));
        else if (u >= 'a' && u <= 'z')
            c = QChar(ushort(2 * u - 118));
        else if (u >= '0' && u <= '9')
            c = QChar(ushort(u + 18));
        else if (u >= 123 && u <= 127)
            c = QChar(ushort(u - 62));
        else if (u >= 91 && u <= 96)
            c = QChar(ushort(u - 36));
        else if (u >= 58 && u <= 64)
            c = QChar(ushort(u - 10));
    }
    return key;
}
