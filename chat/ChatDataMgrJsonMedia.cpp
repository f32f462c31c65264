// ChatDataMgr: the JSON kinds drawn from their members rather than from HTML:
// files, the offline-file receipt notice, video, voice, location and cards.
// Each leaves the kind's short summary; delivery makes the summary line.
#include "chat/ChatDataMgr.h"

#include "common/CommonFun.h"
#include "common/MapService.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/CardcaseContent.h"
#include "content/CloudFileContent.h"
#include "content/LocationContent.h"
#include "content/NoticeTexts.h"
#include "content/OfflineFileContent.h"
#include "content/OfflineFileNoticeContent.h"
#include "content/ServiceCardSafety.h"
#include "content/ShareFileContent.h"
#include "content/ServiceVcardContent.h"
#include "content/VideoContent.h"
#include "content/VoiceAudioContent.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

const QString kVideoFolder = QStringLiteral("/VideoMsgRec/");
const QString kVoiceFolder = QStringLiteral("/AudioMsgRec/");
const QString kSystemAvatarFolder = QStringLiteral("/Resources/SystemAvatar/");
const QString kReceiveStatusNew = QStringLiteral("0");
// Digits after the point of a coordinate text.
constexpr int kCoordinateDecimals = 6;
// The card's picture is one of the system avatars.
constexpr int kSystemAvatar = 1;

// The frame of these kinds: the entry line, the kind's summary (when it has
// a fixed one), then the body read into a record that stays at its defaults
// unless every member converted. fill copies the record into the message; a
// member of the wrong kind leaves the message as it is.
template <class Record, class Fill>
ContentReadStatus renderKind(MessageData &message, const char *handler, const char *summaryKey, Fill fill)
{
    LOG_DEBUG << "entry fun ChatDataMgr::" << handler << "()" << ",msgId=" << message.getMsgId() << "\n";
    if (summaryKey)
        message.summary = QObject::tr(summaryKey);
    Record record;
    ContentReadStatus status = ContentReadStatus::Parsed;
    record.fromJson(message.body, &status);
    if (status != ContentReadStatus::WrongType)
        fill(record, status);
    return status;
}

// The message-file folder of the user settings followed by sub; empty
// without user settings.
QString messageFileFolder(const QString &sub)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings || settings->getMsgFileFolder().isEmpty())
        return QString();
    return settings->getMsgFileFolder() + sub;
}

// The absolute path of a file that a message names, inside folder; empty
// when there is no such local file.
QString localFileOf(const QString &folder, const QString &name)
{
    const QString path = MessageFileName::localPath(folder, name);
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

// The members of a shared, offline or cloud file.
void setFileMembers(MessageData &message, const FileContent &file)
{
    message.fileId = file.id;
    message.fileName = file.name;
    message.fileSize = QString::number(file.size);
    message.fileTime = message.time;
}

} // namespace

ContentReadStatus ChatDataMgr::handleJsonShareFileMessage(MessageData &message)
{
    return renderKind<ShareFileContent>(message, "handleJsonShareFileMessage", "shareFile",
                                        [&](const FileContent &file, ContentReadStatus) {
        setFileMembers(message, file);
    });
}

ContentReadStatus ChatDataMgr::handleOfflineFileMessage(MessageData &message)
{
    return renderKind<OfflineFileContent>(message, "handleOfflineFileMessage", "offlineFile",
                                          [&](const FileContent &file, ContentReadStatus) {
        setFileMembers(message, file);
    });
}

ContentReadStatus ChatDataMgr::handleCloudFileMessage(MessageData &message)
{
    return renderKind<CloudFileContent>(message, "handleCloudFileMessage", "cloudFile",
                                        [&](const FileContent &file, ContentReadStatus) {
        setFileMembers(message, file);
        message.cloudFileId = file.id;
    });
}

