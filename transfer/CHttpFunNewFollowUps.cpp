// The media request worker's follow-ups after an upload: the storage
// callback, the object-id query, the share to a group and the save to cloud.

#include "transfer/CHttpFunNew.h"

#include "MonitorLog/CMonitorLogHelper.h"
#include "common/CPassportLoginServer.h"
#include "common/CUrlInfo.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "transfer/CReplyBounds.h"
#include "transfer/TransferLogText.h"
#include "core/ContentJson.h"
#include "core/PercentEncoding.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QUrl>

namespace {

constexpr int kStatusOk = 200;
// A 302 makes the object-id and save-to-cloud slots call ManualRefreshAuthID. The follow-up is not
// sent again and still ends as a failure.
constexpr int kStatusFound = 302;
constexpr int kStatusHttpError = 400;
constexpr int kStatusLoginExpired = 480;
constexpr int kStatusServerRefused = 490;

// Null when there is no common data, so callers test the result before using it.
CPassportLoginServer *passport()
{
    CommonData *context = CommonFun::getCommonData();
    return context ? context->getPassportLoginServer() : nullptr;
}

// The reply body's top-level members; an object that is empty when the body
// is no JSON object.
Json::Value bodyObject(const QString &body)
{
    // Callers look members up on the result without checking its kind. That needs an object,
    // because a keyed lookup on a JSON array or number is an error in JsonCpp.
    Json::Value root;
    if (!ContentJson::parse(body, root) || !root.isObject())
        return Json::Value(Json::objectValue);
    return root;
}

// "code" as a whole number; 0 when missing; a member of another kind reads
// as -1, so it never passes for success.
int codeOf(const Json::Value &root)
{
    // The null default makes a missing member and an explicit JSON null look the same, so both
    // give 0. By contrast {"code":"0"} is a string and gives -1.
    const Json::Value code = root.get("code", Json::Value());
    if (code.isNull())
        return 0;
    if (code.isInt())
        return code.asInt();
    return -1;
}

// A missing member and one that is not a string both give an empty text, so a numeric id is not
// converted.
QString textMember(const Json::Value &root, const char *key)
{
    const Json::Value value = root.get(key, Json::Value());
    return value.isString() ? QString::fromStdString(value.asString()) : QString();
}

} // namespace

// The start time and the monitor record are members shared by all follow-ups, and each call here
// overwrites them. The record of an earlier exchange must therefore be handed over before the next
// post.
void CHttpFunNew::postFollowUp(CHttpSession &session, const QString &url, const QString &body)
{
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // readFollowUpReply subtracts this from the current time to get the elapsed milliseconds.
    m_iStartTime = QDateTime::currentMSecsSinceEpoch();
    // Starting from an empty record keeps the status and error fields of an earlier request out of
    // this one.
    m_monitorData = CMonitorHttpData();
    m_monitorData.setTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    m_monitorData.setUrl(CHttpSession::urlForLog(request.url()));
    m_monitorData.setRequestBody(body);
    CommonData *context = CommonFun::getCommonData();
    // The passport authorisation is added by the common data object; without one the request goes
    // out as built above.
    session.post(context ? context->makeAuthorizedRequest(request) : request, body);
}

// Reads the body out of the reply, so it can be called only once per reply. It leaves the reply
// alive: the calling slot still has to release it. A null reply gives status 0, error 0 and empty
// texts and leaves the monitor record as it was, so callers can't take error 0 alone for success.
CHttpFunNew::FollowUpReply CHttpFunNew::readFollowUpReply(QNetworkReply *reply, bool errorFieldsAtHttpError)
{
    FollowUpReply out;
    if (!reply)
        return out;
    // Without a response head the attribute is invalid and reads as 0, which matches none of the
    // status constants.
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    out.error = int(reply->error());
    out.errorString = CReplyBounds::errorText(reply);
    // An aborted reply is already closed, and reading a closed device only gives a Qt warning.
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    out.body = QTextCodec::codecForName("UTF8")->toUnicode(bytes);
    out.retMsg = TransferLogText::withoutQueries(QString::fromUtf8(reply->rawHeader("TVRetMsg")));
    const QString elapsed = QString::number(QDateTime::currentMSecsSinceEpoch() - m_iStartTime);
    m_monitorData.setElapsed(elapsed);
    m_monitorData.setLength(elapsed);
    m_monitorData.setResponseSize(QString::number(bytes.size()));
    m_monitorData.setStatusCode(QString::number(out.status));
    // The flag picks what counts as an error for the record: an HTTP status of 400 or more, or any
    // network error. For example, a request cut off before a response head has status 0 and a
    // non-zero error, so its error fields are recorded only when the flag is false.
    const bool errorFields = errorFieldsAtHttpError ? out.status >= kStatusHttpError : out.error != 0;
    if (errorFields) {
        m_monitorData.setErrorCode(QString::number(out.error));
        m_monitorData.setErrorString(out.errorString);
    }
    return out;
}

