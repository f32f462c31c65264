#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "core/MessageSessionData.h"
#include "core/ServerMessageData.h"
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "store/ThreadManager.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <memory>

using namespace PeerIds;

// One item of a page: sequence, envelope type, body kind, body, burn flag.
struct PageItem
{
    qint64 seq = 0;
    QString tp;
    int subtp = 1;
    QString body;
    bool burn = false;
};
Q_DECLARE_METATYPE(PageItem)
Q_DECLARE_METATYPE(QList<PageItem>)

namespace {

const QString kRequester = QStringLiteral("ChatDataMgr");
const QString kOwnUid = QStringLiteral("10001");
const QString kPeerSession = QStringLiteral("alice_bob");
const QString kAgentSession = QStringLiteral("KFCNL77_dave");
const QString kRoomSession = QStringLiteral("room1");

ServerMessageData serverItem(const QString &sessionId, const PageItem &entry)
{
    ServerMessageData data;
    data.sid = sessionId;
    data.ctr = QStringLiteral("bob");
    data.ctrNn = QStringLiteral("Bob");
    data.seq = entry.seq;
    data.mid = QStringLiteral("%1-%2").arg(sessionId).arg(entry.seq);
    data.tp = entry.tp;
    data.subtp = entry.subtp;
    data.bd = entry.body;
    data.bar = entry.burn;
    data.ct = 1714979289000 + entry.seq;
    return data;
}

PageItem text(qint64 seq, const QString &body = QStringLiteral("hello"))
{
    PageItem entry;
    entry.seq = seq;
    entry.body = body;
    return entry;
}

void deliverPage(const QString &sessionId, const QList<ServerMessageData> &page)
{
    EndpointEvents::deliver(4530, [&](BaseEvent &e, QDataStream &out) {
        out << true << sessionId << kRequester << e.ownCopy(page);
    });
    // The page's end (its slot, the sound, the burn notice) follows its
    // hand-overs, which go out once the worker has committed its rows.
    SaveWorker::settle();
}

void storeSession(const QString &id, qint64 maxSeq, const QString &recall = QString())
{
    MessageSessionData session;
    session.sessionId = id;
    session.maxSeq = maxSeq;
    session.recall = parseSeqRegions(recall);
    DBSession::saveSession(session);
}

// Per commit of the local store's connection, how many rows of the message
// table the transaction inserted (commits without such rows left out).
class InsertsPerCommit
{
public:
    explicit InsertsPerCommit(const QSqlDatabase &database)
    {
        const QVariant handle = database.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3 *const *>(handle.data());
        if (!m_db)
            return;
        sqlite3_update_hook(m_db, &InsertsPerCommit::onUpdate, this);
        sqlite3_commit_hook(m_db, &InsertsPerCommit::onCommit, this);
    }
    ~InsertsPerCommit()
    {
        if (!m_db)
            return;
        sqlite3_update_hook(m_db, nullptr, nullptr);
        sqlite3_commit_hook(m_db, nullptr, nullptr);
    }
    bool isValid() const { return m_db != nullptr; }
    QList<int> commits;

private:
    static void onUpdate(void *self, int op, const char *, const char *table, sqlite3_int64)
    {
        auto *counter = static_cast<InsertsPerCommit *>(self);
        if (op == SQLITE_INSERT && qstrcmp(table, "msgrecord") == 0)
            ++counter->m_open;
    }
    static int onCommit(void *self)
    {
        auto *counter = static_cast<InsertsPerCommit *>(self);
        if (counter->m_open > 0)
            counter->commits << counter->m_open;
        counter->m_open = 0;
        return 0;
    }

    sqlite3 *m_db = nullptr;
    int m_open = 0;
};

} // namespace

// Pages of unread messages as the server-side plug-in hands them back
// (event 4530 for the requester "ChatDataMgr"), onto real store files: what
// the chat view is told about the newest message, recalls, the new-message
// sound, unreadable items and how a page is written.
class TestUnreadPages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newestMessage_data();
    void newestMessage();
    void recalledItemBecomesNotice();
    void sound_data();
    void sound();
    void unreadableItemLeavesTheRest();
    void pageStoredInOneTransaction();
    void slotFreedOnlyAfterQueuedPageHandled();
    void droppedPageFreesItsSlot();

private:
    QStringList storedIds(const QString &condition = QStringLiteral("1")) const;

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<UnreadProbe> m_chat;
    RoomsProbe m_rooms;
    QList<MessageData> m_newest;   // messages of 4681 and 4777
    QList<qint64> m_counts;        // counts of 4681
};

