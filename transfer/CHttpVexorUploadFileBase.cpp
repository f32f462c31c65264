/*
 * Uploads one local file in a chain of asynchronous steps: a ticket request, the transfer itself,
 * then a callback that tells the service which object was stored. The ticket and the file size
 * decide whether the file goes out as a single PUT or as numbered parts followed by a completion
 * request. Each reply handler starts the next step or ends the chain through finish(), which
 * reports a single result. The access manager, the file info and the service kind have to be set
 * before sendUploadRequest() starts the chain. A cancel sets a flag that the steps check, and
 * release() lets the object go once a pending abort request has ended.
 */
#include "transfer/CHttpVexorUploadFileBase.h"

#include "MonitorLog/CMonitorFormat.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "common/CUrlInfo.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/ContentJson.h"
#include "common/CPassportLoginServer.h"
#include "core/PercentEncoding.h"
#include "transfer/CConnectionEnder.h"
#include "transfer/CReplyBounds.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QThread>
#include <QUrl>

namespace {

const QString kFileTypeTemporary = QStringLiteral("temporary");
const char *const kFormContentType = "application/x-www-form-urlencoded";
// The bound is inclusive: handlers compare with <=, so a status of exactly 300 still counts as
// accepted.
constexpr int kHighestAcceptedStatus = 300;
constexpr int kStatusOk = 200;
constexpr int kStatusForbidden = 403;
constexpr int kStatusLoginExpired = 480;

// Without an HTTP response the attribute is an invalid QVariant and toInt() gives 0. As 0 passes
// the upper bound on accepted statuses, callers test the reply's network error as well.
int statusCodeOf(QNetworkReply *reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QString utf8Text(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("UTF8");
    return codec ? codec->toUnicode(bytes) : QString::fromUtf8(bytes);
}

// An address as logs and monitor records show it: up to its query.
QString withoutQuery(const QString &url)
{
    return CHttpSession::urlForLog(QUrl(url, QUrl::TolerantMode));
}

// The reply's error text; no address in it keeps its query (storage
// addresses carry the access key and the signature there).
QString errorTextOf(QNetworkReply *reply)
{
    return CReplyBounds::errorText(reply);
}

// The reply's body; none once an abort has closed the reply.
QByteArray bodyOf(QNetworkReply *reply)
{
    // readAll() drains the reply, so a second call would return nothing. Handlers therefore read
    // the body once and keep the result.
    return reply->isOpen() ? reply->readAll() : QByteArray();
}

QString contentDisposition(const QString &fileName)
{
    return QStringLiteral("form-data; name=\"file\";filename=\"") + fileName + QLatin1Char('"');
}

// A multipart form-data body with one "file" part; the caller sets the
// part's body.
QHttpMultiPart *fileMultiPart(const QString &fileName, QHttpPart &part)
{
    // The part is prepared here but not yet appended. QHttpMultiPart::append() stores a copy, so
    // the caller has to set the body first and append afterwards; a body set later would not be
    // sent.
    part.setHeader(QNetworkRequest::ContentDispositionHeader, contentDisposition(fileName));
    return new QHttpMultiPart(QHttpMultiPart::FormDataType);
}

} // namespace

CHttpVexorUploadFileBase::CHttpVexorUploadFileBase(QString strSessionID, QObject *parent)
    : QObject(parent), m_strSessionID(strSessionID)
{
    connect(&m_ticketSession, &CHttpSession::finished, this, &CHttpVexorUploadFileBase::slot_UpLoadRequestResult);
    connect(&m_completeSession, &CHttpSession::finished, this,
            &CHttpVexorUploadFileBase::slot_CompleteRequestResult);
    // Each session has its own result handler, so a handler knows which request it answers without
    // looking at the reply.
    connect(&m_abortSession, &CHttpSession::finished, this, &CHttpVexorUploadFileBase::slot_abortRequestResult);
    connect(&m_newSignatureSession, &CHttpSession::finished, this,
            &CHttpVexorUploadFileBase::slot_getNewSigatureResult);
    // A reply flagged as an expired login never reaches the handlers above.
    for (CHttpSession *session : {&m_ticketSession, &m_completeSession, &m_newSignatureSession})
        connect(session, &CHttpSession::loginExpired, this, &CHttpVexorUploadFileBase::onLoginExpired);
    // The abort request goes out while a cancelled transfer is being ended, so an expired login
    // here has no result left to report. It still has to clear the in-flight flag, otherwise a
    // released uploader would go on waiting for the abort.
    connect(&m_abortSession, &CHttpSession::loginExpired, this, &CHttpVexorUploadFileBase::onAbortEnded);
    // As a child the watch follows this object when it is moved to another thread. It is also a
    // member, so it is destroyed before the QObject base and has left the child list by then; it
    // is not deleted twice.
    m_stallWatch.setParent(this);
}

// Both PUT replies are detached and aborted before the members go, so no finished signal can reach
// a slot of an object that is being destroyed.
CHttpVexorUploadFileBase::~CHttpVexorUploadFileBase()
{
    dropReply(m_pUpLoadFileReply);
    dropReply(m_pUpLoadPartFileReply);
    releaseLargeFile();
}

void CHttpVexorUploadFileBase::SetNetWorkAccessManager(QNetworkAccessManager *pManager)
{
    m_pNetWorkAccessManager = pManager;
}

// Takes the file size once, and this value then drives the choice of transfer, the part count, the
// progress limit and the size sent in the callback. QFileInfo gives 0 for a missing file; such a
// path fails later, when the file is opened for the transfer.
void CHttpVexorUploadFileBase::SetFileInfo(QString strFilePath, QString strFileName)
{
    m_strFilePath = strFilePath;
    m_iFileSize = QFileInfo(strFilePath).size();
    m_strFileName = strFileName;
}

void CHttpVexorUploadFileBase::SetCloudUpload(int nCloudUpload)
{
    m_nCloudUpload = nCloudUpload;
}

// A limit of zero or less leaves the current value in place. That matters for the part size in
// particular, because continueUpload() divides by it.
void CHttpVexorUploadFileBase::setMultipartLimits(qint64 threshold, qint64 partSize)
{
    if (threshold > 0)
        m_iMultipartThreshold = threshold;
    if (partSize > 0)
        m_iPartSize = partSize;
}

void CHttpVexorUploadFileBase::setRequestTimeout(int ms)
{
    // The value is kept as well as applied, because the callback session does not exist yet;
    // vexorCallback() creates it later and gives it this time-out.
    m_iRequestTimeout = ms;
    for (CHttpSession *session : {&m_ticketSession, &m_completeSession, &m_abortSession, &m_newSignatureSession})
        session->setTimeout(ms);
}

// ---------------------------------------------------------------------------
// Ticket

void CHttpVexorUploadFileBase::sendUploadRequest(QString strUrl, QString strContent)
{
    LOG_DEBUG << "sendUploadRequest url =" << strUrl << ", content = " << strContent << "\n";
    // This is the one null check of the access manager: startPut() uses the pointer without
    // testing it again.
    if (!m_pNetWorkAccessManager) {
        LOG_ERROR << "m_pNetWorkAccessManager null" << "\n";
        finish(false, QString(), QString());
        return;
    }
    if (m_bCancel) {
        finish(false, QString(), QString());
        return;
    }
    const QNetworkRequest request = formRequest(strUrl);
    beginHttpRecord(request.url().toString(), strContent);
    CommonData *data = CommonFun::getCommonData();
    // The authorised form of the request needs the common data object; without one the plain
    // request is posted.
    m_ticketSession.post(data ? data->makeAuthorizedRequest(request) : request, QString::fromLatin1(strContent.toLatin1()));
    LOG_DEBUG << "sendUploadRequest end" << "\n";
}

// Checks the ticket reply and hands its text to analysisJson(). Status, body and error text are
// all taken out before the reply is scheduled for deletion, and the monitor record is written for
// accepted and refused replies alike.
void CHttpVexorUploadFileBase::slot_UpLoadRequestResult(QNetworkReply *pReply)
{
    LOG_DEBUG << "slot_UpLoadRequestResult" << "\n";
    if (m_bCancel) {
        pReply->deleteLater();
        finish(false, QString(), QString());
        return;
    }
    const QNetworkReply::NetworkError error = pReply->error();
    const int statusCode = statusCodeOf(pReply);
    const QByteArray body = bodyOf(pReply);
    endHttpRecord(pReply, statusCode, body.size(), false);

    const bool accepted = statusCode <= kHighestAcceptedStatus && error == QNetworkReply::NoError;
    QString text;
    if (accepted) {
        text = utf8Text(body);
    } else {
        text = errorTextOf(pReply);
        LOG_ERROR << "networkerror=" << text << "\n";
    }
    pReply->deleteLater();

    if (accepted)
        analysisJson(text);
    else
        finish(false, QString::number(statusCode), text);
    LOG_DEBUG << "slot_UpLoadRequestResult end" << "\n";
}

// Reads the ticket and starts the transfer. The two service kinds deliver the same values in
// different shapes, so a table of member pointers and key names maps both onto one Ticket. Any
// outcome other than code 0 ends the upload with empty status and text.
void CHttpVexorUploadFileBase::analysisJson(QString strJson)
{
    LOG_DEBUG << "analysisJson" << "\n";
    Json::Value root;
    if (!ContentJson::parse(strJson, root)) {
        LOG_ERROR << "JsonString prase error!" << "\n";
        finish(false, QString(), QStringLiteral("JsonString prase error!"));
        return;
    }

    // The values of the ticket and their keys in the IM and the cloud form.
    struct Ticket
    {
        QString requestId, url, authorization, date, uploadId, signature, expires, accessId;
    };
    // One row for each ticket value: where it is stored and under which key each form sends it.
    // For example, the address is "url" in the IM form and "fileraddr" in the cloud form. A new
    // value needs a field in Ticket and a row here.
    static const struct {
        QString Ticket::*value;
        const char *imKey;
        const char *cloudKey;
    } kTicketKeys[] = {
        {&Ticket::requestId, "requestId", "requestId"},
        {&Ticket::url, "url", "fileraddr"},
        {&Ticket::authorization, "authorization", "authorization"},
        {&Ticket::date, "date", "current_time"},
        {&Ticket::uploadId, "uploadId", "uploadId"},
        {&Ticket::signature, "signature", "signature"},
        {&Ticket::expires, "expires", "expires"},
        {&Ticket::accessId, "accessid", "accessid"},
    };

    // Starts as a refusal, so a service kind that is neither IM nor cloud skips the reading below
    // and is turned down by the check on code.
    int code = -1;
    Ticket ticket;
    const bool imForm = m_nCloudUpload == kImFileService;
    bool readOk = root.isObject() || root.isNull();
    QString failedAt;
    if (readOk && (imForm || m_nCloudUpload == kCloudFileService)) {
        ContentJsonReader top(root);
        // The code is read from the top level in both forms; the other values come from there as
        // well in the IM form.
        code = top.integer("code");
        // The cloud form keeps every other value in "data".
        static const Json::Value emptyObject(Json::objectValue);
        const Json::Value &values =
            imForm ? root : (root.isObject() && root.isMember("data") ? root["data"] : emptyObject);
        ContentJsonReader reader = imForm ? top : top.nested(values, QStringLiteral("data"));
        for (const auto &key : kTicketKeys)
            ticket.*key.value = reader.text(imForm ? key.imKey : key.cloudKey);
        // Kept for the end of the chain: the callback sends it to the service, and a successful
        // result hands it to the owner.
        m_strRequestId = ticket.requestId;
        readOk = top.ok() && reader.ok();
        failedAt = top.failedAt();
    }
    if (!readOk) {
        // A member of a kind the ticket cannot have: the ticket is refused.
        // The reply carries the storage address and its authorisation, so
        // only where it went wrong is logged.
        LOG_ERROR << "CHttpVexorUploadFileBase::analysisJson(),ERROR,unexpected ticket reply,member="
                  << (failedAt.isEmpty() ? QStringLiteral("(root)") : failedAt)
                  << ",length=" << QString::number(strJson.size()) << "\n";
        code = -1;
    }
    if (code != 0) {
        finish(false, QString(), QString());
        return;
    }

    // Parts are used when the size reaches the threshold, equality included, and the ticket
    // brought an upload id. A large file without an upload id therefore goes out as a single PUT.
    // The empty upload id passed in the other branch is what tells startUpload() to take that
    // path.
    if (m_iFileSize >= m_iMultipartThreshold && !ticket.uploadId.isEmpty())
        startUpload(ticket.url, ticket.signature, ticket.expires, ticket.uploadId, ticket.accessId);
    else
        startUpload(ticket.url, ticket.authorization, ticket.date, QString(), QString());
    LOG_DEBUG << "analysisJson end" << "\n";
}

// The meaning of strA and strB depends on strUploadId: with an empty id they are the authorization
// and date headers of a single PUT, otherwise the signature and expiry of a multipart upload. The
// multipart values are stored because each later part is sent from them.
void CHttpVexorUploadFileBase::startUpload(QString strUrl, QString strA, QString strB, QString strUploadId,
                                           QString strAccessId)
{
    if (strUploadId.isEmpty()) {
        m_strUploadUrl = strUrl;
        m_strAuthorization = strA;
        m_strDate = strB;
        uploadFileRequest(strUrl, strA, strB);
        return;
    }
    m_strSignature = strA;
    m_strExpires = strB;
    m_strUploadId = strUploadId;
    m_strUploadUrl = strUrl;
    m_strAccessId = strAccessId;
    uploadPartFileRequest(m_strUploadUrl, m_strSignature, m_strExpires, m_strUploadId, m_strAccessId);
}

// ---------------------------------------------------------------------------
// Whole-file PUT

void CHttpVexorUploadFileBase::uploadFileRequest(QString strUrl, QString strAuthorization, QString strDate)
{
    LOG_DEBUG << "upload file request url=" << withoutQuery(strUrl) << "\n";
    if (m_bCancel) {
        finish(false, QString(), QString());
        return;
    }
    QNetworkRequest request(QUrl(strUrl, QUrl::TolerantMode));
    request.setRawHeader("authorization", strAuthorization.toUtf8());
    request.setRawHeader("date", strDate.toUtf8());

    auto *file = new QFile(m_strFilePath);
    if (!file->open(QIODevice::ReadOnly)) {
        // The file has no parent yet at this point, so it must be deleted by hand.
        delete file;
        finish(false, QString(), QStringLiteral("File can not open!"));
        return;
    }
    QHttpPart part;
    QHttpMultiPart *multiPart = fileMultiPart(m_strFileName, part);
    // From here the multipart owns the file, and startPut() hands the multipart to the reply.
    // Deleting the reply then frees all three, and the file outlives the transfer that reads it.
    file->setParent(multiPart);
    part.setBodyDevice(file);
    multiPart->append(part);

    beginCustomRecord(request.url().toString());
    m_pUpLoadFileReply = startPut(request, multiPart);
    connect(m_pUpLoadFileReply, &QNetworkReply::finished, this, &CHttpVexorUploadFileBase::slot_UploadFinished);
    LOG_DEBUG << "upload file request end!" << "\n";
}

// Ends the single PUT. Success needs more than a clean network result: the store's answer must
// name the object in "Key", because the callback has nothing to report without it. A PUT ended by
// a cancel arrives here with a network error and takes the failure branch.
void CHttpVexorUploadFileBase::slot_UploadFinished()
{
    LOG_DEBUG << "entry fun CHttpVexorUploadFileBase::slot_UploadFinished" << "\n";
    QNetworkReply *reply = takePutReply(m_pUpLoadFileReply, "m_pUpLoadFileReply null");
    if (!reply)
        return;

    const QNetworkReply::NetworkError error = reply->error();
    const QString statusCode = QString::number(statusCodeOf(reply));
    endCustomRecord(statusCodeOf(reply));

    if (error == QNetworkReply::NoError) {
        const QString body = utf8Text(bodyOf(reply));
        const QString objectId = textMember(body, "Key");
        if (objectId.isEmpty()) {
            LOG_ERROR << "CHttpVexorUploadFileBase::slot_UploadFinished() error,objectId is empty.result=" << body
                      << "\n";
            finish(false, statusCode, QStringLiteral("objectId is empty,result=") + body);
        } else {
            LOG_INFO << "CHttpVexorUploadFileBase::slot_uploadFinished() success,objectId=" << objectId << "\n";
            m_strObjectId = objectId;
            vexorCallback(m_strRequestId, kFileTypeTemporary, objectId, m_iFileSize);
        }
    } else {
        const QString text = putErrorText(reply);
        LOG_ERROR << "networkerror=" << text << "\n";
        finish(false, statusCode, text);
    }
    LOG_DEBUG << "exit fun CHttpVexorUploadFileBase::slot_UploadFinished" << "\n";
}

// ---------------------------------------------------------------------------
// Storage callback

void CHttpVexorUploadFileBase::vexorCallback(QString strRequestId, QString strFileType, QString strObjectId,
                                             qint64 iFileSize)
{
    const QNetworkRequest request = formRequest(serviceAddress(Callback));
    // The object id is percent-encoded because it sits in a form body, where a character such as &
    // or = inside it would be taken for a separator.
    const QString body = QStringLiteral("requestId=") + strRequestId + QStringLiteral("&fileType=") + strFileType
                         + QStringLiteral("&objectId=") + PercentEncoding::encoded(strObjectId)
                         + QStringLiteral("&fileSize=") + QString::number(iFileSize);
    beginHttpRecord(request.url().toString(), body);

    // The session is created for this request and is a child of the uploader, which frees it.
    // Time-out and handlers are set before the post so that they cover the whole request.
    m_pCallbackSession = new CHttpSession(this);
    m_pCallbackSession->setTimeout(m_iRequestTimeout);
    connect(m_pCallbackSession, &CHttpSession::finished, this, &CHttpVexorUploadFileBase::slot_vexorCallbackFinished);
    connect(m_pCallbackSession, &CHttpSession::loginExpired, this, &CHttpVexorUploadFileBase::onLoginExpired);
    CommonData *data = CommonFun::getCommonData();
    m_pCallbackSession->post(data ? data->makeAuthorizedRequest(request) : request, body);
}

// Decides the final result of the upload. Success takes status 200, no network error and a code of
// 0; this is the one place that calls finish() with true. Address, body and error are copied out
// first because the reply is scheduled for deletion before they are judged.
void CHttpVexorUploadFileBase::slot_vexorCallbackFinished(QNetworkReply *pReply)
{
    const int statusCode = statusCodeOf(pReply);
    const QByteArray bytes = bodyOf(pReply);
    const QString body = utf8Text(bytes);
    const QNetworkReply::NetworkError error = pReply->error();
    const QString replyUrl = withoutQuery(pReply->url().toString());
    endHttpRecord(pReply, statusCode, bytes.size(), error != QNetworkReply::NoError);
    pReply->deleteLater();

    const QString errorText = QStringLiteral("vexor callback error,url=") + replyUrl;
    if (statusCode == kStatusOk && error == QNetworkReply::NoError) {
        Json::Value root;
        // The starting 0 stands when the body is not JSON, so the 200 status then decides. Once a
        // body parses, it has to be an object or null with a readable code, or it is refused.
        int code = 0;
        if (ContentJson::parse(body, root)) {
            // A reply of a kind the callback cannot have counts as refused.
            code = -1;
            if (root.isObject() || root.isNull()) {
                ContentJsonReader reader(root);
                const int read = reader.integer("code");
                if (reader.ok())
                    code = read;
            }
        }
        if (code == 0) {
            // On success the message argument of the result carries the request id instead of an
            // error text.
            finish(true, QString::number(kStatusOk), m_strRequestId);
        } else {
            LOG_ERROR << "CHttpVexorUploadFileBase::slot_vexorCallbackFinished(),ERROR,httpcode=" << statusCode
                      << ",code=" << code << "," << errorText << "\n";
            finish(false, QString::number(kStatusOk), errorText);
        }
        return;
    }
    if (statusCode == kStatusLoginExpired) {
        CommonData *data = CommonFun::getCommonData();
        if (CPassportLoginServer *passport = data ? data->getPassportLoginServer() : nullptr)
            passport->UserOverdue();
        // The transfer still ends, so that its place at the worker is given
        // back.
        finish(false, QString::number(statusCode), errorText);
        return;
    }
    LOG_ERROR << "CHttpVexorUploadFileBase::slot_vexorCallbackFinished(),ERROR,httpcode=" << statusCode << ","
              << errorText << "\n";
    finish(false, QString::number(statusCode), errorText);
}

// ---------------------------------------------------------------------------
// Progress and cancel

void CHttpVexorUploadFileBase::slot_HttpProgress(qlonglong iDone, qlonglong iTotal)
{
    // The access manager closes every upload with a report of 0 of 0,
    // which is no progress of the file.
    if (iDone == 0 && iTotal == 0)
        return;
    qint64 done = iDone;
    if (m_iPartNumber > 0)
        done += m_iPartNumber * m_iPartSize;
    // The access manager counts the form's own lines too: the file's
    // progress never runs past its size.
    if (m_iFileSize > 0)
        done = qMin(done, m_iFileSize);
    emit signal_UpdateProgress(m_strSessionID, done, m_iFileSize);
}

// Marks the transfer as cancelled and aborts what is running. It reports no result itself: the
// handlers of the aborted requests and the checks at the start of later steps do that through
// finish().
void CHttpVexorUploadFileBase::CancelRequest()
{
    LOG_DEBUG << "CancelRequest" << "\n";
    // Set before the aborts, because a handler may run inside them and must already see the
    // cancel.
    m_bCancel = true;
    m_ticketSession.abort();
    m_completeSession.abort();
    // Aborting runs the finish handler at once, which may clear the member.
    CConnectionEnder::abort(m_pUpLoadFileReply);
    CConnectionEnder::abort(m_pUpLoadPartFileReply);
    if (m_pCallbackSession)
        m_pCallbackSession->abort();
    LOG_DEBUG << "CancelRequest end" << "\n";
}

// ---------------------------------------------------------------------------
// Multipart upload

void CHttpVexorUploadFileBase::uploadPartFileRequest(QString strUrl, QString strSignature, QString strExpires,
                                                     QString strUploadId, QString strAccessId)
{
    LOG_DEBUG << "entry uploadPartFileRequest url = " << withoutQuery(strUrl) << ", uploadID=" << strUploadId << "\n";
    if (m_bCancel) {
        LOG_DEBUG << "uploadSession already exit!" << "\n";
        finishCancelledMultipart();
        return;
    }
    QByteArray data;
    if (!readFilePart(data)) {
        LOG_ERROR << "File data read failed!" << "\n";
        finish(false, QString(), QStringLiteral("File data read failed!"));
        return;
    }
    const QString address = strUrl + QStringLiteral("?upload-id=") + strUploadId + QStringLiteral("&part-number=")
                            + QString::number(m_iPartNumber) + QStringLiteral("&Signature=") + strSignature
                            + QStringLiteral("&Expires=") + strExpires + QStringLiteral("&VEXORAccessKeyId=")
                            + strAccessId;
    const QNetworkRequest request(QUrl(address, QUrl::TolerantMode));

    QHttpPart part;
    QHttpMultiPart *multiPart = fileMultiPart(m_strFileName, part);
    // The part's bytes are held in memory by the request and go with the reply. The body has to be
    // set before append(), which copies the part.
    part.setBody(data);
    multiPart->append(part);

    // The query of this address holds the signature and the access id; beginCustomRecord() cuts
    // the query off before the address is recorded.
    beginCustomRecord(address);
    m_pUpLoadPartFileReply = startPut(request, multiPart);
    connect(m_pUpLoadPartFileReply, &QNetworkReply::finished, this,
            &CHttpVexorUploadFileBase::slot_PartFileUploadFinished);
    LOG_DEBUG << "exit uploadPartFileRequest" << "\n";
}

// Reads the current part into data and returns false if nothing could be read. The file is opened
// on first use and stays open between full parts. The position is computed from the part number on
// each call, so reading a part again gives the same range.
bool CHttpVexorUploadFileBase::readFilePart(QByteArray &data)
{
    LOG_DEBUG << "read file part partnumber=" << m_iPartNumber << "\n";
    if (!m_pLargeFile) {
        m_pLargeFile = new QFile(m_strFilePath);
        if (!m_pLargeFile->exists()) {
            LOG_ERROR << "large file not exsit!" << "\n";
            releaseLargeFile();
            return false;
        }
        // A failed open is only logged here; the isOpen() test below then leaves data empty and
        // the read fails. finish() releases the file object.
        if (!m_pLargeFile->open(QIODevice::ReadOnly))
            LOG_ERROR << "large file open failed!" << "\n";
    }
    data.clear();
    if (m_pLargeFile->isOpen() && m_pLargeFile->seek(m_iPartNumber * m_iPartSize))
        data = m_pLargeFile->read(m_iPartSize);
    if (data.isEmpty()) {
        LOG_ERROR << "read array size = 0" << "\n";
        return false;
    }
    // A short read means the end of the file, so it is closed early. If this last part has to be
    // sent again after a signature renewal, the next call opens the file anew and seeks to the
    // same part.
    if (data.size() < m_iPartSize) {
        LOG_INFO << "read size lower then part size , file read complete!" << "\n";
        releaseLargeFile();
    }
    LOG_DEBUG << "already read file part" << "\n";
    return true;
}

// Decides what follows a part: the next part, a new signature or the end. A cancel is checked
// before the reply's error, because an aborted part looks like a failed one but also needs the
// stored parts to be given up.
void CHttpVexorUploadFileBase::slot_PartFileUploadFinished()
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::slot_PartFileUploadFinished" << "\n";
    QNetworkReply *reply = takePutReply(m_pUpLoadPartFileReply, "m_pUpLoadPartFileReply null");
    if (!reply)
        return;
    if (m_bCancel) {
        LOG_DEBUG << "uploadSession already exit!" << "\n";
        finishCancelledMultipart();
        return;
    }
    const QNetworkReply::NetworkError error = reply->error();
    // Error text and status are copied while the reply is certain to exist; takePutReply() has
    // already scheduled its deletion.
    const QString errorText = putErrorText(reply);
    const int statusCode = statusCodeOf(reply);
    endCustomRecord(statusCode);
    LOG_DEBUG << "upload file part finished, part number = " << m_iPartNumber << ", resultCode = " << statusCode
              << "\n";

