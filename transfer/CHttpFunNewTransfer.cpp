// The media request worker's second step: the upload of the local file and
// the download of the file's address, with progress, the side file and the
// retries of some downloads.

#include "transfer/CHttpFunNew.h"

#include "MonitorLog/CMonitorLogHelper.h"
#include "core/CLogManger.h"
#include "core/ContentJson.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CDownloadTransfer.h"
#include "transfer/CReplyBounds.h"
#include "transfer/TransferLogText.h"
#include "transfer/CTransferUrlPolicy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSettings>
#include <QTextCodec>
#include <QUrl>

namespace {

constexpr int kStatusNotFound = 404;
constexpr int kStatusLengthRequired = 411;
constexpr int kStatusOk = 200;
constexpr int kLastSuccessStatus = 300;
const QString kDataSuffix = QStringLiteral(".tmp");
const QString kSideSuffix = QStringLiteral(".cfg");
// The failure of a complete download that could not take its target's place.
const QString kNotInPlaceText = QStringLiteral("rename file failed");

bool hasSideFile(int type)
{
    return type == CHttpFunNew::DownloadResume || type == CHttpFunNew::DownloadWithSideFile;
}

bool isRetried(int type)
{
    return type == CHttpFunNew::DownloadObject || type == CHttpFunNew::DownloadByRequestId
           || type == CHttpFunNew::DownloadWithSideFile;
}

// The request's size text as a number; 0 when it is none.
qint64 sizeOf(const QString &text)
{
    bool ok = false;
    const qint64 size = text.toLongLong(&ok);
    return ok ? size : 0;
}

} // namespace

QString CHttpFunNew::getFileType(int requestType)
{
    return requestType == UploadForPeer || requestType == UploadToCloud || requestType == UploadToGroup
               ? QStringLiteral("temporary")
               : QStringLiteral("permanent");
}

// --- Upload ---

void CHttpFunNew::httpUpload(const HttpResponseData &ticket)
{
    m_isVexor = ticket.isVexor;
    if (ticket.needUpload == QLatin1String("false")) {
        emit signal_httpProgress(m_requestData.strSessionId, 100, 100);
        finish(ticket);
        return;
    }
    QString address = ticket.rootUrl;
    LOG_INFO << "HttpFunNew::httpUpload uploadUrl:" << CHttpSession::urlForLog(QUrl(address)) << "\n";
    if (!CTransferUrlPolicy::isWebAddress(address)) {
        LOG_ERROR << "HttpFunNew::httpUpload(),ERROR,upload address is no web address" << "\n";
        HttpResponseData result = ticket;
        result.strErrorMsg = QStringLiteral("Invalid Url");
        result.strFilePath = m_filePath;
        finish(result);
        return;
    }
    if (!m_isVexor)
        address += QStringLiteral("?req_params=requestId*") + ticket.rootRequestId + QStringLiteral(",qelAccessKeyId*")
                   + ticket.rootQelAccessKeyId + QStringLiteral(",userId*") + m_requestData.strMyUserId
                   + QStringLiteral(",policy*public-read,callbackUri*") + ticket.rootCallbackUri;
    QNetworkRequest request(QUrl(address, QUrl::TolerantMode));
    if (m_isVexor) {
        request.setRawHeader("authorization", ticket.authorization.toUtf8());
        request.setRawHeader("date", ticket.date.toUtf8());
    }

    auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("file"));
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\";filename=\"") + m_requestData.strFileName
                       + QLatin1Char('"'));
    auto *file = new QFile(m_requestData.strFilePath, multiPart);
    if (!file->open(QIODevice::ReadOnly)) {
        delete multiPart;
        HttpResponseData result = ticket;
        result.strErrorMsg = QStringLiteral("File can not open!");
        result.strHttpCode = result.strErrorMsg;
        result.strFilePath = m_filePath;
        finish(result);
        return;
    }
    part.setBodyDevice(file);
    multiPart->append(part);
    if (m_bCancel) {
        delete multiPart;
        release();
        return;
    }
    m_iStartTime = QDateTime::currentMSecsSinceEpoch();
    m_customMonitorData.beginTransfer(QStringLiteral("QelFileUpload"), CHttpSession::urlForLog(request.url()),
                                      QFileInfo(m_requestData.strFilePath).size());

    CReplyBounds::askForPlainBody(request);
    m_pSecondReply = m_isVexor ? accessManager()->put(request, multiPart) : accessManager()->post(request, multiPart);
    multiPart->setParent(m_pSecondReply);
    // The store and the form service answer with a small text.
    CReplyBounds::guardJsonReply(m_pSecondReply);
    m_stallWatch.watch(m_pSecondReply);
    connect(m_pSecondReply, &QNetworkReply::uploadProgress, this, &CHttpFunNew::slot_httpProgress);
    connect(m_pSecondReply, &QNetworkReply::finished, this, &CHttpFunNew::slot_uploadFinished);
}

