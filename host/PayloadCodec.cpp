#include "host/PayloadCodec.h"

#include "bridge/BaseEvent.h"
#include "bridge/PayloadLayout.h"
#include "bridge/PluginIds.h"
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

// --- Records from scenario objects: the members a scenario may set ---
template <typename T>
using Setter = std::function<void(T &, const QJsonValue &)>;

template <typename T>
Setter<T> text(void (T::*set)(const QString &))
{
    return [set](T &record, const QJsonValue &value) { (record.*set)(value.toString()); };
}
template <typename T>
Setter<T> number(void (T::*set)(const int &))
{
    return [set](T &record, const QJsonValue &value) { (record.*set)(value.toInt()); };
}
template <typename T>
Setter<T> number64(void (T::*set)(const qint64 &))
{
    return [set](T &record, const QJsonValue &value) { (record.*set)(value.toVariant().toLongLong()); };
}
template <typename T>
Setter<T> flag(void (T::*set)(const bool &))
{
    return [set](T &record, const QJsonValue &value) { (record.*set)(value.toBool()); };
}

template <typename T>
const QHash<QString, Setter<T>> &setters();

template <>
const QHash<QString, Setter<MessageData>> &setters()
{
    static const QHash<QString, Setter<MessageData>> table = {
        {"msgId", text(&MessageData::setMsgId)},       {"fromJid", text(&MessageData::setFromJid)},
        {"toJid", text(&MessageData::setToJid)},       {"body", text(&MessageData::setBody)},
        {"time", text(&MessageData::setTime)},         {"roomJid", text(&MessageData::setRoomJid)},
        {"sessionId", text(&MessageData::setSessionId)}, {"picName", text(&MessageData::setPicName)},
        {"chatKind", number(&MessageData::setChatKind)}, {"type", number(&MessageData::setType)},
        {"isAgentSession", flag(&MessageData::setIsAgentSession)},
        {"peerJid", text(&MessageData::setPeerJid)},   {"ztime", text(&MessageData::setZtime)},
        {"sequenceId", text(&MessageData::setSequenceId)}, {"bodyKind", number(&MessageData::setBodyKind)},
        {"senderNickName", text(&MessageData::setSenderNickName)},
        {"isAutoReply", flag(&MessageData::setIsAutoReply)}, {"noAutoReply", flag(&MessageData::setNoAutoReply)},
        {"burnAfterRead", flag(&MessageData::setBurnAfterRead)}};
    return table;
}
template <>
const QHash<QString, Setter<VcardInfo>> &setters()
{
    static const QHash<QString, Setter<VcardInfo>> table = {{"nickName", text(&VcardInfo::setNickName)},
                                                           {"name", text(&VcardInfo::setName)}};
    return table;
}
template <>
const QHash<QString, Setter<FileTransferData>> &setters()
{
    static const QHash<QString, Setter<FileTransferData>> table = {
        {"id", text(&FileTransferData::setId)}, {"senderId", text(&FileTransferData::setSenderId)},
        {"fileName", text(&FileTransferData::setFileName)}, {"filePath", text(&FileTransferData::setFilePath)},
        {"fileSize", number64(&FileTransferData::setFileSize)}};
    return table;
}
template <>
const QHash<QString, Setter<OfflineFileData>> &setters()
{
    static const QHash<QString, Setter<OfflineFileData>> table = {{"strId", text(&OfflineFileData::setId)}};
    return table;
}
template <>
const QHash<QString, Setter<MucRoomData>> &setters()
{
    static const QHash<QString, Setter<MucRoomData>> table = {{"roomJid", text(&MucRoomData::setRoomJid)},
                                                             {"roomName", text(&MucRoomData::setRoomName)},
                                                             {"ownerJid", text(&MucRoomData::setOwnerJid)},
                                                             {"roomFlag1", flag(&MucRoomData::setRoomFlag1)},
                                                             {"isExist", flag(&MucRoomData::setIsExist)}};
    return table;
}
template <>
const QHash<QString, Setter<MucMemberInfo>> &setters()
{
    static const QHash<QString, Setter<MucMemberInfo>> table = {
        {"jid", text(&MucMemberInfo::setJid)}, {"name", text(&MucMemberInfo::setName)},
        {"accountNo", text(&MucMemberInfo::setAccountNo)}, {"code", text(&MucMemberInfo::setCode)}};
    return table;
}
template <>
const QHash<QString, Setter<MySessionData>> &setters()
{
    static const QHash<QString, Setter<MySessionData>> table = {{"sessionId", text(&MySessionData::setSessionId)}};
    return table;
}
template <>
const QHash<QString, Setter<SessionNoticeData>> &setters()
{
    static const QHash<QString, Setter<SessionNoticeData>> table = {
        {"sessionId", text(&SessionNoticeData::setSessionId)}, {"accountId", text(&SessionNoticeData::setAccountId)}};
    return table;
}
template <>
const QHash<QString, Setter<ServerMessageData>> &setters()
{
    static const QHash<QString, Setter<ServerMessageData>> table = {{"sid", text(&ServerMessageData::setSid)},
                                                                   {"ctr", text(&ServerMessageData::setCtr)}};
    return table;
}
template <>
const QHash<QString, Setter<MessageReceiptData>> &setters()
{
    static const QHash<QString, Setter<MessageReceiptData>> table = {
        {"sessionId", text(&MessageReceiptData::setSessionId)}, {"msgId", text(&MessageReceiptData::setMsgId)},
        {"seqRegion", text(&MessageReceiptData::setSeqRegion)},
        {"receiptType", text(&MessageReceiptData::setReceiptType)}};
    return table;
}
template <>
const QHash<QString, Setter<DingMsgData>> &setters()
{
    static const QHash<QString, Setter<DingMsgData>> table = {{"sessionId", text(&DingMsgData::setSessionId)}};
    return table;
}
template <>
const QHash<QString, Setter<DingReplyData>> &setters()
{
    static const QHash<QString, Setter<DingReplyData>> table = {{"sessionId", text(&DingReplyData::setSessionId)},
                                                               {"text", text(&DingReplyData::setText)}};
    return table;
}
template <>
const QHash<QString, Setter<FriendData>> &setters()
{
    static const QHash<QString, Setter<FriendData>> table = {{"jid", text(&FriendData::setJid)}};
    return table;
}
template <>
const QHash<QString, Setter<SelfContactData>> &setters()
{
    static const QHash<QString, Setter<SelfContactData>> table = {{"jid", text(&SelfContactData::setJid)}};
    return table;
}