    if (error == QNetworkReply::NoError && statusCode <= kHighestAcceptedStatus) {
        // The next part is read once this reply, and the part it holds,
        // is gone: one part in memory at a time.
        connect(reply, &QObject::destroyed, this, &CHttpVexorUploadFileBase::continueUpload, Qt::QueuedConnection);
    } else {
        LOG_ERROR << "networkerror=" << errorText << "\n";
        // A 403 is answered with a fresh signature and a repeat of the same part, up to
        // kMaxPartRenewals times. The count belongs to the part, since continueUpload() resets it;
        // without the limit a store that keeps refusing would cause an endless loop.
        if (statusCode == kStatusForbidden && m_iPartRenewals < kMaxPartRenewals) {
            ++m_iPartRenewals;
            getNewSignaturePartUpload();
        } else {
            finish(false, QString::number(statusCode), errorText);
        }
    }
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::slot_PartFileUploadFinished" << "\n";
}

// Runs after a part was accepted and its reply destroyed, and picks the next part or the
// completion request. The cancel flag is checked by whichever step it calls.
void CHttpVexorUploadFileBase::continueUpload()
{
    LOG_DEBUG << "entry continueUpload" << "\n";
    // The part count is rounded up. A file of 250 bytes with parts of 100 gives 2 with 50 left
    // over, so 3 parts numbered 0 to 2; after part 2 the test below reads 3 >= 3 and the upload is
    // completed. A file of 200 bytes gives exactly 2.
    qint64 partCount = m_iFileSize / m_iPartSize;
    if (m_iFileSize % m_iPartSize != 0)
        ++partCount;
    if (m_iPartNumber + 1 >= partCount) {
        LOG_DEBUG << "All file parts upload finished!" << "\n";
        // Every part is read: a file that ends on a part boundary is still
        // open here.
        releaseLargeFile();
        completeLargeFileUpload();
        return;
    }
    ++m_iPartNumber;
    m_iPartRenewals = 0;
    LOG_DEBUG << "Upload file part number = " << m_iPartNumber << "\n";
    uploadPartFileRequest(m_strUploadUrl, m_strSignature, m_strExpires, m_strUploadId, m_strAccessId);
}

