/*
 * Sends a file to storage and then registers it with a group, as one transfer with one session id.
 * ProcessRequest() starts the storage upload, slot_RequestFinish() takes its outcome and, on
 * success, has ShareMucFile() post the share request; slot_ShareMucFileFinish() judges the reply.
 * The request id links the two stages: it is read from the uploader, sent in the share request and
 * reported as the text of the result. Results leave through report(), and the share request is
 * recorded for monitoring along the way.
 */
#include "transfer/CShareFileUpLoad.h"

#include "MonitorLog/CMonitorLogHelper.h"
#include "common/CUrlInfo.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/ContentJson.h"
#include "core/ContentJsonReader.h"
#include "core/PercentEncoding.h"
#include "transfer/CDownloadTransfer.h"
#include "transfer/CHttpVexorUploadFileBase.h"
#include "transfer/CReplyBounds.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CUploadTransfer.h"

#include <QDateTime>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextCodec>
#include <QUrl>

#include <json/json.h>

namespace {

// Null when there is no common data or it holds no such object, so callers test the result before
// using it.
CPassportLoginServer *passportObject()
{
    CommonData *data = CommonFun::getCommonData();
    return data ? data->getPassportLoginServer() : nullptr;
}

} // namespace

CShareFileUpLoad::CShareFileUpLoad(QString strSessionID)
    : HttpFileTransNetWorkInterface(strSessionID)
    , m_strSessionID(std::move(strSessionID))
{
    connect(&m_httpSession, &CHttpSession::finished, this, &CShareFileUpLoad::slot_ShareMucFileFinish);
    // A share reply flagged as an expired login ends the transfer too.
    connect(&m_httpSession, &CHttpSession::loginExpired, this,
            [this]() { report(false, CDownloadTransfer::kLoginExpiredStatus, QString()); });
}

CShareFileUpLoad::~CShareFileUpLoad()
{
    // An uploader is still held here only if slot_RequestFinish() has not taken it; that slot
    // clears the member before releasing, so there is no second release.
    if (m_pUploadFileBase)
        m_pUploadFileBase->release();
}

void CShareFileUpLoad::SetRequestData(UpLoadRequestData data)
{
    m_requestData = data;
}

void CShareFileUpLoad::SetNetWorkAccessManager(QNetworkAccessManager *pManager)
{
    m_pNetWorkAccessManager = pManager;
}

void CShareFileUpLoad::setRequestTimeout(int ms)
{
    m_httpSession.setTimeout(ms);
}

void CShareFileUpLoad::ProcessRequest()
{
    LOG_DEBUG << "ProcessRequest" << "\n";
    // Without an access manager no upload starts, so the failure is reported from here, with empty
    // status and text; otherwise the listener would wait for a result that never comes.
    if (!m_pNetWorkAccessManager) {
        LOG_ERROR << "CShareFileUpLoad::m_pNetWorkAccessManager null" << "\n";
        report(false, QString(), QString());
        return;
    }
    // The session id given here is the one slot_HttpProgress() and slot_RequestFinish() compare
    // against; signals carrying another id are ignored.
    m_pUploadFileBase = CUploadTransfer::startUpload(this, m_strSessionID, m_pNetWorkAccessManager, m_requestData);
    LOG_DEBUG << "ProcessRequest end" << "\n";
}

void CShareFileUpLoad::CancelRequest(bool bIsDeleteFile)
{
    Q_UNUSED(bIsDeleteFile);
    // Reaches the storage stage only: once slot_RequestFinish() has cleared the member, there is
    // no uploader left to hand over.
    CUploadTransfer::cancelUpload(m_pUploadFileBase);
}

int CShareFileUpLoad::GetRequestType()
{
    return kRequestType;
}

QString CShareFileUpLoad::GetFilePath()
{
    return m_requestData.strFilePath;
}

qint64 CShareFileUpLoad::GetFileSize()
{
    return m_requestData.iFileSize;
}

void CShareFileUpLoad::slot_HttpProgress(QString strSession, qlonglong iDone, qlonglong iTotal)
{
    // The uploader's total is dropped in favour of the size in the request data, so progress is
    // measured against the same figure GetFileSize() returns.
    Q_UNUSED(iTotal);
    if (strSession != m_strSessionID)
        return;
    emit signal_UpdateProgress(m_strSessionID, iDone, m_requestData.iFileSize);
}

void CShareFileUpLoad::slot_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode,
                                          QString strErrorMsg)
{
    if (strSessionID != m_strSessionID)
        return;
    // The member is cleared before anything is reported, so code run by the result signal finds no
    // uploader to cancel or release again. The local pointer keeps the uploader for reading its
    // request id and for the release at the end.
    CHttpVexorUploadFileBase *uploader = m_pUploadFileBase;
    m_pUploadFileBase = nullptr;
    if (bSuccess) {
        // A finished storage upload is not yet a result: nothing is reported as success until the
        // share reply has been read.
        m_strRequestId = uploader ? uploader->GetRequestId() : QString();
        ShareMucFile(m_strRequestId);
    } else {
        report(false, strHttpCode, strErrorMsg);
    }
    if (uploader)
        uploader->release();
}

