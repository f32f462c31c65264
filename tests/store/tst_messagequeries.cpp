/*
 * Checks what the read and search functions of DBMessage return, and in which order, for small
 * sets of rows with known contents. The tests that use a store open a fresh one, save rows through
 * saveMessage, close it and open it again before they query, so the answers come from rows that
 * outlived the connection. Rows with readed 3 count as deleted, and most sets hold one to show
 * whether a query leaves it out. Time ranges depend on today's date, so those tests first put a
 * fixed time in g_now and then install a clock that returns it; cleanup removes that clock after
 * each run.
 */
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");
const QString kRoom = QStringLiteral("room1@muc.im.example.invalid");

// Shared by the time tests; has to be set before fixedNow is called, or the ranges are computed
// from an invalid QDateTime.
QDateTime g_now;
QDateTime fixedNow()
{
    return g_now;
}

// A message of a conversation with its text, sender and time.
DBMessageSave message(const QString &id, const QString &peer, const QString &text, const QString &time = "2015-03-10 12:00:00")
{
    // The digits after the first letter become the number passed to common, so "k12" gives 12. An
    // id whose rest is not a number would give 0.
    DBMessageSave record = common(id, 0, id.mid(1).toInt(), kOwn, peer);
    record.true_content = text;
    record.time = time;
    // The same sender for all rows, so a search by sender can only hit a row whose sender a test
    // changes afterwards.
    record.sender = QStringLiteral("Bob");
    return record;
}

} // namespace

// Lists, pages, counts, time ranges and the keyword search of msgrecord.
class TestMessageQueries : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void pagesAndCount();
    void sequenceIdsInRange();
    void contactsMessages();
    void messagesByZtime();
    void conversationRowsByMessageId();

    // A slot ending in _data fills the table for the slot of the same name, which Qt Test then
    // runs once per row, with cleanup after each.
    void timeRangeStart_data();
    void timeRangeStart();
    void keyword_data();
    void keyword();
    void timeRange_data();
    void timeRange();
    void searchScopes();
};

void TestMessageQueries::cleanup()
{
    // Done here and not at the end of the tests, because a failed QVERIFY or QCOMPARE returns from
    // the test at once and would leave the fixed clock in place for the next one.
    MessageTimeRange::setClock(nullptr);
}

void TestMessageQueries::pagesAndCount()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows;
    QStringList kept;
    for (int i = 0; i < 2500; ++i) {
        // Ids that sort unlike the insert order, so that row order is what counts.
        const QString id = QStringLiteral("p%1").arg((i * 7919) % 10007);
        // Odd rows go to Bob and even ones to Carol, so a page by user has to mix both
        // conversations in row order.
        rows.append(common(id, 0, i, kOwn, i % 2 ? kBob : kCarol));
        // Marks rows 0, 25, 50 and so on as deleted: 100 of 2500, which leaves the 2400 counted
        // below.
        rows.last().readed = i % 25 == 0 ? 3 : 0;
        if (rows.last().readed != 3)
            kept.append(id);
    }
    // Saved in the same call but owned by another user; if the queries did not filter by the row's
    // own user, the count would be 2401.
    rows.append(common("other-user", 0, 1, "dave@im.example.invalid", kBob));
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());

    QCOMPARE(DBMessage::getMessageCountByJid(kOwn), qint64(2400));
    QStringList paged;
    QList<int> sizes;
    // Offsets count the rows that are left, not the deleted ones: 2400 rows give pages of 1000,
    // 1000 and 400, and 3000 lies past the end and gives an empty page.
    for (int offset : {0, 1000, 2000, 3000}) {
        const QStringList page = idsOf(DBMessage::getMessagesByJid(kOwn, offset, false));
        sizes.append(page.size());
        paged += page;
    }
    QCOMPARE(sizes, QList<int>({1000, 1000, 400, 0}));
    QCOMPARE(paged, kept); // disjoint, in insert order
    // With true as the last argument the offset is ignored: 2000 still returns the list from its
    // first row.
    QCOMPARE(idsOf(DBMessage::getMessagesByJid(kOwn, 2000, true)), kept);
    QCOMPARE(DBMessage::getMessageCountByJid("nobody"), qint64(0));
}

