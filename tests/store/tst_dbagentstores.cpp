/*
 * Saves customers and open sessions through DBAgentLatestFriend and DBAgentUncloseSession, then
 * reads them back through the same classes or by raw SQL. Both stores have a full save and a
 * message save, each inserting an unknown key and updating a known one; much of the checking is
 * about which columns each path may overwrite and when a session time is kept. The period cases
 * pass a fixed "now", so their results do not depend on the clock. The failure cases never open
 * the store and look for one log text per function, and the last test holds the agent database
 * against the local one.
 */
#include "store/DBAgentLatestFriend.h"
#include "store/DBAgentUncloseSession.h"
#include "store/DBLatestFriend.h"
#include "store/DBManager.h"
#include "store/DBUncloseSession.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {

// Column, table and key names are spliced in because SQL cannot bind identifiers; only the value
// is bound. The three-argument arg() replaces all markers in one pass, so a percent sign in one
// name is not expanded again.
QVariant agentColumn(const QString &table, const QString &key, const QString &keyValue, const QString &name)
{
    return TestStore::scalar(DBManager::agentDatabase(),
                             QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(name, table, key), {keyValue});
}

// The raw QVariant is returned so that a test can tell NULL from an empty string, a difference
// that the getters of the row types hide.
QVariant customerColumn(const QString &uid, const QString &name)
{
    return agentColumn(QStringLiteral("latestFriend"), QStringLiteral("uid"), uid, name);
}

QVariant sessionColumn(const QString &sessionId, const QString &name)
{
    return agentColumn(QStringLiteral("uncloseSession"), QStringLiteral("sessionId"), sessionId, name);
}

int count(const QSqlDatabase &database, const QString &table)
{
    return TestStore::scalar(database, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// The name is built from the uid, so "c1" becomes "name c1" and a later rename is easy to see.
// Start and end time are left to the caller because most rules under test depend on which of them
// is empty.
AgentLatestFriendData customer(const QString &uid, const QString &startTime, const QString &endTime)
{
    AgentLatestFriendData row;
    row.setUid(uid);
    row.setName(QStringLiteral("name ") + uid);
    row.setEmployeeNumber(QStringLiteral("E1"));
    row.setIcon(QStringLiteral("icon"));
    row.setStartTime(startTime);
    row.setEndTime(endTime);
    row.setMsgTime(QStringLiteral("2024-03-01 09:00:00.000"));
    row.setContent(QStringLiteral("hello"));
    return row;
}

// The uid is "c1" for every session id, so a test that needs another customer has to set it
// afterwards.
AgentUncloseSessionData openSession(const QString &sessionId, const QString &startTime)
{
    AgentUncloseSessionData row;
    row.setSessionId(sessionId);
    row.setUid(QStringLiteral("c1"));
    row.setName(QStringLiteral("Customer"));
    row.setIcon(QStringLiteral("c.png"));
    row.setStartTime(startTime);
    row.setMsgTime(QStringLiteral("2024-03-01 09:00:00.000"));
    row.setContent(QStringLiteral("hi"));
    return row;
}

// Sorting takes the row order out of the comparison, which means the expected lists have to be
// written in alphabetical order.
QStringList uidsOf(const QList<AgentLatestFriendData> &rows)
{
    QStringList uids;
    for (const AgentLatestFriendData &row : rows)
        uids << row.getUid();
    uids.sort();
    return uids;
}

// 2024-03-31 14:00 local time, the day the period cases are pinned to.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2024, 3, 31), QTime(14, 0));
}

} // namespace

// The agent file's recent customers and open sessions, beside the main
// file's recent contacts and open sessions.
class TestDBAgentStores : public QObject
{
    Q_OBJECT
private slots:
    void periodStart_data();
    void periodStart();
    void periodFilter_data();
    void periodFilter();
    void messageSaveOfNewCustomer();
    void sessionTimeRule_data();
    void sessionTimeRule();
    void customerSaveAndReads();
    void customerKeys();
    void customerFailuresAreLogged();
    void openSessionSaves();
    void openSessionStartTimeKept();
    void openSessionReadsAndDeletes();
    void openSessionFailuresAreLogged();
    void filesDoNotCrossOver();
};

