/*
 * Pins down how DBAccess treats its callers' statements: exact binding of values, columns read by
 * name, the wording and number of log lines, batches that roll back as a whole, and the difference
 * between refusal, failure and damage. The tests run on SQLite files under a TestStore, and many
 * insert into message_unread_session, whose unique sessionId gives a refusal on demand. Several
 * close and reopen the store before they count, so the count comes from what reached the file.
 * Where a DBAccess sits in an inner block, it is gone before its store or connection closes.
 */
#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/DBLastTime.h"
#include "store/DBManager.h"
#include "store/StoreDamage.h"
#include "tests/support/PageDamage.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {
// The same id inserted twice breaks the table's UNIQUE constraint, which is how these tests
// provoke a refused item.
const QString kInsertItem = QStringLiteral("INSERT INTO message_unread_session(sessionId) VALUES(?)");
const QString kItemCount = QStringLiteral("SELECT count(*) FROM message_unread_session");

// Makes one binding list per id, each with a single value, to match the one placeholder in
// kInsertItem.
QList<QVariantList> rows(const QStringList &ids)
{
    QList<QVariantList> list;
    for (const QString &id : ids)
        list.append(QVariantList {id});
    return list;
}
} // namespace

// The statement runner every data-access class uses.
class TestDBAccess : public QObject
{
    Q_OBJECT
private slots:
    void boundTextsStoredExactly_data();
    void boundTextsStoredExactly();
    void nullsAndColumnsByName();
    void failedStatementLogLine();
    void failureBeforeOpenIsLogged();
    void lastTimeSaveLogsDuplicate();
    void batchSkipsRefusedItems();
    void batchStopsAndRollsBackOnFailure();
    void batchRollsBackFailedCommit();
    void errorClasses();
    void writeStatements_data();
    void writeStatements();
    void writeEndsReadsOfItsObject();
    void silentWriteFailureLogged();
    void damageNoted();
    void stepMeetingDamageEndsRead();
};

void TestDBAccess::boundTextsStoredExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << "it's";
    QTest::newRow("sql") << "x'); DROP TABLE msgrecord; --";
    QTest::newRow("wildcards and quotes") << "%_\"\\";
    QTest::newRow("chinese") << "消息 ‘引号’";
    QTest::newRow("long") << QString(5000, QLatin1Char('q'));
}

// The value goes into two columns: content is used to find the row again, extension3 to read it
// back. So the text must survive both as a search value and as a result.
void TestDBAccess::boundTextsStoredExactly()
{
    QFETCH(QString, value);
    TestStore store;
    QVERIFY(store.open());
    {
        DBAccess db;
        QVERIFY(db.exec(QStringLiteral("INSERT INTO msgrecord(id, content, extension3) VALUES(?, ?, ?)"),
                        {QStringLiteral("1"), value, value}));
        QCOMPARE(db.numRowsAffected(), 1);
    }
    // After the reopen the row can only come from the file, which proves that the insert was
    // committed.
    store.close();
    QVERIFY(store.open());
    DBAccess db;
    QVERIFY(db.exec(QStringLiteral("SELECT id, extension3 FROM msgrecord WHERE content = ?"), {value}));
    QVERIFY(db.next());
    QCOMPARE(db.text(QStringLiteral("extension3")), value);
    QVERIFY(!db.next());
    // Matters for the "sql" row, whose text would drop this table if it were pasted into the
    // statement and not bound.
    QVERIFY(DBManager::isTableExist(QStringLiteral("msgrecord")));
}

