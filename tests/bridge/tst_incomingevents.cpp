/*
 * Sends numbered BaseEvents with hand-built binary payloads to ParlixMessageProcess and checks
 * which manager operations they end in, with which arguments, and what comes back. Recorder
 * subclasses stand in for five managers and append one line per call to the shared g_calls list,
 * which init() empties before each test and data row, so expected calls are plain strings. An
 * answer is read back from the event itself, while an event that is sent on is caught by a
 * RecordingReceiver. initTestCase() has to install the recorders first, and the records whose
 * addresses travel in payloads live in inputs() until the process ends.
 */
#include "bridge/BaseEvent.h"
#include "bridge/plugin/IncomingEventTable.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadLayout.h"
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
#include "tests/support/PeerIds.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"
#include "transfer/CMediaMsgMgr.h"
#include "transfer/FileTransferMgr.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <functional>
#include <limits>

using PayloadBuilder = std::function<QByteArray()>;
// QTest columns and QFETCH look their type up in Qt's meta-type system, so the std::function alias
// must be declared before its first use there. The macro specialises a Qt template and has to
// stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(PayloadBuilder)

using namespace PeerIds;

namespace {


// --- What the recorders write for each argument ---
QString show(const QString &v) { return QLatin1Char('"') + v + QLatin1Char('"'); }
QString show(int v) { return QString::number(v); }
QString show(qint64 v) { return QString::number(v); }
// Spelled out so that a flag cannot pass for a number: true prints as true, the int 1 as 1.
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// The prefix keeps raw bytes apart from text, so a field read with the wrong type shows up:
// bytes:ts against "ts".
QString show(const QByteArray &v) { return QStringLiteral("bytes:") + QString::fromUtf8(v); }
// Entries stand without quotes, so one entry "a,b" would read like two entries. Keep commas out of
// list values used in expectations.
QString show(const QStringList &v) { return QLatin1Char('[') + v.join(QLatin1Char(',')) + QLatin1Char(']'); }
// Prints the number behind the enum, which also works for values that have no enumerator, for
// example error:99.
QString show(FileTransferData::Error v) { return QStringLiteral("error:%1").arg(int(v)); }
// Both fields are printed because events 4264 and 4265 reach the same operation with different
// ones filled: msg:/pic.png has just a picture name, msg:m1/ just an id.
QString show(const MessageData &v) { return QStringLiteral("msg:") + v.getMsgId() + QLatin1Char('/') + v.getPicName(); }
// From here on a record is reduced to one telltale field behind a type prefix. The prefix matters
// where ids are equal, as in session:s1 and receipt:s1. Fields left out here never reach a
// comparison, so a test that depends on one has to widen this text first.
QString show(const VcardInfo &v) { return QStringLiteral("card:") + v.getNickName(); }
QString show(const FileTransferData &v) { return QStringLiteral("transfer:") + v.getId(); }
QString show(const OfflineFileData &v) { return QStringLiteral("offline:") + v.getId(); }
QString show(const MucRoomData &v) { return QStringLiteral("room:") + v.getRoomJid(); }
QString show(const MySessionData &v) { return QStringLiteral("session:") + v.getSessionId(); }
QString show(const MessageReceiptData &v) { return QStringLiteral("receipt:") + v.getSessionId(); }
QString show(const SessionNoticeData &v) { return QStringLiteral("notice:") + v.getSessionId(); }
QString show(const ServerMessageData &v) { return QStringLiteral("server:") + v.getSid(); }
QString show(const DingReplyData &v) { return QStringLiteral("reply:") + v.getSessionId(); }
QString show(const DingMsgData &v) { return QStringLiteral("ding:") + v.getSessionId(); }
// No prefix here, so a member map reads map[m@x=Mem].
QString show(const MucMemberInfo &v) { return v.getName(); }
// Overloads for element types must be declared above these templates. The record types are global
// while show() sits in an anonymous namespace, so argument-dependent lookup does not find it and
// the call inside resolves against what was declared before this point.
template <typename T>
QString show(const QList<T> &v) { QStringList s; for (const T &i : v) s << show(i); return QStringLiteral("list") + show(s); }
// QMap iterates in key order, which keeps the text stable. Keys are written bare and values go
// through show(), so {"k": "v"} becomes map[k="v"].
template <typename K, typename V>
QString show(const QMap<K, V> &v) { QStringList s; for (auto it = v.begin(); it != v.end(); ++it) s << it.key() + QLatin1Char('=') + show(it.value()); return QStringLiteral("map") + show(s); }
// The leading & tells an operation that takes a pointer from one that takes a reference: the same
// kind of list prints as &list[...] in one case and list[...] in the other. A null pointer is
// written out instead of being dereferenced.
template <typename T>
QString show(const T *v) { return v ? QStringLiteral("&") + show(*v) : QStringLiteral("null"); }
// For an untyped pointer this overload and the template match equally well, and the non-template
// wins, so void is never dereferenced. Just presence or absence can be shown.
QString show(const void *v) { return v ? QStringLiteral("&data") : QStringLiteral("null"); }

// One list for all recorders, so the order of calls across different managers is part of what gets
// compared.
QStringList g_calls;

// Turns a call into one line of text: record("forwardSessionNotice", a, b, c) with "t", 5 and 6
// appends forwardSessionNotice("t", 5, 6). The static type of each argument picks its show()
// overload.
template <typename... Args>
void record(const char *operation, const Args &...args)
{
    // A braced list evaluates its elements from left to right, so the texts keep the argument
    // order. With no arguments the list is empty and the line ends in "()".
    QStringList shown {show(args)...};
    g_calls << QLatin1String(operation) + QLatin1Char('(') + shown.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// --- Recorders in place of the managers; each answer is recognisable ---
class ChatRecorder : public ChatDataMgr
{
public:
    void receiveMessage(const QList<MessageData> &a) override { record("receiveMessage", a); }
    void blockAutoReply(const QString &a) override { record("blockAutoReply", a); }
    void startAutoReplyTimer(const QString &a) override { record("startAutoReplyTimer", a); }
    // Qualified with the class because RoomRecorder has a reset() too. In the shared list the bare
    // name would not tell which manager was called. The same goes for onConnectStatusChanged()
    // here and in TransferRecorder.
    void reset() override { record("ChatDataMgr::reset"); }
    void onConnectStatusChanged(bool a) override { record("ChatDataMgr::onConnectStatusChanged", a); }
    void onReceivedServerMessage(bool a, const QString &b, const QString &c, const QList<ServerMessageData> *d) override { record("onReceivedServerMessage", a, b, c, d); }
    void onMessageRecordsReceived(const QString &a, const QString &b, const QList<ServerMessageData> *c) override { record("onMessageRecordsReceived", a, b, c); }
    void onLatestContactReceived(const QList<MySessionData> &a) override { record("onLatestContactReceived", a); }
    void onSessionInfoReceived(const MySessionData *a) override { record("onSessionInfoReceived", a); }
    void onUnreadSessionsReceived(const QList<SessionNoticeData> &a) override { record("onUnreadSessionsReceived", a); }
    void forwardSessionNotice(const QString &a, qint64 b, int c) override { record("forwardSessionNotice", a, b, c); }
    void onMessageAckReceived(const QString &a, const QString &b, const QString &c, const QString &d) override { record("onMessageAckReceived", a, b, c, d); }
    void onAgentMessageAckReceived(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e) override { record("onAgentMessageAckReceived", a, b, c, d, e); }
    void onMessageStatusReceived(const MessageReceiptData &a) override { record("onMessageStatusReceived", a); }
    void onMessageStatusRegionReceived(const QString &a, const QString &b, const QString &c) override { record("onMessageStatusRegionReceived", a, b, c); }
    void onMessageExtension2Changed(const QString &a, const QString &b, int c) override { record("onMessageExtension2Changed", a, b, c); }
    void onMessagesExtension2Changed(const QString &a, const QMap<QString, int> &b) override { record("onMessagesExtension2Changed", a, b); }
    void onServiceMsgStatusReceived(const QString &a, const QMap<QString, QString> &b) override { record("onServiceMsgStatusReceived", a, b); }
    // The second argument decides what the untyped pointer leads to: 0 means a single DingMsgData,
    // 1 a QList of them. The casts must match what the sender put in the payload. A null pointer
    // or another kind falls through to the void overload, which does not read the data.
    void notifyDingMsg(bool a, int b, const void *c) override
    {
        if (b == 0 && c)
            record("notifyDingMsg", a, b, *static_cast<const DingMsgData *>(c));
        else if (b == 1 && c)
            record("notifyDingMsg", a, b, *static_cast<const QList<DingMsgData> *>(c));
        else
            record("notifyDingMsg", a, b, c);
    }
    void notifyDingReply(bool a, int b, int c, int d, int e, const QList<DingReplyData> *f) override { record("notifyDingReply", a, b, c, d, e, f); }
    void notifyDingConfirm(const QString &a, const QString &b, bool c, const QString &d) override { record("notifyDingConfirm", a, b, c, d); }
    void notifyDingReadSequence(const QMap<QString, qint64> *a) override { record("notifyDingReadSequence", a); }
};

class RoomRecorder : public MUParlix
{
public:
    void reset() override { record("MUParlix::reset"); }
    void loadLocalRooms() override { record("loadLocalRooms"); }
    void reloadRooms() override { record("reloadRooms"); }
    bool isExistedRoom(const QString &a) override { record("isExistedRoom", a); return true; }
    bool isExistRoomFriend(const QString &a, const QString &b) override { record("isExistRoomFriend", a, b); return true; }
    bool getRoomInfo(const QString &a) override { record("getRoomInfo", a); return true; }
    MucRoomData getRoom(const QString &a) override { record("getRoom", a); MucRoomData r; r.setRoomJid("answer@c.x"); return r; }
    // Ignores the jids asked for and builds two rooms through getRoom(), which records as well.
    // One getRooms call therefore leaves three lines: getRooms, getRoom("x"), getRoom("y").
    QList<MucRoomData> getRooms(const QStringList &a) override { record("getRooms", a); return {getRoom("x"), getRoom("y")}; }
    QList<MucRoomData> getRoomJids() override { record("getRoomJids"); MucRoomData r; r.setRoomJid("all@c.x"); return {r}; }
    // Gives the empty case of a list answer, which must still count as an answer.
    QStringList getRoomList() override { record("getRoomList"); return {}; }
    QList<MucMemberData> getRoomMembers(const QString &a) override { record("getRoomMembers", a); MucMemberData m; m.setMemberJid("mem@x"); return {m}; }
    // Echoes the member jid, so the answer shows that the second argument really was the member
    // and not the room.
    MucMemberData getRoomMember(const QString &a, const QString &b) override { record("getRoomMember", a, b); MucMemberData m; m.setMemberJid(b); return m; }
    QString getMemberDisplayName(const QString &a, const QString &b, const QString &c) override { record("getMemberDisplayName", a, b, c); return "Bob"; }
    int getRoomMsgSetting(const QString &a) override { record("getRoomMsgSetting", a); return 7; }
    QMap<QString, int> getRoomMsgSettings() override { record("getRoomMsgSettings"); return {{"r@c.x", 2}}; }
    void setRoomMsgSetting(const QString &a, int b) override { record("setRoomMsgSetting", a, b); }
    void setRoomMemberJids(const QString &a, const QStringList &b) override { record("setRoomMemberJids", a, b); }
    void addRoomPlaceholder(const QString &a) override { record("addRoomPlaceholder", a); }
    void addRemovedRoom(const QString &a) override { record("addRemovedRoom", a); }
    void loadRoomMembers(const QString &a) override { record("loadRoomMembers", a); }
    void saveLocalMuc(const QString &a, const QString &b) override { record("saveLocalMuc", a, b); }
    void changeMucClassify(const QString &a, int b) override { record("changeMucClassify", a, b); }
    void mucClassifyChanged(const QString &a, int b) override { record("mucClassifyChanged", a, b); }
    void notifyMessageRoomMember(const QString &a) override { record("notifyMessageRoomMember", a); }
    void notifyRoomMemberInfo(const QString &a) override { record("notifyRoomMemberInfo", a); }
    void notifyRoomMemberName(const QString &a, const QString &b) override { record("notifyRoomMemberName", a, b); }
    void onRoomMessageReceived(const QString &a, const VcardInfo &b) override { record("onRoomMessageReceived", a, b); }
    void notifyRoomNameChanged(const QString &a, const QString &b, const QString &c) override { record("notifyRoomNameChanged", a, b, c); }
    void notifyRoomHeadImageChanged(const QString &a, const QString &b) override { record("notifyRoomHeadImageChanged", a, b); }
    void notifyRoomManagerChanged(const QString &a, const QString &b) override { record("notifyRoomManagerChanged", a, b); }
    void notifyRoomFriendAdd(const QString &a, const QString &b, const QStringList &c, const QString &d, const QString &e) override { record("notifyRoomFriendAdd", a, b, c, d, e); }
    void notifyRoomFriendLeaved(const QString &a, const QString &b) override { record("notifyRoomFriendLeaved", a, b); }
    void notifyRoomMemberIsKicked(const QString &a, const QString &b, const QString &c, const QString &d) override { record("notifyRoomMemberIsKicked", a, b, c, d); }
    void notifyRoomDestroy(const QString &a) override { record("notifyRoomDestroy", a); }
    void notifyRoomInfoReceived(const MucRoomData *a) override { record("notifyRoomInfoReceived", a); }
    void notifyRoomListReceived(const QList<MucRoomData> *a) override { record("notifyRoomListReceived", a); }
    void notifyMembersResultReceived(const QString &a, const QMap<QString, MucMemberInfo> &b, const QMap<QString, QString> &c) override { record("notifyMembersResultReceived", a, b, c); }
    void setMemberSignature(const QString &a, const QString &b, const QString &c) override { record("setMemberSignature", a, b, c); }
};

class TransferRecorder : public FileTransferMgr
{
public:
    void onConnectStatusChanged(bool a) override { record("FileTransferMgr::onConnectStatusChanged", a); }
    void addOnLineFileTransfer(const FileTransferData *a) override { record("addOnLineFileTransfer", a); }
    void finishOnLineFileTransfer(const QString &a, FileTransferData::Error b) override { record("finishOnLineFileTransfer", a, b); }
    void onLineFileTransferFinish(const FileTransferData &a) override { record("onLineFileTransferFinish", a); }
    void sendOnLineFile(const QString &a, const FileTransferData &b) override { record("sendOnLineFile", a, b); }
    void acceptOnLineFile(const QString &a, const QString &b, bool c, qint64 d) override { record("acceptOnLineFile", a, b, c, d); }
    void removeOnLineFile(const QString &a) override { record("removeOnLineFile", a); }
    bool notifyOnLineFileSent(const QString &a, const QString &b) override { record("notifyOnLineFileSent", a, b); return true; }
    void cancelFileTrans(const QString &a, bool b) override { record("cancelFileTrans", a, b); }
    bool getIsResumeTransfer(const QString &a) override { record("getIsResumeTransfer", a); return true; }
    // Returns false, unlike the other bool queries here. An answered false has to be
    // distinguishable from a query that nobody answered.
    bool checkTransferFile(const QString &a, const QString &b, const QString &c, const QString &d) override { record("checkTransferFile", a, b, c, d); return false; }
    // Builds the path from its argument, so "k" yields "/resume/k" and the answer depends on the
    // request.
    QString getResumeFilePath(const QString &a) override { record("getResumeFilePath", a); return "/resume/" + a; }
    // An empty text is an answer too; event 4284 expects it to come back as "" and not as an
    // untouched payload.
    QString getTransferFileInfo(const QString &a, const QString &b, const QString &c) override { record("getTransferFileInfo", a, b, c); return QString(); }
    bool isFileReceiving(const QString &a) override { record("isFileReceiving", a); return true; }
    bool hasTransferringFiles() override { record("hasTransferringFiles"); return true; }
    void forwardTransferFlag(bool a) override { record("forwardTransferFlag", a); }
    void receiveOfflineFile(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                            const QByteArray &f, const QByteArray &g, const QByteArray &h, const QString &i,
                            const QString &j, bool k, qint64 l, bool m) override { record("receiveOfflineFile", a, b, c, d, e, f, g, h, i, j, k, l, m); }
    void receiveShareFile(const QString &a, const QString &b, const QString &c, const QString &d, const QString &e,
                          const QByteArray &f, const QByteArray &g, const QString &h, const QString &i) override { record("receiveShareFile", a, b, c, d, e, f, g, h, i); }
    void receiveFavoriteFile(const QString &a, const QString &b, const QString &c, const QString &d, qint64 e) override { record("receiveFavoriteFile", a, b, c, d, e); }
    void receiveDingMsgFile(const QString &a, const QString &b, const QString &c, const QString &d, qint64 e, const QString &f) override { record("receiveDingMsgFile", a, b, c, d, e, f); }
    void sendOfflineFile(const OfflineFileData &a) override { record("sendOfflineFile", a); }
};

class MediaRecorder : public CMediaMsgMgr
{
public:
    // Events 4264 and 4265 both end here, the first with a message that holds no more than a
    // picture name.
    void downloadMessageMedia(const MessageData &a) override { record("downloadMessageMedia", a); }
};

class DingRecorder : public DingMsgManager
{
public:
    void downloadDingAudio(const QString &a, const QString &b, const QString &c, const QString &d) override { record("downloadDingAudio", a, b, c, d); }
};

// --- Records the incoming events point at (owned by the sending side) ---
struct Inputs
{
    MessageData message;
    VcardInfo card;
    FileTransferData transfer;
    OfflineFileData offline;
    MucRoomData room;
    QList<MucRoomData> rooms;
    QMap<QString, MucMemberInfo> infoMap;
    QMap<QString, QString> signatures {{"m@x", "sig"}};
    QStringList jids {"a@x", "b@x"};
    QList<ServerMessageData> serverMessages;
    QList<MySessionData> sessions;
    MySessionData session;
    MessageReceiptData receipt;
    QMap<QString, int> extensions {{"5", 1}};
    QList<SessionNoticeData> notices;
    DingMsgData ding;
    QList<DingMsgData> dings;
    QList<DingReplyData> replies;
    QMap<QString, qint64> readSequences {{"d1", 8}};

    // Fills the field of each record that its show() overload prints; the maps and jids are set up
    // at their declarations.
    Inputs()
    {
        message.setMsgId("m1");
        card.setNickName("Nick");
        transfer.setId("t1");
        offline.setId("o1");
        room.setRoomJid("r@c.x");
        // The lists hold copies, so an element has to be filled before it is put in. Setting the
        // jid afterwards would leave rooms with an unnamed entry. The same order applies to the
        // records below.
        rooms = {room};
        MucMemberInfo info;
        info.setName("Mem");
        infoMap.insert("m@x", info);
        ServerMessageData server;
        server.setSid("sid1");
        serverMessages = {server};
        session.setSessionId("s1");
        sessions = {session};
        receipt.setSessionId("s1");
        SessionNoticeData notice;
        notice.setSessionId("n1");
        notices = {notice};
        ding.setSessionId("d1");
        // Two entries, so that the list form of event 4810 reads list[ding:d1,ding:d1] and cannot
        // be confused with the single record.
        dings = {ding, ding};
        DingReplyData reply;
        reply.setSessionId("d1");
        replies = {reply};
    }
};

// Payloads carry the addresses of these members from the _data functions into the tests that run
// later, so the object must neither move nor die in between. A function-local static is built on
// first use and stays in place until the process ends.
Inputs &inputs()
{
    static Inputs in;
    return in;
}

// The number that stands for a record inside a payload. The reference also binds to a temporary,
// whose address would dangle by the time the event is handled, so pass members of inputs() or
// other objects that outlive the event.
template <typename T>
qint64 addr(const T &value)
{
    return BaseEvent::toAddress(&value);
}

// Returns a function that serialises the given values, in order, when it is called. The values are
// captured by copy, but an address stays an address. The static type of each value fixes its
// bytes: qint32(2) takes four, qint64(2) eight, true one, and a bare string literal would not be
// written as a QString. Hence the explicit types at the call sites.
template <typename... Values>
PayloadBuilder fields(Values... values)
{
    return [=] {
        // With no values nothing is written, and fields() yields an empty payload.
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        ((out << values), ...);
        return payload;
    };
}

} // namespace

// QtTest runs the private slots in the order they are declared, with initTestCase() before and
// cleanupTestCase() after them; a slot ending in _data supplies the rows for the slot of the same
// name. The recorders are members, so they exist before they are installed and outlive their
// registration.
class TestIncomingEvents : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    // QtTest calls this before every data row as well, so a row sees no calls left over from the
    // one before.
    void init() { g_calls.clear(); }
    void everyId_data();
    void everyId();
    void tableHoldsEveryId();
    void idsNextToHandledOnesAreIgnored_data();
    void idsNextToHandledOnesAreIgnored();
    void nullRecordAddressIsRefused_data();
    void nullRecordAddressIsRefused();
    void shortPayloadReadsDefaults();
    void damagedPayloadIsRefused_data();
    void damagedPayloadIsRefused();
    void errorCodeOutsideTheNamesIsPassedOn_data();
    void errorCodeOutsideTheNamesIsPassedOn();
    void layoutsNameTheFields_data();
    void layoutsNameTheFields();
    void addressAnswerReleasedWithEvent();
    void builtInRelays_data();
    void builtInRelays();

private:
    // Declared before m_context, so it is destroyed after it; the log file of the context lies in
    // this directory.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    ChatRecorder m_chat;
    RoomRecorder m_rooms;
    TransferRecorder m_transfers;
    MediaRecorder m_media;
    DingRecorder m_ding;
};

