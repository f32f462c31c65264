#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/ThreadManager.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kObserver = QStringLiteral("observer");
constexpr int kWaitMs = 10000;

ThreadManager *worker()
{
    return ThreadManager::instance();
}

} // namespace

// Group commit of the message-save worker: what has queued up is stored in
// one transaction, each record is reported only after the commit that
// stored it and in hand-over order, and a record handed over but not yet
// committed already counts as stored for the intake's test.
class TestMessageGroupCommit : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void reportedOnlyAfterCommitInOrder();
    void queuedRecordsCountAsStored();
    void longQueueStoredInGroups();
    void refusedRecordDoesNotSpoilItsGroup();

private:
    std::unique_ptr<TestStore> m_store;
    QSqlDatabase m_observer;
};

void TestMessageGroupCommit::init()
{
    m_store.reset(new TestStore);
    QVERIFY(m_store->open());
    m_observer = m_store->openOtherConnection(kObserver);
    QVERIFY(m_observer.isOpen());
}

void TestMessageGroupCommit::cleanup()
{
    worker()->stop();
    QTRY_COMPARE_WITH_TIMEOUT(worker()->pendingObjects(), 0, kWaitMs);
    TestStore::closeConnection(m_observer);
    m_store.reset();
}

void TestMessageGroupCommit::reportedOnlyAfterCommitInOrder()
{
    QStringList reported;
    QStringList missingAtReport;
    connect(worker(), &ThreadManager::messageStored, this,
            [&](const ThreadManager::SaveReport &report) {
                QCOMPARE(report.myJid, kOwn);
                QVERIFY(report.outcome == ThreadManager::SaveOutcome::Stored);
                QCOMPARE(report.databasePath, DBManager::localDatabase().databaseName());
                reported.append(report.record.id);
                // Another connection sees the row: its commit came first.
                if (!TestStore::scalar(m_observer, "SELECT id FROM msgrecord WHERE id = ?", {report.record.id})
                         .isValid())
                    missingAtReport.append(report.record.id);
            });
    QStringList handedOver;
    for (int burst = 0; burst < 5; ++burst) {
        for (int i = 0; i < 60; ++i) {
            handedOver.append(QStringLiteral("g%1-%2").arg(burst).arg(i, 2, 10, QLatin1Char('0')));
            worker()->messagesSaved(kOwn, common(handedOver.last(), 0, burst * 100 + i));
        }
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE_WITH_TIMEOUT(reported.size(), handedOver.size(), kWaitMs);
    disconnect(worker(), &ThreadManager::messageStored, this, nullptr);
    QCOMPARE(reported, handedOver);
    QVERIFY2(missingAtReport.isEmpty(), qPrintable(missingAtReport.join(',')));
}

void TestMessageGroupCommit::queuedRecordsCountAsStored()
{
    // The worker waits for the file while the event thread holds it.
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "BEGIN EXCLUSIVE"));
    DBMessageSave unread = common("queued-unread", 0, 1);
    unread.readed = 0;
    DBMessageSave read = common("queued-read", 0, 2);
    read.readed = 1;
    worker()->messagesSaved(kOwn, unread);
    worker()->messagesSaved(kOwn, read);
    QVERIFY(DBMessage::getReadedMessageTime(unread.unique_jid, unread.messageid, unread.message_flag));
    QVERIFY(!DBMessage::getReadedMessageTime(unread.unique_jid, unread.messageid, unread.message_flag, true));
    QVERIFY(DBMessage::getReadedMessageTime(read.unique_jid, read.messageid, read.message_flag, true));
    QVERIFY(!DBMessage::getReadedMessageTime(unread.unique_jid, unread.messageid, QStringLiteral("G")));
    QVERIFY(!DBMessage::getReadedMessageTime(unread.unique_jid, QString(), unread.message_flag));
    QVERIFY(TestStore::scalar(m_observer, "SELECT count(*) FROM msgrecord").toInt() == 0);
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "COMMIT"));

    QSignalSpy stored(worker(), &ThreadManager::messageStored);
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 2, kWaitMs);
    // Committed now: the table answers.
    QVERIFY(!ThreadManager::isHandedOver(unread.unique_jid, unread.messageid, unread.message_flag, false));
    QVERIFY(DBMessage::getReadedMessageTime(unread.unique_jid, unread.messageid, unread.message_flag));
    QVERIFY(DBMessage::getReadedMessageTime(read.unique_jid, read.messageid, read.message_flag, true));
}