void CHttpFunNew::slot_uploadFinished()
{
    if (!m_pSecondReply) {
        release();
        return;
    }
    m_stallWatch.stop();
    const QNetworkReply::NetworkError error = m_pSecondReply->error();
    const int status = m_pSecondReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const qint64 fileSize = sizeOf(m_requestData.strFileSize);

    if (m_isVexor && status <= kLastSuccessStatus && error == QNetworkReply::NoError) {
        m_customMonitorData.endTransfer(-1, status);
        const QString body = QTextCodec::codecForName("UTF8")->toUnicode(m_pSecondReply->readAll());
        releaseReply(m_pSecondReply);
        Json::Value root;
        QString objectId;
        if (ContentJson::parse(body, root) && root.isObject() && root.get("Key", Json::Value()).isString())
            objectId = QString::fromStdString(root.get("Key", Json::Value()).asString());
        if (objectId.isEmpty()) {
            LOG_ERROR << "HttpFunNew::slot_uploadFinished() error,objectId is empty.length=" << body.size() << "\n";
            fail(QStringLiteral("objectId is empty,result=") + TransferLogText::withoutQueries(body));
            return;
        }
        LOG_INFO << "HttpFunNew::slot_uploadFinished() success,objectId=" << objectId << "\n";
        m_objectId = objectId;
        vexorCallback(m_requestId, getFileType(m_requestData.iRequestType), objectId, fileSize);
        return;
    }
    if (!m_isVexor && status == kStatusOk && error == QNetworkReply::NoError) {
        m_customMonitorData.endTransfer(-1, status);
        LOG_INFO << "HttpFunNew::slot_uploadFinished() success,requestId=" << m_requestId << "\n";
        releaseReply(m_pSecondReply);
        emitRequestFinished(m_requestData.strSessionId, m_requestId, QString(), m_requestData.iRequestType, fileSize);
        return;
    }
    const QString reason =
        m_stallWatch.hasStalled() ? m_stallWatch.stallText() : CReplyBounds::errorText(m_pSecondReply);
    const QString text = reason + QStringLiteral(",url=") + CHttpSession::urlForLog(m_pSecondReply->url());
    m_customMonitorData.endTransfer(-1, status, text);
    LOG_ERROR << "HttpFunNew::slot_uploadFinished error:" << text << "\n";
    releaseReply(m_pSecondReply);
    fail(text);
}

void CHttpFunNew::emitRequestFinished(const QString &sessionId, const QString &requestId, const QString &objectId,
                                      int requestType, qint64 fileSize)
{
    Q_UNUSED(requestType)
    const int type = m_requestData.iRequestType;
    if (type == UploadPermanent && !m_isVexor) {
        queryObjectID(requestId);
        return;
    }
    if (type == UploadToGroup) {
        ShareMucFile(requestId);
        return;
    }
    if (type == UploadToCloud) {
        SaveToCloud(requestId);
        return;
    }
    HttpResponseData result = baseResult();
    result.strSessionId = sessionId;
    result.fileId = type == UploadPermanent ? objectId : requestId;
    result.strFileSize = QString::number(fileSize);
    finish(result);
}

