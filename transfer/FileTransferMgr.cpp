/*
 * Hands file transfers to a worker on its own thread and turns the worker's reports into events.
 * Requests made before the first connection wait in a pending list, which startWorker passes on in
 * order. Progress is forwarded as it arrives, while end results are gathered by transfer id and
 * sent out on a timer. The id collections filled when a transfer is requested (agent, favourite,
 * ding, marked) decide which event a report becomes. Resume entries of online files are held in
 * memory and in the user's settings file.
 */
#include "transfer/FileTransferMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "common/CUrlInfo.h"
#include "common/CommonFun.h"
#include "common/LazyInstance.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MetaTypes.h"
#include "core/OfflineFileData.h"
#include "transfer/CHttpThreadManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

namespace {

const QString kMaxTransferFileNumKey = QStringLiteral("/msgSetting/MaxTransferFileNum");

// The "ResumeFile" group of the user's settings file.
const QString kResumeNumKey = QStringLiteral("/ResumeFile/Num");
const QString kResumeEntryPrefix = QStringLiteral("/ResumeFile/file");
const QString kResumePathSuffix = QStringLiteral("path");
const QString kResumeGroup = QStringLiteral("ResumeFile");

// The side files of a partial online download saved to a path.
const QString kPartialSuffix = QStringLiteral(".tmp");
const QString kSideSuffix = QStringLiteral(".cfg");
const QString kSideSenderKey = QStringLiteral("FileInfo/SenderID");
const QString kSideSizeKey = QStringLiteral("FileInfo/size");
const QString kSideDateKey = QStringLiteral("FileInfo/date");
const QString kSideFileNameKey = QStringLiteral("FileInfo/fileName");

const QString kIniCodec = QStringLiteral("UTF-8");
const QString kNoticeTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

QString resumeKeyEntry(int i)
{
    return kResumeEntryPrefix + QString::number(i);
}

QString resumePathEntry(int i)
{
    // Entry 2 thus has its key under "/ResumeFile/file2" and its path under
    // "/ResumeFile/file2path".
    return resumeKeyEntry(i) + kResumePathSuffix;
}

// The user's settings file; empty while the host has handed over no user
// settings.
QString userSettingsFile()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    return settings ? settings->getUserConfigPath() : QString();
}

// The part of a jid before the first occurrence of separator.
QString partBefore(const QString &text, QChar separator)
{
    // "a@b/c" cut at "/" gives "a@b"; a text without the separator comes back whole.
    return text.section(separator, 0, 0);
}

// A download request: the fields every download handler fills.
HttpRequestData downloadRequest(int type, const QString &id, const QString &fileName, const QString &path,
                                const QString &url, const QString &size)
{
    HttpRequestData request;
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    request.strFileName = fileName;
    request.strFilePath = path;
    // This id is the key by which progress, results and cancellations find the transfer later; the
    // url parameter travels as the request id.
    request.strSessionId = id;
    request.strRequestId = url;
    request.strFileSize = size;
    return request;
}

} // namespace

const QString FileTransferMgr::kUnannouncedIdPrefix = QStringLiteral("NAIL");

FileTransferMgr *FileTransferMgr::instance()
{
    return LazyInstance<FileTransferMgr>::get();
}

void FileTransferMgr::setInstance(FileTransferMgr *replacement)
{
    LazyInstance<FileTransferMgr>::replace(replacement);
}

FileTransferMgr::FileTransferMgr(QObject *parent)
    : QObject(parent)
{
    // Queued connections between threads copy their arguments, which Qt can do only for registered
    // types, so this precedes the wiring in startWorker.
    MetaTypes::registerTransferTypes();

    QSettings info(CommonFun::getImInfoIniPath(), QSettings::IniFormat);
    info.setIniCodec(kIniCodec.toLatin1().constData());
    // A missing or non-numeric entry reads as 0. A number outside the limits is replaced by the
    // default, which is also written back so that the file shows the number in use.
    const int limit = info.value(kMaxTransferFileNumKey).toInt();
    if (limit >= kMinTransferFileNum && limit <= kMaxTransferFileNum) {
        m_iMaxTransferFileNum = limit;
    } else {
        m_iMaxTransferFileNum = kDefaultTransferFileNum;
        info.setValue(kMaxTransferFileNumKey, QString::number(kDefaultTransferFileNum));
    }

    // May be empty at this point; notifyOnLineFileSent and ContinueSendFile then ask for the jid
    // again.
    m_strMyJid = CommonFun::getMyJid();

    connect(&m_notifyTimer, &QTimer::timeout, this, &FileTransferMgr::slot_NotifyFileTransferFinished);
    m_notifyTimer.start(kNotifyIntervalMs);
}

