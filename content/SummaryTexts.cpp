/*
 * Builds the short texts of a message: the grey tip, the sender line with its colour, and the
 * one-line summary. Two tables keyed by display type drive it: kKinds gives a kind's name and
 * whether it has a tip, kRowSummaries says which part of a stored row the summary is made from.
 * Live messages go through handleKindTipMessage() or buildJsonSummaryText(), stored rows through
 * getMessageSummary(). Each of these decides by its own conditions whether the sender's name goes
 * in front, so a change to that rule has to be weighed in all three.
 */
#include "content/SummaryTexts.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "content/RoomMemberNames.h"
#include "content/TextPictureHtml.h"
#include "core/ClientTexts.h"
#include "core/ContactBaseData.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"
#include "store/MessageDAO.h"
#include "store/MessageRows.h"

#include <algorithm>
#include <iterator>

const QString SummaryTexts::kOwnNameColor = QStringLiteral("#368760");
const QString SummaryTexts::kPeerNameColor = QStringLiteral("#446B87");
// Carries its square brackets already, so it is used as it stands and must not pass through
// bracketed().
const QString SummaryTexts::kBurnSummary = QStringLiteral("[阅后即焚消息]");
const QString SummaryTexts::kNameSeparator = QStringLiteral("：");

namespace {

// Stored types whose summary never gets the sender's name in front.
constexpr int kUnnamedRowTypes[] = {DisplayType::kRedPacket, DisplayType::kRecallNotice};

template <size_t N>
bool contains(const int (&list)[N], int value)
{
    // The array comes in by reference, so its length is deduced and std::end works; a pointer
    // parameter would lose the length.
    return std::find(std::begin(list), std::end(list), value) != std::end(list);
}

// Display types without text, with the translation key of their name; tip
// marks the types that show a grey tip in place of a body.
struct KindEntry
{
    int type;
    const char *key;
    bool tip;
};

// Vote and unsupported messages have a name but no tip: kindName() answers for them, while
// handleKindTipMessage() leaves them alone.
const KindEntry kKinds[] = {
    {DisplayType::kOfflineFile, "offlineFile", true},
    {DisplayType::kLocation, "personlocation", true},
    {DisplayType::kVoice, "voiceAudio", true},
    {DisplayType::kVideo, "video", true},
    {DisplayType::kPersonCard, "cardcase", true},
    {DisplayType::kCloudFile, "cloudFile", true},
    {DisplayType::kShareFile, "shareFile", true},
    {DisplayType::kServiceCard, "serviceVcard", true},
    {DisplayType::kVote, "vote", false},
    {DisplayType::kUnsupported, "unsupportedMessage", false},
};

const KindEntry *findKind(int type)
{
    const auto it = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [type](const KindEntry &entry) { return entry.type == type; });
    // The result points into the static table, so it stays valid and nobody frees it; null means
    // the type has no entry.
    return it == std::end(kKinds) ? nullptr : it;
}

QString bracketed(const QString &text)
{
    return QLatin1Char('[') + text + QLatin1Char(']');
}

// What the summary of a stored row is made of, by message type. The notice
// kinds keep their HTML body in content (20, 41) or true_content (21): their
// summary is its plain text, so an escaped name reads as it was written.
enum class RowSummary { BodySummary, TrueContentOrKind, Kind, TrueContent, ContentText, TrueContentText };

struct RowSummaryEntry
{
    int type;
    RowSummary rule;
};

// A type with the rule Kind or TrueContentOrKind needs an entry in kKinds too; without one
// kindName() is empty and the summary would read "[]".
const RowSummaryEntry kRowSummaries[] = {
    {DisplayType::kText, RowSummary::BodySummary},
    {DisplayType::kOfflineFile, RowSummary::TrueContentOrKind},
    {DisplayType::kLocation, RowSummary::Kind},
    {DisplayType::kVoice, RowSummary::Kind},
    {DisplayType::kVideo, RowSummary::Kind},
    {DisplayType::kPersonCard, RowSummary::Kind},
    {13, RowSummary::TrueContent},
    {DisplayType::kCloudFile, RowSummary::TrueContentOrKind},
    {DisplayType::kShareFile, RowSummary::Kind},
    {DisplayType::kRedPacket, RowSummary::ContentText},
    {DisplayType::kOfflineFileReceived, RowSummary::TrueContentText},
    {DisplayType::kServiceCard, RowSummary::Kind},
    {DisplayType::kRecallNotice, RowSummary::ContentText},
    {DisplayType::kVote, RowSummary::Kind},
    {DisplayType::kUnsupported, RowSummary::Kind},
};

RowSummary rowSummaryRule(int type)
{
    const auto it = std::find_if(std::begin(kRowSummaries), std::end(kRowSummaries),
                                 [type](const RowSummaryEntry &entry) { return entry.type == type; });
    // A type without an entry shows its true_content unchanged, which is also what the entry for
    // 13 asks for.
    return it == std::end(kRowSummaries) ? RowSummary::TrueContent : it->rule;
}

// Takes its own copy because htmlToPlainText() converts in place; the row's text must stay as it
// is.
QString plainText(QString html)
{
    CommonFun::htmlToPlainText(html);
    return html;
}

QString rowSummary(const DBMessageSave &row)
{
    const int type = row.message_type;
    switch (rowSummaryRule(type)) {
    case RowSummary::BodySummary:
        return TextPictureHtml::bodySummary(row.content);
    case RowSummary::TrueContentOrKind:
        // true_content wins when there is one; the kind's name in brackets only keeps the line
        // from being blank.
        if (!row.true_content.isEmpty())
            return row.true_content;
        return bracketed(SummaryTexts::kindName(type));
    case RowSummary::Kind:
        return bracketed(SummaryTexts::kindName(type));
    case RowSummary::ContentText:
        return plainText(row.content);
    case RowSummary::TrueContentText:
        return plainText(row.true_content);
    case RowSummary::TrueContent:
        break;
    }
    return row.true_content;
}

