/*
 * Collects monitor records under one mutex, cuts them into batches and uploads these on the
 * logger's own thread. An add call queues and counts its record and, at a limit or after a failed
 * request, moves the queue into a batch, which is sent once the lock is released. Asynchronous
 * uploads wait in a pending map and go out one at a time; failed ones move to a second map and to
 * a file, and a later success starts re-sending them. Both maps are used without the mutex, so
 * they must be touched on the logger's thread only.
 */
#include "MonitorLog/CMonitorLogger.h"

#include "MonitorLog/CMonitorDeviceInfo.h"
#include "MonitorLog/CMonitorFailedFile.h"
#include "MonitorLog/CMonitorFormat.h"
#include "MonitorLog/CMonitorUploadForm.h"
#include "MonitorLog/CMonitorUploader.h"
#include "MonitorLog/HttpMonitorLog.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/Constants.h"
#include "platform/PlatformSettings.h"

#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {

// Fixed texts of the system block, by field number.
constexpr int kSysClientId = 1;
constexpr int kSysText2 = 2;
constexpr int kSysTerminalType = 3;
constexpr int kSysManufacturer = 4;
constexpr int kSysSystemVersion = 5;
constexpr int kSysHardwareType = 6;
constexpr int kSysMacAddress = 7;
constexpr int kSysIPv4 = 8;
constexpr int kSysUserId = 13;
constexpr int kSysVersion = 15;
const QString kTerminalType = QStringLiteral("PC");
const QString kUnknownManufacturer = QStringLiteral("制造商未知");
const QString kUnknownHardwareType = QStringLiteral("硬件设备类型未知");
const QString kVersionText = QStringLiteral("2016.07");

// Fields of a run record.
constexpr int kRunTime = 1;
constexpr int kRunText2 = 2;
constexpr int kRunText3 = 3;
constexpr int kRunCpu = 5;
constexpr int kRunTotalMemory = 6;
constexpr int kRunProcessMemory = 7;

constexpr int kFailureStatus = 400;
const QString kBizKind = QStringLiteral("biz");
const QString kHttpCustomSubKind = QStringLiteral("HttpCustom");

// An empty or non-numeric status is no failure: "404" gives true, while "200", "" and "abc" give
// false.
bool isFailureStatus(const QString &status)
{
    return !status.isEmpty() && status.toInt() >= kFailureStatus;
}

} // namespace

CMonitorLogger::CMonitorLogger(QObject *parent)
    : QObject(parent)
    , m_iUploadTimeoutMs(HttpMonitorLog::kTimeoutMs)
{
    // Needed before a batch can travel as the argument of a queued call to slot_upload.
    qRegisterMetaType<CMonitorUploadBatch>("CMonitorUploadBatch");
    initDeviceInfo();
    // As a child, the timer moves along when the logger is moved to another thread.
    m_pRunTimer = new QTimer(this);
    connect(m_pRunTimer, &QTimer::timeout, this, &CMonitorLogger::slot_runTimeout);
}

CMonitorLogger::~CMonitorLogger()
{
    // Uploads still running end here, before the maps they report to.
    qDeleteAll(findChildren<HttpMonitorLog *>(QString(), Qt::FindDirectChildrenOnly));
}

// Called from the constructor, before another thread can know the object, and so without the lock.
void CMonitorLogger::initDeviceInfo()
{
    m_sysData.setField(kSysClientId, ParlixConst::kClientTypeId);
    m_sysData.setField(kSysSystemVersion, getWindowsVersionName());
    m_sysData.setField(kSysMacAddress, getMacAddress());
    m_sysData.setField(kSysIPv4, getLocalIPv4());
    m_sysData.setField(kSysTerminalType, kTerminalType);
    m_sysData.setField(kSysManufacturer, kUnknownManufacturer);
    m_sysData.setField(kSysHardwareType, kUnknownHardwareType);
    m_sysData.setField(kSysVersion, kVersionText);
}

