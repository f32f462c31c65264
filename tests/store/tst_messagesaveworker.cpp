#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageSaveConnection.h"
#include "store/ThreadManager.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QThread>
#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
constexpr int kWaitMs = 10000;

// Row ids of a database file in insert order, read on a connection of its own.
QStringList idsInFile(const QString &path)
{
    return TestStore::rowsInFile(path, QStringLiteral("SELECT id FROM msgrecord ORDER BY rowid"));
}

QStringList storedIds()
{
    QStringList ids;
    QSqlQuery query(DBManager::localDatabase());
    query.exec(QStringLiteral("SELECT id FROM msgrecord ORDER BY rowid"));
    while (query.next())
        ids.append(query.value(0).toString());
    return ids;
}

ThreadManager *worker()
{
    return ThreadManager::instance();
}

} // namespace

// The message-save worker: its own thread and connection, order, object
// lifetimes, stop and restart, account switches. Runs with fatal Qt warnings,
// so any cross-thread misuse ends the test.
class TestMessageSaveWorker : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void firstHandOverStartsThread();
    void savesInOrderOnOwnConnection();
    void objectsReturnAndAreDeletedOnMainThread();
    void failedInsertIsLoggedAndObjectDeleted();
    void boxAndLatestHandOversStoreNothing();
    void argumentsAreCopied();
    void storedMeanwhileIsNotStoredTwice();
    void stopSavesPendingAndRestarts();
    void stopNeverStartsThread();
    void followsAccountSwitch();
    void stopsWhenApplicationQuits();
    void closedDatabaseStoresNothing();
    void failedRowWrittenAgainOnlyIntoItsFile_data();
    void failedRowWrittenAgainOnlyIntoItsFile();
};

void TestMessageSaveWorker::cleanup()
{
    worker()->stop();
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
}

void TestMessageSaveWorker::firstHandOverStartsThread()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(!worker()->isRunning());
    QSignalSpy started(worker()->workerThread(), &QThread::started);
    worker()->messagesSaved(kOwn, common("a", 0, 1));
    QVERIFY(worker()->isRunning());
    worker()->messagesSaved(kOwn, common("b", 0, 2));
    QTRY_COMPARE_WITH_TIMEOUT(storedIds().size(), 2, kWaitMs);
    QCOMPARE(started.count(), 1);
}

void TestMessageSaveWorker::savesInOrderOnOwnConnection()
{
    TestStore store;
    QVERIFY(store.open());
    QStringList handedOver;
    for (int i = 0; i < 50; ++i) {
        handedOver.append(QStringLiteral("r%1").arg(i, 2, 10, QLatin1Char('0')));
        worker()->messagesSaved(kOwn, full(handedOver.last(), i % 5, 100 - i));
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedIds().size(), handedOver.size(), kWaitMs);
    QCOMPARE(storedIds(), handedOver);
    QVERIFY(QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
    const QString log = store.log();
    QCOMPARE(log.count("entry ThreadObject::slot_msgsSaved( const QString &myjid,const DBMessageSave &msgdata )"), 50);
    QCOMPARE(log.count("exit ThreadManager::messagesSaved( const QString &myjid,const DBMessageSave &msgdata )"), 50);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(fields(DBMessage::getMessageById("r07")),
             fields(keepKindFields(full("r07", 2, 93), {"locationLink", "locationAddress"})));
}

void TestMessageSaveWorker::objectsReturnAndAreDeletedOnMainThread()
{
    TestStore store;
    QVERIFY(store.open());
    QElapsedTimer clock;
    clock.start();
    worker()->messageboxSaved(kOwn, "room@muc", MessageData());
    // The object's timeout passes on the worker thread while the main thread
    // processes nothing; its deletion waits for the main thread.
    QTest::qSleep(300);
    QCOMPARE(worker()->pendingObjects(), 1);
    // Keep the worker busy with a second object's insert: the file is locked.
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "BEGIN EXCLUSIVE"));
    worker()->messagesSaved(kOwn, common("blocked", 0, 1));
    QCOMPARE(worker()->pendingObjects(), 2);
    // The first object goes while the worker still waits for the lock.
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 1, 2000);
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "COMMIT"));
    QTRY_COMPARE_WITH_TIMEOUT(storedIds(), QStringList {"blocked"}, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);

    // Each object stays about 100 ms after its slot ran.
    clock.restart();
    worker()->latestMsgsSaved(kOwn, "bob@x", MessageData(), "text");
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QVERIFY2(clock.elapsed() >= 90, qPrintable(QString::number(clock.elapsed())));
}