void TestMessageGroupCommit::longQueueStoredInGroups()
{
    // Everything queues up behind a held file; once it is free, the records
    // are stored in groups (of at most kGroupLimit), each committed before
    // its records are reported.
    const int count = 2 * ThreadManager::kGroupLimit + 50;
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "BEGIN EXCLUSIVE"));
    QList<int> visibleAtReport;
    connect(worker(), &ThreadManager::messageStored, this, [&](const ThreadManager::SaveReport &) {
        visibleAtReport.append(TestStore::scalar(m_observer, "SELECT count(*) FROM msgrecord").toInt());
    });
    for (int i = 0; i < count; ++i)
        worker()->messagesSaved(kOwn, common(QStringLiteral("b%1").arg(i), 0, i));
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "COMMIT"));
    QTRY_COMPARE_WITH_TIMEOUT(visibleAtReport.size(), count, kWaitMs);
    disconnect(worker(), &ThreadManager::messageStored, this, nullptr);
    for (int i = 0; i < count; ++i) // the i-th report sees at least the records up to it
        QVERIFY2(visibleAtReport.at(i) >= i + 1, qPrintable(QString::number(i)));
    QCOMPARE(TestStore::scalar(m_observer, "SELECT count(*) FROM msgrecord").toInt(), count);
}

void TestMessageGroupCommit::refusedRecordDoesNotSpoilItsGroup()
{
    QVERIFY(DBMessage::saveMessage(kOwn, common("taken", 0, 1)));
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "BEGIN EXCLUSIVE"));
    QSignalSpy stored(worker(), &ThreadManager::messageStored);
    worker()->messagesSaved(kOwn, common("first", 0, 2));
    DBMessageSave clash = common("taken", 0, 3);
    clash.messageid = "clash-id";
    worker()->messagesSaved(kOwn, clash);
    worker()->messagesSaved(kOwn, common("second", 0, 4));
    // The same message twice in one group is stored once.
    DBMessageSave again = common("second-copy", 0, 4);
    again.messageid = common("second", 0, 4).messageid;
    worker()->messagesSaved(kOwn, again);
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "COMMIT"));
    QTRY_COMPARE_WITH_TIMEOUT(stored.count(), 4, kWaitMs);
    // In hand-over order; the refused one after its second try, which the
    // table refuses again.
    QStringList results;
    for (const QList<QVariant> &arguments : qAsConst(stored)) {
        const auto report = arguments.at(0).value<ThreadManager::SaveReport>();
        results.append(report.record.id + QLatin1Char(' ')
                       + QMetaEnum::fromType<ThreadManager::SaveOutcome>().valueToKey(int(report.outcome)));
    }
    QCOMPARE(results,
             (QStringList {"first Stored", "second Stored", "second-copy CopyPresent", "taken Failed"}));
    QStringList ids;
    QSqlQuery query(m_observer);
    query.exec("SELECT id FROM msgrecord ORDER BY rowid");
    while (query.next())
        ids.append(query.value(0).toString());
    QCOMPARE(ids, (QStringList {"taken", "first", "second"}));
    QVERIFY(m_store->log().contains("ERROR:保存消息失败.msgid=clash-id，数据库错误:UNIQUE constraint failed"));
}

int main(int argc, char **argv)
{
    qputenv("QT_FATAL_WARNINGS", "1");
    QCoreApplication application(argc, argv);
    TestMessageGroupCommit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagegroupcommit.moc"
