/*
 * Tests how messages are burnt, recalled, marked as deleted and really deleted in msgrecord. A
 * mark keeps the row and sets readed to 3, while a delete removes it, so the tests compare either
 * the marked ids or all remaining ids. Rows of a second conversation or flag are usually stored
 * alongside to show that a call stays within its scope. Time ranges are counted from a clock that
 * init() fixes before each test.
 */
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid"); // the TestContext's own JID
const QString kBob = QStringLiteral("bob@im.example.invalid");
// The key of a conversation is the own JID directly followed by the other side's, without a
// separator.
const QString kKey = kOwn + kBob;
const QString kRoom = QStringLiteral("room1@muc.im.example.invalid");
const QString kOtherRoom = QStringLiteral("room2@muc.im.example.invalid");

// Held at namespace scope because the clock is set as a plain function pointer, which cannot
// capture a value.
QDateTime g_now;
QDateTime fixedNow()
{
    return g_now;
}

// Rows "<prefix><seq>" of one conversation, each with a time.
QList<DBMessageSave> rows(const QString &prefix, const QString &peer, const QList<QPair<qint64, QString>> &seqAndTime,
                          const QString &flag = "F")
{
    QList<DBMessageSave> list;
    for (const auto &item : seqAndTime) {
        // The row id is prefix plus sequence number, such as "s5", so the expected lists can name
        // rows by sequence.
        list.append(common(prefix + QString::number(item.first), 0, item.first, kOwn, peer));
        list.last().time = item.second;
        list.last().message_flag = flag;
    }
    return list;
}

// The condition is pasted into the statement; the default "1" is true for each row. Ids are sorted
// as text, so "s10" would come before "s9" and expected lists have to follow that.
QStringList ids(const QString &condition = "1")
{
    QStringList list;
    QSqlQuery query(DBManager::localDatabase());
    query.exec("SELECT id FROM msgrecord WHERE " + condition + " ORDER BY id");
    while (query.next())
        list.append(query.value(0).toString());
    return list;
}

// 3 is the value of readed that both burnt and delete-marked messages carry.
QStringList markedIds()
{
    return ids("readed = 3");
}

QVariant column(const QString &id, const QString &name)
{
    return TestStore::scalar(DBManager::localDatabase(), QString("SELECT %1 FROM msgrecord WHERE id = ?").arg(name),
                             {id});
}

// Chosen around the range limits for a clock at 15 March 2015, 10:00. Times 1 and 2 lie on either
// side of the midnight seven days back, 3 and 4 are exactly one day ahead and one second more, 5
// is over a month old, and 6 has no time.
const QList<QPair<qint64, QString>> kTimes {
    {1, "2015-03-07 23:59:59"}, {2, "2015-03-08 00:00:00"}, {3, "2015-03-16 10:00:00"},
    {4, "2015-03-16 10:00:01"}, {5, "2015-02-01 08:00:00"}, {6, ""}};

} // namespace

// Burns, recalls, delete marks and deletes of msgrecord.
class TestMessageDeletes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void burns_data();
    void burns();
    void recall();
    void sessionDeleteMark_data();
    void sessionDeleteMark();
    void markByIdsLetsEventLoopRun();
    void markContacts();
    void deletesBySequenceAndId();
    void deletesByFlag_data();
    void deletesByFlag();
    void roomDeletesByConversation();
};

// Runs before each test function and each data row, so all of them count their ranges from the
// same moment.
void TestMessageDeletes::init()
{
    g_now = QDateTime(QDate(2015, 3, 15), QTime(10, 0));
    MessageTimeRange::setClock(&fixedNow);
}

// Runs after a failed test as well, so fixedNow is not left in place for the next one.
void TestMessageDeletes::cleanup()
{
    MessageTimeRange::setClock(nullptr);
}

// The first word of "how" picks the call and the rest are its arguments. A range includes both
// ends, and one whose start lies after its end, like 7 to 5, burns nothing.
void TestMessageDeletes::burns_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QStringList>("burnt");
    QTest::newRow("range 5 to 5") << "range 5 5" << QStringList {"s5"};
    QTest::newRow("range 4 to 6") << "range 4 6" << QStringList {"s4", "s5", "s6"};
    QTest::newRow("range 7 to 5") << "range 7 5" << QStringList {};
    QTest::newRow("by sequence") << "seq 6" << QStringList {"s6"};
    QTest::newRow("by message id") << "id msg-s4" << QStringList {"s4"};
}