void TestMessageQueries::sequenceIdsInRange()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows;
    // Saved out of order, so the ascending result can't come from the insert order; 9 and 13 lie
    // just outside the range asked for.
    for (qint64 seq : {13, 9, 11, 10, 12}) {
        rows.append(common(QStringLiteral("s%1").arg(seq), 0, seq));
        rows.last().readed = seq == 11 ? 3 : 0;
    }
    // The same number in another conversation; without the filter on the conversation, "11" would
    // appear twice.
    rows.append(common("o11", 0, 11, kOwn, kRoom));
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    // The conversation key is the user's address followed directly by the peer's. Both ends belong
    // to the range, and 11 is returned although it is marked deleted, unlike in the message lists.
    QCOMPARE(DBMessage::getSequenceIdsInRange(kOwn + kBob, 10, 12), QStringList({"10", "11", "12"}));
    QVERIFY(DBMessage::getSequenceIdsInRange(kOwn + kBob, 12, 10).isEmpty());
}

void TestMessageQueries::contactsMessages()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows {message("c1", kCarol, "x"), message("b2", kBob, "x"), message("b3", kBob, "x"),
                               message("c4", kCarol, "x"), message("r5", kRoom, "x")};
    rows[2].readed = 3;
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    QVERIFY(DBMessage::getContactsMessages(kOwn, {}).isEmpty());
    // Results are grouped in the order of the contacts given, so b2 comes before c1 although c1
    // was saved first. The unknown contact adds nothing, and b3 is deleted.
    const QStringList found = idsOf(DBMessage::getContactsMessages(kOwn, {kBob, "nobody@x", kCarol}));
    QCOMPARE(found.mid(0, 1), QStringList {"b2"});
    // Sorted before comparing, as the order within one contact is not part of what is checked.
    QCOMPARE(sorted(found.mid(1)), QStringList({"c1", "c4"}));
}

void TestMessageQueries::messagesByZtime()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows {message("z1", kBob, "first"), message("z2", kBob, "second"), message("z3", kBob, "x"),
                               message("z4", kBob, "x")};
    rows[1].ztime = rows[0].ztime; // the same exact time: the row returned last stays
    rows[2].readed = 1;
    rows[3].readed = 3;
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    const QMap<QString, DBMessageSave> all = DBMessage::getSessionMessagesByZtime(kOwn, kBob, false);
    // QMap returns its keys in ascending order, so this also needs the ztime of z1 to sort before
    // that of z3. Four rows become two keys: z1 and z2 share one, and z4 is deleted.
    QCOMPARE(all.keys(), QStringList({rows[0].ztime, rows[2].ztime}));
    QCOMPARE(all.value(rows[0].ztime).id, QStringLiteral("z2"));
    // With true only rows with readed 1 remain, which leaves z3.
    const QMap<QString, DBMessageSave> read = DBMessage::getSessionMessagesByZtime(kOwn, kBob, true);
    QCOMPARE(read.keys(), QStringList {rows[2].ztime});
}

// The rows of one message id in one conversation, copies included, found
// through the message-id index and not by reading the conversation.
void TestMessageQueries::conversationRowsByMessageId()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows {message("m1", kBob, "x"), message("m2", kBob, "x"), message("m3", kBob, "x"),
                               message("m4", kCarol, "x"), message("m5", kBob, "x")};
    for (DBMessageSave &row : rows)
        row.messageid = QStringLiteral("msg-same");
    rows[1].messageid = QStringLiteral("msg-other");
    rows[2].readed = 3;
    // A day earlier than the others, so m5 has to come before m1 although it was saved last: the
    // order is by time.
    rows[4].time = QStringLiteral("2015-03-09 12:00:00");
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    // Of the four rows with this message id, m3 is deleted and m4 belongs to Carol's conversation.
    QCOMPARE(idsOf(DBMessage::getSessionMessagesByMessageId(kOwn, kBob, QStringLiteral("msg-same"))),
             QStringList({"m5", "m1"}));
    QVERIFY(DBMessage::getSessionMessagesByMessageId(kOwn, kBob, QStringLiteral("msg-none")).isEmpty());
    // The unary plus in front of unique_jid keeps SQLite from using an index for that condition,
    // which leaves the message id to choose the index.
    const QString plan = TestStore::rowsInFile(store.localPath(),
                                               QStringLiteral("EXPLAIN QUERY PLAN SELECT * FROM msgrecord WHERE messageid = 'a' "
                                                              "AND +unique_jid = 'b' AND readed IS NOT 3 ORDER BY time ASC"))
                             .join(QLatin1Char('\n'));
    QVERIFY2(plan.contains(QLatin1String("msgrecord_index3")), qPrintable(plan));
}

