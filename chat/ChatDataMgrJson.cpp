// ChatDataMgr: JSON-bodied messages. The body kind picks the kind handler;
// delivery then gives the message its sender line and its summary line.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/ProductTeamAccount.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/RoomMemberNames.h"
#include "content/SummaryTexts.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"

#include <algorithm>
#include <iterator>

namespace {

// An empty line of a text becomes this paragraph; the break inside gives it height, since a
// paragraph without content would collapse.
const QString kEmptyParagraph = QStringLiteral("<p><br/></p>\n");

using KindHandler = ContentReadStatus (ChatDataMgr::*)(MessageData &);

// One JSON body kind: its handler and the display type it shows as.
// keepsB488Type: a message arriving with display type 53 keeps it.
struct JsonKind
{
    int bodyKind;
    KindHandler handler;
    int displayType;
    bool keepsB488Type;
};

// Each body kind stands here once, as the search takes the first match. Several kinds share the
// display type kText, so code that must tell a picture from a text tests bodyKind, as
// handleJsonBodyMessage does for the automatic reply.
const JsonKind kJsonKinds[] = {
    {BodyKind::kText, &ChatDataMgr::handleJsonTextMessage, DisplayType::kText, true},
    {BodyKind::kRichText, &ChatDataMgr::handleRichTextMessage, DisplayType::kText, false},
    {BodyKind::kPicture, &ChatDataMgr::handlePictureMessage, DisplayType::kText, false},
    {BodyKind::kTextImage, &ChatDataMgr::handleTextImageMessage, DisplayType::kText, false},
    {BodyKind::kLocation, &ChatDataMgr::handleJsonLocationMessage, DisplayType::kLocation, false},
    {BodyKind::kVideo, &ChatDataMgr::handleJsonVideoMessage, DisplayType::kVideo, false},
    {BodyKind::kVoice, &ChatDataMgr::handleJsonVoiceMessage, DisplayType::kVoice, false},
    {BodyKind::kShareFile, &ChatDataMgr::handleJsonShareFileMessage, DisplayType::kShareFile, false},
    {BodyKind::kOfflineFile, &ChatDataMgr::handleOfflineFileMessage, DisplayType::kOfflineFile, false},
    {BodyKind::kCloudFile, &ChatDataMgr::handleCloudFileMessage, DisplayType::kCloudFile, false},
    {BodyKind::kOfflineFileReceived, &ChatDataMgr::handleOfflineFileReceivedMessage, DisplayType::kOfflineFileReceived, false},
    {BodyKind::kPersonCard, &ChatDataMgr::handleJsonPersonCardMessage, DisplayType::kPersonCard, false},
    {BodyKind::kServiceCard, &ChatDataMgr::handleJsonServiceCardMessage, DisplayType::kServiceCard, false},
    {BodyKind::kVote, &ChatDataMgr::handleVoteMessage, DisplayType::kVote, false},
    {BodyKind::kTopicCard, &ChatDataMgr::handleTopicMessage, DisplayType::kTopicCard, false},
    {BodyKind::kRedPacket, &ChatDataMgr::handleRedPacketMessage, DisplayType::kRedPacket, false},
    {BodyKind::kChatRecord, &ChatDataMgr::handleChatRecordMessage, DisplayType::kChatRecord, false},
    {BodyKind::kLink, &ChatDataMgr::handleLinkCardMessage, DisplayType::kLink, false},
    {BodyKind::kJoinValidation, &ChatDataMgr::handleJoinValidationMessage, DisplayType::kJoinValidation, false},
    {BodyKind::kApply, &ChatDataMgr::handleApplyMessage, DisplayType::kApply, false},
    {BodyKind::kVideoConference, &ChatDataMgr::handleVideoConferenceMessage, DisplayType::kVideoConference, false},
    {BodyKind::kTopicText, &ChatDataMgr::handleTopicTextMessage, DisplayType::kTopicText, false},
};

// Returns a pointer into the static table, which the caller must not free, or null for a body kind
// without a row.
const JsonKind *findJsonKind(int bodyKind)
{
    const auto it = std::find_if(std::begin(kJsonKinds), std::end(kJsonKinds),
                                 [bodyKind](const JsonKind &kind) { return kind.bodyKind == bodyKind; });
    return it == std::end(kJsonKinds) ? nullptr : it;
}

// The name and colour of the sender line of a message that is neither the
// own user's nor part of a session the own user serves as agent.
QString otherSenderName(MessageData &message, QString &color)
{
    const QString &from = message.fromJid;
    color = SummaryTexts::kPeerNameColor;
    // Tested before the chat kind, so this account keeps its fixed name and the default peer
    // colour in a room too.
    if (ProductTeamAccount::isAccountJid(from))
        return ProductTeamAccount::displayName();
    if (message.chatKind == ChatKind::kRoom) {
        // The conversation view's colour for the member, even when empty.
        color = queryText4272Event(message.roomJid, from);
        return RoomMemberNames::getMemberDisplayName(from, message.senderNickName, message.peerJid);
    }
    if (CommonFun::isCustomerServiceSession(message.sessionId)) {
        if (message.csNotice.noticeType != CustomerServiceNotice::kSessionTimeout)
            return message.senderNickName;
        // This changes the message itself: the row stored and the hand-over that follow carry the
        // peer as sender. Own messages do not reach this function, so the test for an own timeout
        // notice in handleOutMessage still finds the own sender.
        message.fromJid = message.peerJid;
        return QObject::tr("systemNoticeTip");
    }
    // The name is the first that is not empty: the remark, the contact's nickname, then the
    // nickname that came with the message, which may itself be empty.
    const FriendData contact = queryFriendData(from);
    if (!contact.remark.isEmpty())
        return contact.remark;
    if (!contact.vcard.nickName.isEmpty())
        return contact.vcard.nickName;
    return message.senderNickName;
}

} // namespace