void CHttpFunNew::slot_httpProgress(qlonglong done, qlonglong total)
{
    m_iTransferedSize = m_requestData.iTransferedSize + done;
    emit signal_httpProgress(m_requestData.strSessionId, m_iTransferedSize, m_requestData.iTransferedSize + total);
}

// --- Download ---

bool CHttpFunNew::initDownloadFile()
{
    const QString path = m_requestData.strFilePath;
    const int type = m_requestData.iRequestType;
    // A download never writes to the working folder: it needs a target.
    if (path.isEmpty())
        return false;
    if (type == DownloadObject && path == kDefaultHeadImage)
        return false;
    // Every download writes a data file beside the target; only a complete
    // one becomes the target. The suffix is added here whatever the target
    // is called (a name that ends in ".tmp" itself keeps it).
    m_dataFilePath = path + kDataSuffix;
    m_filePath = type == DownloadObject ? m_dataFilePath : path;
    QIODevice::OpenMode mode = QIODevice::WriteOnly;
    if (hasSideFile(type)) {
        if (!m_requestData.isResumeTransfer || m_requestData.iTransferedSize == 0) {
            QFile::remove(m_dataFilePath);
            QFile::remove(m_dataFilePath + kSideSuffix);
        }
        if (QFile::exists(m_dataFilePath))
            mode = QIODevice::ReadWrite;
    } else {
        QFile::remove(m_dataFilePath);
    }
    m_pFile = new QFile(m_dataFilePath);
    if (!m_pFile->open(mode)) {
        delete m_pFile;
        m_pFile = nullptr;
        return false;
    }
    if (hasSideFile(type)) {
        writeSideFile(false);
        if (m_requestData.isResumeTransfer && m_requestData.iTransferedSize != 0) {
            // Resume only from what the data file really holds; a file that
            // holds less starts again from 0.
            if (m_pFile->size() < m_requestData.iTransferedSize) {
                m_requestData.iTransferedSize = 0;
                m_pFile->resize(0);
            }
            m_pFile->seek(m_requestData.iTransferedSize);
        }
    }
    return true;
}

void CHttpFunNew::writeSideFile(bool withProgress)
{
    QSettings side(m_dataFilePath + kSideSuffix, QSettings::IniFormat);
    side.setValue(QStringLiteral("FileInfo/file"), m_requestData.strFilePath);
    side.setValue(QStringLiteral("FileInfo/fileName"), m_requestData.strFileName);
    side.setValue(QStringLiteral("FileInfo/size"), m_requestData.strFileSize);
    // The bytes the data file holds: never more than is on disk.
    if (withProgress && m_pFile)
        side.setValue(QStringLiteral("FileInfo/TransferedSize"), QString::number(m_pFile->pos()));
    side.sync();
}

void CHttpFunNew::httpDownload(const QString &url)
{
    if (!initDownloadFile()) {
        LOG_ERROR << "文件写入失败！" << "\n";
        LOG_INFO << "HttpFunNew::httpDownload(),error:" << "下载路径读取失败!" << "\n";
        fail(QStringLiteral("下载路径读取失败!"));
        return;
    }
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // A file host may redirect, but never to anything but a web address and
    // never from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(CTransferUrlPolicy::kMaxRedirects);
    CReplyBounds::askForPlainBody(request);
    const bool resume = hasSideFile(m_requestData.iRequestType) && m_requestData.isResumeTransfer
                        && m_requestData.iTransferedSize != 0;
    if (resume)
        request.setRawHeader("Range", "bytes=" + QByteArray::number(m_requestData.iTransferedSize) + '-');
    if (m_bCancel) {
        release();
        return;
    }
    m_iStartTime = QDateTime::currentMSecsSinceEpoch();
    m_customMonitorData.beginTransfer(QStringLiteral("QelFileDown"), CHttpSession::urlForLog(request.url()));
    m_bHeadJudged = false;
    m_bHeadWritable = false;
    m_head = CReplyBounds::FileHead();
    m_pSecondReply = accessManager()->get(request);
    m_pSecondReply->setReadBufferSize(CDownloadTransfer::kReadBufferSize);
    m_stallWatch.watch(m_pSecondReply);
    connect(m_pSecondReply, &QNetworkReply::downloadProgress, this, &CHttpFunNew::slot_httpProgress);
    connect(m_pSecondReply, &QNetworkReply::finished, this, &CHttpFunNew::slot_downloadFinished);
    connect(m_pSecondReply, &QNetworkReply::readyRead, this, &CHttpFunNew::slot_readyRead);
    // A reply that is no file ends as soon as its head is known.
    connect(m_pSecondReply, &QNetworkReply::metaDataChanged, this, [this]() {
        if (m_pSecondReply && m_pSecondReply->error() == QNetworkReply::NoError)
            downloadHeadAllowsWriting();
    });
}

