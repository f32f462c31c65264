#include "transfer/MediaFileDownload.h"

#include "common/CUrlInfo.h"
#include "core/CLogManger.h"
#include "core/HttpRequestData.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/TransferLogText.h"

#include <QFile>
#include <QFileInfo>

MediaFileDownload::MediaFileDownload(QObject *parent)
    : QObject(parent)
{
}

MediaFileDownload::~MediaFileDownload() = default;

void MediaFileDownload::startDownload(const QString &sessionId, const QString &sequenceId, MediaFileType type,
                                      const QString &filePath, const QString &fileId, qint64 announcedSize)
{
    strSessionId = sessionId;
    strSequenceId = sequenceId;
    eType = type;
    strFilePath = filePath;
    strFileId = fileId;

    auto *worker = new CHttpFunNew;
    connect(worker, &CHttpFunNew::signal_httpRequestFinished, this, &MediaFileDownload::slot_downloadFinished);
    HttpRequestData request;
    request.strRequestId = fileId;
    request.strFileName = QFileInfo(filePath).fileName();
    request.strFilePath = filePath;
    request.strSessionId = fileId;
    if (type == MediaFileServiceVoice) {
        request.setRequestType(CHttpFunNew::DownloadObject, CUrlInfo::requestTypeUrl(CHttpFunNew::DownloadObject));
    } else {
        const int requestType =
            type == MediaFileVideoPicture ? CHttpFunNew::DownloadWithSideFile : CHttpFunNew::DownloadResume;
        request.setRequestType(requestType, CUrlInfo::requestTypeUrl(requestType));
        request.strChatSessionId = sessionId;
        request.strSequenceId = sequenceId;
        // The worker judges the file by the size its request names, as an
        // offline download is judged. A picture may come as another
        // rendition than the message describes: it keeps the ceiling.
        if (type != MediaFileVideoPicture && announcedSize > 0) {
            request.strFileSize = QString::number(announcedSize);
            m_announcedSize = announcedSize;
        }
    }
    worker->sendFirstRequest(request);
}

void MediaFileDownload::slot_downloadFinished(const HttpResponseData &result)
{
    LOG_INFO << "entry fun MediaFileDownload::slot_downloadFinished()." << "\n";
    if (!result.strErrorMsg.isEmpty()) {
        LOG_ERROR << "MediaFileDownload::slot_downloadFinished(),error,msg="
                  << TransferLogText::withoutQueries(result.strErrorMsg)
                  << ",fileId=" << strFileId << "\n";
        emit singal_downloadFinished(false, strSessionId, strSequenceId, eType, strFilePath, strFileId);
    } else {
        // The worker reports success only for a complete data file, which
        // then takes the target's place. The suffix is added here to
        // whatever the target is called.
        // A file already there is never replaced by a shorter one, unless
        // the new one is the size its message announced.
        const QString path = result.strFilePath;
        if (QFile::exists(CDownloadFilePair::dataFilePath(path))
            && !CDownloadFilePair::putInPlace(path, m_announcedSize))
            LOG_ERROR << "MediaFileDownload::slot_downloadFinished(),ERROR,file not put in place,path=" << path
                      << (QFile::exists(path) ? ",the longer file there stays" : "") << "\n";
        CDownloadFilePair::removeSideFile(path);
        emit singal_downloadFinished(true, strSessionId, strSequenceId, eType, path, strFileId);
    }
    deleteLater();
    LOG_INFO << "exit fun MediaFileDownload::slot_downloadFinished()." << "\n";
}
