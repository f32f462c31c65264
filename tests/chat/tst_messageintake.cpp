/*
 * Drives the chat manager's message intake from end to end and checks what was rendered, stored,
 * handed on and receipted. Each test builds pushed messages with small helpers and feeds them to a
 * probe subclass of the manager, whose overridden renderers append their names to one shared call
 * list. Events sent to other parts of the program land in a recording receiver, which also
 * supplies the answers the intake asks for. Rows are read back from the local and agent databases,
 * often after closing and reopening the store. Setup rebuilds the store, sessions, probe and
 * receiver for each test, and cleanup detaches them before destroying them.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/UserSettings.h"
#include "core/MessageData.h"
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "transfer/CMediaMsgMgr.h"

#include <QDataStream>
#include <QPointer>
#include <QSettings>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace PeerIds;

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
const QString kCustomer = QStringLiteral("KFCNL77@im.example.invalid");

// Shared by the probe that posts these events and the filter that counts them. The offset from
// QEvent::User keeps it clear of Qt's own event types.
const QEvent::Type kWitnessEvent = QEvent::Type(QEvent::User + 7);

// Every renderer and manager call the intake makes, in order.
QStringList g_calls;

// The chat data manager with its renderers replaced by recorders.
class IntakeProbe : public ChatDataMgr
{
public:
    // Makes handleJsonMessage throw after it has recorded its call, so a test can still see that
    // the renderer was reached.
    bool throwInJson = false;
    // The same switch for handleMessage. The two are separate because the tests expect the
    // exceptions to be caught at different levels: one inside the router, the other in the batch
    // loop.
    bool throwInXml = false;
    // Posted to this object once per routed message; counts deliveries.
    QObject loopWitness;
    // Raised by LoopWitnessFilter, not by the probe itself, so it moves on only when posted events
    // are really dispatched.
    int delivered = 0;
    // One snapshot of the delivered count per routed message. A jump between two neighbours means
    // posted events were dispatched between those messages.
    QList<int> deliveredBeforeMessage;
    // Runs as each message is routed, before the router.
    std::function<void(const MessageData &)> onRoute;
    // Messages routed, in order, and how deep the intake was nested then.
    QStringList routed;

    // The intake, then (outermost calls only) the save worker's commits and
    // the hand-overs held back for them.
    void receiveMessage(const QList<MessageData> &messages) override
    {
        // A call made from inside onRoute raises the depth to 2 and drops it back to 1, so it
        // returns without settling. The outermost call settles once, when the batches queued
        // during it have been handled as well.
        ++m_depth;
        ChatDataMgr::receiveMessage(messages);
        if (--m_depth == 0)
            SaveWorker::settle();
    }
    void MucExtensionMsgHandle(MessageData &) override { g_calls << "MucExtensionMsgHandle"; }
    void handleServiceMessage(MessageData &) override { g_calls << "handleServiceMessage"; }
    void handleServiceLinkMessage(MessageData &) override { g_calls << "handleServiceLinkMessage"; }
    void handleStyledTextMessage(MessageData &) override { g_calls << "handleStyledTextMessage"; }
    void deliverJsonMessage(MessageData &) override { g_calls << "deliverJsonMessage"; }
    void handleCustomerServiceNotice(MessageData &) override { g_calls << "handleCustomerServiceNotice"; }
    void autoReplyMessage(MessageData &) override { g_calls << "autoReplyMessage"; }
    void handleMessage(MessageData &) override
    {
        g_calls << "handleMessage";
        if (throwInXml)
            throw std::runtime_error("renderer failed");
    }
    void handleJsonMessage(MessageData &) override
    {
        g_calls << "handleJsonMessage";
        if (throwInJson)
            throw std::runtime_error("Value is not convertible to Int.");
    }
    // Sees messages that got past the state query and the length check; dropped ones do not reach
    // it, which is why the routed list can stand for what was accepted.
    void handleOutMessage(MessageData &message) override
    {
        // The snapshot is taken before this message posts its own event, so it covers earlier
        // messages only. Posting first would let a loop turn inside onRoute blur the count.
        deliveredBeforeMessage << delivered;
        routed << message.msgId;
        if (onRoute)
            onRoute(message);
        // Posted rather than sent, so it stays queued until something runs the event loop. Qt
        // takes ownership of the event.
        QCoreApplication::postEvent(&loopWitness, new QEvent(kWitnessEvent));
        ChatDataMgr::handleOutMessage(message);
    }

    // These accessors return references to inherited members, so tests can both set up state and
    // inspect it afterwards without going through the intake.
    QStringList &blockList() { return autoReplyBlockList; }
    QMap<QString, QTimer *> &timers() { return autoReplyTimers; }
    QList<ServerMessageRequest> &pending() { return pendingRequests; }
    int &pendingCount() { return pendingRequestCount; }
    bool &lastSessionReceived() { return m_bLastSessionReceived; }
    bool &playSound() { return m_bPlayNewMessageSound; }

private:
    int m_depth = 0;
};

// Records the message id with the call. Writing to the same list as the chat probe lets a test
// check that room delivery falls between rendering and the auto-reply.
class RoomProbe : public MUParlix
{
public:
    void deliverRoomMessage(const MessageData &message) override
    {
        g_calls << "deliverRoomMessage:" + message.msgId;
    }
};

// Replaces the media manager so that picture, voice and video messages start no download; the
// request is just noted in the shared call list.
class MediaProbe : public CMediaMsgMgr
{
public:
    void downloadMessageMedia(const MessageData &) override { g_calls << "downloadMessageMedia"; }
    void clearPendingDownloads() override { g_calls << "clearPendingDownloads"; }
};

// Installed on the probe's loopWitness object. It holds a reference to the probe, so it must not
// be used after the probe is gone.
class LoopWitnessFilter : public QObject
{
public:
    explicit LoopWitnessFilter(IntakeProbe &probe)
        : m_probe(probe)
    {
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == kWitnessEvent)
            ++m_probe.delivered;
        // The event is counted but not swallowed; returning true would stop it from going on to
        // its target.
        return false;
    }

private:
    IntakeProbe &m_probe;
};

// Builds an answer for a yes-or-no query event: the flag is streamed as a bool into the event's
// payload, where the asker reads it. The function is called anew for every event, so changing a
// captured variable in mid-test changes the next answer.
std::function<void(BaseEvent &)> answerFlag(const std::function<bool()> &flag)
{
    return [flag](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << flag();
        event.setPayload(answer);
    };
}

// The message with its sender, conversation peer and session id.
MessageData between(MessageData m, const QString &from, const QString &peer, const QString &sessionId)
{
    m.fromJid = from;
    m.peerJid = peer;
    m.sessionId = sessionId;
    return m;
}

// The default is a one-to-one text message from Bob in session alice_bob. Chat kinds 1 and 3
// become room messages instead: Carol is the sender, the room is the peer and the session is
// room1. Every message gets sequence number 7, so tests that depend on read regions or order set
// their own.
MessageData pushed(const QString &id, int chatKind = 2, int type = 0, int bodyKind = 1)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = chatKind;
    m.type = type;
    m.bodyKind = bodyKind;
    m.body = QStringLiteral("hi");
    m.time = QStringLiteral("2024-05-06 07:08:09");
    m.ztime = QStringLiteral("2024-05-06 07:08:09.123");
    m.sequenceId = QStringLiteral("7");
    m.toJid = kMe;
    const bool room = chatKind == 1 || chatKind == 3;
    if (room)
        m.roomJid = kRoom;
    return room ? between(m, kCarol, kRoom, QStringLiteral("room1")) : between(m, kBob, kBob, QStringLiteral("alice_bob"));
}

// Changes the sender alone. Peer and session stay as they were, so the message remains in the same
// conversation but counts as sent by this account.
MessageData own(MessageData m)
{
    m.fromJid = kMe;
    return m;
}

// Overwrites sender, peer and session, so it undoes an earlier own(). For an own message in an
// agent session, apply own() last, as offlineFileReceived does.
MessageData agent(MessageData m)
{
    m.isAgentSession = true;
    return between(m, kCustomer, kCustomer, QStringLiteral("KFCNL77_alice"));
}

MessageData autoReply(MessageData m)
{
    m.isAutoReply = true;
    return m;
}

MessageData notice(MessageData m, int noticeType)
{
    m.csNotice.noticeType = noticeType;
    return m;
}

MessageData withBody(MessageData m, int length)
{
    m.body = QString(length, QLatin1Char('x'));
    return m;
}

// Table and condition are pasted into the SQL text and only the values are bound, so pass
// constants for the first two. A condition of "1" counts the whole table.
int rows(const QSqlDatabase &database, const QString &table, const QString &where, const QVariantList &values)
{
    return TestStore::scalar(database, "SELECT COUNT(*) FROM " + table + " WHERE " + where, values).toInt();
}

// Counts by message id across all conversations, so the same id stored for two peers gives 2.
int localRows(const QString &msgId)
{
    return rows(DBManager::localDatabase(), QStringLiteral("msgrecord"), QStringLiteral("messageid=?"), {msgId});
}

int agentRows(const QString &msgId)
{
    return rows(DBManager::agentDatabase(), QStringLiteral("agentMessage"), QStringLiteral("messageid=?"), {msgId});
}

} // namespace

class TestMessageIntake : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void routing_data();
    void routing();
    void storedRowSurvivesReopen();
    void repeatedPushStoredOnce();
    void emptyMessageIdStoredEveryTime();
    void videoInfoOnce();
    void stateQueryEndsBatch();
    void eventLoopBeforeEveryFifthMessage();
    void lengthLimit_data();
    void lengthLimit();
    void batchArrivingMidBatchWaitsItsTurn();
    void stateQueryDropsOnlyItsBatch();
    void continuationAfterBatchHandled();
    void burstThroughEndpointInArrivalOrder();
    void discardOwnMessage();
    void discardMergesReadRegions();
    void offlineFileReceived_data();
    void offlineFileReceived();
    void malformedJsonStillStored();
    void thrownRendererDoesNotStopBatch();
    void serviceSenderLookup_data();
    void serviceSenderLookup();
    void foldedServiceAlert();
    void unknownChatKindNotHandedOn();
    void pushedThroughEndpoint();
    void resetDropsAutoReplyState();
    void connectionDown();

private:
    // Lists the receiver of every recorded event with this id, in order of arrival and with
    // repeats kept, so a double hand-over shows up as two entries.
    QStringList receiversOf(int msgId) const;

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<IntakeProbe> m_chat;
    std::unique_ptr<LoopWitnessFilter> m_filter;
    // The room and media probes live as long as the test object, unlike the pointers above, which
    // are rebuilt for each test. They hold no state of their own; what they record goes to the
    // shared list that init() clears.
    RoomProbe m_rooms;
    MediaProbe m_media;
    bool m_stateAnswer = true;
    // Counts how often event 4161 was answered. A test that installs its own answer for 4161
    // bypasses this counter and the two settings beside it.
    int m_stateQueries = 0;
    int m_stateTrueCount = -1; // answers true this many times, then false; -1: always m_stateAnswer
    bool m_senderKnown = true;
    // Filled by the answer for event 4248, which keeps a reference to this list. It holds the
    // decoded messages, while the receiver's event list tells where they went.
    QList<MessageData> m_handedOn;
};

void TestMessageIntake::init()
{
    g_calls.clear();
    m_store = std::make_unique<TestStore>();
    // The store comes first because the session manager is attached to its context and the tests'
    // database handles depend on it being open.
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    m_chat = std::make_unique<IntakeProbe>();
    m_filter = std::make_unique<LoopWitnessFilter>(*m_chat);
    m_chat->loopWitness.installEventFilter(m_filter.get());
    // Code that looks up the managers through their singletons now reaches the probes. Tests of
    // the real endpoint path set the chat instance back to null.
    ChatDataMgr::setInstance(m_chat.get());
    MUParlix::setInstance(&m_rooms);
    CMediaMsgMgr::setInstance(&m_media);
    m_stateAnswer = true;
    m_stateQueries = 0;
    m_stateTrueCount = -1;
    m_senderKnown = true;
    m_handedOn.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // The layouts tell the recorder how to render a payload as text. Tests that compare
    // event.payload need one for that event id, so serviceSenderLookup adds its own for 4167.
    m_receiver->layouts.insert(4248, QStringLiteral("&MessageData"));
    m_receiver->layouts.insert(4598, QStringLiteral("&MessageReceiptData"));
    // The counter is raised before the comparison, so a true count of 2 yields true, true, false.
    // The lambda reads the members at the time of each query, which lets a test change them after
    // init().
    m_receiver->answers.insert(4161, answerFlag([this] {
        ++m_stateQueries;
        if (m_stateTrueCount < 0)
            return m_stateAnswer;
        return m_stateQueries <= m_stateTrueCount;
    }));
    m_receiver->answers.insert(4337, answerFlag([this] { return m_senderKnown; }));
    m_receiver->answers.insert(4248, PushedMessages::collectInto(m_handedOn));
}

void TestMessageIntake::cleanup()
{
    // The singletons are cleared before the probes go, so no lookup can return a destroyed object.
    // The filter goes before the probe it refers to, and the session manager is detached from the
    // context before it is deleted. The store is last because that context is reached through it.
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    CMediaMsgMgr::setInstance(nullptr);
    m_receiver.reset();
    m_filter.reset();
    m_chat.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

QStringList TestMessageIntake::receiversOf(int msgId) const
{
    QStringList ids;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            ids << event.receiverId;
    }
    return ids;
}

void TestMessageIntake::routing_data()
{
    // Each row gives one message, the exact sequence of renderer calls, the expected row counts in
    // the local and agent databases, and the receivers of event 4248. An empty receiver list means
    // that no such event went out.
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("agent");
    QTest::addColumn<QStringList>("receivers");

    const QStringList none;
    const QStringList json{"handleJsonMessage"};
    const QStringList jsonReply{"handleJsonMessage", "autoReplyMessage"};
    const QStringList notice46{"handleCustomerServiceNotice", "deliverJsonMessage"};
    const QStringList media{"handleJsonMessage", "downloadMessageMedia", "autoReplyMessage"};

    // Type 29 counts as a room notice only with a room chat kind. The next row sends the same type
    // one-to-one, and it falls through to the plain XML renderer.
    QTest::newRow("room notice") << pushed("m", 1, 29, 0) << QStringList{"MucExtensionMsgHandle"} << 0 << 0 << none;
    QTest::newRow("type 29 one-to-one is XML") << pushed("m", 2, 29, 0) << QStringList{"handleMessage"} << 0 << 0 << none;
    QTest::newRow("service message") << pushed("m", 2, 38, 0) << QStringList{"handleServiceMessage"} << 0 << 0 << none;
    QTest::newRow("service link card") << pushed("m", 2, 39, 5) << QStringList{"handleServiceLinkMessage"} << 0 << 0 << none;
    QTest::newRow("auto reply") << autoReply(pushed("m", 2, 0, 0))
                                << QStringList{"handleStyledTextMessage", "deliverJsonMessage"} << 1 << 0
                                << QStringList{kFE98};
    // A recall has no renderer call but is stored and handed on like other messages.
    QTest::newRow("recall notice") << pushed("m", 2, 41, 0) << none << 1 << 0 << QStringList{kFE98};
    QTest::newRow("service notice") << notice(pushed("m", 2, 46, 0), 0) << notice46 << 1 << 0 << QStringList{kFE98};
    QTest::newRow("peer's timeout tip") << notice(pushed("m", 2, 46, 0), 3) << notice46 << 1 << 0 << QStringList{kFE98};
    // Two conditions meet here: own sender and notice type 3. The tip is rendered but neither
    // stored nor handed on. The rows around it change one condition each, and both of those are
    // stored.
    QTest::newRow("own timeout tip") << own(notice(pushed("m", 2, 46, 0), 3)) << notice46 << 0 << 0 << none;
    QTest::newRow("own other notice") << own(notice(pushed("m", 2, 46, 0), 2)) << notice46 << 1 << 0 << QStringList{kFE98};
    QTest::newRow("XML body") << pushed("m", 2, 0, 0) << QStringList{"handleMessage"} << 0 << 0 << none;
    QTest::newRow("text") << pushed("m", 2, 0, 1) << jsonReply << 1 << 0 << QStringList{kFE98};
    // Type 53 is rendered but not stored, and it goes to a different receiver than ordinary chat.
    // As text it also gets no auto-reply, whereas the voice row with the same type does.
    QTest::newRow("text of type 53") << pushed("m", 2, 53, 1) << json << 0 << 0 << QStringList{kB488};
    QTest::newRow("rich text") << pushed("m", 2, 0, 2) << jsonReply << 1 << 0 << QStringList{kFE98};
    QTest::newRow("picture") << pushed("m", 2, 0, 3) << jsonReply << 1 << 0 << QStringList{kFE98};
    QTest::newRow("text and pictures") << pushed("m", 2, 0, 4) << jsonReply << 1 << 0 << QStringList{kFE98};
    QTest::newRow("location") << pushed("m", 2, 2, 12) << jsonReply << 1 << 0 << QStringList{kFE98};
    QTest::newRow("person card") << pushed("m", 2, 5, 31) << jsonReply << 1 << 0 << QStringList{kFE98};
    QTest::newRow("video") << pushed("m", 2, 4, 13) << media << 1 << 0 << QStringList{kFE98};
    QTest::newRow("voice") << pushed("m", 2, 3, 14) << media << 1 << 0 << QStringList{kFE98};
    QTest::newRow("voice of type 53") << pushed("m", 2, 53, 14) << media << 0 << 0 << QStringList{kB488};
    // Votes and unsupported kinds are stored and handed on, but do not trigger the auto-reply
    // step.
    QTest::newRow("vote") << pushed("m", 2, 42, 33) << json << 1 << 0 << QStringList{kFE98};
    QTest::newRow("unsupported kind") << pushed("m", 2, 43, 77) << json << 1 << 0 << QStringList{kFE98};
    // Stored, handed on, then answered.
    QTest::newRow("room text") << pushed("m", 3, 0, 2) << QStringList{"handleJsonMessage", "deliverRoomMessage:m", "autoReplyMessage"}
                               << 1 << 0 << none;
    QTest::newRow("system message") << pushed("m", 4, 0, 2) << jsonReply << 1 << 0 << QStringList{kFE98};
    // Agent sessions follow the same rendering path; what changes is the database written and the
    // receiver told.
    QTest::newRow("agent text") << agent(pushed("m", 2, 0, 2)) << jsonReply << 0 << 1 << QStringList{k8F0D};
    QTest::newRow("agent recall") << agent(pushed("m", 2, 41, 0)) << none << 0 << 1 << QStringList{k8F0D};
}

void TestMessageIntake::routing()
{
    QFETCH(MessageData, message);
    QFETCH(QStringList, calls);
    QFETCH(int, local);
    QFETCH(int, agent);
    QFETCH(QStringList, receivers);

    m_chat->receiveMessage({message});
    QCOMPARE(g_calls, calls);
    QCOMPARE(receiversOf(4248), receivers);
    QCOMPARE(localRows(message.msgId), local);
    QCOMPARE(agentRows(message.msgId), agent);
    // One query for one message: the intake asks about its state per message, whatever the message
    // turns out to be.
    QCOMPARE(m_stateQueries, 1);
    // Counting again after a reopen shows that the rows were committed and were not just visible
    // through the open connection.
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(localRows(message.msgId), local);
    QCOMPARE(agentRows(message.msgId), agent);
}

void TestMessageIntake::storedRowSurvivesReopen()
{
    m_chat->receiveMessage({pushed("m-text", 2, 0, 1), pushed("m-room", 3, 0, 2), pushed("m-recall", 2, 41, 0)});
    m_store->close();
    QVERIFY(m_store->open());
    const QSqlDatabase db = DBManager::localDatabase();
    // Joins the columns into one string so that a single comparison covers them all. In SQL,
    // joining with NULL gives NULL, so the status column needs IFNULL or ordinary messages would
    // read back as nothing.
    const QString select =
        QStringLiteral("SELECT unique_jid || '|' || message_flag || '|' || senderJid || '|' || sequenceId || '|' || "
                       "message_type || '|' || IFNULL(msgStatus, '') || '|' || jid FROM msgrecord WHERE messageid=?");
    // The unique key is the own address followed directly by the peer's. For a room the peer is
    // the room, while senderJid still names the member who wrote, and the flag changes from F to
    // G.
    QCOMPARE(TestStore::scalar(db, select, {"m-text"}).toString(), kMe + kBob + "|F|" + kBob + "|7|0||" + kMe);
    QCOMPARE(TestStore::scalar(db, select, {"m-room"}).toString(), kMe + kRoom + "|G|" + kCarol + "|7|0||" + kMe);
    // The recall is stored as a row of its own with type 41 and status "recall"; the two other
    // messages leave the status empty.
    QCOMPARE(TestStore::scalar(db, select, {"m-recall"}).toString(), kMe + kBob + "|F|" + kBob + "|7|41|recall|" + kMe);
}

void TestMessageIntake::repeatedPushStoredOnce()
{
    const MessageData message = pushed("m-twice");
    m_chat->receiveMessage({message});
    m_chat->receiveMessage({message});
    QCOMPARE(localRows("m-twice"), 1);
    // Still handed on each time.
    QCOMPARE(receiversOf(4248), (QStringList{kFE98, kFE98}));
    // The same id in another conversation is another message.
    MessageData other = message;
    // Sender and peer change while the session id stays alice_bob, so duplicate detection cannot
    // rest on message id and session id alone.
    other.peerJid = kCarol;
    other.fromJid = kCarol;
    m_chat->receiveMessage({other});
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(localRows("m-twice"), 2);
}

void TestMessageIntake::emptyMessageIdStoredEveryTime()
{
    // Without an id there is nothing to recognise a repeat by. Treating empty ids as equal would
    // lose every such message after the first, so both copies must be stored.
    const MessageData message = pushed(QString());
    m_chat->receiveMessage({message, message});
    m_store->close();
    QVERIFY(m_store->open());
    // Matches both NULL and an empty string, since a null QString may be written as either.
    QCOMPARE(rows(DBManager::localDatabase(), "msgrecord", "IFNULL(messageid, '')=''", {}), 2);
}

void TestMessageIntake::videoInfoOnce()
{
    MessageData video = pushed("m-video", 2, 4, 13);
    video.mediaId = QStringLiteral("media-1");
    video.picId = QStringLiteral("pic-1");
    m_chat->receiveMessage({video});
    m_chat->receiveMessage({video});
    // The same message in an agent session goes to the other database. Duplicates are judged
    // within each database, so the local copy does not suppress this one.
    m_chat->receiveMessage({agent(video)});
    m_chat->receiveMessage({agent(video)});
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(rows(DBManager::localDatabase(), "videoinfo", "1", {}), 1);
    QCOMPARE(rows(DBManager::agentDatabase(), "videoinfo", "1", {}), 1);
    QCOMPARE(localRows("m-video"), 1);
    QCOMPARE(agentRows("m-video"), 1);
}

void TestMessageIntake::stateQueryEndsBatch()
{
    // "a" and "b" are accepted, "c" gets the first false and ends the batch, and "d" is not asked
    // about. That gives three queries for four messages.
    m_stateTrueCount = 2;
    m_chat->receiveMessage({pushed("a"), pushed("b"), pushed("c"), pushed("d")});
    QCOMPARE(m_stateQueries, 3);
    QCOMPARE(localRows("a") + localRows("b"), 2);
    QCOMPARE(localRows("c") + localRows("d"), 0);
    QCOMPARE(receiversOf(4248).size(), 2);

    // Nobody answering counts as false.
    m_receiver->answers.remove(4161);
    m_chat->receiveMessage({pushed("e")});
    QCOMPARE(localRows("e"), 0);
    // Messages dropped because of the state query are not receipted as read, unlike over-long
    // ones.
    QVERIFY(receiversOf(4598).isEmpty());
}

void TestMessageIntake::eventLoopBeforeEveryFifthMessage()
{
    QList<MessageData> batch;
    for (int i = 0; i < 12; ++i)
        batch << pushed(QString::number(i));
    // Queued before the batch starts, so a loop turn ahead of the very first message is visible
    // too: the first snapshot is 1 rather than 0.
    QCoreApplication::postEvent(&m_chat->loopWitness, new QEvent(kWitnessEvent));
    m_chat->receiveMessage(batch);
    // Seen at each message: the events posted before it that the loop has
    // delivered (one before the batch, one per earlier message).
    QCOMPARE(m_chat->deliveredBeforeMessage, (QList<int>{1, 1, 1, 1, 1, 6, 6, 6, 6, 6, 11, 11}));
    // Delivers whatever is still queued for the witness, such as the events of the last messages,
    // while probe and filter still exist.
    QCoreApplication::sendPostedEvents(&m_chat->loopWitness);
}

void TestMessageIntake::lengthLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("handled");
    // The limit is inclusive: 21000 characters pass and one more is refused. An empty body is not
    // a reason to drop a message.
    QTest::newRow("21000") << 21000 << true;
    QTest::newRow("21001") << 21001 << false;
    QTest::newRow("empty") << 0 << true;
}

void TestMessageIntake::lengthLimit()
{
    QFETCH(int, length);
    QFETCH(bool, handled);
    // The three messages carry sequence numbers 6, 7 and 8, so the read region checked at the end
    // can be traced to the dropped one alone.
    MessageData first = pushed("first");
    first.sequenceId = QStringLiteral("6");
    MessageData tested = withBody(pushed("tested"), length);
    MessageData last = pushed("last");
    last.sequenceId = QStringLiteral("8");
    m_chat->receiveMessage({first, tested, last});

    QCOMPARE(localRows("first"), 1);
    QCOMPARE(localRows("tested"), handled ? 1 : 0);
    // An over-long message is dropped alone: the rest of the page goes on.
    QCOMPARE(localRows("last"), 1);
    // The over-long message is asked about as well, so the state query does not depend on the
    // length check.
    QCOMPARE(m_stateQueries, 3);
    // Receipts are posted, not sent directly, so they are delivered here. Without this, the checks
    // for a missing receipt would pass even if one were waiting.
    QCoreApplication::sendPostedEvents(m_receiver.get());
    if (handled) {
        QVERIFY(receiversOf(4598).isEmpty());
        return;
    }
    // Receipted as read to the server side, under the chat window's id.
    QCOMPARE(receiversOf(4598), QStringList{k5EE3});
    // Relies on the receipt being the newest recorded event, which holds because posted events
    // were flushed just above.
    const RecordedEvent &receipt = m_receiver->events.last();
    QCOMPARE(receipt.senderId, kFE98);
    QCOMPARE(receipt.payload, QStringLiteral("[MessageReceiptData{sessionId=\"alice_bob\",receiptType=\"read\"}]"));
    QVERIFY(m_store->log().contains(
        QStringLiteral("ChatDataMgr::receiveMessage(),推送消息字符数过多，已忽略并回执，msgid=tested")));
    QVERIFY(m_store->log().contains(
        QStringLiteral("ChatDataMgr::discardMessage(),忽略消息,sendMessageReceipt,strSessionId=alice_bob,seqRegion=7")));
    m_store->close();
    QVERIFY(m_store->open());
    // Dropping the message marks its sequence number as read in the saved session, even though no
    // message row exists for it.
    QCOMPARE(seqRegionsToString(DBSession::getSession("alice_bob").localRead), QStringLiteral("7"));
    QCOMPARE(localRows("tested"), 0);
}

// A batch handed in while another is being handled (here from inside the
// router, as an event handled during the event loop's turn would) waits
// until the running batch is done; the call returns at once.
void TestMessageIntake::batchArrivingMidBatchWaitsItsTurn()
{
    // Proves that the nested call was made and came back. If a1 were not routed, the checks inside
    // the lambda would not run at all.
    bool nestedReturned = false;
    m_chat->onRoute = [&](const MessageData &message) {
        if (message.msgId == QLatin1String("a1")) {
            m_chat->receiveMessage({pushed("b1"), pushed("b2")});
            nestedReturned = true;
            // The probe lists a message before calling onRoute, so seeing just a1 here means the
            // nested call queued b1 and b2 without routing them. A failed QCOMPARE leaves only the
            // lambda, not the test.
            QCOMPARE(m_chat->routed, QStringList{"a1"});
        }
    };
    m_chat->receiveMessage({pushed("a1"), pushed("a2"), pushed("a3")});
    QVERIFY(nestedReturned);
    QCOMPARE(m_chat->routed, (QStringList{"a1", "a2", "a3", "b1", "b2"}));
    QCOMPARE(m_handedOn.size(), 5);
    for (const char *id : {"a1", "a2", "a3", "b1", "b2"})
        QCOMPARE(localRows(id), 1);
}

void TestMessageIntake::stateQueryDropsOnlyItsBatch()
{
    // The third answer (the nested batch's first message) is false.
    int asked = 0;
    // Queries run a1, a2, b1, c1. The false for b1 drops b2 unasked, and the batch queued behind
    // it still gets its turn with the fourth answer.
    m_receiver->answers.insert(4161, answerFlag([&] { return ++asked != 3; }));
    m_chat->onRoute = [&](const MessageData &message) {
        if (message.msgId == QLatin1String("a1")) {
            m_chat->receiveMessage({pushed("b1"), pushed("b2")});
            m_chat->receiveMessage({pushed("c1")});
        }
    };
    m_chat->receiveMessage({pushed("a1"), pushed("a2")});
    QCOMPARE(m_chat->routed, (QStringList{"a1", "a2", "c1"}));
    QCOMPARE(localRows("b1") + localRows("b2"), 0);
}

void TestMessageIntake::continuationAfterBatchHandled()
{
    QStringList seen;
    m_chat->onRoute = [&](const MessageData &message) {
        seen << message.msgId;
        // queueMessages is not overridden by the probe, so nothing settles the save worker here;
        // this test looks at order alone.
        if (message.msgId == QLatin1String("a1"))
            m_chat->queueMessages({pushed("b1"), pushed("b2")}, [&] { seen << "b done"; });
    };
    m_chat->queueMessages({pushed("a1"), pushed("a2")}, [&] { seen << "a done"; });
    // Batch b was queued while a1 was being routed, yet "a done" comes before b1. A continuation
    // runs when its own batch ends, before the next one starts, so it must not assume that the
    // queue is empty.
    QCOMPARE(seen, (QStringList{"a1", "a2", "a done", "b1", "b2", "b done"}));

    // A dropped batch goes on too; so does an empty one.
    seen.clear();
    m_stateAnswer = false;
    // c1 does not appear in the list because the false answer stops it before routing, but its
    // continuation still runs. A caller waiting for the continuation is therefore not left
    // hanging.
    m_chat->queueMessages({pushed("c1")}, [&] { seen << "c done"; });
    m_chat->queueMessages({}, [&] { seen << "empty done"; });
    QCOMPARE(seen, (QStringList{"c done", "empty done"}));
}

// 200 pushed messages posted to the endpoint at once: the first one's turn of
// the event loop delivers the other events; all are stored and handed on in
// the order they were posted.
void TestMessageIntake::burstThroughEndpointInArrivalOrder()
{
    // With the probe removed, the endpoint uses the built-in manager, so no override settles the
    // save worker for this test.
    ChatDataMgr::setInstance(nullptr);
    constexpr int kBurst = 200;
    QStringList ids;
    for (int i = 0; i < kBurst; ++i) {
        MessageData message = pushed(QStringLiteral("burst-%1").arg(i), 2, 0, 1);
        message.sequenceId = QString::number(i + 1);
        ids << message.msgId;
        PushedMessages::post(message);
    }
    // Runs the event loop until all hand-overs have arrived or the wait times out. Hand-overs are
    // held back for the commits, so this also waits for the rows.
    QTRY_COMPARE(m_handedOn.size(), kBurst);
    QStringList handedOn;
    for (const MessageData &message : qAsConst(m_handedOn))
        handedOn << message.msgId;
    QCOMPARE(handedOn, ids);
    m_store->close();
    QVERIFY(m_store->open());
    QSqlQuery query(DBManager::localDatabase());
    // SQLite hands out rising row ids here, so this order is the order of insertion.
    QVERIFY(query.exec(QStringLiteral("SELECT messageid FROM msgrecord ORDER BY rowid")));
    QStringList stored;
    while (query.next())
        stored << query.value(0).toString();
    QCOMPARE(stored, ids);
}

void TestMessageIntake::discardOwnMessage()
{
    // One character over the limit, but sent by this account. It is dropped like a received one,
    // without a read receipt and without touching the session's read regions.
    MessageData message = own(withBody(pushed("mine"), ChatDataMgr::kMaxBodyLength + 1));
    m_chat->receiveMessage({message});
    QCoreApplication::sendPostedEvents(m_receiver.get());
    QVERIFY(receiversOf(4598).isEmpty());
    // Looking up a session with no row gives an empty session id, which shows that none was
    // created.
    QCOMPARE(DBSession::getSession("alice_bob").sessionId, QString());
    QCOMPARE(localRows("mine"), 0);
}

void TestMessageIntake::discardMergesReadRegions()
{
    MessageSessionData stored;
    stored.sessionId = QStringLiteral("alice_bob");
    // The saved region has a gap from 6 to 8. Adding 6 gives 1-6,9, then 8 gives 1-6,8-9, and 7
    // joins both sides into 1-9. The order covers growth at the end of a region, at the start of
    // one, and a merge of two.
    stored.localRead = parseSeqRegions("1-5,9");
    stored.maxSeq = 9;
    DBSession::saveSession(stored);

    MessageData message = pushed("m");
    for (const QString &seq : {QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("7")}) {
        message.sequenceId = seq;
        m_chat->discardMessage(message);
    }
    QCOMPARE(seqRegionsToString(m_sessions->value("alice_bob").localRead), QStringLiteral("1-9"));
    // Deleted regions are kept apart from read ones: 2-3 is recorded as deleted and stays inside
    // the read region 1-9.
    m_chat->addLocalDeleteRegions("alice_bob", parseSeqRegions("2-3"));
    m_store->close();
    QVERIFY(m_store->open());
    const MessageSessionData reread = DBSession::getSession("alice_bob");
    QCOMPARE(seqRegionsToString(reread.localRead), QStringLiteral("1-9"));
    QCOMPARE(seqRegionsToString(reread.localDelete), QStringLiteral("2-3"));
    // Updating the regions must leave the other session fields alone; the highest sequence number
    // is still the saved one.
    QCOMPARE(reread.maxSeq, qint64(9));

    // No session row without a key.
    m_chat->addLocalReadRegions(QString(), parseSeqRegions("4"));
    // The single row is alice_bob. An empty key would otherwise create a session that belongs to
    // no conversation.
    QCOMPARE(DBSession::getAllSessions().size(), 1);
}

void TestMessageIntake::offlineFileReceived_data()
{
    QTest::addColumn<bool>("agentSession");
    QTest::newRow("one-to-one") << false;
    QTest::newRow("agent") << true;
}

void TestMessageIntake::offlineFileReceived()
{
    QFETCH(bool, agentSession);
    MessageData first = pushed("f1", 2, 21, 25);
    first.fileId = QStringLiteral("file-9");
    first.receiveStatus = QStringLiteral("2");
    if (agentSession)
        first = agent(first);
    // A new message id with the same file id, so the repeat has to be recognised by the file and
    // not by the message.
    MessageData again = first;
    again.msgId = QStringLiteral("f2");
    again.sequenceId = QStringLiteral("8");
    // Applied after agent(), so in the agent case the message keeps the agent session and only its
    // sender changes.
    MessageData mine = own(first);
    mine.msgId = QStringLiteral("f3");

    m_chat->receiveMessage({first, again, mine});
    QCoreApplication::sendPostedEvents(m_receiver.get());
    const QSqlDatabase written = agentSession ? DBManager::agentDatabase() : DBManager::localDatabase();
    const QSqlDatabase other = agentSession ? DBManager::localDatabase() : DBManager::agentDatabase();
    // Three messages name the file, but its status is recorded once, in the database that fits the
    // session.
    QCOMPARE(rows(written, "filereceviestatus", "fileid=? AND status=?", {"file-9", "2"}), 1);
    QCOMPARE(rows(other, "filereceviestatus", "1", {}), 0);
    // The first is stored and shown; the repeat is receipted as read; the own one is left.
    QCOMPARE(agentSession ? agentRows("f1") : localRows("f1"), 1);
    QCOMPARE(localRows("f2") + agentRows("f2") + localRows("f3") + agentRows("f3"), 0);
    QCOMPARE(receiversOf(4248), QStringList{agentSession ? k8F0D : kFE98});
    QCOMPARE(receiversOf(4598), QStringList{k5EE3});
    // All three are rendered before the decision to store, receipt or leave them, and none
    // triggers an auto-reply.
    QCOMPARE(g_calls, (QStringList{"handleJsonMessage", "handleJsonMessage", "handleJsonMessage"}));
}

void TestMessageIntake::malformedJsonStillStored()
{
    // The exception is caught inside the router, so the message still goes through storing,
    // handing on and the auto-reply step, with an error text as its summary.
    m_chat->throwInJson = true;
    MessageData message = pushed("bad", 2, 0, 2);
    message.body = QStringLiteral("{\"secret\": ");
    m_chat->receiveMessage({message});
    QCOMPARE(localRows("bad"), 1);
    QCOMPARE(m_handedOn.size(), 1);
    QCOMPARE(m_handedOn.first().summary, QStringLiteral("消息格式有误"));
    const QString log = m_store->log();
    QVERIFY(log.contains(QStringLiteral("ChatDataMgr::handleOutMessage(),ERROR,消息格式有误,content=")));
    // The body may hold private text, so the error entry must not repeat it.
    QVERIFY(!log.contains(QStringLiteral("secret")));
    // The auto-reply step still follows.
    QCOMPARE(g_calls, (QStringList{"handleJsonMessage", "autoReplyMessage"}));

    // A summary the handler left stays.
    m_handedOn.clear();
    // A new id keeps this push from counting as a repeat of the first. The error text fills an
    // empty summary and does not replace one that is already set.
    message.msgId = QStringLiteral("bad2");
    message.summary = QStringLiteral("[图片]");
    m_chat->receiveMessage({message});
    QCOMPARE(m_handedOn.first().summary, QStringLiteral("[图片]"));
}

void TestMessageIntake::thrownRendererDoesNotStopBatch()
{
    // An exception from the XML renderer leaves the router and is caught per message in the batch
    // loop. That message is given up with a log entry, and the next one is handled normally.
    m_chat->throwInXml = true;
    m_chat->receiveMessage({pushed("xml", 2, 0, 0), pushed("after")});
    QCOMPARE(localRows("after"), 1);
    QVERIFY(m_store->log().contains(QStringLiteral("ChatDataMgr::receiveMessage(),ERROR,message not handled,msgid=xml")));
}

void TestMessageIntake::serviceSenderLookup_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QStringList>("events");
    // Event 4337 asks whether the sender is known. Only a "no" is followed by 4167, which asks for
    // the sender by the part of the address before the @, here "bob". Without a service code, or
    // for a link card, not even the question is sent.
    QTest::newRow("unknown sender") << 0 << "sc1" << false << QStringList{"4337", "4167"};
    QTest::newRow("known sender") << 0 << "sc1" << true << QStringList{"4337"};
    QTest::newRow("no service code") << 0 << "" << false << QStringList{};
    QTest::newRow("link card") << 39 << "sc1" << false << QStringList{};
}

void TestMessageIntake::serviceSenderLookup()
{
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(bool, known);
    QFETCH(QStringList, events);
    m_senderKnown = known;
    m_receiver->layouts.insert(4167, QStringLiteral("text"));
    MessageData message = pushed("svc", 2, type, 1);
    message.serviceBusiness.srvCode = code;
    m_chat->receiveMessage({message});
    QStringList seen;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4337 || event.msgId == 4167) {
            seen << QString::number(event.msgId);
            QCOMPARE(event.receiverId, k7123);
        }
        if (event.msgId == 4167)
            QCOMPARE(event.payload, QStringLiteral("[\"bob\"]"));
    }
    // Compares order as well as content, so the lookup has to come before the request.
    QCOMPARE(seen, events);
}

void TestMessageIntake::foldedServiceAlert()
{
    // Lives on the stack, so the context's pointer to it must be cleared before the test ends.
    UserSettings settings;
    settings.userConfigPath = m_store->accountFolder() + QStringLiteral("/newConfig.ini");
    m_store->context().data()->setUserSettings(&settings);
    MessageData message = pushed("svc", 2, 38, 0);
    message.serviceAlertFolded = true;
    // Called directly because routing does not store a type 38 message with this body kind. The
    // probe settles in receiveMessage alone, so the test settles by hand.
    m_chat->saveReceivedMessage(message);
    m_chat->saveReceivedMessage(message);
    SaveWorker::settle();
    m_store->context().data()->setUserSettings(nullptr);
    QSettings ini(settings.userConfigPath, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("/InFoldServer/alert")).toBool(), true);
    // Saving twice leaves one row, so the duplicate check applies to direct saves too.
    QCOMPARE(localRows("svc"), 1);

    // Without a settings file the row is still stored.
    message.msgId = QStringLiteral("svc2");
    // The folded flag is still set, but the context has no settings any more. The alert cannot be
    // written then, and that must not cost the message its row.
    m_chat->saveReceivedMessage(message);
    SaveWorker::settle();
    QCOMPARE(localRows("svc2"), 1);
}

void TestMessageIntake::unknownChatKindNotHandedOn()
{
    // Kind 7 is none of the kinds the hand-over knows. The message is logged with its session id
    // and goes neither to a chat window nor to the room probe.
    MessageData message = pushed("odd", 7, 0, 2);
    m_chat->notifyMsgReceived(message);
    QVERIFY(receiversOf(4248).isEmpty());
    QVERIFY(g_calls.isEmpty());
    QVERIFY(m_store->log().contains(
        QStringLiteral("entry ChatDataMgr::notifyMsgReceived message Type error, sessionid:alice_bob")));
}

// The road of event 4248: the endpoint, the built-in router and store, the chat window.
void TestMessageIntake::pushedThroughEndpoint()
{
    ChatDataMgr::setInstance(nullptr);
    MessageData message = pushed("m-4248", 2, 0, 1);
    // The second round repeats the same message: it is handed on again but stored once.
    for (int round = 0; round < 2; ++round) {
        auto *event = new BaseEvent(4248, QByteArray(), QString(), QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                                    QList<qint64>(), true, false);
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        // ownCopy is a member of the event, so the event is created with an empty payload and
        // filled afterwards.
        out << event->ownCopy(message);
        event->setPayload(payload);
        // sendEvent handles the event before returning and does not take ownership, unlike
        // postEvent, so the event is deleted here.
        QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event);
        delete event;
    }
    SaveWorker::settle();
    QCOMPARE(receiversOf(4248), (QStringList{kFE98, kFE98}));
    QCOMPARE(m_handedOn.size(), 2);
    QCOMPARE(m_handedOn.first().msgId, QStringLiteral("m-4248"));
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(localRows("m-4248"), 1);
}

void TestMessageIntake::resetDropsAutoReplyState()
{
    m_chat->blockList() << kBob;
    QPointer<QTimer> timer = new QTimer(m_chat.get());
    // Ten minutes, so the timer cannot fire during the test and change the state being checked.
    timer->start(600000);
    m_chat->timers().insert(kBob, timer);
    m_chat->reset();
    QVERIFY(m_chat->blockList().isEmpty());
    QVERIFY(m_chat->timers().isEmpty());
    // QPointer turns null when its object is destroyed. No event loop runs after reset(), so the
    // timer has to be deleted at once and not by deleteLater().
    QVERIFY(timer.isNull());
}

void TestMessageIntake::connectionDown()
{
    m_chat->pending() << ServerMessageRequest{QStringLiteral("alice_bob"), parseSeqRegions("3-9"), "ChatDataMgr"};
    m_chat->pendingCount() = 3;
    m_chat->lastSessionReceived() = true;
    m_chat->playSound() = true;
    // Coming online must leave pending requests alone; the cleaning up belongs to the loss of the
    // connection.
    m_chat->onConnectStatusChanged(true);
    QCOMPARE(m_chat->pending().size(), 1);
    QVERIFY(g_calls.isEmpty());
    m_chat->onConnectStatusChanged(false);
    QVERIFY(m_chat->pending().isEmpty());
    QCOMPARE(m_chat->pendingCount(), 0);
    QVERIFY(!m_chat->lastSessionReceived());
    // The sound setting survives the disconnect, while the pending requests, their counter and the
    // last-session flag are dropped.
    QVERIFY(m_chat->playSound());
    QCOMPARE(g_calls, QStringList{"clearPendingDownloads"});
    const QString log = m_store->log();
    QVERIFY(log.contains(QStringLiteral("entry fun ChatDataMgr::onConnectStatusChanged(),bConnected=0")));
    QVERIFY(log.contains(QStringLiteral("exit fun ChatDataMgr::onConnectStatusChanged().")));
}

// Creates a QCoreApplication without a GUI, which is enough for the posted events and timers used
// here. The moc file is included because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestMessageIntake)
#include "tst_messageintake.moc"
