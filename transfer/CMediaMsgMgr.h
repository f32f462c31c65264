#ifndef PARLIX_CMEDIAMSGMGR_H
#define PARLIX_CMEDIAMSGMGR_H

#include "core/MediaFileType.h"
#include "core/MessageData.h"

#include <QMap>
#include <QObject>
#include <QString>

// The audio and video media manager: fetches the media files of messages
// (and a video's picture, and the voice of service-account messages) into
// the user's message-file folder and tells the chat window, or for agent
// sessions the customer-service plug-in, when a file of a message arrived.
// One object, created on first use; host event thread only.
class CMediaMsgMgr : public QObject
{
    Q_OBJECT
public:
    static const QString kAudioFolderName; // "AudioMsgRec"
    static const QString kVideoFolderName; // "VideoMsgRec"

    static CMediaMsgMgr *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(CMediaMsgMgr *replacement);

    explicit CMediaMsgMgr(QObject *parent = nullptr);
    ~CMediaMsgMgr() override;

    // Starts the media download of a chat message unless it is pending; a
    // video also fetches its picture into the video folder. The media file
    // of a voice or video message that announces its size ("sz") is judged
    // by it.
    virtual void downloadMessageMedia(const MessageData &message);
    // Fetches the voice file of a service-account message.
    virtual void requestMediaFile(const MessageData &message);
    // Forgets every media download started so far, so it may start again.
    virtual void clearPendingDownloads();

    QString audioFolder() const { return m_strAudioFolder; }
    QString videoFolder() const { return m_strVideoFolder; }

public slots:
    void slot_downloadFileFinished(bool bSuccess, QString strSessionId, QString strSequenceId, MediaFileType eType,
                                   QString strFilePath, QString strFileId);

private:
    void startDownload(const QString &sessionId, const QString &sequenceId, MediaFileType type,
                       const QString &filePath, const QString &fileId, qint64 announcedSize = 0);

    QString m_strAudioFolder;
    QString m_strVideoFolder;
    QMap<QString, QString> m_mapPendingKey;
    QMap<QString, MessageData> m_mapPendingMsg;
    QMap<QString, MessageData> m_mapVoiceMsg;
};

#endif