// Creates the context first and then registers the recorders, so that events dispatched by the
// tests meet a recorder instead of a working manager.
void TestIncomingEvents::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    ChatDataMgr::setInstance(&m_chat);
    MUParlix::setInstance(&m_rooms);
    FileTransferMgr::setInstance(&m_transfers);
    CMediaMsgMgr::setInstance(&m_media);
    DingMsgManager::setInstance(&m_ding);
}

// Deregisters the recorders while they still exist. They are members of this object, and an
// instance pointer left behind would dangle once it is destroyed.
void TestIncomingEvents::cleanupTestCase()
{
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    FileTransferMgr::setInstance(nullptr);
    CMediaMsgMgr::setInstance(nullptr);
    DingMsgManager::setInstance(nullptr);
    m_context.reset();
}

// One row per handled id, with a second one where a field changes the path taken. A row holds the
// request payload, the expected g_calls, the layout and text of the answer if there is one, and
// the events sent on.
void TestIncomingEvents::everyId_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<PayloadBuilder>("payload");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("answerLayout"); // empty: the payload stays as it came
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("relays");   // "msgId receiver sender payload" of each event sent on

    Inputs &in = inputs();
    const QString S = "\"";
    // The last three values default to no answer and no relay. The row is named after its id, so
    // an id that needs a second row is added with addRow() under a name of its own.
    auto row = [](int id, PayloadBuilder payload, const QStringList &calls, const QString &layout = QString(),
                  const QString &answer = QString(), const QStringList &relays = {}) {
        QTest::addRow("%d", id) << id << payload << calls << layout << answer << relays;
    };
    const QString q = "\"";
    row(4101, fields(QString("j@x")), {"notifyMessageRoomMember(\"j@x\")"});
    row(4105, fields(QString("t"), addr(in.card)), {"onRoomMessageReceived(\"t\", card:Nick)"});
    row(4106, fields(QString("t"), addr(in.card)), {"onRoomMessageReceived(\"t\", card:Nick)"});
    row(4114, fields(QString("j@x")), {"notifyRoomMemberInfo(\"j@x\")"});
    row(4149, fields(QString("r@c.x"), QString("Name"), QString("f@x")), {"notifyRoomNameChanged(\"r@c.x\", \"Name\", \"f@x\")"});
    row(4150, fields(QString("r@c.x"), QString("img")), {"notifyRoomHeadImageChanged(\"r@c.x\", \"img\")"});
    row(4151, fields(addr(in.transfer)), {"addOnLineFileTransfer(&transfer:t1)"});
    row(4155, fields(QString("t1"), addr(in.transfer)), {"sendOnLineFile(\"t1\", transfer:t1)"});
    // The payload has the member first and the room second, while the operation takes the room
    // first. The expected call pins down that swap.
    row(4162, fields(QString("m@x"), QString("r@c.x")), {"isExistRoomFriend(\"r@c.x\", \"m@x\")"}, "bool", "[true]");
    row(4209, fields(), {"loadLocalRooms()"});
    // The event points at one message, but the operation takes a list, so a list of one is
    // expected.
    row(4248, fields(addr(in.message)), {"receiveMessage(list[msg:m1/])"});
    row(4262, fields(QString("r@c.x"), QString("mgr@x")), {"notifyRoomManagerChanged(\"r@c.x\", \"mgr@x\")"});
    // Here a name alone arrives, and the operation still gets a MessageData, with an empty id
    // before the slash.
    row(4264, fields(QString("pic.png")), {"downloadMessageMedia(msg:/pic.png)"});
    row(4265, fields(addr(in.message)), {"downloadMessageMedia(msg:m1/)"});
    row(4281, fields(QString("job")), {"getIsResumeTransfer(\"job\")"}, "bool", "[true]");
    row(4282, fields(QString("a"), QString("b"), QString("c"), QString("d")), {"checkTransferFile(\"a\", \"b\", \"c\", \"d\")"}, "bool", "[false]");
    row(4283, fields(QString("k")), {"getResumeFilePath(\"k\")"}, "text", "[\"/resume/k\"]");
    row(4284, fields(QString("a"), QString("b"), QString("c")), {"getTransferFileInfo(\"a\", \"b\", \"c\")"}, "text", "[\"\"]");
    // The longest payload: three byte arrays sit between texts, and the QUrl has to reach the
    // operation as plain text with its query intact. The different values make a shifted or
    // swapped field visible.
    row(4285, fields(QString("cs"), QString("seq"), QString("f.txt"), QString("10"), QString("id"), QByteArray("ts"), QByteArray("sj"), QByteArray("ce"),
                     QUrl("http://h/p?q=1"), QString("/tmp/f"), true, qint64(5), false),
        {"receiveOfflineFile(\"cs\", \"seq\", \"f.txt\", \"10\", \"id\", bytes:ts, bytes:sj, bytes:ce, \"http://h/p?q=1\", \"/tmp/f\", true, 5, false)"});
    row(4286, fields(QString("cs"), QString("seq"), QString("f.txt"), QString("10"), QString("id"), QByteArray("u1"), QByteArray("u2"),
                     QUrl("http://h/s"), QString("/tmp/s")),
        {"receiveShareFile(\"cs\", \"seq\", \"f.txt\", \"10\", \"id\", bytes:u1, bytes:u2, \"http://h/s\", \"/tmp/s\")"});
    row(4288, fields(QString("id"), true), {"cancelFileTrans(\"id\", true)"});
    row(4289, fields(addr(in.offline)), {"sendOfflineFile(offline:o1)"});
    row(4292, fields(QString("/p")), {"isFileReceiving(\"/p\")"}, "bool", "[true]");
    row(4293, fields(QString("j@x"), QString("/p")), {"notifyOnLineFileSent(\"j@x\", \"/p\")"}, "bool", "[true]");
    row(4294, fields(), {"hasTransferringFiles()"}, "bool", "[true]");
    row(4295, fields(true), {"forwardTransferFlag(true)"});
    // One event, two managers. The rooms are reset before the chats, and the comparison is
    // sensitive to that order.
    row(4356, fields(), {"MUParlix::reset()", "ChatDataMgr::reset()"});
    row(4377, fields(QString("job"), QString("/save"), true, qint64(77)), {"acceptOnLineFile(\"job\", \"/save\", true, 77)"});
    row(4378, fields(QString("id")), {"removeOnLineFile(\"id\")"});
    row(4414, fields(QString("r@c.x"), QString("f@x")), {"notifyRoomFriendLeaved(\"r@c.x\", \"f@x\")"});
    row(4415, fields(addr(in.room)), {"notifyRoomInfoReceived(&room:r@c.x)"});
    // Both maps travel as addresses, but the operation takes references, so no & appears in the
    // expected call.
    row(4416, fields(QString("r@c.x"), addr(in.infoMap), addr(in.signatures)), {"notifyMembersResultReceived(\"r@c.x\", map[m@x=Mem], map[m@x=\"sig\"])"});
    row(4418, fields(QString("r@c.x")), {"isExistedRoom(\"r@c.x\")"}, "bool", "[true]");
    row(4419, fields(QString("r@c.x")), {"getRoomInfo(\"r@c.x\")"}, "bool", "[true]");
    // A layout starting with & means that the answer payload is an address. The described text
    // then shows the record behind it: the number of entries, 1, followed by the jid of the entry.
    row(4421, fields(), {"getRoomJids()"}, "&MucRoomList", "[MucRoomList[1][\"all@c.x\"]]");
    row(4422, fields(QString("r@c.x")), {"getRoom(\"r@c.x\")"}, "&MucRoomData", "[MucRoomData{roomJid=\"answer@c.x\"}]");
    // The jids travel inside the payload here, not as an address. The two getRoom lines come from
    // the recorder's own getRooms(), not from the dispatch.
    row(4423, fields(QStringList{"x@c.x", "y@c.x"}), {"getRooms([x@c.x,y@c.x])", "getRoom(\"x\")", "getRoom(\"y\")"}, "&MucRoomList", "[MucRoomList[2][\"answer@c.x\",\"answer@c.x\"]]");
    row(4424, fields(QString("r@c.x")), {"getRoomMembers(\"r@c.x\")"}, "&MucMemberList", "[MucMemberList[1][\"mem@x\"]]");
    row(4426, fields(QString("r@c.x")), {"loadRoomMembers(\"r@c.x\")"});
    row(4427, fields(QString("r@c.x")), {"getRoomMsgSetting(\"r@c.x\")"}, "int", "[7]");
    row(4430, fields(QString("r@c.x"), qint32(2)), {"setRoomMsgSetting(\"r@c.x\", 2)"});
    // Mixed forms: the texts are in the payload itself, the list of jids is an address. Its two
    // entries print without quotes.
    row(4436, fields(QString("r@c.x"), QString("f@x"), addr(in.jids), QString("d"), QString("e")), {"notifyRoomFriendAdd(\"r@c.x\", \"f@x\", [a@x,b@x], \"d\", \"e\")"});
    row(4437, fields(QString("r@c.x"), addr(in.jids)), {"setRoomMemberJids(\"r@c.x\", [a@x,b@x])"});
    row(4442, fields(QString("r@c.x")), {"notifyRoomDestroy(\"r@c.x\")"});
    row(4444, fields(QString("r@c.x"), QString("f@x"), QString("c"), QString("d")), {"notifyRoomMemberIsKicked(\"r@c.x\", \"f@x\", \"c\", \"d\")"});
    row(4447, fields(addr(in.rooms)), {"notifyRoomListReceived(&list[room:r@c.x])"});
    row(4448, fields(QString("r@c.x")), {"addRoomPlaceholder(\"r@c.x\")"});
    row(4451, fields(QString("r@c.x"), QString("m@x")), {"getRoomMember(\"r@c.x\", \"m@x\")"}, "&MucMemberData", "[MucMemberData{memberJid=\"m@x\"}]");
    row(4459, fields(QString("m@x"), QString("nick"), QString("r@c.x")), {"getMemberDisplayName(\"m@x\", \"nick\", \"r@c.x\")"}, "text", "[\"Bob\"]");
    row(4530, fields(true, QString("s1"), QString("ChatDataMgr"), addr(in.serverMessages)), {"onReceivedServerMessage(true, \"s1\", \"ChatDataMgr\", &list[server:sid1])"});
    row(4532, fields(addr(in.sessions)), {"onLatestContactReceived(list[session:s1])"});
    row(4533, fields(addr(in.session)), {"onSessionInfoReceived(&session:s1)"});
    row(4537, fields(QString("r@c.x"), qint32(3)), {"changeMucClassify(\"r@c.x\", 3)"});
    row(4538, fields(QString("r@c.x"), qint32(4)), {"mucClassifyChanged(\"r@c.x\", 4)"});
    row(4539, fields(), {"reloadRooms()"});
    // The outer brackets enclose the answer's fields, the inner pair is the empty list itself.
    row(4584, fields(), {"getRoomList()"}, "texts", "[[]]");
    row(4587, fields(QString("s1")), {"blockAutoReply(\"s1\")"});
    row(4588, fields(QString("s1")), {"startAutoReplyTimer(\"s1\")"});
    row(4593, fields(QString("r@c.x"), QString("auto_save")), {"saveLocalMuc(\"r@c.x\", \"auto_save\")"});
    row(4595, fields(QString("p@x"), QString("id"), QString("9"), QString("t")), {"onMessageAckReceived(\"p@x\", \"id\", \"9\", \"t\")"});
    row(4596, fields(addr(in.receipt)), {"onMessageStatusReceived(receipt:s1)"});
    row(4609, fields(QString("s1"), QString("x"), QString("1-5")), {"onMessageStatusRegionReceived(\"s1\", \"x\", \"1-5\")"});
    row(4646, fields(QString("r@c.x")), {"addRemovedRoom(\"r@c.x\")"});
    row(4648, fields(QString("j"), QString("5"), qint32(1)), {"onMessageExtension2Changed(\"j\", \"5\", 1)"});
    row(4650, fields(QString("j"), addr(in.extensions)), {"onMessagesExtension2Changed(\"j\", map[5=1])"});
    row(4658, fields(QString("t"), QMap<QString, QString>{{"k", "v"}}), {"onServiceMsgStatusReceived(\"t\", map[k=\"v\"])"});
    row(4670, fields(), {"getRoomMsgSettings()"}, "&IntMap", "[IntMap[1]{\"r@c.x\"=2}]");
    row(4711, fields(QString("id"), QString("f"), QString("u"), QString("/p"), qint64(9)), {"receiveFavoriteFile(\"id\", \"f\", \"u\", \"/p\", 9)"});
    row(4721, fields(QString("a"), QString("b"), addr(in.serverMessages)), {"onMessageRecordsReceived(\"a\", \"b\", &list[server:sid1])"});
    row(4731, fields(QString("r@c.x"), QString("m@x"), QString("sig")), {"setMemberSignature(\"r@c.x\", \"m@x\", \"sig\")"});
    row(4738, fields(QString("a"), QString("b")), {"notifyRoomMemberName(\"a\", \"b\")"});
    row(4773, fields(addr(in.notices)), {"onUnreadSessionsReceived(list[notice:n1])"});
    row(4774, fields(QString("s"), QString("p"), QString("i"), QString("9"), QString("t")), {"onAgentMessageAckReceived(\"s\", \"p\", \"i\", \"9\", \"t\")"});
    // Kind 0, so the address must lead to a single DingMsgData; the row "4810 list" below covers
    // kind 1.
    row(4810, fields(true, qint32(0), addr(in.ding)), {"notifyDingMsg(true, 0, ding:d1)"});
    row(4812, fields(true, qint32(2), qint32(9), qint32(1), qint32(2), addr(in.replies)), {"notifyDingReply(true, 2, 9, 1, 2, &list[reply:d1])"});
    row(4814, fields(QString("s"), QString("j"), true, QString("t")), {"notifyDingConfirm(\"s\", \"j\", true, \"t\")"});
    row(4816, fields(addr(in.readSequences)), {"notifyDingReadSequence(&map[d1=8])"});
    row(4818, fields(QString("id"), QString("f"), QString("u"), QString("/p"), qint64(3), QString("cs")), {"receiveDingMsgFile(\"id\", \"f\", \"u\", \"/p\", 3, \"cs\")"});
    row(4821, fields(QString("s"), QString("0"), QString("fid"), QString("a.amr")), {"downloadDingAudio(\"s\", \"0\", \"fid\", \"a.amr\")"});
    row(4830, fields(QString("t"), qint64(5), qint32(6)), {"forwardSessionNotice(\"t\", 5, 6)"});

    // Both connection states; the relays.
    QTest::addRow("4135 down") << 4135 << fields(false) << QStringList{"ChatDataMgr::onConnectStatusChanged(false)", "FileTransferMgr::onConnectStatusChanged(false)"} << QString() << QString() << QStringList{};
    // Coming up reaches the transfer manager alone, while going down also tells the chat manager,
    // and tells it first.
    QTest::addRow("4135 up") << 4135 << fields(true) << QStringList{"FileTransferMgr::onConnectStatusChanged(true)"} << QString() << QString() << QStringList{};
    // Kind 1 with the address of a list. Pairing this kind with the address of a single record
    // would make the recorder read it as the wrong type.
    QTest::addRow("4810 list") << 4810 << fields(false, qint32(1), addr(in.dings)) << QStringList{"notifyDingMsg(false, 1, list[ding:d1,ding:d1])"} << QString() << QString() << QStringList{};
    // The operation is called and the event is sent on as well. The relay carries no sender id,
    // written as "", although the request came from kOwn.
    row(4152, fields(QString("t1"), qint32(2)), {"finishOnLineFileTransfer(\"t1\", error:2)"}, QString(), QString(),
        {"4152 " + kFE98 + " \"\" [\"t1\", 2]"});
    // Unlike 4152, this relay names kOwn as its sender and carries an address, which the
    // receiver's layout resolves to the record.
    row(4153, fields(addr(in.transfer)), {"onLineFileTransferFinish(transfer:t1)"}, QString(), QString(),
        {"4153 " + kFE98 + " " + kOwn + " [FileTransferData{id=\"t1\"}]"});
    // No manager is involved, so the expected calls are empty. The relay has one field more than
    // the request, a bool that is false here.
    row(4154, fields(QString("t1"), qint64(10), qint64(20)), {}, QString(), QString(),
        {"4154 " + kFE98 + " \"\" [\"t1\", 10, 20, false]"});
    Q_UNUSED(S)
    Q_UNUSED(q)
}

