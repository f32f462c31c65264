// ChatDataMgr: the JSON kinds that show text or pictures (plain, rich and
// topic text, pictures, text with pictures) and the styled text of
// automatic replies.
#include "chat/ChatDataMgr.h"

#include "common/CommonFun.h"
#include "content/ChatHtmlFragments.h"
#include "content/JsonKindContent2.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RichTextImageContent.h"
#include "content/TextPictureHtml.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"

namespace {

// Turns the JSON bodies of text and picture messages into what the chat window shows. The text
// handlers decode message.body into a record, put the record's text back into message.body, have
// buildParagraphHtml work on it and take the summary from the resulting body, so that order
// matters. The picture handlers pass the decoded record to TextPictureHtml instead. Where a
// handler asks for the decode status, only WrongType stops it; other failures render what the
// record holds.
const QChar kJsonStart = QLatin1Char('{');

// The whole body shown as text: what a body that could not be read leaves,
// so that nothing of it reaches the chat window as markup.
ContentReadStatus unreadable(MessageData &message, ContentReadStatus status)
{
    message.body = PeerMarkup::escapeText(message.body);
    // content gets the same escaped text as body, so neither field keeps the raw JSON. The summary
    // is left as it was.
    message.content = message.body;
    return status;
}

} // namespace

// Asks for no decode status, so the result is Parsed whatever the body held.
ContentReadStatus ChatDataMgr::handleJsonTextMessage(MessageData &message)
{
    logKindHandlerEntry("handleJsonTextMessage", message);
    JsonKindContent text;
    text.fromJson(message.body);
    message.body = text.text;
    // Only the user's own messages get the user's font; one from another JID is built with an
    // empty style.
    const QString css = message.fromJid == CommonFun::getMyJid() ? ChatHtmlFragments::buildUserFontCss() : QString();
    buildParagraphHtml(message, css);
    message.summary = TextPictureHtml::bodySummary(message.body);
    return ContentReadStatus::Parsed;
}

ContentReadStatus ChatDataMgr::handleTopicTextMessage(MessageData &message)
{
    logKindHandlerEntry("handleTopicTextMessage", message);
    JsonKindContent2 text;
    text.fromJson(message.body);
    message.body = text.text;
    buildParagraphHtml(message, QString());
    message.summary = TextPictureHtml::bodySummary(message.body);
    return ContentReadStatus::Parsed;
}

ContentReadStatus ChatDataMgr::handleRichTextMessage(MessageData &message)
{
    logKindHandlerEntry("handleRichTextMessage", message);
    RichTextData rich;
    ContentReadStatus status = ContentReadStatus::Parsed;
    if (!rich.fromJson(message.body, &status)) {
        // The body itself stays out of the log.
        LOG_DEBUG << "ChatDataMgr::handleRichTextMessage(),json解析失败.msgId=" << message.msgId
                  << ",bodyKind=" << message.bodyKind << ",length=" << message.body.size() << "\n";
        // Failures other than WrongType fall through and render the record as fromJson left it.
        if (status == ContentReadStatus::WrongType)
            return unreadable(message, status);
    }
    message.body = rich.text;
    buildParagraphHtml(message, ChatHtmlFragments::buildRichTextCss(rich));
    message.summary = TextPictureHtml::bodySummary(message.body);
    return ContentReadStatus::Parsed;
}

void ChatDataMgr::handleStyledTextMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleStyledTextMessage()" << ",msgId=" << message.getMsgId() << "\n";
    message.type = DisplayType::kText;
    // Only the first character decides: a body starting with a space and then a brace takes the
    // else branch.
    if (message.body.startsWith(kJsonStart)) {
        // A reply that does not read renders as an empty paragraph.
        RichTextData rich;
        rich.fromJson(message.body);
        message.body = rich.text;
        buildParagraphHtml(message, ChatHtmlFragments::buildRichTextCss(rich));
    } else {
        message.body = PeerMarkup::peerHtml(message.body);
        // This branch bypasses buildParagraphHtml, so content is set here.
        message.content = message.body;
    }
    message.summary = TextPictureHtml::bodySummary(message.body);
}

ContentReadStatus ChatDataMgr::handlePictureMessage(MessageData &message)
{
    logKindHandlerEntry("handlePictureMessage", message);
    PictureContent picture;
    ContentReadStatus status = ContentReadStatus::Parsed;
    // fromJson has to run first, because it fills the status that the second test reads.
    if (!picture.fromJson(message.body, &status) && status == ContentReadStatus::WrongType)
        return unreadable(message, status);
    TextPictureHtml::renderPicture(message, picture);
    return ContentReadStatus::Parsed;
}

ContentReadStatus ChatDataMgr::handleTextImageMessage(MessageData &message)
{
    logKindHandlerEntry("handleTextImageMessage", message);
    RichTextImageContent content;
    ContentReadStatus status = ContentReadStatus::Parsed;
    if (!content.fromJson(message.body, &status) && status == ContentReadStatus::WrongType)
        return unreadable(message, status);
    // Also reached after a failed decode that is not WrongType, and Parsed is returned then too.
    TextPictureHtml::renderTextWithPictures(message, content);
    return ContentReadStatus::Parsed;
}