void CHttpVexorUploadFileBase::completeLargeFileUpload()
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::completeLargeFileUpload" << "\n";
    if (m_bCancel) {
        LOG_DEBUG << "uploadSession already exit!" << "\n";
        finishCancelledMultipart();
        return;
    }
    // Lists all part numbers sent, starting at 0: with m_iPartNumber at 2 the list is "0,1,2".
    QString partList = QStringLiteral("0");
    for (qint64 n = 1; n <= m_iPartNumber; ++n)
        partList += QLatin1Char(',') + QString::number(n);
    postFileServiceRequest(m_completeSession, serviceAddress(Completion), multipartBody() + QStringLiteral("&partNumbers=") + partList);
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::completeLargeFileUpload" << "\n";
}

// Handles the reply to the completion request. An accepted reply has to name the object in
// "objectId", whereas the store's answer to a single PUT uses "Key". From there the chain joins
// the same callback as the single PUT.
void CHttpVexorUploadFileBase::slot_CompleteRequestResult(QNetworkReply *pReply)
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::slot_CompleteRequestResult" << "\n";
    ServiceReply reply;
    if (takeServiceReply(pReply, reply)) {
        LOG_DEBUG << "complete file part finished, resultCode = " << reply.statusCode << "\n";
        if (reply.accepted) {
            const QString objectId = textMember(reply.body, "objectId");
            if (objectId.isEmpty()) {
                LOG_ERROR << "CHttpVexorUploadFileBase::slot_CompleteRequestResult(),ERROR,objectId is empty,result="
                          << reply.body << "\n";
                finish(false, QString::number(reply.statusCode), QStringLiteral("objectId is empty,result=") + reply.body);
            } else {
                LOG_INFO << "CHttpVexorUploadFileBase::slot_CompleteRequestResult() success,objectId=" << objectId
                         << "\n";
                m_strObjectId = objectId;
                vexorCallback(m_strRequestId, kFileTypeTemporary, objectId, m_iFileSize);
            }
        } else {
            finishNotAccepted(reply);
        }
    }
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::slot_CompleteRequestResult" << "\n";
}