void TestDBAccess::nullsAndColumnsByName()
{
    TestStore store;
    QVERIFY(store.open());
    DBAccess db;
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold; a detour through
    // double would give back 9007199254740992.
    QVERIFY(db.exec(QStringLiteral("INSERT INTO msgrecord(id, content, readed, sequenceId, atlist) VALUES(?, ?, ?, ?, ?)"),
                    {QStringLiteral("1"), QString(), 3, Q_INT64_C(9007199254740993), QVariant()}));
    // A null QString is stored as the empty text; QVariant() as NULL.
    QCOMPARE(TestStore::scalar(db.database(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE content = ''")).toInt(), 1);
    QCOMPARE(TestStore::scalar(db.database(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE atlist IS NULL")).toInt(), 1);
    QVERIFY(db.exec(QStringLiteral("SELECT sequenceId, readed, atlist, message_type FROM msgrecord WHERE id = ?"),
                    {QStringLiteral("1")}));
    QVERIFY(db.next());
    QCOMPARE(db.int64(QStringLiteral("sequenceId")), Q_INT64_C(9007199254740993));
    QCOMPARE(db.integer(QStringLiteral("readed")), 3);
    // NULL reads back as an empty text, so through text() it cannot be told from a stored empty
    // string.
    QCOMPARE(db.text(QStringLiteral("atlist")), QString());
    // The insert did not name this column, and it still reads as 0.
    QCOMPARE(db.integer(QStringLiteral("message_type")), 0);
    // An unknown column name gives an invalid QVariant; a caller who misspells a name gets no
    // other sign here.
    QVERIFY(!db.value(QStringLiteral("nosuchcolumn")).isValid());
}

void TestDBAccess::failedStatementLogLine()
{
    TestStore store;
    QVERIFY(store.open());
    DBAccess db;
    const QString id = QStringLiteral("s'1");
    QVERIFY(db.exec(kInsertItem, {id}, DB_ERROR_LOG("DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=", id)));
    // The second insert of the same id is the one that fails; the first succeeded with the same
    // log argument and must leave no line.
    QVERIFY(!db.exec(kInsertItem, {id}, DB_ERROR_LOG("DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=", id)));
    QVERIFY(!db.exec(QStringLiteral("DELETE FROM nosuchtable"), {},
                     DB_ERROR_LOG_ASCII("DBUnreadSession::clearUnreadSession(),ERROR:清除区间信息失败.")));
    const QString log = store.log();
    QVERIFY2(log.contains(QStringLiteral("DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=s'1，数据库错误:"
                                         "UNIQUE constraint failed: message_unread_session.sessionId Unable to fetch row")),
             qPrintable(log));
    // The line made with DB_ERROR_LOG_ASCII has a plain comma before the database error, while the
    // one made with DB_ERROR_LOG has a full-width one. Searches through the log depend on that
    // difference.
    QVERIFY(log.contains(QStringLiteral("DBUnreadSession::clearUnreadSession(),ERROR:清除区间信息失败.,数据库错误:"
                                        "no such table: nosuchtable")));
    QVERIFY(log.contains(QStringLiteral("ERROR")));
    // The line also names the source file of the call, here this test.
    QVERIFY(log.contains(QStringLiteral("tst_dbaccess.cpp:")));
    // Two failures, two lines.
    QCOMPARE(log.count(QStringLiteral("数据库错误")), 2);
}

void TestDBAccess::failureBeforeOpenIsLogged()
{
    // The store is created but not opened, so both statements run without a database connection
    // behind them.
    TestStore store;
    DBAccess db;
    QVERIFY(!db.exec(kInsertItem, {QStringLiteral("a")}, DB_ERROR_LOG("DBX::op(),ERROR:失败.key=", QStringLiteral("a"))));
    QVERIFY(!db.execBatch(kInsertItem, rows({QStringLiteral("a")}), DB_ERROR_LOG("DBX::batch(),ERROR:失败.")));
    const QString log = store.log();
    // The text stands twice because QSqlError::text() joins the database's message and the
    // driver's, and here both are the same.
    QVERIFY(log.contains(QStringLiteral("DBX::op(),ERROR:失败.key=a，数据库错误:Driver not loaded Driver not loaded")));
    QVERIFY(log.contains(QStringLiteral("DBX::batch(),ERROR:失败.，数据库错误:")));
}

void TestDBAccess::lastTimeSaveLogsDuplicate()
{
    TestStore store;
    QVERIFY(store.open());
    // This save fails although the store has only just been opened. The one further down succeeds
    // once last_time has been emptied, so it is an existing row that stands in the way.
    DBLastTime::saveLastTime(QStringLiteral("2024-01-02 03:04:05"));
    QVERIFY(store.log().contains(QStringLiteral(
        "DBLastTime::saveLastTime(),ERROR:保存最后一次时间失败.strLastTime=2024-01-02 03:04:05，数据库错误:")));
    QVERIFY(TestStore::exec(DBManager::localDatabase(), QStringLiteral("DELETE FROM last_time")));
    DBLastTime::saveLastTime(QStringLiteral("t1"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(),
                               QStringLiteral("SELECT lastTime FROM last_time WHERE sessionId = 'all_session'")).toString(),
             QStringLiteral("t1"));
}

void TestDBAccess::batchSkipsRefusedItems()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(TestStore::exec(DBManager::localDatabase(), kInsertItem, {QStringLiteral("old")}));
    {
        DBAccess db;
        // Of a, old, b, a, the batch stores the first a and b. "old" is already in the table and
        // the second a repeats the first, so both are passed over and the batch still counts as a
        // success. With "old" that makes the 3 rows counted at the end.
        QVERIFY(db.execBatch(kInsertItem, rows({QStringLiteral("a"), QStringLiteral("old"), QStringLiteral("b"),
                                                QStringLiteral("a")}),
                             DB_ERROR_LOG("DBUnreadSession::saveUnreadSessions(),ERROR:")));
        // An empty batch succeeds as well.
        QVERIFY(db.execBatch(kInsertItem, {}, DB_ERROR_LOG("DBUnreadSession::saveUnreadSessions(),ERROR:")));
    }
    // Refused items leave no trace in the log; only a batch that really fails writes its line.
    QVERIFY(!store.log().contains(QStringLiteral("saveUnreadSessions")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), kItemCount).toInt(), 3);
}

void TestDBAccess::batchStopsAndRollsBackOnFailure()
{
    TestStore store;
    QVERIFY(store.open());
    // json() fails on a malformed text with an error that is no constraint.
    const QString insert = QStringLiteral("INSERT INTO message_unread_session(sessionId) VALUES(json(?))");
    {
        DBAccess db;
        // The first text is valid JSON and goes in, the second fails, and the third is not to be
        // stored either. Unlike a refused duplicate, this error ends the batch.
        QVERIFY(!db.execBatch(insert, rows({QStringLiteral("\"a\""), QStringLiteral("{bad"), QStringLiteral("\"c\"")}),
                              DB_ERROR_LOG("DBX::saveAll(),ERROR:批量保存失败.")));
    }
    QVERIFY(store.log().contains(QStringLiteral("DBX::saveAll(),ERROR:批量保存失败.，数据库错误:malformed JSON")));
    // 0 and not 1: the row for the first text was inserted before the error and has been rolled
    // back.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), kItemCount).toInt(), 0);
    // The connection is usable afterwards, with no transaction left open.
    QVERIFY(DBAccess().exec(kInsertItem, {QStringLiteral("after")}));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), kItemCount).toInt(), 1);
}

void TestDBAccess::batchRollsBackFailedCommit()
{
    TestStore store;
    QVERIFY(store.open());
    // foreign_keys applies to a single connection, so it is switched on through the local one,
    // which the batch below uses as well.
    const QSqlDatabase local = DBManager::localDatabase();
    // A deferred foreign key is checked only by the commit.
    QVERIFY(TestStore::exec(local, QStringLiteral("PRAGMA foreign_keys = ON")));
    QVERIFY(TestStore::exec(local, QStringLiteral("CREATE TABLE parent(id TEXT PRIMARY KEY)")));
    QVERIFY(TestStore::exec(local, QStringLiteral("CREATE TABLE child(id TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")));
    {
        DBAccess db;
        // The insert itself succeeds, since the missing parent is looked for only at the commit.
        // SQLite keeps the transaction open after such a failed commit, so the batch has to roll
        // it back itself.
        QVERIFY(!db.execBatch(QStringLiteral("INSERT INTO child(id) VALUES(?)"), rows({QStringLiteral("orphan")}),
                              DB_ERROR_LOG("DBX::commitAll(),ERROR:提交失败.")));
    }
    QVERIFY(store.log().contains(QStringLiteral("DBX::commitAll(),ERROR:提交失败.，数据库错误:FOREIGN KEY constraint failed")));
    QCOMPARE(TestStore::scalar(local, QStringLiteral("SELECT count(*) FROM child")).toInt(), 0);
    // Shows that the failed commit left no transaction that blocks later writes.
    QVERIFY(DBAccess().exec(kInsertItem, {QStringLiteral("after")}));
}

void TestDBAccess::errorClasses()
{
    TestStore store;
    QVERIFY(store.open());
    DBAccess db;
    QVERIFY(db.exec(kInsertItem, {QStringLiteral("k")}));
    // A broken constraint is ItemRefused, which a batch may skip; the missing table below is
    // ItemFailed, which ends it.
    QCOMPARE(db.execItem(kInsertItem, {QStringLiteral("k")}), DBAccess::ItemRefused);
    QVERIFY(DBAccess::isConstraintError(db.lastError()));
    QVERIFY(!DBAccess::isCorruptError(db.lastError()));
    QCOMPARE(db.execItem(QStringLiteral("SELECT * FROM nosuchtable"), {}), DBAccess::ItemFailed);
    QVERIFY(!DBAccess::isConstraintError(db.lastError()));
    // The same object goes on working after a refusal and a failure.
    QCOMPARE(db.execItem(kInsertItem, {QStringLiteral("k2")}), DBAccess::ItemDone);
}

// The first word decides, in either case and after leading blanks; UPDATE inside the literal of
// the select must not count. The word must also end there, so UPDATED is no write.
// silentWriteFailureLogged() shows the same division: a failed UPDATE is logged, a failed SELECT
// or CREATE is not.
void TestDBAccess::writeStatements_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("write");
    QTest::newRow("insert") << "INSERT INTO t(a) VALUES(?)" << true;
    QTest::newRow("insert or replace, lower case, blanks") << "  insert or replace into t(a) VALUES(?)" << true;
    QTest::newRow("update") << "UPDATE t SET a = ?" << true;
    QTest::newRow("delete") << "DELETE FROM t" << true;
    QTest::newRow("replace") << "REPLACE INTO t(a) VALUES(1)" << true;
    QTest::newRow("select") << "SELECT a FROM t WHERE a = 'UPDATE'" << false;
    QTest::newRow("schema") << "CREATE TABLE t(a)" << false;
    QTest::newRow("pragma") << "PRAGMA quick_check" << false;
    QTest::newRow("name beginning with a keyword") << "UPDATED" << false;
}

