/*
 * Checks that SessionManager acts as a cache in front of the session table: getSession() reads the
 * table on a miss and keeps what it finds, while value(), contains() and setSession() deal with
 * the cache alone. Each test starts with a fresh open store and a manager registered in the
 * store's context, which is where instance() finds it.
 */
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "store/DBSession.h"
#include "tests/support/TestStore.h"

#include <QtTest>

#include <memory>

class TestSessionManager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void contextInstance();
    void unknownSessionNotCached();
    void storedSessionCachedOnFirstRead();
    void setSessionReplacesCachedRecord();

private:
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_manager;
};

void TestSessionManager::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_manager = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_manager.get());
}

// The context belongs to the store, so the manager is withdrawn from it first, then destroyed, and
// the store goes last.
void TestSessionManager::cleanup()
{
    m_store->context().data()->setSessionManager(nullptr);
    m_manager.reset();
    m_store.reset();
}

void TestSessionManager::contextInstance()
{
    QCOMPARE(SessionManager::instance(), m_manager.get());
}

void TestSessionManager::unknownSessionNotCached()
{
    // A miss gives a default record with an empty id and leaves no entry behind, so a session
    // stored later can still be found.
    QCOMPARE(m_manager->getSession("alice_bob").sessionId, QString());
    QVERIFY(!m_manager->contains("alice_bob"));
    MessageSessionData session;
    session.sessionId = QStringLiteral("alice_bob");
    session.maxSeq = 4;
    m_manager->setSession("alice_bob", session);
    QVERIFY(m_manager->contains("alice_bob"));
    QCOMPARE(m_manager->getSession("alice_bob").maxSeq, qint64(4));
    // The empty id is never cached.
    m_manager->setSession(QString(), session);
    // The record itself still carries the id alice_bob, so it is the empty key that is refused.
    QVERIFY(!m_manager->contains(QString()));
}

void TestSessionManager::storedSessionCachedOnFirstRead()
{
    MessageSessionData stored;
    stored.sessionId = QStringLiteral("alice_bob");
    stored.localRead = parseSeqRegions("1-3");
    DBSession::saveSession(stored);
    QVERIFY(!m_manager->contains("alice_bob"));
    QCOMPARE(m_manager->value("alice_bob").sessionId, QString()); // value() never reads the table
    QCOMPARE(seqRegionsToString(m_manager->getSession("alice_bob").localRead), QStringLiteral("1-3"));
    QVERIFY(m_manager->contains("alice_bob"));
    // From now on the cache answers, whatever the table holds.
    DBSession::deleteSession("alice_bob");
    QCOMPARE(m_manager->getSession("alice_bob").sessionId, QStringLiteral("alice_bob"));
}

void TestSessionManager::setSessionReplacesCachedRecord()
{
    MessageSessionData session;
    session.sessionId = QStringLiteral("room1");
    session.maxSeq = 1;
    m_manager->setSession("room1", session);
    // The same record is changed and set again; a cache that kept its first entry would still
    // answer 1.
    session.maxSeq = 2;
    m_manager->setSession("room1", session);
    QCOMPARE(m_manager->value("room1").maxSeq, qint64(2));
    QCOMPARE(DBSession::getSession("room1").sessionId, QString()); // the cache writes nothing
}

QTEST_GUILESS_MAIN(TestSessionManager)
#include "tst_sessionmanager.moc"
