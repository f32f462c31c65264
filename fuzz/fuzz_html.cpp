// The chat HTML builders with fuzzed texts. Each output is checked for what
// a browser would run: no script element and no event handler other than
// the builders' own. Builders that keep a peer's HTML may keep what that
// HTML runs, but add nothing to it.
// The input's first byte picks the builder (modulo 8; its top bit makes a
// JSON-bodied message a room's); the rest holds its texts, separated by NUL
// bytes.
#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "common/HtmlSanitizer.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "core/MessageData.h"
#include "fuzz/support/FuzzApp.h"
#include "fuzz/support/HtmlSafety.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Chat kind of a room conversation (mentions are built there only).
constexpr int kRoomChatKind = 3;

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

// For the builders that keep a peer's HTML: kept is the part of it that
// the output keeps.
void checkKept(const QString &what, const QString &kept, const QString &html)
{
    if (!HtmlSafety::addsNothing(kept, html))
        report(what, kept, html);
}

QString part(const QList<QByteArray> &parts, int i)
{
    return i < parts.size() ? QString::fromUtf8(parts.at(i)) : QString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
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
    switch (data[0] % 8) {
    case 0:
    case 1: {
        // A text message's paragraph HTML with the peer's CSS, in a room or not.
        MessageData message;
        message.body = first;
        message.chatKind = data[0] % 8 == 0 ? kRoomChatKind : 2;
        message.peerJid = part(parts, 2);
        g_chat->buildParagraphHtml(message, second);
        check(QStringLiteral("buildParagraphHtml"), first + QStringLiteral(" | css ") + second, message.body);
        break;
    }
    case 2:
        // The peer's own paragraphs are sanitised: nothing of them runs.
        check(QStringLiteral("formatMessageHtml"), first, CommonFun::formatMessageHtml(first, false));
        break;
    case 3: {
        QString text = first.toHtmlEscaped();
        CommonFun::linkifyUrls(text, QStringLiteral("style=\"") + second.toHtmlEscaped() + QLatin1Char('"'));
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
        check(QStringLiteral("buildStoredPictureTag"), first,
              ChatHtmlFragments::buildStoredPictureTag(picture, part(parts, 4), name, fileid, sequence));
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
        message.chatKind = data[0] & 0x80 ? kRoomChatKind : 2;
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
    case 7:
        check(QStringLiteral("peerHtml"), first, PeerMarkup::peerHtml(first));
        // A mobile client's text: nothing of it is markup but its pictures.
        check(QStringLiteral("textWithPictures"), first, HtmlSanitizer::textWithPictures(first));
        break;
    default: {
        // 5: a text message's pictures rebuilt, and the CSS of a rich-text style.
        MessageData message;
        message.body = first;
        message.content = first;
        ChatHtmlFragments::buildImageHtml(message);
        checkKept(QStringLiteral("buildImageHtml body"), first, message.body);
        checkKept(QStringLiteral("buildImageHtml content"), first, message.content);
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
