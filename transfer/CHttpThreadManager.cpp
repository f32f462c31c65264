/*
 * Runs HTTP transfers on the worker's thread under one limit that online transfers also count
 * against. A wrapper call becomes a queued signal, its slot checks and records the request, and
 * the transfer object then either starts or joins a waiting list shared by both kinds. A finish
 * report travels back through a queued connection, releases the object, emits one result and lets
 * the head of the waiting list move up. The tables carry no lock, because the slots that touch
 * them run on the worker's thread. The request table covers running and waiting HTTP transfers
 * alike, so it decides what counts as a duplicate.
 */
#include "transfer/CHttpThreadManager.h"

#include "core/CLogManger.h"
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/COfflineFileUpload.h"
#include "transfer/CShareFileUpLoad.h"
#include "transfer/CloudDownLoadRequestData.h"
#include "transfer/DownLoadRequestData.h"
#include "transfer/UpLoadRequestData.h"

#include <QNetworkAccessManager>
#include <QThread>

namespace {

// The HTTP code of the result of a duplicate request.
const QString kRefusedHttpCode = QStringLiteral("0");
// The error of the result of a request whose type no transfer class runs;
// it has no HTTP code, so that it never reads like a refused duplicate.
const QString kUnknownTypeError = QStringLiteral("error type!");

// Gives every transfer class the same function signature, so that a plain table can hold the
// creators. Transfer needs a constructor taking the session id, and Record a static fromRequest()
// whose result SetRequestData() accepts.
template <class Transfer, class Record>
HttpFileTransNetWorkInterface *makeTransfer(const HttpRequestData &questData)
{
    // Created without a parent, so the worker has to delete it itself. It is created inside a slot
    // and therefore belongs to the worker's thread.
    auto *transfer = new Transfer(questData.strSessionId);
    transfer->SetRequestData(Record::fromRequest(questData));
    return transfer;
}

// One row ties a request type to its creator; a new type needs only a new row, as createTransfer()
// searches the table.
struct TransferClass
{
    int requestType;
    HttpFileTransNetWorkInterface *(*create)(const HttpRequestData &questData);
};

// The request types the worker runs and the class that serves each. The
// media requests run elsewhere.
const TransferClass kTransferClasses[] = {
    {HttpRequestData::kOfflineFileUpload, makeTransfer<COfflineFileUpload, UpLoadRequestData>},
    {HttpRequestData::kOfflineFileDownload, makeTransfer<COfflineFileDownLoad, DownLoadRequestData>},
    {HttpRequestData::kCloudFileDownload, makeTransfer<CCloudFileDownLoad, CloudDownLoadRequestData>},
    {HttpRequestData::kShareFileUpload, makeTransfer<CShareFileUpLoad, UpLoadRequestData>},
};

} // namespace

// The worker has no QObject parent because Qt refuses to move an object with a parent to another
// thread. The access manager is its child, so moveToThread() takes it along. With a limit of 0 or
// less nothing ever starts: runningCount() is never below it.
CHttpThreadManager::CHttpThreadManager(qint64 iMaxTransferNum)
    : QObject(nullptr)
    , m_pNetworkManager(new QNetworkAccessManager(this))
    , m_iMaxTransferNum(iMaxTransferNum)
{
    // Queued delivery keeps copies of the arguments until the slot runs, so HttpRequestData and
    // FileTransferData must be types known to Qt's meta-type system.
    connect(this, &CHttpThreadManager::signal_AddFileTransferRequest, this,
            &CHttpThreadManager::slot_AddFileTransferRequest, Qt::QueuedConnection);
    connect(this, &CHttpThreadManager::signal_CancelFileTransfer, this, &CHttpThreadManager::slot_CancelFileTransfer,
            Qt::QueuedConnection);
    connect(this, &CHttpThreadManager::signal_AddOnLineFileTransferRequest, this,
            &CHttpThreadManager::slot_AddOnLineFileTransferRequest, Qt::QueuedConnection);
    connect(this, &CHttpThreadManager::signal_AcceptOnLineFileTransfer, this,
            &CHttpThreadManager::slot_AcceptOnLineFileTransfer, Qt::QueuedConnection);
    // Uses the default connection type: queued when emitted from another thread, but run at once,
    // inside the emit, when the caller is already on the worker's thread.
    connect(this, &CHttpThreadManager::signal_RemoveOnLineFileTransfer, this,
            &CHttpThreadManager::slot_RemoveOnLineFileTransfer);
    connect(this, &CHttpThreadManager::signal_OnLineFileTransferFinish, this,
            &CHttpThreadManager::slot_OnLineFileTransferFinish, Qt::QueuedConnection);
    connect(this, &CHttpThreadManager::signal_setNetWorkEnable, this, &CHttpThreadManager::slot_setNetWorkEnable,
            Qt::QueuedConnection);
    connect(this, &CHttpThreadManager::signal_ShutDown, this, &CHttpThreadManager::slot_ShutDown,
            Qt::QueuedConnection);
}

