// ChatDataMgr: display forms of history messages, roamed from the server or
// read back from the store. They render in place and hand nothing on.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/MapService.h"
#include "content/ChatHtmlFragments.h"
#include "content/NoticeTexts.h"
#include "content/PeerMarkup.h"
#include "content/RoomMemberNames.h"
#include "content/SummaryTexts.h"
#include "content/TextPictureHtml.h"
#include "content/XmlKindFields.h"
#include "content/XmlMessageBody.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"

#include <QDomElement>

namespace {

using TagRenderer = void (ChatDataMgr::*)(MessageData &, const QDomElement &);

// The renderer of each document element tag; the offline file is told
// apart by its duration, the tags without a renderer set their type alone.
struct HistoryTagRoute
{
    const char *tag;
    // Called through a pointer to a virtual member, so an override in a derived class is still
    // reached.
    TagRenderer renderer;
};

// Both the shared and the cloud file go to convertHistoryFile, which tells them apart by the
// message's type.
const HistoryTagRoute kHistoryTagRoutes[] = {
    {"fileReceive", &ChatDataMgr::convertHistoryFileReceive},
    {"VCardfile", &ChatDataMgr::convertHistoryPersonCard},
    {"Location", &ChatDataMgr::convertHistoryLocation},
    {"sharefile", &ChatDataMgr::convertHistoryFile},
    {"cloudfile", &ChatDataMgr::convertHistoryFile},
    {"Mediafile", &ChatDataMgr::convertHistoryVideo},
    {"label", &ChatDataMgr::convertHistoryLabel},
    {"VCardService", &ChatDataMgr::convertHistoryServiceCard},
};

// Tags whose messages get a display type and a sender but no rendering: body and summary stay as
// they came.
struct TypeOnlyTag
{
    const char *tag;
    int type;
};

const TypeOnlyTag kTypeOnlyTags[] = {
    {"CancelOnlinefile", DisplayType::kOnlineFileCancel},
    {"takeScreen", DisplayType::kTakeScreen},
    {"rejectAutoReply", DisplayType::kRejectAutoReply},
};

// The summary of each file tag.
struct FileSummary
{
    int type;
    const char *summary;
};

// Looked up by display type, not by tag, once the file's fields have been read. A type that is not
// listed leaves the summary unchanged.
const FileSummary kFileSummaries[] = {
    {DisplayType::kShareFile, "[共享文件]"},
    {DisplayType::kCloudFile, "[云文件]"},
    {DisplayType::kOfflineFile, "[离线文件]"},
};

// Matched literally in the body text, separately from the XML parse that finds the tag.
const QString kAutoReplyOpen = QStringLiteral("<autoReply>");
const QString kAutoReplyClose = QStringLiteral("</autoReply>");
// Between a sender's name and a history summary.
const QString kHistoryNameSeparator = QStringLiteral(":");
const QString kLocationSummary = QStringLiteral("[位置]");
const QString kPersonCardSummary = QStringLiteral("[名片]");
const QString kFileReceivedText = QStringLiteral("对方已成功接收了您发送的文件:");
// The peer has received the file the own user offered.
const QString kFileReceivedFlag = QStringLiteral("0");
constexpr int kSystemPhoto = 1;

const QString kRoomNoticeColor = QStringLiteral("#505050");
const QString kRoomNoticeMarks = QStringLiteral("::");
// Notices that leave no summary: the own user left the room (102, by the
// departing member), the room was dissolved (103).
const QString kQuitNoticeCode = QStringLiteral("102");
const QString kKickNoticeCode = QStringLiteral("103");

// Decides by the sender's JID alone, so it holds in rooms as well as in one-to-one chats.
bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

// "[kind]" in a room, "<sender>:[kind]" elsewhere.
QString kindSummary(const MessageData &message, const QString &kind)
{
    return message.chatKind == ChatKind::kRoom ? kind : message.sender + kHistoryNameSeparator + kind;
}

} // namespace

