// ChatDataMgr: the message kinds whose body is a small XML document (person
// cards, locations, files, voice, video, file-received notices, labels).
// Every value is the text of a direct child element of the document element.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/MapService.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/PeerMarkup.h"
#include "content/RoomMemberNames.h"
#include "content/SummaryTexts.h"
#include "content/XmlMessageBody.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"
#include "store/DBAgentMessage.h"
#include "store/DBMessage.h"
#include "transfer/CMediaMsgMgr.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QFileInfo>

namespace {

// Millionths of a degree in the coordinates of a location body.
constexpr float kCoordinateScale = 1000000.0f;
constexpr int kCoordinateDecimals = 6;
// The picture of a card is one of the client's system avatars.
constexpr int kSystemPhoto = 1;
// The peer has received the file the own user offered.
const QString kFileReceivedFlag = QStringLiteral("0");
// The video's rotation when the body gives none.
const QString kDefaultRotation = QStringLiteral("90");

const QString kSystemAvatarFolder = QStringLiteral("/Resources/SystemAvatar/");
const QString kAudioFolder = QStringLiteral("/AudioMsgRec/");
const QString kVideoFolder = QStringLiteral("/VideoMsgRec/");
const QString kLocationTitleSuffix = QStringLiteral("的位置");

QString child(const QDomElement &root, const char *name)
{
    return XmlMessageBody::childText(root, QLatin1String(name));
}

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

// The absolute path of the message file called name in the user's message
// folder below subfolder; "" when there is no local file for it.
QString messageFilePath(const QString &subfolder, const QString &name)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings || settings->getMsgFileFolder().isEmpty())
        return QString();
    const QString path = MessageFileName::localPath(settings->getMsgFileFolder() + subfolder, name);
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString coordinateText(const QString &millionths)
{
    const float degrees = millionths.toFloat() / kCoordinateScale;
    return QString::number(degrees, 'f', kCoordinateDecimals);
}

// The member name of a room message.
QString memberName(const MessageData &message)
{
    return RoomMemberNames::getMemberDisplayName(message.fromJid, message.senderNickName, message.peerJid);
}

} // namespace

void ChatDataMgr::handleKindTipMessage(MessageData &message, bool save)
{
    if (SummaryTexts::handleKindTipMessage(message) && save)
        saveReceivedMessage(message);
}