// Sends the row's event and checks three results in turn: the calls, the payload left in the
// event, and the events sent on.
void TestIncomingEvents::everyId()
{
    QFETCH(int, msgId);
    QFETCH(PayloadBuilder, payload);
    QFETCH(QStringList, calls);
    QFETCH(QString, answerLayout);
    QFETCH(QString, answer);
    QFETCH(QStringList, relays);

    RecordingReceiver receiver;
    receiver.install();
    // The recorder turns relayed payloads into text and needs a layout for each id it may meet.
    // These three are the ids whose rows expect a relay.
    receiver.layouts.insert(4152, QStringLiteral("text int"));
    receiver.layouts.insert(4153, QStringLiteral("&FileTransferData"));
    receiver.layouts.insert(4154, QStringLiteral("text int64 int64 bool"));

    // Built once and kept, so that an unanswered event can be compared with exactly the bytes that
    // were sent.
    const QByteArray request = payload();
    auto *event = new BaseEvent(msgId, request, kOwn, QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                                QList<qint64>(), true, false);
    // sendEvent() delivers before it returns, so calls and answer can be checked at once. It does
    // not take ownership, which is why the event is deleted below.
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event);
    QCOMPARE(g_calls, calls);
    if (answerLayout.isEmpty()) {
        // Without an answer, the payload must come back byte for byte and the event must own
        // nothing.
        QCOMPARE(event->getPayload(), request);
        QVERIFY(event->getOwnedObjects().isEmpty());
    } else {
        // Checked apart from the text, since a false or empty answer could look like no answer at
        // all.
        QVERIFY(!event->payloadUnanswered());
        QCOMPARE(PayloadLayout::describe(*event, answerLayout), answer);
        // An address answer is one qint64 whose record the event now owns.
        if (answerLayout.startsWith(QLatin1Char('&'))) {
            QCOMPARE(event->getPayload().size(), 8);
            QCOMPARE(event->getOwnedObjects().size(), 1);
        } else {
            // Answers such as bool, int or text lie in the payload itself, so there is no record
            // to release.
            QVERIFY(event->getOwnedObjects().isEmpty());
        }
    }
    delete event; // releases an answered record

    // Relays are asynchronous, hence the wait. It starts after the request event is gone, so a
    // relay must not rely on that event still existing.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), relays.size(), 5000);
    // When no relay is expected the wait above passes at once. Queued events are therefore
    // delivered before the full comparison, so that a surplus one is noticed.
    PostedEvents::deliver();
    QStringList seen;
    for (const RecordedEvent &e : qAsConst(receiver.events))
        seen << QStringLiteral("%1 %2 %3 %4").arg(e.msgId).arg(e.receiverId)
                    .arg(e.senderId.isEmpty() ? QStringLiteral("\"\"") : e.senderId).arg(e.payload);
    // Compares order as well as content, in the form "msgId receiver sender payload" used by the
    // rows.
    QCOMPARE(seen, relays);
    for (const RecordedEvent &e : qAsConst(receiver.events))
        QVERIFY(e.async);
}