// Sets the sender first, because the location and person card renderers build their summaries from
// it. The body's tag then picks one renderer, trying type-only tags, the offline file and the
// route table in that order. Whatever matches none of them is rendered as text.
void ChatDataMgr::notifyReceivedHistoryMsg(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::notifyReceivedHistoryMsg()" << ",msgId=" << message.getMsgId() << "\n";
    setHistorySender(message);
    // A body of exactly 21000 characters is still rendered. From 21001 on, only the sender name
    // and colour have been set, and type, body and summary stay as they were.
    if (message.body.size() > kMaxBodyLength) {
        LOG_DEBUG << "ChatDataMgr::notifyReceivedHistoryMsg(),消息字符数过多，已忽略，msgid=" << message.msgId << "\n";
        return;
    }
    // A plain text body yields no document element, so its tag is empty, matches no table entry
    // and falls through to convertHistoryText.
    const QDomDocument document = XmlMessageBody::parse(message.body);
    const QDomElement root = document.documentElement();
    const QString tag = root.tagName();

    for (const TypeOnlyTag &entry : kTypeOnlyTags) {
        if (tag == QLatin1String(entry.tag)) {
            message.type = entry.type;
            return;
        }
    }
    // Voice messages share this tag with offline files. A duration of "12" makes it a voice
    // message, a missing or empty one a file.
    if (tag == QLatin1String("offlinefile")) {
        if (XmlKindFields::child(root, "duration").isEmpty())
            convertHistoryFile(message, root);
        else
            convertHistoryVoice(message, root);
        return;
    }
    for (const HistoryTagRoute &route : kHistoryTagRoutes) {
        if (tag == QLatin1String(route.tag)) {
            (this->*route.renderer)(message, root);
            return;
        }
    }
    // Only removes the markers and sets the flag; the text left in the body is then rendered by
    // convertHistoryText like any other.
    if (tag == QLatin1String("autoReply"))
        convertHistoryAutoReply(message);
    convertHistoryText(message);
}

void ChatDataMgr::setHistorySender(MessageData &message)
{
    if (isOwn(message)) {
        message.titleColor = SummaryTexts::kOwnNameColor;
        QString name;
        // An own message in a room carries the member name used there. If that is empty, or
        // outside a room, the account's own display name is used.
        if (message.chatKind == ChatKind::kRoom)
            name = RoomMemberNames::senderOf(message);
        if (name.isEmpty())
            name = getSenderDisplayName(queryMyInfo());
        message.sender = name;
        return;
    }
    message.titleColor = SummaryTexts::kPeerNameColor;
    // Room notices are named by room member too. Unlike own messages, peers get no fallback when
    // the member name is empty.
    if (message.chatKind == ChatKind::kRoom || message.chatKind == ChatKind::kRoomNotice)
        message.sender = RoomMemberNames::senderOf(message);
    else
        message.sender = getSenderDisplayName(queryFriendData(message.fromJid));
}

void ChatDataMgr::convertHistoryAutoReply(MessageData &message)
{
    message.type = DisplayType::kText;
    // The first opening and the last closing marker are cut, so the same markers inside the reply
    // text survive. A missing marker is skipped, and the closing one is searched for only after
    // the first cut, so its position fits the shortened body.
    const int open = message.body.indexOf(kAutoReplyOpen);
    if (open >= 0)
        message.body.remove(open, kAutoReplyOpen.size());
    const int close = message.body.lastIndexOf(kAutoReplyClose);
    if (close >= 0)
        message.body.remove(close, kAutoReplyClose.size());
    message.isAutoReply = true;
}

void ChatDataMgr::convertHistoryFile(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readFile(message, root);
    // Runs after readFile because it relies on the display type the message holds by then.
    for (const FileSummary &entry : kFileSummaries) {
        if (entry.type == message.type)
            message.summary = QString::fromUtf8(entry.summary);
    }
}

void ChatDataMgr::convertHistoryLabel(MessageData &message, const QDomElement &)
{
    // The element is not read: a label in the history shows neither text nor summary.
    message.type = DisplayType::kLabel;
    message.body.clear();
    message.summary.clear();
}

void ChatDataMgr::convertHistoryLocation(MessageData &message, const QDomElement &root)
{
    const QString address = XmlKindFields::child(root, "address");
    message.latitude = XmlKindFields::coordinateText(XmlKindFields::child(root, "latitude"));
    message.longitude = XmlKindFields::coordinateText(XmlKindFields::child(root, "longitude"));
    // The link is built from the converted coordinates stored just above, not from the raw texts
    // of the XML, and its title uses the sender name set by setHistorySender.
    message.mapUrl = MapService::markerLink(message.latitude, message.longitude,
                                                  XmlKindFields::placeTitle(message.sender), address);
    message.address = address;
    message.type = DisplayType::kLocation;
    message.summary = kindSummary(message, kLocationSummary);
}

void ChatDataMgr::convertHistoryPersonCard(MessageData &message, const QDomElement &root)
{
    // Must be read before the avatar path, which depends on it. A missing or non-numeric value
    // converts to 0 and so means no system avatar.
    message.cardSystemAvatar = XmlKindFields::child(root, "isSystemPhoto").toInt() == kSystemPhoto;
    // The picture's name is the sender's: the avatar stays in its folder.
    const QString photo = XmlKindFields::child(root, "photoUrl");
    message.cardAvatar = XmlKindFields::cardAvatarPath(photo, message.cardSystemAvatar);
    message.type = DisplayType::kPersonCard;
    message.cardJid = XmlKindFields::child(root, "jid");
    message.cardName = XmlKindFields::child(root, "personName");
    message.summary = kindSummary(message, kPersonCardSummary);
}

