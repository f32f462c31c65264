#include "transfer/CDownloadTransfer.h"

#include "MonitorLog/CMonitorFormat.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "common/CUrlInfo.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "transfer/CConnectionEnder.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CReplyBounds.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CTransferUrlPolicy.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "transfer/TransferLogText.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

const QByteArray kFormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");
const QByteArray kLocationHeader = QByteArrayLiteral("Location");
const QByteArray kRangeHeader = QByteArrayLiteral("Range");
constexpr int kWholeBodyStatus = 200;
constexpr int kPartialStatus = 206;

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

QString statusText(QNetworkReply *reply)
{
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QString::number(status.toInt()) : QString();
}

QString lastLocation(QNetworkReply *reply)
{
    const QList<QNetworkReply::RawHeaderPair> headers = reply->rawHeaderPairs();
    for (auto it = headers.crbegin(); it != headers.crend(); ++it) {
        if (it->first == kLocationHeader)
            return QString::fromUtf8(it->second);
    }
    return QString();
}

CPassportLoginServer *passportObject()
{
    CommonData *data = CommonFun::getCommonData();
    CPassportLoginServer *passport = data ? data->getPassportLoginServer() : nullptr;
    if (!passport)
        LOG_ERROR << "CDownloadTransfer,ERROR,no passport object in the context" << "\n";
    return passport;
}

} // namespace

const QString CDownloadTransfer::kLoginExpiredStatus = QStringLiteral("480");
const QString CDownloadTransfer::kRedirectStatus = QStringLiteral("302");

CDownloadTransfer::CDownloadTransfer(HttpFileTransNetWorkInterface *owner)
    : m_pOwner(owner)
{
    // The session and the watch go with their transfer object when that is
    // moved to the worker's thread.
    m_httpSession.setParent(owner);
    m_stallWatch.setParent(owner);
    // The session keeps a reply flagged as an expired login; the transfer
    // still ends.
    QObject::connect(&m_httpSession, &CHttpSession::loginExpired, owner,
                     [this]() { report(false, kLoginExpiredStatus); });
}

CDownloadTransfer::~CDownloadTransfer()
{
    if (m_pDownLoadFileReply) {
        QNetworkReply *reply = m_pDownLoadFileReply;
        m_pDownLoadFileReply = nullptr;
        QObject::disconnect(reply, nullptr, m_pOwner, nullptr);
        CConnectionEnder::abort(reply);
        reply->deleteLater();
        // Released while the GET ran: the count is what is on disk.
        if (!m_bDeleteFile)
            writeProgressToSideFile();
    }
    closeDataFile(false);
}

bool CDownloadTransfer::beginRequest()
{
    LOG_DEBUG << "ProcessRequest" << "\n";
    if (m_pNetWorkAccessManager)
        return true;
    report(false);
    return false;
}

void CDownloadTransfer::postAddressRequest(const QString &url, const QString &body)
{
    QNetworkRequest source{QUrl(url)};
    source.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
    CommonData *data = CommonFun::getCommonData();
    if (!data)
        LOG_ERROR << "CDownloadTransfer::postAddressRequest(),ERROR,no context for the authorisation" << "\n";
    const QNetworkRequest request = data ? data->makeAuthorizedRequest(source) : source;
    if (m_bCancel) {
        report(false);
        return;
    }
    m_iStartTime = CMonitorFormat::nowMs();
    m_monitorData.setTime(CMonitorFormat::now());
    m_monitorData.setUrl(TransferLogText::withoutQueries(url));
    m_monitorData.setRequestBody(body);
    m_httpSession.post(request, body);
    LOG_DEBUG << "ProcessRequest end" << "\n";
}

