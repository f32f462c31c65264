// Incoming events of every handled id with fuzzed payloads, through the
// event endpoint. The input's first byte picks the id; the rest is the
// payload. The managers are inert stand-ins, so what runs is the payload
// reading, the record copies and the answers. Addresses cannot come from
// outside the process: each address field that is not 0 is pointed at a
// record of the field's type before the event is delivered.
#include "bridge/BaseEvent.h"
#include "bridge/plugin/IncomingEventTable.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadReader.h"
#include "chat/ChatDataMgr.h"
#include "chat/DingMsgManager.h"
#include "chat/MUParlix.h"
#include "core/MucMemberInfo.h"
#include "core/DingMsgData.h"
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
#include "fuzz/support/FuzzApp.h"
#include "transfer/CMediaMsgMgr.h"
#include "transfer/FileTransferMgr.h"

#include <QCoreApplication>
#include <QHash>
#include <QUrl>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

namespace {

// Delivers one BaseEvent per input to the real endpoint, while stub managers swallow what its
// handlers pass on. A single Inert, built at start-up, owns the stubs, the sample records and the
// layout of each event id, and registers the stubs as the managers' instances. For an input, the
// layout guides a first read of the payload, which finds the address fields and overwrites them in
// place; the patched payload is then delivered. Inert is not rebuilt between inputs, so the
// addresses taken from it must stay valid for the whole run.
class InertChat : public ChatDataMgr
{
public:
    // Marking the stubs override ties them to the base class: when a signature in ChatDataMgr
    // changes, the build stops here instead of quietly letting the real method run under the
    // fuzzer.
    void receiveMessage(const QList<MessageData> &) override {}
    void blockAutoReply(const QString &) override {}
    void startAutoReplyTimer(const QString &) override {}
    void reset() override {}
    void onConnectStatusChanged(bool) override {}
    void onReceivedServerMessage(bool, const QString &, const QString &, const QList<ServerMessageData> *) override {}
    void onMessageRecordsReceived(const QString &, const QString &, const QList<ServerMessageData> *) override {}
    void onLatestContactReceived(const QList<MySessionData> &) override {}
    void onSessionInfoReceived(const MySessionData *) override {}
    void onUnreadSessionsReceived(const QList<SessionNoticeData> &) override {}
    void forwardSessionNotice(const QString &, qint64, int) override {}
    void onMessageAckReceived(const QString &, const QString &, const QString &, const QString &) override {}
    void onAgentMessageAckReceived(const QString &, const QString &, const QString &, const QString &, const QString &) override {}
    void onMessageStatusReceived(const MessageReceiptData &) override {}
    void onMessageStatusRegionReceived(const QString &, const QString &, const QString &) override {}
    void onMessageExtension2Changed(const QString &, const QString &, int) override {}
    void onMessagesExtension2Changed(const QString &, const QMap<QString, int> &) override {}
    void onServiceMsgStatusReceived(const QString &, const QMap<QString, QString> &) override {}
    void notifyDingMsg(bool, int, const void *) override {}
    void notifyDingReply(bool, int, int, int, int, const QList<DingReplyData> *) override {}
    void notifyDingConfirm(const QString &, const QString &, bool, const QString &) override {}
    void notifyDingReadSequence(const QMap<QString, qint64> *) override {}
};

// Its queries answer as if no room were known: the existence checks return false, the lookups
// return empty records or lists, and a room's message setting is 0. A handler that branches on
// these answers therefore takes its unknown-room path here.
class InertRooms : public MUParlix
{
public:
    void reset() override {}
    void loadLocalRooms() override {}
    void reloadRooms() override {}
    bool isExistedRoom(const QString &) override { return false; }
    bool isExistRoomFriend(const QString &, const QString &) override { return false; }
    bool getRoomInfo(const QString &) override { return false; }
    MucRoomData getRoom(const QString &) override { return {}; }
    QList<MucRoomData> getRooms(const QStringList &) override { return {}; }
    QList<MucRoomData> getRoomJids() override { return {}; }
    QStringList getRoomList() override { return {}; }
    QList<MucMemberData> getRoomMembers(const QString &) override { return {}; }
    MucMemberData getRoomMember(const QString &, const QString &) override { return {}; }
    QString getMemberDisplayName(const QString &, const QString &, const QString &) override { return {}; }
    int getRoomMsgSetting(const QString &) override { return 0; }
    QMap<QString, int> getRoomMsgSettings() override { return {}; }
    void setRoomMsgSetting(const QString &, int) override {}
    void setRoomMemberJids(const QString &, const QStringList &) override {}
    void addRoomPlaceholder(const QString &) override {}
    void addRemovedRoom(const QString &) override {}
    void loadRoomMembers(const QString &) override {}
    void saveLocalMuc(const QString &, const QString &) override {}
    void changeMucClassify(const QString &, int) override {}
    void mucClassifyChanged(const QString &, int) override {}
    void notifyMessageRoomMember(const QString &) override {}
    void notifyRoomMemberInfo(const QString &) override {}
    void notifyRoomMemberName(const QString &, const QString &) override {}
    void onRoomMessageReceived(const QString &, const VcardInfo &) override {}
    void notifyRoomNameChanged(const QString &, const QString &, const QString &) override {}
    void notifyRoomHeadImageChanged(const QString &, const QString &) override {}
    void notifyRoomManagerChanged(const QString &, const QString &) override {}
    void notifyRoomFriendAdd(const QString &, const QString &, const QStringList &, const QString &, const QString &) override {}
    void notifyRoomFriendLeaved(const QString &, const QString &) override {}
    void notifyRoomMemberIsKicked(const QString &, const QString &, const QString &, const QString &) override {}
    void notifyRoomDestroy(const QString &) override {}
    void notifyRoomInfoReceived(const MucRoomData *) override {}
    void notifyRoomListReceived(const QList<MucRoomData> *) override {}
    void notifyMembersResultReceived(const QString &, const QMap<QString, MucMemberInfo> &, const QMap<QString, QString> &) override {}
    void setMemberSignature(const QString &, const QString &, const QString &) override {}
};

// The transfer queries report that nothing is running, resumable or already received, and the path
// lookups return empty texts. The receive and send methods drop their arguments, so these calls
// open no file and start no transfer, whatever names the payload carries.
class InertTransfers : public FileTransferMgr
{
public:
    void onConnectStatusChanged(bool) override {}
    void addOnLineFileTransfer(const FileTransferData *) override {}
    void finishOnLineFileTransfer(const QString &, FileTransferData::Error) override {}
    void onLineFileTransferFinish(const FileTransferData &) override {}
    void sendOnLineFile(const QString &, const FileTransferData &) override {}
    void acceptOnLineFile(const QString &, const QString &, bool, qint64) override {}
    void removeOnLineFile(const QString &) override {}
    bool notifyOnLineFileSent(const QString &, const QString &) override { return false; }
    void cancelFileTrans(const QString &, bool) override {}
    bool getIsResumeTransfer(const QString &) override { return false; }
    bool checkTransferFile(const QString &, const QString &, const QString &, const QString &) override { return false; }
    QString getResumeFilePath(const QString &) override { return {}; }
    QString getTransferFileInfo(const QString &, const QString &, const QString &) override { return QString(); }
    bool isFileReceiving(const QString &) override { return false; }
    bool hasTransferringFiles() override { return false; }
    void forwardTransferFlag(bool) override {}
    void receiveOfflineFile(const QString &, const QString &, const QString &, const QString &, const QString &, const QByteArray &, const QByteArray &, const QByteArray &, const QString &, const QString &, bool, qint64, bool) override {}
    void receiveShareFile(const QString &, const QString &, const QString &, const QString &, const QString &, const QByteArray &, const QByteArray &, const QString &, const QString &) override {}
    void receiveFavoriteFile(const QString &, const QString &, const QString &, const QString &, qint64) override {}
    void receiveDingMsgFile(const QString &, const QString &, const QString &, const QString &, qint64, const QString &) override {}
    void sendOfflineFile(const OfflineFileData &) override {}
};

// Only the download is cut off. Whatever else CMediaMsgMgr does keeps its base behaviour, so a
// handler that calls another of its methods runs the real code.
class InertMedia : public CMediaMsgMgr
{
public:
    void downloadMessageMedia(const MessageData &) override {}
};

// As with the media manager, the audio download alone is replaced; the rest of DingMsgManager
// stays as the base class has it.
class InertDing : public DingMsgManager
{
public:
    void downloadDingAudio(const QString &, const QString &, const QString &, const QString &) override {}
};

// The records address fields point at, by their layout names.
struct Records
{
    MessageData message;
    VcardInfo card;
    FileTransferData transfer;
    OfflineFileData offline;
    MucRoomData room;
    // The containers hold one entry each, so that a handler looping over a list or map runs its
    // loop body once and copies an element, which an empty container would not make it do.
    QList<MucRoomData> rooms {MucRoomData()};
    QMap<QString, MucMemberInfo> memberInfo {{QStringLiteral("m@x"), MucMemberInfo()}};
    QMap<QString, QString> texts {{QStringLiteral("k"), QStringLiteral("v")}};
    QStringList textList {QStringLiteral("a@x")};
    QList<ServerMessageData> serverMessages {ServerMessageData()};
    QList<MySessionData> sessions {MySessionData()};
    MySessionData session;
    MessageReceiptData receipt;
    QMap<QString, int> ints {{QStringLiteral("5"), 1}};
    QList<SessionNoticeData> notices {SessionNoticeData()};
    DingMsgData ding;
    QList<DingReplyData> replies {DingReplyData()};
    QMap<QString, qint64> int64s {{QStringLiteral("d"), 8}};