FileTransferMgr::~FileTransferMgr()
{
    m_notifyTimer.stop();
    // With no entry in memory the group in the settings file is left alone; saving an empty list
    // would remove it and write a count of 0.
    if (!m_listResumeKey.isEmpty()) {
        saveResumeFile();
        m_listResumeKey.clear();
    }
    endWorker();
}

void FileTransferMgr::setNotifyInterval(int ms)
{
    // Zero or less stops the timer. Finished results then stay in m_mapFinishedResult until the
    // timer runs again.
    if (ms > 0)
        m_notifyTimer.start(ms);
    else
        m_notifyTimer.stop();
}

int FileTransferMgr::notifyInterval() const
{
    // 0 stands for a stopped timer, the same value that makes setNotifyInterval stop it.
    return m_notifyTimer.isActive() ? m_notifyTimer.interval() : 0;
}

// --- Worker ---

void FileTransferMgr::onConnectStatusChanged(bool connected)
{
    LOG_DEBUG << "entry fun FileTransferMgr::onConnectStatusChanged()" << ",connected=" << connected << "\n";
    if (connected)
        startWorker();
    else
        stopWorker();
}

void FileTransferMgr::startWorker()
{
    // The worker is built at the first connection-up and kept when the connection goes down, since
    // stopWorker only disables it. A later connection-up reuses the worker and its thread.
    if (!m_pThreadManager) {
        // Created without a parent, because Qt refuses to move an object that has a parent to
        // another thread.
        m_pThreadManager = new CHttpThreadManager(qint64(m_iMaxTransferFileNum));
        // The count and the released paths are wanted whether or not the
        // connection is up: connected once, for the worker's life.
        connect(m_pThreadManager, &CHttpThreadManager::signal_TransferingNumChanged, this,
                &FileTransferMgr::slot_TransferingNumChanged, Qt::QueuedConnection);
        connect(m_pThreadManager, &CHttpThreadManager::signal_RemoveFilePath, this,
                &FileTransferMgr::slot_RemoveFilePath, Qt::QueuedConnection);
    }
    if (!m_pThread) {
        m_pThread = new QThread;
        // The worker is deleted on its own thread when that thread ends.
        connect(m_pThread, &QThread::finished, m_pThreadManager, &QObject::deleteLater);
    }
    m_pThreadManager->setNetWorkEnable(true);
    // Needed at the first start only. Qt lets an object be moved away only from the thread it
    // lives in, so a second move from here would fail.
    if (m_pThreadManager->thread() != m_pThread)
        m_pThreadManager->moveToThread(m_pThread);
    // Has no effect on a thread that is already running, as on a reconnection.
    m_pThread->start();

    // stopWorker empties this list, so the four reports are wired again after each interruption. A
    // repeated connection-up without one finds the list filled; connecting twice would deliver
    // each report twice.
    if (m_listOnlineConnections.isEmpty()) {
        m_listOnlineConnections
            << connect(m_pThreadManager, &CHttpThreadManager::signal_httpProgress, this,
                       &FileTransferMgr::slot_mProgress, Qt::QueuedConnection)
            << connect(m_pThreadManager, &CHttpThreadManager::signal_httpRequestFinished, this,
                       &FileTransferMgr::slot_HttpRequestFinished, Qt::QueuedConnection)
            << connect(m_pThreadManager, &CHttpThreadManager::signal_RecevieOnLineFile, this,
                       &FileTransferMgr::slot_NotifyAcceptOnLineFile, Qt::QueuedConnection)
            << connect(m_pThreadManager, &CHttpThreadManager::signal_RemoveOnLineFile, this,
                       &FileTransferMgr::slot_NotifyRemoveOnlineFile, Qt::QueuedConnection);
    }

    // What came before the first connection-up goes now, in arrival order.
    const QList<HttpRequestData> pending = m_listPendingRequest;
    m_listPendingRequest.clear();
    for (const HttpRequestData &request : pending)
        m_pThreadManager->addFileTransferRequest(request);
}

