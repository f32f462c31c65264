/*
 * Tests two small pieces of stored state: the set of sessions with unread messages and the
 * account's last-time row. The save, delete and update calls are judged by what can be read back
 * afterwards and by the text in the store's log, where their errors show up. Most tests reopen the
 * store before the final read. The expected log texts are matched character by character,
 * full-width punctuation included.
 */
#include "store/DBLastTime.h"
#include "store/DBManager.h"
#include "store/DBUnreadSession.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {

// Takes the list by value and sorts the copy, so the tests do not depend on the order in which the
// ids are returned. Expected lists must be written in sorted order.
QStringList sorted(QList<QString> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Reads the row directly because getLastTime() answers "-1" both for an empty text and for a
// missing row. Here a missing row gives an invalid QVariant.
QVariant storedLastTime()
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT lastTime FROM last_time WHERE sessionId = 'all_session'"));
}

} // namespace

// The unread-session list and the account's last-time row.
class TestDBUnreadSession : public QObject
{
    Q_OBJECT
private slots:
    void batchSave_data();
    void batchSave();
    void singleSaveOfStoredIdIsLogged();
    void deleteAndClear();
    void failuresBeforeOpen();
    void lastTime_data();
    void lastTime();
    void lastTimeWithoutRow();
};

// An id that is repeated in the batch or already stored ends up in the table once, and the other
// ids of that batch are still saved.
void TestDBUnreadSession::batchSave_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("batch");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("new ids") << QStringList {} << QStringList {"a", "b'c", "c"} << QStringList {"a", "b'c", "c"};
    QTest::newRow("id twice") << QStringList {} << QStringList {"a", "b", "a"} << QStringList {"a", "b"};
    QTest::newRow("id stored") << QStringList {"b"} << QStringList {"a", "b", "c"} << QStringList {"a", "b", "c"};
    QTest::newRow("empty batch") << QStringList {"x"} << QStringList {} << QStringList {"x"};
}

// The log must hold no DBUnreadSession message: a batch passes over known ids silently, where a
// single save would report them.
void TestDBUnreadSession::batchSave()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, batch);
    QFETCH(QStringList, expected);
    TestStore store;
    QVERIFY(store.open());
    for (const QString &id : stored)
        DBUnreadSession::saveUnreadSession(id);
    DBUnreadSession::saveUnreadSessions(batch);
    QVERIFY(!store.log().contains(QStringLiteral("DBUnreadSession")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(sorted(DBUnreadSession::getUnreadSessions()), expected);
}

// The single save does not skip a stored id. The second insert hits the UNIQUE constraint and is
// logged, while the first row stays as it was.
void TestDBUnreadSession::singleSaveOfStoredIdIsLogged()
{
    TestStore store;
    QVERIFY(store.open());
    DBUnreadSession::saveUnreadSession(QStringLiteral("s'1"));
    DBUnreadSession::saveUnreadSession(QStringLiteral("s'1"));
    QVERIFY(store.log().contains(QStringLiteral(
        "DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=s'1，数据库错误:UNIQUE constraint failed")));
    QCOMPARE(DBUnreadSession::getUnreadSessions(), QList<QString> {QStringLiteral("s'1")});
}

// The ids "a" and "a'" differ only by the quote, so deleting the second shows that the whole id is
// compared. Deleting an unknown id leaves no trace in the log.
void TestDBUnreadSession::deleteAndClear()
{
    TestStore store;
    QVERIFY(store.open());
    DBUnreadSession::saveUnreadSessions({QStringLiteral("a"), QStringLiteral("a'"), QStringLiteral("b")});
    DBUnreadSession::deleteUnreadSession(QStringLiteral("a'"));
    DBUnreadSession::deleteUnreadSession(QStringLiteral("nothere"));
    QCOMPARE(sorted(DBUnreadSession::getUnreadSessions()), (QStringList {"a", "b"}));
    DBUnreadSession::clearUnreadSession();
    QVERIFY(!store.log().contains(QStringLiteral("DBUnreadSession")));
    store.close();
    QVERIFY(store.open());
    QVERIFY(DBUnreadSession::getUnreadSessions().isEmpty());
}

// Without an open database the reads fall back to an empty list and "-1", and each write leaves
// its own message in the log.
void TestDBUnreadSession::failuresBeforeOpen()
{
    TestStore store;
    QVERIFY(DBUnreadSession::getUnreadSessions().isEmpty());
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("-1"));
    DBUnreadSession::saveUnreadSession(QStringLiteral("a"));
    DBUnreadSession::deleteUnreadSession(QStringLiteral("a"));
    DBUnreadSession::clearUnreadSession();
    DBLastTime::updateLastTime(QStringLiteral("t"));
    const QString log = store.log();
    QVERIFY(log.contains(QStringLiteral("DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=a，数据库错误:")));
    QVERIFY(log.contains(QStringLiteral("DBUnreadSession::deleteUnreadSession(),ERROR:删除区间信息失败.sessionId=a，数据库错误:")));
    // This one message has an ASCII comma before its error text.
    QVERIFY(log.contains(QStringLiteral("DBUnreadSession::clearUnreadSession(),ERROR:清除区间信息失败.,数据库错误:")));
    QVERIFY(log.contains(QStringLiteral("DBLastTime::updateLastTime(),ERROR:更新时间信息失败.strLastTime=t，数据库错误:")));
}

// The value is stored as plain text and not parsed, so a number or a quote survives. An empty text
// reads back as "-1", the same answer as for no time at all.
void TestDBUnreadSession::lastTime_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("time") << "2024-01-02 03:04:05.678" << "2024-01-02 03:04:05.678";
    QTest::newRow("any text") << "1700000000000" << "1700000000000";
    QTest::newRow("quote") << "it's" << "it's";
    QTest::newRow("empty") << "" << "-1";
}

// Opening a new store already provides the row, so updateLastTime works at once without a save.
// However many updates follow, the table keeps one row.
void TestDBUnreadSession::lastTime()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("-1"));
    DBLastTime::updateLastTime(QStringLiteral("before"));
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("before"));
    DBLastTime::updateLastTime(written);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBLastTime::getLastTime(), read);
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM last_time")).toInt(), 1);
}

// Shows the split between the two writers: updateLastTime changes an existing row only, and
// saveLastTime inserts only.
void TestDBUnreadSession::lastTimeWithoutRow()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(TestStore::exec(DBManager::localDatabase(), QStringLiteral("DELETE FROM last_time")));
    // With the row gone the update matches nothing, which is no error: nothing is stored and
    // nothing is logged.
    DBLastTime::updateLastTime(QStringLiteral("t1"));
    QVERIFY(!storedLastTime().isValid());
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("-1"));
    QVERIFY(!store.log().contains(QStringLiteral("DBLastTime")));
    DBLastTime::saveLastTime(QStringLiteral("t2"));
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("t2"));
    // The row now exists, so this insert fails with a logged error and "t2" remains, also after
    // the reopen.
    DBLastTime::saveLastTime(QStringLiteral("t3"));
    QVERIFY(store.log().contains(QStringLiteral(
        "DBLastTime::saveLastTime(),ERROR:保存最后一次时间失败.strLastTime=t3，数据库错误:")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBLastTime::getLastTime(), QStringLiteral("t2"));
}

QTEST_GUILESS_MAIN(TestDBUnreadSession)
#include "tst_dbunreadsession.moc"
