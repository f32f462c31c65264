#ifndef PARLIX_CMONITORPERFDATA_H
#define PARLIX_CMONITORPERFDATA_H

#include "MonitorLog/CMonitorFieldRecord.h"

// One performance record: six texts filled by the host.
class CMonitorPerfData : public CMonitorFieldRecord<6>
{
};

#endif