void TestMessageSaveWorker::failedInsertIsLoggedAndObjectDeleted()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, common("same", 0, 1)));
    DBMessageSave clash = common("same", 0, 2);
    clash.messageid = "clash-id";
    worker()->messagesSaved(kOwn, clash);
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QVERIFY(store.log().contains("ERROR:保存消息失败.msgid=clash-id，数据库错误:UNIQUE constraint failed"));
    QCOMPARE(storedIds(), QStringList {"same"});
}

void TestMessageSaveWorker::boxAndLatestHandOversStoreNothing()
{
    TestStore store;
    QVERIFY(store.open());
    MessageData message;
    message.setMsgId("m1");
    worker()->messageboxSaved(kOwn, "room@muc", message);
    worker()->latestMsgsSaved(kOwn, "bob@x", message, "summary");
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QVERIFY(storedIds().isEmpty());
    const QString log = store.log();
    for (const char *line :
         {"entry ThreadManager::messageboxSaved( const QString &myjid,const QString &roomjid,const MessageData "
          "&savedata )",
          "exit ThreadObject::slot_msgboxSaved( const QString &myjid,const QString &roomjid,const MessageData "
          "&savedata )",
          "entry ThreadObject::slot_latestMsgsSaved( const QString &myjid,const QString &frdjid,const MessageData "
          "&_data,const QString &msgcontent )",
          "exit ThreadManager::latestMsgsSaved( const QString &myjid,const QString &frdjid,const MessageData "
          "&_data,const QString &msgcontent )"})
        QVERIFY2(log.contains(QString::fromUtf8(line)), line);
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
}

void TestMessageSaveWorker::argumentsAreCopied()
{
    TestStore store;
    QVERIFY(store.open());
    {
        DBMessageSave record = common("copy", 0, 1);
        worker()->messagesSaved(kOwn, record);
        record.content = "changed";
        record.id = "changed";
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedIds(), QStringList {"copy"}, kWaitMs);
    QCOMPARE(DBMessage::getMessageById("copy").content, QStringLiteral("content copy"));
}

void TestMessageSaveWorker::storedMeanwhileIsNotStoredTwice()
{
    TestStore store;
    QVERIFY(store.open());
    // The worker waits for the lock while another connection stores the
    // same message (another row id). (The event thread's own operations
    // wait for the worker first.)
    QSqlDatabase other = store.openOtherConnection(QStringLiteral("other"));
    QVERIFY(TestStore::exec(other, "BEGIN EXCLUSIVE"));
    QSignalSpy reports(worker(), &ThreadManager::messageStored);
    const DBMessageSave record = common("worker-row", 0, 1);
    worker()->messagesSaved(kOwn, record);
    QVERIFY(TestStore::exec(other,
                            "INSERT INTO msgrecord(id, unique_jid, messageid, message_flag) VALUES('event-row', ?, ?, ?)",
                            {record.unique_jid, record.messageid, record.message_flag}));
    QVERIFY(TestStore::exec(other, "COMMIT"));
    TestStore::closeConnection(other);
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, kWaitMs);
    QVERIFY(reports.at(0).at(0).value<ThreadManager::SaveReport>().outcome
            == ThreadManager::SaveOutcome::CopyPresent);
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QCOMPARE(storedIds(), QStringList {"event-row"});
}