// Asks for a new signature after the store refused a part. The part number stays as it is, so the
// handler can resend the refused part.
void CHttpVexorUploadFileBase::getNewSignaturePartUpload()
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::getNewSignaturePartUpload" << "\n";
    postFileServiceRequest(m_newSignatureSession, serviceAddress(NewSignature), multipartBody());
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::getNewSignaturePartUpload" << "\n";
}

// Takes over the renewed signature and expiry and sends the current part again. All of code 0, a
// signature and an expiry are required. A body that is not JSON leaves both texts empty and so
// fails the same check.
void CHttpVexorUploadFileBase::slot_getNewSigatureResult(QNetworkReply *pReply)
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::slot_getNewSigatureResult" << "\n";
    ServiceReply reply;
    if (takeServiceReply(pReply, reply)) {
        LOG_DEBUG << "getNewSignature finished, resultCode = " << reply.statusCode << "\n";
        if (reply.accepted) {
            Json::Value root;
            int code = 0;
            QString signature, expires;
            if (ContentJson::parse(reply.body, root)) {
                ContentJsonReader reader(root);
                code = reader.integer("code");
                signature = reader.text("signature");
                expires = reader.text("expires");
                if (!reader.ok()) {
                    // A reply of a kind the renewal cannot have is a refusal.
                    signature.clear();
                    // Clearing both texts turns a misshapen reply into the failure handled below,
                    // even if its code was read as 0.
                    expires.clear();
                }
            }
            if (code != 0 || signature.isEmpty() || expires.isEmpty()) {
                LOG_ERROR << "CHttpVexorUploadFileBase::slot_getNewSigatureResult(),ERROR,getNewSignature is failed,"
                             "result="
                          << reply.body << "\n";
                finish(false, QString::number(reply.statusCode),
                       QStringLiteral("getNewSignature is failed,result=") + QString::number(code));
            } else {
                LOG_INFO << "getNewSignature success" << "\n";
                m_strSignature = signature;
                m_strExpires = expires;
                uploadPartFileRequest(m_strUploadUrl, m_strSignature, m_strExpires, m_strUploadId, m_strAccessId);
            }
        } else {
            finishNotAccepted(reply);
        }
    }
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::slot_getNewSigatureResult" << "\n";
}