// --- Object-id query ---

void CHttpFunNew::queryObjectID(const QString &requestID)
{
    Q_UNUSED(requestID)
    postFollowUp(m_queryObjectIdSession, CUrlInfo::getImFileQueryObjectIdUrl(),
                 QStringLiteral("requestId=") + m_requestId);
    // The timer runs from the post until slot_QueryObjectID or slot_QueryObjectIDDisconnect stops
    // it.
    m_QueryObjectIDTimer.start();
    LOG_INFO << "CHttpFunNew::queryObjectID(),m_QueryObjectIDTimer start." << "\n";
}

void CHttpFunNew::slot_QueryObjectID(QNetworkReply *pReply)
{
    m_QueryObjectIDTimer.stop();
    const FollowUpReply reply = readFollowUpReply(pReply, true);
    if (reply.status == kStatusFound) {
        if (CPassportLoginServer *login = passport())
            login->ManualRefreshAuthID();
    }
    // Handing the record over before the status is judged gives every outcome below exactly one
    // record. It has to come after readFollowUpReply, which fills in the status, size and errors.
    handOverMonitorRecord();
    if (pReply)
        pReply->deleteLater();
    // loginExpired() reports the failure itself, so the slot must return without reaching
    // finish().
    if (reply.status == kStatusLoginExpired) {
        loginExpired();
        return;
    }
    HttpResponseData result = baseResult();
    // For a 490 the explanation comes in the TVRetMsg header, so that text is joined to the error
    // string and the status is passed on in strHttpCode.
    if (reply.status == kStatusServerRefused) {
        result.strErrorMsg = reply.errorString + QLatin1Char(';') + reply.retMsg;
        result.strHttpCode = QString::number(kStatusServerRefused);
        result.strFilePath = m_filePath;
        LOG_ERROR << "HttpFunNew::slot_sendSecondRequest() error:" << reply.retMsg << " HttpCode=" << result.strHttpCode
                  << "\n";
        finish(result);
        return;
    }
    // Both tests are needed: a connection can break after a 200 head has arrived, leaving a
    // partial body.
    if (reply.status == kStatusOk && reply.error == 0) {
        const Json::Value root = bodyObject(reply.body);
        const int code = codeOf(root);
        if (code == 0) {
            result.fileId = textMember(root, "objectId");
            LOG_INFO << "HttpFunNew::slot_QueryObjectID(),success." << "\n";
        } else {
            result.strErrorMsg = QStringLiteral("Server Error,code:") + QString::number(code);
            result.strFilePath = m_filePath;
            LOG_ERROR << "HttpFunNew::slot_QueryObjectID(), failed. errorCode=" << code << "\n";
        }
    } else {
        result.strErrorMsg = reply.errorString + QStringLiteral(",code:") + QString::number(reply.status);
        result.strFilePath = m_filePath;
        LOG_ERROR << "HttpFunNew::slot_QueryObjectID(), failed. errorCode=" << reply.status << "\n";
    }
    finish(result);
}

// Only ends the timer and the session; it emits no result and hands over no record itself.
void CHttpFunNew::slot_QueryObjectIDDisconnect()
{
    m_QueryObjectIDTimer.stop();
    m_queryObjectIdSession.abort();
}

// --- Storage callback ---