void TestUnreadPages::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    CommonFun::setMyUid(kOwnUid);
    m_chat = std::make_unique<UnreadProbe>();
    m_chat->lastSessionReceived() = true;
    ChatDataMgr::setInstance(m_chat.get());
    m_rooms.known = true;
    m_rooms.setting = 1;
    MUParlix::setInstance(&m_rooms);
    m_newest.clear();
    m_counts.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    auto takeNewest = [this](BaseEvent &event, bool withCount) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        QString peer;
        qint64 address = 0;
        qint64 count = -1;
        in >> peer >> address;
        if (withCount)
            in >> count;
        if (const auto *message = BaseEvent::fromAddress<const MessageData>(address)) {
            m_newest << *message;
            if (withCount)
                m_counts << count;
        }
    };
    m_receiver->observers.insert(4681, [takeNewest](BaseEvent &event) { takeNewest(event, true); });
    m_receiver->observers.insert(4777, [takeNewest](BaseEvent &event) { takeNewest(event, false); });
}

void TestUnreadPages::cleanup()
{
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    m_chat.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

QStringList TestUnreadPages::storedIds(const QString &condition) const
{
    QStringList ids;
    const QList<QPair<QSqlDatabase, QString>> tables{{DBManager::localDatabase(), QStringLiteral("msgrecord")},
                                                     {DBManager::agentDatabase(), QStringLiteral("agentMessage")}};
    for (const auto &table : tables) {
        QSqlQuery query(table.first);
        query.exec(QStringLiteral("SELECT messageid FROM %1 WHERE %2 ORDER BY CAST(sequenceId AS INTEGER)")
                       .arg(table.second, condition));
        while (query.next())
            ids << query.value(0).toString();
    }
    return ids;
}

void TestUnreadPages::newestMessage_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QList<PageItem>>("items");
    QTest::addColumn<int>("event");          // 4681, 4777 or 0
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<qint64>("count");       // count of 4681
    QTest::addColumn<QString>("peer");       // of 4681/4777 and 4612
    QTest::addColumn<bool>("burn");          // 4612 expected

    const QString bob = QStringLiteral("bob@im.example.invalid");
    const QString room = QStringLiteral("room1@c.im.example.invalid");
    QTest::newRow("one-to-one page")
        << kPeerSession << QList<PageItem>{text(1), text(2, QStringLiteral("newest"))} << 4681 << kFE98
        << qint64(2) << bob << false;
    PageItem notice;
    notice.seq = 3;
    notice.tp = QStringLiteral("101");
    PageItem roomText = text(4, QStringLiteral("in the room"));
    roomText.tp = QStringLiteral("2");
    QTest::newRow("room notices are not counted")
        << kRoomSession << QList<PageItem>{notice, roomText} << 4681 << kFE98 << qint64(1) << room << false;
    QTest::newRow("agent session") << kAgentSession << QList<PageItem>{text(1), text(2)} << 4777 << k8F0D
                                   << qint64(-1) << QStringLiteral("dave@im.example.invalid") << false;
    PageItem burnt = text(6, QStringLiteral("gone soon"));
    burnt.burn = true;
    QTest::newRow("burn after reading") << kPeerSession << QList<PageItem>{text(5), burnt} << 4681 << kFE98
                                        << qint64(2) << bob << true;
    QTest::newRow("newest without summary: not shown, still stored")
        << kPeerSession << QList<PageItem>{text(7), text(8, QString())} << 0 << QString() << qint64(-1) << bob
        << false;
}