// After slot_ShutDown() both maps are empty and nothing is deleted twice; the deletes matter for a
// worker destroyed without that call.
CHttpThreadManager::~CHttpThreadManager()
{
    // The worker goes after its thread has stopped, or on that thread
    // itself: the transfer objects can go at once.
    qDeleteAll(m_mapRunning);
    qDeleteAll(m_mapWaiting);
}

// Returns before the request has been looked at, so a refusal also arrives later, through
// signal_httpRequestFinished.
void CHttpThreadManager::addFileTransferRequest(HttpRequestData questData)
{
    emit signal_AddFileTransferRequest(questData);
}

void CHttpThreadManager::addOnLineFileTransferRequest(FileTransferData questData)
{
    emit signal_AddOnLineFileTransferRequest(questData);
}

// Queued calls from one thread keep their order, so a cancel sent right after an add finds the
// request already recorded.
void CHttpThreadManager::cancelFileTransfer(QString strFileTransID, bool bIsDeleteFile)
{
    emit signal_CancelFileTransfer(strFileTransID, bIsDeleteFile);
}

void CHttpThreadManager::acceptOnLineFileTransfer(QString strJobId, QString strFileSavePath, bool isResumeTrans,
                                                  qint64 transferedSize)
{
    emit signal_AcceptOnLineFileTransfer(strJobId, strFileSavePath, isResumeTrans, transferedSize);
}

void CHttpThreadManager::onLineFileTransferFinish(QString strSessionID)
{
    emit signal_OnLineFileTransferFinish(strSessionID);
}

void CHttpThreadManager::setNetWorkEnable(bool bIsEnable)
{
    emit signal_setNetWorkEnable(bIsEnable);
}

void CHttpThreadManager::removeOnLineFileTransfer(QString strSessionID)
{
    emit signal_RemoveOnLineFileTransfer(strSessionID);
}

// The constructor connects no slot to this signal: it goes straight to outside listeners, as it
// does when removeRequest() or removeOnLineRequest() emits it.
void CHttpThreadManager::removeFilePath(QString strLocalFilePath)
{
    emit signal_RemoveFilePath(strLocalFilePath);
}

// Queued behind the calls already posted from the same thread, which are therefore handled before
// the tables are emptied.
void CHttpThreadManager::shutDown()
{
    emit signal_ShutDown();
}

void CHttpThreadManager::transferingNumChanged()
{
    emit signal_TransferingNumChanged(transferCount());
}

// Places in use, compared with the limit. Online transfers take one only once accepted: with a
// limit of 3, two HTTP transfers and one accepted online transfer fill it.
qint64 CHttpThreadManager::runningCount() const
{
    return qint64(m_mapRunning.size()) + qint64(m_listOnLineRunning.size());
}