CDownloadTransfer::AddressStep CDownloadTransfer::readAddressReply(QNetworkReply *reply, AddressReply &out)
{
    LOG_DEBUG << "slot_DownLoadRequestResult" << "\n";
    if (!reply) {
        report(false);
        return AddressStep::Failed;
    }
    const QNetworkReply::NetworkError error = reply->error();
    out.status = statusText(reply);
    out.location = lastLocation(reply);

    m_monitorData.setStatusCode(out.status);
    m_monitorData.setElapsed(QString::number(CMonitorFormat::nowMs() - m_iStartTime));
    m_monitorData.setLength(QString::number(CMonitorFormat::nowMs() - m_iStartTime));
    QString errorText;
    if (error == QNetworkReply::NoError) {
        const QByteArray bytes = reply->readAll();
        out.body = QString::fromUtf8(bytes);
        m_monitorData.setResponseSize(QString::number(bytes.size()));
    } else {
        errorText = CReplyBounds::errorText(reply);
        LOG_ERROR << "httpcode=" << out.status << " networkerror=" << errorText << "\n";
        m_monitorData.setErrorCode(QString::number(int(error)));
        m_monitorData.setErrorString(errorText);
    }
    CMonitorLogHelper::instance()->addHttpRecord(m_monitorData);
    m_monitorData.resetErrorFields();

    bool loginPage = false;
    if (out.status == kRedirectStatus && isLoginAddress(QString::fromUtf8(reply->rawHeader(kLocationHeader)))) {
        refreshPassport();
        loginPage = true;
    }
    // The reply is read through; releasing it now frees its connection
    // whatever follows.
    reply->deleteLater();
    if (out.status == kLoginExpiredStatus) {
        if (CPassportLoginServer *passport = passportObject())
            passport->UserOverdue();
        // The worker is given the transfer's place back.
        report(false, out.status);
        return AddressStep::LoginExpired;
    }
    if (error != QNetworkReply::NoError || loginPage) {
        report(false, out.status, errorText);
        return AddressStep::Failed;
    }
    return AddressStep::Proceed;
}

void CDownloadTransfer::handleAddressReply(QNetworkReply *reply,
                                           const std::function<bool(const AddressReply &)> &addressStep)
{
    AddressReply parts;
    const AddressStep step = readAddressReply(reply, parts);
    if (step == AddressStep::LoginExpired)
        return; // no end line
    if (step == AddressStep::Proceed && !addressStep(parts))
        return;
    LOG_DEBUG << "slot_DownLoadRequestResult end" << "\n";
}

bool CDownloadTransfer::isLoginAddress(const QString &address)
{
    const QString login = CUrlInfo::getPassportLoginurl();
    return !login.isEmpty() && address.contains(login);
}

void CDownloadTransfer::refreshPassport()
{
    if (CPassportLoginServer *passport = passportObject())
        passport->ManualRefreshAuthID();
}

bool CDownloadTransfer::startGet(const QString &address, std::function<void(QNetworkReply *)> connectReply)
{
    if (!initFiles()) {
        LOG_ERROR << "file init error" << "\n";
        report(false);
        return false;
    }
    if (m_bCancel || !m_pNetWorkAccessManager) {
        closeDataFile(false);
        if (m_bDeleteFile)
            CDownloadFilePair::removeFiles(targetPath());
        report(false);
        return false;
    }
    m_strAddress = address;
    m_connectReply = std::move(connectReply);
    sendGet();
    return true;
}

void CDownloadTransfer::sendGet()
{
    QNetworkRequest request{QUrl(m_strAddress, QUrl::TolerantMode)};
    if (m_iResumeOffset != 0)
        request.setRawHeader(kRangeHeader, "bytes=" + QByteArray::number(m_iResumeOffset) + "-");
    // A file host may redirect; the transfer judges and follows each hop
    // itself (followRedirect).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    CReplyBounds::askForPlainBody(request);
    m_bRangeChecked = false;
    m_iDropped = 0;
    m_bWritable = false;
    QNetworkReply *reply = m_pNetWorkAccessManager->get(request);
    // The server waits while the data file catches up, so the memory held
    // stays the same whatever the file's size.
    reply->setReadBufferSize(kReadBufferSize);
    m_pDownLoadFileReply = reply;
    m_stallWatch.watch(reply);
    if (m_connectReply)
        m_connectReply(reply);
}

bool CDownloadTransfer::followRedirect(QNetworkReply *reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    if (!CTransferUrlPolicy::isRedirectStatus(status) || location.isEmpty() || reply->error() != QNetworkReply::NoError)
        return false;
    // A relative "Location" is taken against the address that answered.
    const QUrl target = reply->url().resolved(location);
    QString refusal = CTransferUrlPolicy::schemeRefusal(reply->url(), target);
    if (refusal.isEmpty() && m_iRedirects >= CTransferUrlPolicy::kMaxRedirects)
        refusal = QStringLiteral("after ") + QString::number(m_iRedirects) + QStringLiteral(" redirects");
    if (!refusal.isEmpty()) {
        m_strRefusal = QStringLiteral("redirect not followed (") + refusal + QStringLiteral(")");
        LOG_ERROR << "DownLoadFile " << m_strRefusal << ",url=" << TransferLogText::withoutQueries(target.toString())
                  << "\n";
        return false;
    }
    ++m_iRedirects;
    LOG_INFO << "DownLoadFile redirected to " << TransferLogText::withoutQueries(target.toString()) << "\n";
    m_pDownLoadFileReply = nullptr;
    QObject::disconnect(reply, nullptr, m_pOwner, nullptr);
    reply->deleteLater();
    m_strAddress = target.toString();
    sendGet();
    return true;
}

