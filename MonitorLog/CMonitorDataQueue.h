#ifndef PARLIX_CMONITORDATAQUEUE_H
#define PARLIX_CMONITORDATAQUEUE_H

#include "MonitorLog/CMonitorHttpData.h"
#include "MonitorLog/CMonitorPerfData.h"
#include "MonitorLog/CMonitorRunData.h"

#include <QList>

// Run, HTTP and performance records waiting for the next data upload, and
// the running size of their encoded text: it starts at kEmptySize and grows
// by the percent-encoded length of each record's text followed by "#@#".
class CMonitorDataQueue
{
public:
    static constexpr int kEmptySize = 69;

    void addRun(const CMonitorRunData &record);
    void addHttp(const CMonitorHttpData &record);
    void addPerf(const CMonitorPerfData &record);
    void clear();

    QList<CMonitorRunData> runRecords() const { return m_runRecords; }
    QList<CMonitorHttpData> httpRecords() const { return m_httpRecords; }
    QList<CMonitorPerfData> perfRecords() const { return m_perfRecords; }
    int size() const { return m_iSize; }
    bool isEmpty() const { return m_runRecords.isEmpty() && m_httpRecords.isEmpty() && m_perfRecords.isEmpty(); }

    // The encoded length by which a record's text grows the size.
    static int encodedSize(const QString &recordText);

private:
    QList<CMonitorRunData> m_runRecords;
    QList<CMonitorHttpData> m_httpRecords;
    QList<CMonitorPerfData> m_perfRecords;
    int m_iSize = kEmptySize;
};

#endif
