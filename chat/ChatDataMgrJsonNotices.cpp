// ChatDataMgr: the JSON kinds that carry structured content (vote, topic
// card, red packet, chat record, link, join validation, request and
// video-conference notices), the customer-service session notices and the
// text of a recalled message. The structured kinds keep their decoded record
// in the message for the chat window and their raw body in content.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "content/IdNameContent.h"
#include "content/NoticeTexts.h"
#include "content/ServiceCardSafety.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"

namespace {

const QString kVideoConferenceSummary = QStringLiteral("视频会议通知消息");

// The text that the codec's HTML escaping (<, >, & and ") was applied to.
QString unescapedCodecText(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return text.replace(QLatin1String("&amp;"), QLatin1String("&"));
}

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

QString bracketed(const char *key)
{
    return QLatin1Char('[') + QObject::tr(key) + QLatin1Char(']');
}

// A structured kind: the raw body stays in content (also when it does not
// decode), the decoded record goes into the message member, the record's
// defaults when the body is no JSON. A body with a member of the wrong kind
// leaves the member alone and the summary empty.
template <class Record>
ContentReadStatus readStructured(MessageData &message, Record MessageData::*member, bool keepsBody)
{
    if (keepsBody)
        message.content = message.body;
    Record record;
    ContentReadStatus status = ContentReadStatus::Parsed;
    record.fromJson(message.body, &status);
    if (status != ContentReadStatus::WrongType)
        message.*member = record;
    return status;
}

} // namespace

ContentReadStatus ChatDataMgr::handleVoteMessage(MessageData &message)
{
    logKindHandlerEntry("handleVoteMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::vote, false);
    if (status != ContentReadStatus::WrongType)
        message.summary = QObject::tr("vote");
    return status;
}

ContentReadStatus ChatDataMgr::handleTopicMessage(MessageData &message)
{
    logKindHandlerEntry("handleTopicMessage", message);
    IdNameContent topic;
    ContentReadStatus status = ContentReadStatus::Parsed;
    topic.fromJson(message.body, &status);
    if (status == ContentReadStatus::WrongType)
        return status;
    message.tid = topic.id;
    message.tn = topic.name;
    message.summary = queryText4257Event(message.tn);
    return status;
}

ContentReadStatus ChatDataMgr::handleRedPacketMessage(MessageData &message)
{
    logKindHandlerEntry("handleRedPacketMessage", message);
    const NoticeTexts::Text text = NoticeTexts::redPacket(isOwn(message), message.senderNickName);
    message.body = text.html;
    message.summary = text.plain;
    return ContentReadStatus::Parsed;
}

ContentReadStatus ChatDataMgr::handleChatRecordMessage(MessageData &message)
{
    logKindHandlerEntry("handleChatRecordMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::chatRecord, true);
    if (status != ContentReadStatus::WrongType)
        message.summary = bracketed("chatRecord");
    return status;
}

ContentReadStatus ChatDataMgr::handleLinkCardMessage(MessageData &message)
{
    logKindHandlerEntry("handleLinkCardMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::link, true);
    if (status == ContentReadStatus::WrongType)
        return status;
    // The picture and the address of the link are loaded and followed by
    // the view, from the record and from the body the row keeps.
    message.link.image = ServiceCardSafety::keptAddress(message.link.image, QStringLiteral("link.img"));
    message.link.link = ServiceCardSafety::keptAddress(message.link.link, QStringLiteral("link.hlk"));
    message.body = ServiceCardSafety::withKeptAddresses(message.body, {"img", "hlk"});
    message.content = message.body;
    message.summary = bracketed("link") + message.link.title;
    return status;
}

ContentReadStatus ChatDataMgr::handleJoinValidationMessage(MessageData &message)
{
    logKindHandlerEntry("handleJoinValidationMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::joinValidation, true);
    // The record holds its names escaped for the chat window; the summary is
    // plain text.
    if (status != ContentReadStatus::WrongType)
        message.summary = unescapedCodecText(message.joinValidation.validationSentence());
    return status;
}

ContentReadStatus ChatDataMgr::handleApplyMessage(MessageData &message)
{
    logKindHandlerEntry("handleApplyMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::apply, true);
    if (status != ContentReadStatus::WrongType)
        message.summary = message.apply.rs;
    return status;
}

ContentReadStatus ChatDataMgr::handleVideoConferenceMessage(MessageData &message)
{
    logKindHandlerEntry("handleVideoConferenceMessage", message);
    const ContentReadStatus status = readStructured(message, &MessageData::videoConference, true);
    if (status != ContentReadStatus::WrongType)
        message.summary = kVideoConferenceSummary;
    return status;
}

void ChatDataMgr::handleCustomerServiceNotice(MessageData &message)
{
    logKindHandlerEntry("handleCustomerServiceNotice", message);
    message.type = DisplayType::kCustomerServiceNotice;
    const NoticeTexts::Text text = NoticeTexts::customerServiceNotice(message.csNotice, message.isAgentSession,
                                                                      isOwn(message), message.senderNickName);
    message.body = text.html;
    message.summary = text.plain;
}

void ChatDataMgr::getRecallNoticeText(MessageData &message)
{
    logKindHandlerEntry("getRecallNoticeText", message);
    message.type = DisplayType::kRecallNotice;
    const NoticeTexts::Text text = NoticeTexts::recallNotice(isOwn(message), message.senderNickName);
    message.body = text.html;
    message.summary = text.plain;
}
