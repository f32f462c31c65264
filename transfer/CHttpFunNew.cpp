// The media request worker: construction, the first request and its reply,
// results, cancellation and time-outs.

#include "transfer/CHttpFunNew.h"

#include "MonitorLog/CMonitorLogHelper.h"
#include "common/CPassportLoginServer.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "transfer/CConnectionEnder.h"
#include "transfer/CReplyBounds.h"
#include "transfer/TransferLogText.h"
#include "core/PercentEncoding.h"
#include "transfer/CTransferUrlPolicy.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QUrl>

// Runs one media transfer per object: a form POST asks the server first, and its reply decides
// what follows. sendFirstRequest builds the body and posts it; the session's finished signal leads
// to slot_sendSecondRequest, which sorts the reply into expired login, refusal, other failure or
// success and passes a success on to httpUpload or httpDownload. m_requestData, m_monitorData and
// m_pFirstReply carry the state between these steps. A result leaves through finish(), which lets
// one out and then deletes the object, while release() ends the transfer without a result.
const QString CHttpFunNew::kLoginExpiredStatus = QStringLiteral("480");
const QString CHttpFunNew::kDefaultHeadImage = QStringLiteral("Resources/images/FriendDetail/defaultHead.png");

namespace {

// The same status as kLoginExpiredStatus, as a number to compare with the reply; the text form
// goes into the result.
constexpr int kStatusLoginExpired = 480;
constexpr int kStatusServerRefused = 490;
const QString kReturnTagSuccess = QStringLiteral("s");
const QString kTimeFormat = QStringLiteral("yyyyMMddhhmmsszzz");

// Local time as 17 digits down to the millisecond: 14:07:09.012 on 5 March 2024 gives
// "20240305140709012".
QString nowText()
{
    return QDateTime::currentDateTime().toString(kTimeFormat);
}

// Removes each space character, inner ones too, so "a b " becomes "ab"; tabs and line breaks stay.
QString withoutBlanks(const QString &text)
{
    QString result = text;
    return result.remove(QLatin1Char(' '));
}

// "alice@host" gives "alice"; text without "@" comes back whole, and "@host" gives an empty
// string.
QString userPart(const QString &jid)
{
    const int at = jid.indexOf(QLatin1Char('@'));
    return at < 0 ? jid : jid.left(at);
}

// The part of the "TVRetCode" header after its last "_".
QString returnTag(QNetworkReply *reply)
{
    const QString code = QString::fromUtf8(reply->rawHeader("TVRetCode"));
    // "X_1_s" gives "s". Without any "_" lastIndexOf returns -1, so mid(0) keeps the whole code; a
    // missing header gives an empty tag, which slot_sendSecondRequest accepts like "s".
    return code.mid(code.lastIndexOf(QLatin1Char('_')) + 1);
}

bool isUpload(int type)
{
    return type == CHttpFunNew::UploadPermanent || type == CHttpFunNew::UploadForPeer
           || type == CHttpFunNew::UploadToCloud || type == CHttpFunNew::UploadToGroup;
}

// The types whose download address comes in the "Location" header of the first reply.
// DownloadCloudFile is in neither this group nor isUpload: its address is the url in the reply
// body, so callers test for it separately.
bool isLocatedDownload(int type)
{
    return type == CHttpFunNew::DownloadResume || type == CHttpFunNew::DownloadObject
           || type == CHttpFunNew::DownloadByRequestId || type == CHttpFunNew::DownloadWithSideFile;
}

} // namespace