// Storing and handing over are left to handleJsonBodyMessage, which does both after a failure here
// too. An exception from a handler passes through to it and skips the sender line, as the
// WrongType return does.
void ChatDataMgr::handleJsonMessage(MessageData &message)
{
    const JsonKind *kind = findJsonKind(message.bodyKind);
    if (!kind) {
        setUnsupportedMessage(message);
        deliverJsonMessage(message);
        return;
    }
    // Set before the handler runs, so that a type the handler chooses itself is not overwritten. A
    // text arriving with type 53 keeps it, and the caller then neither stores nor answers it; a
    // picture arriving with 53 becomes kText and gets both.
    if (!(kind->keepsB488Type && message.type == DisplayType::kForB488))
        message.type = kind->displayType;
    // WrongType alone stops the delivery; any other status goes on to it. A summary the handler
    // has already set is kept.
    if ((this->*kind->handler)(message) == ContentReadStatus::WrongType) {
        if (message.summary.isEmpty())
            message.summary = ClientTexts::malformedSummary();
        // The body itself stays out of the log.
        LOG_ERROR << "ChatDataMgr::handleJsonMessage(),ERROR,消息格式有误,content=" << "<" << message.body.size()
                  << " characters>" << ",msgid=" << message.msgId << ",bodyKind=" << message.bodyKind << "\n";
        return;
    }
    deliverJsonMessage(message);
}

void ChatDataMgr::setUnsupportedMessage(MessageData &message)
{
    message.type = DisplayType::kUnsupported;
    message.summary = QObject::tr("unsupportedMessage");
}

// Sends nothing itself: it fills the title colour, sender and summary in place, so it has to run
// before saveReceivedMessage and notifyMsgReceived take the message. handleOutMessage also calls
// it directly for automatic replies and customer service notices.
void ChatDataMgr::deliverJsonMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::deliverJsonMessage()" << ",msgId=" << message.getMsgId() << "\n";
    const QString from = message.fromJid;
    QString color;
    QString name;
    // In an agent session only the peer gets the peer colour. Any other sender counts as the own
    // side, even if its jid is not the own user's, and is shown under the nickname in the message.
    if (message.isAgentSession) {
        if (from == message.peerJid) {
            color = SummaryTexts::kPeerNameColor;
            name = queryFriendData(from).vcard.nickName;
            if (name.isEmpty())
                name = message.senderNickName;
        } else {
            color = SummaryTexts::kOwnNameColor;
            name = message.senderNickName;
        }
    } else if (from == CommonFun::getMyJid()) {
        color = SummaryTexts::kOwnNameColor;
        if (message.chatKind == ChatKind::kRoom)
            name = RoomMemberNames::getMemberDisplayName(from, message.senderNickName, message.peerJid);
        // Reached with an empty name outside rooms, and in a room when no member name was found.
        if (name.isEmpty())
            name = getSenderDisplayName(queryMyInfo());
    } else {
        name = otherSenderName(message, color);
    }
    message.titleColor = color;
    message.sender = name;
    // A message that burns after reading gets a fixed summary, so its content does not show there.
    // Otherwise the text set by the kind handler or setUnsupportedMessage goes in as input and is
    // replaced by the result.
    message.summary = message.burnAfterRead ? SummaryTexts::kBurnSummary
                                            : SummaryTexts::buildJsonSummaryText(message, message.summary);
}

// Takes the body as plain text and leaves HTML in both body and content, so it must run only once
// per message. With empty css, the body "Hi", an empty line and "you" become
// <p><span>Hi</span></p>, the empty paragraph and <p><span>you</span></p>. An empty body still
// gives one empty paragraph.
void ChatDataMgr::buildParagraphHtml(MessageData &message, QString css)
{
    // Escaping comes before any tag is added; later it would turn the method's own markup into
    // visible text. Trimming also drops blank lines at both ends, so only inner ones become empty
    // paragraphs.
    QString text = PeerMarkup::escapeText(message.body.trimmed());
    CommonFun::replaceDoubleSpaces(text);
    // The declarations may come from a peer's rich text: inside the
    // attribute they must not be able to end it.
    const QString attributeCss = css.toHtmlEscaped();
    const QString linkStyle = QStringLiteral("style=\"") + attributeCss + QLatin1Char('"');

    const QString open = css.isEmpty() ? QStringLiteral("<p><span>")
                                       : QStringLiteral("<p><span style=\"") + attributeCss + QStringLiteral("\">");
    const QString close = QStringLiteral("</span></p>\n");
    QString html;
    // Lines first, then their markup: a line feed inside a link's style or
    // a mention's target would otherwise split a tag. Mentions come before
    // links, and links go into text only, so neither lands inside the
    // other's tag.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    // The line is a copy because the mention and link steps rewrite it in place.
    for (QString line : lines) {
        if (line.isEmpty()) {
            html += kEmptyParagraph;
            continue;
        }
        // The flag is only ever raised here, so one line that mentions the user is enough and
        // later lines do not clear it. Outside rooms the mention step is not run at all.
        if (message.chatKind == ChatKind::kRoom && ChatHtmlFragments::buildMentionHtml(line, message.peerJid))
            message.mentionsMe = true;
        CommonFun::linkifyTextNodes(line, linkStyle);
        html += open + line + close;
    }
    message.body = html;
    message.content = html;
}
