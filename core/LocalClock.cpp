#include "core/LocalClock.h"

#include <QTimeZone>

namespace {

// QTimeZone is reentrant: each thread keeps its own copy.
const QTimeZone &systemZone()
{
    thread_local const QTimeZone zone = QTimeZone::systemTimeZone();
    return zone;
}

} // namespace

QDateTime LocalClock::now()
{
    return fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch());
}

QDateTime LocalClock::fromMSecsSinceEpoch(qint64 msecs)
{
    const QTimeZone &zone = systemZone();
    if (!zone.isValid())
        return QDateTime::fromMSecsSinceEpoch(msecs);
    return QDateTime::fromMSecsSinceEpoch(msecs, zone);
}

QString LocalClock::nowText(const QString &format)
{
    return now().toString(format);
}