// Guards against a table entry without a test. 84 is also the number of distinct ids in
// everyId_data(), so a new entry needs a row there and a new count here.
void TestIncomingEvents::tableHoldsEveryId()
{
    const QList<int> ids = IncomingEventTable::ids();
    QCOMPARE(ids.size(), 84);
    // First and last are the smallest and largest handled ids, so the list is expected to start
    // and end in numeric order.
    QCOMPARE(ids.first(), 4101);
    QCOMPARE(ids.last(), 4830);
}

// Picks ids just below and above the handled range (4100 and 4831), ids in gaps between handled
// ones (4102 lies between 4101 and 4105, 4647 between 4646 and 4648), and the values 0 and -1.
void TestIncomingEvents::idsNextToHandledOnesAreIgnored_data()
{
    QTest::addColumn<int>("msgId");
    for (int id : {4102, 4647, 4100, 4157, 4323, 4831, 0, -1})
        QTest::addRow("%d", id) << id;
}

void TestIncomingEvents::idsNextToHandledOnesAreIgnored()
{
    QFETCH(int, msgId);
    // Three arbitrary bytes, so a change to the payload of an unhandled event would be seen.
    BaseEvent event(msgId, QByteArray("abc"), QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QVERIFY(g_calls.isEmpty());
    QVERIFY(event.payloadUnanswered());
    QCOMPARE(event.getPayload(), QByteArray("abc"));
}

// Two ways to end up without a record: an address that is zero, or a payload that stops before the
// address, which then reads as zero.
void TestIncomingEvents::nullRecordAddressIsRefused_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<PayloadBuilder>("payload");
    QTest::newRow("4248 empty payload") << 4248 << fields();
    QTest::newRow("4248 zero") << 4248 << fields(qint64(0));
    QTest::newRow("4105 no card") << 4105 << fields(QString("t"));
    QTest::newRow("4153 zero") << 4153 << fields(qint64(0));
    // The first map is valid, so this row checks that a single missing address is enough to refuse
    // the whole event.
    QTest::newRow("4416 second map missing") << 4416 << fields(QString("r"), addr(inputs().infoMap));
    QTest::newRow("4415 zero") << 4415 << fields(qint64(0));
    // The flag and the kind are readable; the null address alone must stop the call.
    QTest::newRow("4810 zero") << 4810 << fields(true, qint32(0), qint64(0));
    // Stops after the second field. Three ints and the address are missing; the ints could fall
    // back to 0, the address may not.
    QTest::newRow("4812 short") << 4812 << fields(true, qint32(2));
}

