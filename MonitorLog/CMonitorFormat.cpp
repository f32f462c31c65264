#include "MonitorLog/CMonitorFormat.h"

#include <QDateTime>
#include <QUrl>

QString CMonitorFormat::encode(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString CMonitorFormat::now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz"));
}

qint64 CMonitorFormat::nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}
