#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/MessageSessionData.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

const QString kRequester = QStringLiteral("ChatDataMgr");
const QString kOwnUid = QStringLiteral("10001");

QString sessionOf(int n)
{
    return QStringLiteral("alice_peer%1").arg(n);
}

void storeSession(const QString &id, qint64 maxSeq, const QString &localRead = QString(), qint64 archSeq = 0)
{
    MessageSessionData session;
    session.sessionId = id;
    session.maxSeq = maxSeq;
    session.archSeq = archSeq;
    session.localRead = parseSeqRegions(localRead);
    DBSession::saveSession(session);
}

ServerMessageData item(const QString &sessionId, qint64 seq)
{
    ServerMessageData data;
    data.sid = sessionId;
    data.ctr = QStringLiteral("peer");
    data.seq = seq;
    data.mid = QStringLiteral("%1-%2").arg(sessionId).arg(seq);
    data.subtp = 1;
    data.bd = QStringLiteral("{\"text\":\"hi\"}");
    data.ct = 1714979289000;
    return data;
}

void deliverPage(const QString &sessionId, bool ok, const QList<ServerMessageData> &page)
{
    EndpointEvents::deliver(4530, [&](BaseEvent &e, QDataStream &out) {
        out << ok << sessionId << kRequester << e.ownCopy(page);
    });
    // The page's end (its slot, the sound, the burn notice) follows its
    // hand-overs, which go out once the worker has committed its rows.
    SaveWorker::settle();
}

void announceUnread(const QList<int> &sessions)
{
    QList<SessionNoticeData> items;
    for (int n : sessions) {
        SessionNoticeData notice;
        notice.accountId = kOwnUid;
        notice.sessionId = sessionOf(n);
        notice.maxSeq = 5;
        items << notice;
    }
    EndpointEvents::deliver(4773, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(items); });
}

} // namespace

class TestUnreadMessages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void request_data();
    void request();
    void fiveSessionsThreeAtOnce();
    void earlyDropsDoNotStall();
    void olderConnectionPagesFreeNothing();
    void failedAndEmptyPages();
    void soundOnceAfterSync();

private:
    QStringList requestedSessions();

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<UnreadProbe> m_chat;
    RoomsProbe m_rooms;
};

void TestUnreadMessages::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    CommonFun::setMyUid(kOwnUid);
    m_chat = std::make_unique<UnreadProbe>();
    ChatDataMgr::setInstance(m_chat.get());
    m_rooms.known = true;
    m_rooms.setting = 1;
    MUParlix::setInstance(&m_rooms);
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->layouts.insert(4438, QStringLiteral("text"));
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
}

void TestUnreadMessages::cleanup()
{
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    m_chat.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

QStringList TestUnreadMessages::requestedSessions()
{
    QCoreApplication::sendPostedEvents();
    QStringList sessions;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4529)
            sessions << event.payload.section(QLatin1Char('"'), 1, 1);
    }
    return sessions;
}

void TestUnreadMessages::request_data()
{
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<qint64>("archSeq");
    QTest::addColumn<QString>("localRead");
    QTest::addColumn<QString>("range");   // empty: nothing asked for

    QTest::newRow("read up to 40 of 45") << qint64(45) << qint64(0) << "1-40" << "41-45";
    QTest::newRow("nothing read") << qint64(45) << qint64(0) << "" << "1-45";
    QTest::newRow("all archived") << qint64(45) << qint64(45) << "1-10" << "";
    QTest::newRow("max 0, arch 0") << qint64(0) << qint64(0) << "" << "";
    QTest::newRow("max 0, arch 3") << qint64(0) << qint64(3) << "" << "";
    QTest::newRow("all read") << qint64(45) << qint64(0) << "1-45" << "";
}

void TestUnreadMessages::request()
{
    QFETCH(qint64, maxSeq);
    QFETCH(qint64, archSeq);
    QFETCH(QString, localRead);
    QFETCH(QString, range);
    storeSession(sessionOf(1), maxSeq, localRead, archSeq);
    QCOMPARE(m_chat->getUnreadMessage(sessionOf(1)), !range.isEmpty());
    QCoreApplication::sendPostedEvents();
    QList<RecordedEvent> posted;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4529)
            posted << event;
    }
    QCOMPARE(posted.size(), range.isEmpty() ? 0 : 1);
    if (!range.isEmpty()) {
        QCOMPARE(posted.first().receiverId, k5EE3);
        QVERIFY2(posted.first().payload.contains("[\"" + range + "\"]"), qPrintable(posted.first().payload));
        QVERIFY(posted.first().payload.endsWith("\"ChatDataMgr\"]"));
    }
}