void FileTransferMgr::stopWorker()
{
    // The connection may be reported down before it was ever up; there is no worker to stop then.
    if (!m_pThreadManager)
        return;
    // Only the reports wired per connection are cut. The count and the released paths stay
    // connected, so m_iTransferingNum and m_listReceivingFile are still updated while the
    // connection is down.
    for (const QMetaObject::Connection &connection : qAsConst(m_listOnlineConnections))
        disconnect(connection);
    m_listOnlineConnections.clear();
    m_pThreadManager->setNetWorkEnable(false);
}

void FileTransferMgr::endWorker()
{
    if (!m_pThreadManager)
        return;
    // Cuts all signals from the worker to this object before the shutdown, so that nothing it
    // emits while ending is sent to an object under destruction.
    disconnect(m_pThreadManager, nullptr, this, nullptr);
    m_listOnlineConnections.clear();
    // A thread that is not running will not emit finished, so the deleteLater wired to it would
    // not be triggered and the worker is deleted directly. m_pThread needs no null check:
    // startWorker sets it together with the worker.
    if (!m_pThread->isRunning()) {
        delete m_pThreadManager;
    } else {
        m_pThreadManager->shutDown();
        // Blocks the calling thread for at most kWorkerStopWaitMs.
        if (!m_pThread->wait(kWorkerStopWaitMs)) {
            // Deleting a running thread would abort the process: the
            // thread and its worker are left to the end of the process.
            LOG_ERROR << "FileTransferMgr::~FileTransferMgr(),ERROR,the transfer thread did not end in time" << "\n";
            m_pThreadManager = nullptr;
            m_pThread = nullptr;
            return;
        }
        // The worker went with the thread's end (deleteLater on finished).
    }
    m_pThreadManager = nullptr;
    delete m_pThread;
    m_pThread = nullptr;
}

void FileTransferMgr::handToWorker(const HttpRequestData &request)
{
    // An existing worker takes the request even while the connection is down; the pending list
    // serves only the time before the first connection-up.
    if (m_pThreadManager) {
        m_pThreadManager->addFileTransferRequest(request);
        return;
    }
    LOG_DEBUG << "FileTransferMgr::handToWorker(),no transfer worker yet, the request waits for the connection"
              << ",id=" << request.strSessionId << "\n";
    // While it waits here the request already counts in hasTransferringFiles, and cancelFileTrans
    // can still take it out.
    m_listPendingRequest.append(request);
}

// --- Online files ---

void FileTransferMgr::addOnLineFileTransfer(const FileTransferData *transfer)
{
    if (!transfer) {
        LOG_ERROR << "FileTransferMgr::addOnLineFileTransfer(),ERROR,no transfer record" << "\n";
        return;
    }
    // The event goes out with or without a worker. Unlike the requests in handToWorker, an online
    // transfer is not kept for later when there is no worker.
    postOnlineFileEvent4151(*transfer);
    if (m_pThreadManager)
        m_pThreadManager->addOnLineFileTransferRequest(*transfer);
}

void FileTransferMgr::finishOnLineFileTransfer(const QString &id, FileTransferData::Error /*error*/)
{
    if (m_pThreadManager)
        m_pThreadManager->onLineFileTransferFinish(id);
}

void FileTransferMgr::onLineFileTransferFinish(const FileTransferData &transfer)
{
    if (m_pThreadManager)
        m_pThreadManager->onLineFileTransferFinish(transfer.id);
}

void FileTransferMgr::sendOnLineFile(const QString &id, const FileTransferData &transfer)
{
    postOnlineFileEvent4155(id, transfer);
    if (m_pThreadManager)
        m_pThreadManager->addOnLineFileTransferRequest(transfer);
}

void FileTransferMgr::acceptOnLineFile(const QString &jobId, const QString &savePath, bool resume, qint64 size)
{
    if (!m_pThreadManager) {
        LOG_ERROR << "FileTransferMgr::acceptOnLineFile(),ERROR,no transfer worker" << ",jobId=" << jobId << "\n";
        return;
    }
    m_pThreadManager->acceptOnLineFileTransfer(jobId, savePath, resume, size);
    // From now on isFileReceiving answers true for this path, until slot_RemoveFilePath releases
    // it. The early return above leaves the list untouched, as no worker would ever release the
    // path.
    m_listReceivingFile.append(savePath);
}