ContentReadStatus ChatDataMgr::handleOfflineFileReceivedMessage(MessageData &message)
{
    return renderKind<OfflineFileNoticeContent>(message, "handleOfflineFileReceivedMessage", nullptr,
                                                [&](const OfflineFileNoticeContent &notice, ContentReadStatus) {
        const QString sizeText = CommonFun::formatFileSize(notice.size);
        const NoticeTexts::Text text = NoticeTexts::offlineFileReceived(isOwn(message), notice.name, sizeText);
        message.body = text.html;
        message.summary = text.plain;
        message.fileId = notice.fileId;
        message.fileName = notice.name;
        message.fileSize = sizeText;
        message.fileTime = message.time;
        message.receiveStatus = kReceiveStatusNew;
    });
}

ContentReadStatus ChatDataMgr::handleJsonVideoMessage(MessageData &message)
{
    return renderKind<VideoContent>(message, "handleJsonVideoMessage", "video",
                                    [&](const VideoContent &video, ContentReadStatus) {
        // The preview picture's size is not shown.
        const QString folder = messageFileFolder(kVideoFolder);
        message.mediaId = video.id;
        message.mediaName = video.name;
        message.mediaSize = CommonFun::formatFileSize(video.size);
        message.mediaDuration = QString::number(video.duration);
        message.mediaRotate = QString::number(video.rotation);
        message.picId = video.picId;
        message.picName = video.picName;
        message.localFilePath = localFileOf(folder, video.name);
        message.localPicPath = localFileOf(folder, video.picName);
    });
}

ContentReadStatus ChatDataMgr::handleJsonVoiceMessage(MessageData &message)
{
    return renderKind<VoiceAudioContent>(message, "handleJsonVoiceMessage", "voiceAudio",
                                         [&](const VoiceAudioContent &voice, ContentReadStatus) {
        message.mediaId = voice.id;
        message.mediaName = voice.name;
        message.mediaSize = CommonFun::formatFileSize(voice.size);
        message.mediaDuration = QString::number(voice.duration);
        message.localFilePath = localFileOf(messageFileFolder(kVoiceFolder), voice.name);
    });
}

ContentReadStatus ChatDataMgr::handleJsonLocationMessage(MessageData &message)
{
    return renderKind<LocationContent>(message, "handleJsonLocationMessage", "personlocation",
                                       [&](const LocationContent &location, ContentReadStatus status) {
        const QString x = QString::number(location.latitude, 'f', kCoordinateDecimals);
        const QString y = QString::number(location.longitude, 'f', kCoordinateDecimals);
        message.latitude = x;
        message.longitude = y;
        message.address = location.address;
        // A body that does not decode links to the bare coordinates.
        const QString title = status == ContentReadStatus::Parsed
                                  ? message.senderNickName + QObject::tr("locations")
                                  : QString();
        message.mapUrl = MapService::markerLink(x, y, title, location.address);
    });
}

ContentReadStatus ChatDataMgr::handleJsonPersonCardMessage(MessageData &message)
{
    return renderKind<CardcaseContent>(message, "handleJsonPersonCardMessage", "cardcase",
                                       [&](const CardcaseContent &card, ContentReadStatus) {
        // No user id, no contact: an empty id is not completed to a JID.
        message.cardJid = card.userId.isEmpty() ? QString() : CommonFun::toFullJid(card.userId);
        message.cardSystemAvatar = card.systemAvatar == kSystemAvatar;
        QString folder;
        if (message.cardSystemAvatar) {
            folder = QCoreApplication::applicationDirPath() + kSystemAvatarFolder;
        } else if (const UserSettings *settings = CommonFun::getUserSettings()) {
            folder = settings->getHeadImageFolder();
        }
        message.cardAvatar = MessageFileName::localPath(folder, card.fileId);
        message.cardName = card.name;
        message.cardEc = card.ec;
    });
}

ContentReadStatus ChatDataMgr::handleJsonServiceCardMessage(MessageData &message)
{
    return renderKind<ServiceVcardContent>(message, "handleJsonServiceCardMessage", "serviceVcard",
                                           [&](const ServiceVcardContent &card, ContentReadStatus) {
        message.cardAvatar = ServiceCardSafety::keptAddress(card.fileId, QStringLiteral("cardAvatar"));
        message.cardJid = card.serviceCode;
        message.cardName = card.title;
    });
}