void CShareFileUpLoad::ShareMucFile(QString strRequestId)
{
    const QString url = CUrlInfo::getSharefileupTheurl();
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    // A share without a file name fails before anything is posted or timed.
    if (m_requestData.strFileName.isEmpty()) {
        report(false, QString(), QString());
        return;
    }
    // For request id R1, a file "notes" of 2048 bytes and receiver 77 the body is
    // requestId=R1&fileName=notes&fileSize=2048&groupId=77. Only the file name is percent-encoded.
    const QString body = QStringLiteral("requestId=") + strRequestId + QStringLiteral("&fileName=")
                         + PercentEncoding::encoded(m_requestData.strFileName) + QStringLiteral("&fileSize=")
                         + QString::number(m_requestData.iFileSize) + QStringLiteral("&groupId=")
                         + m_requestData.strReceiver;

    // Starting point of the elapsed time worked out in slot_ShareMucFileFinish(); the storage
    // upload before it is not counted.
    m_iStartTime = QDateTime::currentMSecsSinceEpoch();
    m_monitorData.setTime(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
    m_monitorData.setUrl(url);
    m_monitorData.setRequestBody(body);

    CommonData *data = CommonFun::getCommonData();
    m_httpSession.post(data ? data->makeAuthorizedRequest(request) : request, QString::fromLatin1(body.toLatin1()));
}

void CShareFileUpLoad::slot_ShareMucFileFinish(QNetworkReply *pReply)
{
    if (!pReply)
        return;
    const QNetworkReply::NetworkError error = pReply->error();
    const QVariant statusValue = pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Stays empty when no HTTP status arrived, as after a failed connection; the comparisons below
    // are between texts.
    const QString status = statusValue.isValid() ? QString::number(statusValue.toInt()) : QString();

    const QString elapsed = QString::number(QDateTime::currentMSecsSinceEpoch() - m_iStartTime);
    m_monitorData.setElapsed(elapsed);
    m_monitorData.setLength(elapsed);
    m_monitorData.setStatusCode(status);
    if (error != QNetworkReply::NoError) {
        m_monitorData.setErrorCode(QString::number(int(error)));
        m_monitorData.setErrorString(CReplyBounds::errorText(pReply));
    }
    // Handing the record over resets its error fields, which is why the failure branch below fills
    // them in again before the next hand-over.
    handOverMonitorRecord();

    // This branch does not end the transfer: the reply goes on to be judged below, so a result is
    // still reported.
    if (status == CDownloadTransfer::kRedirectStatus) {
        if (CPassportLoginServer *passport = passportObject())
            passport->ManualRefreshAuthID();
    }
    // Returns before the body is read, so this branch has to report and dispose of the reply
    // itself.
    if (status == CDownloadTransfer::kLoginExpiredStatus) {
        handOverMonitorRecord();
        if (CPassportLoginServer *passport = passportObject())
            passport->UserOverdue();
        // The transfer ends here too, so that its place at the worker is
        // given back.
        report(false, status, m_strRequestId);
        // Deferred deletion, because this slot may still be running inside a signal that the
        // reply's end set off.
        pReply->deleteLater();
        return;
    }

    if (error == QNetworkReply::NoError) {
        const QByteArray bytes = pReply->readAll();
        m_monitorData.setResponseSize(QString::number(bytes.size()));
        // A reply without a network error is not enough: the body must also give a file id. Either
        // way the request id goes out as the text.
        if (readShareReply(bytes))
            report(true, status, m_strRequestId);
        else
            report(false, status, m_strRequestId);
    } else {
        m_monitorData.setErrorCode(QString::number(int(error)));
        m_monitorData.setErrorString(CReplyBounds::errorText(pReply));
        report(false, status, CReplyBounds::errorText(pReply));
    }
    handOverMonitorRecord();
    pReply->deleteLater();
}

bool CShareFileUpLoad::readShareReply(const QByteArray &bytes)
{
    const QString text = QTextCodec::codecForName("UTF8")->toUnicode(bytes);
    Json::Value root;
    if (!ContentJson::parse(text, root) || !root.isObject()) {
        LOG_ERROR << "CShareFileUpLoad::readShareReply(),ERROR,reply is no JSON object,size=" << bytes.size() << "\n";
        return false;
    }
    // A missing member reads as null and passes this test, while a number as fileId or a text as
    // code is refused here, before the reader converts anything.
    const Json::Value &fileIdValue = root["fileId"];
    const Json::Value &codeValue = root["code"];
    if (!(fileIdValue.isNull() || fileIdValue.isString()) || !(codeValue.isNull() || codeValue.isIntegral())) {
        LOG_ERROR << "CShareFileUpLoad::readShareReply(),ERROR,fileId or code of a wrong kind" << "\n";
        return false;
    }
    ContentJsonReader reader(root);
    const QString fileId = reader.text("fileId");
    const int code = reader.integer("code");
    if (!reader.ok())
        return false;
    // A code other than 0 is noted for monitoring, with the whole reply as its error text, but
    // does not decide the result; the file id does. Code 5 with fileId "F1" returns true, code 0
    // with an empty fileId returns false.
    if (code != 0) {
        m_monitorData.setResCode(QString::number(code));
        m_monitorData.setErrorString(text);
    }
    if (fileId.isEmpty())
        return false;
    // Set only for an accepted reply, so GetFileId() never shows an id from a refused one.
    m_strFileId = fileId;
    return true;
}

void CShareFileUpLoad::report(bool bSuccess, const QString &strHttpCode, const QString &strErrorMsg)
{
    emit signal_RequestFinish(m_strSessionID, bSuccess, strHttpCode, strErrorMsg);
}

void CShareFileUpLoad::handOverMonitorRecord()
{
    // The same record object serves every hand-over, so its error fields are reset only after it
    // has been passed on; otherwise an old error would show in the next record.
    CMonitorLogHelper::instance()->addHttpRecord(m_monitorData);
    m_monitorData.resetErrorFields();
}
