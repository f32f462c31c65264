#ifndef PARLIX_CMONITORCRASHDATA_H
#define PARLIX_CMONITORCRASHDATA_H

#include "MonitorLog/CMonitorFieldRecord.h"

// The crash report: two texts, which are uploaded, and a number, which is
// not.
class CMonitorCrashData : public CMonitorFieldRecord<2>
{
public:
    int number() const { return m_iNumber; }
    void setNumber(int number) { m_iNumber = number; }

private:
    int m_iNumber = 0;
};

#endif
