#ifndef PARLIX_CMONITORFORMAT_H
#define PARLIX_CMONITORFORMAT_H

#include <QString>

// Text helpers shared by the monitor records.
class CMonitorFormat
{
public:
    CMonitorFormat() = delete;

    // Local time now as "yyyyMMddhhmmsszzz".
    static QString now();
    // Milliseconds since the epoch.
    static qint64 nowMs();
};

#endif