template <typename T>
bool fill(T &record, const QJsonValue &value, QString *error)
{
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const Setter<T> set = setters<T>().value(it.key());
        if (!set) {
            *error = QStringLiteral("unknown member %1").arg(it.key());
            return false;
        }
        set(record, it.value());
    }
    return true;
}

template <typename T>
bool fillList(QList<T> &list, const QJsonValue &value, QString *error)
{
    for (const QJsonValue &item : value.toArray()) {
        T record;
        if (!fill(record, item, error))
            return false;
        list.append(record);
    }
    return true;
}

// A record field: builds the record and writes the address of the event's copy.
using RecordWriter = std::function<bool(const QJsonValue &, BaseEvent &, QDataStream &, QString *)>;

template <typename T>
RecordWriter one()
{
    return [](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *error) {
        T record;
        if (!fill(record, value, error))
            return false;
        out << event.ownCopy(record);
        return true;
    };
}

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
                              [](MucMemberInfo &info, const QJsonValue &v, QString *e) { return fill(info, v, e); })},
        {"TextMap", mapOf<QMap<QString, QString>>([](QString &t, const QJsonValue &v, QString *) {
             t = v.toString();
             return true;
         })},
        {"IntMap", mapOf<QMap<QString, int>>([](int &n, const QJsonValue &v, QString *) {
             n = v.toInt();
             return true;
         })},
        {"Int64Map", mapOf<QMap<QString, qint64>>([](qint64 &n, const QJsonValue &v, QString *) {
             n = v.toVariant().toLongLong();
             return true;
         })},
        {"TextList", [](const QJsonValue &value, BaseEvent &event, QDataStream &out, QString *) {
             QStringList list;
             for (const QJsonValue &item : value.toArray())
                 list << item.toString();
             out << event.ownCopy(list);
             return true;
         }},
    };
    return table;
}

