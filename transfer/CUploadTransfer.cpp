/*
 * Prepares an object-storage upload: the hashed stored name, the ticket address chosen by size,
 * the form body and an uploader set up for the file. The ticket body and the uploader both take
 * their name from storedFileName, so that the ticket is asked for the same name the uploader is
 * given.
 */
#include "transfer/CUploadTransfer.h"

#include "common/CUrlInfo.h"
#include "core/CLogManger.h"
#include "core/PercentEncoding.h"
#include "transfer/CHttpVexorUploadFileBase.h"
#include "transfer/COfflineFileDownLoad.h"

#include <QFileInfo>

const char *const CUploadTransfer::kFileType = "temporary";

QString CUploadTransfer::storedFileName(const QString &localPath)
{
    // The download point asks for a file by the same hashed name.
    return PercentEncoding::encoded(COfflineFileDownLoad::requestedFileName(QFileInfo(localPath).fileName()));
}

QString CUploadTransfer::ticketUrl(qint64 fileSize)
{
    // The limit itself counts as multipart: 524288000 bytes take the multi-file address, 524287999
    // the single-file one.
    return fileSize >= kMultipartTicketSize ? CUrlInfo::getImFileUploadMultiFileUrl()
                                            : CUrlInfo::getImFileUploadFileUrl();
}

QString CUploadTransfer::ticketBody(const UpLoadRequestData &data)
{
    return QStringLiteral("fileName=") + storedFileName(data.strFilePath) + QStringLiteral("&fileSize=")
           + QString::number(data.iFileSize) + QStringLiteral("&fileType=") + QLatin1String(kFileType)
           + QStringLiteral("&receiver=") + data.strReceiver + QStringLiteral("&sender=") + data.strSender;
}

CHttpVexorUploadFileBase *CUploadTransfer::createUploader(const QString &sessionId, QNetworkAccessManager *pManager,
                                                          const UpLoadRequestData &data)
{
    auto *uploader = new CHttpVexorUploadFileBase(sessionId);
    uploader->SetNetWorkAccessManager(pManager);
    uploader->SetFileInfo(data.strFilePath, storedFileName(data.strFilePath));
    uploader->SetCloudUpload(CHttpVexorUploadFileBase::kImFileService);
    return uploader;
}

void CUploadTransfer::cancelUpload(CHttpVexorUploadFileBase *uploader)
{
    LOG_DEBUG << "CancelRequest" << "\n";
    // A transfer that holds no uploader may pass null; nothing is then cancelled.
    if (uploader)
        uploader->CancelRequest();
    LOG_DEBUG << "CancelRequest end" << "\n";
}
