#include "bridge/plugin/IncomingEventTable.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadWords.h"
#include "bridge/PayloadReader.h"
#include "chat/ChatDataMgr.h"
#include "chat/DingMsgManager.h"
#include "chat/MUParlix.h"
#include "core/MucMemberInfo.h"
#include "core/CLogManger.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"
#include "store/DBManager.h"
#include "transfer/CMediaMsgMgr.h"
#include "transfer/FileTransferMgr.h"

#include <QDataStream>
#include <QHash>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// --- Payload fields ---
// A plain field (QString, int, bool, qint64, QByteArray, QStringList, a text
// map) is read with >> and passed on as it is. An address field is a qint64
// that points at a record the event owns: Copy<T> hands the operation the
// record (which it copies), Ptr<T> the pointer. UrlText is a QUrl passed on
// as its text.
template <typename T>
struct Copy
{
};
template <typename T>
struct Ptr
{
};
struct UrlText
{
};

// Each field also names itself in the layout words of PayloadLayout.
template <typename T>
const char *const kLayoutWord = PayloadWords::kPlainWord<T>;
template <> const char *const kLayoutWord<UrlText> = "url";

// Record types of address fields, by their PayloadLayout names.
template <typename T>
const char *const kRecordName = PayloadWords::kRecordWord<T>;
// 4810's record: one urgent message for kind 0, a list of them for kind 1.
template <> const char *const kRecordName<void> = "DingMsgData";

template <typename F>
struct FieldTraits
{
    using Stored = F;
    static QString word() { return QLatin1String(kLayoutWord<F>); }
    static bool valid(const Stored &) { return true; }
    static const F &pass(const Stored &value) { return value; }
};

template <typename T>
struct FieldTraits<Copy<T>>
{
    using Stored = qint64;
    static QString word() { return QLatin1Char('&') + QLatin1String(kRecordName<T>); }
    static bool valid(qint64 address) { return address != 0; }
    static const T &pass(qint64 address) { return *BaseEvent::fromAddress<const T>(address); }
};

template <typename T>
struct FieldTraits<Ptr<T>>
{
    using Stored = qint64;
    static QString word() { return QLatin1Char('&') + QLatin1String(kRecordName<T>); }
    static bool valid(qint64 address) { return address != 0; }
    static const T *pass(qint64 address) { return BaseEvent::fromAddress<const T>(address); }
};

template <>
struct FieldTraits<UrlText>
{
    using Stored = QUrl;
    static QString word() { return QLatin1String(kLayoutWord<UrlText>); }
    static bool valid(const QUrl &) { return true; }
    static QString pass(const QUrl &url) { return url.toString(); }
};

// --- Answers ---
// Flags, numbers, texts and text lists are written as they are; any other
// result goes back as the address of a heap copy that the event owns.
template <typename T>
constexpr bool kPlainAnswer = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, QString>
                              || std::is_same_v<T, QStringList>;

template <typename T>
void writeAnswer(BaseEvent &event, const T &result)
{
    QByteArray answer;
    {
        QDataStream out(&answer, QIODevice::WriteOnly);
        if constexpr (kPlainAnswer<T>)
            out << result;
        else
            out << event.ownCopy(result);
    }
    event.setPayload(answer);
}

// --- Rows ---
using Handler = std::function<void(BaseEvent &)>;

struct Row
{
    Handler handle;
    QString layout;
    // The event is about the rows or the window of the account it was
    // posted for: not handled once another account is signed in.
    bool accountBound = false;
};

// The row, bound to the account its events are posted for.
Row forItsAccount(Row row)
{
    row.accountBound = true;
    return row;
}

template <typename... Fields>
struct FieldList
{
};