void TestDBAgentStores::periodStart_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<int>("period");
    QTest::addColumn<QString>("start");
    const QDateTime now = pinnedNow();
    QTest::newRow("today") << now << 0 << "2024-03-31 00:00:00.000";
    // The seven days include today: 31 March less six days is 25 March.
    QTest::newRow("seven days") << now << 1 << "2024-03-25 00:00:00.000";
    // The result fits going back one month, with the day cut to the month's length, and then one
    // day on: 31 March gives 29 February 2024, then 1 March.
    QTest::newRow("month from the 31st") << now << 2 << "2024-03-01 00:00:00.000";
    // By the same count 31 March goes back to 31 December and on to 1 January.
    QTest::newRow("three months from the 31st") << now << 3 << "2024-01-01 00:00:00.000";
    // A mid-month date needs no cutting: 15 May gives 15 April, then 16 April. The midnight input
    // also shows that the time of day plays no part.
    QTest::newRow("month mid-month") << QDateTime(QDate(2024, 5, 15), QTime(0, 0)) << 2 << "2024-04-16 00:00:00.000";
    // The last millisecond of 10 February still counts as that day: back to 10 November 2023, then
    // on to the 11th.
    QTest::newRow("three months over a year") << QDateTime(QDate(2024, 2, 10), QTime(23, 59, 59, 999)) << 3
                                              << "2023-11-11 00:00:00.000";
    QTest::newRow("seven days over a year") << QDateTime(QDate(2024, 1, 3), QTime(8, 0)) << 1
                                            << "2023-12-28 00:00:00.000";
    // Code 7 and the negative code both give an empty start, which stands for no lower limit.
    QTest::newRow("all time") << now << 7 << "";
    QTest::newRow("negative code") << now << -1 << "";
}

void TestDBAgentStores::periodStart()
{
    QFETCH(QDateTime, now);
    QFETCH(int, period);
    QFETCH(QString, start);
    QCOMPARE(DBAgentLatestFriend::periodStartTime(period, now), start);
}

void TestDBAgentStores::periodFilter_data()
{
    QTest::addColumn<int>("period");
    QTest::addColumn<QStringList>("listed");
    // The row "yesterday" ends one millisecond before today's midnight and must drop out, while
    // "today" ends one millisecond after it.
    QTest::newRow("today") << 0 << QStringList {"today"};
    // The period starts on 25 March at midnight: "sixdays" ends just after that and is listed,
    // "sevendays" ends at noon on the 24th and is not.
    QTest::newRow("seven days") << 1 << QStringList {"sixdays", "today", "yesterday"};
    // Even without a lower limit, the rows with an empty or NULL end time are left out: neither
    // "open" nor "null" appears.
    QTest::newRow("all time") << 7 << QStringList {"longago", "sevendays", "sixdays", "today", "yesterday"};
}

