/*
 * Turns an event's binary payload into short texts by walking a layout string token by token.
 * readField does the step for both fields and messageDisplays: plain tokens go through readPlain,
 * while &Type tokens yield an address that is followed only when the event owns it, using the
 * function describers() keeps for that type name. The payload carries no field names, so tokens
 * must be taken in order from the first, and the layout must match what the sender wrote.
 */
#include "bridge/PayloadLayout.h"

#include "bridge/BaseEvent.h"
#include "bridge/PayloadReader.h"
#include "core/MucMemberInfo.h"
#include "core/AgentLatestFriendData.h"
#include "core/DBMessageSave.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/SelfContactData.h"
#include "core/SeqRange.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"

#include <QHash>
#include <QMap>
#include <QUrl>
#include <QVariant>
#include <QVector>

#include <functional>

namespace {

// The quotation marks keep an empty text visible: it shows as "" instead of leaving a gap.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The texts a and b become ["a","b"], and an empty list becomes [].
QString joined(const QStringList &texts)
{
    QStringList parts;
    for (const QString &text : texts)
        parts << quoted(text);
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// key picks the text that stands for one element, so the same template serves lists of different
// records. Two messages with the ids m1 and m2 give MessageList[2]["m1","m2"], and an empty list
// gives MessageList[0][].
template <typename List, typename Key>
QString listOf(const char *type, const List &list, Key key)
{
    QStringList keys;
    for (const auto &item : list)
        keys << key(item);
    // The keys go in with the last arg call. Inserted earlier, a key containing %2 or %3 would be
    // taken for a placeholder by the next call.
    return QStringLiteral("%1[%2]%3").arg(QLatin1String(type)).arg(list.size()).arg(joined(keys));
}

// QMap iterates in key order, so equal maps give equal text. Values pass through QVariant, which
// lets texts and numbers share this code, and they stand unquoted: a map of a to 1 and b to 2
// gives IntMap[2]{"a"=1,"b"=2}.
template <typename Map>
QString mapOf(const char *type, const Map &map)
{
    QStringList entries;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        entries << quoted(it.key()) + QLatin1Char('=') + QVariant::fromValue(it.value()).toString();
    return QStringLiteral("%1[%2]{%3}").arg(QLatin1String(type)).arg(map.size()).arg(entries.join(QLatin1Char(',')));
}

// The cast is unchecked, so address must point to a live T. Callers name T because it cannot be
// deduced from a lambda, and the lambda may not capture anything since it has to convert to a
// plain function pointer. A contact with the jid x gives FriendData{jid="x"}.
template <typename T>
QString record(const char *type, const void *address, QString (*show)(const T &))
{
    return QLatin1String(type) + QLatin1Char('{') + show(*static_cast<const T *>(address)) + QLatin1Char('}');
}

using Describer = std::function<QString(const void *)>;

// Maps the type name of a token, without its &, to a function that describes the record at an
// address. That name is all that links the address to a C++ type, so the cast in an entry must
// match what the sender stored: LatestList is a QVector, MessageList a QList. A new record type
// needs an entry here, since isValid and readField both look names up in this table. It is built
// on the first call and constant afterwards.
const QHash<QString, Describer> &describers()
{
    static const QHash<QString, Describer> table = {
        {QStringLiteral("MessageData"),
         [](const void *a) { return record<MessageData>("MessageData", a, [](const MessageData &m) {
                                 return QStringLiteral("msgId=%1").arg(quoted(m.getMsgId()));
                             }); }},
        {QStringLiteral("MessageList"),
         [](const void *a) { return listOf("MessageList", *static_cast<const QList<MessageData> *>(a),
                                           [](const MessageData &m) { return m.getMsgId(); }); }},
        {QStringLiteral("FileTransferData"),
         [](const void *a) { return record<FileTransferData>("FileTransferData", a, [](const FileTransferData &t) {
                                 return QStringLiteral("id=%1").arg(quoted(t.getId()));
                             }); }},
        {QStringLiteral("OfflineFileData"),
         [](const void *a) { return record<OfflineFileData>("OfflineFileData", a, [](const OfflineFileData &o) {
                                 return QStringLiteral("strId=%1").arg(quoted(o.getId()));
                             }); }},
        {QStringLiteral("MucRoomData"),
         [](const void *a) { return record<MucRoomData>("MucRoomData", a, [](const MucRoomData &r) {
                                 return QStringLiteral("roomJid=%1").arg(quoted(r.getRoomJid()));
                             }); }},
        {QStringLiteral("MucRoomList"),
         [](const void *a) { return listOf("MucRoomList", *static_cast<const QList<MucRoomData> *>(a),
                                           [](const MucRoomData &r) { return r.getRoomJid(); }); }},
        {QStringLiteral("MucMemberData"),
         [](const void *a) { return record<MucMemberData>("MucMemberData", a, [](const MucMemberData &m) {
                                 return QStringLiteral("memberJid=%1").arg(quoted(m.getMemberJid()));
                             }); }},
        {QStringLiteral("MucMemberList"),
         [](const void *a) { return listOf("MucMemberList", *static_cast<const QList<MucMemberData> *>(a),
                                           [](const MucMemberData &m) { return m.getMemberJid(); }); }},
        {QStringLiteral("MemberInfoMap"),
         [](const void *a) { return listOf("MemberInfoMap", static_cast<const QMap<QString, MucMemberInfo> *>(a)->keys(),
                                           [](const QString &k) { return k; }); }},
        {QStringLiteral("DingMsgData"),
         [](const void *a) { return record<DingMsgData>("DingMsgData", a, [](const DingMsgData &d) {
                                 return QStringLiteral("sessionId=%1").arg(quoted(d.getSessionId()));
                             }); }},
        {QStringLiteral("DingMsgList"),
         [](const void *a) { return listOf("DingMsgList", *static_cast<const QList<DingMsgData> *>(a),
                                           [](const DingMsgData &d) { return d.getSessionId(); }); }},
        {QStringLiteral("DingReplyList"),
         [](const void *a) { return listOf("DingReplyList", *static_cast<const QList<DingReplyData> *>(a),
                                           [](const DingReplyData &d) { return d.getSessionId(); }); }},
        {QStringLiteral("MessageReceiptData"),
         [](const void *a) { return record<MessageReceiptData>("MessageReceiptData", a, [](const MessageReceiptData &r) {
                                 // One arg call fills both places in a single pass, so a %2 inside
                                 // the session id stays plain text.
                                 return QStringLiteral("sessionId=%1,receiptType=%2")
                                     .arg(quoted(r.getSessionId()), quoted(r.getReceiptType()));
                             }); }},
        {QStringLiteral("LatestList"),
         [](const void *a) { return listOf("LatestList", *static_cast<const QVector<LatestFriendData> *>(a),
                                           [](const LatestFriendData &l) { return l.getJid(); }); }},
        {QStringLiteral("AgentLatestList"),
         [](const void *a) { return listOf("AgentLatestList", *static_cast<const QVector<AgentLatestFriendData> *>(a),
                                           [](const AgentLatestFriendData &l) { return l.getUid(); }); }},
        {QStringLiteral("RowList"),
         [](const void *a) { return listOf("RowList", *static_cast<const QList<DBMessageSave> *>(a),
                                           [](const DBMessageSave &r) { return r.getJid(); }); }},
        {QStringLiteral("RangeList"),
         [](const void *a) { return listOf("RangeList", *static_cast<const QList<SeqRange> *>(a),
                                           [](const SeqRange &r) { return r.toString(); }); }},
        {QStringLiteral("TextList"),
         [](const void *a) { return listOf("TextList", *static_cast<const QStringList *>(a),
                                           [](const QString &t) { return t; }); }},
        {QStringLiteral("TextMap"),
         [](const void *a) { return mapOf("TextMap", *static_cast<const QMap<QString, QString> *>(a)); }},
        {QStringLiteral("IntMap"),
         [](const void *a) { return mapOf("IntMap", *static_cast<const QMap<QString, int> *>(a)); }},
        {QStringLiteral("Int64Map"),
         [](const void *a) { return mapOf("Int64Map", *static_cast<const QMap<QString, qint64> *>(a)); }},
        {QStringLiteral("Int64List"),
         [](const void *a) { return listOf("Int64List", *static_cast<const QList<qint64> *>(a),
                                           [](qint64 v) { return QString::number(v); }); }},
        {QStringLiteral("VcardInfo"),
         [](const void *a) { return record<VcardInfo>("VcardInfo", a, [](const VcardInfo &v) {
                                 return QStringLiteral("nickName=%1").arg(quoted(v.getNickName()));
                             }); }},
        {QStringLiteral("MySessionData"),
         [](const void *a) { return record<MySessionData>("MySessionData", a, [](const MySessionData &s) {
                                 return QStringLiteral("sessionId=%1").arg(quoted(s.getSessionId()));
                             }); }},
        {QStringLiteral("MySessionList"),
         [](const void *a) { return listOf("MySessionList", *static_cast<const QList<MySessionData> *>(a),
                                           [](const MySessionData &s) { return s.getSessionId(); }); }},
        {QStringLiteral("SessionNoticeList"),
         [](const void *a) { return listOf("SessionNoticeList", *static_cast<const QList<SessionNoticeData> *>(a),
                                           [](const SessionNoticeData &s) { return s.getSessionId(); }); }},
        {QStringLiteral("ServerMessageList"),
         [](const void *a) { return listOf("ServerMessageList", *static_cast<const QList<ServerMessageData> *>(a),
                                           [](const ServerMessageData &s) { return s.getSid(); }); }},
        {QStringLiteral("FriendData"),
         [](const void *a) { return record<FriendData>("FriendData", a, [](const FriendData &f) {
                                 return QStringLiteral("jid=%1").arg(quoted(f.getJid()));
                             }); }},
        {QStringLiteral("SelfContactData"),
         [](const void *a) { return record<SelfContactData>("SelfContactData", a, [](const SelfContactData &f) {
                                 return QStringLiteral("jid=%1").arg(quoted(f.getJid()));
                             }); }},
    };
    return table;
}

// The value is formatted only if the reader is still ok after the read. A failed read thus shows
// as missing and not as a believable 0, false or empty text.
template <typename T>
QString readPlain(PayloadReader &in, QString (*show)(const T &))
{
    T value {};
    in >> value;
    return in.isOk() ? show(value) : QStringLiteral("missing");
}

// Must list the same tokens that readField tests for. A token absent here is refused by isValid,
// and one listed only here would count as valid yet be read there as an address.
const QStringList &plainTokens()
{
    static const QStringList tokens = {QStringLiteral("text"),  QStringLiteral("int"),   QStringLiteral("bool"),
                                       QStringLiteral("int64"), QStringLiteral("bytes"), QStringLiteral("url"),
                                       QStringLiteral("texts"), QStringLiteral("textmap")};
    return tokens;
}

// Reads one field; an owned record address goes to *record (else 0).
QString readField(PayloadReader &in, const QString &token, const BaseEvent &event, qint64 *previous,
                  qint64 *record = nullptr)
{
    // Cleared before the first return, so plain, missing, null and unowned fields all leave it 0.
    if (record)
        *record = 0;
    if (token == QLatin1String("text"))
        return readPlain<QString>(in, [](const QString &v) { return quoted(v); });
    if (token == QLatin1String("int"))
        return readPlain<qint32>(in, [](const qint32 &v) { return QString::number(v); });
    if (token == QLatin1String("bool"))
        return readPlain<bool>(in, [](const bool &v) { return v ? QStringLiteral("true") : QStringLiteral("false"); });
    if (token == QLatin1String("int64"))
        return readPlain<qint64>(in, [](const qint64 &v) { return QString::number(v); });
    // Bytes and URLs show a size alone, such as bytes[12]; for a URL it is the number of
    // characters in its text form.
    if (token == QLatin1String("bytes"))
        return readPlain<QByteArray>(in, [](const QByteArray &v) { return QStringLiteral("bytes[%1]").arg(v.size()); });
    if (token == QLatin1String("url"))
        return readPlain<QUrl>(in, [](const QUrl &v) { return QStringLiteral("url[%1]").arg(v.toString().size()); });
    if (token == QLatin1String("texts"))
        return readPlain<QStringList>(in, [](const QStringList &v) { return joined(v); });
    if (token == QLatin1String("textmap"))
        return readPlain<QMap<QString, QString>>(in, [](const QMap<QString, QString> &v) { return mapOf("", v); });

    // A token that matched no plain name takes one 64-bit address from the payload.
    qint64 address = 0;
    in >> address;
    if (!in.isOk())
        return QStringLiteral("missing");
    const QString type = token.mid(1);
    // Compares without changing *previous, so several &same in a row test against the same
    // address. For "&MessageData &same &same" with the addresses 500, 500 and 700, the last two
    // texts are same and different. Since *previous is set before the null and ownership tests
    // below, &same also works after a null or unowned address.
    if (type == QLatin1String("same")) {
        const QString same = address == *previous ? QStringLiteral("same") : QStringLiteral("different");
        return same;
    }
    *previous = address;
    if (address == 0)
        return QStringLiteral("null");
    // This test must come before the number is used as a pointer: following the address of a
    // record that is gone would be undefined behaviour.
    if (!event.getOwnedObjects().contains(address))
        return type + QStringLiteral("(not owned)");
    if (record)
        *record = address;
    // For a name the table lacks, value() returns an empty function. Calling that would throw, so
    // the bare type name is shown instead.
    const Describer describer = describers().value(type);
    return describer ? describer(BaseEvent::fromAddress<const void>(address)) : type;
}

} // namespace

// Gives one text per token, even when the payload ends early, so an index in the result matches
// the token's place in the layout.
QStringList PayloadLayout::fields(const BaseEvent &event, const QString &layout)
{
    QStringList texts;
    PayloadReader in(event.getPayload());
    // Lives outside the loop so that &same can refer back to an earlier token.
    qint64 previous = 0;
    for (const QString &token : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        texts << readField(in, token, event, &previous);
    return texts;
}

// With the layout "text int" and a payload holding a and 5 the result is ["a", 5]; an empty layout
// gives [].
QString PayloadLayout::describe(const BaseEvent &event, const QString &layout)
{
    return QLatin1Char('[') + fields(event, layout).join(QStringLiteral(", ")) + QLatin1Char(']');
}

QStringList PayloadLayout::messageDisplays(const BaseEvent &event, const QString &layout)
{
    QStringList texts;
    PayloadReader in(event.getPayload());
    qint64 previous = 0;
    for (const QString &token : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        qint64 address = 0;
        // Reading is what moves the payload on to the next field, so unwanted tokens are read too.
        // The returned text is dropped and only the address is used.
        readField(in, token, event, &previous, &address);
        // A nonzero address has passed the ownership test in readField, which is what permits the
        // cast below. &same leaves it 0, so a message repeated that way is listed once.
        if (address == 0 || token != QLatin1String("&MessageData"))
            continue;
        // One line each: line breaks of the HTML show as \n.
        const auto shown = [](QString text) {
            // Backslashes must be doubled first. Done last, this would also double the backslash
            // that the other two replacements insert, and a line break would look like a literal
            // backslash followed by n.
            text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            text.replace(QLatin1Char('\n'), QLatin1String("\\n"));
            text.replace(QLatin1Char('\r'), QLatin1String("\\r"));
            return quoted(text);
        };
        const MessageData &m = *BaseEvent::fromAddress<const MessageData>(address);
        texts << QStringLiteral("msgId=%1 type=%2 body=%3 content=%4 summary=%5")
                     .arg(quoted(m.getMsgId()))
                     .arg(m.getType())
                     .arg(shown(m.getBody()), shown(m.getContent()), shown(m.getSummary()));
    }
    return texts;
}

// Checks the words of a layout, not whether a payload fits them. An empty layout has no token to
// refuse and is valid, while "text &Foo" fails because the table has no Foo.
bool PayloadLayout::isValid(const QString &layout)
{
    for (const QString &token : layout.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (plainTokens().contains(token))
            continue;
        if (!token.startsWith(QLatin1Char('&')))
            return false;
        const QString type = token.mid(1);
        // &same is tested apart because it names no record and so has no table entry.
        if (type != QLatin1String("same") && !describers().contains(type))
            return false;
    }
    return true;
}