bool CHttpFunNew::downloadHeadAllowsWriting()
{
    if (m_bHeadJudged)
        return m_bHeadWritable;
    QNetworkReply *reply = m_pSecondReply;
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusValue.isValid())
        return false; // no head yet
    const int status = statusValue.toInt();
    // The access manager follows a redirect itself (or ends the reply with
    // an error); the head to judge is that of the reply it leads to.
    if (CTransferUrlPolicy::isRedirectStatus(status))
        return false;
    m_bHeadJudged = true;
    m_bHeadWritable = false;
    if (status < 200 || status >= 300) {
        // Nothing of it is written; it ends now with its status.
        CReplyBounds::refuseStatus(reply);
        return false;
    }
    // A server that answers a ranged request with the whole file is written
    // from the start of the data file.
    if (status == kStatusOk && m_pFile && m_pFile->pos() != 0) {
        m_pFile->resize(0);
        m_pFile->seek(0);
        m_requestData.iTransferedSize = 0;
    }
    bool sizeOk = false;
    const qint64 requestSize = m_requestData.strFileSize.toLongLong(&sizeOk);
    m_head = CReplyBounds::judgeFileHead(reply, m_pFile ? m_pFile->pos() : 0, sizeOk ? requestSize : 0, true);
    if (!m_head.refusal.isEmpty()) {
        LOG_ERROR << "CHttpFunNew::slot_readyRead(),ERROR," << m_head.refusal << "\n";
        CReplyBounds::refuse(reply, m_head.refusal);
        return false;
    }
    m_bHeadWritable = true;
    return true;
}

void CHttpFunNew::slot_readyRead()
{
    QNetworkReply *reply = m_pSecondReply;
    if (!reply || reply->error() != QNetworkReply::NoError)
        return;
    if (!downloadHeadAllowsWriting()) {
        // A refused reply has ended; nothing of it is written.
        if (reply == m_pSecondReply && reply->isOpen())
            reply->readAll();
        return;
    }
    writeResumeInfo(reply->readAll());
}

void CHttpFunNew::writeResumeInfo(const QByteArray &data)
{
    if (!m_pFile)
        return;
    // Nothing is written past what the reply announced.
    const qint64 room = m_head.writeLimit - m_pFile->pos();
    const qint64 size = qMin<qint64>(data.size(), qMax<qint64>(0, room));
    // The block is on disk before the side file counts it.
    if (m_pFile->write(data.constData(), size) != size || !m_pFile->flush()) {
        LOG_ERROR << "CHttpFunNew::writeResumeInfo(),ERROR,write failed,file=" << m_pFile->fileName() << "\n";
        m_pSecondReply->abort();
        return;
    }
    if (hasSideFile(m_requestData.iRequestType))
        writeSideFile(true);
    if (size < data.size()) {
        m_head.refusal = CReplyBounds::overLimitText(m_head.writeLimit);
        CReplyBounds::refuse(m_pSecondReply, m_head.refusal);
    }
}

