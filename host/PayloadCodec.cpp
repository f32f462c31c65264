/*
 * Converts scenario JSON into the binary QDataStream payload of an event, and payloads back into
 * readable text. When encoding, a field is first tried as a plain value, written into the stream
 * itself, and then as a record, of which only the address of a copy held by the event is written.
 * Such a payload therefore has meaning only inside this process and while its event lives.
 * Decoding looks up a layout in EventCatalogue and leaves the reading to PayloadLayout.
 */
#include "host/PayloadCodec.h"

#include "bridge/BaseEvent.h"
#include "bridge/EventCatalogue.h"
#include "bridge/PayloadLayout.h"
#include "host/RecordMembers.h"
#include "core/MucMemberInfo.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"

#include <QDataStream>
#include <QHash>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

#include <functional>

namespace {

// A value that is no array counts as an empty list and succeeds. After a bad record the list keeps
// the ones before it, so the caller has to drop it.
template <typename T>
bool fillList(QList<T> &list, const QJsonValue &value, QString *error)
{
    for (const QJsonValue &item : value.toArray()) {
        T record;
        if (!RecordMembers::fill(record, item, error))
            return false;
        list.append(record);
    }
    return true;
}

// A record field: builds the record and writes the address of the event's copy.
using RecordWriter = std::function<bool(const QJsonValue &, BaseEvent &, QDataStream &, QString *)>;

// The record is filled on the stack first and copied into the event only when that worked, so a
// bad record leaves neither a copy nor an address behind.
template <typename T>
RecordWriter one()
{
    return [](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *error) {
        T record;
        if (!RecordMembers::fill(record, value, error))
            return false;
        out << event.ownCopy(record);
        return true;
    };
}

// Writes one address for the whole list, not one for each record.
template <typename T>
RecordWriter many()
{
    return [](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *error) {
        QList<T> list;
        if (!fillList(list, value, error))
            return false;
        out << event.ownCopy(list);
        return true;
    };
}

// Each JSON key becomes a map key, and convert turns its value into the mapped type. For example,
// {"IntMap": {"a": 1, "b": 2}} writes a single address, that of a map with two entries. convert is
// captured by value because the returned writer outlives this call.
template <typename Map, typename Convert>
RecordWriter mapOf(Convert convert)
{
    return [convert](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *error) {
        Map map;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
            typename Map::mapped_type item;
            if (!convert(item, it.value(), error))
                return false;
            map.insert(it.key(), item);
        }
        out << event.ownCopy(map);
        return true;
    };
}

// Built once, on the first call. The keys are the type names a scenario may use for records; a key
// that writePlain() also knows would never be reached, because encodeInto() asks writePlain()
// first.
const QHash<QString, RecordWriter> &recordWriters()
{
    static const QHash<QString, RecordWriter> table = {
        {"MessageData", one<MessageData>()},
        {"VcardInfo", one<VcardInfo>()},
        {"FileTransferData", one<FileTransferData>()},
        {"OfflineFileData", one<OfflineFileData>()},
        {"MucRoomData", one<MucRoomData>()},
        {"MucRoomList", many<MucRoomData>()},
        {"MySessionData", one<MySessionData>()},
        {"MySessionList", many<MySessionData>()},
        {"SessionNoticeList", many<SessionNoticeData>()},
        {"ServerMessageList", many<ServerMessageData>()},
        {"MessageReceiptData", one<MessageReceiptData>()},
        {"DingMsgData", one<DingMsgData>()},
        {"DingMsgList", many<DingMsgData>()},
        {"DingReplyList", many<DingReplyData>()},
        {"FriendData", one<FriendData>()},
        {"SelfContactData", one<SelfContactData>()},
        {"MemberInfoMap", mapOf<QMap<QString, MucMemberInfo>>(
                              [](MucMemberInfo &info, const QJsonValue &v, QString *e) { return RecordMembers::fill(info, v, e); })},
        {"TextMap", mapOf<QMap<QString, QString>>([](QString &t, const QJsonValue &v, QString *) {
             t = v.toString();
             return true;
         })},
        {"IntMap", mapOf<QMap<QString, int>>([](int &n, const QJsonValue &v, QString *) {
             n = v.toInt();
             return true;
         })},
        {"Int64Map", mapOf<QMap<QString, qint64>>([](qint64 &n, const QJsonValue &v, QString *) {
             // Going through QVariant also accepts the number as text: "5" gives 5, where toInt()
             // on a JSON string would give 0.
             n = v.toVariant().toLongLong();
             return true;
         })},
        {"TextList", [](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *) {
             // Differs from the plain "QStringList", whose texts go into the stream itself: here
             // the stream gets the address of a list that the event owns.
             QStringList list;
             for (const QJsonValue &item : value.toArray())
                 list << item.toString();
             out << event.ownCopy(list);
             return true;
         }},
    };
    return table;
}

