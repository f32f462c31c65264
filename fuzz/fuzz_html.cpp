// The chat HTML builders with fuzzed texts, and the HTML that the message
// roads compose of them (sanitising, links, mentions, pictures). Each output
// is checked for what a browser would run or load: no script element, no
// event handler other than the builders' own, no markup inside an attribute
// value, no style that loads, no picture from elsewhere than a local file.
// The input's first byte picks the builder (modulo 10; its top bits choose
// the variant of a road); the rest holds its texts, separated by NUL bytes.
#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "common/CommonData.h"
#include "common/HtmlSanitizer.h"
#include "common/UserSettings.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/ServiceBodyReader.h"
#include "core/MessageData.h"
#include "core/ServiceBusinessData.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/HtmlSafety.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Chat kind of a room conversation (mentions are built there only).
constexpr int kRoomChatKind = 3;
constexpr int kSingleChatKind = 2;
constexpr int kBuilders = 10;
const QString kPeer = QStringLiteral("bob@im.example.invalid");
const QString kRoom = QStringLiteral("room@c.im.example.invalid");

ChatDataMgr *g_chat = nullptr;

void report(const QString &what, const QString &input, const QString &html)
{
    fprintf(stderr, "%s\ninput: %s\noutput: %s\nfound: %s\n", qPrintable(what), qPrintable(input),
            qPrintable(html), qPrintable(HtmlSafety::findings(html).join(QStringLiteral("; "))));
    abort();
}

void check(const QString &what, const QString &input, const QString &html)
{
    if (!HtmlSafety::findings(html).isEmpty())
        report(what, input, html);
}