void FileTransferMgr::removeOnLineFile(const QString &id)
{
    if (m_pThreadManager)
        m_pThreadManager->cancelFileTransfer(id, false);
}

bool FileTransferMgr::notifyOnLineFileSent(const QString &jid, const QString &path)
{
    FileTransferData sent;
    sent.senderId = jid;
    sent.filePath = path;
    sendOnlineFileSentEvent(sent);

    // The conversation is known by the jid without its resource: "a@b/c" becomes "a@b". The event
    // above still carries the full jid.
    const QString conversationJid = partBefore(jid, QLatin1Char('/'));
    const QString displayName = queryFriendData(conversationJid).getSenderDisplayName();
    MessageData notice;
    notice.toJid = conversationJid;
    notice.fromJid = m_strMyJid.isEmpty() ? CommonFun::getMyJid() : m_strMyJid;
    notice.time = QDateTime::currentDateTime().toString(kNoticeTimeFormat);
    // Reads "You sent an online file to NAME: FILE", where FILE is the last element of the path.
    notice.body = QStringLiteral("您向") + displayName + QStringLiteral("发送了在线文件：") + QFileInfo(path).fileName();
    notice.content = notice.body;
    postOnlineFileSentEvent(false, notice);

    // The answer comes from this query, asked after both events have gone out, and says nothing
    // about the notice itself.
    return queryFlag4161Event();
}

// --- Transfers and their state ---

void FileTransferMgr::cancelFileTrans(const QString &id, bool deleteFile)
{
    LOG_DEBUG << "entry fun FileTransferMgr::cancelFileTrans(const QString &id)" << ",id=" << id
              << ",deleteFile=" << deleteFile << "\n";
    // Drops a result that has been gathered but not yet reported, so that the timer does not
    // announce the end of a cancelled transfer.
    m_mapFinishedResult.remove(id);
    // Runs backwards because takeAt moves the later entries down by one; a forward loop would skip
    // the entry after each removal.
    for (int i = m_listPendingRequest.size() - 1; i >= 0; --i) {
        // A request still waiting here never reached the worker, so no signal_RemoveFilePath would
        // come for it and its path is released by hand.
        if (m_listPendingRequest.at(i).strSessionId == id)
            slot_RemoveFilePath(m_listPendingRequest.takeAt(i).strFilePath);
    }
    if (m_pThreadManager)
        m_pThreadManager->cancelFileTransfer(id, deleteFile);
}

bool FileTransferMgr::checkTransferFile(const QString & /*first*/, const QString & /*second*/,
                                        const QString & /*third*/, const QString & /*fourth*/)
{
    return false;
}

QString FileTransferMgr::getTransferFileInfo(const QString & /*first*/, const QString & /*second*/,
                                             const QString & /*third*/)
{
    return QString();
}

bool FileTransferMgr::isFileReceiving(const QString &path)
{
    // Compares the text of the path only: the same file written with other letter case or other
    // separators counts as a different one.
    return m_listReceivingFile.contains(path, Qt::CaseSensitive);
}

bool FileTransferMgr::hasTransferringFiles()
{
    // Requests that wait for the first connection count as transfers, although the worker's number
    // does not include them yet.
    return m_iTransferingNum > 0 || !m_listPendingRequest.isEmpty();
}

void FileTransferMgr::forwardTransferFlag(bool flag)
{
    sendNetworkStateEvent(flag);
}

// --- Offline, shared, favourite and urgent-message files ---