// The returned copy is made before the locker is destroyed, so the caller gets a consistent value
// that later changes do not touch.
template <typename Value>
Value CMonitorLogger::readLocked(const Value &member) const
{
    QMutexLocker locker(&m_mutex);
    return member;
}

template <typename Value>
void CMonitorLogger::writeLocked(Value &member, const Value &value)
{
    QMutexLocker locker(&m_mutex);
    member = value;
}

// Runs the step under the lock and sends what it cut after the lock is gone. The order matters:
// slot_upload takes the mutex again, and a caller that waited for it while holding the lock would
// deadlock. For the same reason a step may call only methods that do not lock. While the logger is
// disabled the step is skipped and its record is dropped.
template <typename Step>
void CMonitorLogger::whenEnabled(Step step)
{
    BatchList batches;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_bEnabled)
            return;
        step(batches);
    }
    send(batches);
}

void CMonitorLogger::setCrashData(const CMonitorCrashData &crash)
{
    whenEnabled([&](BatchList &batches) {
        // The member serves only to hand the report to batchLocked; it is emptied under the same
        // lock, so crashData() is empty again afterwards.
        m_crashData = crash;
        batches << batchLocked(CMonitorUploadBatch::Crash, true);
        m_crashData = CMonitorCrashData();
    });
}

void CMonitorLogger::addCustomRecord(const CMonitorCustomData &record)
{
    whenEnabled([&](BatchList &batches) { addCustomLocked(record, batches); });
}

void CMonitorLogger::addHttpRecord(const CMonitorHttpData &record)
{
    whenEnabled([&](BatchList &batches) {
        m_dataQueue.addHttp(record);
        ++m_iDataCount;
        // Reaching either limit sends the data queue alone. The failure branch, with its extra
        // "HttpCustom" record, is taken only below both limits.
        if (m_iDataCount >= kBatchCount || m_dataQueue.size() >= kDataSizeLimit) {
            takeDataLocked(true, batches);
        } else if (isFailedHttpRecord(record)) {
            // A failure reaches the collector at once, with all queued so far.
            addCustomLocked(httpCustomRecord(record, m_strUserId), batches);
            takeCustomLocked(true, batches);
            takeDataLocked(true, batches);
        }
    });
}

void CMonitorLogger::addPerfRecord(const CMonitorPerfData &record)
{
    whenEnabled([&](BatchList &batches) {
        m_dataQueue.addPerf(record);
        countDataLocked(batches);
    });
}

void CMonitorLogger::addRunRecord(const CMonitorRunData &record)
{
    whenEnabled([&](BatchList &batches) { addRunLocked(record, batches); });
}

// Empties both queues with synchronous batches, so the caller waits for the uploads. Being
// disabled only keeps the new run record out; what was queued earlier still goes. The data batch
// is sent even when its queue is empty, the custom batch only when there are records.
void CMonitorLogger::flush()
{
    // Built before locking, because buildRunRecord takes the same mutex.
    const CMonitorRunData run = buildRunRecord();
    BatchList batches;
    {
        QMutexLocker locker(&m_mutex);
        if (m_bEnabled)
            addRunLocked(run, batches);
        takeDataLocked(false, batches);
        if (!m_customQueue.isEmpty())
            takeCustomLocked(false, batches);
        m_iCustomCount = 0;
    }
    send(batches);
}

// The batch carries just the system block, leaves the queues alone and is sent whether or not the
// logger is enabled.
void CMonitorLogger::uploadSampling()
{
    BatchList batches;
    {
        QMutexLocker locker(&m_mutex);
        batches << batchLocked(CMonitorUploadBatch::Sampling, true);
    }
    send(batches);
}

void CMonitorLogger::slot_runTimeout()
{
    // Checked first to spare the measurements; addRunRecord checks again under the lock, so
    // switching off in between still drops the record.
    if (isEnabled())
        addRunRecord(buildRunRecord());
}