void TestMessageSaveWorker::stopSavesPendingAndRestarts()
{
    TestStore store;
    QVERIFY(store.open());
    QStringList handedOver;
    for (int i = 0; i < 20; ++i) {
        handedOver.append(QStringLiteral("p%1").arg(i, 2, 10, QLatin1Char('0')));
        worker()->messagesSaved(kOwn, common(handedOver.last(), 0, i));
    }
    worker()->stop();
    QVERIFY(!worker()->isRunning());
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
    QCOMPARE(storedIds(), handedOver);
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);

    worker()->messagesSaved(kOwn, common("again", 0, 99));
    QVERIFY(worker()->isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(storedIds().size(), 21, kWaitMs);
    QCOMPARE(storedIds().last(), QStringLiteral("again"));
}

// Stopping a worker that does not run (nothing handed over yet, or only
// records held on this thread, as a page being handled holds them) never
// starts its thread: the held records are written here, in one
// transaction, and reported.
void TestMessageSaveWorker::stopNeverStartsThread()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(!worker()->isRunning());
    QSignalSpy started(worker()->workerThread(), &QThread::started);
    QSignalSpy reports(worker(), &ThreadManager::messageStored);
    worker()->stop();
    ThreadManager::holdHandOvers(true);
    const QStringList held {"held1", "held2", "held3"};
    for (int i = 0; i < held.size(); ++i)
        worker()->queueMessage(kOwn, common(held.at(i), 0, i + 1));
    worker()->stop();
    ThreadManager::releaseHandOvers(true);
    QVERIFY(!worker()->isRunning());
    QCOMPARE(storedIds(), held);
    QCOMPARE(reports.count(), held.size());
    for (const QList<QVariant> &report : qAsConst(reports))
        QCOMPARE(report.at(0).value<ThreadManager::SaveReport>().outcome, ThreadManager::SaveOutcome::Stored);
    worker()->stop();
    store.close(); // waits for the worker and drops its connection: nothing to wait for
    QCOMPARE(started.count(), 0);
    QVERIFY(!worker()->isRunning());
}

void TestMessageSaveWorker::followsAccountSwitch()
{
    TestStore store;
    QVERIFY(store.open());
    worker()->messagesSaved(kOwn, common("for-alice", 0, 1));
    // Closing waits for what was handed over before and drops the worker's connection.
    DBManager::closeLocalDatabase();
    QVERIFY(worker()->isRunning());
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
    QCOMPARE(idsInFile(store.localPath()), QStringList {"for-alice"});

    QVERIFY(DBManager::openLocalDatabase("bob", store.dataFolder(), true));
    const QString bobPath = store.dataFolder() + "/bob/localData.db";
    worker()->messagesSaved("bob@im.example.invalid", common("for-bob", 0, 2));
    QTRY_COMPARE_WITH_TIMEOUT(idsInFile(bobPath), QStringList {"for-bob"}, kWaitMs);
    QCOMPARE(idsInFile(store.localPath()), QStringList {"for-alice"});
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);

    // The other way round, without an explicit close: opening alice again
    // closes bob's file first.
    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), true));
    worker()->messagesSaved(kOwn, common("alice-again", 0, 3));
    QTRY_COMPARE_WITH_TIMEOUT(idsInFile(store.localPath()), (QStringList {"for-alice", "alice-again"}), kWaitMs);
    QCOMPARE(idsInFile(bobPath), QStringList {"for-bob"});
}

void TestMessageSaveWorker::stopsWhenApplicationQuits()
{
    TestStore store;
    QVERIFY(store.open());
    for (int i = 0; i < 10; ++i)
        worker()->messagesSaved(kOwn, common(QStringLiteral("q%1").arg(i), 0, i));
    QVERIFY(worker()->isRunning());
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(!worker()->isRunning());
    QCOMPARE(storedIds().size(), 10);
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
}