void FileTransferMgr::receiveOfflineFile(const QString &chatSessionId, const QString &sequenceId, const QString &fileName,
                                         const QString &filesize, const QString &id,
                                         const QByteArray & /*timestamp*/, const QByteArray & /*senderjid*/,
                                         const QByteArray & /*certificate*/, const QString &url, const QString &filepath, bool isResumeTransfer,
                                         qint64 iTransferedSize, bool mark)
{
    static const char kLine[] =
        " fun FileTransferMgr::receiveOfflineFile(QString filesize,QString id,QByteArray timestamp, QByteArray "
        "senderjid,QByteArray certificate,QString url, const QString &filepath, bool isResumeTransfer, qint64 "
        "iTransferedSize)";
    LOG_DEBUG << "entry" << kLine << "\n";
    // slot_mProgress and reportResult look the id up here and pass the mark on with their events;
    // the result takes the entry out.
    if (mark)
        m_mapMarkedFile.insert(id, fileName);
    HttpRequestData request =
        downloadRequest(HttpRequestData::kOfflineFileDownload, id, fileName, filepath, url, filesize);
    request.isResumeTransfer = isResumeTransfer;
    request.iTransferedSize = iTransferedSize;
    // The transfer id already sits in strSessionId. The download record takes its own session id
    // from this field instead, in DownLoadRequestData::fromRequest.
    request.strChatSessionId = chatSessionId;
    request.strSequenceId = sequenceId;
    // Membership in this set comes before the others when reports are sorted, so an agent download
    // that is also marked is reported as an agent download.
    if (CommonFun::isAgentSession(chatSessionId))
        m_setAgentDownload.insert(id);
    handToWorker(request);
    // Adding the path after the hand-over is early enough: the worker's release signal is queued
    // and cannot be handled before this method returns.
    m_listReceivingFile.append(filepath);
    LOG_DEBUG << "exit" << kLine << "\n";
}

void FileTransferMgr::receiveShareFile(const QString &chatSessionId, const QString &sequenceId, const QString &fileName,
                                       const QString &filesize, const QString &id, const QByteArray & /*unused1*/,
                                       const QByteArray & /*unused2*/, const QString &url, const QString &path)
{
    // Shared files travel as cloud downloads, so their end is reported in the kCloudFileDownload
    // case, which looks only at the agent set.
    HttpRequestData request = downloadRequest(HttpRequestData::kCloudFileDownload, id, fileName, path, url, filesize);
    request.strChatSessionId = chatSessionId;
    request.strSequenceId = sequenceId;
    if (CommonFun::isAgentSession(chatSessionId))
        m_setAgentDownload.insert(id);
    handToWorker(request);
    m_listReceivingFile.append(path);
}

void FileTransferMgr::receiveFavoriteFile(const QString &id, const QString &fileName, const QString &url,
                                          const QString &path, qint64 size)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveFavoriteFile()." << "\n";
    // A favourite is queued as an ordinary offline download. This set alone tells it apart later
    // and sends its progress and result to the D242 events.
    m_setFavoriteDownload.insert(id);
    HttpRequestData request = downloadRequest(HttpRequestData::kOfflineFileDownload, id, fileName, path, url,
                                              QString::number(size));
    handToWorker(request);
    m_listReceivingFile.append(path);
    LOG_DEBUG << "exit fun FileTransferMgr::receiveFavoriteFile()." << "\n";
}

void FileTransferMgr::receiveDingMsgFile(const QString &id, const QString &fileName, const QString &url,
                                         const QString &path, qint64 size, const QString &chatSessionId)
{
    LOG_DEBUG << "entry fun FileTransferMgr::receiveDingMsgFile()." << "\n";
    // As with favourites, the request type does not show the origin; without this entry the
    // reports would go out as those of a plain offline download.
    m_setDingDownload.insert(id);
    HttpRequestData request = downloadRequest(HttpRequestData::kOfflineFileDownload, id, fileName, path, url,
                                              QString::number(size));
    request.strReceiver = chatSessionId;
    request.strChatSessionId = chatSessionId;
    handToWorker(request);
    m_listReceivingFile.append(path);
    LOG_DEBUG << "exit fun FileTransferMgr::receiveDingMsgFile()." << "\n";
}

void FileTransferMgr::sendOfflineFile(const OfflineFileData &request)
{
    LOG_DEBUG << "entry funFileTransferMgr::sendOfflineFile(OfflineFileData data)" << "\n";
    const QString id = request.strId;
    // An id that starts with "NAIL" is uploaded without a sending event. It does not enter
    // m_setAgentUpload here either, so even in an agent session its result is reported by the
    // general event.
    if (!id.startsWith(kUnannouncedIdPrefix, Qt::CaseSensitive)) {
        if (!request.strChatSessionId.isEmpty() && CommonFun::isAgentSession(request.strChatSessionId)) {
            m_setAgentUpload.insert(id);
            sendOfflineFileSendingEventTo8F0D(id, request);
        } else {
            sendOfflineFileSendingEventToFE98(id, request);
        }
    }
    ContinueSendFile(request);
}