void TestDBAgentStores::periodFilter()
{
    QFETCH(int, period);
    QFETCH(QStringList, listed);
    TestStore store;
    QVERIFY(store.open());
    const QList<QPair<QString, QString>> ends = {
        {QStringLiteral("today"), QStringLiteral("2024-03-31 00:00:00.001")},
        {QStringLiteral("yesterday"), QStringLiteral("2024-03-30 23:59:59.999")},
        {QStringLiteral("sixdays"), QStringLiteral("2024-03-25 00:00:00.001")},
        {QStringLiteral("sevendays"), QStringLiteral("2024-03-24 12:00:00.000")},
        {QStringLiteral("longago"), QStringLiteral("2020-01-01 00:00:00.000")},
        {QStringLiteral("open"), QString()},
    };
    // Every row starts in 2020, so only a filter on the end time can produce the expected lists;
    // one on the start time would leave today's list empty.
    for (const auto &end : ends)
        DBAgentLatestFriend::saveLatestFriend(customer(end.first, QStringLiteral("2020-01-01 00:00:00.000"), end.second));
    // The raw insert leaves endTime NULL, a second way of having no end besides the empty string
    // of "open".
    QVERIFY(TestStore::exec(DBManager::agentDatabase(), QStringLiteral("INSERT INTO latestFriend(uid) VALUES('null')")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(uidsOf(DBAgentLatestFriend::getLatestFriends(period, pinnedNow())), listed);
}

void TestDBAgentStores::messageSaveOfNewCustomer()
{
    TestStore store;
    QVERIFY(store.open());
    // The quote in the uid also checks that the save and the lookups pass the value on unbroken.
    AgentLatestFriendData row = customer(QStringLiteral("c'1"), QStringLiteral("2024-03-01 08:00:00.000"), QString());
    DBAgentLatestFriend::saveLatestFriendMessage(row);
    store.close();
    QVERIFY(store.open());
    // A message save of an unknown customer creates the row but leaves the display columns NULL,
    // although the data passed in has all three filled.
    for (const QString &name : {QStringLiteral("name"), QStringLiteral("icon"), QStringLiteral("employeeNumber")})
        QVERIFY(customerColumn(row.getUid(), name).isNull());
    QCOMPARE(customerColumn(row.getUid(), QStringLiteral("startTime")).toString(), row.getStartTime());
    QCOMPARE(customerColumn(row.getUid(), QStringLiteral("endTime")).toString(), QString());
    const AgentLatestFriendData read = DBAgentLatestFriend::getLatestFriend(row.getUid());
    QCOMPARE(read.getUid(), row.getUid());
    // The NULL name arrives as an empty string, so callers of the getter cannot tell the two
    // apart.
    QCOMPARE(read.getName(), QString());
    QCOMPARE(read.getMsgTime(), row.getMsgTime());
    QCOMPARE(read.getContent(), row.getContent());
}

void TestDBAgentStores::sessionTimeRule_data()
{
    QTest::addColumn<QString>("startTime");
    QTest::addColumn<QString>("endTime");
    QTest::addColumn<QString>("storedStart");
    QTest::addColumn<QString>("storedEnd");
    const QString start = QStringLiteral("2024-03-01 08:00:00.000");
    const QString end = QStringLiteral("2024-03-01 08:30:00.000");
    // Each row gives the times passed to the second save and the times expected afterwards. An
    // empty input keeps the stored value, here the end time 08:30 of the first save.
    QTest::newRow("start only") << "2024-03-02 08:00:00.000" << "" << "2024-03-02 08:00:00.000" << end;
    QTest::newRow("end only") << "" << "2024-03-02 09:00:00.000" << start << "2024-03-02 09:00:00.000";
    // With both times given only the start is written, so the new end of 09:00 is dropped and
    // 08:30 stays.
    QTest::newRow("both: start wins") << "2024-03-02 08:00:00.000" << "2024-03-02 09:00:00.000"
                                      << "2024-03-02 08:00:00.000" << end;
    QTest::newRow("neither") << "" << "" << start << end;
}

// Both update paths write at most one session time, and never an empty one.
void TestDBAgentStores::sessionTimeRule()
{
    QFETCH(QString, startTime);
    QFETCH(QString, endTime);
    QFETCH(QString, storedStart);
    QFETCH(QString, storedEnd);
    TestStore store;
    QVERIFY(store.open());
    const AgentLatestFriendData first =
        customer(QStringLiteral("c1"), QStringLiteral("2024-03-01 08:00:00.000"), QStringLiteral("2024-03-01 08:30:00.000"));
    DBAgentLatestFriend::saveLatestFriend(first);
    // c2 starts with the same times as c1, so one set of expected values serves both update paths.
    DBAgentLatestFriend::saveLatestFriend(customer(QStringLiteral("c2"), first.getStartTime(), first.getEndTime()));
    AgentLatestFriendData next = customer(QStringLiteral("c1"), startTime, endTime);
    next.setName(QStringLiteral("renamed"));
    next.setMsgTime(QStringLiteral("2024-03-02 10:00:00.000"));
    next.setContent(QStringLiteral("later"));
    // c1 takes the message path and c2, two lines on, the full path, with otherwise identical
    // data. Both find an existing row and so go through an update.
    DBAgentLatestFriend::saveLatestFriendMessage(next);
    next.setUid(QStringLiteral("c2"));
    DBAgentLatestFriend::saveLatestFriend(next);
    store.close();
    QVERIFY(store.open());
    for (const QString &uid : {QStringLiteral("c1"), QStringLiteral("c2")}) {
        const AgentLatestFriendData read = DBAgentLatestFriend::getLatestFriend(uid);
        QCOMPARE(read.getStartTime(), storedStart);
        QCOMPARE(read.getEndTime(), storedEnd);
        QCOMPARE(read.getMsgTime(), QStringLiteral("2024-03-02 10:00:00.000"));
        QCOMPARE(read.getContent(), QStringLiteral("later"));
    }
    // The message save leaves the display data; the full save replaces it.
    QCOMPARE(DBAgentLatestFriend::getLatestFriend(QStringLiteral("c1")).getName(), QStringLiteral("name c1"));
    QCOMPARE(DBAgentLatestFriend::getLatestFriend(QStringLiteral("c2")).getName(), QStringLiteral("renamed"));
    // Two rows after four saves show that the second save of each customer did not insert.
    QCOMPARE(count(DBManager::agentDatabase(), QStringLiteral("latestFriend")), 2);
}

void TestDBAgentStores::customerSaveAndReads()
{
    TestStore store;
    QVERIFY(store.open());
    // An unknown customer is reported by a row with an empty uid, so that is what a caller has to
    // test.
    QVERIFY(DBAgentLatestFriend::getLatestFriend(QStringLiteral("c1")).getUid().isEmpty());
    const MessageData none = DBAgentLatestFriend::getLatestFriendLastMessage(QStringLiteral("c1"));
    QCOMPARE(none.getTime(), QString());
    QCOMPARE(none.getSummary(), QString());
    const AgentLatestFriendData row =
        customer(QStringLiteral("c1"), QStringLiteral("2024-03-01 08:00:00.000"), QStringLiteral("2024-03-01 08:30:00.000"));
    DBAgentLatestFriend::saveLatestFriend(row);
    // This call replaces name, icon and employee number only; the start and end time must come
    // back as first saved.
    DBAgentLatestFriend::updateLatestFriendInfo(row.getUid(), QStringLiteral("N"), QStringLiteral("I"), QStringLiteral("E9"));
    store.close();
    QVERIFY(store.open());
    const AgentLatestFriendData read = DBAgentLatestFriend::getLatestFriend(row.getUid());
    QCOMPARE(read.getName(), QStringLiteral("N"));
    QCOMPARE(read.getIcon(), QStringLiteral("I"));
    QCOMPARE(read.getEmployeeNumber(), QStringLiteral("E9"));
    QCOMPARE(read.getStartTime(), row.getStartTime());
    QCOMPARE(read.getEndTime(), row.getEndTime());
    const MessageData message = DBAgentLatestFriend::getLatestFriendLastMessage(row.getUid());
    QCOMPARE(message.getTime(), row.getMsgTime());
    QCOMPARE(message.getSummary(), row.getContent());
    DBAgentLatestFriend::deleteLatestFriend(row.getUid());
    // Deleting a customer who is not stored is no error, which the empty log check at the end
    // confirms.
    DBAgentLatestFriend::deleteLatestFriend(QStringLiteral("nothere"));
    QVERIFY(!DBAgentLatestFriend::isLatestFriendExist(row.getUid()));
    QVERIFY(!store.log().contains(QStringLiteral("DBAgentLatestFriend")));
}

void TestDBAgentStores::customerKeys()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(!DBAgentLatestFriend::isLatestFriendExist(QString()));
    // A quote in the id is stored and found again.
    DBAgentLatestFriend::saveLatestFriend(customer(QStringLiteral("o'k"), QString(), QString()));
    QVERIFY(DBAgentLatestFriend::isLatestFriendExist(QStringLiteral("o'k")));
    QVERIFY(!DBAgentLatestFriend::isLatestFriendExist(QStringLiteral("ok")));
    // Saving the same id again must find the stored row and update it; an insert would break the
    // unique key and leave an error in the log.
    DBAgentLatestFriend::saveLatestFriend(customer(QStringLiteral("o'k"), QString(), QString()));
    // This check has to come before the empty ids below, because their second save is meant to log
    // an error.
    QVERIFY(!store.log().contains(QStringLiteral("DBAgentLatestFriend")));
    // The empty id counts as not stored: its second insert fails on the key.
    DBAgentLatestFriend::saveLatestFriend(customer(QString(), QString(), QString()));
    // The clash also shows that the id is stored as an empty string and not as NULL, since SQLite
    // lets a unique key hold several NULLs.
    DBAgentLatestFriend::saveLatestFriend(customer(QString(), QString(), QString()));
    QVERIFY(store.log().contains(QStringLiteral(
        "DBAgentLatestFriend::saveLatestFriend(),ERROR:保存最近联系人信息失败.userId=，数据库错误:UNIQUE constraint failed")));
    // The two rows are "o'k" and the first one with an empty id.
    QCOMPARE(count(DBManager::agentDatabase(), QStringLiteral("latestFriend")), 2);
}

void TestDBAgentStores::customerFailuresAreLogged()
{
    TestStore store;
    // The start time has to be non-empty: updateLatestFriend then goes on to updateStartTime, even
    // after its own statement has failed, and both errors reach the log.
    AgentLatestFriendData row = customer(QStringLiteral("u1"), QStringLiteral("s"), QString());
    DBAgentLatestFriend::saveLatestFriend(row);
    DBAgentLatestFriend::saveLatestFriendMessage(row);
    DBAgentLatestFriend::updateLatestFriend(row);
    // Start wins over end, so it must be cleared here before the next update can reach
    // updateEndTime.
    row.setStartTime(QString());
    row.setEndTime(QStringLiteral("e"));
    DBAgentLatestFriend::updateLatestFriendMessage(row);
    DBAgentLatestFriend::updateLatestFriendInfo(row.getUid(), QString(), QString(), QString());
    DBAgentLatestFriend::deleteLatestFriend(row.getUid());
    // A failed read gives an empty list, the same answer as a store without customers.
    QVERIFY(DBAgentLatestFriend::getLatestFriends(7).isEmpty());
    const QString log = store.log();
    // One text for each function that logs. They are searched for as substrings, so their order in
    // the log does not matter, and the database's own error text after the last colon is left
    // open.
    const QStringList messages = {
        "DBAgentLatestFriend::saveLatestFriend(),ERROR:保存最近联系人信息失败.userId=u1，数据库错误:",
        "DBAgentLatestFriend::saveLatestFriendMessage(),ERROR:保存最近联系人消息失败.userId=u1，数据库错误:",
        "DBAgentLatestFriend::updateLatestFriend(),ERROR:更新最近联系人失败.uid=u1，数据库错误:",
        "DBAgentLatestFriend::updateStartTime(),ERROR:更新最近联系人接入时间失败.uid=u1，数据库错误:",
        "DBAgentLatestFriend::updateLatestFriendMessage(),ERROR:更新最近联系人消息失败.uid=u1，数据库错误:",
        "DBAgentLatestFriend::updateEndTime(),ERROR:更新最近联系人结束时间失败.uid=u1，数据库错误:",
        "DBAgentLatestFriend::updateLatestFriendInfo(),ERROR:更新最近联系人失败.uid=u1，数据库错误:",
        "DBAgentLatestFriend::deleteLatestFriend(),ERROR:删除最近联系人信息失败.userId=u1，数据库错误:",
    };
    // QVERIFY2 prints the text that was not found, which a plain QVERIFY in a loop would not show.
    for (const QString &message : messages)
        QVERIFY2(log.contains(message), qPrintable(message));
}

void TestDBAgentStores::openSessionSaves()
{
    TestStore store;
    QVERIFY(store.open());
    const QString id = QStringLiteral("KFCNL1_c'1");
    // A message save of an unknown session stores the uid but leaves name and icon NULL.
    DBAgentUncloseSession::saveSessionMessage(openSession(id, QStringLiteral("2024-03-01 08:00:00.000")));
    QVERIFY(sessionColumn(id, QStringLiteral("name")).isNull());
    QVERIFY(sessionColumn(id, QStringLiteral("icon")).isNull());
    QCOMPARE(sessionColumn(id, QStringLiteral("uid")).toString(), QStringLiteral("c1"));
    // The full update fills in name and icon. Its start time is empty and so must not clear the
    // stored one.
    DBAgentUncloseSession::updateSession(openSession(id, QString()));
    // On a known session the message save takes over uid, start time, message time and content,
    // but not the name, so "ignored" must not turn up below.
    AgentUncloseSessionData next = openSession(id, QStringLiteral("2024-03-02 08:00:00.000"));
    next.setUid(QStringLiteral("c2"));
    next.setName(QStringLiteral("ignored"));
    next.setMsgTime(QStringLiteral("2024-03-02 09:00:00.000"));
    next.setContent(QStringLiteral("later"));
    DBAgentUncloseSession::saveSessionMessage(next);
    store.close();
    QVERIFY(store.open());
    const QList<AgentUncloseSessionData> all = DBAgentUncloseSession::getAllSessions();
    // One row left after three writes shows that the later ones updated the session found by its
    // id.
    QCOMPARE(all.size(), 1);
    const AgentUncloseSessionData read = all.first();
    QCOMPARE(read.getSessionId(), id);
    QCOMPARE(read.getUid(), QStringLiteral("c2"));
    QCOMPARE(read.getName(), QStringLiteral("Customer"));
    QCOMPARE(read.getIcon(), QStringLiteral("c.png"));
    QCOMPARE(read.getStartTime(), QStringLiteral("2024-03-02 08:00:00.000"));
    QCOMPARE(read.getMsgTime(), QStringLiteral("2024-03-02 09:00:00.000"));
    QCOMPARE(read.getContent(), QStringLiteral("later"));
    QVERIFY(!store.log().contains(QStringLiteral("DBAgentUncloseSession")));
}

void TestDBAgentStores::openSessionStartTimeKept()
{
    TestStore store;
    QVERIFY(store.open());
    DBAgentUncloseSession::saveSession(openSession(QStringLiteral("s1"), QStringLiteral("2024-03-01 08:00:00.000")));
    // An empty start time means "leave it as it is". The full save and the message update below
    // both have to respect that, while the full save still replaces the name.
    AgentUncloseSessionData next = openSession(QStringLiteral("s1"), QString());
    next.setName(QStringLiteral("New"));
    DBAgentUncloseSession::saveSession(next);
    DBAgentUncloseSession::updateSessionMessage(next);
    QCOMPARE(sessionColumn(QStringLiteral("s1"), QStringLiteral("startTime")).toString(),
             QStringLiteral("2024-03-01 08:00:00.000"));
    QCOMPARE(sessionColumn(QStringLiteral("s1"), QStringLiteral("name")).toString(), QStringLiteral("New"));
}

void TestDBAgentStores::openSessionReadsAndDeletes()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBAgentUncloseSession::getAllSessions().isEmpty());
    QVERIFY(!DBAgentUncloseSession::isSessionExist(QString()));
    // One session is created by each kind of save; the list must contain both, also the one whose
    // name and icon are NULL.
    DBAgentUncloseSession::saveSessionMessage(openSession(QStringLiteral("a'1"), QString()));
    DBAgentUncloseSession::saveSession(openSession(QStringLiteral("b"), QString()));
    QVERIFY(DBAgentUncloseSession::isSessionExist(QStringLiteral("a'1")));
    QVERIFY(!DBAgentUncloseSession::isSessionExist(QStringLiteral("a1")));
    QCOMPARE(DBAgentUncloseSession::getAllSessions().size(), 2);
    // Neither the delete nor the start time update of an unknown session counts as an error, as
    // the log check at the end shows. The update must not create a row either, so one session
    // remains.
    DBAgentUncloseSession::deleteSession(QStringLiteral("nothere"));
    DBAgentUncloseSession::deleteSession(QStringLiteral("a'1"));
    DBAgentUncloseSession::updateStartTime(QStringLiteral("nothere"), QStringLiteral("t"));
    store.close();
    QVERIFY(store.open());
    const QList<AgentUncloseSessionData> all = DBAgentUncloseSession::getAllSessions();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().getSessionId(), QStringLiteral("b"));
    QVERIFY(!store.log().contains(QStringLiteral("DBAgentUncloseSession")));
}