void ChatDataMgr::convertHistoryVideo(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readVideo(message, root);
    // The kind tip also stores the message, except while m_renderOnly is set; a roamed page writes
    // its rows itself in one batch, and storing here would write them a second time.
    handleKindTipMessage(message, !m_renderOnly);
}

void ChatDataMgr::convertHistoryVoice(MessageData &message, const QDomElement &root)
{
    XmlKindFields::readVoice(message, root);
    handleKindTipMessage(message, !m_renderOnly);
}

void ChatDataMgr::convertHistoryFileReceive(MessageData &message, const QDomElement &root)
{
    const QString name = XmlKindFields::child(root, "filename");
    const QString size = XmlKindFields::child(root, "size");
    const QString flag = XmlKindFields::child(root, "flag");
    message.type = DisplayType::kOfflineFileReceived;
    message.fileName = name;
    message.fileSize = size;
    message.fileTime = XmlKindFields::child(root, "timestamp");
    message.receiveStatus = flag;
    message.fileId = XmlKindFields::child(root, "fileid");
    // Only a peer's message with flag "0" gets a notice text. In the other cases the file fields
    // above stay filled, but body and summary are emptied so that the raw XML is not shown.
    if (isOwn(message) || flag != kFileReceivedFlag) {
        message.body.clear();
        message.summary.clear();
        return;
    }
    // The summary is plain text; in the body only the peer's file name is escaped.
    const NoticeTexts::Text text =
        NoticeTexts::quotedFileNotice(kFileReceivedText, name, CommonFun::formatFileSize(size.toLongLong()));
    message.summary = text.plain;
    message.body = text.html;
}

// The order matters: the body is formatted first, mentions and the summary work on that formatted
// body, and the image HTML is built last, after the summary has been taken.
void ChatDataMgr::convertHistoryText(MessageData &message)
{
    message.type = DisplayType::kText;
    formatTextBody(message, isOwn(message), true);
    // Mentions are looked for in rooms only. The flag is only ever raised here, so a mention
    // already noted on the message is kept.
    if (message.chatKind == ChatKind::kRoom && ChatHtmlFragments::buildMentionHtml(message.body, message.peerJid))
        message.mentionsMe = true;
    // The summary of a burn-after-reading message must not reveal its text, so it is a fixed one,
    // without a name even in a room.
    if (message.burnAfterRead) {
        message.summary = SummaryTexts::kBurnSummary;
    } else {
        message.summary = TextPictureHtml::bodySummary(message.body);
        // Rooms put the sender's nick name in front, for example "Ann:hello"; one-to-one chats
        // show the text alone.
        if (message.chatKind == ChatKind::kRoom)
            message.summary = message.senderNickName + kHistoryNameSeparator + message.summary;
    }
    ChatHtmlFragments::buildImageHtml(message);
    // While a roamed page is rendered, the page announces the pictures itself; posting here as
    // well would announce them twice.
    if (!message.imageMap.isEmpty() && !m_renderingHistoryPage)
        postServerMessagesEvent(CommonFun::getSessionId(message.peerJid), message.sequenceId, message.imageMap);
}

void ChatDataMgr::convertHistoryRoomNotice(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::convertHistoryRoomNotice()" << ",msgId=" << message.getMsgId() << "\n";
    const QString text = mucNoticeText(message);
    // Joined first and escaped as a whole, so names inside the notice cannot act as markup. With
    // time "10:05" and text "Ann left" the body reads "::10:05 Ann left::", while the summary
    // below takes the bare text. An unknown code has an empty text, which leaves just the marks
    // and the time.
    message.body = PeerMarkup::escapeText(kRoomNoticeMarks + message.time + QLatin1Char(' ') + text + kRoomNoticeMarks);
    message.titleColor = kRoomNoticeColor;
    const QString &code = message.mucNotice.code;
    // The departing member's id is brought to full JID form before it is compared with the own
    // JID.
    const bool ownQuit =
        code == kQuitNoticeCode && CommonFun::toFullJid(message.mucNotice.quitId) == CommonFun::getMyJid();
    // Code 102 empties the summary only when the own user left, so another member's departure
    // still shows in the session list. Code 103 empties it for everyone. The body keeps the notice
    // in both cases.
    message.summary = (ownQuit || code == kKickNoticeCode) ? QString() : text;
}