void FileTransferMgr::ContinueSendFile(OfflineFileData data)
{
    // The size is read from the disk at the time of sending, not taken from the record; a file
    // that does not exist gives 0.
    const QString size = QString::number(QFileInfo(data.strFilePath).size());
    const QString me = m_strMyJid.isEmpty() ? CommonFun::getMyJid() : m_strMyJid;
    // slot_mProgress reads this entry to flag the progress of a group share.
    if (data.isGroupShare)
        m_mapMarkedFile.insert(data.strId, data.strFileName);

    HttpRequestData request;
    request.strFileName = data.strFileName;
    request.strFilePath = data.strFilePath;
    request.strFileSha1 = CommonFun::getSha1Hex(data.strFilePath);
    request.strFileSize = size;
    request.strSessionId = data.strId;
    // Sender and receiver are sent as the part before "@": "u1@host/res" gives "u1".
    request.strSender = partBefore(me, QLatin1Char('@'));
    request.strReceiver = partBefore(data.strReceiverJid, QLatin1Char('@'));
    request.strMyUserId = CommonFun::getMyUserId();
    request.strChatSessionId = data.strChatSessionId;
    // Saving to the cloud takes precedence: a record that is also a group share gets the
    // save-to-cloud type. Only this branch fills the folder and the cloud user id, from the third
    // and fifth texts of the query.
    if (data.iSaveToCloud == 1) {
        const QueryTransferTexts cloud = queryTransfer4230Event();
        request.setRequestType(kSaveToCloudUpload, CUrlInfo::requestTypeUrl(kSaveToCloudUpload));
        request.strFolderId = cloud.third;
        request.strCloudUserId = cloud.fifth;
    } else {
        const int type = data.isGroupShare ? HttpRequestData::kShareFileUpload : HttpRequestData::kOfflineFileUpload;
        request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    }
    handToWorker(request);
    LOG_DEBUG << "exit funFileTransferMgr::ContinueSendFile(OfflineFileData data)" << "\n";
}

// --- Reports of the worker ---

void FileTransferMgr::slot_mProgress(QString sid, qlonglong done, qlonglong total)
{
    // The first match decides: agent, then favourite, then ding, and otherwise the general event
    // with the marked flag. The sets are only read here, because later progress and the final
    // result still need them.
    if (m_setAgentUpload.contains(sid) || m_setAgentDownload.contains(sid))
        postTransferProgressEventTo8F0D(sid, done, total, false);
    else if (m_setFavoriteDownload.contains(sid))
        postTransferProgressEventToD242(sid, done, total);
    else if (m_setDingDownload.contains(sid))
        postTransferProgressEventToFE98(sid, done, total);
    else
        postOnlineFileProgressEvent(sid, done, total, m_mapMarkedFile.contains(sid));
}

void FileTransferMgr::slot_HttpRequestFinished(CFileTransResultData data)
{
    // Keyed by transfer id: a second result for the same id before the next timer tick replaces
    // the first, and one report goes out.
    m_mapFinishedResult.insert(data.strSessionId, data);
}

void FileTransferMgr::slot_NotifyFileTransferFinished()
{
    if (m_mapFinishedResult.isEmpty())
        return;
    // Reporting may deliver events synchronously: work on a copy.
    const QMap<QString, CFileTransResultData> results = m_mapFinishedResult;
    // Emptied before the loop, so that a result arriving while an event is handled stays for the
    // next tick instead of being wiped afterwards.
    m_mapFinishedResult.clear();
    for (const CFileTransResultData &result : results)
        reportResult(result);
}

void FileTransferMgr::reportUploadResult(const CFileTransResultData &result)
{
    const QString &k = result.strSessionId;
    if (m_setAgentUpload.contains(k)) {
        postTransferResultEventTo8F0D(k, result.bSuccess, false, result.strErrorMsg, result.strHttpCode);
        // The id leaves the set once its result is out, so a later send under the same id is
        // sorted afresh by sendOfflineFile.
        m_setAgentUpload.remove(k);
    } else {
        postTransferResultEvent4297(k, result.bSuccess, false, result.strErrorMsg, result.strHttpCode);
    }
}