void TestDBAgentStores::openSessionFailuresAreLogged()
{
    TestStore store;
    // The start time is non-empty so that the updates go on to updateStartTime and its error text
    // is logged too.
    const AgentUncloseSessionData row = openSession(QStringLiteral("s1"), QStringLiteral("t"));
    DBAgentUncloseSession::saveSession(row);
    DBAgentUncloseSession::saveSessionMessage(row);
    DBAgentUncloseSession::updateSession(row);
    DBAgentUncloseSession::updateSessionMessage(row);
    DBAgentUncloseSession::deleteSession(row.getSessionId());
    // Without an open database a session counts as not stored. That is why the saves above try an
    // insert and log the save texts, not the update ones.
    QVERIFY(!DBAgentUncloseSession::isSessionExist(row.getSessionId()));
    QVERIFY(DBAgentUncloseSession::getAllSessions().isEmpty());
    const QString log = store.log();
    // In the save and delete texts the label reads userId, but the value behind it is the session
    // id.
    const QStringList messages = {
        "DBAgentUncloseSession::saveSession(),ERROR:保存会话信息失败.userId=s1，数据库错误:",
        "DBAgentUncloseSession::saveSessionMessage(),ERROR:保存会话消息失败.userId=s1，数据库错误:",
        "DBAgentUncloseSession::updateSession(),ERROR:更新未关闭的会话信息失败.sessionId=s1，数据库错误:",
        "DBAgentUncloseSession::updateSessionMessage(),ERROR:更新未关闭的会话消息失败.sessionId=s1，数据库错误:",
        "DBAgentUncloseSession::updateStartTime(),ERROR:更新未关闭会话的接入时间失败.sessionId=s1，数据库错误:",
        "DBAgentUncloseSession::deleteSession(),ERROR:删除未关闭的会话信息失败.userId=s1，数据库错误:",
    };
    for (const QString &message : messages)
        QVERIFY2(log.contains(message), qPrintable(message));
}

