/*
 * Sorts records into one list per type and keeps one running size for all three, so that the
 * logger can test a size limit without building the upload text.
 */
#include "MonitorLog/CMonitorDataQueue.h"

#include "core/Constants.h"
#include "core/PercentEncoding.h"

int CMonitorDataQueue::encodedSize(const QString &recordText)
{
    return PercentEncoding::encoded(recordText + ParlixConst::kRecordSeparator).size();
}

void CMonitorDataQueue::addRun(const CMonitorRunData &record)
{
    m_runRecords.append(record);
    m_iSize += encodedSize(record.toText());
}

void CMonitorDataQueue::addHttp(const CMonitorHttpData &record)
{
    m_httpRecords.append(record);
    m_iSize += encodedSize(record.toText());
}

void CMonitorDataQueue::addPerf(const CMonitorPerfData &record)
{
    m_perfRecords.append(record);
    m_iSize += encodedSize(record.toText());
}

void CMonitorDataQueue::clear()
{
    m_runRecords.clear();
    m_httpRecords.clear();
    m_perfRecords.clear();
    // The size must restart together with the lists, at 69 rather than 0.
    m_iSize = kEmptySize;
}
