/*
 * Drives the chat endpoint with posted events and compares what reached the window, the log and
 * the database files of two accounts. The tests share one pattern: post events, optionally switch
 * the account before the event loop runs, call settle(), then compare the list in seen. Several
 * then close the files and read the rows by path. Each test gets a fresh session and group-chat
 * manager from init(), and seen is cleared between phases so that a later comparison covers only
 * the later phase.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "common/MessageConversion.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/MySessionData.h"
#include "core/MucRoomData.h"
#include "core/ServerMessageData.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/IntakeSession.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/UnreadProbes.h"

#include <QtTest>

#include <memory>

namespace {

const QString kAlice = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");
const QString kRoom = QStringLiteral("room-h@c.im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
const QString kUnreadRequester = QStringLiteral("ChatDataMgr");

// A row of carol's own conversation with alice, sequence 2: what a receipt
// or acknowledgement of alice's session would hit under carol's login.
MessageData carolsRowWithAlice()
{
    // The values are chosen to collide with the posted events: the acknowledgement names kAlice
    // and c-2, and the receipts carry sequence 2. If one were applied under carol's login, it
    // could find this row.
    MessageData message = PushedMessages::text(QStringLiteral("c-2"), kAlice, QStringLiteral("alice_carol"), 2);
    message.content = QStringLiteral("carol's row");
    return message;
}

// Posts the items first to last, both included, with ids such as p-3 for sequence 3. With
// lastBurns only the item whose sequence equals last gets bar set; the others keep it false.
void postUnreadPage(const QString &sessionId, qint64 first, qint64 last, bool lastBurns = false)
{
    QList<ServerMessageData> page;
    for (qint64 seq = first; seq <= last; ++seq) {
        ServerMessageData item =
            PushedMessages::pageText(QStringLiteral("p-%1").arg(seq), sessionId, seq, QStringLiteral("page %1").arg(seq));
        item.bar = lastBurns && seq == last;
        page << item;
    }
    IntakeSession::postUnreadPage(sessionId, page);
}

// A group message as the server pushes it: to the own JID, from a member's
// room address.
MessageData roomMessage(const QString &id, const QString &sequence)
{
    // Both addresses are overwritten after the helper has built the message, so the sender is a
    // member's address inside the room and the receiver is alice. The room message in
    // addressForms_data() replaces the receiver once more.
    MessageData message = RoomTestSetup::pushedRoomMessage(id, kRoom, sequence);
    message.toJid = kAlice;
    message.fromJid = kRoom + QStringLiteral("/carol");
    return message;
}

QStringList rowsInFile(const QString &path)
{
    return IntakeSession::rowsInFile(path);
}

QStringList messageIdsInFile(const QString &path)
{
    // Ordering by rowid makes the result comparable as a list, in the order of the table's row
    // numbers.
    return TestStore::rowsInFile(path, QStringLiteral("SELECT messageid FROM msgrecord ORDER BY rowid"));
}

QStringList sessionsInFile(const QString &path)
{
    return TestStore::rowsInFile(path, QStringLiteral("SELECT sessionId FROM message_session ORDER BY sessionId"));
}

QStringList roomsInFile(const QString &path)
{
    // Joins address and name into one string per room, so a single list comparison covers both
    // columns.
    return TestStore::rowsInFile(path, QStringLiteral("SELECT roomJid || ':' || roomName FROM mucrecord ORDER BY roomJid"));
}

void saveSession(const QString &sessionId, qint64 maxSeq)
{
    // Writes to the database that is open at the time, so a session meant for carol must be saved
    // after the switch.
    MessageSessionData session;
    session.sessionId = sessionId;
    session.maxSeq = maxSeq;
    DBSession::saveSession(session);
}

} // namespace

// What was posted to the plug-in for one account is handled for that
// account only, through the endpoint on real files: nothing of alice's
// reaches carol's rows or window after a switch, no message is dropped for
// the form of its addresses, and what concerns a room message held for its
// room follows the message's release.
class TestIntakeAccounts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void postedBeforeSwitch_data();
    void postedBeforeSwitch();
    void addressForms_data();
    void addressForms();
    void heldRoomReceipts_data();
    void heldRoomReceipts();
    void behindItsPush_data();
    void behindItsPush();
    void pageEndCutBySwitch();
    void droppedPageFreesSlot_data();
    void droppedPageFreesSlot();

private:
    QString alicePath() const { return m_session->store().localPath(); }
    QString carolPath() const { return m_session->localPathOf(QStringLiteral("carol")); }
    // The result is kept in a member because the switch may run from a queued call, where no
    // caller can check it; the tests verify m_switched afterwards.
    void switchTo(const QString &account) { m_switched = m_session->switchTo(account); }
    void settle() { IntakeSession::settle(); }
    void closeFiles() { m_session->closeFiles(); }
    // QVERIFY returns only from this helper when it fails, not from the test that called it. The
    // tests therefore call it as their last statement.
    void reopenAsAlice() { QVERIFY(m_session->reopenAsAlice()); }

    std::unique_ptr<IntakeSession> m_session;
    std::unique_ptr<MUParlix> m_rooms;
    bool m_switched = false;
};

void TestIntakeAccounts::init()
{
    m_session = std::make_unique<IntakeSession>();
    QVERIFY(m_session->isValid());
    // A group-chat manager of its own, built once the settings are in place.
    m_rooms = std::make_unique<MUParlix>();
    MUParlix::setInstance(m_rooms.get());
    m_switched = false;
}

void TestIntakeAccounts::cleanup()
{
    // The global pointer is cleared before its object is destroyed, so nothing can reach a deleted
    // manager. The manager then goes before the session, the reverse of the order in init().
    MUParlix::setInstance(nullptr);
    m_rooms.reset();
    m_session.reset();
}

void TestIntakeAccounts::postedBeforeSwitch_data()
{
    QTest::addColumn<QString>("posted");
    QTest::addColumn<QString>("warning");

    // Each warning is a fragment that must occur in the log, ending in the event number or message
    // id. It shows that the event was dropped for the account change, since an empty window alone
    // could also mean that it never arrived.
    const QString eventDropped = QStringLiteral("ParlixMessageProcess::customEvent(),WARN,account changed,"
                                                "events dropped=1,msgId=");
    // bob's text to alice as the server pushes it: no receiver named.
    QTest::newRow("push") << "push"
                          << "ChatDataMgr::receiveMessage(),WARN,posted before an account switch,messages dropped=1,"
                             "msgid=m-2";
    // For recall, burn and read the posted word is also the receipt kind: it matches none of the
    // named branches in postedBeforeSwitch() and is passed on to receiptOf().
    QTest::newRow("recall") << "recall" << eventDropped + QStringLiteral("4596");
    QTest::newRow("burn") << "burn" << eventDropped + QStringLiteral("4596");
    QTest::newRow("read") << "read" << eventDropped + QStringLiteral("4596");
    QTest::newRow("acknowledgement") << "ack" << eventDropped + QStringLiteral("4595");
    QTest::newRow("room information") << "room information" << eventDropped + QStringLiteral("4415");
    QTest::newRow("room list") << "room list" << eventDropped + QStringLiteral("4447");
    QTest::newRow("unread page")
        << "page"
        << "ChatDataMgr::slot_getServerMessageFinished(),WARN,account changed,messages dropped=3,"
           "strSessionId=alice_bob";
}

void TestIntakeAccounts::postedBeforeSwitch()
{
    QFETCH(QString, posted);
    QFETCH(QString, warning);

    if (posted == QLatin1String("page")) {
        saveSession(kSession, 3);
        // A page answers a request, so one is sent first and its 4529 entry checked. Clearing seen
        // afterwards keeps that entry out of the final check that nothing was shown.
        QVERIFY(m_session->chat().getUnreadMessage(kSession));
        settle();
        QCOMPARE(m_session->seen, QStringList {QStringLiteral("4529:") + kSession});
        m_session->seen.clear();
        postUnreadPage(kSession, 1, 3);
    } else if (posted == QLatin1String("push")) {
        PushedMessages::post(PushedMessages::text(QStringLiteral("m-2"), kBob, kSession, 2));
    } else if (posted == QLatin1String("room information")) {
        const MucRoomData live = RoomTestSetup::liveRoom(kRoom);
        // The room is captured by value, so the writer does not depend on this block's local still
        // being alive when it is called.
        EndpointEvents::post(4415, [live](BaseEvent &e, QDataStream &out) { out << e.ownCopy(live); });
    } else if (posted == QLatin1String("room list")) {
        const QList<MucRoomData> rooms {RoomTestSetup::liveRoom(kRoom)};
        EndpointEvents::post(4447, [rooms](BaseEvent &e, QDataStream &out) { out << e.ownCopy(rooms); });
    } else if (posted == QLatin1String("ack")) {
        // alice's own message c-2 to... carol's row has that id with alice.
        EndpointEvents::post(4595, [](BaseEvent &, QDataStream &out) {
            out << kAlice << QStringLiteral("c-2") << QStringLiteral("2") << QStringLiteral("2024-05-06 07:08:10");
        });
    } else {
        IntakeSession::postReceipt(IntakeSession::receiptOf(kSession, QStringLiteral("bob"), posted, QStringLiteral("2")));
    }
    // Carol signs in before the event loop runs again.
    switchTo(QStringLiteral("carol"));
    QVERIFY(m_switched);
    // The row is saved after the switch so that it lands in carol's file, and before settle() so
    // that it is already there when the posted event is handled.
    QVERIFY(DBMessage::saveMessage(kCarol, messageDataToMessageSave(carolsRowWithAlice())));
    settle();

    QCOMPARE(m_session->seen, QStringList());
    const QString log = m_session->store().log();
    QVERIFY2(log.contains(warning), qPrintable(warning + QLatin1Char('\n') + log.right(2000)));

    closeFiles();
    // The row must be unchanged: sequence 2, then 0, then an empty last field. A receipt applied
    // to it by mistake would show up in these fields.
    QCOMPARE(rowsInFile(carolPath()), QStringList {QStringLiteral("carol:2:0:")});
    QCOMPARE(sessionsInFile(carolPath()), QStringList());
    QCOMPARE(roomsInFile(carolPath()), QStringList());
    // Alice's file stays empty too: what was posted before the switch is discarded, not stored for
    // her next login.
    QCOMPARE(rowsInFile(alicePath()), QStringList());
    reopenAsAlice();
}

void TestIntakeAccounts::addressForms_data()
{
    QTest::addColumn<MessageData>("message");

    // Every case gets its own session, such as alice_a1, and sequence 1, so the cases differ in
    // their addresses and not in their place in a conversation.
    const auto from = [](const QString &id, const QString &fromJid, const QString &toJid) {
        MessageData message = PushedMessages::text(id, fromJid, QStringLiteral("alice_") + id, 1);
        message.toJid = toJid;
        return message;
    };
    QTest::newRow("peer's message, no receiver") << from("a1", kBob, QString());
    QTest::newRow("to the own user id") << from("a2", kBob, QStringLiteral("alice"));
    MessageData ownId = from("a3", QStringLiteral("alice"), kBob);
    // Here the sender is the own user, so the other side of the conversation has to be named
    // separately as bob.
    ownId.peerJid = kBob;
    QTest::newRow("from the own user id") << ownId;
    QTest::newRow("own user at another domain") << from("a4", kBob, QStringLiteral("alice@alias.example.invalid"));
    QTest::newRow("peer's message to the peer") << from("a5", kBob, kBob);
    const QString service = QStringLiteral("svc@service.im.example.invalid");
    QTest::newRow("service account to itself") << from("a6", service, service);
    const QString channel = QStringLiteral("channel@kf.im.example.invalid");
    QTest::newRow("customer to the channel") << from("a7", QStringLiteral("guest@im.example.invalid"), channel);
    // The session id has the agent form while the flag is false; the message must still be shown
    // and stored.
    MessageData agent = from("a8", QStringLiteral("guest@im.example.invalid"), channel);
    agent.sessionId = QStringLiteral("KFCNL1_guest_channel");
    agent.isAgentSession = false;
    QTest::newRow("agent session, flag clear") << agent;
    MessageData room = roomMessage(QStringLiteral("a9"), QStringLiteral("1"));
    room.toJid = kRoom;
    QTest::newRow("room message to the room") << room;
}

void TestIntakeAccounts::addressForms()
{
    QFETCH(MessageData, message);
    // Only the room message needs this. A message of an unknown room is held and gives no 4248
    // entry, as heldRoomReceipts() relies on. Clearing seen removes anything that adding the room
    // produced.
    m_rooms->addRoom(kRoom, RoomTestSetup::liveRoom(kRoom), true);
    settle();
    m_session->seen.clear();

    PushedMessages::post(message);
    settle();

    // The whole list is compared, so a message shown twice fails just like one not shown at all.
    QCOMPARE(m_session->seen, QStringList {QStringLiteral("4248:") + message.msgId});
    QVERIFY2(!m_session->store().log().contains(QLatin1String("dropped")), qPrintable(m_session->store().log().right(2000)));
    closeFiles();
    QCOMPARE(messageIdsInFile(alicePath()), QStringList {message.msgId});
    reopenAsAlice();
}

void TestIntakeAccounts::heldRoomReceipts_data()
{
    QTest::addColumn<QString>("kind");
    // The test puts the account in front, so the recall case expects alice:5:0:recall in the file.
    // Of the three kinds, only burn expects 3 in the middle field.
    QTest::addColumn<QString>("row");   // seq:readed:status:type after the release and a reopen

    QTest::newRow("recall") << "recall" << "5:0:recall";
    QTest::newRow("read") << "read" << "5:0:read";
    QTest::newRow("burn") << "burn" << "5:3:burn";
}

void TestIntakeAccounts::heldRoomReceipts()
{
    QFETCH(QString, kind);
    QFETCH(QString, row);

    // The room is not known: its message is stored and held for it.
    PushedMessages::post(roomMessage(QStringLiteral("g-5"), QStringLiteral("5")));
    settle();
    QCOMPARE(m_session->seen, QStringList());
    // The receipt carries sequence 5, the same as the held message, and the room's session id. It
    // arrives while the message is still held, so the window must stay empty a second time.
    IntakeSession::postReceipt(IntakeSession::receiptOf(CommonFun::getSessionId(kRoom), QStringLiteral("carol"), kind, QStringLiteral("5")));
    settle();
    QCOMPARE(m_session->seen, QStringList());

    const MucRoomData live = RoomTestSetup::liveRoom(kRoom);
    EndpointEvents::post(4415, [live](BaseEvent &e, QDataStream &out) { out << e.ownCopy(live); });
    settle();
    // The order is the point: message, sound, then the receipt, for example 4596:recall:5. A
    // receipt passed on earlier would reach the window before the message it concerns.
    QCOMPARE(m_session->seen, (QStringList {QStringLiteral("4248:g-5"), QStringLiteral("sound"),
                                   QStringLiteral("4596:%1:5").arg(kind)}));

    closeFiles();
    QCOMPARE(rowsInFile(alicePath()), QStringList {QStringLiteral("alice:") + row});
    reopenAsAlice();
}

void TestIntakeAccounts::behindItsPush_data()
{
    // This is the number expected at the window, which is not always the number posted: the
    // session state goes in as 4533 and is seen as 4615.
    QTest::addColumn<int>("msgId");

    QTest::newRow("acknowledgement") << 4595;
    QTest::newRow("session state") << 4615;
    QTest::newRow("extension") << 4648;
    QTest::newRow("extensions") << 4650;
    QTest::newRow("service states") << 4658;
}

void TestIntakeAccounts::behindItsPush()
{
    QFETCH(int, msgId);

    // The push and the second event are both posted before settle(), so the final comparison
    // checks that the second does not overtake the message.
    PushedMessages::post(PushedMessages::text(QStringLiteral("m-1"), kBob, kSession, 1));
    switch (msgId) {
    case 4595:
        EndpointEvents::post(4595, [](BaseEvent &, QDataStream &out) {
            out << kBob << QStringLiteral("own-1") << QStringLiteral("2") << QStringLiteral("2024-05-06 07:08:10");
        });
        break;
    // The braces confine session to this case; without them the jumps to the later cases would
    // cross its initialisation, which C++ rejects.
    case 4615: {
        MySessionData session;
        session.sessionId = kSession;
        session.maxSeq = 1;
        EndpointEvents::post(4533, [session](BaseEvent &e, QDataStream &out) { out << e.ownCopy(session); });
        break;
    }
    case 4648:
        EndpointEvents::post(4648, [](BaseEvent &, QDataStream &out) { out << kBob << QStringLiteral("1") << 7; });
        break;
    case 4650:
        EndpointEvents::post(4650, [](BaseEvent &e, QDataStream &out) {
            out << kBob << e.ownCopy(QMap<QString, int> {{QStringLiteral("1"), 7}});
        });
        break;
    default:
        EndpointEvents::post(4658, [](BaseEvent &, QDataStream &out) {
            out << kBob << QMap<QString, QString> {{QStringLiteral("1"), QStringLiteral("2")}};
        });
        break;
    }
    settle();
    QCOMPARE(m_session->seen, (QStringList {QStringLiteral("4248:m-1"), QString::number(msgId)}));
}

void TestIntakeAccounts::pageEndCutBySwitch()
{
    // A page of alice's ending in a burn-after-reading item, with the sound
    // to play and a request queued behind it; carol signs in at item 5.
    saveSession(kSession, 10);
    QVERIFY(m_session->chat().getUnreadMessage(kSession));
    settle();
    m_session->seen.clear();
    m_session->chat().playSound() = true;
    // The waiting request is placed in the queue by hand. It would go out at the end of the page,
    // so its absence from seen shows that the end was cut off.
    m_session->chat().pending() << ServerMessageRequest {QStringLiteral("alice_dave"), {SeqRange(1, 2)}, kUnreadRequester};
    m_session->interleave = [this] {
        // The switch is queued rather than made inside the hook, so it takes effect when the event
        // loop next gets a turn.
        QMetaObject::invokeMethod(this, [this] { switchTo(QStringLiteral("carol")); }, Qt::QueuedConnection);
    };
    postUnreadPage(kSession, 1, 10, true);
    settle();
    QVERIFY(m_switched);

    // Its newest item went to the view before the page; the hand-overs of
    // alice's closed file and the page's end (burn notice, sound, next
    // request) are dropped.
    QCOMPARE(m_session->seen, QStringList {QStringLiteral("4681:p-10")});
    const QString log = m_session->store().log();
    QVERIFY2(log.contains(QLatin1String("ChatDataMgr::slot_getServerMessageFinished(),WARN,account changed,end of "
                                        "page dropped,strSessionId=alice_bob")),
             qPrintable(log.right(2000)));
    // playSound was set to true above, so a count of zero means that the page's end did not run,
    // not that no sound was due.
    QCOMPARE(m_session->chat().soundsPlayed, 0);

    // Carol's own request goes out at once; alice's queued one never does.
    m_session->seen.clear();
    saveSession(QStringLiteral("carol_erin"), 4);
    QVERIFY(m_session->chat().getUnreadMessage(QStringLiteral("carol_erin")));
    settle();
    // One entry proves both claims: carol's request was sent, and a leftover alice_dave request
    // would have added a second one.
    QCOMPARE(m_session->seen, QStringList {QStringLiteral("4529:carol_erin")});
    closeFiles();
    QCOMPARE(rowsInFile(carolPath()), QStringList());
    QStringList aliceRows;
    // Items 1 to 5 were stored before the switch and stay in alice's file; 6 to 10 appear in
    // neither file.
    for (int seq = 1; seq <= 5; ++seq)
        aliceRows << QStringLiteral("alice:%1:0:").arg(seq);
    QCOMPARE(rowsInFile(alicePath()), aliceRows);
    reopenAsAlice();
}

void TestIntakeAccounts::droppedPageFreesSlot_data()
{
    QTest::addColumn<bool>("pagesComeBack");
    QTest::newRow("alice's pages come back under carol") << true;
    QTest::newRow("alice's pages never come") << false;
}

void TestIntakeAccounts::droppedPageFreesSlot()
{
    QFETCH(bool, pagesComeBack);

    const QStringList aliceSessions {QStringLiteral("alice_b1"), QStringLiteral("alice_b2"),
                                     QStringLiteral("alice_b3"), QStringLiteral("alice_b4")};
    for (const QString &sessionId : aliceSessions) {
        saveSession(sessionId, 3);
        QVERIFY(m_session->chat().getUnreadMessage(sessionId));
    }
    settle();
    // Four requests are made, but only as many as the limit go out, so all slots are taken now. If
    // the limit is raised above four, the list of sessions has to grow with it, and this check
    // fails before at(i) below could run past the end.
    QCOMPARE(m_session->seen.size(), ChatDataMgr::kMaxUnreadRequests);
    m_session->seen.clear();

    // No drop of the connection: only the account changes.
    switchTo(QStringLiteral("carol"));
    QVERIFY(m_switched);
    if (pagesComeBack) {
        // The pages answer the first sessions of the list, which assumes that requests go out in
        // the order they were made.
        for (int i = 0; i < ChatDataMgr::kMaxUnreadRequests; ++i)
            postUnreadPage(aliceSessions.at(i), 1, 3);
        settle();
        QCOMPARE(m_session->seen, QStringList());
    }
    saveSession(QStringLiteral("carol_dave"), 3);
    QVERIFY(m_session->chat().getUnreadMessage(QStringLiteral("carol_dave")));
    settle();
    // With the slots still taken by alice's requests, this one would have to wait and seen would
    // be empty. It must go out at once whether or not her pages came back, so the switch itself
    // has to be enough to free them.
    QCOMPARE(m_session->seen, QStringList {QStringLiteral("4529:carol_dave")});

    closeFiles();
    QCOMPARE(rowsInFile(carolPath()), QStringList());
    QCOMPARE(rowsInFile(alicePath()), QStringList());
    reopenAsAlice();
}

// This variant creates a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestIntakeAccounts)

#include "tst_intakeaccounts.moc"