void TestDBAccess::writeStatements()
{
    QFETCH(QString, sql);
    QFETCH(bool, write);
    QCOMPARE(DBAccess::isWriteStatement(sql), write);
}

void TestDBAccess::writeEndsReadsOfItsObject()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBAccess().execBatch(kInsertItem, rows({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
                                 DB_ERROR_LOG("fill")));
    QSqlDatabase other = store.openOtherConnection(QStringLiteral("other"));
    QVERIFY(other.isOpen());
    {
        DBAccess db;
        QVERIFY(db.exec(QStringLiteral("SELECT sessionId FROM message_unread_session ORDER BY sessionId")));
        // Only the first of three rows is fetched, so the read is still under way when the same
        // object starts to write.
        QVERIFY(db.next());
        QCOMPARE(db.text(QStringLiteral("sessionId")), QStringLiteral("a"));
        QVERIFY(db.exec(kInsertItem, {QStringLiteral("d")}));
        // The write ended the read, and its shared lock with it: another
        // connection commits at once instead of waiting for this object.
        QVERIFY(TestStore::exec(other, kInsertItem, {QStringLiteral("e")}));
    }
    TestStore::closeConnection(other);
    store.close();
    QVERIFY(store.open());
    // Three from the batch, d from the reading object and e from the other connection make 5.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), kItemCount).toInt(), 5);
}