void CHttpFunNew::slot_downloadFinished()
{
    HttpResponseData result = baseResult();
    m_stallWatch.stop();
    QNetworkReply *reply = m_pSecondReply;
    const bool noError = reply && reply->error() == QNetworkReply::NoError;
    if (noError && downloadHeadAllowsWriting() && reply->bytesAvailable() > 0)
        writeResumeInfo(reply->readAll());
    if (reply != m_pSecondReply)
        return; // a refusal while writing the rest has ended the download
    QString incomplete = noError && m_bHeadJudged ? m_head.refusal : QString();
    if (m_pFile) {
        if (m_pFile->isOpen()) {
            m_pFile->flush();
            bool complete = false;
            if (noError && m_bHeadWritable && incomplete.isEmpty()) {
                incomplete = CReplyBounds::incompleteText(m_head, m_pFile->pos());
                complete = incomplete.isEmpty();
                // A complete file keeps no tail of an older, longer one.
                if (complete && m_pFile->pos() < m_pFile->size())
                    m_pFile->resize(m_pFile->pos());
            }
            // A download that ends short leaves the count of what is on disk.
            if (!complete && m_bHeadWritable && hasSideFile(m_requestData.iRequestType))
                writeSideFile(true);
            m_pFile->close();
        }
        delete m_pFile;
        m_pFile = nullptr;
    }
    if (!m_pSecondReply || m_bCancel) {
        releaseReply(m_pSecondReply);
        release();
        return;
    }
    const QNetworkReply::NetworkError error = m_pSecondReply->error();
    const int status = m_pSecondReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool statusOk = status >= 200 && status < 300;
    const bool failed = error != QNetworkReply::NoError || !statusOk || !incomplete.isEmpty();
    const QString reason = m_stallWatch.hasStalled()         ? m_stallWatch.stallText()
                           : error != QNetworkReply::NoError ? CReplyBounds::errorText(m_pSecondReply)
                           : !incomplete.isEmpty()           ? incomplete
                                                             : QStringLiteral("http error,code=") + QString::number(status);
    // The size of the file this download wrote.
    m_customMonitorData.endTransfer(QFileInfo(m_dataFilePath).size(), status);
    const int type = m_requestData.iRequestType;

    if (!failed) {
        result.strFilePath = m_filePath;
        if (!hasSideFile(type)) {
            // The worker itself puts the complete file in place, whatever
            // the length of an older file there: success only with the new
            // bytes at the target.
            const QString target = m_requestData.strFilePath;
            result.strFilePath = target;
            if (!CDownloadFilePair::putInPlace(target)) {
                LOG_ERROR << "HttpFunNew::slot_downloadFinished success and rename file failed!" << m_dataFilePath
                          << ",newFilePath=" << target << "\n";
                QFile::remove(m_dataFilePath);
                result.strErrorMsg = kNotInPlaceText;
                releaseReply(m_pSecondReply);
                finish(result);
                return;
            }
        }
    } else {
        result.strErrorMsg = reason;
        result.strFilePath = m_filePath;
        LOG_ERROR << "HttpFunNew::slot_downloadFinished error:" << reason << ",code=" << status
                  << ",url=" << CHttpSession::urlForLog(m_pSecondReply->url()) << "\n";
        // A partial file of a download that does not resume is of no use.
        if (type == DownloadByRequestId || type == DownloadCloudFile)
            QFile::remove(m_dataFilePath);
    }
    releaseReply(m_pSecondReply);

    if (status == kStatusNotFound) {
        LOG_ERROR << "CHttpFunNew::slot_downloadFinished()，http code = 404,图片不存在，objectId="
                  << m_requestData.strRequestId << "\n";
        finish(result);
        return;
    }
    if (failed && isRetried(type)) {
        if (m_iRetryCount < kMaxDownloadAttempts) {
            if (status == kStatusLengthRequired) {
                m_requestData.isThumbnail = false;
                m_requestData.strFileName = m_requestData.strRequestId;
            }
            // A retry starts the file again from its first byte.
            m_requestData.isResumeTransfer = false;
            m_requestData.iTransferedSize = 0;
            ++m_iRetryCount;
            LOG_WARN << "HttpFunNew::slot_downloadFinished(), ===============DownLoad Again=================="
                     << "\n";
            const HttpRequestData again = m_requestData;
            sendFirstRequest(again);
            return;
        }
        result.fileUrl = m_requestData.strRequestId;
    }
    finish(result);
}