CHttpFunNew::CHttpFunNew(QObject *parent)
    : QObject(parent)
{
    // Without a CommonData the manager stays unset here, and accessManager() creates one on first
    // use.
    if (CommonData *data = CommonFun::getCommonData())
        m_pNetWorkAccessManager = data->getNetworkAccessManager();
    m_QueryObjectIDTimer.setInterval(kFollowUpTimeoutMs);
    m_shareMucFileTimer.setInterval(kFollowUpTimeoutMs);
    connect(&m_firstReplyTimer, &QTimer::timeout, this, &CHttpFunNew::slot_FirstReplyDisconnect);
    connect(&m_QueryObjectIDTimer, &QTimer::timeout, this, &CHttpFunNew::slot_QueryObjectIDDisconnect);
    connect(&m_shareMucFileTimer, &QTimer::timeout, this, &CHttpFunNew::slot_ShareMucFileDisconnect);
    connect(&m_stallWatch, &CTransferStallWatch::stalled, this, &CHttpFunNew::slot_SecondReplyDisconnect);
    // The first session's reply chooses the next step, while the three follow-up sessions each
    // have a slot of their own. An expired login on any of the four ends in the same slot, where
    // finish() drops repeats.
    connect(&m_firstRequestSession, &CHttpSession::finished, this, &CHttpFunNew::slot_sendFileDownloadSecondRequest);
    connect(&m_firstRequestSession, &CHttpSession::loginExpired, this, &CHttpFunNew::slot_sessionLoginExpired);
    connect(&m_queryObjectIdSession, &CHttpSession::finished, this, &CHttpFunNew::slot_QueryObjectID);
    connect(&m_shareMucFileSession, &CHttpSession::finished, this, &CHttpFunNew::slot_ShareMucFileFinish);
    connect(&m_saveToCloudSession, &CHttpSession::finished, this, &CHttpFunNew::slot_SaveToCloudFinish);
    for (CHttpSession *session : {&m_queryObjectIdSession, &m_shareMucFileSession, &m_saveToCloudSession})
        connect(session, &CHttpSession::loginExpired, this, &CHttpFunNew::slot_sessionLoginExpired);
}

CHttpFunNew::~CHttpFunNew()
{
    delete m_pFile;
    m_pFile = nullptr;
}

// Reaches the two follow-up timers but not the sessions behind them, which have their own time-out
// in setFollowUpSessionTimeoutMs.
void CHttpFunNew::setFollowUpTimeoutMs(int ms)
{
    m_QueryObjectIDTimer.setInterval(ms);
    m_shareMucFileTimer.setInterval(ms);
}

void CHttpFunNew::setFollowUpSessionTimeoutMs(int ms)
{
    // The value is kept as well as applied to the three follow-up sessions; the session of the
    // first request is left as it is.
    m_followUpSessionTimeoutMs = ms;
    for (CHttpSession *session : {&m_queryObjectIdSession, &m_shareMucFileSession, &m_saveToCloudSession})
        session->setTimeout(ms);
}

QNetworkAccessManager *CHttpFunNew::accessManager()
{
    // The fallback manager is a child of this object and goes away with it, so replies it creates
    // must not be used after that.
    if (!m_pNetWorkAccessManager)
        m_pNetWorkAccessManager = new QNetworkAccessManager(this);
    return m_pNetWorkAccessManager;
}

// --- Parameters of the first request ---

QString CHttpFunNew::storageName(const HttpRequestData &data, bool dotWithoutSuffix)
{
    const QString hash = CommonFun::getSha1Hex(data.strFileName);
    // The hash comes from strFileName but the suffix from strFilePath, and suffix() takes what
    // follows the last dot: "/a/x.tar.gz" ends in ".gz". For a path without a suffix the flag
    // decides between "hash" and "hash.".
    const QString suffix = QFileInfo(data.strFilePath).suffix();
    if (suffix.isEmpty())
        return dotWithoutSuffix ? hash + QLatin1Char('.') : hash;
    return hash + QLatin1Char('.') + suffix;
}