void TestDBAccess::silentWriteFailureLogged()
{
    TestStore store;
    QVERIFY(store.open());
    DBAccess db;
    QVERIFY(db.exec(kInsertItem, {QStringLiteral("k")}));
    // Refused by a constraint: the caller's result, no line.
    QVERIFY(!db.exec(kInsertItem, {QStringLiteral("k")}));
    // The text is malformed, which is no constraint error, and the caller passed no log line. In
    // that case exec() writes one of its own with the statement in it.
    QVERIFY(!db.exec(QStringLiteral("UPDATE message_unread_session SET sessionId = json(?)"), {QStringLiteral("{bad")}));
    // Reads and schema statements stay silent.
    QVERIFY(!db.exec(QStringLiteral("SELECT * FROM nosuchtable")));
    QVERIFY(!db.exec(QStringLiteral("CREATE TABLE message_unread_session(a)")));
    const QString log = store.log();
    QVERIFY2(log.contains(QStringLiteral("DBAccess::exec(),ERROR:写入失败.sql=UPDATE message_unread_session SET "
                                         "sessionId = json(?)，数据库错误:malformed JSON")),
             qPrintable(log));
    // Four statements failed: the repeated insert, the update, the select and the create. Only the
    // update leaves a line.
    QCOMPARE(log.count(QStringLiteral("数据库错误")), 1);
}

