// ChatDataMgr: text messages with an XML-era body (HTML of the desktop
// clients, plain text of the mobile clients), in group and one-to-one chats.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/HtmlSanitizer.h"
#include "common/ProductTeamAccount.h"
#include "common/UserSettings.h"
#include "content/ChatHtmlFragments.h"
#include "content/MobileTextHtml.h"
#include "content/RoomMemberNames.h"
#include "content/SummaryTexts.h"
#include "content/TextPictureHtml.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"

namespace {

// The single-chat setting that shows alert-only messages as a notice alone.
const QString kAlertOnlyAsNotice = QStringLiteral("1");

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

// The own mobile client's text in the user's chat font.
QString ownMobileHtml(const QString &body)
{
    return ChatHtmlFragments::buildStyledParagraphHtml(HtmlSanitizer::textWithPictures(body));
}

} // namespace

// The chat HTML of a text body: the mobile forms (own and peer's) built
// from escaped text with their pictures kept; any other body is a peer's
// HTML, which formatMessageHtml cuts to its paragraphs and sanitises before
// it adds links and spacing.
void ChatDataMgr::formatTextBody(MessageData &message, bool own, bool convertPeerText)
{
    bool converted = false;
    if (message.mobile && own) {
        message.body = ownMobileHtml(message.body);
    } else if (message.mobile && convertPeerText) {
        message.body = MobileTextHtml::toParagraphHtml(message.body);
        converted = true;
    }
    message.body = CommonFun::formatMessageHtml(message.body, converted);
}

void ChatDataMgr::handleTextMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleTextMessage()" << ",msgId=" << message.getMsgId() << "\n";
    if (message.body.isEmpty())
        return;
    const bool own = isOwn(message);
    QString name = RoomMemberNames::getMemberDisplayName(message.fromJid, message.senderNickName, message.peerJid);
    QString color;
    if (own) {
        color = SummaryTexts::kOwnNameColor;
        if (name.isEmpty())
            name = getSenderDisplayName(queryMyInfo());
    } else {
        color = queryText4272Event(message.roomJid, message.fromJid);
    }
    message.sender = name;
    message.titleColor = color;

    // Only plain group texts of mobile clients are wrapped into paragraphs.
    formatTextBody(message, own, message.type == DisplayType::kText);
    if (ChatHtmlFragments::buildMentionHtml(message.body, message.peerJid))
        message.mentionsMe = true;
    if (!own)
        message.summary = name + SummaryTexts::kNameSeparator + TextPictureHtml::bodySummary(message.body);

    ChatHtmlFragments::buildImageHtml(message);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::SingleNormalMsgHandle(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::SingleNormalMsgHandle()" << ",msgId=" << message.getMsgId() << "\n";
    const UserSettings *settings = CommonFun::getUserSettings();
    if (message.alertOnly && settings && settings->getAllowShaked() == kAlertOnlyAsNotice) {
        // Behind the conversation's hand-overs still held for their rows.
        afterHandOvers(message, [from = message.fromJid, name = message.senderNickName] {
            postAutoReplyEvent(from, name);
        });
        return;
    }
    if (!message.body.isEmpty())
        handleSingleTextMessage(message);
    else
        discardMessage(message);
}

void ChatDataMgr::handleSingleTextMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleSingleTextMessage()" << ",msgId=" << message.getMsgId() << "\n";
    const bool own = isOwn(message);
    QString name;
    QString color;
    if (own) {
        color = SummaryTexts::kOwnNameColor;
        name = getSenderDisplayName(queryMyInfo());
    } else {
        color = SummaryTexts::kPeerNameColor;
        const QString &peer = message.peerJid;
        const FriendData contact = queryFriendData(peer);
        if (!queryJidFlag4337Event(peer) && !message.senderNickName.isEmpty()) {
            name = message.senderNickName;
            if (name != getSenderDisplayName(FriendData(peer)) && name != getSenderDisplayName(contact))
                postSessionTextEvent(peer, name);
        } else {
            name = getSenderDisplayName(contact);
        }
        // Decided by the sender's address: a name anybody may choose must
        // not pass for the product team.
        if (ProductTeamAccount::isAccountJid(message.fromJid))
            name = ProductTeamAccount::displayName();
    }
    message.titleColor = color;
    message.sender = name;
    autoReplyMessage(message);

    formatTextBody(message, own, true);
    message.summary = message.burnAfterRead ? SummaryTexts::kBurnSummary : TextPictureHtml::bodySummary(message.body);

    ChatHtmlFragments::buildImageHtml(message);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}