void TestMessageQueries::timeRangeStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("start");

    const QDateTime march15(QDate(2015, 3, 15), QTime(10, 0));
    const QDateTime march31(QDate(2015, 3, 31), QTime(23, 59, 59, 999));
    // The start is midnight of the day reached, whatever the time of now: 15 March minus 7 days is
    // 8 March.
    QTest::newRow("week") << march15 << 1 << "2015-03-08 00:00:00.000";
    QTest::newRow("month") << march15 << 2 << "2015-02-15 00:00:00.000";
    QTest::newRow("three months") << march15 << 3 << "2014-12-15 00:00:00.000";
    QTest::newRow("month from the 31st") << march31 << 2 << "2015-02-28 00:00:00.000";
    QTest::newRow("month in a leap year") << QDateTime(QDate(2016, 3, 31), QTime(1, 0)) << 2
                                          << "2016-02-29 00:00:00.000";
    // Months are counted back first and the day is then cut to the length of the month reached: 31
    // May minus three months is 28 February.
    QTest::newRow("three months from May 31st") << QDateTime(QDate(2015, 5, 31), QTime(1, 0)) << 3
                                                << "2015-02-28 00:00:00.000";
    // Codes without a computed start return a null string, which callers can tell from a start
    // time.
    QTest::newRow("whole history") << march15 << 0 << QString();
    QTest::newRow("given interval") << march15 << 4 << QString();
    QTest::newRow("unknown") << march15 << 7 << QString();
}

void TestMessageQueries::timeRangeStart()
{
    QFETCH(QDateTime, now);
    QFETCH(int, code);
    QFETCH(QString, start);
    g_now = now;
    MessageTimeRange::setClock(&fixedNow);
    QCOMPARE(DBMessage::getTimeRangeStart(code), start);
    // QCOMPARE treats a null and an empty QString as equal, so null is checked separately.
    QCOMPARE(DBMessage::getTimeRangeStart(code).isNull(), start.isNull());
    // The end is the same time one day later and does not depend on the code: 31 March 23:59:59
    // gives 1 April 23:59:59.
    QCOMPARE(MessageTimeRange::end(), now.addDays(1).toString("yyyy-MM-dd hh:mm:ss"));
}

void TestMessageQueries::keyword_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("found");

    // Texts: k1 "a_c", k2 "abc", k3 "500 items", k4 "50% off", k5 "a!b", k6 "Hello there",
    // k7 sender "Keyword Sender", k8 extension1 "ext-word" with extension2, k9 the same without,
    // k10 deleted "a_c", k11 NULL text and empty sender.
    QTest::newRow("underscore is literal") << "a_c" << QStringList {"k1"};
    // As a wildcard, the percent sign would also match "500 items" in k3.
    QTest::newRow("percent is literal") << "50%" << QStringList {"k4"};
    QTest::newRow("digits") << "50" << QStringList {"k3", "k4"};
    QTest::newRow("escape character is literal") << "a!b" << QStringList {"k5"};
    // If only one of the two characters were escaped, a LIKE pattern would contain "!!%", a
    // literal exclamation mark followed by anything, and would find k5.
    QTest::newRow("escape then percent") << "!%" << QStringList {};
    QTest::newRow("ascii case") << "hello" << QStringList {"k6"};
    QTest::newRow("sender exactly") << "Keyword Sender" << QStringList {"k7"};
    QTest::newRow("sender part is no match") << "Keyword" << QStringList {};
    // Part of extension1 is enough, as k8 holds "my ext-word"; k9 has the same value but no
    // extension2 and must stay out.
    QTest::newRow("extension1 with extension2") << "ext-word" << QStringList {"k8"};
    QTest::newRow("quote") << "it's" << QStringList {"k12"};
    // Finds all rows but the deleted k10, including k11, whose text is NULL.
    QTest::newRow("empty keyword") << "" << QStringList {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k11",
                                                        "k12"};
}

void TestMessageQueries::keyword()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, found);
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows {message("k1", kBob, "a_c"),      message("k2", kBob, "abc"),
                               message("k3", kBob, "500 items"), message("k4", kBob, "50% off"),
                               message("k5", kBob, "a!b"),      message("k6", kBob, "Hello there"),
                               message("k7", kBob, "plain"),    message("k8", kBob, ""),
                               message("k9", kBob, ""),         message("k10", kBob, "a_c"),
                               message("k11", kBob, ""),        message("k12", kBob, "it's here")};
    rows[6].sender = "Keyword Sender";
    // Indexes are one less than the number in the id, so 7 and 8 are k8 and k9.
    for (int i : {7, 8}) {
        rows[i].message_type = 44; // extension1 and extension2 are the topic's
        rows[i].topicId = "my ext-word";
    }
    rows[7].topicName = "topic";
    rows[9].readed = 3;
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    // Set by SQL after saving to get a real NULL in the column. In SQLite, LIKE on NULL gives NULL
    // and not true, so a condition on the text alone would drop this row.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            "UPDATE msgrecord SET true_content = NULL, sender = '' WHERE id = 'k11'"));
    store.close();
    QVERIFY(store.open());
    // Both sides are sorted as text, where "k11" comes before "k2", while the table lists the ids
    // by number.
    QCOMPARE(sorted(idsOf(DBMessage::searchMessages(kOwn, keyword, 0))), sorted(found));
}