bool CDownloadTransfer::initFiles()
{
    LOG_DEBUG << "InitFilePrt" << "\n";
    const QString target = targetPath();
    if (target.isEmpty()) {
        LOG_ERROR << "CDownloadTransfer::initFiles(),ERROR,no target path" << "\n";
        return false;
    }
    const bool resume = m_requestData.isResumeTransfer;
    if (!resume)
        CDownloadFilePair::removeFiles(target);

    closeDataFile(false);
    m_pFile = std::make_unique<QFile>(CDownloadFilePair::dataFilePath(target));
    // An existing data file keeps its bytes; a new one is created.
    const QIODevice::OpenMode mode = m_pFile->exists() ? QIODevice::ReadWrite : QIODevice::WriteOnly;
    if (!m_pFile->open(mode)) {
        LOG_ERROR << "CDownloadTransfer::initFiles(),ERROR,cannot open " << m_pFile->fileName() << ","
                  << m_pFile->errorString() << "\n";
        m_pFile.reset();
        return false;
    }
    CDownloadFilePair::writeSideFile(target, m_requestData.strFileName, m_requestData.iFileSize);

    m_iResumeOffset = 0;
    const qint64 offset = resume ? m_requestData.iTransferedSize : 0;
    if (offset > 0 && m_pFile->size() < offset) {
        // The bytes before the offset are not on disk: asking only for the
        // rest would leave a hole in the file.
        LOG_INFO << "InitFilePrt data file holds " << m_pFile->size() << " of " << offset
                 << " bytes, downloading from the start" << "\n";
    } else if (offset > 0 && m_pFile->seek(offset)) {
        m_iTransferedSize += offset;
        m_iResumeOffset = offset;
    }
    LOG_DEBUG << "InitFilePrt end" << "\n";
    return true;
}

void CDownloadTransfer::onReadyRead()
{
    if (!m_pDownLoadFileReply) {
        report(false);
        return;
    }
    if (m_pDownLoadFileReply->error() != QNetworkReply::NoError)
        return; // the finish handler reports it
    writeAvailable();
}

void CDownloadTransfer::writeAvailable()
{
    QNetworkReply *reply = m_pDownLoadFileReply;
    if (!reply || m_bReported)
        return;
    if (!checkReplyHead()) {
        dropUnwritten(reply);
        return;
    }
    if (reply != m_pDownLoadFileReply)
        return; // asked again from 0
    if (reply->bytesAvailable() <= 0)
        return;
    QByteArray bytes = reply->readAll();
    if (!m_pFile) {
        failReceiving(nullptr);
        return;
    }
    // Nothing is written past what the reply announced.
    const qint64 room = m_head.writeLimit - m_pFile->pos();
    const bool overLimit = bytes.size() > room;
    if (overLimit)
        bytes.truncate(int(qMax<qint64>(0, room)));
    // The block is on disk before the side file counts it.
    if (m_pFile->write(bytes) != bytes.size() || !m_pFile->flush()) {
        failReceiving("写文件失败！");
        return;
    }
    // Rewriting the side file after every block would cost more than the
    // block itself; between counts a resume would fetch a little more, and
    // the end of the GET writes the last count.
    m_iUncountedBytes += bytes.size();
    if (!m_bCountWritten || m_iUncountedBytes >= kSideFileInterval) {
        writeProgressToSideFile();
        m_bCountWritten = true;
        m_iUncountedBytes = 0;
    }
    if (overLimit) {
        m_head.refusal = CReplyBounds::overLimitText(m_head.writeLimit);
        CReplyBounds::refuse(reply, m_head.refusal);
    }
}

void CDownloadTransfer::dropUnwritten(QNetworkReply *reply)
{
    // The body of a reply that is not written (a redirect, say) is read
    // and dropped, within the bound of a service reply.
    if (!m_bRangeChecked || reply != m_pDownLoadFileReply || !reply->isOpen())
        return;
    m_iDropped += reply->skip(reply->bytesAvailable());
    if (m_iDropped > CReplyBounds::jsonReplyLimit())
        CReplyBounds::refuse(reply, CReplyBounds::tooLargeText(CReplyBounds::jsonReplyLimit()));
}