void TestMessageDeletes::burns()
{
    QFETCH(QString, how);
    QFETCH(QStringList, burnt);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, rows("s", kBob, {{4, "t"}, {5, "t"}, {6, "t"}, {7, "t"}})));
    // This message shares sequence 5 with a row of the other conversation and must stay unburnt,
    // since the calls are limited by conversation key.
    QVERIFY(DBMessage::saveMessage(kOwn, rows("o", kRoom, {{5, "t"}})));
    const QStringList parts = how.split(' ');
    if (parts[0] == "range")
        DBMessage::updateMessagesBurned(kKey, parts[1].toLongLong(), parts[2].toLongLong());
    else if (parts[0] == "seq")
        DBMessage::updateMessageBurnedBySequence(kKey, parts[1]);
    else
        DBMessage::updateMessageBurnedByMessageId(kKey, parts[1]);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(markedIds(), burnt);
    // Burning sets two columns, readed and msgStatus, and both must name the same rows.
    QCOMPARE(ids("msgStatus = 'burn'"), burnt);
}

// A recall replaces the content, sets type 41 and status "recall", and empties true_content and
// extension1. Ids, sequence, extension2 and the read state stay as they were.
void TestMessageDeletes::recall()
{
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave file = full("r1", 1, 9);
    // Set so that the check below can tell that a recall leaves readed alone and does not put the
    // mark 3 there.
    file.readed = 1;
    QVERIFY(DBMessage::saveMessage(kOwn, file));
    DBMessage::updateMessageRecalled(kKey, 9, "Bob 撤回了一条消息");
    // No message has sequence 10, so this must change nothing and add no row.
    DBMessage::updateMessageRecalled(kKey, 10, "nobody");
    store.close();
    QVERIFY(store.open());
    const DBMessageSave read = DBMessage::getMessageById("r1");
    QCOMPARE(read.content, QStringLiteral("Bob 撤回了一条消息"));
    QCOMPARE(read.true_content, QString());
    QCOMPARE(read.message_type, 41);
    QCOMPARE(read.msgStatus, QStringLiteral("recall"));
    QCOMPARE(read.readed, 1);
    QCOMPARE(read.messageid, file.messageid);
    QCOMPARE(read.sequenceId, file.sequenceId);
    QCOMPARE(column("r1", "extension1").toString(), QString());
    QCOMPARE(column("r1", "extension2").toString(), QStringLiteral("fileSize-v"));
    QCOMPARE(ids(), QStringList {"r1"});
}

void TestMessageDeletes::sessionDeleteMark_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("intervalStart");
    QTest::addColumn<QString>("intervalEnd");
    QTest::addColumn<QStringList>("marked");

    // On 15 March 2015 at 10:00; see kTimes.
    QTest::newRow("whole history") << 0 << "" << "" << QStringList {"s1", "s2", "s3", "s4", "s5", "s6"};
    // The midnight that starts the week is inside it.
    QTest::newRow("week") << 1 << "" << "" << QStringList {"s2", "s3"};
    // The upper limit is now plus one day, inclusive: s3 at exactly that time is marked and s4,
    // one second later, is not.
    QTest::newRow("three months") << 3 << "" << "" << QStringList {"s1", "s2", "s3", "s5"};
    QTest::newRow("interval") << 4 << "2015-03-07 23:59:59" << "2015-03-08 00:00:00" << QStringList {"s1", "s2"};
    // As plain text "00:00:00" sorts before "00:00:00.000", yet s2 must count as lying on the
    // start of the interval.
    QTest::newRow("interval with exact start") << 4 << "2015-03-08 00:00:00.000" << "2015-03-16 10:00:00"
                                               << QStringList {"s2", "s3"};
    QTest::newRow("interval without start") << 4 << "" << "2015-03-08 00:00:00" << QStringList {"s1", "s2", "s5"};
    // An unknown code still leaves out s4 and the row without a time, so it is not the same as the
    // whole history.
    QTest::newRow("unknown code") << 9 << "" << "" << QStringList {"s1", "s2", "s3", "s5"};
}

