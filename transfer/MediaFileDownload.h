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

    void startDownload(const QString &sessionId, const QString &sequenceId, MediaFileType type,
                       const QString &filePath, const QString &fileId);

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