    // Maps a type name, as it stands in a layout without its leading '&', to the address of the
    // field above that has this type. The values point into this very object, so a copied or moved
    // Records would still refer to the old one.
    QHash<QString, qint64> byName;

    // The names must match the layout words exactly. An address type that is missing here is
    // looked up as 0, so its handler would only ever see a null address; a new type in the table
    // needs both a field and an add call.
    Records()
    {
        add("MessageData", message);
        add("VcardInfo", card);
        add("FileTransferData", transfer);
        add("OfflineFileData", offline);
        add("MucRoomData", room);
        add("MucRoomList", rooms);
        add("MemberInfoMap", memberInfo);
        add("TextMap", texts);
        add("TextList", textList);
        add("ServerMessageList", serverMessages);
        add("MySessionList", sessions);
        add("MySessionData", session);
        add("MessageReceiptData", receipt);
        add("IntMap", ints);
        add("SessionNoticeList", notices);
        add("DingMsgData", ding);
        add("DingReplyList", replies);
        add("Int64Map", int64s);
    }

    // Takes the record by reference because the address of the caller's object is stored: pass a
    // field, not a temporary, which would be gone before the first event. T has to be the exact
    // type the handler reads at that address, since the stored number carries no type.
    template <typename T>
    void add(const char *name, const T &record)
    {
        byName.insert(QLatin1String(name), BaseEvent::toAddress(&record));
    }
};

// The manager instances and the record addresses all refer to members of this object, so it must
// be neither copied nor destroyed while events can arrive. Members are built before the
// constructor body runs, so the stubs are complete when they are registered.
struct Inert
{
    InertChat chat;
    InertRooms rooms;
    InertTransfers transfers;
    InertMedia media;
    InertDing ding;
    Records records;
    QList<int> ids = IncomingEventTable::ids();
    QHash<int, QStringList> layouts;