// Body kinds whose short text is shown in square brackets, and those shown
// behind the topic mark.
constexpr int kBracketedBodyKinds[] = {BodyKind::kPicture,    BodyKind::kLocation,     BodyKind::kVideo,
                                       BodyKind::kVoice,      BodyKind::kShareFile,    BodyKind::kOfflineFile,
                                       BodyKind::kCloudFile,  BodyKind::kPersonCard,   BodyKind::kServiceCard,
                                       BodyKind::kVote};
constexpr int kTopicBodyKinds[] = {BodyKind::kTopicCard, BodyKind::kTopicText};

bool isOwn(const MessageData &message)
{
    // An exact, case-sensitive comparison of the whole JID.
    return message.fromJid == CommonFun::getMyJid();
}

} // namespace

QString SummaryTexts::kindName(int type)
{
    const KindEntry *kind = findKind(type);
    return kind ? ClientTexts::tr(kind->key) : QString();
}

QString SummaryTexts::getSenderDisplayName(const ContactBaseData &contact)
{
    return contact.getSenderDisplayName();
}

bool SummaryTexts::handleKindTipMessage(MessageData &message)
{
    const KindEntry *kind = findKind(message.type);
    // Leaves before anything is written, so a message of another kind keeps all its fields.
    if (!kind || !kind->tip)
        return false;
    const QString name = ClientTexts::tr(kind->key);
    const bool own = isOwn(message);
    const bool group = message.chatKind == ChatKind::kRoom;

    QString sender;
    QString color;
    if (own) {
        color = kOwnNameColor;
        // In a group the member name comes first and the own contact data only fills in when that
        // is empty. In a one-to-one chat sender is still empty at the next test, so the contact
        // data is used directly.
        if (group)
            sender = RoomMemberNames::getMemberDisplayName(message.fromJid, message.senderNickName, message.peerJid);
        if (sender.isEmpty())
            sender = getSenderDisplayName(queryMyInfo());
    } else if (group) {
        sender = RoomMemberNames::getMemberDisplayName(message.fromJid, message.senderNickName, message.peerJid);
        // Colours of other group members come from a query by room and sender; the own user and a
        // one-to-one peer have fixed ones.
        color = queryText4272Event(message.roomJid, message.fromJid);
    } else {
        sender = getSenderDisplayName(queryFriendData(message.fromJid));
        color = kPeerNameColor;
    }

    message.sender = sender;
    message.titleColor = color;
    message.body = buildKindTipText(message, name);
    // Burn-after-reading is tested first, so the summary shows neither the kind nor the sender,
    // though the tip in body still names the kind. Otherwise a group message from sender A of a
    // kind named "video" gives "A：[video]", and an own or one-to-one message just "[video]".
    if (message.burnAfterRead)
        message.summary = kBurnSummary;
    else if (!own && group)
        message.summary = sender + kNameSeparator + bracketed(name);
    else
        message.summary = bracketed(name);
    return true;
}

QString SummaryTexts::buildKindTipText(const MessageData &message, const QString &kindName)
{
    const QString lead = isOwn(message) ? QStringLiteral("您发送了一个") : QStringLiteral("给您发送了一个");
    return QStringLiteral("<span style=\" font-family:'微软雅黑'; font-size:9pt; color:#7d7d7d;\">") + lead
        + kindName + QStringLiteral("！</span>");
}

MessageData SummaryTexts::getMessageSummary(const MessageDAO &dao)
{
    const DBMessageSave row = messageSaveFromDao(dao);
    const bool group = row.message_flag == RowFlag::kRoom;
    MessageData message;
    message.time = row.time;
    message.chatKind = group ? ChatKind::kRoom : ChatKind::kSingle;

    // The burn test comes before rowSummary(), so the text of such a row never reaches the
    // summary. The name step below still applies to it in a group.
    QString summary = row.isBurn() ? kBurnSummary : rowSummary(row);
    // Only group rows from others get a name, taken from the row itself without a member lookup.
    // Red packets and recall notices stay without one.
    if (group && !contains(kUnnamedRowTypes, row.message_type) && row.senderJid != CommonFun::getMyJid())
        summary = row.sender + kNameSeparator + summary;
    message.summary = summary;
    return message;
}

QString SummaryTexts::buildJsonSummaryText(const MessageData &message, const QString &summary)
{
    QString line = summary;
    // With the summary "pic", a bracketed kind gives "[pic]", a topic kind gives the translated
    // topic mark in brackets followed by "pic", and other kinds keep "pic".
    if (contains(kBracketedBodyKinds, message.bodyKind))
        line = bracketed(summary);
    else if (contains(kTopicBodyKinds, message.bodyKind))
        line = bracketed(ClientTexts::tr("topic")) + summary;

    // Returns before any name is added, in line with kUnnamedRowTypes for stored rows.
    if (message.type == DisplayType::kRedPacket)
        return line;
    const bool own = isOwn(message);
    if (!own && message.chatKind == ChatKind::kRoom)
        return RoomMemberNames::getMemberDisplayName(message.fromJid, message.sender, message.peerJid)
            + kNameSeparator + line;
    // Reached by others' messages only outside rooms: a customer service session names the sender
    // as the message gives it, except on its notices.
    if (!own && CommonFun::isCustomerServiceSession(message.sessionId)
        && message.type != DisplayType::kCustomerServiceNotice)
        return message.sender + kNameSeparator + line;
    return line;
}