// Asks the service to drop the parts of a cancelled upload. It sends nothing without an upload id,
// while the part number is still 0, or when an abort is already on its way, so repeated calls are
// harmless.
void CHttpVexorUploadFileBase::abortMutiPartUpload()
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::abortMutiPartUpload" << "\n";
    if (!m_strUploadId.isEmpty() && m_iPartNumber > 0 && !m_bAbortInFlight) {
        // Set before the post so that release() sees it even when it is called straight from the
        // result signal that follows.
        m_bAbortInFlight = true;
        postFileServiceRequest(m_abortSession, serviceAddress(Abort), multipartBody());
    }
    LOG_DEBUG << "exit CHttpVexorUploadFileBase::abortMutiPartUpload" << "\n";
}

void CHttpVexorUploadFileBase::slot_abortRequestResult(QNetworkReply *pReply)
{
    LOG_DEBUG << "entry CHttpVexorUploadFileBase::slot_abortRequestResult" << "\n";
    ServiceReply reply;
    // Reads the reply directly instead of through takeServiceReply(): the transfer is already
    // cancelled at this point, and that method would treat the reply as one more step to end. The
    // outcome is only logged.
    readServiceReply(pReply, reply);
    LOG_DEBUG << "abort finished, resultCode = " << reply.statusCode << "\n";
    onAbortEnded();
}