void FileTransferMgr::reportResult(const CFileTransResultData &result)
{
    const QString &k = result.strSessionId;
    switch (result.iRequestType) {
    case HttpRequestData::kOfflineFileUpload:
    // A save-to-cloud send has no transfer class; its refusal is the
    // send's result.
    case kSaveToCloudUpload:
        reportUploadResult(result);
        break;
    case HttpRequestData::kOfflineFileDownload:
        // Follows the same precedence as slot_mProgress, so progress and result of one download
        // reach the same receiver. For favourites and ding files, remove both tests for the id and
        // clears it.
        if (m_setAgentDownload.contains(k)) {
            postTransferFinishedEventTo8F0D(k, result.bSuccess, result.strHttpCode, false);
            m_setAgentDownload.remove(k);
        } else if (m_setFavoriteDownload.remove(k)) {
            postTransferFinishedEventToD242(k, result.bSuccess, result.strHttpCode);
        } else if (m_setDingDownload.remove(k)) {
            postTransferFinishedEventToFE98(k, result.bSuccess, result.strHttpCode);
        } else {
            // remove returns the number of entries taken out, so more than 0 means the download
            // was marked.
            const bool marked = m_mapMarkedFile.remove(k) > 0;
            postTransferResultEvent4296(k, result.bSuccess, result.strHttpCode, marked);
        }
        break;
    case HttpRequestData::kCloudFileDownload:
        // receiveShareFile has no mark to record, hence the constant false in both events.
        if (m_setAgentDownload.remove(k))
            postTransferFinishedEventTo8F0D(k, result.bSuccess, result.strHttpCode, false);
        else
            postTransferResultEvent4296(k, result.bSuccess, result.strHttpCode, false);
        break;
    case HttpRequestData::kShareFileUpload:
        // Unlike the other results, this one also hands on the file id.
        postTransferResultEvent4298(k, result.bSuccess, result.strErrorMsg, result.strFileId, result.strHttpCode);
        break;
    default:
        // A result of any other type is logged and dropped; no event tells the rest of the program
        // about it.
        LOG_WARN << "FileTransferMgr::reportResult(),no receiver for the result" << ",id=" << k
                 << ",type=" << result.iRequestType << "\n";
        break;
    }
}

void FileTransferMgr::slot_NotifyAcceptOnLineFile(QString strSessionID, QString strSaveFilePath, bool bIsResume,
                                                  qlonglong iTranseferSize)
{
    // Recorded before the event goes out, so that whoever handles the event already finds the save
    // path under the transfer's resume key.
    recordResumeEntry(strSessionID, strSaveFilePath);
    postAcceptOnlineFileEvent(strSessionID, strSaveFilePath, bIsResume, iTranseferSize);
}

void FileTransferMgr::slot_NotifyRemoveOnlineFile(QString strSessionID)
{
    // Queried before the removal event is sent, because the first event needs the sender id from
    // the record.
    const FileTransferData transfer = queryFileTransferData(strSessionID);
    if (transfer.transferValue2 == 0)
        postOnlineFileRemovedEvent(transfer.senderId, 0, strSessionID);
    sendRemoveOnlineFileEvent(strSessionID);
}

void FileTransferMgr::slot_TransferingNumChanged(qlonglong iNumber)
{
    // The queued connection makes this run on the manager's thread, so the worker thread does not
    // write the member itself.
    m_iTransferingNum = iNumber;
}

void FileTransferMgr::slot_RemoveFilePath(QString strLocalFilePath)
{
    m_listReceivingFile.removeAll(strLocalFilePath);
}

// --- Resume state ---

QString FileTransferMgr::resumeKey(const FileTransferData &transfer)
{
    // The transfer id is not part of the key, so the same file offered again under a new id finds
    // its old entry. Name "a.txt" and size 10 hash as "a.txt10" followed by the date text, which
    // has whole seconds. Changing any part or its format would leave the stored entries
    // unreachable.
    return CommonFun::getSha1Hex(transfer.fileName + QString::number(transfer.fileSize)
                                 + transfer.transferTime.toString(Qt::TextDate));
}

QString FileTransferMgr::resumeKeyOf(const QString &transferId) const
{
    return resumeKey(queryFileTransferData(transferId));
}

QString FileTransferMgr::recordedResumePath(const QString &key) const
{
    // Looks in memory only, so callers run loadResumeFile first. An empty result means that there
    // is no entry or that its path is empty.
    if (!m_listResumeKey.contains(key))
        return QString();
    return m_mapResumePath.value(key);
}