// Counts everything known, waiting or announced transfers included, so it may exceed the limit.
// One running and two waiting HTTP transfers plus one announced online transfer give 4, while
// runningCount() gives 1.
qint64 CHttpThreadManager::transferCount() const
{
    return qint64(m_mapRequestData.size()) + qint64(m_mapOnLineFile.size());
}

HttpFileTransNetWorkInterface *CHttpThreadManager::createTransfer(const HttpRequestData &questData)
{
    for (const TransferClass &entry : kTransferClasses)
        if (entry.requestType == questData.iRequestType)
            return entry.create(questData);
    return nullptr;
}

// The id and path are copied from the request so that the listener can match the result to its
// call; the file size and file id keep their defaults.
CFileTransResultData CHttpThreadManager::refusedResult(const HttpRequestData &questData)
{
    CFileTransResultData result;
    result.bSuccess = false;
    result.iRequestType = questData.iRequestType;
    result.strHttpCode = kRefusedHttpCode;
    result.strSessionId = questData.strSessionId;
    result.strFilePath = questData.strFilePath;
    return result;
}

void CHttpThreadManager::slot_AddFileTransferRequest(HttpRequestData questData)
{
    const QString id = questData.strSessionId;
    // Refused before anything is created, so the first request under this id goes on undisturbed.
    // Both results carry the same id; the code "0" marks this one as the refusal.
    if (m_mapRequestData.contains(id)) {
        LOG_ERROR << "有重复请求数据" << ",id=" << id << "\n";
        emit signal_httpRequestFinished(refusedResult(questData));
        return;
    }
    HttpFileTransNetWorkInterface *transfer = createTransfer(questData);
    if (!transfer) {
        // No transfer class runs this type here: the request is not kept,
        // so that it neither holds a place in the count nor blocks its id.
        LOG_ERROR << "error type!" << ",type=" << questData.iRequestType << ",id=" << id << "\n";
        CFileTransResultData result = refusedResult(questData);
        result.strHttpCode.clear();
        result.strErrorMsg = kUnknownTypeError;
        emit signal_httpRequestFinished(result);
        return;
    }
    // Recorded before the start, so that the id blocks duplicates and counts as a transfer even
    // while it only waits.
    m_mapRequestData.insert(id, questData);
    transferingNumChanged();
    transfer->SetNetWorkAccessManager(m_pNetworkManager);
    startRequest(id, transfer);
}

void CHttpThreadManager::startRequest(QString id, HttpFileTransNetWorkInterface *pRequest)
{
    if (!pRequest) {
        LOG_ERROR << "pRequest is Null" << "\n";
        return;
    }
    // Queued although both ends share a thread: a transfer that finishes inside ProcessRequest()
    // is reported only after the current slot has returned, so the tables don't change in the
    // middle of a start.
    connect(pRequest, &HttpFileTransNetWorkInterface::signal_UpdateProgress, this,
            &CHttpThreadManager::signal_httpProgress, Qt::QueuedConnection);
    connect(pRequest, &HttpFileTransNetWorkInterface::signal_RequestFinish, this,
            &CHttpThreadManager::slot_httpRequestFinished, Qt::QueuedConnection);
    if (runningCount() < m_iMaxTransferNum) {
        // Entered before ProcessRequest(), because slot_httpRequestFinished() accepts reports only
        // for ids in this map.
        m_mapRunning.insert(id, pRequest);
        pRequest->ProcessRequest();
    } else {
        // The map owns the object and the list keeps the arrival order, which a QMap sorted by id
        // can't give.
        m_mapWaiting.insert(id, pRequest);
        m_listWaiting.append(id);
    }
}