template <typename... Fields, typename Call, std::size_t... I>
void runRow(BaseEvent &event, const Call &call, FieldList<Fields...>, std::index_sequence<I...>)
{
    std::tuple<typename FieldTraits<Fields>::Stored...> values;
    const QByteArray payload = event.getPayload();
    PayloadReader in(payload);
    ((in >> std::get<I>(values)), ...);
    if (in.isDamaged()) {
        LOG_ERROR << "ParlixMessageProcess::customEvent(),ERROR,payload does not hold what it announces,msgId="
                  << event.getMsgId() << ",size=" << payload.size() << "\n";
        return;
    }
    if (!(FieldTraits<Fields>::valid(std::get<I>(values)) && ...)) {
        LOG_ERROR << "ParlixMessageProcess::customEvent(),ERROR,record address is 0,msgId=" << event.getMsgId()
                  << ",size=" << payload.size() << "\n";
        return;
    }
    using Result = decltype(call(FieldTraits<Fields>::pass(std::get<I>(values))...));
    if constexpr (std::is_void_v<Result>)
        call(FieldTraits<Fields>::pass(std::get<I>(values))...);
    else
        writeAnswer(event, call(FieldTraits<Fields>::pass(std::get<I>(values))...));
}

// A row that reads Fields in order and hands them to call; a non-void
// result of call is the answer.
template <typename... Fields, typename Call>
Row reads(Call call)
{
    const QStringList words {FieldTraits<Fields>::word()...};
    return {[call](BaseEvent &event) {
                runRow(event, call, FieldList<Fields...>(), std::index_sequence_for<Fields...>());
            },
            words.join(QLatin1Char(' '))};
}

template <typename M>
struct MethodClass;
template <typename C, typename R, typename... A>
struct MethodClass<R (C::*)(A...)>
{
    using Type = C;
};

// A row that reads Fields and calls Method on its manager's instance() with them.
template <auto Method, typename... Fields>
Row op()
{
    using Manager = typename MethodClass<decltype(Method)>::Type;
    return reads<Fields...>([](const auto &...args) { return (Manager::instance()->*Method)(args...); });
}

using S = QString;
using MemberInfoMap = QMap<QString, MucMemberInfo>;
using TextMap = QMap<QString, QString>;