QString part(const QList<QByteArray> &parts, int i)
{
    return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    // A context with user folders, so that the picture rewrite runs: both
    // live as long as the process.
    auto *context = new CommonData;
    auto *settings = new UserSettings;
    settings->userFolderName = QStringLiteral("alice");
    settings->userFolder = QDir::temp().filePath(QStringLiteral("parlix-fuzz-html/alice"));
    context->setUserSettings(settings);
    CommonFun::setCommonData(context);
    g_chat = new ChatDataMgr; // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1)).split('\0');
    const QString first = part(parts, 0);
    const QString second = part(parts, 1);
    switch (data[0] % kBuilders) {
    case 0:
    case 1: {
        // A text message's paragraph HTML with a peer's rich-text style, in
        // a room or not.
        MessageData message;
        message.body = first;
        message.chatKind = data[0] % kBuilders == 0 ? kRoomChatKind : kSingleChatKind;
        message.peerJid = part(parts, 2);
        RichTextData style;
        style.fontFamily = second;
        style.fontSize = part(parts, 3);
        style.color = part(parts, 4);
        style.bold = part(parts, 5);
        g_chat->buildParagraphHtml(message, ChatHtmlFragments::buildRichTextCss(style));
        check(QStringLiteral("buildParagraphHtml"), first + QStringLiteral(" | style ") + second, message.body);
        break;
    }
    case 2:
        // The peer's own paragraphs are sanitised: nothing of them runs.
        check(QStringLiteral("formatMessageHtml"), first, CommonFun::formatMessageHtml(first, false));
        break;
    case 3: {
        QString text = first.toHtmlEscaped();
        // The link style of a message is the sanitised style of its first
        // styled span.
        CommonFun::linkifyUrls(text, QStringLiteral("style=\"") + HtmlSanitizer::sanitizeStyle(second).toHtmlEscaped()
                                         + QLatin1Char('"'));
        check(QStringLiteral("linkifyUrls"), first, text);
        check(QStringLiteral("formatMessageHtml plain"), first,
              CommonFun::formatMessageHtml(first.toHtmlEscaped(), true));
        break;
    }
    case 4: {
        // Picture tags from a picture body and the peer's names.
        PictureContent picture;
        picture.fromJson(first);
        const QString name = second;
        const QString fileid = part(parts, 2);
        const QString sequence = part(parts, 3);
        // The stored source is the plug-in's picture folder and a name.
        check(QStringLiteral("buildStoredPictureTag"), first,
              ChatHtmlFragments::buildStoredPictureTag(picture, QStringLiteral("../alice/picRec/") + part(parts, 4),
                                                       name, fileid, sequence));
        check(QStringLiteral("buildDisplayPictureTag"), first,
              ChatHtmlFragments::buildDisplayPictureTag(picture, part(parts, 4), name, fileid, sequence));
        break;
    }
    case 6: {
        // A JSON-bodied message of any kind (the fifth text, in decimal),
        // rendered by its kind's handler.
        MessageData message;
        message.body = first;
        message.bodyKind = part(parts, 4).toInt();
        message.chatKind = data[0] & 0x80 ? kRoomChatKind : kSingleChatKind;
        message.fromJid = second;
        message.peerJid = part(parts, 2);
        message.senderNickName = part(parts, 3);
        g_chat->handleJsonMessage(message);
        // An unsupported kind or a malformed body leaves the body as it
        // came, and it is not shown; what a handler renders is checked.
        const QString what = QStringLiteral("JSON kind %1").arg(message.bodyKind);
        if (message.body != first)
            check(what + QStringLiteral(" body"), first, message.body);
        if (message.content != first)
            check(what + QStringLiteral(" content"), first, message.content);
        break;
    }
    case 8: {
        // A text of the XML road, as the chat view gets it: a desktop
        // client's HTML or a mobile client's text, a room's or one-to-one,
        // the peer's or the own, pushed or roamed; then its stored form.
        MessageData message;
        message.msgId = QStringLiteral("f");
        message.body = first;
        message.mobile = data[0] & 0x10;
        message.chatKind = data[0] & 0x20 ? kRoomChatKind : kSingleChatKind;
        message.fromJid = data[0] & 0x40 ? CommonFun::getMyJid() : kPeer;
        message.peerJid = message.chatKind == kRoomChatKind ? kRoom : message.fromJid;
        message.roomJid = message.chatKind == kRoomChatKind ? kRoom : QString();
        message.senderNickName = second;
        if (message.body.isEmpty())
            break;
        if (data[0] & 0x80)
            g_chat->convertHistoryText(message);
        else if (message.chatKind == kRoomChatKind)
            g_chat->handleTextMessage(message);
        else
            g_chat->handleSingleTextMessage(message);
        check(QStringLiteral("XML text body"), first, message.body);
        check(QStringLiteral("XML text content"), first, message.content);
        break;
    }
    case 9: {
        // Service content (JSON, XML, no JSON at all), a styled automatic
        // reply that is no JSON, and the mentions of a service link.
        ServiceBusinessData json;
        ServiceBodyReader::parseServiceJson(json, first);
        check(QStringLiteral("service JSON content"), first, json.content);
        ServiceBusinessData xml;
        ServiceBodyReader::parseServiceXml(xml, QStringLiteral("<service><type>1</type><content>")
                                                    + first.toHtmlEscaped() + QStringLiteral("</content></service>"));
        check(QStringLiteral("service XML content"), first, xml.content);
        MessageData reply;
        reply.body = QStringLiteral("x") + first; // no "{": kept as the peer's HTML
        reply.isAutoReply = true;
        g_chat->handleStyledTextMessage(reply);
        check(QStringLiteral("styled reply"), first, reply.content);
        MessageData link;
        link.chatKind = kRoomChatKind;
        link.peerJid = kRoom;
        link.roomJid = kRoom;
        link.fromJid = kPeer;
        link.serviceBusiness.atText = first;
        g_chat->handleServiceLinkMessage(link);
        check(QStringLiteral("service link mentions"), first, link.serviceBusiness.atText);
        break;
    }
    case 7:
        check(QStringLiteral("peerHtml"), first, PeerMarkup::peerHtml(first));
        // A mobile client's text: nothing of it is markup but its pictures.
        check(QStringLiteral("textWithPictures"), first, HtmlSanitizer::textWithPictures(first));
        break;
    default: {
        // 5: a text message's pictures rebuilt (on the sanitised HTML, as
        // every road has it), and the CSS of a rich-text style.
        MessageData message;
        message.body = CommonFun::formatMessageHtml(first, data[0] & 0x80);
        message.content = message.body;
        ChatHtmlFragments::buildImageHtml(message);
        check(QStringLiteral("buildImageHtml body"), first, message.body);
        check(QStringLiteral("buildImageHtml content"), first, message.content);
        RichTextData style;
        style.fromJson(second);
        MessageData styled;
        styled.body = QStringLiteral("x");
        g_chat->buildParagraphHtml(styled, ChatHtmlFragments::buildRichTextCss(style));
        check(QStringLiteral("buildRichTextCss"), second, styled.body);
        break;
    }
    }
    return 0;
}