void FileTransferMgr::recordResumeEntry(const QString &transferId, const QString &savePath)
{
    const QString key = resumeKeyOf(transferId);
    // The list gives the order and number of the saved entries, the map the path for each key. A
    // key accepted again keeps its place and gets the new path.
    if (!m_listResumeKey.contains(key))
        m_listResumeKey.append(key);
    m_mapResumePath.insert(key, savePath);
    // Written at once and not only in the destructor, so that the entry also outlives a run that
    // ends abruptly.
    saveResumeFile();
}

void FileTransferMgr::loadResumeFile()
{
    const QString file = userSettingsFile();
    if (file.isEmpty())
        return;
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec(kIniCodec.toLatin1().constData());
    // A missing count reads as 0 and nothing is loaded.
    const int n = settings.value(kResumeNumKey).toInt();
    for (int i = 0; i < n; ++i) {
        const QString key = settings.value(resumeKeyEntry(i)).toString();
        if (key.isEmpty())
            continue;
        // The file is merged into memory: unknown keys are appended, known ones keep their place
        // but take the path from the file, and entries found only in memory stay. Repeated loading
        // therefore adds no duplicates.
        if (!m_listResumeKey.contains(key))
            m_listResumeKey.append(key);
        m_mapResumePath.insert(key, settings.value(resumePathEntry(i)).toString());
    }
}

void FileTransferMgr::saveResumeFile()
{
    const QString file = userSettingsFile();
    if (file.isEmpty()) {
        LOG_ERROR << "FileTransferMgr::saveResumeFile(),ERROR,no user settings file" << "\n";
        return;
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setIniCodec(kIniCodec.toLatin1().constData());
    // The old group goes first. If it held three entries and two are written now, "file2" and
    // "file2path" would otherwise be left behind.
    settings.remove(kResumeGroup);
    LOG_DEBUG << "start write settings file: group of ResumeFile by File Transfer" << "\n";
    settings.setValue(kResumeNumKey, QString::number(m_listResumeKey.size()));
    // The entries are numbered from 0 to Num - 1, the range loadResumeFile reads back.
    for (int i = 0; i < m_listResumeKey.size(); ++i) {
        const QString &key = m_listResumeKey.at(i);
        settings.setValue(resumeKeyEntry(i), key);
        settings.setValue(resumePathEntry(i), m_mapResumePath[key]);
    }
    settings.sync();
    LOG_DEBUG << "end write settings file: group of ResumeFile by File Transfer" << "\n";
}

QString FileTransferMgr::getResumeFilePath(const QString &text)
{
    // The argument is a transfer id; the key is derived from the record found for it.
    const QString key = resumeKeyOf(text);
    loadResumeFile();
    return recordedResumePath(key);
}

bool FileTransferMgr::getIsResumeTransfer(const QString &jobId)
{
    LOG_DEBUG << "entry fun FileTransferMgr::getIsResumeTransfer(const QString& jobid)" << "\n";
    const FileTransferData transfer = queryFileTransferData(jobId);
    const QString key = resumeKey(transfer);
    loadResumeFile();
    const QString path = recordedResumePath(key);
    // Without a recorded path there is no place to look for a partial file, so the transfer starts
    // from the beginning.
    if (path.isEmpty())
        return false;
    // For the save path "/d/a.zip" the partial file is "/d/a.zip.tmp" and its side file
    // "/d/a.zip.tmp.cfg".
    const QString partial = path + kPartialSuffix;
    QSettings side(partial + kSideSuffix, QSettings::IniFormat);
    side.setIniCodec(kIniCodec.toLatin1().constData());
    // If the side file is missing, these reads give empty texts, 0 and an invalid date, which do
    // not match the record of a real file.
    const QString fileName = side.value(kSideFileNameKey).toString();
    const QString senderId = side.value(kSideSenderKey).toString();
    const qint64 size = side.value(kSideSizeKey).toLongLong();
    const QDateTime date = side.value(kSideDateKey).toDateTime();
    // The partial file must exist, and the side file must agree with the transfer in name, sender,
    // size and time. A different file saved to the same path is thus not continued from foreign
    // data.
    return QFileInfo::exists(partial) && transfer.fileName == fileName && transfer.senderId == senderId
           && transfer.fileSize == size && transfer.transferTime == date;
}