// Reached from the abort's reply and from its expired login. The object deletes itself here only
// if release() was called in the meantime; otherwise the owner still holds it and will release it.
void CHttpVexorUploadFileBase::onAbortEnded()
{
    m_bAbortInFlight = false;
    if (m_bReleased)
        deleteLater();
}

// Takes the place of the normal handler when a session reports an expired login. A cancelled
// transfer ends as cancelled, including the abort of its parts; otherwise status 480 tells the
// owner why it failed.
void CHttpVexorUploadFileBase::onLoginExpired()
{
    LOG_ERROR << "CHttpVexorUploadFileBase,ERROR,login expired,session=" << m_strSessionID << "\n";
    if (m_bCancel)
        finishCancelledMultipart();
    else
        finish(false, QString::number(kStatusLoginExpired), QString());
}

// Ends the owner's use of the uploader, which then deletes itself, at once or after a pending
// abort. The owner must not delete it or use it after this call.
void CHttpVexorUploadFileBase::release()
{
    // The owner is gone or done: nothing more reaches it.
    disconnect(this, &CHttpVexorUploadFileBase::signal_RequestFinish, nullptr, nullptr);
    disconnect(this, &CHttpVexorUploadFileBase::signal_UpdateProgress, nullptr, nullptr);
    if (!m_bAbortInFlight) {
        deleteLater();
        return;
    }
    // The abort of a cancelled multipart upload is still on its way; going
    // now would drop it before it is sent and leave the parts stored. The
    // uploader goes when its reply (or its session's time-out) arrives, or
    // with the thread.
    LOG_DEBUG << "CHttpVexorUploadFileBase::release(),kept until the abort ends,session=" << m_strSessionID << "\n";
    m_bReleased = true;
    // The finished signal is emitted when the thread's event loop has stopped, so a queued call
    // would no longer be delivered. The direct connection runs deleteLater() in time, because Qt
    // still handles deferred deletions after that signal.
    connect(QThread::currentThread(), &QThread::finished, this, &QObject::deleteLater, Qt::DirectConnection);
}