void CDownloadTransfer::onProgress(qint64 done)
{
    if (m_bReported || !checkReplyHead())
        return;
    m_iTransferedSize = m_iResumeOffset + done;
    emit m_pOwner->signal_UpdateProgress(m_pOwner->sessionId(), m_iTransferedSize, m_requestData.iFileSize);
}

void CDownloadTransfer::onFinished()
{
    LOG_DEBUG << "slot_DownFinished" << "\n";
    if (!m_pDownLoadFileReply) {
        LOG_ERROR << "m_pDownLoadFileReply null" << "\n";
        report(false);
        return;
    }
    QNetworkReply *reply = m_pDownLoadFileReply;
    m_stallWatch.stop();
    const QNetworkReply::NetworkError error = reply->error();
    // Whatever arrived is kept for a resume.
    writeAvailable();
    if (reply != m_pDownLoadFileReply)
        return; // asked again from 0: the new GET reports
    if (!m_bCancel && !m_bReported && followRedirect(reply))
        return; // the GET of the new address reports
    if (m_bReported && !m_bCancel) {
        // A failure while receiving has been reported.
        writeProgressToSideFile();
        closeDataFile(false);
        releaseGetReply();
        LOG_DEBUG << "slot_DownFinished end" << "\n";
        return;
    }
    const QString target = targetPath();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    bool success = error == QNetworkReply::NoError && isSuccessStatus(statusValue.toInt());
    if (success && !m_head.refusal.isEmpty()) {
        m_strRefusal = m_head.refusal;
        success = false;
    } else if (success && m_pFile) {
        // Only a file that holds what the reply promised is complete.
        const QString incomplete = CReplyBounds::incompleteText(m_head, m_pFile->pos());
        if (!incomplete.isEmpty()) {
            m_strRefusal = incomplete;
            success = false;
        }
    }
    // Whatever ended the GET, the side file counts the bytes on disk, so a
    // resume asks for exactly the rest.
    if (!success && !m_bDeleteFile)
        writeProgressToSideFile();
    closeDataFile(success);
    if (m_bDeleteFile)
        CDownloadFilePair::removeFiles(target);
    m_iUncountedBytes = 0;

    const QString status = statusText(reply);
    LOG_INFO << "httpcode=" << status << "\n";
    if (success) {
        const QString dataFile = CDownloadFilePair::dataFilePath(target);
        // QFile::rename never replaces an existing target.
        if (QFile::exists(dataFile) && !QFile::rename(dataFile, target)) {
            LOG_ERROR << "Rename filename failed!" << "\n";
            releaseGetReply();
            report(false, status);
            LOG_DEBUG << "slot_DownFinished end" << "\n";
            return;
        }
        CDownloadFilePair::removeSideFile(target);
        report(true, status);
    } else if (error == QNetworkReply::NoError) {
        // A reply that is no file (an unfollowed redirect, say) or one that
        // ended short of its size.
        LOG_ERROR << "networkerror=no file in the reply,httpcode=" << status << "," << m_strRefusal << "\n";
        report(false, status, m_strRefusal);
    } else {
        QString errorText = CReplyBounds::errorText(reply);
        if (m_stallWatch.hasStalled())
            errorText = m_stallWatch.stallText();
        else if (!m_strRefusal.isEmpty() && !m_bCancel)
            errorText = m_strRefusal;
        LOG_ERROR << "networkerror=" << errorText << "\n";
        report(false, status, errorText);
    }
    releaseGetReply();
    LOG_DEBUG << "slot_DownFinished end" << "\n";
}

void CDownloadTransfer::cancel(bool deleteFiles)
{
    LOG_DEBUG << "CancelRequest" << "\n";
    m_bCancel = true;
    m_httpSession.abort();
    m_bDeleteFile = deleteFiles;
    if (m_pDownLoadFileReply) {
        // Runs the finish handler at once, which reports the cancel and
        // removes the files when asked to.
        CConnectionEnder::abort(m_pDownLoadFileReply);
    } else if (deleteFiles && !targetPath().isEmpty()) {
        closeDataFile(false);
        CDownloadFilePair::removeFiles(targetPath());
    }
    LOG_DEBUG << "CancelRequest end" << "\n";
}