void ChatDataMgr::handlePersonCardMessage(MessageData &message, const QDomElement &root)
{
    const QString photo = child(root, "photoUrl");
    const int systemPhoto = child(root, "isSystemPhoto").toInt();
    QString jid = child(root, "jid");
    const QString name = child(root, "personName");
    const QString personId = child(root, "personId");
    if (!jid.contains(QLatin1Char('@')))
        jid = CommonFun::toFullJid(jid);

    if (systemPhoto == kSystemPhoto) {
        message.cardAvatar =
            MessageFileName::localPath(QCoreApplication::applicationDirPath() + kSystemAvatarFolder, photo);
        message.cardSystemAvatar = true;
    } else {
        const UserSettings *settings = CommonFun::getUserSettings();
        message.cardAvatar =
            settings ? MessageFileName::localPath(settings->getHeadImageFolder(), photo) : QString();
        message.cardSystemAvatar = false;
    }
    message.type = DisplayType::kPersonCard;
    message.cardName = name;
    message.cardEc = personId;
    message.cardJid = jid;
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleLocationMessage(MessageData &message, const QDomElement &root)
{
    const QString latitude = coordinateText(child(root, "latitude"));
    const QString longitude = coordinateText(child(root, "longitude"));
    const QString address = child(root, "address");

    QString name;
    const SelfContactData me = queryMyInfo();
    if (message.fromJid == me.jid)
        name = getSenderDisplayName(me);
    else if (message.chatKind == ChatKind::kRoom)
        name = memberName(message);
    else
        name = getSenderDisplayName(queryFriendData(message.fromJid));
    message.type = DisplayType::kLocation;
    message.latitude = latitude;
    message.longitude = longitude;
    message.address = address;
    message.mapUrl = MapService::markerLink(latitude, longitude, name + kLocationTitleSuffix, address);
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleShareFileMessage(MessageData &message, const QDomElement &root)
{
    message.fileName = child(root, "filename");
    message.fileSize = child(root, "filesize");
    message.fileTime = child(root, "timestamp");
    message.fileId = child(root, "url");
    const QString tag = root.tagName();
    if (tag == QLatin1String("sharefile")) {
        message.type = DisplayType::kShareFile;
    } else if (tag == QLatin1String("cloudfile")) {
        message.cloudFileId = child(root, "fileId");
        message.fileId = message.cloudFileId;
        message.type = DisplayType::kCloudFile;
    } else {
        message.type = DisplayType::kOfflineFile;
    }
    handleKindTipMessage(message, false);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleAudioFileMessage(MessageData &message, const QDomElement &root)
{
    const QString name = child(root, "filename");
    message.type = DisplayType::kVoice;
    message.mediaDuration = child(root, "duration");
    message.mediaId = child(root, "url");
    message.mediaName = name;
    message.mediaSize = CommonFun::formatFileSize(child(root, "filesize").toInt());
    message.localFilePath = messageFilePath(kAudioFolder, name);
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
    CMediaMsgMgr::instance()->downloadMessageMedia(message);
}

void ChatDataMgr::handleVideoFileMessage(MessageData &message, const QDomElement &root)
{
    const QString url = child(root, "url");
    const QString name = child(root, "filename");
    const QString pictureName = child(root, "picfilename");
    const QString rotation = child(root, "rotate");
    message.type = DisplayType::kVideo;
    message.mediaDuration = child(root, "duration");
    message.mediaName = name;
    message.mediaId = url;
    message.mediaSize = CommonFun::formatFileSize(child(root, "filesize").toInt());
    message.mediaRotate = rotation.isEmpty() ? kDefaultRotation : rotation;
    message.picName = pictureName;
    message.picId = child(root, "picurl");
    if (message.msgId.isEmpty())
        message.msgId = url;
    message.localFilePath = messageFilePath(kVideoFolder, name);
    message.localPicPath = messageFilePath(kVideoFolder, pictureName);
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
    CMediaMsgMgr::instance()->downloadMessageMedia(message);
}

void ChatDataMgr::handleFileReceiveMessage(MessageData &message, const QDomElement &root)
{
    if (isOwn(message))
        return;
    const QString name = child(root, "filename");
    const QString time = child(root, "timestamp");
    const qint64 size = child(root, "size").toLongLong();
    const QString flag = child(root, "flag");
    const QString fileId = child(root, "fileid");
    if (DBMessage::isFileReceiveStatusExist(fileId, flag)
        || (message.isAgentSession && DBAgentMessage::isFileReceiveStatusExist(fileId, flag))) {
        discardMessage(message);
        return;
    }

    message.type = DisplayType::kOfflineFileReceived;
    message.fileName = name;
    message.fileSize = CommonFun::formatFileSize(size);
    message.fileTime = time;
    message.receiveStatus = flag;
    message.fileId = fileId;

    QString sender;
    if (message.chatKind == ChatKind::kSingle) {
        sender = message.senderNickName;
        if (sender.isEmpty())
            sender = getSenderDisplayName(queryFriendData(message.fromJid));
    } else {
        sender = memberName(message);
    }
    message.sender = sender;
    // The summary is plain text; the body is chat HTML, so the file name
    // the peer chose is escaped there.
    if (flag == kFileReceivedFlag) {
        const QString lead = QObject::tr("otherGetYourFileSuccess") + QStringLiteral(":\"");
        const QString tail = QStringLiteral("\"(") + message.fileSize + QLatin1Char(')');
        message.summary = lead + name + tail;
        message.body = PeerMarkup::escapeText(message.summary);
    } else {
        message.summary.clear();
        message.body.clear();
    }

    saveReceivedMessage(message);
    if (message.isAgentSession)
        DBAgentMessage::saveFileReceiveStatus(fileId, flag);
    else
        DBMessage::saveFileReceiveStatus(fileId, flag);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleLabelMessage(MessageData &message, const QDomElement &)
{
    message.type = DisplayType::kLabel;
    const QDomElement label = XmlMessageBody::parse(message.body, true).documentElement();
    message.body = label.tagName() == QLatin1String("label") ? label.text() : QString();
}
