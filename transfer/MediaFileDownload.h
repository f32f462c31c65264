#ifndef PARLIX_MEDIAFILEDOWNLOAD_H
#define PARLIX_MEDIAFILEDOWNLOAD_H

#include "core/HttpResponseData.h"
#include "core/MediaFileType.h"

#include <QObject>
#include <QString>

// One media file fetched by its server id into a local path through one
// media request worker. Reports once through singal_downloadFinished, then
// releases itself. Lives on the thread that created it.
class MediaFileDownload : public QObject
{
    Q_OBJECT
public:
    explicit MediaFileDownload(QObject *parent = nullptr);
    ~MediaFileDownload() override;

    // announcedSize: the bytes the message announces for an audio or video
    // file (0: none). Such a file succeeds only with exactly that many
    // bytes and never takes more; other files are bounded by the file
    // ceiling (CReplyBounds).
    void startDownload(const QString &sessionId, const QString &sequenceId, MediaFileType type,
                       const QString &filePath, const QString &fileId, qint64 announcedSize = 0);

    QString strSessionId;
    QString strSequenceId;
    MediaFileType eType = MediaFileAudio;
    QString strFilePath;
    QString strFileId;

signals:
    void singal_downloadFinished(bool bSuccess, QString strSessionId, QString strSequenceId, MediaFileType eType,
                                 QString strFilePath, QString strFileId);

public slots:
    void slot_downloadFinished(const HttpResponseData &result);
};

#endif
