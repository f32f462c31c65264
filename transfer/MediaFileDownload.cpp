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
        if (type != MediaFileVideoPicture && announcedSize > 0)
            request.strFileSize = QString::number(announcedSize);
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
        // then takes the target's place whatever the length of a file
        // there; a file that cannot be put there fails. The suffix is added
        // here to whatever the target is called.
        const QString path = result.strFilePath;
        const bool placed =
            !QFile::exists(CDownloadFilePair::dataFilePath(path)) || CDownloadFilePair::putInPlace(path);
        if (!placed)
            LOG_ERROR << "MediaFileDownload::slot_downloadFinished(),ERROR,file not put in place,path=" << path << "\n";
        else
            CDownloadFilePair::removeSideFile(path);
        emit singal_downloadFinished(placed, strSessionId, strSequenceId, eType, path, strFileId);
    }
    deleteLater();
    LOG_INFO << "exit fun MediaFileDownload::slot_downloadFinished()." << "\n";
}
