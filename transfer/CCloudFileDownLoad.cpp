/*
 * Downloads a file in two steps: a POST asks the cloud service for the file's address, and a GET
 * then fetches the file from it. The request data and the network access manager must be set
 * before ProcessRequest(). The reply to the POST arrives in slot_DownLoadRequestResult(), which
 * hands its body to DownLoadFile(); the address is taken out and checked there before the GET
 * starts. The signals of the GET come back through the slots here to m_download, which holds the
 * file state and reports the result.
 */
#include "transfer/CCloudFileDownLoad.h"

#include "common/CUrlInfo.h"
#include "core/CLogManger.h"
#include "core/ContentJson.h"
#include "transfer/CTransferUrlPolicy.h"
#include "transfer/TransferLogText.h"

#include <QNetworkReply>

namespace {

constexpr int kResultOk = 0;
// What a reply that is no JSON object counts as.
constexpr int kResultUnreadable = 1;

// A member as text: strings as they are, numbers and flags written out,
// anything else empty.
QString memberText(const Json::Value &value)
{
    // asString() throws on an array or an object, so only kinds it can convert get that far.
    if (value.isString() || value.isNumeric() || value.isBool())
        return QString::fromStdString(value.asString());
    return QString();
}

// "result" as a number; missing reads as 0, a value that is no integer
// counts as a failure.
int resultOf(const Json::Value &root)
{
    const Json::Value &result = root["result"];
    if (result.isNull())
        return kResultOk;
    // The text "0" is no integer here, so a reply with "result":"0" counts as failed.
    if (result.isInt())
        return result.asInt();
    return kResultUnreadable;
}

} // namespace

CCloudFileDownLoad::CCloudFileDownLoad(QString strSessionID)
    : HttpFileTransNetWorkInterface(std::move(strSessionID))
    , m_download(this)
{
    connect(&m_download.session(), &CHttpSession::finished, this, &CCloudFileDownLoad::slot_DownLoadRequestResult);
}

CCloudFileDownLoad::~CCloudFileDownLoad() = default;

void CCloudFileDownLoad::SetRequestData(CloudDownLoadRequestData data)
{
    m_requestData = data;
    m_download.setRequestData(m_requestData);
}

void CCloudFileDownLoad::SetNetWorkAccessManager(QNetworkAccessManager *pManager)
{
    m_download.setNetworkAccessManager(pManager);
}

QString CCloudFileDownLoad::addressRequestBody(const CloudDownLoadRequestData &data)
{
    QString body = QStringLiteral("objectId=") + data.strRequestId;
    if (!data.strCloudSessionId.isEmpty() && !data.strSequenceId.isEmpty())
        body += QStringLiteral("&sessionId=") + data.strCloudSessionId + QStringLiteral("&seqId=") + data.strSequenceId;
    return body;
}

void CCloudFileDownLoad::ProcessRequest()
{
    // Without a network access manager beginRequest() has already reported the failure.
    if (!m_download.beginRequest())
        return;
    m_download.postAddressRequest(CUrlInfo::getCloudFileDownloadurl(), addressRequestBody(m_requestData));
}

void CCloudFileDownLoad::CancelRequest(bool bIsDeleteFile)
{
    m_download.cancel(bIsDeleteFile);
}

int CCloudFileDownLoad::GetRequestType()
{
    return kRequestType;
}

QString CCloudFileDownLoad::GetFilePath()
{
    return m_requestData.strFilePath;
}

qint64 CCloudFileDownLoad::GetFileSize()
{
    return m_requestData.iFileSize;
}

void CCloudFileDownLoad::slot_DownLoadRequestResult(QNetworkReply *pReply)
{
    // The lambda runs only for a reply without a network error, login redirect or expired login;
    // those are reported before it would be called.
    m_download.handleAddressReply(pReply, [this](const CDownloadTransfer::AddressReply &reply) {
        if (reply.body.isEmpty()) {
            m_download.report(false, reply.status);
            return false;
        }
        DownLoadFile(reply.body);
        return true;
    });
}

QString CCloudFileDownLoad::downloadAddress(const QString &replyText)
{
    Json::Value root;
    int result = kResultUnreadable;
    QString errorCode;
    QString msg;
    QString address;
    if (ContentJson::parse(replyText, root) && root.isObject()) {
        // Through a const reference, operator[] gives a null value for a missing member; on the
        // non-const root it would insert one.
        const Json::Value &reply = root;
        result = resultOf(reply);
        errorCode = memberText(reply["errorCode"]);
        msg = memberText(reply["msg"]);
        const Json::Value &data = reply["data"];
        if (data.isObject() && data["url"].isString())
            address = QString::fromStdString(data["url"].asString());
    }
    LOG_INFO << "errorcode=" << errorCode << " msg=" << msg << "\n";
    // With "result" 7 the address is dropped even if "data" holds one; with 0 or no "result" it is
    // returned.
    return result == kResultOk ? address : QString();
}

void CCloudFileDownLoad::DownLoadFile(QString strResult)
{
    LOG_INFO << "DownLoadFile result=" << TransferLogText::withoutQueries(strResult) << "\n";
    const QString address = downloadAddress(strResult);
    // Only a web address is fetched (a "file:" address would copy a local
    // file).
    if (!CTransferUrlPolicy::isWebAddress(address)) {
        // An empty address needs no line of its own, since downloadAddress() has just logged the
        // error code and message.
        if (!address.isEmpty())
            LOG_ERROR << "CCloudFileDownLoad,ERROR,download address is no web address" << "\n";
        m_download.report(false);
        return;
    }
    LOG_INFO << "downloadurl=" << TransferLogText::withoutQueries(address) << "\n";
    // startGet() reports its own failures. It keeps the lambda and calls it again for each further
    // GET, after a redirect or a restart from 0, so every new reply is connected to these slots.
    if (!m_download.startGet(address, [this](QNetworkReply *reply) { CDownloadTransfer::connectGet(reply, this); }))
        return;
    LOG_DEBUG << "DownLoadFile end" << "\n";
}

bool CCloudFileDownLoad::InitFilePrt()
{
    return m_download.initFiles();
}

void CCloudFileDownLoad::slot_HttpProgress(qlonglong iDone, qlonglong iTotal)
{
    // For a resumed GET this total covers only the rest of the file; the transfer reports against
    // the requested file size instead. Resumed at 600, an iDone of 100 is reported as 700.
    Q_UNUSED(iTotal);
    m_download.onProgress(iDone);
}

void CCloudFileDownLoad::slot_DownFinished()
{
    m_download.onFinished();
}

void CCloudFileDownLoad::slot_ReadRead()
{
    m_download.onReadyRead();
}
