// ChatDataMgr: the message kinds whose body is a small XML document (person
// cards, locations, files, voice, video, file-received notices, labels).
// Every value is the text of a direct child element of the document element.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/MapService.h"
#include "content/NoticeTexts.h"
#include "content/RoomMemberNames.h"
#include "content/SummaryTexts.h"
#include "content/XmlKindFields.h"
#include "content/XmlMessageBody.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"
#include "store/DBAgentMessage.h"
#include "store/DBMessage.h"
#include "transfer/CMediaMsgMgr.h"

#include <QDomElement>

namespace {

// The picture of a card is one of the client's system avatars.
constexpr int kSystemPhoto = 1;
// The peer has received the file the own user offered.
const QString kFileReceivedFlag = QStringLiteral("0");

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

} // namespace

void ChatDataMgr::handleKindTipMessage(MessageData &message, bool save)
{
    if (SummaryTexts::handleKindTipMessage(message) && save)
        saveReceivedMessage(message);
}

void ChatDataMgr::handlePersonCardMessage(MessageData &message, const QDomElement &root)
{
    const QString photo = XmlKindFields::child(root, "photoUrl");
    const int systemPhoto = XmlKindFields::child(root, "isSystemPhoto").toInt();
    QString jid = XmlKindFields::child(root, "jid");
    const QString name = XmlKindFields::child(root, "personName");
    const QString personId = XmlKindFields::child(root, "personId");
    if (!jid.contains(QLatin1Char('@')))
        jid = CommonFun::toFullJid(jid);

    message.cardSystemAvatar = systemPhoto == kSystemPhoto;
    message.cardAvatar = XmlKindFields::cardAvatarPath(photo, message.cardSystemAvatar);
    message.type = DisplayType::kPersonCard;
    message.cardName = name;
    message.cardEc = personId;
    message.cardJid = jid;
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleLocationMessage(MessageData &message, const QDomElement &root)
{
    const QString latitude = XmlKindFields::coordinateText(XmlKindFields::child(root, "latitude"));
    const QString longitude = XmlKindFields::coordinateText(XmlKindFields::child(root, "longitude"));
    const QString address = XmlKindFields::child(root, "address");

    QString name;
    const SelfContactData me = queryMyInfo();
    if (message.fromJid == me.jid)
        name = getSenderDisplayName(me);
    else if (message.chatKind == ChatKind::kRoom)
        name = RoomMemberNames::senderOf(message);
    else
        name = getSenderDisplayName(queryFriendData(message.fromJid));
    const QString link = MapService::markerLink(latitude, longitude, XmlKindFields::placeTitle(name), address);

    message.type = DisplayType::kLocation;
    message.latitude = latitude;
    message.longitude = longitude;
    message.address = address;
    message.mapUrl = link;
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleShareFileMessage(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readFile(message, root);
    handleKindTipMessage(message, false);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleAudioFileMessage(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readVoice(message, root);
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
    CMediaMsgMgr::instance()->downloadMessageMedia(message);
}

void ChatDataMgr::handleVideoFileMessage(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readVideo(message, root);
    if (message.msgId.isEmpty())
        message.msgId = message.mediaId;
    handleKindTipMessage(message, true);
    notifyMsgReceived(message);
    CMediaMsgMgr::instance()->downloadMessageMedia(message);
}

void ChatDataMgr::handleFileReceiveMessage(MessageData &message, const QDomElement &root)
{
    if (isOwn(message))
        return;
    const QString name = XmlKindFields::child(root, "filename");
    const QString time = XmlKindFields::child(root, "timestamp");
    const qint64 size = XmlKindFields::child(root, "size").toLongLong();
    const QString flag = XmlKindFields::child(root, "flag");
    const QString fileId = XmlKindFields::child(root, "fileid");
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
        sender = RoomMemberNames::senderOf(message);
    }
    message.sender = sender;
    // The summary is plain text; the body is chat HTML, so the file name
    // the peer chose is escaped there (and only the name).
    if (flag == kFileReceivedFlag) {
        const NoticeTexts::Text text = NoticeTexts::offlineFileReceived(false, name, message.fileSize);
        message.summary = text.plain;
        message.body = text.html;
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
