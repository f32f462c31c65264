/*
 * Follows the events of a demo run and reports on the conversation as text lines and as an HTML
 * page. Events the plug-in sends carry the address of an object, which is read during the call; a
 * pushed message is also copied into m_shown. Events delivered to the plug-in supply message ids,
 * and printStoredRow looks these up in the store of the own account. writePage renders what
 * m_shown holds at that moment, so it belongs after the events.
 */
#include "host/ConversationReport.h"

#include "bridge/BaseEvent.h"
#include "common/CommonFun.h"
#include "content/PeerMarkup.h"
#include "core/MessageVocabulary.h"
#include "host/Scenario.h"
#include "store/DBMessage.h"

#include <QDataStream>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

namespace {

// The pushed message id is tested in both directions, in eventSent and in eventDelivered; the page
// id matters only for delivered events and the rows id only for sent ones.
constexpr int kPushedMessage = 4248;
constexpr int kHistoryPage = 4530;
constexpr int kHistoryRows = 4531;
// Receiver a pushed message must be addressed to; the same event sent to another receiver is
// neither printed nor kept.
const QString kConversationView = QStringLiteral("{FE9829B7-5267-D9AA-3917-514F39C709F0}");

// A text on one line in double quotes.
QString quoted(QString text)
{
    // Backslashes go first: replaced later, they would also double the ones added for quotes and
    // line breaks.
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('"'), QLatin1String("\\\""));
    text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The sender line's colour when it is a plain colour; other plug-ins give it.
QString plainColor(const QString &color)
{
    // writePage puts the result into a style attribute unescaped, hence the strict form: "#fff"
    // and "#446B87" pass, "red" gives an empty string and the sender gets no style.
    static const QRegularExpression plain(QStringLiteral("^#[0-9A-Fa-f]{3}([0-9A-Fa-f]{3})?$"));
    return plain.match(color).hasMatch() ? color : QString();
}

// Display types whose body is chat HTML built by the plug-in; the chat view
// draws the other kinds from the message's members, and their body is the
// peer's own text (JSON or XML), never markup for the page.
bool hasHtmlBody(int type)
{
    // The body of a type listed here goes into the page unescaped. Add a type only if the plug-in
    // builds its body as HTML itself; any other type is shown through membersText, escaped.
    static const QSet<int> html = {DisplayType::kText,          DisplayType::kRedPacket,
                                   DisplayType::kOfflineFileReceived, DisplayType::kRecallNotice,
                                   DisplayType::kTopicText,     DisplayType::kCustomerServiceNotice,
                                   DisplayType::kForB488};
    return html.contains(type);
}

// The members the chat view draws a kind without chat HTML from, as text.
QString membersText(const MessageData &message)
{
    const QList<QPair<const char *, QString>> members = {
        {"file", message.fileName},          {"size", message.fileSize},
        {"media", message.mediaName},        {"media size", message.mediaSize},
        {"duration", message.mediaDuration}, {"address", message.address},
        {"latitude", message.latitude},      {"longitude", message.longitude},
        {"card", message.cardName},          {"card address", message.cardJid},
        {"link", message.link.title},        {"vote", message.vote.t},
        {"chat record", message.chatRecord.title}, {"title", message.serviceBusiness.title},
    };
    // The type always comes first, so a message with no member filled still shows something. With
    // a file name and size the text reads "[type N] · file: a.txt · size: 3 KB".
    QStringList parts{QStringLiteral("[type %1]").arg(message.type)};
    for (const auto &member : members) {
        if (!member.second.isEmpty())
            parts << QString::fromLatin1(member.first) + QStringLiteral(": ") + member.second;
    }
    return parts.join(QStringLiteral(" · "));
}

// QString::arg fills every %1, here the title and the heading, so a further %1 in the style or
// script would be replaced too. The error listener is registered for the capture phase because
// error events of pictures do not bubble up to the document. Its comparison with kBlankPicture
// keeps a failing blank picture from being set again and again.
const char kPageHead[] = R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>%1</title>
<style>
body { font-family: sans-serif; background: #f2f3f5; margin: 2em; }
.message { background: #fff; border-radius: 6px; padding: 0.6em 1em; margin: 0.8em 0; max-width: 40em; }
.head { font-size: 0.85em; margin-bottom: 0.3em; }
.head .time, .head .room { color: #999; margin-left: 0.6em; }
.body p { margin: 0.2em 0; }
.summary { color: #7d7d7d; font-size: 0.8em; margin-top: 0.4em; }
.members { color: #446B87; }
</style>
<script>
// Stand-ins for the chat view's own hooks: pictures keep the size their tag
// gives, and a picture that cannot be loaded stays as it is.
function resizeImg(img) {}
function replaceErrImg(img) { img.onerror = null; }
// The view's placeholder pictures (a transparent picture, a loading
// picture) come with the client; here a picture that does not load shows
// as the empty box its tag's style gives.
var kBlankPicture = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
document.addEventListener('error', function (event) {
  var img = event.target;
  if (img.tagName === 'IMG' && img.src !== kBlankPicture)
    img.src = kBlankPicture;
}, true);
</script>
</head>
<body>
<h1>%1</h1>
)";

} // namespace

// Only a reference to the stream is kept, so it must outlive the report. ownJid selects the
// account whose stored messages are read back.
ConversationReport::ConversationReport(QTextStream &out, const QString &ownJid)
    : m_out(out)
    , m_ownJid(ownJid)
{
}

void ConversationReport::eventSent(const BaseEvent &event)
{
    // Handled before the receiver test below, so history rows are reported whichever receiver they
    // go to.
    if (event.getMsgId() == kHistoryRows) {
        historyRowsSent(event);
        return;
    }
    if (event.getMsgId() != kPushedMessage || event.getReceiverId() != kConversationView)
        return;
    // The payload holds the address of the message, not the message itself, so the object must
    // still exist while this runs.
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    qint64 address = 0;
    in >> address;
    const MessageData *message = BaseEvent::fromAddress<const MessageData>(address);
    if (!message)
        return;
    // A copy, because the page is written later, when the sender's object may be gone.
    m_shown.append(*message);
    m_out << "     shown msgId=" << message->msgId << " summary=" << quoted(message->summary) << '\n';
}

void ConversationReport::eventDelivered(const ScenarioEvent &event)
{
    if (event.msgId == kHistoryPage) {
        historyPageDelivered(event);
        return;
    }
    if (event.msgId != kPushedMessage || event.fields.isEmpty())
        return;
    // The first field wraps the message under its type name. Absent keys turn into empty objects
    // and strings, and printStoredRow prints nothing for an empty id.
    const QJsonObject pushed = event.fields.first().toObject().value(QStringLiteral("MessageData")).toObject();
    printStoredRow(pushed.value(QStringLiteral("msgId")).toString(), pushed.value(QStringLiteral("peerJid")).toString());
}

void ConversationReport::printStoredRow(const QString &msgId, const QString &peerJid)
{
    if (msgId.isEmpty())
        return;
    // Looks in the conversation between the own account and the peer; the same id under another
    // peer is not found.
    const QVector<DBMessageSave> rows = DBMessage::getSessionMessagesByMessageId(m_ownJid, peerJid, msgId);
    const int stored = rows.size();
    // Prints the last row returned and leaves at once. With three rows under one id the third is
    // printed, followed by "copies=3"; the line after the loop is reached only when there are
    // none.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        m_out << "     row  msgId=" << msgId << " flag=" << row->message_flag << " type=" << row->message_type
              << " senderJid=" << row->senderJid << " sequenceId=" << row->sequenceId
              << " pictures=" << quoted(row->textExtension1) << " true_content=" << quoted(row->true_content)
              << " content=" << quoted(row->content) << (stored > 1 ? QStringLiteral(" copies=%1").arg(stored) : QString())
              << '\n';
        return;
    }
    m_out << "     row  msgId=" << msgId << " not stored\n";
}

void ConversationReport::historyRowsSent(const BaseEvent &event)
{
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    // The extraction order is the payload's layout. The flag and the two strings are read only to
    // get to the address behind them.
    bool ok = false;
    QString sessionId;
    QString requester;
    qint64 address = 0;
    in >> ok >> sessionId >> requester >> address;
    const auto *rows = BaseEvent::fromAddress<const QList<DBMessageSave>>(address);
    if (!rows)
        return;
    for (const DBMessageSave &row : *rows)
        m_out << "     history msgId=" << row.messageid << " sequenceId=" << row.sequenceId
              << " type=" << row.message_type << " sender=" << quoted(row.sender) << " readed=" << row.readed
              << " content=" << quoted(row.content) << '\n';
}

void ConversationReport::historyPageDelivered(const ScenarioEvent &event)
{
    // bool, session id, requester, the page.
    if (event.fields.size() < 4)
        return;
    const QString sessionId = event.fields.at(1).toObject().value(QStringLiteral("QString")).toString();
    // The store is searched by peer, while the event names only the session, so the peer is
    // derived from it once for the whole page.
    const QString peerJid = CommonFun::getPeerJid(sessionId);
    // A missing or differently typed field gives an empty array, and then nothing is printed.
    const QJsonArray page = event.fields.at(3).toObject().value(QStringLiteral("ServerMessageList")).toArray();
    for (const QJsonValue &item : page)
        printStoredRow(item.toObject().value(QStringLiteral("mid")).toString(), peerJid);
}

bool ConversationReport::writePage(const QString &path, const QString &account) const
{
    // The placeholders are filled before any message is appended, so a "%1" in a message's text
    // stays as it is.
    QString page = QString::fromUtf8(kPageHead).arg(PeerMarkup::escapeText(QStringLiteral("Conversation of ") + account));
    for (const MessageData &message : m_shown) {
        // Empty unless the colour is plain; the style attribute is then left out altogether.
        const QString color = plainColor(message.titleColor);
        page += QStringLiteral("<div class=\"message\">\n<div class=\"head\"><span class=\"sender\"")
            + (color.isEmpty() ? QString() : QStringLiteral(" style=\"color:") + color + QLatin1Char('"')) + QLatin1Char('>')
            + PeerMarkup::escapeText(message.sender.isEmpty() ? message.fromJid : message.sender) + QStringLiteral("</span>")
            + QStringLiteral("<span class=\"time\">") + PeerMarkup::escapeText(message.time) + QStringLiteral("</span>");
        if (!message.roomJid.isEmpty())
            page += QStringLiteral("<span class=\"room\">") + PeerMarkup::escapeText(message.roomJid) + QStringLiteral("</span>");
        // Chat HTML as the plug-in handed it on: the chat window shows it as
        // it is. Other kinds show the members the window draws them from.
        const QString body = hasHtmlBody(message.type)
            ? message.body
            : QStringLiteral("<div class=\"members\">") + PeerMarkup::escapeText(membersText(message))
                + QStringLiteral("</div>");
        page += QStringLiteral("</div>\n<div class=\"body\">\n") + body + QStringLiteral("\n</div>\n")
            + QStringLiteral("<div class=\"summary\">") + PeerMarkup::escapeText(message.summary) + QStringLiteral("</div>\n</div>\n");
    }
    page += QStringLiteral("</body>\n</html>\n");
    // An existing file at this path is replaced. The bytes are UTF-8, matching the charset the
    // page head declares.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(page.toUtf8()) >= 0;
}