void TestMessageDeletes::sessionDeleteMark()
{
    QFETCH(int, code);
    QFETCH(QString, intervalStart);
    QFETCH(QString, intervalEnd);
    QFETCH(QStringList, marked);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, rows("s", kBob, kTimes)));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("o", kRoom, kTimes)));
    // A comparison with NULL is never true in SQL, so s6 can only be marked by the code that sets
    // no time condition.
    QVERIFY(TestStore::exec(DBManager::localDatabase(), "UPDATE msgrecord SET time = NULL WHERE id = 's6'"));
    QVERIFY(DBMessage::updateSessionMessagesDeleted(kOwn, kBob, code, intervalStart, intervalEnd));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(markedIds(), marked);
    // Both conversations together hold 12 rows. The search must leave out the marked ones, so
    // marking two of them leaves ten.
    QVERIFY(DBMessage::searchMessages(kOwn, "", 0).size() == 12 - marked.size());
}

// Marking many ids works in batches of ten with a turn of the event loop between them. For 25 ids
// the probe sees 10 and then 20 marked rows, and nothing runs after the last five until the test
// itself processes events.
void TestMessageDeletes::markByIdsLetsEventLoopRun()
{
    TestStore store;
    QVERIFY(store.open());
    QList<QPair<qint64, QString>> seqs;
    QStringList all;
    // Starting at 10 keeps all numbers at two digits, so the text order of markedIds() matches the
    // order of "all".
    for (int i = 10; i < 35; ++i) {
        seqs.append({i, "t"});
        all.append(QStringLiteral("s%1").arg(i));
    }
    QVERIFY(DBMessage::saveMessage(kOwn, rows("s", kBob, seqs)));
    // A queued call that notes how many rows are marked each time the event
    // loop runs, and queues itself again.
    QList<int> seen;
    // Captures by reference, including the function itself, so no queued call of it may run after
    // this test has returned.
    std::function<void()> probe = [&] {
        seen.append(markedIds().size());
        QMetaObject::invokeMethod(QCoreApplication::instance(), probe, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(QCoreApplication::instance(), probe, Qt::QueuedConnection);
    DBMessage::updateMessagesDeletedByIds(all);
    QCOMPARE(seen, QList<int>({10, 20}));
    QCoreApplication::processEvents();
    QCOMPARE(seen.last(), 25);
    seen.clear();

    // The conversation form touches only rows of its conversation.
    QVERIFY(DBMessage::saveMessage(kOwn, rows("o", kRoom, {{1, "t"}})));
    // o1 belongs to the room and not to the conversation with kBob, so it must stay unmarked.
    DBMessage::updateSessionMessagesDeletedByIds(kOwn, kBob, {"o1"});
    // The call still waiting in the queue will queue whatever "probe" holds at that time. Making
    // it an empty function ends the chain before the store closes and the captured variables go
    // away.
    probe = [] {};
    QCoreApplication::processEvents();
    store.close();
    QVERIFY(store.open());
    QCOMPARE(markedIds(), all);
}

// Marks all messages of the listed contacts, persons and rooms alike, and leaves the room that is
// not listed alone. An empty list succeeds without marking anything, and a closed store gives
// false.
void TestMessageDeletes::markContacts()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, rows("b", kBob, {{1, "t"}, {2, "t"}})));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("r", kRoom, {{1, "t"}})));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("x", kOtherRoom, {{1, "t"}})));
    QVERIFY(DBMessage::updateContactsMessagesDeleted(kOwn, {}));
    QVERIFY(DBMessage::updateContactsMessagesDeleted(kOwn, {kBob, kRoom}));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(markedIds(), QStringList({"b1", "b2", "r1"}));
    QVERIFY(DBMessage::getContactsMessages(kOwn, {kBob, kRoom}).isEmpty());
    QCOMPARE(DBMessage::getMessageReaded(kKey, "1"), 3); // lookups by key still find it
    store.close();
    QVERIFY(!DBMessage::updateContactsMessagesDeleted(kOwn, {kBob}));
}