void CDownloadTransfer::report(bool success, const QString &httpCode, const QString &errorMsg)
{
    if (m_bReported) {
        LOG_DEBUG << "CDownloadTransfer::report(),result already reported,success=" << success
                  << ",httpcode=" << httpCode << "\n";
        return;
    }
    m_bReported = true;
    emit m_pOwner->signal_RequestFinish(m_pOwner->sessionId(), success, httpCode, errorMsg);
}

void CDownloadTransfer::writeProgressToSideFile()
{
    // The data file holds every byte before its position (what this GET
    // wrote after the resume offset, whose bytes were there before); the
    // progress counter may lag behind it by a block.
    if (!m_pFile || !m_pFile->isOpen())
        return;
    m_pFile->flush();
    CDownloadFilePair::writeSideFile(targetPath(), m_requestData.strFileName, m_requestData.iFileSize,
                                     m_pFile->pos());
}

bool CDownloadTransfer::checkReplyHead()
{
    QNetworkReply *reply = m_pDownLoadFileReply;
    if (!reply)
        return false;
    if (m_bRangeChecked)
        return m_bWritable;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid())
        return false; // no reply head yet
    m_bRangeChecked = true;
    const int status = statusValue.toInt();
    m_bWritable = false;
    if (!isSuccessStatus(status)) {
        LOG_INFO << "DownLoadFile httpcode=" << status << ", the body is not written" << "\n";
        // A redirect is followed at its end; any other reply ends now with
        // its status, whatever its body holds.
        if (!CTransferUrlPolicy::isRedirectStatus(status))
            CReplyBounds::refuseStatus(reply);
        return false;
    }
    if (status == kPartialStatus) {
        qint64 first = -1;
        qint64 last = 0;
        qint64 total = 0;
        if (!CReplyBounds::contentRange(reply, first, last, total) || first != m_iResumeOffset) {
            LOG_INFO << "DownLoadFile asked from " << m_iResumeOffset << ", answered from " << first
                     << ", downloading from the start" << "\n";
            if (m_bRestarted) {
                m_strRefusal = QStringLiteral("wrong Content-Range");
                CReplyBounds::refuse(reply, m_strRefusal);
                return false;
            }
            restartFromZero();
            return false;
        }
    } else if (m_iResumeOffset != 0 && status == kWholeBodyStatus && m_pFile) {
        LOG_INFO << "DownLoadFile range from " << m_iResumeOffset
                 << " answered with the whole file, writing from the start" << "\n";
        m_pFile->resize(0);
        m_pFile->seek(0);
        m_iTransferedSize -= m_iResumeOffset;
        m_iResumeOffset = 0;
    }
    m_head = CReplyBounds::judgeFileHead(reply, m_iResumeOffset, m_requestData.iFileSize, false);
    if (!m_head.refusal.isEmpty()) {
        LOG_ERROR << "DownLoadFile " << m_head.refusal << "\n";
        m_strRefusal = m_head.refusal;
        CReplyBounds::refuse(reply, m_head.refusal);
        return false;
    }
    m_bWritable = true;
    return true;
}

void CDownloadTransfer::restartFromZero()
{
    QNetworkReply *old = m_pDownLoadFileReply;
    m_pDownLoadFileReply = nullptr;
    m_stallWatch.stop();
    QObject::disconnect(old, nullptr, m_pOwner, nullptr);
    old->abort();
    old->deleteLater();
    m_bRestarted = true;
    if (m_pFile) {
        m_pFile->resize(0);
        m_pFile->seek(0);
    }
    m_iTransferedSize = 0;
    m_iResumeOffset = 0;
    m_bCountWritten = false;
    m_iUncountedBytes = 0;
    sendGet();
}

void CDownloadTransfer::closeDataFile(bool complete)
{
    if (!m_pFile)
        return;
    if (m_pFile->isOpen()) {
        m_pFile->flush();
        if (complete && m_pFile->pos() < m_pFile->size())
            m_pFile->resize(m_pFile->pos());
        m_pFile->close();
    }
    m_pFile.reset();
}

void CDownloadTransfer::failReceiving(const char *logLine)
{
    if (logLine)
        LOG_DEBUG << logLine << "\n";
    report(false);
    // The transfer has its result; the rest of the body is not wanted.
    if (m_pDownLoadFileReply)
        m_pDownLoadFileReply->abort();
}

void CDownloadTransfer::releaseGetReply()
{
    if (QNetworkReply *reply = m_pDownLoadFileReply) {
        m_pDownLoadFileReply = nullptr;
        reply->deleteLater();
    }
}