void CHttpFunNew::vexorCallback(const QString &requestId, const QString &fileType, const QString &objectId,
                                qint64 fileSize)
{
    // The session is a child of the worker and is destroyed with it at the latest. The time-out
    // and both connections are set before the post so that they already hold for this request.
    m_pCallbackSession = new CHttpSession(this);
    m_pCallbackSession->setTimeout(m_followUpSessionTimeoutMs);
    connect(m_pCallbackSession, &CHttpSession::finished, this, &CHttpFunNew::slot_vexorCallbackFinished);
    connect(m_pCallbackSession, &CHttpSession::loginExpired, this, &CHttpFunNew::slot_sessionLoginExpired);
    postFollowUp(*m_pCallbackSession, CUrlInfo::getVexorCallbackUrl(),
                 QStringLiteral("requestId=") + requestId + QStringLiteral("&fileType=") + fileType
                     + QStringLiteral("&objectId=") + PercentEncoding::encoded(objectId) + QStringLiteral("&fileSize=")
                     + QString::number(fileSize));
}

void CHttpFunNew::slot_vexorCallbackFinished(QNetworkReply *pReply)
{
    const FollowUpReply reply = readFollowUpReply(pReply, false);
    // Taken before the reply is released, because the failure text further down still needs the
    // address.
    const QString url = pReply ? CHttpSession::urlForLog(pReply->url()) : QString();
    handOverMonitorRecord();
    if (pReply)
        pReply->deleteLater();
    // Success needs the HTTP status, the network error and the "code" in the body to agree. The
    // slot then passes on to emitRequestFinished instead of calling finish() here.
    if (reply.status == kStatusOk && reply.error == 0 && codeOf(bodyObject(reply.body)) == 0) {
        bool ok = false;
        // A size text that is not a whole number, such as "12a", is passed on as 0.
        const qint64 size = m_requestData.strFileSize.toLongLong(&ok);
        emitRequestFinished(m_requestData.strSessionId, m_requestId, m_objectId, m_requestData.iRequestType,
                            ok ? size : 0);
        return;
    }
    if (reply.status == kStatusLoginExpired) {
        loginExpired();
        return;
    }
    const QString text = QStringLiteral("vexor callback error,url=") + url;
    m_customMonitorData.addParam(QStringLiteral("ErrorInfo"), text, CMonitorCustomData::kTypeText);
    CMonitorLogHelper::instance()->addCustomRecord(m_customMonitorData);
    // The custom record is a member, so it is emptied after being added; otherwise this text would
    // go along with the next record.
    m_customMonitorData.clearFields();
    LOG_ERROR << "HttpFunNew::slot_uploadFinished error,code=" << reply.status << ",errorMsg=" << text << "\n";
    fail(text);
}

// --- Share to a group ---

void CHttpFunNew::ShareMucFile(const QString &requestId)
{
    // The name is empty for an empty path and for one ending in a slash, such as "/tmp/". The
    // share then fails before anything is posted.
    const QString fileName = QFileInfo(m_requestData.strFilePath).fileName();
    if (fileName.isEmpty()) {
        fail(QStringLiteral("文件名错误"));
        return;
    }
    // QMap iterates in key order, so the body always reads fileName, fileSize, groupId, requestId,
    // whatever the order here.
    const QMap<QString, QString> params = {
        {QStringLiteral("requestId"), requestId},
        {QStringLiteral("fileName"), fileName},
        {QStringLiteral("groupId"), m_requestData.strReceiver},
        {QStringLiteral("fileSize"), m_requestData.strFileSize},
    };
    QStringList pairs;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it)
        pairs << it.key() + QLatin1Char('=') + PercentEncoding::encoded(it.value());
    // The share address comes from the service-address settings like every
    // other, never from a file in the working folder.
    postFollowUp(m_shareMucFileSession, CUrlInfo::getSharefileupTheurl(),
                 QString::fromLatin1(pairs.join(QLatin1Char('&')).toLatin1()));
    m_shareMucFileTimer.start();
    LOG_INFO << "CHttpFunNew::ShareMucFile(),m_QueryObjectIDTimer start." << "\n";
}