void TestUnreadPages::newestMessage()
{
    QFETCH(QString, sessionId);
    QFETCH(QList<PageItem>, items);
    QFETCH(int, event);
    QFETCH(QString, receiver);
    QFETCH(qint64, count);
    QFETCH(QString, peer);
    QFETCH(bool, burn);
    storeSession(sessionId, items.last().seq);
    QVERIFY(m_chat->getUnreadMessage(sessionId));
    QCOMPARE(m_chat->pendingCount(), 1);

    QList<ServerMessageData> page;
    for (const PageItem &entry : items)
        page << serverItem(sessionId, entry);
    deliverPage(sessionId, page);

    const QList<RecordedEvent> shown = m_receiver->eventsOf(4681) + m_receiver->eventsOf(4777);
    QCOMPARE(shown.size(), event == 0 ? 0 : 1);
    if (event != 0) {
        QCOMPARE(shown.first().msgId, event);
        QCOMPARE(shown.first().receiverId, receiver);
        QCOMPARE(m_newest.size(), 1);
        QCOMPARE(m_newest.first().msgId, page.last().mid);
        QCOMPARE(m_newest.first().peerJid, peer);
        QVERIFY(!m_newest.first().summary.isEmpty());
        if (event == 4681)
            QCOMPARE(m_counts, QList<qint64>{count});
    }
    const QList<RecordedEvent> burnEvents = m_receiver->eventsOf(4612);
    QCOMPARE(burnEvents.size(), burn ? 1 : 0);
    if (burn) {
        QCOMPARE(burnEvents.first().receiverId, kFE98);
        QCOMPARE(burnEvents.first().payload, QStringLiteral("[true, \"%1\"]").arg(peer));
    }
    QCOMPARE(m_chat->pendingCount(), 0);

    // Every message of the page went through the intake into the store.
    m_store->close();
    QVERIFY(m_store->open());
    const QStringList stored = storedIds();
    for (const ServerMessageData &item : page) {
        if (item.tp != QLatin1String("101"))
            QVERIFY2(stored.contains(item.mid), qPrintable(item.mid + " in " + stored.join(',')));
    }
}

void TestUnreadPages::recalledItemBecomesNotice()
{
    storeSession(kPeerSession, 3, QStringLiteral("2"));
    QVERIFY(m_chat->getUnreadMessage(kPeerSession));
    deliverPage(kPeerSession, {serverItem(kPeerSession, text(1)), serverItem(kPeerSession, text(2, "secret")),
                               serverItem(kPeerSession, text(3))});
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(storedIds(), (QStringList{"alice_bob-1", "alice_bob-2", "alice_bob-3"}));
    QCOMPARE(storedIds(QStringLiteral("message_type = 41")), QStringList{"alice_bob-2"});
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(),
                               QStringLiteral("SELECT content FROM msgrecord WHERE messageid = 'alice_bob-2'"))
                 .toString()
                 .contains(QLatin1String("secret")),
             false);
    QCOMPARE(m_chat->pendingCount(), 0);
}

void TestUnreadPages::sound_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("roomKnown");
    QTest::addColumn<int>("roomSetting");
    QTest::addColumn<int>("sounds");
    QTest::addColumn<bool>("flagAfter");
    QTest::addColumn<int>("roomAsks");   // 4438

    QTest::newRow("one-to-one") << kPeerSession << true << 1 << 1 << false << 0;
    QTest::newRow("known room, sound on") << kRoomSession << true << 1 << 1 << false << 0;
    QTest::newRow("known room, other setting") << kRoomSession << true << 2 << 0 << true << 0;
    QTest::newRow("unknown room asks for it") << kRoomSession << false << 1 << 0 << true << 1;
}

void TestUnreadPages::sound()
{
    QFETCH(QString, sessionId);
    QFETCH(bool, roomKnown);
    QFETCH(int, roomSetting);
    m_rooms.known = roomKnown;
    m_rooms.setting = roomSetting;
    m_receiver->layouts.insert(4438, QStringLiteral("text"));
    m_chat->playSound() = true;
    storeSession(sessionId, 1);
    QVERIFY(m_chat->getUnreadMessage(sessionId));
    PageItem entry = text(1);
    if (sessionId == kRoomSession)
        entry.tp = QStringLiteral("2");
    deliverPage(sessionId, {serverItem(sessionId, entry)});
    QTEST(m_chat->soundsPlayed, "sounds");
    QTEST(m_chat->playSound(), "flagAfter");
    QTEST(int(m_receiver->eventsOf(4438).size()), "roomAsks");
    QCOMPARE(m_chat->pendingCount(), 0);
}

