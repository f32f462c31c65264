#ifndef PARLIX_CMONITORRUNDATA_H
#define PARLIX_CMONITORRUNDATA_H

#include "MonitorLog/CMonitorFieldRecord.h"

// One run record: 1 time "yyyyMMddhhmmsszzz", 2 and 3 the logger's run
// texts, 4 empty, 5 this process's CPU load in percent, 6 total physical
// memory in KB, 7 this process's memory in KB.
class CMonitorRunData : public CMonitorFieldRecord<7>
{
};

#endif