void CHttpThreadManager::slot_httpRequestFinished(QString strSessionID, bool bSuccess, QString strHttpCode,
                                                  QString strErrorMsg)
{
    HttpFileTransNetWorkInterface *transfer = m_mapRunning.value(strSessionID, nullptr);
    if (!transfer)
        return; // cancelled or already removed
    // Everything the result needs is read while the object is still at hand; removeRequest() hands
    // it to deleteLater().
    CFileTransResultData result;
    result.bSuccess = bSuccess;
    result.iRequestType = transfer->GetRequestType();
    result.strHttpCode = strHttpCode;
    result.strErrorMsg = strErrorMsg;
    // The cast gives null for the other transfer classes, and strFileId then stays empty.
    if (auto *share = qobject_cast<CShareFileUpLoad *>(transfer))
        result.strFileId = share->GetFileId();
    result.strSessionId = strSessionID;
    result.iFileSize = transfer->GetFileSize();
    result.strFilePath = transfer->GetFilePath();

    // Removed before the result goes out, so the id is free again by the time a listener hears of
    // the finish. The listener sees the path release and the new count first.
    removeRequest(strSessionID);
    emit signal_httpRequestFinished(result);
    startWaitingRequest();
}

// Works for running and waiting transfers alike, since take() gives null for an absent id; a
// second call for the same id does nothing. deleteLater() lets calls still on the stack of the
// transfer finish first.
void CHttpThreadManager::removeRequest(QString id)
{
    if (HttpFileTransNetWorkInterface *transfer = m_mapRunning.take(id))
        transfer->deleteLater();
    // A waiting id stays in the waiting queue; its turn skips it.
    if (HttpFileTransNetWorkInterface *transfer = m_mapWaiting.take(id))
        transfer->deleteLater();
    if (m_mapRequestData.contains(id)) {
        const QString path = m_mapRequestData.take(id).strFilePath;
        if (!path.isEmpty())
            emit signal_RemoveFilePath(path);
        transferingNumChanged();
    }
}

// Fills the free places from the head of the list. With a limit of 3, two running and the list a,
// b, c where a was cancelled, a is dropped without taking a place, b starts, and c stays because
// the count is now 3.
void CHttpThreadManager::startWaitingRequest()
{
    while (runningCount() < m_iMaxTransferNum && !m_listWaiting.isEmpty()) {
        const QString id = m_listWaiting.first();
        if (!id.isEmpty()) {
            if (m_mapWaiting.contains(id)) {
                HttpFileTransNetWorkInterface *transfer = m_mapWaiting.take(id);
                m_mapRunning.insert(id, transfer);
                if (transfer)
                    transfer->ProcessRequest();
            } else if (m_mapOnLineWaiting.contains(id)) {
                // The acceptance was put off for lack of a place; its kept arguments are now
                // announced just as an immediate acceptance would have been.
                const OnLineAcceptData accept = m_mapOnLineWaiting.take(id);
                emit signal_RecevieOnLineFile(accept.strJobId, accept.strFileSavePath, accept.isResumeTrans,
                                              accept.transferedSize);
                m_listOnLineRunning.append(id);
            }
        }
        // Runs for skipped ids too; without it a cancelled id at the head would keep the loop from
        // ending.
        m_listWaiting.removeFirst();
    }
}

void CHttpThreadManager::slot_CancelFileTransfer(QString strFileTransID, bool bIsDeleteFile)
{
    if (m_mapRequestData.contains(strFileTransID)) {
        // Only a running transfer has work to stop; a waiting one is simply released. A finish
        // report raised by the cancel arrives after removeRequest(), finds no running entry and is
        // dropped.
        if (HttpFileTransNetWorkInterface *transfer = m_mapRunning.value(strFileTransID, nullptr))
            transfer->CancelRequest(bIsDeleteFile);
        removeRequest(strFileTransID);
    } else if (m_mapOnLineFile.contains(strFileTransID)) {
        removeOnLineRequest(strFileTransID);
        emit signal_RemoveOnLineFile(strFileTransID);
    }
    startWaitingRequest();
}

