/*
 * Converts a stored time between its seconds and milliseconds texts by parsing it into a date and
 * a time of day and writing both out again, so a malformed text ends as the empty text.
 */
#include "store/DBTimeText.h"

#include <QDate>
#include <QTime>

namespace {

// The date and the time of day are read apart: read together as a local
// time, the hour skipped by a clock change would be invalid.
bool read(const QString &text, const QString &timeFormat, QDate *date, QTime *time)
{
    constexpr int kDateLength = 10;
    // The length test comes first because at() needs an existing position; the separating space is
    // at index 10, right after the date.
    if (text.length() <= kDateLength || text.at(kDateLength) != QLatin1Char(' '))
        return false;
    *date = QDate::fromString(text.left(kDateLength), QStringLiteral("yyyy-MM-dd"));
    *time = QTime::fromString(text.mid(kDateLength + 1), timeFormat);
    return date->isValid() && time->isValid();
}

QString write(const QDate &date, const QTime &time, const QString &timeFormat)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + time.toString(timeFormat);
}

const QString kSecondsTime = QStringLiteral("hh:mm:ss");
const QString kMillisecondsTime = QStringLiteral("hh:mm:ss.zzz");

} // namespace

QString DBTimeText::toMilliseconds(const QString &secondsText)
{
    QDate date;
    QTime time;
    return read(secondsText, kSecondsTime, &date, &time) ? write(date, time, kMillisecondsTime) : QString();
}

QString DBTimeText::toSeconds(const QString &millisecondsText)
{
    QDate date;
    QTime time;
    return read(millisecondsText, kMillisecondsTime, &date, &time) ? write(date, time, kSecondsTime) : QString();
}

// Gives both forms one width for text comparison: "2024-01-05 10:20:30" becomes "2024-01-05
// 10:20:30.000".
QString DBTimeText::sortKey(const QString &stored)
{
    return stored.length() == kSecondsLength ? toMilliseconds(stored) : stored;
}

// Nineteen characters pass unparsed; "2024-01-05 10:20:30.900" is cut to :30, not rounded.
QString DBTimeText::secondsForm(const QString &stored)
{
    return stored.length() == kSecondsLength ? stored : toSeconds(stored);
}