// Returns false only for a type that is not plain, and then has written nothing, so the caller can
// go on to the record writers. A value of the wrong JSON kind is no error but becomes a default:
// {"int": "x"} writes 0.
bool writePlain(const QString &type, const QJsonValue &value, QDataStream &out)
{
    if (type == QLatin1String("QString")) {
        out << value.toString();
    } else if (type == QLatin1String("int")) {
        // The casts fix the width in the stream, which a reader has to match: by default
        // QDataStream writes {"int": 3} as the four bytes 00 00 00 03.
        out << static_cast<qint32>(value.toInt());
    } else if (type == QLatin1String("bool")) {
        out << value.toBool();
    } else if (type == QLatin1String("qint64")) {
        out << static_cast<qint64>(value.toVariant().toLongLong());
    } else if (type == QLatin1String("QByteArray")) {
        out << value.toString().toUtf8();
    } else if (type == QLatin1String("QUrl")) {
        out << QUrl(value.toString());
    } else if (type == QLatin1String("QStringList")) {
        QStringList list;
        for (const QJsonValue &item : value.toArray())
            list << item.toString();
        out << list;
    } else if (type == QLatin1String("QMap")) {
        QMap<QString, QString> map;
        const QJsonObject object = value.toObject();
        for (auto it = object.constBegin(); it != object.constEnd(); ++it)
            map.insert(it.key(), it.value().toString());
        out << map;
    } else {
        return false;
    }
    return true;
}

} // namespace

// Collects the bytes aside and sets them only after the last field, so on failure the event keeps
// its old payload. Copies of records encoded before the bad field stay with the event until it is
// destroyed. error may be null.
bool PayloadCodec::encodeInto(const QJsonArray &fields, BaseEvent &event, QString *error)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    int index = 0;
    QString problem;
    for (const QJsonValue &field : fields) {
        const QJsonObject object = field.toObject();
        // A field that is no object reads as an empty one and is refused here too. Counting starts
        // at 0: a second field {"int": 1, "bool": true} gives "field 1 is not a one-key object".
        if (object.size() != 1) {
            problem = QStringLiteral("field %1 is not a one-key object").arg(index);
            break;
        }
        const QString type = object.constBegin().key();
        const QJsonValue value = object.constBegin().value();
        if (!writePlain(type, value, out)) {
            // A type missing from the table gives an empty function, which the test below
            // recognises.
            const RecordWriter writer = recordWriters().value(type);
            QString recordError;
            if (!writer) {
                problem = QStringLiteral("field %1 has unknown type %2").arg(index).arg(type);
                break;
            }
            if (!writer(value, event, out, &recordError)) {
                // The two texts are put in by one arg() call, so a percent sign in the type is not
                // taken for a place marker.
                problem = QStringLiteral("field %1 (%2): %3").arg(index).arg(type, recordError);
                break;
            }
        }
        ++index;
    }
    if (!problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    event.setPayload(payload);
    return true;
}

// Expects fields that encodeInto() accepts, as it reads the first key of each without a check. A
// QString followed by a MessageData gives "text &MessageData".
QString PayloadCodec::layoutOf(const QJsonArray &fields)
{
    static const QHash<QString, QString> plainWords = {
        {QStringLiteral("QString"), QStringLiteral("text")},      {QStringLiteral("int"), QStringLiteral("int")},
        {QStringLiteral("bool"), QStringLiteral("bool")},         {QStringLiteral("qint64"), QStringLiteral("int64")},
        {QStringLiteral("QByteArray"), QStringLiteral("bytes")},  {QStringLiteral("QUrl"), QStringLiteral("url")},
        {QStringLiteral("QStringList"), QStringLiteral("texts")}, {QStringLiteral("QMap"), QStringLiteral("textmap")},
    };
    QStringList words;
    for (const QJsonValue &field : fields) {
        const QString type = field.toObject().constBegin().key();
        words << plainWords.value(type, QLatin1Char('&') + type);
    }
    return words.join(QLatin1Char(' '));
}

// Runs the real encoder on a throwaway event, so check and encoding cannot drift apart. The record
// copies go when scratch does.
bool PayloadCodec::validate(const QJsonArray &fields, QString *error)
{
    BaseEvent scratch(0, QByteArray(), QString(), QString(), QList<qint64>(), true, false);
    return encodeInto(fields, scratch, error);
}

namespace {
// The catalogue's layout of an event the plug-in sends; "?" when it has none.
QString outgoingLayout(const BaseEvent &event)
{
    // An outgoing event is looked up by its receiver as well as its id, unlike an incoming one.
    const EventCatalogue::Entry *entry = EventCatalogue::sentTo(event.getMsgId(), event.getReceiverId());
    return entry ? entry->layout : QStringLiteral("?");
}
} // namespace

QStringList PayloadCodec::describeMessages(const BaseEvent &event)
{
    const QString layout = outgoingLayout(event);
    return layout == QLatin1String("?") ? QStringList() : PayloadLayout::messageDisplays(event, layout);
}

QString PayloadCodec::describePayload(const BaseEvent &event)
{
    const QString layout = outgoingLayout(event);
    // Without a layout the bytes cannot be split into fields, so only their number is given, such
    // as "12 bytes".
    if (layout == QLatin1String("?"))
        return QStringLiteral("%1 bytes").arg(event.getPayload().size());
    return PayloadLayout::describe(event, layout);
}

QString PayloadCodec::describeAnswer(const BaseEvent &event)
{
    // The query came in to the plug-in, so it is looked up among the incoming events; the entry's
    // answer is the layout of what the plug-in writes back, not of the request.
    const EventCatalogue::Entry *entry = EventCatalogue::incoming(event.getMsgId());
    if (!entry || entry->answer.isEmpty())
        return QString();
    return PayloadLayout::describe(event, entry->answer);
}