void CMonitorLogger::setEnabled(bool enabled)
{
    writeLocked(m_bEnabled, enabled);
}

bool CMonitorLogger::isEnabled() const
{
    return readLocked(m_bEnabled);
}

// Both copies of the id change under one lock, so a batch and the custom records made with it
// cannot see different users halfway through a change.
void CMonitorLogger::setUserId(const QString &userId)
{
    QMutexLocker locker(&m_mutex);
    m_strUserId = userId;
    m_sysData.setField(kSysUserId, userId);
}

QString CMonitorLogger::getUserId() const
{
    return readLocked(m_strUserId);
}

void CMonitorLogger::setRunText2(const QString &text)
{
    writeLocked(m_strRunText2, text);
}

void CMonitorLogger::setRunText3(const QString &text)
{
    writeLocked(m_strRunText3, text);
}

void CMonitorLogger::setSystemText2(const QString &text)
{
    QMutexLocker locker(&m_mutex);
    m_sysData.setField(kSysText2, text);
}

void CMonitorLogger::setFailFolderName(const QString &name)
{
    writeLocked(m_strFailFolderName, name);
}

QString CMonitorLogger::getFailFolderName() const
{
    return readLocked(m_strFailFolderName);
}

// The bare pointer is not deleted by the destructor, so the uploader must stay alive until it is
// replaced and no upload call is running in it. Null brings back the logger's own upload path.
void CMonitorLogger::setUploader(CMonitorUploader *uploader)
{
    writeLocked(m_pUploader, uploader);
}

CMonitorSysData CMonitorLogger::systemData() const
{
    return readLocked(m_sysData);
}

CMonitorDataQueue CMonitorLogger::dataQueue() const
{
    return readLocked(m_dataQueue);
}

QList<CMonitorCustomData> CMonitorLogger::customRecords() const
{
    return readLocked(m_customQueue).records();
}

CMonitorCrashData CMonitorLogger::crashData() const
{
    return readLocked(m_crashData);
}

int CMonitorLogger::dataCount() const
{
    return readLocked(m_iDataCount);
}

int CMonitorLogger::customCount() const
{
    return readLocked(m_iCustomCount);
}

CMonitorRunData CMonitorLogger::buildRunRecord() const
{
    CMonitorRunData run;
    run.setField(kRunTime, CMonitorFormat::now());
    {
        QMutexLocker locker(&m_mutex);
        run.setField(kRunText2, m_strRunText2);
        run.setField(kRunText3, m_strRunText3);
    }
    // Measured outside the lock, so that other threads can go on adding records meanwhile.
    run.setField(kRunCpu, QString::number(CommonFun::getProcessCpuUsage()));
    run.setField(kRunTotalMemory, QString::number(CommonFun::getTotalPhysicalMemoryKB()));
    run.setField(kRunProcessMemory, QString::number(CommonFun::getProcessMemoryKB()));
    return run;
}

// For the two codes presence decides, not value: status "200" with error code "0" counts as
// failed. Both must therefore stay empty after a success.
bool CMonitorLogger::isFailedHttpRecord(const CMonitorHttpData &record)
{
    return isFailureStatus(record.getStatusCode()) || !record.getErrorCode().isEmpty()
           || !record.getResCode().isEmpty();
}

