#ifndef PARLIX_CORE_LOCALCLOCK_H
#define PARLIX_CORE_LOCALCLOCK_H

#include <QDateTime>

// Local date and time with the system time zone read once per thread.
// QDateTime's own local-time conversions consult the system's zone data
// anew on every call; these give the same local fields (and the same texts
// through toString) from the zone loaded at the first call. When the system
// zone cannot be loaded they fall back to QDateTime's local time.
class LocalClock
{
public:
    // The current local date and time.
    static QDateTime now();
    // The local date and time of an instant.
    static QDateTime fromMSecsSinceEpoch(qint64 msecs);
    // now().toString(format).
    static QString nowText(const QString &format);
};

#endif
