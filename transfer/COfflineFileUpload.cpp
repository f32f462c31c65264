/*
 * Runs one upload through an uploader obtained from CUploadTransfer and relays its progress and
 * end as signals of the transfer interface. The access manager and the request data must be set
 * before ProcessRequest(), which hands both over. The uploader is held from then until its finish
 * signal or the destructor, whichever comes first, and is let go through release().
 */
#include "transfer/COfflineFileUpload.h"

#include "core/CLogManger.h"
#include "transfer/CHttpVexorUploadFileBase.h"
#include "transfer/CUploadTransfer.h"

// The base is initialised before the member, so it copies the id before the move empties the
// parameter.
COfflineFileUpload::COfflineFileUpload(QString strSessionID)
    : HttpFileTransNetWorkInterface(strSessionID)
    , m_strSessionID(std::move(strSessionID))
{
}

COfflineFileUpload::~COfflineFileUpload()
{
    if (m_pUploadFileBase)
        m_pUploadFileBase->release();
}

void COfflineFileUpload::SetRequestData(UpLoadRequestData data)
{
    m_requestData = data;
}

void COfflineFileUpload::SetNetWorkAccessManager(QNetworkAccessManager *pManager)
{
    m_pNetWorkAccessManager = pManager;
}

void COfflineFileUpload::ProcessRequest()
{
    LOG_DEBUG << "ProcessRequest" << "\n";
    if (!m_pNetWorkAccessManager) {
        LOG_ERROR << "m_pNetWorkAccessManager null" << "\n";
        emit signal_RequestFinish(m_strSessionID, false, QString(), QString());
        return;
    }
    m_pUploadFileBase = CUploadTransfer::startUpload(this, m_strSessionID, m_pNetWorkAccessManager, m_requestData);
    LOG_DEBUG << "ProcessRequest end" << "\n";
}

void COfflineFileUpload::CancelRequest(bool bIsDeleteFile)
{
    Q_UNUSED(bIsDeleteFile);
    CUploadTransfer::cancelUpload(m_pUploadFileBase);
}

int COfflineFileUpload::GetRequestType()
{
    return kRequestType;
}

QString COfflineFileUpload::GetFilePath()
{
    return m_requestData.strFilePath;
}

qint64 COfflineFileUpload::GetFileSize()
{
    return m_requestData.iFileSize;
}

void COfflineFileUpload::slot_HttpProgress(QString strSession, qlonglong iDone, qlonglong iTotal)
{
    Q_UNUSED(iTotal);
    if (strSession != m_strSessionID)
        return;
    emit signal_UpdateProgress(m_strSessionID, iDone, m_requestData.iFileSize);
}

void COfflineFileUpload::slot_RequestFinish(QString strSessionID, bool bSuccess, QString strHttpCode,
                                            QString strErrorMsg)
{
    if (strSessionID != m_strSessionID)
        return;
    if (m_pUploadFileBase) {
        // Released and cleared before the signal goes out, so a listener that destroys this object
        // does not make the destructor release the uploader a second time.
        m_pUploadFileBase->release();
        m_pUploadFileBase = nullptr;
    }
    emit signal_RequestFinish(m_strSessionID, bSuccess, strHttpCode, strErrorMsg);
}
