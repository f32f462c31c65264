/*
 * Fits the shared CDownloadTransfer to the offline-file service: it supplies the requested name,
 * the form body and the judgement of the address reply, and leaves files, progress and results to
 * the transfer. The request data and the access manager are set before ProcessRequest() posts the
 * address request. The session's reply then arrives in slot_DownLoadRequestResult(), and an
 * accepted address leads to the GET, whose signals come back through the slots at the end.
 */
#include "transfer/COfflineFileDownLoad.h"

#include "common/CUrlInfo.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/PercentEncoding.h"
#include "transfer/CTransferUrlPolicy.h"
#include "transfer/TransferLogText.h"

#include <QFileInfo>
#include <QNetworkReply>

const char *const COfflineFileDownLoad::kFileType = "temporary";

COfflineFileDownLoad::COfflineFileDownLoad(QString strSessionID)
    : HttpFileTransNetWorkInterface(std::move(strSessionID))
    , m_download(this)
{
    connect(&m_download.session(), &CHttpSession::finished, this, &COfflineFileDownLoad::slot_DownLoadRequestResult);
}

COfflineFileDownLoad::~COfflineFileDownLoad() = default;

void COfflineFileDownLoad::SetRequestData(DownLoadRequestData data)
{
    m_requestData = data;
    // Both places need the data: the member here feeds the form body and the getters, the transfer
    // works from what it is handed.
    m_download.setRequestData(m_requestData);
}

void COfflineFileDownLoad::SetNetWorkAccessManager(QNetworkAccessManager *pManager)
{
    m_download.setNetworkAccessManager(pManager);
}

QString COfflineFileDownLoad::requestedFileName(const QString &fileName)
{
    QString name = CommonFun::getSha1Hex(fileName);
    // The hash covers the whole name, while suffix() gives only what follows the last dot:
    // "report.tar.gz" becomes the hash with ".gz", and "README" the bare hash.
    const QString suffix = QFileInfo(fileName).suffix();
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

QString COfflineFileDownLoad::addressRequestBody(const DownLoadRequestData &data)
{
    // The hash is plain hex, but the suffix comes from the original name and may hold a character
    // such as "&" that would split the form body.
    const QString encodedName = PercentEncoding::encoded(requestedFileName(data.strFileName));
    return QStringLiteral("requestId=") + data.strRequestId + QStringLiteral("&fileName=") + encodedName
           + QStringLiteral("&fileType=") + QLatin1String(kFileType) + QStringLiteral("&sessionId=")
           + data.strSessionId + QStringLiteral("&sequence=") + data.strSequenceId;
}

void COfflineFileDownLoad::ProcessRequest()
{
    if (!m_download.beginRequest())
        return;
    m_download.postAddressRequest(CUrlInfo::getImFileDownloadPointUrl(), addressRequestBody(m_requestData));
}

void COfflineFileDownLoad::CancelRequest(bool bIsDeleteFile)
{
    m_download.cancel(bIsDeleteFile);
}

int COfflineFileDownLoad::GetRequestType()
{
    return kRequestType;
}

QString COfflineFileDownLoad::GetFilePath()
{
    return m_requestData.strFilePath;
}

qint64 COfflineFileDownLoad::GetFileSize()
{
    return m_requestData.iFileSize;
}

void COfflineFileDownLoad::slot_DownLoadRequestResult(QNetworkReply *pReply)
{
    // The callback returns false after it has reported a failure itself, and true once the address
    // has gone to DownLoadFile().
    m_download.handleAddressReply(pReply, [this](const CDownloadTransfer::AddressReply &reply) {
        // Whatever the status, the address is the last "Location"; only a
        // web address is fetched (a "file:" address would copy a local
        // file).
        if (!CTransferUrlPolicy::isWebAddress(reply.location)) {
            // A missing address fails here as well, only without the log line.
            if (!reply.location.isEmpty())
                LOG_ERROR << "COfflineFileDownLoad,ERROR,download address is no web address" << "\n";
            m_download.report(false, reply.status);
            return false;
        }
        // Checked before the GET, or the login page would be fetched as the file. The passport is
        // renewed, but this download still ends as failed.
        if (CDownloadTransfer::isLoginAddress(reply.location)) {
            m_download.refreshPassport();
            m_download.report(false, reply.status);
            return false;
        }
        DownLoadFile(reply.location);
        return true;
    });
}

void COfflineFileDownLoad::DownLoadFile(QString strUrl)
{
    LOG_INFO << "downloadurl=" << TransferLogText::withoutQueries(strUrl) << "\n";
    if (!m_download.startGet(strUrl, [this](QNetworkReply *reply) { CDownloadTransfer::connectGet(reply, this); }))
        return;
    LOG_DEBUG << "DownLoadFile end" << "\n";
}

bool COfflineFileDownLoad::InitFilePrt()
{
    return m_download.initFiles();
}

void COfflineFileDownLoad::slot_HttpProgress(qlonglong iDone, qlonglong iTotal)
{
    Q_UNUSED(iTotal);
    m_download.onProgress(iDone);
}

void COfflineFileDownLoad::slot_DownFinished()
{
    m_download.onFinished();
}

void COfflineFileDownLoad::slot_ReadRead()
{
    m_download.onReadyRead();
}