void TestIncomingEvents::nullRecordAddressIsRefused()
{
    QFETCH(int, msgId);
    QFETCH(PayloadBuilder, payload);
    RecordingReceiver receiver;
    receiver.install();
    BaseEvent event(msgId, payload(), QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QVERIFY(g_calls.isEmpty());
    // Posted events have to be delivered before the check, otherwise the list would be empty
    // simply because nothing had arrived yet. It matters most for 4153, which is sent on when its
    // address is valid.
    PostedEvents::deliver();
    QVERIFY(receiver.events.isEmpty());
}

// Fields missing at the end are not an error as long as none of them is an address. With just
// "job" in the payload the path reads as empty, the flag as false and the number as 0, and the
// operation still runs. A field that is started but cut short is refused, see
// damagedPayloadIsRefused().
void TestIncomingEvents::shortPayloadReadsDefaults()
{
    BaseEvent event(4377, fields(QString("job"))(), QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QCOMPARE(g_calls, QStringList{"acceptOnLineFile(\"job\", \"\", false, 0)"});
}

namespace {
// Raw payload bytes: big-endian 32-bit words.
QByteArray words(std::initializer_list<quint32> values)
{
    // Every value takes four bytes, high byte first. words({3, 0x00610062}) gives 00 00 00 03 00
    // 61 00 62: a length as QDataStream writes it before a QString, then "ab" in UTF-16.
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    for (quint32 v : values)
        out << v;
    return bytes;
}
} // namespace

// The rows announce more than they hold, or a size that cannot be right. The counts are read from
// the payload, so they must be checked against the bytes that remain before anything is allocated
// or read.
void TestIncomingEvents::damagedPayloadIsRefused_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QByteArray>("payload");
    // The four bytes "cc\0\0" announce a list of 0x63630000 room jids.
    QTest::newRow("4423 list count") << 4423 << QByteArray("cc\0\0", 4);
    // The whole list takes 32 bytes: 4 for the count and 14 for each jid (4 for its length, 10 for
    // five characters). Cutting at 20 leaves the first jid intact and ends in the middle of the
    // second one's length.
    QTest::newRow("4423 list runs out") << 4423 << fields(QStringList{"a@c.x", "b@c.x"})().left(20);
    // Announces 1000 bytes of text, but four follow.
    QTest::newRow("4101 text longer than the payload") << 4101 << words({1000, 0x00610062});
    // A QString's length counts bytes, and a UTF-16 unit takes two, so 3 cannot be a valid length
    // even though enough bytes follow.
    QTest::newRow("4101 text of odd size") << 4101 << words({3, 0x00610062});
    // The text before it is fine; the map then announces 0x7fffffff entries and nothing follows.
    QTest::newRow("4658 map count") << 4658 << fields(QString("t"))() + words({0x7fffffff});
    // Five good texts, then a byte array whose length is one below 0xffffffff, the value
    // QDataStream uses for a null array. It must count as a length that cannot be met, not as
    // null.
    QTest::newRow("4285 bytes") << 4285 << fields(QString("a"), QString("b"), QString("c"), QString("d"), QString("e"))()
                                            + words({0xfffffffe});
    // The text announces 8 bytes and 4 are left. The int behind it must not fall back to 0, or the
    // room's setting would be changed by a damaged event.
    QTest::newRow("4430 text before an int") << 4430 << words({8, 0x00610062});
}

void TestIncomingEvents::damagedPayloadIsRefused()
{
    // A payload that cannot hold what its counts announce is logged and no
    // operation is called; a query stays unanswered.
    QFETCH(int, msgId);
    QFETCH(QByteArray, payload);
    BaseEvent event(msgId, payload, QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QVERIFY(g_calls.isEmpty());
    QVERIFY(event.payloadUnanswered());
    // The expected text includes id and size, for example msgId=4423,size=4 for the first row.
    const QString line = QStringLiteral("payload does not hold what it announces,msgId=%1,size=%2")
                             .arg(msgId).arg(payload.size());
    // Polled, because the line may reach the log later than the event returns.
    QTRY_VERIFY_WITH_TIMEOUT(m_context->logText().contains(line), 5000);
}

// Negative numbers and both ends of the int range are included, so clamping the code or mapping it
// to a known enumerator on the way would show.
void TestIncomingEvents::errorCodeOutsideTheNamesIsPassedOn_data()
{
    QTest::addColumn<int>("error");
    for (int error : {5, 99, -3, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        QTest::addRow("%d", error) << error;
}

void TestIncomingEvents::errorCodeOutsideTheNamesIsPassedOn()
{
    // The online-transfer finish and the relay both happen with the code as it came.
    QFETCH(int, error);
    RecordingReceiver receiver;
    receiver.install();
    receiver.layouts.insert(4152, QStringLiteral("text int"));
    // The code goes in as qint32, becomes a FileTransferData::Error for the operation and is a
    // plain int again in the relay. Both checks below expect the same number, such as error:99 and
    // ["t1", 99].
    BaseEvent event(4152, fields(QString("t1"), qint32(error))(), QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QCOMPARE(g_calls, QStringList{QStringLiteral("finishOnLineFileTransfer(\"t1\", error:%1)").arg(error)});
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), 1, 5000);
    QCOMPARE(receiver.events.first().payload, QStringLiteral("[\"t1\", %1]").arg(error));
}

// Samples the layout texts, one word per field in payload order. A leading & marks an address, so
// &TextMap in 4416 is a map elsewhere in memory, while textmap in 4658 is a map written into the
// payload.
void TestIncomingEvents::layoutsNameTheFields_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QString>("layout");
    QTest::newRow("4105") << 4105 << "text &VcardInfo";
    // An id without fields has an empty layout, the same as the unhandled id in the last row, so
    // an empty layout does not tell whether an id is handled.
    QTest::newRow("4209") << 4209 << "";
    QTest::newRow("4285") << 4285 << "text text text text text bytes bytes bytes url text bool int64 bool";
    QTest::newRow("4416") << 4416 << "text &MemberInfoMap &TextMap";
    QTest::newRow("4423") << 4423 << "texts";
    QTest::newRow("4658") << 4658 << "text textmap";
    QTest::newRow("4812") << 4812 << "bool int int int int &DingReplyList";
    QTest::newRow("not handled") << 4102 << "";
}

void TestIncomingEvents::layoutsNameTheFields()
{
    QFETCH(int, msgId);
    QFETCH(QString, layout);
    QCOMPARE(IncomingEventTable::layout(msgId), layout);
    // Every layout has to be readable by PayloadLayout too, and the empty one counts as valid.
    QVERIFY(PayloadLayout::isValid(layout));
}

void TestIncomingEvents::addressAnswerReleasedWithEvent()
{
    // Two answered queries in a row: each answer is its own record, released
    // by its own event (the sanitizer build checks the release).
    for (int i = 0; i < 2; ++i) {
        // Lives on the stack for one pass of the loop, so its answer is released before the next
        // query is sent.
        BaseEvent event(4422, fields(QString("r@c.x"))(), QString(), QString(), QList<qint64>{}, true, false);
        QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
        QCOMPARE(event.getOwnedObjects().size(), 1);
    }
}

// The last column reads "msgId receiver sender posted|sent payload". The two rows differ in how
// the relay travels, which everyId() cannot show because its recorders override the operations
// that send it.
void TestIncomingEvents::builtInRelays_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<PayloadBuilder>("payload");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("relay");
    // The sender is a fixed id here, not the kOwn that the request carries, and the relay is
    // posted.
    QTest::newRow("4830") << 4830 << fields(QString("t"), qint64(5), qint32(6)) << "text int64 int"
                          << "4830 " + kFE98 + " {5EE3221F-AC38-4b54-9DDF-83773A91981B} posted [\"t\", 5, 6]";
    // Sent directly, with kOwn as its sender.
    QTest::newRow("4295") << 4295 << fields(true) << "bool" << "4295 " + kFE98 + " " + kOwn + " sent [true]";
}

void TestIncomingEvents::builtInRelays()
{
    // The managers' own relays, with the built-in managers in place.
    QFETCH(int, msgId);
    QFETCH(PayloadBuilder, payload);
    QFETCH(QString, layout);
    QFETCH(QString, relay);
    // Taking the recorders out brings the built-in managers back, whose operations send the relay
    // themselves. g_calls stays out of it, so the receiver is the one witness.
    ChatDataMgr::setInstance(nullptr);
    FileTransferMgr::setInstance(nullptr);
    RecordingReceiver receiver;
    receiver.install();
    // The relay keeps the id of the request, so one layout per row is enough.
    receiver.layouts.insert(msgId, layout);
    BaseEvent event(msgId, payload(), kOwn, QString(), QList<qint64>(), true, true);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    // Covers both ways of sending: a direct relay is there already, a posted one arrives during
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), 1, 5000);
    const RecordedEvent &e = receiver.events.first();
    QCOMPARE(QStringLiteral("%1 %2 %3 %4 %5").arg(e.msgId).arg(e.receiverId).arg(e.senderId)
                 .arg(e.async ? "posted" : "sent").arg(e.payload), relay);
    // Puts the recorders back, as the other tests expect to find them installed.
    ChatDataMgr::setInstance(&m_chat);
    FileTransferMgr::setInstance(&m_transfers);
}

// Creates the application object before the test object, so the recorder members are constructed
// with an application in place.
QTEST_MAIN(TestIncomingEvents)
#include "tst_incomingevents.moc"