CMonitorCustomData CMonitorLogger::httpCustomRecord(const CMonitorHttpData &record, const QString &userId)
{
    CMonitorCustomData custom;
    custom.setTime(record.getTime());
    custom.setKind(kBizKind);
    custom.setSubKind(kHttpCustomSubKind);
    const QString &text = CMonitorCustomData::kTypeText;
    const QString &number = CMonitorCustomData::kTypeNumber;
    custom.addParam(QStringLiteral("TV"), userId, text);
    custom.addParam(QStringLiteral("Url"), record.getUrl(), text);
    custom.addParam(QStringLiteral("BeginTime"), record.getTime(), CMonitorCustomData::kTypeTime);
    custom.addParam(QStringLiteral("Length"), record.getLength(), number);
    custom.addParam(QStringLiteral("StatusCode"), record.getStatusCode(), number);
    custom.addParam(QStringLiteral("RequestBody"), record.getRequestBody(), text);
    // A transport failure takes precedence over the result code: status "500" with result code "7"
    // writes "ErrorCode" and "ErrorInfo", while status "200" with "7" and no error code writes
    // "ResCode" and "ErrorString".
    if (isFailureStatus(record.getStatusCode()) || !record.getErrorCode().isEmpty()) {
        custom.addParam(QStringLiteral("ErrorCode"), record.getErrorCode(), text);
        custom.addParam(QStringLiteral("ErrorInfo"), record.getErrorString(), text);
    } else if (!record.getResCode().isEmpty()) {
        custom.addParam(QStringLiteral("ResCode"), record.getResCode(), text);
        custom.addParam(QStringLiteral("ErrorString"), record.getErrorString(), text);
    }
    return custom;
}

void CMonitorLogger::addCustomLocked(const CMonitorCustomData &record, BatchList &batches)
{
    m_customQueue.add(record);
    ++m_iCustomCount;
    if (m_iCustomCount >= kBatchCount)
        takeCustomLocked(true, batches);
}

void CMonitorLogger::addRunLocked(const CMonitorRunData &record, BatchList &batches)
{
    m_dataQueue.addRun(record);
    countDataLocked(batches);
}

// Run, HTTP and performance records share this one count. Size is not tested here, so growth from
// run and performance records is noticed at the next HTTP record.
void CMonitorLogger::countDataLocked(BatchList &batches)
{
    ++m_iDataCount;
    if (m_iDataCount >= kBatchCount)
        takeDataLocked(true, batches);
}

void CMonitorLogger::takeCustomLocked(bool async, BatchList &batches)
{
    batches << batchLocked(CMonitorUploadBatch::Custom, async);
    m_customQueue.clear();
    m_iCustomCount = 0;
}

// The batch has to copy the queue before it is cleared, and the count must return to 0 with it, or
// the next batch would be cut too early.
void CMonitorLogger::takeDataLocked(bool async, BatchList &batches)
{
    batches << batchLocked(CMonitorUploadBatch::Data, async);
    m_dataQueue.clear();
    m_iDataCount = 0;
}

// Copies everything it needs, so the batch can cross threads and keeps the system block, user id
// included, as it was when the batch was cut.
CMonitorUploadBatch CMonitorLogger::batchLocked(CMonitorUploadBatch::Kind kind, bool async) const
{
    CMonitorUploadBatch batch;
    batch.kind = kind;
    batch.async = async;
    batch.sysData = m_sysData;
    switch (kind) {
    case CMonitorUploadBatch::Crash:
        batch.crashData = m_crashData;
        break;
    case CMonitorUploadBatch::Custom:
        batch.customRecords = m_customQueue.records();
        break;
    case CMonitorUploadBatch::Data:
        batch.data = m_dataQueue;
        break;
    case CMonitorUploadBatch::Sampling:
        break;
    }
    return batch;
}

void CMonitorLogger::send(const BatchList &batches)
{
    for (const CMonitorUploadBatch &batch : batches) {
        // On the logger's own thread the slot is called directly, since a blocking queued call to
        // the same thread would deadlock. From another thread a synchronous batch needs the
        // logger's event loop to be running, or the caller never returns.
        if (QThread::currentThread() == thread()) {
            slot_upload(batch);
            continue;
        }
        // Uploads run on the logger's thread; a synchronous one is waited for.
        QMetaObject::invokeMethod(this, "slot_upload",
                                  batch.async ? Qt::QueuedConnection : Qt::BlockingQueuedConnection,
                                  Q_ARG(CMonitorUploadBatch, batch));
    }
}

