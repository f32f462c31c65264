#ifndef PARLIX_CMONITORLOGHELPER_H
#define PARLIX_CMONITORLOGHELPER_H

#include <QString>

class CMonitorLogger;
class CMonitorHttpData;
class CMonitorCustomData;
class CMonitorPerfData;
class CMonitorCrashData;

// The process-wide way to the monitor: it forwards to the logger that the
// host's context holds, so that the host and this module feed one
// collector. When the context holds none at the first call, the facade
// makes a logger of its own. Created on first use, never destroyed; the
// first call may come from any thread.
class CMonitorLogHelper
{
public:
    static CMonitorLogHelper *instance();

    CMonitorLogger *logger() const { return m_pLogger; }

    void addHttpRecord(const CMonitorHttpData &record);
    void addCustomRecord(const CMonitorCustomData &record);
    void addPerfRecord(const CMonitorPerfData &record);
    void setCrashData(const CMonitorCrashData &crash);
    void flush();
    void uploadSampling();
    void setEnabled(bool enabled);
    void setUserId(const QString &userId);
    void setRunText2(const QString &text);
    void setRunText3(const QString &text);
    void setSystemText2(const QString &text);
    void setFailFolderName(const QString &name);

private:
    explicit CMonitorLogHelper(CMonitorLogger *logger);
    CMonitorLogHelper(const CMonitorLogHelper &) = delete;
    CMonitorLogHelper &operator=(const CMonitorLogHelper &) = delete;

    CMonitorLogger *const m_pLogger;
};

#endif