// The agent stores write only "agentData.db", the main client's only
// "localData.db", also under the same keys.
void TestDBAgentStores::filesDoNotCrossOver()
{
    TestStore store;
    QVERIFY(store.open());
    // One key serves as customer uid, session id and contact jid, so a statement sent to the wrong
    // database would find a row to change.
    const QString key = QStringLiteral("KFCNL1@x");
    DBAgentLatestFriend::saveLatestFriend(customer(key, QString(), QStringLiteral("2024-03-01 08:30:00.000")));
    DBAgentUncloseSession::saveSession(openSession(key, QString()));
    LatestFriendData local;
    local.setJid(key);
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), local));
    QVERIFY(DBUncloseSession::saveUncloseSession(local));
    // Only the agent's customer row may go. The agent's session with the same key and both local
    // rows have to remain, which gives the counts 0, 1, 1 and 1 below.
    DBAgentLatestFriend::deleteLatestFriend(key);
    store.close();
    QVERIFY(store.open());
    const QSqlDatabase agent = DBManager::agentDatabase();
    const QSqlDatabase localDb = DBManager::localDatabase();
    QCOMPARE(count(agent, QStringLiteral("latestFriend")), 0);
    QCOMPARE(count(agent, QStringLiteral("uncloseSession")), 1);
    QCOMPARE(count(localDb, QStringLiteral("latestfriendnew")), 1);
    QCOMPARE(count(localDb, QStringLiteral("unclosesession")), 1);
    // The uid "c1" is set only by openSession(), which confirms that this row came from the agent
    // save and not from the local one.
    QCOMPARE(sessionColumn(key, QStringLiteral("uid")).toString(), QStringLiteral("c1"));
    QCOMPARE(TestStore::scalar(localDb, QStringLiteral("SELECT Jid FROM unclosesession")).toString(), key);
    QCOMPARE(DBUncloseSession::getCustomerServiceSessions(0, 20).size(), 1);
    QCOMPARE(DBAgentUncloseSession::getAllSessions().size(), 1);
}

QTEST_GUILESS_MAIN(TestDBAgentStores)
#include "tst_dbagentstores.moc"
