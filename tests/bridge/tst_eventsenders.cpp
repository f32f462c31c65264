/*
 * Checks the events produced by the bridge's free sender functions: message id, receivers in
 * order, sender id, direct or posted delivery, and the payload rendered as text. Small builders
 * make records with fixed values, the sender under test wraps them in events, and a
 * RecordingReceiver installed beforehand keeps what arrives. Direct senders have delivered by the
 * time they return, while posted ones need the event loop, so the tests wait or flush before they
 * compare. Senders with one fixed outcome are rows of a single table run by senders(); those whose
 * receivers or results depend on their input have tests of their own. One TestContext is set up
 * before the tests and shared by them.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixEventSenders.h"
#include "core/AgentLatestFriendData.h"
#include "core/DBMessageSave.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/OfflineFileData.h"
#include "core/SeqRange.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Call = std::function<void()>;
// Lets a Call be stored in a QVariant, which addColumn and QFETCH need to carry a callable from
// the table to the test. The macro has to stand at global scope, outside the anonymous namespace
// below.
Q_DECLARE_METATYPE(Call)

using namespace PeerIds;

namespace {

// Expected sender id for the few events that name no sender. It is a null QString, and QString
// comparison treats null and empty as equal, so either form in an event matches.
const QString kNone;

// Records the senders are given; each shows one id in the payload text.
template <typename T, typename V>
T made(void (T::*set)(const V &), const V &value)
{
    // The setter is passed as a member pointer, so one template serves all the record types. V is
    // deduced from both the setter and the value, so the value must already be a QString: a plain
    // "m1" literal would make the two deductions disagree and fail to compile.
    T record;
    (record.*set)(value);
    return record;
}
// The ids given in these builders reappear in the expected payloads of the tables and tests below,
// so changing "m1" here means changing it there too.
MessageData message() { return made(&MessageData::setMsgId, QStringLiteral("m1")); }
FileTransferData transfer() { return made(&FileTransferData::setId, QStringLiteral("t1")); }
OfflineFileData offlineFile() { return made(&OfflineFileData::setId, QStringLiteral("o1")); }
MucRoomData room() { return made(&MucRoomData::setRoomJid, QStringLiteral("room1@c.x")); }
MucMemberData member() { return made(&MucMemberData::setMemberJid, QStringLiteral("bob@x")); }
DingMsgData dingMsg() { return made(&DingMsgData::setSessionId, QStringLiteral("d1")); }
MessageReceiptData receipt()
{
    // Two fields are set because the payload text of a receipt shows both: sessionId="s1" and
    // receiptType="read".
    MessageReceiptData r = made(&MessageReceiptData::setSessionId, QStringLiteral("s1"));
    r.setReceiptType(QStringLiteral("read"));
    return r;
}
// One-element lists keep the expected text short. A list is rendered as its type name, its size
// and one id per element, here RowList[1]["r1"].
QList<DBMessageSave> rows() { return {made(&DBMessageSave::setJid, QStringLiteral("r1"))}; }
QVector<LatestFriendData> latest() { return {made(&LatestFriendData::setJid, QStringLiteral("l1"))}; }
QVector<AgentLatestFriendData> agentLatest() { return {made(&AgentLatestFriendData::setUid, QStringLiteral("a1"))}; }
// Shared argument for the map senders. The key is rendered in quotes and the value without them,
// giving {"p1"=v1}. Being at namespace scope, it can be used in the table's lambdas without a
// capture.
const QMap<QString, QString> kPictures {{QStringLiteral("p1"), QStringLiteral("v1")}};
const QStringList kTexts {QStringLiteral("x"), QStringLiteral("y")};

} // namespace

// Qt Test runs the private slots in declaration order, with initTestCase first and cleanupTestCase
// last. A slot ending in _data fills the table for the slot of the same name, which then runs once
// per row with fresh local variables.
class TestEventSenders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void senders_data();
    void senders();
    void roomData_data();
    void roomData();
    void dingReplySecondReceiver_data();
    void dingReplySecondReceiver();
    void headImages_data();
    void headImages();
    void headImageRefreshOncePerJid();
    void noReceiverDropsPostedEvents();

private:
    // Holds the log path and the image files of the head image tests, and is deleted with the test
    // object. It is declared before m_context, so it is also destroyed after it.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void TestEventSenders::initTestCase()
{
    // Created once, before any table or test runs. The ding reply rows depend on it, because the
    // account it sets up decides which mention counts as the user's own.
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
}

void TestEventSenders::cleanupTestCase()
{
    // Drops the context explicitly while the temporary directory that holds its log path still
    // exists.
    m_context.reset();
}

// Builds one row per sender. The calls are only stored here as lambdas; senders() runs them later,
// after its receiver is installed, so building the table produces no events.
void TestEventSenders::senders_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("payload");

    // Expected renderings of the records from the builders above, shared by many rows. They must
    // match the receiver's text exactly, including the field name, which need not match the
    // setter: setId on an OfflineFileData shows up as strId.
    const QString msg = QStringLiteral("MessageData{msgId=\"m1\"}");
    const QString trans = QStringLiteral("FileTransferData{id=\"t1\"}");
    const QString offline = QStringLiteral("OfflineFileData{strId=\"o1\"}");
    const QString rcpt = QStringLiteral("MessageReceiptData{sessionId=\"s1\",receiptType=\"read\"}");
    const QString pics = QStringLiteral("TextMap[1]{\"p1\"=v1}");
    // P marks senders that post their event, S those that deliver it before returning. The flag
    // selects the check made right after the call and is also compared with the async mark of the
    // recorded events.
    const bool P = true;
    const bool S = false;
    auto row = [](const char *name, Call call, int id, const QStringList &to, const QString &from, bool posted,
                  const char *layout, const QString &payload) {
        // The values must be streamed in the order and with the types of the addColumn calls
        // above, since Qt Test matches them by position and stops on a type mismatch.
        QTest::newRow(name) << call << id << to << from << posted << QString::fromLatin1(layout) << payload;
    };

    // Messages, roaming history and sessions
    row("sendMessageReceivedEventToFE98", [] { sendMessageReceivedEventToFE98(message()); }, 4248, {kFE98}, kOwn, S, "&MessageData", "[" + msg + "]");
    // The three variants of this sender share id 4248 and the payload; only the receiver differs.
    // The receiver column is therefore what tells them apart.
    row("sendMessageReceivedEventTo8F0D", [] { sendMessageReceivedEventTo8F0D(message()); }, 4248, {k8F0D}, kOwn, S, "&MessageData", "[" + msg + "]");
    row("sendMessageReceivedEventToB488", [] { sendMessageReceivedEventToB488(message()); }, 4248, {kB488}, kOwn, S, "&MessageData", "[" + msg + "]");
    row("postXmlNoticeEvent", [] { postXmlNoticeEvent("a@x", "f1", "0", "2024-01-02 03:04:05", "id1"); }, 4146, {kFE98}, kNone, P,
        "text text text text text", "[\"a@x\", \"f1\", \"0\", \"2024-01-02 03:04:05\", \"id1\"]");
    // The layout has one word per argument, and & marks an argument that travels as a heap record
    // instead of a plain value. SeqRange(1, 5) renders as "1-5", the single-value SeqRange(9) as
    // "9".
    row("postServerMessageRequestEvent", [] { postServerMessageRequestEvent("s1", {SeqRange(1, 5), SeqRange(9)}, "ChatDataMgr"); }, 4529, {k5EE3}, kOwn, P,
        "text &RangeList text", "[\"s1\", RangeList[2][\"1-5\",\"9\"], \"ChatDataMgr\"]");
    row("sendServerMessageResultEventToFE98", [] { sendServerMessageResultEventToFE98(true, "s1", "t", rows()); }, 4531, {kFE98}, kOwn, S,
        "bool text text &RowList", "[true, \"s1\", \"t\", RowList[1][\"r1\"]]");
    row("sendServerMessageResultEventTo8F0D", [] { sendServerMessageResultEventTo8F0D(false, "s1", "t", rows()); }, 4531, {k8F0D}, kOwn, S,
        "bool text text &RowList", "[false, \"s1\", \"t\", RowList[1][\"r1\"]]");
    row("postServerMessagesEvent", [] { postServerMessagesEvent("s1", "7", kPictures); }, 4589, {kFE98}, kOwn, P, "text text &TextMap", "[\"s1\", \"7\", " + pics + "]");
    // Unlike the 4531 pair above, this variant has an id of its own for the other receiver: 4779
    // instead of 4589, with the same arguments.
    row("postServerMessagesEventTo8F0D", [] { postServerMessagesEventTo8F0D("s1", "7", kPictures); }, 4779, {k8F0D}, kOwn, P, "text text &TextMap", "[\"s1\", \"7\", " + pics + "]");
    row("postServerMessageFailedEvent", [] { postServerMessageFailedEvent(true, "p@x"); }, 4612, {kFE98}, kOwn, P, "bool text", "[true, \"p@x\"]");
    row("sendRoamingMessageEventToFE98", [] { sendRoamingMessageEventToFE98("p@x", message(), 12); }, 4681, {kFE98}, kOwn, S, "text &MessageData int64", "[\"p@x\", " + msg + ", 12]");
    // Besides its own id, this variant carries one argument fewer than the one above: the trailing
    // int64, 12 in that row, is not part of its payload.
    row("sendRoamingMessageEventTo8F0D", [] { sendRoamingMessageEventTo8F0D("p@x", message()); }, 4777, {k8F0D}, kOwn, S, "text &MessageData", "[\"p@x\", " + msg + "]");
    // The same message is passed twice to show that the list keeps duplicates and their count:
    // MessageList[2]["m1","m1"].
    row("sendSessionMessagesEvent", [] { sendSessionMessagesEvent("a", "b", {message(), message()}); }, 4729, {kFE98}, kOwn, S, "text text &MessageList", "[\"a\", \"b\", MessageList[2][\"m1\",\"m1\"]]");
    // This textmap has no &, so the map is carried as a plain value. It renders without a type
    // name, and senders() skips its heap copy count for the row.
    row("postServiceMsgStatusEvent", [] { postServiceMsgStatusEvent("a", kPictures); }, 4658, {kFE98}, kOwn, P, "text textmap", "[\"a\", [1]{\"p1\"=v1}]");
    row("postMessageExtensionEvent", [] { postMessageExtensionEvent("j", "5", 2); }, 4648, {kFE98}, kOwn, P, "text text int", "[\"j\", \"5\", 2]");
    row("postMessageExtensionMapEvent", [] { postMessageExtensionMapEvent("j", {{"5", 2}}); }, 4650, {kFE98}, kOwn, P, "text &IntMap", "[\"j\", IntMap[1]{\"5\"=2}]");
    row("postMessageAckEventToFE98", [] { postMessageAckEventToFE98("a", "b", "c", "d"); }, 4595, {kFE98}, kOwn, P, "text text text text", "[\"a\", \"b\", \"c\", \"d\"]");
    row("postMessageAckEventTo8F0D", [] { postMessageAckEventTo8F0D("a", "b", "c", "d"); }, 4595, {k8F0D}, kOwn, P, "text text text text", "[\"a\", \"b\", \"c\", \"d\"]");
    row("postMessageStatusEventToFE98", [] { postMessageStatusEventToFE98(receipt()); }, 4596, {kFE98}, kOwn, P, "&MessageReceiptData", "[" + rcpt + "]");
    row("postMessageStatusEventTo8F0D", [] { postMessageStatusEventTo8F0D(receipt()); }, 4597, {k8F0D}, kOwn, P, "&MessageReceiptData", "[" + rcpt + "]");
    // The sender id here is kFE98 instead of the own id used by most rows. The session sequence
    // row below is a similar case, with k5EE3 as sender and kFE98 as receiver.
    row("postSendReceiptRequestEvent", [] { postSendReceiptRequestEvent(receipt()); }, 4598, {k5EE3}, kFE98, P, "&MessageReceiptData", "[" + rcpt + "]");
    row("postMessageReceiptEvent", [] { postMessageReceiptEvent("a", "b"); }, 4522, {kFE98}, kOwn, P, "text text", "[\"a\", \"b\"]");
    row("postSessionStateChangedEvent", [] { postSessionStateChangedEvent("s1"); }, 4615, {kFE98}, kOwn, P, "text", "[\"s1\"]");
    row("postSessionSequenceEvent", [] { postSessionSequenceEvent("a", 99, 3); }, 4830, {kFE98}, k5EE3, P, "text int64 int", "[\"a\", 99, 3]");
    // One call, two receivers: an event goes to each, in the listed order, and each must own a
    // separate copy of the list. A copy shared by the two would fail the count at the end of
    // senders().
    row("postLatestContactsEvent", [] { postLatestContactsEvent(latest()); }, 4599, {kFE98, k77CC}, kOwn, P, "&LatestList", "[LatestList[1][\"l1\"]]");
    row("postLatestContactsEventTo8F0D", [] { postLatestContactsEventTo8F0D(agentLatest()); }, 4776, {k8F0D}, kOwn, P, "&AgentLatestList", "[AgentLatestList[1][\"a1\"]]");
    row("sendJidListEvent", [=] { sendJidListEvent(kTexts); }, 4611, {k5EE3}, kOwn, S, "texts", "[[\"x\",\"y\"]]");
    row("postJidListEvent", [=] { postJidListEvent(kTexts, true); }, 4610, {k5EE3}, kOwn, P, "texts bool", "[[\"x\",\"y\"], true]");
    // An empty list keeps its place in the payload as [], so the bool after it stays the third
    // argument.
    row("postJidListPairEvent", [=] { postJidListPairEvent(kTexts, {}, false); }, 4159, {k5EE3}, kOwn, P, "texts texts bool", "[[\"x\",\"y\"], [], false]");

    // Contacts and automatic replies
    row("sendAutoReplyEvent", [] { sendAutoReplyEvent("p@x", "away"); }, 4250, {kFE98}, kOwn, S, "text text", "[\"p@x\", \"away\"]");
    row("postAutoReplyEvent", [] { postAutoReplyEvent("p@x", "Pat"); }, 4390, {kFE98}, kOwn, P, "text text", "[\"p@x\", \"Pat\"]");
    row("sendIncomingMessageJidEvent", [] { sendIncomingMessageJidEvent("u1"); }, 4167, {k7123}, kOwn, S, "text", "[\"u1\"]");
    row("postSessionTextEvent", [] { postSessionTextEvent("p@x", "Pat"); }, 4504, {k7123}, kOwn, P, "text text", "[\"p@x\", \"Pat\"]");
    // The list is passed once but fills two arguments. &same stands for a second argument with the
    // address of the first, rendered as "same", so the event still owns only one record.
    row("postRoomMembersRequestEvent", [] { postRoomMembersRequestEvent({member()}); }, 4636, {k7123}, kOwn, P, "&MucMemberList &same", "[MucMemberList[1][\"bob@x\"], same]");

    // Rooms
    row("postRoomInfoChangedEvent", [] { postRoomInfoChangedEvent("r@c.x", "n", "f"); }, 4149, {kFE98, k77CC, k74B4}, kOwn, P, "text text text", "[\"r@c.x\", \"n\", \"f\"]");
    row("sendRoomRemovedEvent", [] { sendRoomRemovedEvent("r@c.x"); }, 4253, {kFE98, k77CC}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomClearedEvent", [] { sendRoomClearedEvent("r@c.x"); }, 4452, {k5EE3}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomRemovedFromListEvent", [] { sendRoomRemovedFromListEvent("r@c.x"); }, 4454, {k77CC}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomClosedEvent", [] { sendRoomClosedEvent("r@c.x"); }, 4686, {kFE98}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomSubjectEvent", [] { sendRoomSubjectEvent("r@c.x", "new@x", "old@x"); }, 4262, {kFE98}, kOwn, S, "text text text", "[\"r@c.x\", \"new@x\", \"old@x\"]");
    // Shares id 4262 with the row above but goes to the own id and leaves out the old name, so the
    // same id arrives with three arguments at one receiver and two at the other.
    row("sendRoomSubjectEventToSelf", [] { sendRoomSubjectEventToSelf("r@c.x", "new@x"); }, 4262, {kOwn}, kOwn, S, "text text", "[\"r@c.x\", \"new@x\"]");
    row("postRoomMemberUpdatedEvent", [] { postRoomMemberUpdatedEvent(true, "r@c.x", member()); }, 4370, {kFE98}, kOwn, P, "bool text &MucMemberData", "[true, \"r@c.x\", MucMemberData{memberJid=\"bob@x\"}]");
    row("postRoomMembersLoadedEvent", [] { postRoomMembersLoadedEvent(false, "r@c.x", {member()}); }, 4617, {kFE98}, kOwn, P, "bool text &MucMemberList &same", "[false, \"r@c.x\", MucMemberList[1][\"bob@x\"], same]");
    row("postRoomMembersResultEvent", [] { postRoomMembersResultEvent("r@c.x", kPictures); }, 4737, {kFE98}, kOwn, P, "text &TextMap", "[\"r@c.x\", " + pics + "]");
    row("sendRoomMemberListChangedEvent", [] { sendRoomMemberListChangedEvent("r@c.x", "12"); }, 4432, {k77CC}, kOwn, S, "text text", "[\"r@c.x\", \"12\"]");
    row("postGetRoomMembersRequestEvent", [] { postGetRoomMembersRequestEvent("r@c.x"); }, 4434, {k5EE3}, kOwn, P, "text", "[\"r@c.x\"]");
    // A sender without arguments: the layout is empty and the payload is an empty list. As the
    // layout holds no &, no heap copy is expected.
    row("postRoomListRequestEvent", [] { postRoomListRequestEvent(); }, 4435, {k5EE3}, kOwn, P, "", "[]");
    row("sendMucNoticeEvent", [] { sendMucNoticeEvent("r@c.x"); }, 4438, {k5EE3}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomJidEvent4516", [] { sendRoomJidEvent4516("r@c.x"); }, 4516, {k5EE3}, kOwn, S, "text", "[\"r@c.x\"]");
    row("sendRoomInviteEvent4158", [] { sendRoomInviteEvent4158("o@x"); }, 4158, {k5EE3}, kOwn, S, "text", "[\"o@x\"]");
    // Here the string list is a record, TextList, while sendJidListEvent above passes the same
    // kTexts as a plain value. A receiver has to read the two differently.
    row("sendMucExtensionListEvent", [=] { sendMucExtensionListEvent("e", kTexts); }, 4441, {kFE98}, kOwn, S, "text &TextList", "[\"e\", TextList[2][\"x\",\"y\"]]");
    row("postMucExtensionEvent", [=] { postMucExtensionEvent("e", kTexts, true); }, 4586, {kFE98}, kOwn, P, "text &TextList bool", "[\"e\", TextList[2][\"x\",\"y\"], true]");
    row("sendInviteToGroupFailedEvent", [] { sendInviteToGroupFailedEvent("a", "b"); }, 4467, {kFE98}, kOwn, S, "text text", "[\"a\", \"b\"]");
    // The empty texts are still sent, so the payload always has five positions and a receiver can
    // rely on their index.
    row("postRoomNoticeEvent", [] { postRoomNoticeEvent("quitmuc", "r@c.x", "", "", ""); }, 4446, {kFE98}, kOwn, P, "text text text text text", "[\"quitmuc\", \"r@c.x\", \"\", \"\", \"\"]");
    row("postRoomMemberChangedEvent", [] { postRoomMemberChangedEvent("a", "b"); }, 4456, {kFE98}, kOwn, P, "text text", "[\"a\", \"b\"]");
    row("postRoomMessageSettingEvent", [] { postRoomMessageSettingEvent("r@c.x", true); }, 4455, {k77CC}, kOwn, P, "text bool", "[\"r@c.x\", true]");
    // The setting travels as an int here, but as a bool in the 4455 event above, so the two
    // payloads are not interchangeable.
    row("sendRoomMessageSettingEvent", [] { sendRoomMessageSettingEvent("r@c.x", 2); }, 4672, {kFE98}, kOwn, S, "text int", "[\"r@c.x\", 2]");
    row("sendChangeMucClassifyEvent", [] { sendChangeMucClassifyEvent("r@c.x", "3"); }, 4537, {k5EE3}, kOwn, S, "text text", "[\"r@c.x\", \"3\"]");
    // The value 3 is an int in this event, while the request in 4537 carries it as the text "3".
    row("postMucClassifyChangedEvent", [] { postMucClassifyChangedEvent("r@c.x", 3); }, 4538, {kFE98, k77CC}, kOwn, P, "text int", "[\"r@c.x\", 3]");
    row("postSaveLocalMucEvent", [] { postSaveLocalMucEvent("r@c.x", "auto_save"); }, 4594, {k77CC}, kOwn, P, "text text", "[\"r@c.x\", \"auto_save\"]");
    row("postRoomEvent4614", [] { postRoomEvent4614("s1"); }, 4614, {k5EE3}, kOwn, P, "text", "[\"s1\"]");
    row("postRoomNoticeContentEvent", [] { postRoomNoticeContentEvent("r@c.x", "{}"); }, 4689, {kFE98}, kOwn, P, "text text", "[\"r@c.x\", \"{}\"]");
    row("postRoomEvent4799", [] { postRoomEvent4799("r@c.x", "t", true); }, 4799, {kFE98}, kOwn, P, "text text bool", "[\"r@c.x\", \"t\", true]");
    row("postRoomEvent4835", [] { postRoomEvent4835("r@c.x", "t", false); }, 4835, {kFE98}, kOwn, P, "text text bool", "[\"r@c.x\", \"t\", false]");
    row("postRoomEvent4827", [] { postRoomEvent4827("r@c.x", "t", true); }, 4827, {kFE98}, kOwn, P, "text text bool", "[\"r@c.x\", \"t\", true]");
    row("postEvent4299", [] { postEvent4299("a", "b", "c", true); }, 4299, {kFE98}, kOwn, P, "text text text bool", "[\"a\", \"b\", \"c\", true]");
    row("postEvent4449", [] { postEvent4449(true, "a", "b"); }, 4449, {kFE98}, kOwn, P, "bool text text", "[true, \"a\", \"b\"]");
    row("sendEvent4450", [] { sendEvent4450("a", "b"); }, 4450, {kFE98}, kOwn, S, "text text", "[\"a\", \"b\"]");

    // Urgent messages
    row("postDingMsgSessionsEvent", [] { postDingMsgSessionsEvent(true, 0, false, 4, dingMsg()); }, 4810, {kFE98, kD242}, kOwn, P,
        "bool int bool int &DingMsgData", "[true, 0, false, 4, DingMsgData{sessionId=\"d1\"}]");
    row("postDingConfirmEvent", [] { postDingConfirmEvent("d1", "t", true, 2); }, 4814, {kFE98}, kOwn, P, "text text bool int", "[\"d1\", \"t\", true, 2]");
    row("postDingSessionStateEvent", [] { postDingSessionStateEvent("d1", false, 77); }, 4815, {k5EE3}, kOwn, P, "text bool int64", "[\"d1\", false, 77]");
    row("postDingReadSequenceEvent", [] { postDingReadSequenceEvent({{"d1", 5}}); }, 4816, {kFE98}, kOwn, P, "&Int64Map", "[Int64Map[1]{\"d1\"=5}]");
    row("postDingChangedEvent", [] { postDingChangedEvent("d1"); }, 4808, {k5EE3}, kOwn, P, "text", "[\"d1\"]");
    // The elements of an Int64List are rendered in quotes, although they are numbers; the values
    // of the Int64Map above are not.
    row("postDingSessionsEvent", [] { postDingSessionsEvent("d1", {3, 4}); }, 4824, {k5EE3}, kOwn, P, "text &Int64List", "[\"d1\", Int64List[2][\"3\",\"4\"]]");
    row("postDingAudioDownloadedEvent", [] { postDingAudioDownloadedEvent(true, "a", "b", "c"); }, 4822, {kFE98}, kOwn, P, "bool text text text", "[true, \"a\", \"b\", \"c\"]");

    // File and media transfers
    row("postAcceptOnlineFileEvent", [] { postAcceptOnlineFileEvent("t1", "/tmp/f", true, 1024); }, 4377, {k5EE3}, kOwn, P, "text text bool int64", "[\"t1\", \"/tmp/f\", true, 1024]");
    row("sendRemoveOnlineFileEvent", [] { sendRemoveOnlineFileEvent("t1"); }, 4378, {k5EE3}, kOwn, S, "text", "[\"t1\"]");
    row("postOnlineFileRemovedEvent", [] { postOnlineFileRemovedEvent("t1", 0, "p@x"); }, 4156, {k5EE3}, kOwn, P, "text int text", "[\"t1\", 0, \"p@x\"]");
    row("sendOnlineFileSentEvent", [] { sendOnlineFileSentEvent(transfer()); }, 4376, {k5EE3}, kOwn, S, "&FileTransferData", "[" + trans + "]");
    row("postOnlineFileSentEvent", [] { postOnlineFileSentEvent(false, message()); }, 4399, {kFE98}, kOwn, P, "bool &MessageData", "[false, " + msg + "]");
    row("sendOnlineFileEvent4379", [] { sendOnlineFileEvent4379(message()); }, 4379, {k5EE3}, kOwn, S, "&MessageData", "[" + msg + "]");
    row("postOnlineFileEvent4151", [] { postOnlineFileEvent4151(transfer()); }, 4151, {kFE98}, kOwn, P, "&FileTransferData", "[" + trans + "]");
    row("postOnlineFileEvent4155", [] { postOnlineFileEvent4155("t1", transfer()); }, 4155, {kFE98}, kOwn, P, "text &FileTransferData", "[\"t1\", " + trans + "]");
    row("postOnlineFileInviteEvent", [] { postOnlineFileInviteEvent(transfer()); }, 4153, {kFE98}, kOwn, P, "&FileTransferData", "[" + trans + "]");
    row("postFileErrorEvent", [] { postFileErrorEvent("t1", 3); }, 4152, {kFE98}, kNone, P, "text int", "[\"t1\", 3]");
    row("postOnlineFileProgressEvent", [] { postOnlineFileProgressEvent("t1", 10, 100, true); }, 4154, {kFE98}, kNone, P, "text int64 int64 bool", "[\"t1\", 10, 100, true]");
    row("postTransferProgressEventToFE98", [] { postTransferProgressEventToFE98("t1", 10, 100); }, 4819, {kFE98}, kOwn, P, "text int64 int64", "[\"t1\", 10, 100]");
    // The three progress variants differ in more than the receiver. This one and the next have no
    // sender id, unlike the one above, and the next also adds a bool.
    row("postTransferProgressEventToD242", [] { postTransferProgressEventToD242("t1", 10, 100); }, 4712, {kD242}, kNone, P, "text int64 int64", "[\"t1\", 10, 100]");
    row("postTransferProgressEventTo8F0D", [] { postTransferProgressEventTo8F0D("t1", 10, 100, false); }, 4780, {k8F0D}, kNone, P, "text int64 int64 bool", "[\"t1\", 10, 100, false]");
    row("postTransferFinishedEventToFE98", [] { postTransferFinishedEventToFE98("t1", true, "p"); }, 4820, {kFE98}, kOwn, P, "text bool text", "[\"t1\", true, \"p\"]");
    row("postTransferFinishedEventToD242", [] { postTransferFinishedEventToD242("t1", false, "p"); }, 4713, {kD242}, kOwn, P, "text bool text", "[\"t1\", false, \"p\"]");
    row("postTransferFinishedEventTo8F0D", [] { postTransferFinishedEventTo8F0D("t1", true, "p", true); }, 4781, {k8F0D}, kOwn, P, "text bool text bool", "[\"t1\", true, \"p\", true]");
    row("postTransferResultEvent4296", [] { postTransferResultEvent4296("t1", true, "p", false); }, 4296, {kFE98}, kOwn, P, "text bool text bool", "[\"t1\", true, \"p\", false]");
    row("postTransferResultEventTo8F0D", [] { postTransferResultEventTo8F0D("t1", true, false, "a", "b"); }, 4783, {k8F0D}, kOwn, P, "text bool bool text text", "[\"t1\", true, false, \"a\", \"b\"]");
    row("postTransferResultEvent4297", [] { postTransferResultEvent4297("t1", false, false, "a", "b"); }, 4297, {kFE98}, kOwn, P, "text bool bool text text", "[\"t1\", false, false, \"a\", \"b\"]");
    row("postTransferResultEvent4298", [] { postTransferResultEvent4298("t1", true, "a", "b", "c"); }, 4298, {kFE98}, kOwn, P, "text bool text text text", "[\"t1\", true, \"a\", \"b\", \"c\"]");
    row("sendOfflineFileSendingEventToFE98", [] { sendOfflineFileSendingEventToFE98("o1", offlineFile()); }, 4141, {kFE98}, kOwn, S, "text &OfflineFileData", "[\"o1\", " + offline + "]");
    row("sendOfflineFileSendingEventTo8F0D", [] { sendOfflineFileSendingEventTo8F0D("o1", offlineFile()); }, 4782, {k8F0D}, kOwn, S, "text &OfflineFileData", "[\"o1\", " + offline + "]");
    row("postTransferEvent4775", [] { postTransferEvent4775("a", "b"); }, 4775, {k8F0D}, kOwn, P, "text text", "[\"a\", \"b\"]");
    row("sendMediaDownloadFinishedEventToFE98", [] { sendMediaDownloadFinishedEventToFE98(message(), true); }, 4259, {kFE98}, kOwn, S, "&MessageData bool", "[" + msg + ", true]");
    row("sendMediaDownloadFinishedEventTo8F0D", [] { sendMediaDownloadFinishedEventTo8F0D(message(), false); }, 4778, {k8F0D}, kOwn, S, "&MessageData bool", "[" + msg + ", false]");
    row("sendNetworkStateEvent", [] { sendNetworkStateEvent(true); }, 4295, {kFE98}, kOwn, S, "bool", "[true]");
}

// Runs one row of the table. A failed check returns from the function at once, so later checks can
// rely on the earlier ones having passed.
void TestEventSenders::senders()
{
    QFETCH(Call, call);
    QFETCH(int, msgId);
    QFETCH(QStringList, receivers);
    QFETCH(QString, senderId);
    QFETCH(bool, posted);
    QFETCH(QString, layout);
    QFETCH(QString, payload);

    RecordingReceiver receiver;
    receiver.install();
    // Must be registered before the call, because a direct sender delivers its event, and the
    // receiver records it, while call() is still running.
    receiver.layouts.insert(msgId, layout);
    call();
    // Separates the two ways of delivery: a posted event must not have arrived yet, since the
    // event loop has not run since the call, while a direct one must have reached all its
    // receivers.
    if (posted)
        QVERIFY(receiver.events.isEmpty()); // delivered later by the event loop
    else
        QCOMPARE(receiver.events.size(), receivers.size());
    // Runs the event loop until the expected number has arrived, for at most 5 seconds. For direct
    // senders the condition already holds and this passes at once.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), receivers.size(), 5000);
    QCOMPARE(receiver.receiverIds(), receivers);
    // Collects the record addresses across all events of the call. They are only compared as
    // numbers here and are not followed.
    QSet<qint64> copies;
    for (const RecordedEvent &event : qAsConst(receiver.events)) {
        QCOMPARE(event.msgId, msgId);
        QCOMPARE(event.senderId, senderId);
        QCOMPARE(event.async, posted);
        QCOMPARE(event.payload, payload);
        // An event owns one record at most, even when two of its arguments point to it, as in the
        // &same rows.
        QVERIFY(event.owned.size() <= 1);
        for (qint64 address : event.owned)
            copies.insert(address);
    }
    // Each event that carries a record has a heap copy of its own.
    if (layout.contains(QLatin1Char('&')))
        QCOMPARE(copies.size(), receivers.size());
}

void TestEventSenders::roomData_data()
{
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QList<int>>("msgIds");
    QTest::addColumn<QStringList>("receivers");
    // With the flag set, only the three 4433 events are expected. Clearing it adds a final 4443 to
    // kD242, so the order in the lists matters as well as the content.
    QTest::newRow("kept") << true << QList<int>{4433, 4433, 4433} << QStringList{k77CC, kFE98, k74B4};
    QTest::newRow("cleared") << false << QList<int>{4433, 4433, 4433, 4443} << QStringList{k77CC, kFE98, k74B4, kD242};
}

// Checks that one call sends the room to three receivers directly and, when the flag is false,
// follows up with the room's jid alone.
void TestEventSenders::roomData()
{
    QFETCH(bool, flag);
    QFETCH(QList<int>, msgIds);
    QFETCH(QStringList, receivers);
    RecordingReceiver receiver;
    receiver.install();
    // While 4443 is delivered, the room copies of the 4433 events still live.
    QStringList roomsSeenDuring4443;
    // The callback runs in the middle of sendRoomDataEvents, when 4443 is delivered. Only at that
    // point may the recorded addresses of the earlier events be turned back into MucRoomData. It
    // captures locals by reference, which works because the sends are direct and finish within
    // this function.
    receiver.answers.insert(4443, [&](BaseEvent &) {
        for (const RecordedEvent &earlier : qAsConst(receiver.events)) {
            if (earlier.msgId == 4433 && !earlier.owned.isEmpty())
                roomsSeenDuring4443 << BaseEvent::fromAddress<MucRoomData>(earlier.owned.first())->getRoomJid();
        }
    });
    sendRoomDataEvents(room(), flag);
    // With the flag true no 4443 is sent, so the callback does not run and the list stays empty.
    // With it false, the callback must have read the jid from all three room copies.
    if (!flag)
        QCOMPARE(roomsSeenDuring4443, (QStringList{"room1@c.x", "room1@c.x", "room1@c.x"}));
    QList<int> ids;
    for (const RecordedEvent &event : qAsConst(receiver.events)) {
        ids << event.msgId;
        QVERIFY(!event.async);
        QCOMPARE(event.senderId, kOwn);
        QCOMPARE(event.payload, event.msgId == 4433
                                    ? QStringLiteral("[MucRoomData{roomJid=\"room1@c.x\"}, %1]").arg(flag ? "true" : "false")
                                    : QStringLiteral("[\"room1@c.x\"]"));
    }
    QCOMPARE(ids, msgIds);
    QCOMPARE(receiver.receiverIds(), receivers);
    // The comparison of ids above has already ensured at least three events, so both indexes
    // exist. The first two receivers must not share one room copy.
    QVERIFY(receiver.events.at(0).owned != receiver.events.at(1).owned);
}

// kFE98 gets every reply event. kD242 is added only on success, with at least one reply, and when
// the type is 2, or is 0 with a text that mentions the own user. Each row varies one of these
// conditions.
void TestEventSenders::dingReplySecondReceiver_data()
{
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QStringList>("receivers");
    const QStringList one {kFE98};
    const QStringList both {kFE98, kD242};
    // The own jid is "alice@im.example.invalid" (the test context).
    QTest::newRow("type 2 always") << true << 2 << "plain" << false << both;
    // The text mentions the own user, yet there is no second receiver: for type 1 the text does
    // not matter.
    QTest::newRow("type 1 never") << true << 1 << "{{@Alice|alice}}" << false << one;
    QTest::newRow("failed") << false << 2 << "plain" << false << one;
    QTest::newRow("no replies") << true << 2 << "plain" << true << one;
    // A mention has the form {{@name|id}}. The id "alice" matches the part of the own jid before
    // the @, so kD242 is included.
    QTest::newRow("type 0 mentioning me") << true << 0 << "hi {{@Alice|alice}} there" << false << both;
    QTest::newRow("type 0 mentioning another") << true << 0 << "hi {{@Bob|bob}}" << false << one;
    // A mention with an empty id is passed over and the search goes on to the next one. The row
    // after the next shows the same for a mention of somebody else: {{@Bob|bob}} does not end the
    // search.
    QTest::newRow("type 0 empty id skipped") << true << 0 << "{{@x|}} then {{@Alice|alice}}" << false << both;
    QTest::newRow("type 0 another, then me") << true << 0 << "{{@Bob|bob}}{{@Alice|alice}}" << false << both;
    QTest::newRow("type 0 no mention") << true << 0 << "plain" << false << one;
    QTest::newRow("type 3") << true << 3 << "{{@Alice|alice}}" << false << one;
}

// Posts one reply event per row and compares the receivers. The values 9, 1 and 2 decide nothing
// in these rows; they only have to come out in the payload unchanged.
void TestEventSenders::dingReplySecondReceiver()
{
    QFETCH(bool, success);
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(bool, empty);
    QFETCH(QStringList, receivers);
    RecordingReceiver receiver;
    receiver.install();
    DingReplyData reply;
    reply.setSessionId(QStringLiteral("d1"));
    reply.setText(text);
    postDingReplyEvent(success, type, 9, 1, 2, empty ? QList<DingReplyData>() : QList<DingReplyData>{reply});
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), receivers.size(), 5000);
    // The wait above ends as soon as the expected number is reached. Delivering once more before
    // the comparison gives an unwanted event for kD242 the chance to show up in the one-receiver
    // rows.
    PostedEvents::deliver();
    QCOMPARE(receiver.receiverIds(), receivers);
    for (const RecordedEvent &event : qAsConst(receiver.events)) {
        QCOMPARE(event.msgId, 4812);
        QVERIFY(event.async);
        // For the first row this gives [true, 2, 9, 1, 2, DingReplyList[1]["d1"]]. Without replies
        // the end becomes DingReplyList[0][], so kFE98 is still told about an empty result.
        QCOMPARE(event.payload, QStringLiteral("[%1, %2, 9, 1, 2, DingReplyList[%3]%4]")
                                    .arg(success ? "true" : "false").arg(type).arg(empty ? 0 : 1)
                                    .arg(empty ? "[]" : "[\"d1\"]"));
    }
}

// Three outcomes are covered: bundled resource paths come back unchanged, an existing file comes
// back unchanged, and a missing file is replaced by a default image for its kind while event 4637
// is sent.
void TestEventSenders::headImages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QList<int>>("msgIds");
    // The heads folder is not created by these tests, so this path does not exist in any row.
    const QString missing = m_dir.filePath(QStringLiteral("heads/missing.png"));
    // Neither resource path exists as a file in the test, yet no event is sent and no default is
    // used: the path text alone decides. The next row has "x/" in front, so the match is not
    // limited to the start of the path.
    QTest::newRow("system avatar") << "Resources/SystemAvatar/a.png" << false << 0 << "Resources/SystemAvatar/a.png" << QList<int>{};
    QTest::newRow("built-in image") << "x/Resources/images/b.png" << false << 1 << "x/Resources/images/b.png" << QList<int>{};
    // Kind 1 with an existing file sends nothing. Kind 0 with an existing file does post an event,
    // which headImageRefreshOncePerJid checks separately.
    QTest::newRow("existing, kind 1") << m_dir.filePath(QStringLiteral("k1.png")) << true << 1 << m_dir.filePath(QStringLiteral("k1.png")) << QList<int>{};
    QTest::newRow("missing, kind 0") << missing << false << 0 << "Resources/images/FriendDetail/defaultHead.png" << QList<int>{4637};
    QTest::newRow("missing, kind 1") << missing << false << 1 << "Resources/images/CommonCtrls/tvim_muchead_max.png" << QList<int>{4637};
    QTest::newRow("missing, kind 2") << missing << false << 2 << "Resources/images/FriendDetail/ic_portrait_server_90.png" << QList<int>{4637};
    QTest::newRow("missing, kind 3") << missing << false << 3 << "Resources/images/FriendDetail/ic_portrait_public.png" << QList<int>{4637};
    QTest::newRow("missing, kind 4") << missing << false << 4 << "Resources/images/CommonCtrls/tvim_customer.png" << QList<int>{4637};
    // Kinds 4 and 5 share one default image. The unknown kind 9 in the next row falls back to the
    // image of kind 0.
    QTest::newRow("missing, kind 5") << missing << false << 5 << "Resources/images/CommonCtrls/tvim_customer.png" << QList<int>{4637};
    QTest::newRow("missing, kind 9") << missing << false << 9 << "Resources/images/FriendDetail/defaultHead.png" << QList<int>{4637};
}

void TestEventSenders::headImages()
{
    QFETCH(QString, path);
    QFETCH(bool, exists);
    QFETCH(int, kind);
    QFETCH(QString, result);
    QFETCH(QList<int>, msgIds);
    // The QFile lives only in this block, so its destructor closes the file and writes out the
    // data before the sender looks at the path.
    if (exists) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
    }
    RecordingReceiver receiver;
    receiver.install();
    QCOMPARE(sendRoomHeadImageEvents(QStringLiteral("h@x"), path, kind, QStringLiteral("extra")), result);
    // Run even for rows that expect no event, so that a wrongly posted one would be recorded
    // before the ids are compared.
    PostedEvents::deliver();
    QList<int> ids;
    for (const RecordedEvent &event : qAsConst(receiver.events))
        ids << event.msgId;
    QCOMPARE(ids, msgIds);
    // Guards first(), which must not be called on an empty list; the unchanged paths leave no
    // event to look at.
    if (!msgIds.isEmpty()) {
        const RecordedEvent &event = receiver.events.first();
        QCOMPARE(event.receiverId, k5EE3);
        QVERIFY(!event.async);
        // The payload has both the bare file name and the full path. Only rows with the missing
        // file get here, so the name is fixed: for kind 2 the text is ["h@x", "missing.png", the
        // full path, 2, "extra"].
        QCOMPARE(event.payload, QStringLiteral("[\"h@x\", \"missing.png\", \"%1\", %2, \"extra\"]").arg(path).arg(kind));
    }
}

// Two calls with the same jid and an existing file must post 4638 only once, while both return the
// path. What was already refreshed is remembered between calls, so the jid "once@x" has to be one
// that no other test uses.
void TestEventSenders::headImageRefreshOncePerJid()
{
    const QString path = m_dir.filePath(QStringLiteral("k0.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("png");
    // Closed by hand because the QFile object lives until the end of the test; the content has to
    // be on disk before the first call.
    file.close();
    RecordingReceiver receiver;
    receiver.install();
    QCOMPARE(sendRoomHeadImageEvents(QStringLiteral("once@x"), path, 0, QString()), path);
    QCOMPARE(sendRoomHeadImageEvents(QStringLiteral("once@x"), path, 0, QString()), path);
    QTRY_COMPARE_WITH_TIMEOUT(receiver.events.size(), 1, 5000);
    // The wait above already succeeds at the first event. Delivering again and recounting would
    // reveal a second one posted by the repeated call.
    PostedEvents::deliver();
    QCOMPARE(receiver.events.size(), 1);
    QCOMPARE(receiver.events.first().msgId, 4638);
    QVERIFY(receiver.events.first().async);
    QCOMPARE(receiver.events.first().payload, QStringLiteral("[\"once@x\", \"%1\"]").arg(path));
}

// Creates no RecordingReceiver, and those of the earlier tests were locals that have gone. The
// test has no comparisons: it passes when the calls return normally with nobody to take the
// events.
void TestEventSenders::noReceiverDropsPostedEvents()
{
    // With no receiver the events and their records are released at once.
    postOnlineFileEvent4151(transfer());
    // The direct path, next to the posted ones around it. The call after it addresses two
    // receivers, so dropping is also exercised for an event with several targets.
    sendMessageReceivedEventToFE98(message());
    postLatestContactsEvent(latest());
}

// Supplies main() with the application object whose event loop the posted events need. The moc
// include after it is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(TestEventSenders)
#include "tst_eventsenders.moc"
