#ifndef PARLIX_CMONITORUPLOADBATCH_H
#define PARLIX_CMONITORUPLOADBATCH_H

#include "MonitorLog/CMonitorCrashData.h"
#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorDataQueue.h"
#include "MonitorLog/CMonitorSysData.h"

#include <QList>
#include <QMetaType>

// What the monitor logger hands over for one upload: the kind, whether the
// caller waits for it, the system block and the records of that kind as
// they were when the logger emptied its queue. Travels by value, also
// through queued calls (meta-type "CMonitorUploadBatch").
class CMonitorUploadBatch
{
public:
    enum Kind {
        Crash,    // the crash report
        Custom,   // custom records
        Data,     // run, HTTP and performance records
        Sampling  // the system block alone
    };

    Kind kind = Data;
    bool async = true;
    CMonitorSysData sysData;
    CMonitorCrashData crashData;         // Crash
    QList<CMonitorCustomData> customRecords; // Custom
    CMonitorDataQueue data;              // Data
};

Q_DECLARE_METATYPE(CMonitorUploadBatch)

#endif