void TestDBAccess::damageNoted()
{
    TestStore store;
    // The store is never opened in this test, so the folder for the file has to be made by hand.
    QVERIFY(QDir().mkpath(store.accountFolder()));
    QFile junk(store.localPath());
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'j'));
    junk.close();
    QSqlDatabase other = store.openOtherConnection(QStringLiteral("junk"));
    // Opening succeeds even on junk, because SQLite does not read the file's header until the
    // first statement needs it.
    QVERIFY(other.isOpen());
    {
        DBAccess db(other);
        QVERIFY(!db.exec(QStringLiteral("SELECT 1 FROM sqlite_master")));
        QVERIFY(DBAccess::isCorruptError(db.lastError()));
        QVERIFY(DBAccess::isCorruptError(db.damageError()));
        // Whatever error this second statement leaves in lastError(), damageError() must go on
        // reporting the damage met first.
        QVERIFY(!db.exec(QStringLiteral("SELECT nosuchfunction()")));
        QVERIFY(DBAccess::isCorruptError(db.damageError()));
        // The noted damage belongs to the object that met it: a new DBAccess on the same
        // connection starts without one.
        DBAccess fresh(other);
        QVERIFY(!fresh.damageError().isValid());
    }
    // What ConnectionCache keeps under this name is released before the connection closes, and the
    // DBAccess objects have already ended with the block.
    ConnectionCache::release(other.connectionName());
    TestStore::closeConnection(other);
}

// A step after the first row that meets a garbage page ends the rows as a
// failure: eachRow() tells it from their end, the file is marked.
void TestDBAccess::stepMeetingDamageEndsRead()
{
    TestStore store;
    QVERIFY(QDir().mkpath(store.accountFolder()));
    QStringList statements {QStringLiteral("CREATE TABLE rows(id INTEGER PRIMARY KEY, text TEXT)")};
    // 200 rows of 400 characters spread over many leaves, so rows can be read on the pages before
    // the garbage one.
    for (int i = 1; i <= 200; ++i)
        statements << QStringLiteral("INSERT INTO rows(text) VALUES('%1')").arg(QString(400, QLatin1Char('r')));
    QVERIFY(TestStore::buildFile(store.localPath(), statements));
    const QString path = QFileInfo(store.localPath()).absoluteFilePath();
    QVERIFY(PageDamage::overwrite(path, PageDamage::middleLeaf(path, QStringLiteral("rows"))));
    QSqlDatabase other = store.openOtherConnection(QStringLiteral("steps"));
    QVERIFY(other.isOpen());
    {
        DBAccess db(other);
        QVERIFY(db.exec(QStringLiteral("SELECT id FROM rows ORDER BY id")));
        int read = 0;
        QVERIFY(!db.eachRow([&] { ++read; }));
        // More than 0 shows that the read began on sound pages, fewer than 200 that it stopped at
        // the damage.
        QVERIFY(read > 0 && read < 200);
        QVERIFY(db.readFailed());
        QVERIFY(DBAccess::isCorruptError(db.lastError()));
        QVERIFY(DBAccess::isCorruptError(db.damageError()));
        QVERIFY(StoreDamage::isDamaged(path));
        // Refused from now on, before any step.
        QVERIFY(!db.exec(QStringLiteral("SELECT id FROM rows")));
        // After a refused statement eachRow() also returns false, so the lack of rows cannot be
        // mistaken for an empty table.
        QVERIFY(!db.eachRow([] {}));
    }
    ConnectionCache::release(other.connectionName());
    TestStore::closeConnection(other);
}

QTEST_GUILESS_MAIN(TestDBAccess)
#include "tst_dbaccess.moc"