void CHttpFunNew::slot_ShareMucFileFinish(QNetworkReply *pReply)
{
    m_shareMucFileTimer.stop();
    const QString code = pReply ? QString::fromUtf8(pReply->rawHeader("TVRetCode")) : QString();
    // Takes the text after the last underscore: "abc_s" gives "s". Without an underscore
    // lastIndexOf returns -1, so mid(0) keeps the whole text, and a missing header gives an empty
    // tag.
    const QString tag = code.mid(code.lastIndexOf(QLatin1Char('_')) + 1);
    const FollowUpReply reply = readFollowUpReply(pReply, false);
    handOverMonitorRecord();
    if (pReply)
        pReply->deleteLater();

    HttpResponseData result = baseResult();
    const Json::Value root = bodyObject(reply.body);
    const QString fileId = textMember(root, "fileId");
    // Stays empty unless the body has a file id, so a reply with code 0 but no "fileId" never
    // equals "0" below and counts as a failure.
    QString serverCode;
    if (!fileId.isEmpty()) {
        serverCode = QString::number(codeOf(root));
        result.shareFileId = fileId;
    }
    if (reply.error == 0 && (tag == QLatin1String("s") || tag.isEmpty()) && serverCode == QLatin1String("0")) {
        // The result's fileId is the request id of the upload; the id the server gave the shared
        // file travels separately in shareFileId.
        result.fileId = m_requestId;
        LOG_INFO << "HttpFunNew::slot_QueryObjectID(), success." << "\n";
    } else {
        result.strErrorMsg = reply.errorString + QLatin1Char(';') + reply.retMsg + serverCode;
        result.strFilePath = m_filePath;
        LOG_ERROR << "HttpFunNew::slot_QueryObjectID failed error " << result.strErrorMsg << "\n";
    }
    finish(result);
}

void CHttpFunNew::slot_ShareMucFileDisconnect()
{
    LOG_DEBUG << "SecondReplyTimeOut" << "\n";
    m_shareMucFileTimer.stop();
    m_shareMucFileSession.abort();
}

// --- Save to cloud ---

void CHttpFunNew::SaveToCloud(const QString &requestId)
{
    // No worker timer is started for this follow-up, unlike the object-id query and the share; its
    // time limit is left to the session.
    const QString body = QStringLiteral("folderId=") + m_requestData.strFolderId + QStringLiteral("&userId=")
                         + m_requestData.strCloudUserId + QStringLiteral("&requestId=") + requestId
                         + QStringLiteral("&fileName=")
                         + PercentEncoding::encoded(QFileInfo(m_requestData.strFilePath).fileName());
    postFollowUp(m_saveToCloudSession, CUrlInfo::getCloudSaveofflinefiletopan(),
                 QString::fromLatin1(body.toLatin1()));
}

void CHttpFunNew::slot_SaveToCloudFinish(QNetworkReply *pReply)
{
    HttpResponseData result = baseResult();
    const FollowUpReply reply = readFollowUpReply(pReply, false);
    if (pReply)
        pReply->deleteLater();
    // The record is handed over separately on this path because the slot returns before the common
    // hand-over at its end.
    if (reply.status == kStatusLoginExpired) {
        handOverMonitorRecord();
        loginExpired();
        return;
    }
    if (reply.status == kStatusOk) {
        // Fills the result from the body, including the code tested next. The file id and size are
        // set after it so that the request's own values win.
        result.fromUploadReplyJson(reply.body);
        if (result.code == 0) {
            LOG_INFO << "HttpFunNew::slot_uploadFinished(),success:" << "length=" << reply.body.size() << "\n";
            result.fileId = m_requestId;
            result.strFileSize = m_requestData.strFileSize;
        } else {
            result.strErrorMsg = QStringLiteral("errorString=") + reply.errorString + QStringLiteral(" result=")
                                 + TransferLogText::withoutQueries(reply.body);
            result.strFilePath = m_filePath;
            result.strHttpCode = QString::number(result.code);
            LOG_ERROR << "HttpFunNew::slot_uploadFinished error:" << "code=" << result.code << "\n";
            // The code and text from the body are added while the record is still here, which is
            // why this slot hands it over last.
            m_monitorData.setResCode(QString::number(result.code));
            m_monitorData.setErrorString(result.strErrorMsg);
        }
    } else {
        if (reply.status == kStatusFound) {
            if (CPassportLoginServer *login = passport())
                login->ManualRefreshAuthID();
        }
        if (reply.status == kStatusServerRefused)
            result.strHttpCode = QString::number(kStatusServerRefused);
        result.strErrorMsg = QStringLiteral("http error,code=") + QString::number(reply.status);
        result.strFilePath = m_filePath;
        LOG_ERROR << "HttpFunNew::slot_uploadFinished,http error!" << "\n";
    }
    handOverMonitorRecord();
    finish(result);
}
