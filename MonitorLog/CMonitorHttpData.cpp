/*
 * Reaches the record's members by number, so that joining and comparing are plain loops over the
 * field list.
 */
#include "MonitorLog/CMonitorHttpData.h"

#include "MonitorLog/CMonitorFormat.h"
#include "core/Constants.h"

#include <QStringList>

CMonitorHttpData::CMonitorHttpData()
    : m_strTime(CMonitorFormat::now())
{
}

QString CMonitorHttpData::field(int n) const
{
    switch (n) {
// Each list line becomes one case: number 4 returns m_strStatusCode.
#define PARLIX_MONITOR_HTTP_CASE(number, member, setter, getter) \
    case number:                                                \
        return member;
        PARLIX_MONITOR_HTTP_FIELDS(PARLIX_MONITOR_HTTP_CASE)
#undef PARLIX_MONITOR_HTTP_CASE
    default:
        return QString();
    }
}

void CMonitorHttpData::resetErrorFields()
{
    m_strErrorString.clear();
    m_strErrorCode.clear();
}

QString CMonitorHttpData::toText() const
{
    QStringList parts;
    // Empty fields keep their place, so the text has eight separators whatever is set.
    for (int n = 1; n <= kUploadedFields; ++n)
        parts << field(n);
    return parts.join(ParlixConst::kFieldSeparator);
}

bool CMonitorHttpData::operator==(const CMonitorHttpData &other) const
{
    // Fields 10 and 11 count here although toText omits them.
    for (int n = 1; n <= kFieldCount; ++n) {
        if (field(n) != other.field(n))
            return false;
    }
    return true;
}