    Inert()
    {
        ChatDataMgr::setInstance(&chat);
        MUParlix::setInstance(&rooms);
        FileTransferMgr::setInstance(&transfers);
        CMediaMsgMgr::setInstance(&media);
        DingMsgManager::setInstance(&ding);
        // The layout text is split once here rather than for each input. For example, "text
        // &MucRoomData" becomes the two words "text" and "&MucRoomData"; an empty layout becomes
        // an empty list, and the payload is then left as it came.
        for (int id : qAsConst(ids))
            layouts.insert(id, IncomingEventTable::layout(id).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
};

// Null until LLVMFuzzerInitialize has run, which libFuzzer calls once before the first input.
Inert *g_inert = nullptr;

// Reads the payload the way the table does and points every address field
// that is not 0 at the record of its type.
void pointAddressesAtRecords(QByteArray &payload, const QStringList &layout)
{
    // The values read below are thrown away; the reads only move the position on to the next
    // field. Each word must be read with the same type as the table uses, or later address fields
    // would be looked for at the wrong offset.
    PayloadReader in(payload);
    for (const QString &word : layout) {
        if (word == QLatin1String("text")) {
            QString v;
            in >> v;
        } else if (word == QLatin1String("int")) {
            qint32 v;
            in >> v;
        } else if (word == QLatin1String("bool")) {
            bool v;
            in >> v;
        } else if (word == QLatin1String("bytes")) {
            QByteArray v;
            in >> v;
        } else if (word == QLatin1String("url")) {
            QUrl v;
            in >> v;
        } else if (word == QLatin1String("texts")) {
            QStringList v;
            in >> v;
        } else if (word == QLatin1String("textmap")) {
            QMap<QString, QString> v;
            in >> v;
        } else {
            // A word not named above is a 64-bit field. Its offset is taken before the read,
            // because the read moves past the field that may have to be overwritten.
            const int at = in.position();
            qint64 address = 0;
            in >> address;
            // A word without '&' is a plain number and keeps its fuzzed value. The isOk test keeps
            // a truncated payload from being written past its end, and a 0 stays, so handlers also
            // meet null addresses. The new value replaces eight bytes by eight in big-endian
            // order: a field at offset 4 fills bytes 4 to 11, and the fields after it keep their
            // offsets.
            if (word.startsWith(QLatin1Char('&')) && in.isOk() && address != 0)
                qToBigEndian(g_inert->records.byName.value(word.mid(1)), payload.data() + at);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    FuzzApp::start(argc, argv);
    g_inert = new Inert; // lives as long as the process
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no id to pick.
    if (size == 0)
        return 0;
    // The modulo maps each byte value to a valid index: with 40 ids, byte 83 picks index 3. The id
    // list must not be empty.
    const int id = g_inert->ids.at(data[0] % g_inert->ids.size());
    // This constructor copies the bytes, so the patching below changes the copy and not the
    // fuzzer's own read-only buffer. A one-byte input gives an empty payload.
    QByteArray payload(reinterpret_cast<const char *>(data + 1), static_cast<int>(size - 1));
    // Has to come before the event is built, since a handler would otherwise follow a fuzzed
    // number as a pointer.
    pointAddressesAtRecords(payload, g_inert->layouts.value(id));
    // Sent, so that queries are answered; the event releases its answer.
    BaseEvent event(id, payload, QString(), QString(), QList<qint64>(), true, false);
    // sendEvent delivers synchronously and does not take ownership, which is why the event can
    // live on the stack; the handler has finished when the call returns.
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    // Relays were posted to no receiver and are gone already.
    return 0;
}