QString CHttpVexorUploadFileBase::serviceAddress(ServiceRequest which) const
{
    // Address getters of each request: cloud file service, IM file service.
    using Getter = QString (*)();
    // Indexed by the ServiceRequest value, so the rows must stay in the order of that enum:
    // completion, abort, new signature, callback.
    static const struct {
        Getter cloud;
        Getter im;
    } kAddresses[] = {
        {&CUrlInfo::getCloudFileCompleteUploadMultiFileUrl, &CUrlInfo::getImFileCompleteUploadMultiFileUrl},
        {&CUrlInfo::getCloudFileAbortUploadMultiFileUrl, &CUrlInfo::getImFileAbortUploadMultiFileUrl},
        {&CUrlInfo::getCloudFileUpdateUploadMultiFileAuthUrl, &CUrlInfo::getImFileUpdateUploadMultiFileAuthUrl},
        {&CUrlInfo::getCloudVexorCloudVexorCallback, &CUrlInfo::getVexorCallbackUrl},
    };
    const auto &entry = kAddresses[which];
    // Any service kind other than the cloud one gets the IM address.
    return m_nCloudUpload == kCloudFileService ? entry.cloud() : entry.im();
}

// The form fields shared by the completion, abort and renewal requests; completion adds its list
// of part numbers.
QString CHttpVexorUploadFileBase::multipartBody() const
{
    return QStringLiteral("uploadId=") + m_strUploadId + QStringLiteral("&fileName=") + m_strFileName
           + QStringLiteral("&fileType=") + kFileTypeTemporary;
}

void CHttpVexorUploadFileBase::postFileServiceRequest(CHttpSession &session, const QString &url, const QString &body)
{
    const QNetworkRequest request = formRequest(url);
    beginHttpRecord(request.url().toString(), body);
    // Every value of these bodies is ASCII.
    session.post(request, QString::fromLatin1(body.toLatin1()));
}

// Common entry for handlers of service replies. False means that the transfer was cancelled and
// has been ended here, with the reply already disposed of, so the caller must simply return.
bool CHttpVexorUploadFileBase::takeServiceReply(QNetworkReply *pReply, ServiceReply &reply)
{
    if (m_bCancel) {
        pReply->deleteLater();
        LOG_DEBUG << "uploadSession already exit!" << "\n";
        finishCancelledMultipart();
        return false;
    }
    readServiceReply(pReply, reply);
    return true;
}

// Copies everything the handlers need into reply, then schedules the network reply for deletion.
// Callers work on the copy and must not touch pReply afterwards.
void CHttpVexorUploadFileBase::readServiceReply(QNetworkReply *pReply, ServiceReply &reply)
{
    reply.statusCode = statusCodeOf(pReply);
    reply.accepted = pReply->error() == QNetworkReply::NoError && reply.statusCode <= kHighestAcceptedStatus;
    reply.errorText = errorTextOf(pReply);
    reply.body = utf8Text(bodyOf(pReply));
    endCustomRecord(reply.statusCode);
    pReply->deleteLater();
}

void CHttpVexorUploadFileBase::finishNotAccepted(const ServiceReply &reply)
{
    LOG_ERROR << "networkerror=" << reply.errorText << "\n";
    finish(false, QString::number(reply.statusCode), reply.errorText);
}

// Returns one text member of a JSON object. Text that does not parse, a root that is no object and
// a member of the wrong kind all give an empty string, which the callers treat as a failed reply.
QString CHttpVexorUploadFileBase::textMember(const QString &body, const char *key)
{
    Json::Value root;
    if (!ContentJson::parse(body, root) || !root.isObject())
        return QString();
    ContentJsonReader reader(root);
    const QString text = reader.text(key);
    return reader.ok() ? text : QString();
}

// ---------------------------------------------------------------------------
// Helpers