// An item whose body has a member of the wrong kind does not take the page
// with it: the others are stored and the request's slot is given back.
void TestUnreadPages::unreadableItemLeavesTheRest()
{
    for (int n = 1; n <= 4; ++n)
        storeSession(QStringLiteral("alice_peer%1").arg(n), 3);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(m_chat->getUnreadMessage(QStringLiteral("alice_peer%1").arg(n)));
    QCOMPARE(m_chat->pendingCount(), 3);

    const QString session = QStringLiteral("alice_peer1");
    PageItem broken;
    broken.seq = 2;
    broken.tp = QStringLiteral("3");
    broken.subtp = 5;
    broken.body = QStringLiteral("{\"tp\":1,\"c\":{\"secret\":1}}");
    deliverPage(session, {serverItem(session, text(1)), serverItem(session, broken), serverItem(session, text(3))});

    // The fourth session was asked for: the slot came back.
    QStringList asked;
    for (const RecordedEvent &event : m_receiver->eventsOf(4529))
        asked << event.payload.section(QLatin1Char('"'), 1, 1);
    QCOMPARE(asked.size(), 4);
    QCOMPARE(asked.last(), QStringLiteral("alice_peer4"));
    QCOMPARE(m_chat->pendingCount(), 3);

    m_store->close();
    QVERIFY(m_store->open());
    const QStringList stored = storedIds();
    // The unreadable one keeps its place as a service message with its envelope.
    QCOMPARE(stored, (QStringList{"alice_peer1-1", "alice_peer1-2", "alice_peer1-3"}));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(),
                               QStringLiteral("SELECT message_type FROM msgrecord WHERE messageid = 'alice_peer1-2'"))
                 .toInt(),
             38);
    // The body is not written into the log.
    QVERIFY(!m_store->log().contains(QStringLiteral("secret")));
}

void TestUnreadPages::pageStoredInOneTransaction()
{
    storeSession(kPeerSession, 20);
    QVERIFY(m_chat->getUnreadMessage(kPeerSession));
    QList<ServerMessageData> page;
    for (qint64 seq = 1; seq <= 20; ++seq)
        page << serverItem(kPeerSession, text(seq, QStringLiteral("message %1").arg(seq)));
    const int groups = ThreadManager::groupsCommitted();
    InsertsPerCommit inserts(DBManager::localDatabase());
    QVERIFY(inserts.isValid());
    deliverPage(kPeerSession, page);
    SaveWorker::settle();
    // The save worker commits the page's rows together; the event thread's
    // connection writes none of them itself.
    QCOMPARE(ThreadManager::groupsCommitted() - groups, 1);
    QCOMPARE(inserts.commits, QList<int>{});

    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(storedIds().size(), 20);
}

// A page that arrives while the intake is handling another batch waits
// behind it; its slot comes back only once the page itself was handled.
void TestUnreadPages::slotFreedOnlyAfterQueuedPageHandled()
{
    for (int n = 1; n <= 4; ++n)
        storeSession(QStringLiteral("alice_peer%1").arg(n), 1);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(m_chat->getUnreadMessage(QStringLiteral("alice_peer%1").arg(n)));
    const QString session = QStringLiteral("alice_peer1");
    int requestsWhileQueued = -1;
    bool pageDelivered = false;
    m_receiver->answers.insert(4161, [&](BaseEvent &event) {
        PushedMessages::answerFlag(event, true);
        if (pageDelivered)
            return;
        pageDelivered = true;
        deliverPage(session, {serverItem(session, text(1, QStringLiteral("from the page")))});
        requestsWhileQueued = m_receiver->eventsOf(4529).size();
    });
    MessageData pushed;
    pushed.msgId = QStringLiteral("pushed-1");
    pushed.chatKind = 2;
    pushed.bodyKind = 1;
    pushed.body = QStringLiteral("pushed first");
    pushed.fromJid = QStringLiteral("carol@im.example.invalid");
    pushed.peerJid = pushed.fromJid;
    pushed.sequenceId = QStringLiteral("9");
    PushedMessages::send(pushed);

    QVERIFY(pageDelivered);
    QCOMPARE(requestsWhileQueued, 3);
    QCOMPARE(m_receiver->eventsOf(4529).size(), 4);
    QCOMPARE(m_chat->pendingCount(), 3);
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(storedIds(), (QStringList{"alice_peer1-1", "pushed-1"}));
}

// A page the state query turns away is not stored, and still gives its
// slot back.
void TestUnreadPages::droppedPageFreesItsSlot()
{
    for (int n = 1; n <= 4; ++n)
        storeSession(QStringLiteral("alice_peer%1").arg(n), 1);
    for (int n = 1; n <= 4; ++n)
        QVERIFY(m_chat->getUnreadMessage(QStringLiteral("alice_peer%1").arg(n)));
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, false); });
    const QString session = QStringLiteral("alice_peer2");
    deliverPage(session, {serverItem(session, text(1)), serverItem(session, text(2))});
    QCOMPARE(m_receiver->eventsOf(4529).size(), 4);
    QCOMPARE(m_chat->pendingCount(), 3);
    m_store->close();
    QVERIFY(m_store->open());
    QVERIFY(storedIds().isEmpty());
}

QTEST_GUILESS_MAIN(TestUnreadPages)
#include "tst_unreadpages.moc"