void TestMessageQueries::timeRange_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("found");

    // On 15 March 2015 at 10:00: t1 7 March 23:59:59, t2 8 March 00:00:00,
    // t3 16 March 10:00:00, t4 16 March 10:00:01, t5 1 February, t6 no time.
    QTest::newRow("week") << 1 << QStringList {"t2", "t3"};
    // The month starts on 15 February, so t1 comes in and t5 of 1 February stays out.
    QTest::newRow("month") << 2 << QStringList {"t1", "t2", "t3"};
    QTest::newRow("three months") << 3 << QStringList {"t1", "t2", "t3", "t5"};
    // Without a start there is no upper limit either: t4, one second past the end, and t6, which
    // has no time, are found only here and with the two codes below.
    QTest::newRow("whole history") << 0 << QStringList {"t1", "t2", "t3", "t4", "t5", "t6"};
    QTest::newRow("interval code") << 4 << QStringList {"t1", "t2", "t3", "t4", "t5", "t6"};
    QTest::newRow("unknown code") << 7 << QStringList {"t1", "t2", "t3", "t4", "t5", "t6"};
}

void TestMessageQueries::timeRange()
{
    QFETCH(int, code);
    QFETCH(QStringList, found);
    g_now = QDateTime(QDate(2015, 3, 15), QTime(10, 0));
    MessageTimeRange::setClock(&fixedNow);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, QList<DBMessageSave> {message("t1", kBob, "word", "2015-03-07 23:59:59"),
                                                                message("t2", kBob, "word", "2015-03-08 00:00:00"),
                                                                message("t3", kBob, "word", "2015-03-16 10:00:00"),
                                                                message("t4", kBob, "word", "2015-03-16 10:00:01"),
                                                                message("t5", kBob, "word", "2015-02-01 08:00:00"),
                                                                message("t6", kBob, "word", "")}));
    store.close();
    QVERIFY(store.open());
    // The end is inclusive, as t3 falls exactly on it. t2 is stored without milliseconds and would
    // sort before the start "2015-03-08 00:00:00.000" as plain text, yet it has to be found.
    QCOMPARE(sorted(idsOf(DBMessage::searchMessages(kOwn, "word", code))), found);
    QCOMPARE(sorted(idsOf(DBMessage::searchSessionMessages(kOwn, kBob, "word", code))), found);
}

void TestMessageQueries::searchScopes()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows {message("a1", kBob, "word"), message("a2", kCarol, "word"), message("a3", kRoom, "word"),
                               message("a4", kBob, "other")};
    rows[2].message_flag = "G";
    // Has the same text and the same peer as a1, so only its user keeps it out of the results.
    DBMessageSave foreign = common("a5", 0, 5, "dave@im.example.invalid", kBob);
    foreign.true_content = "word";
    rows.append(foreign);
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(sorted(idsOf(DBMessage::searchMessages(kOwn, "word", 0))), QStringList({"a1", "a2", "a3"}));
    QCOMPARE(idsOf(DBMessage::searchMessagesByFlag(kOwn, "G", "word", 0)), QStringList {"a3"});
    QCOMPARE(idsOf(DBMessage::searchSessionMessages(kOwn, kBob, "word", 0)), QStringList {"a1"});
    // The order follows the contacts given, Carol before Bob, and not the order of saving.
    QCOMPARE(idsOf(DBMessage::searchContactsMessages(kOwn, {kCarol, kBob}, "word", 0)), QStringList({"a2", "a1"}));
    QVERIFY(DBMessage::searchContactsMessages(kOwn, {}, "word", 0).isEmpty());
    store.close();
    // A search on a closed store gives an empty list.
    QVERIFY(DBMessage::searchMessages(kOwn, "word", 0).isEmpty());
}

QTEST_GUILESS_MAIN(TestMessageQueries)
#include "tst_messagequeries.moc"