void TestMessageSaveWorker::closedDatabaseStoresNothing()
{
    TestStore store;
    QVERIFY(store.open());
    store.close();
    worker()->messagesSaved(kOwn, common("nowhere", 0, 1));
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    QVERIFY(store.log().contains("ERROR:保存消息失败.msgid=msg-nowhere，数据库错误:"));
    QVERIFY(!QSqlDatabase::contains(MessageSaveConnection::kConnectionName));
    QVERIFY(store.open());
    QVERIFY(storedIds().isEmpty());
}

void TestMessageSaveWorker::failedRowWrittenAgainOnlyIntoItsFile_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QStringList>("aliceIds");
    QTest::addColumn<QStringList>("bobIds");
    QTest::newRow("nothing") << "" << "Stored" << QStringList {"refused"} << QStringList();
    // The delete waits for the second try, so the row does not come back.
    QTest::newRow("deleted on the event thread") << "delete" << "Stored" << QStringList() << QStringList();
    // The switch commits what the worker holds and gives the failed row its
    // second try while the old file is still open: it lands there, never in
    // the new account's file.
    QTest::newRow("account switched") << "switch" << "Stored" << QStringList {"refused"} << QStringList();
    // The open of the other account alone goes through the same close.
    QTest::newRow("account switched by the open alone") << "open" << "Stored" << QStringList {"refused"}
                                                         << QStringList();
}

void TestMessageSaveWorker::failedRowWrittenAgainOnlyIntoItsFile()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, outcome);
    QFETCH(QStringList, aliceIds);
    QFETCH(QStringList, bobIds);
    TestStore store;
    QVERIFY(store.open());
    // Only a connection that has changed nothing yet (the worker's fresh
    // one) is refused the insert.
    for (const char *statement :
         {"CREATE TABLE scratch(x)", "INSERT INTO scratch VALUES(1)",
          "CREATE TRIGGER refuse_fresh BEFORE INSERT ON msgrecord WHEN total_changes() = 0 "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END"})
        QVERIFY2(TestStore::exec(DBManager::localDatabase(), statement), statement);
    const QString alicePath = DBManager::localDatabase().databaseName();
    const QString bobPath = store.dataFolder() + "/bob/localData.db";
    QSignalSpy reports(worker(), &ThreadManager::messageStored);
    const DBMessageSave record = common("refused", 0, 7);
    const quint64 number = worker()->queueMessage(kOwn, record);
    if (meanwhile == "delete") {
        DBMessage::deleteMessagesBySequenceRange(record.unique_jid, 7, 7);
    } else if (meanwhile == "switch") {
        DBManager::closeLocalDatabase();
        QVERIFY(DBManager::openLocalDatabase("bob", store.dataFolder(), true));
    } else if (meanwhile == "open") {
        QVERIFY(DBManager::openLocalDatabase("bob", store.dataFolder(), true));
    }
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, kWaitMs);
    const auto report = reports.at(0).at(0).value<ThreadManager::SaveReport>();
    QCOMPARE(QMetaEnum::fromType<ThreadManager::SaveOutcome>().valueToKey(int(report.outcome)), qPrintable(outcome));
    QCOMPARE(report.handOver, number);
    QCOMPARE(report.databasePath, alicePath);
    QVERIFY(!ThreadManager::isHandedOver(record.unique_jid, record.messageid, record.message_flag, false));
    QVERIFY(store.log().contains("ERROR:保存消息失败.msgid=msg-refused，数据库错误:refused"));
    QVERIFY(!store.log().contains("file not open:"));
    worker()->stop();
    DBManager::closeLocalDatabase();
    QCOMPARE(idsInFile(alicePath), aliceIds);
    QCOMPARE(idsInFile(bobPath), bobIds);
}

int main(int argc, char **argv)
{
    // Any warning, a cross-thread one above all, fails the run.
    qputenv("QT_FATAL_WARNINGS", "1");
    QCoreApplication application(argc, argv);
    TestMessageSaveWorker test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagesaveworker.moc"
