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
#include "MonitorLog/CMonitorUploadItem.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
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
//
// Without an uploader of its own the logger posts each batch to the
// collector: the form body is signed with the installation's key
// (PlatformSettings::monitorSigningKey()); while that key is empty nothing
// is sent, the batch is dropped and that is logged once. Asynchronous
// uploads go one at a time through the pending map; one that fails is kept
// in the failed map and in "failMonitorLog.xml" and sent again after later
// successes. Both maps are keyed by the upload's sign; when two different
// bodies carry the same sign (data uploads sign only their run records)
// the later one is keyed by the sign with a suffix, so that neither
// replaces the other. The suffix is only a key: the item and the file keep
// the sign that was sent. Only the four collector addresses are sent again;
// an entry of the file that names any other address is dropped. The maps
// live on the logger's thread only.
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

    // Where batches go instead of the collector (not owned; null posts them
    // to the collector). Set on the logger's thread while no upload runs.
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

    // Posts one upload. Asynchronous ones wait in the pending map and are
    // sent one at a time, smallest sign first; a synchronous one is posted
    // at once and waited for, and its result is not kept. Logger's thread.
    void sendUpload(const CMonitorUploadItem &item);

    // The failed-upload file (below the fail folder name).
    void appendFailedUpload(const CMonitorUploadItem &item);
    // Removes the file's entries with the item's sign and data.
    void removeFailedUpload(const CMonitorUploadItem &item);
    void readFailedUploads();

    // Upload tracking, logger's thread.
    QMap<QString, CMonitorUploadItem> pendingUploads() const { return m_pendingUploads; }
    QMap<QString, CMonitorUploadItem> failedUploads() const { return m_failedUploads; }
    bool isFailedFileLoaded() const { return m_bFailedFileLoaded; }
    int resendFailures() const { return m_iResendFailures; }
    // Milliseconds each upload waits for the collector's reply.
    void setUploadTimeoutMs(int ms) { m_iUploadTimeoutMs = ms; }

    // Re-sends that fail this often drop the entry whose re-send failed.
    static constexpr int kMaxResendFailures = 3;

public slots:
    void slot_runTimeout();
    void slot_uploadLogFinished(bool bSuccess, QString strDataSign);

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
    // Posts a tracked upload; its result reaches slot_uploadLogFinished
    // under key.
    void postTracked(const QString &key, const CMonitorUploadItem &item);
    // Re-sends the first failed upload unless one is on its way; entries
    // that name no collector address are dropped first.
    void resendFirstFailed();
    void startNextPending();
    // The key under which an upload is tracked: its sign, or the sign with
    // a suffix when another body is tracked under it.
    QString trackingSign(const CMonitorUploadItem &item) const;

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

    // Logger's thread only.
    QMap<QString, CMonitorUploadItem> m_pendingUploads;
    QMap<QString, CMonitorUploadItem> m_failedUploads;
    bool m_bFailedFileLoaded = false;
    int m_iResendFailures = 0;
    QString m_strPendingInFlight;   // the pending upload being posted
    QSet<QString> m_resendsInFlight;
    bool m_bNoKeyLogged = false;
    int m_iUploadTimeoutMs;
};

#endif
