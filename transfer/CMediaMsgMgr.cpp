/*
 * Turns a message into one or two MediaFileDownload jobs and turns the end of a chat media job
 * back into an event about its message. Tracking takes two steps: a key of session, sequence and
 * file id leads to the message id, and the message id leads to a stored copy of the message whose
 * flags gather the results. Voices of service-account messages sit in a map of their own and end
 * without an event. A job whose key is no longer in the map when it ends is dropped silently.
 */
#include "transfer/CMediaMsgMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "common/CommonFun.h"
#include "common/LazyInstance.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/VideoContent.h"
#include "content/VoiceAudioContent.h"
#include "core/CLogManger.h"
#include "core/MessageVocabulary.h"
#include "transfer/MediaFileDownload.h"

#include <QDir>

const QString CMediaMsgMgr::kAudioFolderName = QStringLiteral("AudioMsgRec");
const QString CMediaMsgMgr::kVideoFolderName = QStringLiteral("VideoMsgRec");

namespace {

// The flags of a message that tell the chat window which of its files
// arrived: the media file and a video's picture.
void setDownloaded(MessageData &message, MediaFileType type, bool ok)
{
    if (type == MediaFileVideoPicture)
        message.auxFlag2 = ok;
    else
        message.auxFlag1 = ok;
}

// The bytes a voice or video message announces for its media file ("sz"
// of its JSON body, read as its kind reads it); 0 when it announces none.
qint64 announcedMediaSize(const MessageData &message)
{
    qint64 size = 0;
    if (message.bodyKind == BodyKind::kVoice) {
        VoiceAudioContent voice;
        if (voice.fromJson(message.body))
            size = voice.size;
    } else if (message.bodyKind == BodyKind::kVideo) {
        VideoContent video;
        if (video.fromJson(message.body))
            size = video.size;
    }
    // A negative size in the body counts as 0, the same as no announcement.
    return qMax<qint64>(0, size);
}

} // namespace

CMediaMsgMgr *CMediaMsgMgr::instance()
{
    return LazyInstance<CMediaMsgMgr>::get();
}

void CMediaMsgMgr::setInstance(CMediaMsgMgr *replacement)
{
    LazyInstance<CMediaMsgMgr>::replace(replacement);
}

CMediaMsgMgr::CMediaMsgMgr(QObject *parent)
    : QObject(parent)
{
    // Without settings both folder paths stay empty, but the object still exists and takes
    // requests.
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "CMediaMsgMgr::CMediaMsgMgr(),ERROR,no user settings: no media folders" << "\n";
        return;
    }
    const QString folder = settings->getMsgFileFolder();
    m_strAudioFolder = folder + QLatin1Char('/') + kAudioFolderName;
    m_strVideoFolder = folder + QLatin1Char('/') + kVideoFolderName;
    // mkdir() creates a single level, so the user's message-file folder itself must already exist.
    for (const QString &path : {m_strAudioFolder, m_strVideoFolder}) {
        if (!QDir(path).exists())
            QDir().mkdir(path);
    }
}

CMediaMsgMgr::~CMediaMsgMgr() = default;

void CMediaMsgMgr::startDownload(const QString &sessionId, const QString &sequenceId, MediaFileType type,
                                 const QString &filePath, const QString &fileId, qint64 announcedSize)
{
    auto *download = new MediaFileDownload;
    // Connected before the start, so that an end reported from within startDownload() is not lost.
    connect(download, &MediaFileDownload::singal_downloadFinished, this, &CMediaMsgMgr::slot_downloadFileFinished);
    download->startDownload(sessionId, sequenceId, type, filePath, fileId, announcedSize);
}

void CMediaMsgMgr::downloadMessageMedia(const MessageData &message)
{
    // The key stays in the map after the download has ended, so a second call for the same file
    // does nothing until clearPendingDownloads() has run.
    const QString key = message.sessionId + message.sequenceId + message.mediaId;
    if (m_mapPendingKey.contains(key))
        return;
    LOG_DEBUG << "entry fun CMediaMsgMgr::downloadMessageMedia()" << ",msgId=" << message.msgId << "\n";
    const bool video = message.type == DisplayType::kVideo;
    // Both maps are filled before the job starts, since the finish slot looks the message up in
    // them.
    m_mapPendingKey.insert(key, message.msgId);
    m_mapPendingMsg.insert(message.msgId, message);
    startDownload(message.sessionId, message.sequenceId, video ? MediaFileVideo : MediaFileAudio,
                  message.localFilePath, message.mediaId, announcedMediaSize(message));
    if (!video)
        return;
    // The picture's key leads to the same message id as the video's, so both results meet in one
    // stored copy: if the video arrives first, the picture's event carries both flags.
    m_mapPendingKey.insert(message.sessionId + message.sequenceId + message.picId, message.msgId);
    // The picture's name comes from the sender: it stays in the video folder.
    startDownload(message.sessionId, message.sequenceId, MediaFileVideoPicture,
                  MessageFileName::localPath(m_strVideoFolder, message.picName), message.picId);
}

void CMediaMsgMgr::requestMediaFile(const MessageData &message)
{
    const QString voiceId = message.serviceBusiness.objectId;
    LOG_DEBUG << "entry fun CMediaMsgMgr::requestMediaFile()" << ",msgId=" << message.msgId << "\n";
    m_mapVoiceMsg.insert(voiceId, message);
    startDownload(message.sessionId, message.sequenceId, MediaFileServiceVoice, message.localFilePath, voiceId);
}

void CMediaMsgMgr::clearPendingDownloads()
{
    LOG_DEBUG << "entry fun CMediaMsgMgr::clearPendingDownloads()" << "\n";
    // Only the keys go. Running jobs continue, and the stored messages stay until a new download
    // of the same message replaces them.
    m_mapPendingKey.clear();
}

void CMediaMsgMgr::slot_downloadFileFinished(bool bSuccess, QString strSessionId, QString strSequenceId,
                                             MediaFileType eType, QString strFilePath, QString strFileId)
{
    Q_UNUSED(strFilePath)
    if (eType == MediaFileServiceVoice) {
        m_mapVoiceMsg.remove(strFileId);
        return;
    }
    // The key is rebuilt from the values the job hands back, so they must equal those it was
    // started with.
    const auto pending = m_mapPendingKey.constFind(strSessionId + strSequenceId + strFileId);
    if (pending == m_mapPendingKey.constEnd())
        return;
    const QString msgId = pending.value();
    MessageData message = m_mapPendingMsg.value(msgId);
    setDownloaded(message, eType, bSuccess);
    // The changed copy goes back into the map, so the end of the message's other file builds on
    // this flag.
    m_mapPendingMsg.insert(msgId, message);
    const bool picture = eType == MediaFileVideoPicture;
    // A failed download is announced too, with its flag set to false.
    if (message.isAgentSession)
        sendMediaDownloadFinishedEventTo8F0D(message, picture);
    else
        sendMediaDownloadFinishedEventToFE98(message, picture);
}