// Of eight messages, sequence 2, the range 4 to 6 and id s7 go, which leaves s1, s3 and s8. The
// reversed range 8 to 7 deletes nothing, and o2 survives because it belongs to another
// conversation than the key.
void TestMessageDeletes::deletesBySequenceAndId()
{
    TestStore store;
    QVERIFY(store.open());
    QList<QPair<qint64, QString>> seqs;
    for (int i = 1; i <= 8; ++i)
        seqs.append({i, "t"});
    QVERIFY(DBMessage::saveMessage(kOwn, rows("s", kBob, seqs)));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("o", kRoom, {{2, "t"}, {5, "t"}})));
    DBMessage::deleteMessageBySequence(kKey, "2");
    DBMessage::deleteMessagesBySequenceRange(kKey, 4, 6);
    DBMessage::deleteMessagesBySequenceRange(kKey, 8, 7);
    DBMessage::deleteMessagesByIds(kKey, {"s7", "o2", "missing"});
    store.close();
    QVERIFY(store.open());
    QCOMPARE(ids(), QStringList({"o2", "o5", "s1", "s3", "s8"}));
}

// "left" lists the rows that remain. The month removes s1 to s3 but not s5 from 1 February, nor s4
// beyond the upper limit, nor s6 with its empty time.
void TestMessageDeletes::deletesByFlag_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("left");

    const QStringList everyF {"f1", "f2", "f3", "f4", "f5", "f6"};
    const QStringList everyS {"s1", "s2", "s3", "s4", "s5", "s6"};
    QTest::newRow("G whole history") << "G" << 0 << everyF + everyS;
    // These calls take no interval bounds, so the interval code deletes everything with the flag.
    QTest::newRow("G interval code: all of G") << "G" << 4 << everyF + everyS;
    QTest::newRow("G week") << "G" << 1 << everyF + QStringList {"g1", "g4", "g5", "g6"} + everyS;
    QTest::newRow("S month") << "S" << 2 << everyF + QStringList {"g1", "g2", "g3", "g4", "g5", "g6"}
                                                    + QStringList {"s4", "s5", "s6"};
    // Here an unknown code removes all rows of the flag, f4 and f6 included, unlike the session
    // mark, which keeps such rows.
    QTest::newRow("F unknown code") << "F" << 7 << QStringList {"g1", "g2", "g3", "g4", "g5", "g6"} + everyS;
}

void TestMessageDeletes::deletesByFlag()
{
    QFETCH(QString, flag);
    QFETCH(int, code);
    QFETCH(QStringList, left);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, rows("f", kBob, kTimes, "F")));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("g", kRoom, kTimes, "G")));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("s", "system", kTimes, "S")));
    if (flag == "G")
        QVERIFY(DBMessage::deleteMessagesFlaggedG(code));
    else if (flag == "S")
        QVERIFY(DBMessage::deleteMessagesFlaggedS(code));
    else
        QVERIFY(DBMessage::deleteMessagesByFlag(flag, code));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(ids(), sorted(left));
}

// A row must match both the room and flag G to be deleted. f1 lies in the same room and inside the
// week but has flag F, and the x rows have the flag but another room, so all of them stay.
void TestMessageDeletes::roomDeletesByConversation()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, rows("g", kRoom, kTimes, "G")));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("x", kOtherRoom, kTimes, "G")));
    QVERIFY(DBMessage::saveMessage(kOwn, rows("f", kRoom, {{1, "2015-03-10 00:00:00"}}, "F")));
    QVERIFY(DBMessage::deleteRoomMessagesFlaggedG(kRoom, 1));
    QCOMPARE(ids("id LIKE 'g%'"), QStringList({"g1", "g4", "g5", "g6"}));
    // Code 0 sets no time limit and therefore also removes the rows the week left behind, g6
    // without a time among them.
    QVERIFY(DBMessage::deleteRoomMessagesFlaggedG(kRoom, 0));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(ids(), QStringList({"f1", "x1", "x2", "x3", "x4", "x5", "x6"}));
}

QTEST_GUILESS_MAIN(TestMessageDeletes)
#include "tst_messagedeletes.moc"
