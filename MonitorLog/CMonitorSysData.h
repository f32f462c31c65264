#ifndef PARLIX_CMONITORSYSDATA_H
#define PARLIX_CMONITORSYSDATA_H

#include "MonitorLog/CMonitorFieldRecord.h"

// The system block that heads every monitoring upload: 23 texts
// describing the client and the machine (1 client id, 2 a text of the
// host, 3 terminal type, 4 manufacturer, 5 system version, 6 hardware type,
// 7 MAC address, 8 local IPv4 address, 13 user id, 15 version text; the
// others travel empty).
class CMonitorSysData : public CMonitorFieldRecord<23>
{
};

#endif