QString CHttpFunNew::buildRequestParams(const HttpRequestData &data)
{
    // QMap keeps its keys sorted, so the pairs leave in alphabetical order whatever the order of
    // the inserts. DownloadObject with the id "a b" and no thumbnail gives
    // "fileName=...&fileType=permanent&isThumbnail=false&objectId=ab".
    QMap<QString, QString> params;
    const int type = data.iRequestType;
    const QString requestId = withoutBlanks(data.strRequestId);
    if (isUpload(type)) {
        const QString name = storageName(data, false);
        // Replaces the name in the member copy with the storage name. sendFirstRequest must
        // therefore store data in m_requestData before it calls this method, or the assignment
        // there would undo the change.
        m_requestData.strFileName = name;
        params.insert(QStringLiteral("fileName"), name);
        params.insert(QStringLiteral("fileSize"), data.strFileSize);
    } else if (type == DownloadResume || type == DownloadWithSideFile) {
        params.insert(QStringLiteral("fileName"), storageName(data, false));
        params.insert(QStringLiteral("requestId"), requestId);
    } else if (type == DownloadObject) {
        params.insert(QStringLiteral("objectId"), requestId);
        params.insert(QStringLiteral("fileName"), data.strFileName);
        params.insert(QStringLiteral("isThumbnail"), data.isThumbnail ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (type == DownloadByRequestId) {
        params.insert(QStringLiteral("fileName"), storageName(data, true));
        params.insert(QStringLiteral("requestId"), requestId);
        params.insert(QStringLiteral("isThumbnail"), data.isThumbnail ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (type == DownloadCloudFile) {
        params.insert(QStringLiteral("objectId"), data.strRequestId);
        params.insert(QStringLiteral("userId"), data.strCloudUserId);
    }

    // An empty body is the sign for a missing id; sendFirstRequest turns it into a failure before
    // anything is sent. An id made of spaces alone counts as missing.
    if (isLocatedDownload(type) && requestId.isEmpty())
        return QString();
    if (type == DownloadCloudFile && (requestId.isEmpty() || withoutBlanks(data.strCloudUserId).isEmpty()))
        return QString();

    // The second choice adds the file type and the parties or the chat position. A type that
    // matches no branch above still gets "fileType=permanent", so its body is not empty and the
    // type check in sendFirstRequest has to refuse it.
    if (type == UploadForPeer || type == UploadToCloud || type == UploadToGroup) {
        params.insert(QStringLiteral("fileType"), QStringLiteral("temporary"));
        params.insert(QStringLiteral("sender"), userPart(data.strSender));
        params.insert(QStringLiteral("receiver"), userPart(data.strReceiver));
    } else if (type == DownloadResume || type == DownloadByRequestId || type == DownloadWithSideFile) {
        params.insert(QStringLiteral("fileType"), QStringLiteral("temporary"));
        params.insert(QStringLiteral("sessionId"), data.strChatSessionId);
        params.insert(QStringLiteral("sequence"), data.strSequenceId);
    } else if (type != DownloadCloudFile) {
        params.insert(QStringLiteral("fileType"), QStringLiteral("permanent"));
    }

    QStringList pairs;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        // The file name is the one value that is percent-encoded; the others go into the body
        // unchanged.
        const QString value = it.key() == QLatin1String("fileName") ? PercentEncoding::encoded(it.value()) : it.value();
        pairs << it.key() + QLatin1Char('=') + value;
    }
    return pairs.join(QLatin1Char('&'));
}

// --- First request and reply ---

void CHttpFunNew::sendFirstRequest(const HttpRequestData &data)
{
    m_requestData = data;
    const int type = data.iRequestType;
    QNetworkRequest request(QUrl(data.strUrl, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    const QString body = buildRequestParams(data);
    // Both refusals come before the monitor record is started, so a refused request leaves no
    // record, just a result.
    if (body.isEmpty()) {
        fail(QStringLiteral("error Parameter!"));
        return;
    }
    // Types without a second step would never report: they are refused.
    if (!isUpload(type) && !isLocatedDownload(type) && type != DownloadCloudFile) {
        LOG_ERROR << "CHttpFunNew::sendFirstRequest(),ERROR,request type without a transfer,type=" << type << "\n";
        fail(QStringLiteral("error type!"));
        return;
    }
    m_iStartTime = QDateTime::currentMSecsSinceEpoch();
    m_monitorData = CMonitorHttpData();
    m_monitorData.setTime(nowText());
    m_monitorData.setUrl(CHttpSession::urlForLog(request.url()));
    m_monitorData.setRequestBody(body);

    // Stays null until the session delivers the reply, so a cancel in between finds no first reply
    // to abort.
    m_pFirstReply = nullptr;
    CommonData *context = CommonFun::getCommonData();
    m_firstRequestSession.setQueueEnabled(true);
    // Without a CommonData the request goes out without the authorisation that
    // makeAuthorizedRequest adds.
    m_firstRequestSession.post(context ? context->makeAuthorizedRequest(request) : request, body);
}

void CHttpFunNew::slot_sendFileDownloadSecondRequest(QNetworkReply *pReply)
{
    m_pFirstReply = pReply;
    slot_sendSecondRequest();
}

void CHttpFunNew::slot_sendSecondRequest()
{
    // With no reply to judge, the object goes away without sending a result.
    if (!m_pFirstReply) {
        release();
        return;
    }
    m_firstReplyTimer.stop();
    // A cancelled transfer ends here without a result, and its reply is neither read nor recorded.
    if (m_bCancel) {
        releaseReply(m_pFirstReply);
        release();
        return;
    }
    // A reply without an HTTP status, as after a failed connection, gives 0 here and reaches the
    // general failure at the end through its network error.
    const int status = m_pFirstReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body can be read from the reply once, and the reply is released before the later steps,
    // so everything needed from it is copied out first.
    const QByteArray bytes = m_pFirstReply->readAll();
    const QString statusText = QString::number(status);
    const QNetworkReply::NetworkError error = m_pFirstReply->error();
    const QString tag = returnTag(m_pFirstReply);
    const QString retMsg = TransferLogText::withoutQueries(QString::fromUtf8(m_pFirstReply->rawHeader("TVRetMsg")));

    const QString elapsed = QString::number(QDateTime::currentMSecsSinceEpoch() - m_iStartTime);
    m_monitorData.setElapsed(elapsed);
    m_monitorData.setLength(elapsed);
    m_monitorData.setResponseSize(QString::number(bytes.size()));
    m_monitorData.setStatusCode(statusText);
    if (error != QNetworkReply::NoError) {
        m_monitorData.setErrorCode(QString::number(int(error)));
        m_monitorData.setErrorString(CReplyBounds::errorText(m_pFirstReply));
    }

    // Qt reports a 4xx status as a network error too, so 480 and 490 must be tested before the
    // error check, or both would end in the general failure.
    if (status == kStatusLoginExpired) {
        handOverMonitorRecord();
        releaseReply(m_pFirstReply);
        loginExpired();
        return;
    }
    if (status == kStatusServerRefused) {
        // Built before releaseReply, which sets the pointer to null; errorText needs the reply.
        const QString text = CReplyBounds::errorText(m_pFirstReply) + QLatin1Char(';') + retMsg;
        LOG_ERROR << "HttpFunNew::slot_sendSecondRequest() error:" << retMsg << " HttpCode=" << statusText << "\n";
        releaseReply(m_pFirstReply);
        handOverMonitorRecord();
        fail(text, statusText);
        return;
    }
    // Success takes both conditions: a 200 whose TVRetCode ends in "_f" falls through to the
    // general failure, and its result then carries "200" as status.
    if (error == QNetworkReply::NoError && (tag == kReturnTagSuccess || tag.isEmpty())) {
        HttpResponseData result = baseResult();
        result.fromUploadReplyJson(QTextCodec::codecForName("UTF8")->toUnicode(bytes));
        // The server can refuse inside a good HTTP reply. The result then carries the body's code
        // instead of the HTTP status, and the code is appended to the message: "denied" with code
        // 7 becomes "denied7".
        if (result.code != 0) {
            result.strHttpCode = QString::number(result.code);
            result.strErrorMsg += QString::number(result.code);
            result.strFilePath = m_filePath;
            LOG_ERROR << "QEL response code is " << result.strErrorMsg << " code=" << result.code << "\n";
            m_monitorData.setResCode(QString::number(result.code));
            m_monitorData.setErrorString(result.strErrorMsg);
            releaseReply(m_pFirstReply);
            handOverMonitorRecord();
            finish(result);
            return;
        }
        m_requestId = result.rootRequestId;
        const int type = m_requestData.iRequestType;
        if (isUpload(type)) {
            releaseReply(m_pFirstReply);
            handOverMonitorRecord();
            httpUpload(result);
            return;
        }
        QString address;
        if (isLocatedDownload(type)) {
            // The loop runs on after a match, so the last "Location" wins; the comparison is
            // case-sensitive.
            for (const QNetworkReply::RawHeaderPair &pair : m_pFirstReply->rawHeaderPairs()) {
                if (pair.first == "Location")
                    address = QString::fromUtf8(pair.second);
            }
        } else {
            address = result.url;
        }
        releaseReply(m_pFirstReply);
        if (address.isEmpty()) {
            if (isLocatedDownload(type))
                LOG_ERROR << "Null RedirectUrl " << "\n";
            handOverMonitorRecord();
            // The reply itself succeeded, so this 404 is set here to give the requester a failing
            // status.
            fail(QStringLiteral("Null Url"), QStringLiteral("404"));
            return;
        }
        // An address handed out by the server must be a web address.
        if (!CTransferUrlPolicy::isWebAddress(address)) {
            LOG_ERROR << "CHttpFunNew::slot_sendSecondRequest(),ERROR,download address is no web address,url="
                      << CHttpSession::urlForLog(QUrl(address)) << "\n";
            handOverMonitorRecord();
            fail(QStringLiteral("Invalid Url"), QStringLiteral("404"));
            return;
        }
        handOverMonitorRecord();
        httpDownload(address);
        return;
    }

    HttpResponseData result = baseResult();
    result.strErrorMsg = CReplyBounds::errorText(m_pFirstReply) + QLatin1Char(';') + retMsg;
    result.strHttpCode = statusText;
    result.strFilePath = m_filePath;
    // Hands the request id back in fileUrl, so the requester of this type finds it in the failed
    // result.
    if (m_requestData.iRequestType == DownloadByRequestId)
        result.fileUrl = m_requestData.strRequestId;
    LOG_ERROR << "HttpFunNew::slot_sendSecondRequest() error:" << retMsg << " HttpCode=" << statusText << "\n";
    releaseReply(m_pFirstReply);
    handOverMonitorRecord();
    finish(result);
}

// --- Results, cancellation and time-outs ---

HttpResponseData CHttpFunNew::baseResult() const
{
    // Copies the session id and both tags, by which a requester can match the result to its
    // request.
    HttpResponseData result;
    result.strSessionId = m_requestData.strSessionId;
    result.iTag = m_requestData.iTag;
    result.strTag = m_requestData.strTag;
    return result;
}

void CHttpFunNew::finish(const HttpResponseData &result)
{
    // The first result wins. The flag is set at once, not when the queued call runs, so a second
    // failure in between is dropped. If the object is destroyed before that, Qt discards the call,
    // as this is its context.
    if (m_bFinished)
        return;
    m_stallWatch.stop();
    m_QueryObjectIDTimer.stop();
    m_shareMucFileTimer.stop();
    m_bFinished = true;
    // The result always arrives after the call that started the transfer
    // has returned, also when it fails at once.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            emit signal_httpRequestFinished(result);
            // Deleted after the signal, and by deleteLater, so receivers still find a living
            // sender.
            deleteLater();
        },
        Qt::QueuedConnection);
}

void CHttpFunNew::fail(const QString &errorMsg, const QString &httpCode)
{
    HttpResponseData result = baseResult();
    result.strErrorMsg = errorMsg;
    result.strHttpCode = httpCode;
    result.strFilePath = m_filePath;
    finish(result);
}

// For a 480 seen in the first reply: the passport service is told before the common slot reports
// the result. A session that flags the expiry itself goes straight to that slot, without
// UserOverdue() from here.
void CHttpFunNew::loginExpired()
{
    CommonData *context = CommonFun::getCommonData();
    if (CPassportLoginServer *passport = context ? context->getPassportLoginServer() : nullptr)
        passport->UserOverdue();
    slot_sessionLoginExpired();
}

void CHttpFunNew::slot_sessionLoginExpired()
{
    LOG_ERROR << "CHttpFunNew,ERROR,login expired,id=" << m_requestData.strSessionId << "\n";
    // The requester waits for one result: the expired login is one.
    fail(QStringLiteral("login expired"), kLoginExpiredStatus);
}

// The silent counterpart of finish(): the same timers stop and the flag is set, so a later
// finish() does nothing, but no signal is queued.
void CHttpFunNew::release()
{
    m_stallWatch.stop();
    m_QueryObjectIDTimer.stop();
    m_shareMucFileTimer.stop();
    m_bFinished = true;
    deleteLater();
}

// Takes the pointer by reference so that the caller's member becomes null and a later cancel or
// time-out cannot reach the dying reply. deleteLater is needed because this can run inside a
// signal of that reply.
void CHttpFunNew::releaseReply(QNetworkReply *&reply)
{
    if (reply)
        reply->deleteLater();
    reply = nullptr;
}

void CHttpFunNew::handOverMonitorRecord()
{
    CMonitorLogHelper::instance()->addHttpRecord(m_monitorData);
    // The record object is kept for the later steps of the transfer, so the errors of this step
    // are cleared and do not show up in the next record.
    m_monitorData.resetErrorFields();
}

void CHttpFunNew::slot_CancelFileTransfer(QString strID)
{
    // Acts on its own session id and ignores the rest, so one cancel signal can serve several
    // transfers.
    if (strID != m_requestData.strSessionId)
        return;
    // Set before the aborts: abort() can emit finished at once, and slot_sendSecondRequest must
    // already see the flag to end without a result.
    m_bCancel = true;
    if (m_pFirstReply)
        m_pFirstReply->abort();
    CConnectionEnder::abort(m_pSecondReply);
    m_queryObjectIdSession.abort();
}

void CHttpFunNew::slot_FirstReplyDisconnect()
{
    LOG_DEBUG << "FirstReplyTimeOut" << "\n";
    // A QTimer repeats by default; stopping it keeps the time-out from firing again while the
    // abort takes effect.
    m_firstReplyTimer.stop();
    CConnectionEnder::abort(m_pFirstReply);
}

void CHttpFunNew::slot_SecondReplyDisconnect()
{
    // The watch is stopped first so that it cannot report the same stall again. No result is sent
    // from here; the slot just ends the connection.
    m_stallWatch.stop();
    CConnectionEnder::abort(m_pSecondReply);
}