// An announced transfer enters the total but takes no running place until it is accepted. A second
// announcement with the same id replaces the first.
void CHttpThreadManager::slot_AddOnLineFileTransferRequest(FileTransferData questData)
{
    m_mapOnLineFile.insert(questData.id, questData);
    transferingNumChanged();
}

void CHttpThreadManager::slot_AcceptOnLineFileTransfer(QString strJobId, QString strFileSavePath,
                                                       bool isResumeTrans, qlonglong transferedSize)
{
    if (runningCount() < m_iMaxTransferNum) {
        m_listOnLineRunning.append(strJobId);
        emit signal_RecevieOnLineFile(strJobId, strFileSavePath, isResumeTrans, transferedSize);
    } else {
        // Shares the list with the HTTP ids, so both kinds are served in one arrival order.
        m_listWaiting.append(strJobId);
        OnLineAcceptData accept;
        accept.strJobId = strJobId;
        accept.strFileSavePath = strFileSavePath;
        accept.isResumeTrans = isResumeTrans;
        accept.transferedSize = transferedSize;
        m_mapOnLineWaiting.insert(strJobId, accept);
    }
    auto announced = m_mapOnLineFile.find(strJobId);
    if (announced != m_mapOnLineFile.end()) {
        // The save path is known only from the acceptance; it is kept here so that
        // removeOnLineRequest() can later release it through signal_RemoveFilePath.
        announced->filePath = strFileSavePath;
        transferingNumChanged();
    }
}

// Unlike removeRequest(), this also takes the id out of the waiting list. The transfer may be
// announced, waiting or running; removals from the tables that don't hold it have no effect.
void CHttpThreadManager::removeOnLineRequest(QString id)
{
    if (m_mapOnLineFile.contains(id)) {
        const QString path = m_mapOnLineFile.take(id).filePath;
        if (!path.isEmpty())
            emit signal_RemoveFilePath(path);
        transferingNumChanged();
    }
    m_listWaiting.removeOne(id);
    m_listOnLineRunning.removeOne(id);
    m_mapOnLineWaiting.remove(id);
}

// The finished transfer gives up its place first, so startWaitingRequest() can hand it on at once.
void CHttpThreadManager::slot_OnLineFileTransferFinish(QString strSessionID)
{
    removeOnLineRequest(strSessionID);
    startWaitingRequest();
}

void CHttpThreadManager::slot_RemoveOnLineFileTransfer(QString strSessionID)
{
    removeOnLineRequest(strSessionID);
    emit signal_RemoveOnLineFile(strSessionID);
}

// Switches only the access manager that the transfer objects were given; the tables stay as they
// are, and transfers keep their places.
void CHttpThreadManager::slot_setNetWorkEnable(bool bIsEnable)
{
    if (!m_pNetworkManager)
        return;
    // The access manager's own switch of network access; Qt keeps it for
    // the 5.x series.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    m_pNetworkManager->setNetworkAccessible(bIsEnable ? QNetworkAccessManager::Accessible
                                                      : QNetworkAccessManager::NotAccessible);
    QT_WARNING_POP
}

void CHttpThreadManager::slot_ShutDown()
{
    // Partial downloads stay on disk, so that they can be resumed later.
    const QList<HttpFileTransNetWorkInterface *> running = m_mapRunning.values();
    for (HttpFileTransNetWorkInterface *transfer : running)
        transfer->CancelRequest(false);
    // Deleted directly rather than with deleteLater(), since the event loop is about to end. The
    // maps are cleared right after, so the destructor finds no stale pointers.
    qDeleteAll(running);
    qDeleteAll(m_mapWaiting);
    m_mapRunning.clear();
    m_mapWaiting.clear();
    m_mapRequestData.clear();
    m_listWaiting.clear();
    m_mapOnLineFile.clear();
    m_listOnLineRunning.clear();
    m_mapOnLineWaiting.clear();
    // Comes last: quit() only asks the loop to end, and by then no transfer is left.
    thread()->quit();
}
