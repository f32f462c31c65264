#ifndef PARLIX_CMONITORLOGGER_H
#define PARLIX_CMONITORLOGGER_H

#include "MonitorLog/CMonitorCrashData.h"
#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorCustomQueue.h"
#include "MonitorLog/CMonitorDataQueue.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "MonitorLog/CMonitorPerfData.h"
#include "MonitorLog/CMonitorRunData.h"
#include "MonitorLog/CMonitorSysData.h"
#include "MonitorLog/CMonitorUploadBatch.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

class QTimer;
class CMonitorUploader;

// The monitoring collector of the client. It queues custom records in one
// queue and run, HTTP and performance records in another, and hands a
// queue to the uploader when it holds kBatchCount records, when the data
// queue's encoded size reaches kDataSizeLimit as an HTTP record arrives,
// and at once after a failed HTTP exchange (for which it derives an
// "HttpCustom" record).
//
// Records arrive from the host's event thread and from the transfer worker
// thread, so the queues, counters and texts are guarded by one lock. The
// uploader is always called on the logger's own thread.
class CMonitorLogger : public QObject
{
    Q_OBJECT
public:
    static constexpr int kBatchCount = 30;
    static constexpr int kDataSizeLimit = 20000;

    explicit CMonitorLogger(QObject *parent = nullptr);
    ~CMonitorLogger() override;

    // Keeps the crash report and uploads it at once.
    void setCrashData(const CMonitorCrashData &crash);
    void addCustomRecord(const CMonitorCustomData &record);
    void addHttpRecord(const CMonitorHttpData &record);
    void addPerfRecord(const CMonitorPerfData &record);
    void addRunRecord(const CMonitorRunData &record);
    // The final upload: a run record, then the data queue and, when it
    // holds records, the custom queue, both waited for.
    void flush();
    // Sends the system block alone.
    void uploadSampling();

    // When disabled, adds and setCrashData change nothing.
    void setEnabled(bool enabled);
    bool isEnabled() const;
    // The value of "TV" in custom records; also system field 13.
    void setUserId(const QString &userId);
    QString getUserId() const;
    void setRunText2(const QString &text);
    void setRunText3(const QString &text);
    void setSystemText2(const QString &text);
    void setFailFolderName(const QString &name);
    QString getFailFolderName() const;

    // Where batches go (not owned; null drops them). Set on the logger's
    // thread while no upload runs.
    void setUploader(CMonitorUploader *uploader);

    // The timer of run records: created stopped; the host sets its interval
    // and starts it.
    QTimer *runTimer() const { return m_pRunTimer; }

    // Current state, for the host and tests.
    CMonitorSysData systemData() const;
    CMonitorDataQueue dataQueue() const;
    QList<CMonitorCustomData> customRecords() const;
    CMonitorCrashData crashData() const;
    int dataCount() const;
    int customCount() const;

    // A run record of now: the two run texts, then CPU load and memory.
    CMonitorRunData buildRunRecord() const;
    // The "HttpCustom" record that reports a failed HTTP exchange.
    static CMonitorCustomData httpCustomRecord(const CMonitorHttpData &record, const QString &userId);
    // True when the record reports a failure: a status of 400 or more, an
    // error code, or a result code of the server.
    static bool isFailedHttpRecord(const CMonitorHttpData &record);

public slots:
    void slot_runTimeout();

private slots:
    void slot_upload(const CMonitorUploadBatch &batch);

private:
    using BatchList = QList<CMonitorUploadBatch>;

    void initDeviceInfo();
    // Runs step(batches) under the lock when the logger is enabled, then
    // sends the batches the step collected.
    template <typename Step>
    void whenEnabled(Step step);
    // A copy of a member, or a new value for it, under the lock.
    template <typename Value>
    Value readLocked(const Value &member) const;
    template <typename Value>
    void writeLocked(Value &member, const Value &value);
    // The *Locked operations run under m_mutex and collect the batches to
    // send; send() hands them over once the lock is released.
    void addCustomLocked(const CMonitorCustomData &record, BatchList &batches);
    void addRunLocked(const CMonitorRunData &record, BatchList &batches);
    // Counts one more record of the data queue; uploads it at kBatchCount.
    void countDataLocked(BatchList &batches);
    void takeCustomLocked(bool async, BatchList &batches);
    void takeDataLocked(bool async, BatchList &batches);
    CMonitorUploadBatch batchLocked(CMonitorUploadBatch::Kind kind, bool async) const;
    void send(const BatchList &batches);

    mutable QMutex m_mutex; // guards every member below except m_pRunTimer
    CMonitorDataQueue m_dataQueue;
    CMonitorCrashData m_crashData;
    CMonitorCustomQueue m_customQueue;
    CMonitorSysData m_sysData;
    int m_iDataCount = 0;
    int m_iCustomCount = 0;
    QString m_strRunText2;
    QString m_strRunText3;
    QString m_strUserId;
    QString m_strFailFolderName;
    QTimer *m_pRunTimer = nullptr; // child, logger's thread
    bool m_bEnabled = true;
    CMonitorUploader *m_pUploader = nullptr;
};

#endif