// Every posted event about the conversations or the rooms of an account
// (pushes and pages judge theirs in their handlers) is bound to the account
// it was posted for. Not bound: the connection state, the reset at sign-out,
// the loads of the signed-in account's own rooms, the transfers (their
// requests name their own files) and the queries, which are answered at once.
const QHash<int, Row> &table()
{
    static const QHash<int, Row> rows = {
        {4101, forItsAccount(op<&MUParlix::notifyMessageRoomMember, S>())},
        {4105, forItsAccount(op<&MUParlix::onRoomMessageReceived, S, Copy<VcardInfo>>())},
        {4106, forItsAccount(op<&MUParlix::onRoomMessageReceived, S, Copy<VcardInfo>>())},
        {4114, forItsAccount(op<&MUParlix::notifyRoomMemberInfo, S>())},
        {4135, reads<bool>([](bool connected) {
             if (!connected)
                 ChatDataMgr::instance()->onConnectStatusChanged(false);
             FileTransferMgr::instance()->onConnectStatusChanged(connected);
         })},
        {4149, forItsAccount(op<&MUParlix::notifyRoomNameChanged, S, S, S>())},
        {4150, forItsAccount(op<&MUParlix::notifyRoomHeadImageChanged, S, S>())},
        {4151, op<&FileTransferMgr::addOnLineFileTransfer, Ptr<FileTransferData>>()},
        {4152, reads<S, int>([](const QString &id, int error) {
             FileTransferMgr::instance()->finishOnLineFileTransfer(id, static_cast<FileTransferData::Error>(error));
             postFileErrorEvent(id, error);
         })},
        {4153, reads<Copy<FileTransferData>>([](const FileTransferData &record) {
             const FileTransferData copy(record);
             postOnlineFileInviteEvent(copy);
             FileTransferMgr::instance()->onLineFileTransferFinish(copy);
         })},
        {4154, reads<S, qint64, qint64>([](const QString &id, qint64 done, qint64 total) {
             postOnlineFileProgressEvent(id, done, total, false);
         })},
        {4155, op<&FileTransferMgr::sendOnLineFile, S, Copy<FileTransferData>>()},
        {4162, reads<S, S>([](const QString &memberJid, const QString &roomJid) {
             return MUParlix::instance()->isExistRoomFriend(roomJid, memberJid);
         })},
        {4209, op<&MUParlix::loadLocalRooms>()},
        {4248, reads<Copy<MessageData>>([](const MessageData &message) {
             ChatDataMgr::instance()->receiveMessage(QList<MessageData>{message});
         })},
        {4262, forItsAccount(op<&MUParlix::notifyRoomManagerChanged, S, S>())},
        {4264, reads<S>([](const QString &name) {
             MessageData message;
             message.setPicName(name);
             CMediaMsgMgr::instance()->downloadMessageMedia(message);
         })},
        {4265, op<&CMediaMsgMgr::downloadMessageMedia, Copy<MessageData>>()},
        {4281, op<&FileTransferMgr::getIsResumeTransfer, S>()},
        {4282, op<&FileTransferMgr::checkTransferFile, S, S, S, S>()},
        {4283, op<&FileTransferMgr::getResumeFilePath, S>()},
        {4284, op<&FileTransferMgr::getTransferFileInfo, S, S, S>()},
        {4285, op<&FileTransferMgr::receiveOfflineFile, S, S, S, S, S, QByteArray, QByteArray, QByteArray, UrlText,
                  S, bool, qint64, bool>()},
        {4286, op<&FileTransferMgr::receiveShareFile, S, S, S, S, S, QByteArray, QByteArray, UrlText, S>()},
        {4288, op<&FileTransferMgr::cancelFileTrans, S, bool>()},
        {4289, op<&FileTransferMgr::sendOfflineFile, Copy<OfflineFileData>>()},
        {4292, op<&FileTransferMgr::isFileReceiving, S>()},
        {4293, op<&FileTransferMgr::notifyOnLineFileSent, S, S>()},
        {4294, op<&FileTransferMgr::hasTransferringFiles>()},
        {4295, op<&FileTransferMgr::forwardTransferFlag, bool>()},
        {4356, reads<>([] {
             MUParlix::instance()->reset();
             ChatDataMgr::instance()->reset();
         })},
        {4377, op<&FileTransferMgr::acceptOnLineFile, S, S, bool, qint64>()},
        {4378, op<&FileTransferMgr::removeOnLineFile, S>()},
        {4414, forItsAccount(op<&MUParlix::notifyRoomFriendLeaved, S, S>())},
        {4415, forItsAccount(op<&MUParlix::notifyRoomInfoReceived, Ptr<MucRoomData>>())},
        {4416, forItsAccount(op<&MUParlix::notifyMembersResultReceived, S, Copy<MemberInfoMap>, Copy<TextMap>>())},
        {4418, op<&MUParlix::isExistedRoom, S>()},
        {4419, op<&MUParlix::getRoomInfo, S>()},
        {4421, op<&MUParlix::getRoomJids>()},
        {4422, op<&MUParlix::getRoom, S>()},
        {4423, op<&MUParlix::getRooms, QStringList>()},
        {4424, op<&MUParlix::getRoomMembers, S>()},
        {4426, forItsAccount(op<&MUParlix::loadRoomMembers, S>())},
        {4427, op<&MUParlix::getRoomMsgSetting, S>()},
        {4430, forItsAccount(op<&MUParlix::setRoomMsgSetting, S, int>())},
        {4436, forItsAccount(op<&MUParlix::notifyRoomFriendAdd, S, S, Copy<QStringList>, S, S>())},
        {4437, forItsAccount(op<&MUParlix::setRoomMemberJids, S, Copy<QStringList>>())},
        {4442, forItsAccount(op<&MUParlix::notifyRoomDestroy, S>())},
        {4444, forItsAccount(op<&MUParlix::notifyRoomMemberIsKicked, S, S, S, S>())},
        {4447, forItsAccount(op<&MUParlix::notifyRoomListReceived, Ptr<QList<MucRoomData>>>())},
        {4448, forItsAccount(op<&MUParlix::addRoomPlaceholder, S>())},
        {4451, op<&MUParlix::getRoomMember, S, S>()},
        {4459, op<&MUParlix::getMemberDisplayName, S, S, S>()},
        {4530, op<&ChatDataMgr::onReceivedServerMessage, bool, S, S, Ptr<QList<ServerMessageData>>>()},
        {4532, forItsAccount(op<&ChatDataMgr::onLatestContactReceived, Copy<QList<MySessionData>>>())},
        {4533, forItsAccount(op<&ChatDataMgr::onSessionInfoReceived, Ptr<MySessionData>>())},
        {4537, forItsAccount(op<&MUParlix::changeMucClassify, S, int>())},
        {4538, forItsAccount(op<&MUParlix::mucClassifyChanged, S, int>())},
        {4539, op<&MUParlix::reloadRooms>()},
        {4584, op<&MUParlix::getRoomList>()},
        {4587, forItsAccount(op<&ChatDataMgr::blockAutoReply, S>())},
        {4588, forItsAccount(op<&ChatDataMgr::startAutoReplyTimer, S>())},
        {4593, forItsAccount(op<&MUParlix::saveLocalMuc, S, S>())},
        {4595, forItsAccount(op<&ChatDataMgr::onMessageAckReceived, S, S, S, S>())},
        {4596, forItsAccount(op<&ChatDataMgr::onMessageStatusReceived, Copy<MessageReceiptData>>())},
        {4609, forItsAccount(op<&ChatDataMgr::onMessageStatusRegionReceived, S, S, S>())},
        {4646, forItsAccount(op<&MUParlix::addRemovedRoom, S>())},
        {4648, forItsAccount(op<&ChatDataMgr::onMessageExtension2Changed, S, S, int>())},
        {4650, forItsAccount(op<&ChatDataMgr::onMessagesExtension2Changed, S, Copy<QMap<QString, int>>>())},
        {4658, forItsAccount(op<&ChatDataMgr::onServiceMsgStatusReceived, S, TextMap>())},
        {4670, op<&MUParlix::getRoomMsgSettings>()},
        {4711, op<&FileTransferMgr::receiveFavoriteFile, S, S, S, S, qint64>()},
        {4721, forItsAccount(op<&ChatDataMgr::onMessageRecordsReceived, S, S, Ptr<QList<ServerMessageData>>>())},
        {4731, forItsAccount(op<&MUParlix::setMemberSignature, S, S, S>())},
        {4738, forItsAccount(op<&MUParlix::notifyRoomMemberName, S, S>())},
        {4773, forItsAccount(op<&ChatDataMgr::onUnreadSessionsReceived, Copy<QList<SessionNoticeData>>>())},
        {4774, forItsAccount(op<&ChatDataMgr::onAgentMessageAckReceived, S, S, S, S, S>())},
        {4810, forItsAccount(op<&ChatDataMgr::notifyDingMsg, bool, int, Ptr<void>>())},
        {4812, forItsAccount(op<&ChatDataMgr::notifyDingReply, bool, int, int, int, int, Ptr<QList<DingReplyData>>>())},
        {4814, forItsAccount(op<&ChatDataMgr::notifyDingConfirm, S, S, bool, S>())},
        {4816, forItsAccount(op<&ChatDataMgr::notifyDingReadSequence, Ptr<QMap<QString, qint64>>>())},
        {4818, op<&FileTransferMgr::receiveDingMsgFile, S, S, S, S, qint64, S>()},
        {4821, op<&DingMsgManager::downloadDingAudio, S, S, S, S>()},
        {4830, forItsAccount(op<&ChatDataMgr::forwardSessionNotice, S, qint64, int>())},
    };
    return rows;
}

// The endpoint hands every accepted event to this table from the moment the
// module is loaded.
const bool g_tableInstalled = (ParlixMessageProcess::setDispatcher(&IncomingEventTable::dispatch), true);

} // namespace

bool IncomingEventTable::dispatch(BaseEvent &event)
{
    const auto it = table().constFind(event.getMsgId());
    if (it == table().constEnd())
        return false;
    if (it.value().accountBound && event.accountEpoch() != DBManager::localDatabaseEpoch()) {
        // The server side keeps what the event reports for that account.
        LOG_WARN << "ParlixMessageProcess::customEvent(),WARN,account changed,events dropped=1,msgId="
                 << event.getMsgId() << "\n";
        return true;
    }
    it.value().handle(event);
    return true;
}

QString IncomingEventTable::layout(int msgId)
{
    return table().value(msgId).layout;
}

QList<int> IncomingEventTable::ids()
{
    QList<int> ids = table().keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}