void CHttpVexorUploadFileBase::finish(bool bSuccess, const QString &strHttpCode, const QString &strErrorMsg)
{
    releaseLargeFile();
    m_stallWatch.stop();
    if (m_bFinished) {
        LOG_DEBUG << "CHttpVexorUploadFileBase::finish(),result already reported,success=" << bSuccess
                  << ",httpcode=" << strHttpCode << "\n";
        return;
    }
    // Set before the signal is emitted, so that a call coming back from a receiver cannot report a
    // second result.
    m_bFinished = true;
    emit signal_RequestFinish(m_strSessionID, bSuccess, strHttpCode, strErrorMsg);
}

void CHttpVexorUploadFileBase::finishCancelledMultipart()
{
    // The order matters: finish() emits the result, and a receiver may call release() at once. The
    // abort must be marked as in flight by then, or the uploader would be deleted before the
    // request is sent.
    abortMutiPartUpload();
    finish(false, QString(), QString());
}

void CHttpVexorUploadFileBase::releaseLargeFile()
{
    if (!m_pLargeFile)
        return;
    m_pLargeFile->close();
    delete m_pLargeFile;
    // Resetting the pointer makes repeated calls harmless and lets readFilePart() open the file
    // again when it needs it.
    m_pLargeFile = nullptr;
}

// Starts a PUT for either kind of transfer and returns the reply, which the caller stores and
// connects to its own finished handler. The request is copied because extra settings are applied
// before it is handed to the access manager.
QNetworkReply *CHttpVexorUploadFileBase::startPut(const QNetworkRequest &source, QHttpMultiPart *multiPart)
{
    QNetworkRequest request = source;
    CReplyBounds::askForPlainBody(request);
    QNetworkReply *reply = m_pNetWorkAccessManager->put(request, multiPart);
    // The store answers with a small JSON text.
    CReplyBounds::guardJsonReply(reply);
    // The body must live as long as the reply that sends it. As its child it is deleted with the
    // reply, along with a file parented to it.
    multiPart->setParent(reply);
    connect(reply, &QNetworkReply::uploadProgress, this, &CHttpVexorUploadFileBase::slot_HttpProgress);
    m_stallWatch.watch(reply);
    return reply;
}

// Takes the finished reply out of its member and detaches it from this object. Returns null when
// the reply is already gone; the transfer has then been ended here and the caller just returns.
QNetworkReply *CHttpVexorUploadFileBase::takePutReply(QPointer<QNetworkReply> &held, const char *missingLog)
{
    QNetworkReply *reply = held;
    if (!reply) {
        LOG_ERROR << missingLog << "\n";
        finish(false, QString(), QString());
        return nullptr;
    }
    held = nullptr;
    // Removes all connections from the reply to this object. A handler that wants a later signal,
    // such as destroyed after a part, has to connect after this call.
    disconnect(reply, nullptr, this, nullptr);
    // Released when control is back in the event loop; read until then.
    reply->deleteLater();
    return reply;
}

// Gives up a running PUT without a result. The member is cleared and the signals are cut before
// the abort, because aborting emits finished at once and would otherwise run the handler.
void CHttpVexorUploadFileBase::dropReply(QPointer<QNetworkReply> &reply)
{
    QNetworkReply *held = reply;
    reply = nullptr;
    if (!held)
        return;
    disconnect(held, nullptr, this, nullptr);
    CConnectionEnder::abort(held);
    held->deleteLater();
}

QString CHttpVexorUploadFileBase::putErrorText(QNetworkReply *reply) const
{
    // When the stall watch has noted a stall, its text replaces the reply's own error text, so the
    // result names the stall as the cause.
    return m_stallWatch.hasStalled() ? m_stallWatch.stallText() : errorTextOf(reply);
}

QNetworkRequest CHttpVexorUploadFileBase::formRequest(const QString &url)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QString::fromLatin1(kFormContentType));
    return request;
}

// Opens the record of a service request. The start time is a single member also used by
// beginCustomRecord(), so each new record replaces the previous start.
void CHttpVexorUploadFileBase::beginHttpRecord(const QString &url, const QString &body)
{
    m_iStartTime = CMonitorFormat::nowMs();
    m_monitorData.setTime(CMonitorFormat::now());
    m_monitorData.setUrl(withoutQuery(url));
    m_monitorData.setRequestBody(body);
}

// Completes and stores the record of a service request. The error fields are filled only when the
// caller asks for it with withError.
void CHttpVexorUploadFileBase::endHttpRecord(QNetworkReply *pReply, int statusCode, qint64 bodySize, bool withError)
{
    const QString elapsed = QString::number(elapsedMs());
    m_monitorData.setElapsed(elapsed);
    m_monitorData.setLength(elapsed);
    m_monitorData.setResponseSize(QString::number(bodySize));
    m_monitorData.setStatusCode(QString::number(statusCode));
    if (withError) {
        m_monitorData.setErrorCode(QString::number(static_cast<int>(pReply->error())));
        m_monitorData.setErrorString(errorTextOf(pReply));
    }
    CMonitorLogHelper::instance()->addHttpRecord(m_monitorData);
    // The same record object is used for the next request, so an error left in it would show up in
    // a later, successful record.
    m_monitorData.resetErrorFields();
}

void CHttpVexorUploadFileBase::beginCustomRecord(const QString &url)
{
    m_iStartTime = CMonitorFormat::nowMs();
    m_customMonitorData.beginTransfer(QStringLiteral("QelFileUpload"), withoutQuery(url), m_iFileSize);
}

void CHttpVexorUploadFileBase::endCustomRecord(int statusCode)
{
    m_customMonitorData.endTransfer(-1, statusCode);
}

qint64 CHttpVexorUploadFileBase::elapsedMs() const
{
    return CMonitorFormat::nowMs() - m_iStartTime;
}
