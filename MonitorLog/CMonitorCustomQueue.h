/*
 * Keeps custom records in arrival order until the logger copies them into a batch and clears them;
 * there is no lock here, so the logger's mutex must guard it.
 */
#ifndef PARLIX_CMONITORCUSTOMQUEUE_H
#define PARLIX_CMONITORCUSTOMQUEUE_H

#include "MonitorLog/CMonitorCustomData.h"

#include <QList>

// Custom records waiting for the next custom upload.
class CMonitorCustomQueue
{
public:
    void add(const CMonitorCustomData &record) { m_records.append(record); }
    void clear() { m_records.clear(); }
    QList<CMonitorCustomData> records() const { return m_records; }
    bool isEmpty() const { return m_records.isEmpty(); }
    int count() const { return m_records.size(); }

private:
    QList<CMonitorCustomData> m_records;
};

#endif