bool writePlain(const QString &type, const QJsonValue &value, QDataStream &out)
{
    if (type == QLatin1String("QString")) {
        out << value.toString();
    } else if (type == QLatin1String("int")) {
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

// --- Layouts of the events the plug-in sends, by message id ---
const QHash<int, QString> &outgoingLayouts()
{
    static const QHash<int, QString> table = {
        {4248, "&MessageData"}, {4146, "text text text text text"}, {4529, "text &RangeList text"},
        {4531, "bool text text &RowList"}, {4589, "text text &TextMap"}, {4779, "text text &TextMap"},
        {4612, "bool text"}, {4681, "text &MessageData int64"}, {4777, "text &MessageData"},
        {4729, "text text &MessageList"}, {4658, "text textmap"}, {4648, "text text int"},
        {4650, "text &IntMap"}, {4595, "text text text text"}, {4596, "&MessageReceiptData"},
        {4597, "&MessageReceiptData"}, {4598, "&MessageReceiptData"}, {4522, "text text"}, {4615, "text"},
        {4830, "text int64 int"}, {4599, "&LatestList"}, {4776, "&AgentLatestList"}, {4611, "texts"},
        {4610, "texts bool"}, {4159, "texts texts bool"}, {4250, "text text"}, {4390, "text text"},
        {4167, "text"}, {4504, "text text"}, {4636, "&MucMemberList &same"}, {4149, "text text text"},
        {4253, "text"}, {4452, "text"}, {4454, "text"}, {4686, "text"}, {4433, "&MucRoomData bool"},
        {4443, "text"}, {4262, "text text text"}, {4370, "bool text &MucMemberData"},
        {4617, "bool text &MucMemberList &same"}, {4737, "text &TextMap"}, {4432, "text text"}, {4434, "text"},
        {4435, ""}, {4438, "text"}, {4516, "text"}, {4158, "text"}, {4441, "text &TextList"},
        {4586, "text &TextList bool"}, {4467, "text text"}, {4446, "text text text text text"},
        {4456, "text text"}, {4455, "text bool"}, {4672, "text int"}, {4537, "text text"}, {4538, "text int"},
        {4594, "text text"}, {4614, "text"}, {4637, "text text text int text"}, {4638, "text text"},
        {4689, "text text"}, {4799, "text text bool"}, {4835, "text text bool"}, {4827, "text text bool"},
        {4299, "text text text bool"}, {4449, "bool text text"}, {4450, "text text"},
        {4810, "bool int bool int &DingMsgData"}, {4812, "bool int int int int &DingReplyList"},
        {4814, "text text bool int"}, {4815, "text bool int64"}, {4816, "&Int64Map"}, {4808, "text"},
        {4824, "text &Int64List"}, {4822, "bool text text text"}, {4377, "text text bool int64"}, {4378, "text"},
        {4156, "text int text"}, {4376, "&FileTransferData"}, {4399, "bool &MessageData"}, {4379, "&MessageData"},
        {4151, "&FileTransferData"}, {4155, "text &FileTransferData"}, {4153, "&FileTransferData"},
        {4152, "text int"}, {4154, "text int64 int64 bool"}, {4819, "text int64 int64"},
        {4712, "text int64 int64"}, {4780, "text int64 int64 bool"}, {4820, "text bool text"},
        {4713, "text bool text"}, {4781, "text bool text bool"}, {4296, "text bool text bool"},
        {4783, "text bool bool text text"}, {4297, "text bool bool text text"}, {4298, "text bool text text text"},
        {4141, "text &OfflineFileData"}, {4782, "text &OfflineFileData"}, {4775, "text text"},
        {4259, "&MessageData bool"}, {4778, "&MessageData bool"}, {4295, "bool"},
        // The queries' requests.
        {4157, "text"}, {4323, ""}, {4337, "text"}, {4338, "text"}, {4375, "text"}, {4161, ""}, {4616, "text"},
        {4271, "text"}, {4257, "text"}, {4272, "text text"}, {4273, "text"}, {4412, "text"}, {4460, "text"},
        {4230, ""}, {4191, ""},
    };
    return table;
}

// --- Answers the plug-in writes into incoming queries ---
const QHash<int, QString> &answerLayouts()
{
    static const QHash<int, QString> table = {
        {4162, "bool"}, {4281, "bool"}, {4282, "bool"}, {4283, "text"}, {4284, "text"}, {4292, "bool"},
        {4293, "bool"}, {4294, "bool"}, {4418, "bool"}, {4419, "bool"}, {4421, "&MucRoomList"},
        {4422, "&MucRoomData"}, {4423, "&MucRoomList"}, {4424, "&MucMemberList"}, {4427, "int"},
        {4451, "&MucMemberData"}, {4459, "text"}, {4584, "texts"}, {4670, "&IntMap"},
    };
    return table;
}

} // namespace

bool PayloadCodec::encodeInto(const QJsonArray &fields, BaseEvent &event, QString *error)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    int index = 0;
    QString problem;
    for (const QJsonValue &field : fields) {
        const QJsonObject object = field.toObject();
        if (object.size() != 1) {
            problem = QStringLiteral("field %1 is not a one-key object").arg(index);
            break;
        }
        const QString type = object.constBegin().key();
        const QJsonValue value = object.constBegin().value();
        if (!writePlain(type, value, out)) {
            const RecordWriter writer = recordWriters().value(type);
            QString recordError;
            if (!writer) {
                problem = QStringLiteral("field %1 has unknown type %2").arg(index).arg(type);
                break;
            }
            if (!writer(value, event, out, &recordError)) {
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

bool PayloadCodec::validate(const QJsonArray &fields, QString *error)
{
    BaseEvent scratch(0, QByteArray(), QString(), QString(), QList<qint64>(), true, false);
    return encodeInto(fields, scratch, error);
}

QString PayloadCodec::describePayload(const BaseEvent &event)
{
    QString layout = outgoingLayouts().value(event.getMsgId(), QStringLiteral("?"));
    if (event.getMsgId() == 4262 && event.getReceiverId() == PluginIds::kParlix)
        layout = QStringLiteral("text text");
    if (layout == QLatin1String("?"))
        return QStringLiteral("%1 bytes").arg(event.getPayload().size());
    return PayloadLayout::describe(event, layout);
}

QString PayloadCodec::describeAnswer(const BaseEvent &event)
{
    const auto it = answerLayouts().constFind(event.getMsgId());
    if (it == answerLayouts().constEnd())
        return QString();
    return PayloadLayout::describe(event, it.value());
}