// An uploader that was set takes every batch and needs no signing key. Otherwise the key is read
// anew for each batch, so one set later takes effect without a restart; until then batches are
// dropped and the warning is logged once.
void CMonitorLogger::slot_upload(const CMonitorUploadBatch &batch)
{
    CMonitorUploader *const uploader = readLocked(m_pUploader);
    if (uploader) {
        uploader->upload(batch);
        return;
    }
    const QString key = PlatformSettings::monitorSigningKey();
    if (key.isEmpty()) {
        if (!m_bNoKeyLogged) {
            m_bNoKeyLogged = true;
            LOG_WARN << "CMonitorLogger::slot_upload(),no signing key set (Monitor/signKey),"
                        "monitoring uploads are dropped" << "\n";
        }
        return;
    }
    sendUpload(CMonitorUploadForm::build(batch, key));
}

// Finds a key under which the upload can be told apart in both maps. If "ab" is held with another
// body, "ab.2" is tried, then "ab.3" and so on. A key held with the same body is accepted, so
// inserting replaces that entry instead of doubling it.
QString CMonitorLogger::trackingSign(const CMonitorUploadItem &item) const
{
    const auto heldByOther = [&](const QMap<QString, CMonitorUploadItem> &map, const QString &sign) {
        auto it = map.constFind(sign);
        return it != map.constEnd() && it.value().strBody != item.strBody;
    };
    QString sign = item.strSign;
    for (int n = 2; heldByOther(m_pendingUploads, sign) || heldByOther(m_failedUploads, sign); ++n)
        sign = item.strSign + QLatin1Char('.') + QString::number(n);
    return sign;
}

void CMonitorLogger::sendUpload(const CMonitorUploadItem &item)
{
    // A synchronous upload is neither tracked nor connected to the finish slot, so a failure is
    // not stored for another try.
    if (!item.bAsync) {
        auto *upload = new HttpMonitorLog(this);
        upload->setTimeoutMs(m_iUploadTimeoutMs);
        upload->post(item.strUrl, item.strBody, item.strSign, false);
        return;
    }
    // An empty key cannot be tracked, because an empty m_strPendingInFlight means that nothing is
    // on the wire.
    if (item.strSign.isEmpty()) {
        LOG_ERROR << "CMonitorLogger::sendUpload(),ERROR,upload without sign dropped" << "\n";
        return;
    }
    // An equal body under the same sign is the same upload: it replaces.
    m_pendingUploads.insert(trackingSign(item), item);
    startNextPending();
}

// Takes the lowest key in map order, which need not be the oldest upload. The entry stays in the
// map until its result arrives, and the stored key blocks further starts until then.
void CMonitorLogger::startNextPending()
{
    // One pending upload on the wire at a time.
    if (m_pendingUploads.isEmpty() || !m_strPendingInFlight.isEmpty())
        return;
    m_strPendingInFlight = m_pendingUploads.firstKey();
    postTracked(m_strPendingInFlight, m_pendingUploads.first());
}

// Posts under the tracking key rather than the item's own sign, because slot_uploadLogFinished
// looks the upload up by the key it is given.
void CMonitorLogger::postTracked(const QString &key, const CMonitorUploadItem &item)
{
    auto *upload = new HttpMonitorLog(this);
    upload->setTimeoutMs(m_iUploadTimeoutMs);
    connect(upload, &HttpMonitorLog::signal_uploadFinished, this, &CMonitorLogger::slot_uploadLogFinished);
    upload->post(item.strUrl, item.strBody, key, true);
}