void TestUnreadMessages::fiveSessionsThreeAtOnce()
{
    m_chat->lastSessionReceived() = true;
    announceUnread({1, 2, 3, 4, 5});
    QCOMPARE(requestedSessions(), (QStringList{sessionOf(1), sessionOf(2), sessionOf(3)}));
    QCOMPARE(m_chat->pending().size(), 2);

    deliverPage(sessionOf(2), true, {item(sessionOf(2), 1), item(sessionOf(2), 2)});
    QCOMPARE(requestedSessions().size(), 4);
    QCOMPARE(requestedSessions().last(), sessionOf(4));
    deliverPage(sessionOf(1), true, {item(sessionOf(1), 1)});
    QCOMPARE(requestedSessions().last(), sessionOf(5));
    QCOMPARE(m_chat->pendingCount(), 3);
    deliverPage(sessionOf(3), true, {item(sessionOf(3), 1)});
    deliverPage(sessionOf(4), true, {item(sessionOf(4), 1)});
    deliverPage(sessionOf(5), true, {item(sessionOf(5), 1)});
    QCOMPARE(requestedSessions().size(), 5);
    QCOMPARE(m_chat->pendingCount(), 0);
    QVERIFY(m_chat->pending().isEmpty());

    // Every page is stored; a repeated page adds nothing.
    deliverPage(sessionOf(1), true, {item(sessionOf(1), 1)});
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "SELECT COUNT(*) FROM msgrecord").toInt(), 6);
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "SELECT COUNT(DISTINCT messageid) FROM msgrecord").toInt(),
             6);
}

void TestUnreadMessages::earlyDropsDoNotStall()
{
    // Unread sessions announced before the first session list of the connection.
    announceUnread({1, 2, 3, 4, 5, 6});
    QCOMPARE(requestedSessions().size(), 3);
    for (int n = 1; n <= 3; ++n)
        deliverPage(sessionOf(n), true, {item(sessionOf(n), 1)});
    QCOMPARE(requestedSessions(),
             (QStringList{sessionOf(1), sessionOf(2), sessionOf(3), sessionOf(4), sessionOf(5), sessionOf(6)}));
    QCOMPARE(m_chat->pendingCount(), 3);
    QVERIFY(m_store->log().contains("m_bLastSessionReceived=false"));

    m_chat->lastSessionReceived() = true;
    for (int n = 4; n <= 6; ++n)
        deliverPage(sessionOf(n), true, {item(sessionOf(n), 1)});
    QCOMPARE(m_chat->pendingCount(), 0);
}

void TestUnreadMessages::olderConnectionPagesFreeNothing()
{
    m_chat->lastSessionReceived() = true;
    announceUnread({1, 2, 3, 4});
    m_chat->onConnectStatusChanged(false);
    QCOMPARE(m_chat->pendingCount(), 0);
    QVERIFY(m_chat->pending().isEmpty());

    storeSession(sessionOf(7), 5);
    storeSession(sessionOf(8), 5);
    storeSession(sessionOf(9), 5);
    storeSession(sessionOf(10), 5);
    for (int n = 7; n <= 10; ++n)
        QVERIFY(m_chat->getUnreadMessage(sessionOf(n)));
    QCOMPARE(requestedSessions().size(), 6);
    QCOMPARE(m_chat->pendingCount(), 3);
    // Pages of the requests from before the loss, before and after the next
    // session list: no slot is freed, nothing more is asked for.
    deliverPage(sessionOf(1), true, {item(sessionOf(1), 1)});
    m_chat->lastSessionReceived() = true;
    deliverPage(sessionOf(2), false, {});
    QCOMPARE(m_chat->pendingCount(), 3);
    QCOMPARE(requestedSessions().size(), 6);
    deliverPage(sessionOf(8), true, {item(sessionOf(8), 1)});
    QCOMPARE(requestedSessions().last(), sessionOf(10));
}

void TestUnreadMessages::failedAndEmptyPages()
{
    m_chat->lastSessionReceived() = true;
    storeSession(QStringLiteral("room1"), 5);
    storeSession(sessionOf(1), 5);
    storeSession(sessionOf(2), 5);
    storeSession(sessionOf(3), 5);
    QVERIFY(m_chat->getUnreadMessage(QStringLiteral("room1")));
    QVERIFY(m_chat->getUnreadMessage(sessionOf(1)));
    QVERIFY(m_chat->getUnreadMessage(sessionOf(2)));
    QVERIFY(m_chat->getUnreadMessage(sessionOf(3)));
    deliverPage(sessionOf(1), false, {});
    QCOMPARE(requestedSessions().last(), sessionOf(3));
    QVERIFY(m_store->log().contains("拉取未读消息出错"));
    deliverPage(QStringLiteral("room1"), true, {});
    QCoreApplication::sendPostedEvents();
    int roomAsks = 0;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4438)
            ++roomAsks;
    }
    QCOMPARE(roomAsks, 1);
    QCOMPARE(m_chat->pendingCount(), 2);
}

void TestUnreadMessages::soundOnceAfterSync()
{
    m_chat->lastSessionReceived() = true;
    m_chat->playSound() = true;
    announceUnread({1, 2});
    deliverPage(sessionOf(1), true, {item(sessionOf(1), 1)});
    deliverPage(sessionOf(2), true, {item(sessionOf(2), 1)});
    QCOMPARE(m_chat->soundsPlayed, 1);
    QVERIFY(!m_chat->playSound());
}

QTEST_GUILESS_MAIN(TestUnreadMessages)
#include "tst_unreadmessages.moc"
