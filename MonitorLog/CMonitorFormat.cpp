/*
 * Reads the wall clock, as local-time text or as epoch milliseconds.
 */
#include "MonitorLog/CMonitorFormat.h"

#include <QDateTime>

QString CMonitorFormat::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

qint64 CMonitorFormat::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