// Starts at most one re-send, that of the first stored upload, and none if that one is still
// running. The loop goes round again only after dropping an entry.
void CMonitorLogger::resendFirstFailed()
{
    while (!m_failedUploads.isEmpty()) {
        const QString key = m_failedUploads.firstKey();
        if (m_resendsInFlight.contains(key))
            return;
        const CMonitorUploadItem item = m_failedUploads.first();
        // Entries come from a file on disk, so the address is checked again before anything is
        // posted to it.
        if (!CMonitorUploadForm::isCollectorAddress(item.strUrl)) {
            LOG_ERROR << "CMonitorLogger::resendFirstFailed(),ERROR,stored upload for another address dropped,url="
                      << QUrl(item.strUrl, QUrl::TolerantMode).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo)
                      << "\n";
            m_failedUploads.remove(key);
            removeFailedUpload(item);
            continue;
        }
        // Re-sends are not entered in the pending map.
        m_resendsInFlight.insert(key);
        postTracked(key, item);
        return;
    }
}

// Settles one finished upload, first send or re-send, and then starts the next. Successes keep the
// re-sending going: with A and B stored, a fresh success sends A, the success of A removes it and
// sends B, and a failure of B ends the chain until another upload succeeds.
void CMonitorLogger::slot_uploadLogFinished(bool bSuccess, QString strDataSign)
{
    LOG_INFO << "Enter CMonitorLogger::slot_uploadLogFinished: bSuccess =" << (bSuccess ? "1" : "0")
             << " strDataSign::" << strDataSign << "\n";
    const bool wasPending = strDataSign == m_strPendingInFlight;
    if (wasPending)
        m_strPendingInFlight.clear();
    const bool wasResend = m_resendsInFlight.remove(strDataSign);
    // Taken out of the pending map whatever the result; for a re-send the item stays empty, which
    // steers the branches below.
    const CMonitorUploadItem item = wasPending ? m_pendingUploads.take(strDataSign) : CMonitorUploadItem();
    if (bSuccess) {
        // The stored file is first read after a success, when the collector has shown that it can
        // be reached.
        if (!m_bFailedFileLoaded)
            readFailedUploads();
        if (m_failedUploads.contains(strDataSign))
            removeFailedUpload(m_failedUploads.take(strDataSign));
        resendFirstFailed();
    } else if (!item.strSign.isEmpty()) {
        // The key is worked out again now that the item has left the pending map. An upload
        // already stored with the same body is not written to the file a second time.
        const QString key = trackingSign(item);
        if (!m_failedUploads.contains(key)) {
            m_failedUploads.insert(key, item);
            appendFailedUpload(item);
        }
    } else if (wasResend && m_failedUploads.contains(strDataSign)) {
        // Re-sending starts with the first entry, so one that keeps failing would hold up those
        // behind it. The re-send whose failure reaches the limit is dropped from map and file.
        if (++m_iResendFailures >= kMaxResendFailures) {
            m_iResendFailures = 0;
            removeFailedUpload(m_failedUploads.take(strDataSign));
        }
    }
    startNextPending();
    LOG_INFO << "Leave CMonitorLogger::slot_uploadLogFinished:" << "\n";
}

void CMonitorLogger::appendFailedUpload(const CMonitorUploadItem &item)
{
    // Stored under the item's own sign, not the tracking key, since the file tells entries apart
    // by sign and body. If the file refuses the entry, it still remains in the failed map.
    CMonitorFailedFile(getFailFolderName()).append(item.strSign, item);
}

void CMonitorLogger::removeFailedUpload(const CMonitorUploadItem &item)
{
    CMonitorFailedFile(getFailFolderName()).remove(item.strSign, item.strBody);
}

void CMonitorLogger::readFailedUploads()
{
    // Set before reading, so that a missing or damaged file is not tried again after each success.
    // Failures of this run that are already in the map meet their own file entries here and are
    // replaced, not doubled.
    m_bFailedFileLoaded = true;
    // Entries of one sign with different data are kept apart; an equal
    // entry is the same upload.
    for (const CMonitorUploadItem &item : CMonitorFailedFile(getFailFolderName()).read())
        m_failedUploads.insert(trackingSign(item), item);
}
