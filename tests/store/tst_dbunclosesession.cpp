/*
 * Exercises the stored list of open sessions and the saved order text through DBUncloseSession,
 * with each test opening its own TestStore. Rows normally go in through the class under test and
 * come back through its readers, while small SQL helpers look at the table directly where a reader
 * would hide a detail. Several tests close and reopen the store between writing and reading, so
 * that they check what was persisted. Data-driven tests pair with a function of the same name
 * ending in _data, whose column names and types must match the QFETCH lines.
 */
#include "store/DBManager.h"
#include "store/DBUncloseSession.h"
#include "store/DBValueList.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {

// The column name is pasted into the statement because SQL cannot bind identifiers, so pass a
// fixed literal. The jid is bound, which lets the tests use jids with quotes.
QVariant column(const QString &jid, const QString &name)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM unclosesession WHERE Jid = ?").arg(name), {jid});
}

// Counts every row of the table, folded and customer service ones included, which no single list
// view would show.
int rowCount(const QString &table = QStringLiteral("unclosesession"))
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

// The minute is what sets the order between sessions. It is padded to two digits, so 5 becomes
// "10:05" and text order agrees with time order; keep it within 0 to 59. Name, icon and content
// derive from the jid, so two sessions of one jid differ only in times and flags unless a test
// changes more.
LatestFriendData session(const QString &jid, int minute, bool isTop = false, bool isFold = false)
{
    LatestFriendData row;
    row.setJid(jid);
    row.setDisplayName(QStringLiteral("name ") + jid);
    row.setIcon(QStringLiteral("icon ") + jid);
    row.setTime(QStringLiteral("2024-02-03 10:%1:00.000").arg(minute, 2, 10, QLatin1Char('0')));
    row.setDisplayTime(QStringLiteral("10:%1").arg(minute, 2, 10, QLatin1Char('0')));
    row.setLastContent(QStringLiteral("last ") + jid);
    // This flag and the app key below are the values saveInsertsThenUpdates later tries to
    // overwrite.
    row.setIsSystemNotice(true);
    row.setAppKey(QStringLiteral("app"));
    row.setIsTop(isTop);
    row.setIsFold(isFold);
    return row;
}

// Keeps the order of the rows, so comparing with an expected list checks sorting as well as
// membership.
QStringList jidsOf(const QList<LatestFriendData> &rows)
{
    QStringList jids;
    for (const LatestFriendData &row : rows)
        jids << row.getJid();
    return jids;
}

// Gives distinct jids "m0@x", "m1@x" and so on, so the number of rows saved from them equals
// count.
QStringList manyJids(int count)
{
    QStringList jids;
    for (int i = 0; i < count; ++i)
        jids << QStringLiteral("m%1@x").arg(i);
    return jids;
}

} // namespace

// The main client's open sessions and their order text.
class TestDBUncloseSession : public QObject
{
    Q_OBJECT
private slots:
    void saveInsertsThenUpdates();
    void emptyJidIsRefused();
    void views_data();
    void views();
    void foldMovesBetweenLists();
    void mainListOrderAndExclusions();
    void pages();
    void longJidLists();
    void partialUpdate_data();
    void partialUpdate();
    void flagUpdatesOfMissingJid();
    void nameAndIconUpdates();
    void singleRowTime_data();
    void singleRowTime();
    void deletes();
    void orderText();
    void failuresBeforeOpen();
};

// A second save of the same jid must update the row instead of adding one. The system notice flag
// and the app key keep their values from the first save, while name, times, top and fold take the
// new ones.
void TestDBUncloseSession::saveInsertsThenUpdates()
{
    TestStore store;
    QVERIFY(store.open());
    // The apostrophe would end an SQL text literal if the jid were pasted into a statement
    // unescaped.
    const QString jid = QStringLiteral("o'neil@x");
    QVERIFY(DBUncloseSession::saveUncloseSession(session(jid, 1)));
    QCOMPARE(column(jid, QStringLiteral("Issystemnotice")), QVariant(1));
    QCOMPARE(column(jid, QStringLiteral("Appkey")), QVariant(QStringLiteral("app")));
    LatestFriendData changed = session(jid, 2, true, true);
    changed.setDisplayName(QStringLiteral("new"));
    changed.setIsSystemNotice(false);
    changed.setAppKey(QStringLiteral("other"));
    QVERIFY(DBUncloseSession::saveUncloseSession(changed));
    // Reopening makes the reads below depend on the database and not on anything held in memory.
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
    // value(0) yields a default row when the list is empty, so a lost row fails at a comparison
    // instead of reading past the end.
    const LatestFriendData row = DBUncloseSession::getUncloseSessionsByJids({jid}, 0, 10).value(0);
    QCOMPARE(row.getJid(), jid);
    QCOMPARE(row.getDisplayName(), QStringLiteral("new"));
    QCOMPARE(row.getIcon(), changed.getIcon());
    QCOMPARE(row.getTime(), changed.getTime());
    QCOMPARE(row.getLastContent(), changed.getLastContent());
    QCOMPARE(row.getDisplayTime(), changed.getDisplayTime());
    QCOMPARE(row.getIsTop(), true);
    QCOMPARE(row.getIsFold(), true);
    // The second save carried false and "other"; the row still has what the insert wrote.
    QCOMPARE(row.getIsSystemNotice(), true);
    QCOMPARE(row.getAppKey(), QStringLiteral("app"));
}

// The save must report failure and also leave the table empty, so a refused row is not half
// written.
void TestDBUncloseSession::emptyJidIsRefused()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(!DBUncloseSession::saveUncloseSession(session(QString(), 1)));
    QCOMPARE(rowCount(), 0);
}

// Each row names the one list view that must show the session. A jid starting with KFCNL, in
// upper, lower or mixed case, belongs to the service view whatever its fold flag says; for other
// jids the flag decides.
void TestDBUncloseSession::views_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QVariant>("isFold");
    QTest::addColumn<QString>("view");
    QTest::newRow("plain") << "a@x" << QVariant(0) << "main";
    QTest::newRow("folded") << "a@x" << QVariant(1) << "folded";
    // Rows from before the fold column hold NULL there: not folded.
    QTest::newRow("no fold flag") << "a@x" << QVariant() << "main";
    QTest::newRow("customer service") << "KFCNL01@x" << QVariant(0) << "service";
    QTest::newRow("customer service folded") << "KFCNL01@x" << QVariant(1) << "service";
    QTest::newRow("customer service lower case") << "kfcnl01@x" << QVariant(1) << "service";
    QTest::newRow("customer service no fold flag") << "KfCnL01" << QVariant() << "service";
}

// Asks all three views for the same row, expecting it in one and an empty list from the other two.
// Lookups by jid ignore this split and must find the row in each case.
void TestDBUncloseSession::views()
{
    QFETCH(QString, jid);
    QFETCH(QVariant, isFold);
    QFETCH(QString, view);
    TestStore store;
    QVERIFY(store.open());
    // Inserted with plain SQL because a LatestFriendData takes the fold flag as a bool and so
    // cannot express the NULL case.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            QStringLiteral("INSERT INTO unclosesession(Jid, Time, isFold) VALUES(?, ?, ?)"),
                            {jid, QStringLiteral("2024-01-01 00:00:00.000"), isFold}));
    store.close();
    QVERIFY(store.open());
    const QStringList one {jid};
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage({}, 0, 20)), view == "main" ? one : QStringList());
    QCOMPARE(jidsOf(DBUncloseSession::getFoldedSessions(0, 20)), view == "folded" ? one : QStringList());
    const QList<LatestFriendData> service = DBUncloseSession::getCustomerServiceSessions(0, 20);
    QCOMPARE(jidsOf(service), view == "service" ? one : QStringList());
    if (!service.isEmpty()) {
        QVERIFY(service.first().getIsCustomerService());
        // The user id is the part before the "@". For "KfCnL01", which has none, section() returns
        // the whole text, so the expected id is the jid itself.
        QCOMPARE(service.first().getUserId(), jid.section(QLatin1Char('@'), 0, 0));
    }
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsByJids(one, 0, 20)), one);
    QCOMPARE(DBUncloseSession::getUncloseSession(jid).getJid(), jid);
    // A null QVariant converts to 0, so the row without a fold flag is expected to read as not
    // folded.
    QCOMPARE(DBUncloseSession::getUncloseSession(jid).getIsFold(), isFold.toInt() == 1);
}

// The fold flag alone moves a session between the main and the folded list; the row is neither
// deleted nor saved again. The lists are read before the update and again after a reopen.
void TestDBUncloseSession::foldMovesBetweenLists()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("f@x"), 1, false, true)));
    QVERIFY(jidsOf(DBUncloseSession::getUncloseSessionsPage({}, 0, 20)).isEmpty());
    QCOMPARE(jidsOf(DBUncloseSession::getFoldedSessions(0, 20)), QStringList {"f@x"});
    QVERIFY(DBUncloseSession::updateSessionIsFold(QStringLiteral("f@x"), false));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage({}, 0, 20)), QStringList {"f@x"});
    QVERIFY(DBUncloseSession::getFoldedSessions(0, 20).isEmpty());
}

// Pinned sessions come first, and inside each group the newest leads. With minutes 5 and 1 pinned
// and 30 and 20 not, the order is pinned, old-pinned, new, mid.
void TestDBUncloseSession::mainListOrderAndExclusions()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("old-pinned@x"), 1, true)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("new@x"), 30)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("mid'@x"), 20)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("pinned@x"), 5, true)));
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage({}, 0, 20)),
             (QStringList {"pinned@x", "old-pinned@x", "new@x", "mid'@x"}));
    // The exclusion list holds a quote, a duplicate and an unknown jid on purpose; none of them
    // may disturb the query or drop another row.
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage({"mid'@x", "pinned@x", "mid'@x", "nothere"}, 0, 20)),
             (QStringList {"old-pinned@x", "new@x"}));
    // Once unpinned, minute 5 counts against the ordinary rows at 30 and 20, so the session falls
    // from first place to last.
    QVERIFY(DBUncloseSession::updateSessionIsTop(QStringLiteral("pinned@x"), false));
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage({}, 0, 20)),
             (QStringList {"old-pinned@x", "new@x", "mid'@x", "pinned@x"}));
}

// Stores 45 sessions of each kind with minutes 0 to 44. Newest first, the page at offset 0 runs
// from 44 to 25, the next starts at 24, and offset 40 leaves the five rows 4 to 0. Mixing the
// kinds in one table shows that offsets count only the rows of the view asked for.
void TestDBUncloseSession::pages()
{
    TestStore store;
    QVERIFY(store.open());
    for (int i = 0; i < 45; ++i) {
        QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("s%1@x").arg(i), i)));
        QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("f%1@x").arg(i), i, false, true)));
        QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("KFCNL%1@x").arg(i), i)));
    }
    using Reader = std::function<QList<LatestFriendData>(qint64, qint64)>;
    // All readers are brought to the form (offset, limit). The main list needs a lambda because it
    // takes an exclusion list first; the other two fit as they are.
    const QList<QPair<QString, Reader>> views = {
        {QStringLiteral("s"), [](qint64 o, qint64 l) { return DBUncloseSession::getUncloseSessionsPage({}, o, l); }},
        {QStringLiteral("f"), &DBUncloseSession::getFoldedSessions},
        {QStringLiteral("KFCNL"), &DBUncloseSession::getCustomerServiceSessions},
    };
    for (const auto &view : views) {
        const QList<LatestFriendData> first = view.second(0, 20);
        const QList<LatestFriendData> second = view.second(20, 20);
        QCOMPARE(first.size(), 20);
        QCOMPARE(first.first().getJid(), view.first + QStringLiteral("44@x"));
        QCOMPARE(first.last().getJid(), view.first + QStringLiteral("25@x"));
        QCOMPARE(second.first().getJid(), view.first + QStringLiteral("24@x"));
        QCOMPARE(view.second(40, 20).size(), 5);
    }
    // Reading by jids mixes the three kinds and sorts them by time too: f3, KFCNL2, s1. Offset 1
    // skips f3.
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsByJids({"s1@x", "f3@x", "KFCNL2@x"}, 1, 20)),
             (QStringList {"KFCNL2@x", "s1@x"}));
}

// Lists beyond one chunk: the page read stays one statement, the delete
// runs chunk by chunk in one transaction.
void TestDBUncloseSession::longJidLists()
{
    TestStore store;
    QVERIFY(store.open());
    // Two full chunks and a rest of 7, so that the delete has to handle full pieces as well as a
    // short last one.
    const QStringList jids = manyJids(DBValueList::kChunkSize * 2 + 7);
    // The modulo keeps the minute at two digits. Times repeat, which does no harm because order is
    // not compared in this test.
    for (int i = 0; i < jids.size(); ++i)
        QVERIFY(DBUncloseSession::saveUncloseSession(session(jids.at(i), i % 60)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("keep@x"), 0)));
    QCOMPARE(jidsOf(DBUncloseSession::getUncloseSessionsPage(jids, 0, 20)), QStringList {"keep@x"});
    // The limit has to stay above the number of jids, otherwise the page is cut and the sizes
    // differ. Keep this in mind when raising kChunkSize.
    QCOMPARE(DBUncloseSession::getUncloseSessionsByJids(jids, 0, 10000).size(), jids.size());
    // More than one statement can take: a clean, empty result.
    QVERIFY(DBUncloseSession::getUncloseSessionsPage(manyJids(DBValueList::kMaxBoundValues), 0, 20).isEmpty());
    // A jid without a row must not make the whole delete fail. Afterwards only keep@x is left.
    QVERIFY(DBUncloseSession::deleteUncloseSessions(jids + QStringList {QStringLiteral("nothere")}));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
    // An empty list is a successful call that deletes nothing; it must not turn into a delete
    // without a condition.
    QVERIFY(DBUncloseSession::deleteUncloseSessions({}));
    QCOMPARE(rowCount(), 1);
}

// An empty string means "leave the stored value", not "clear it". A given time is written to both
// Time and DisplayTime, which is why four input values lead to five expected ones.
void TestDBUncloseSession::partialUpdate_data()
{
    QTest::addColumn<QStringList>("values"); // name, icon, content, time
    QTest::addColumn<QStringList>("stored"); // Displayname, Icon, Lastcontent, Time, DisplayTime
    // Built by the same helper and arguments as the row partialUpdate saves, so the untouched
    // columns can be compared with it.
    const LatestFriendData old = session(QStringLiteral("p@x"), 1);
    QTest::newRow("time only") << QStringList {"", "", "", "2024-05-05 05:05:05"}
                               << QStringList {old.getDisplayName(), old.getIcon(), old.getLastContent(),
                                               "2024-05-05 05:05:05", "2024-05-05 05:05:05"};
    QTest::newRow("all four") << QStringList {"n'", "i", "c", "t"} << QStringList {"n'", "i", "c", "t", "t"};
    QTest::newRow("nothing") << QStringList {"", "", "", ""}
                             << QStringList {old.getDisplayName(), old.getIcon(), old.getLastContent(), old.getTime(),
                                             old.getDisplayTime()};
}

void TestDBUncloseSession::partialUpdate()
{
    QFETCH(QStringList, values);
    QFETCH(QStringList, stored);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("p@x"), 1)));
    QVERIFY(DBUncloseSession::updateUncloseSession(QStringLiteral("p@x"), values.at(0), values.at(1), values.at(2),
                                                   values.at(3)));
    // An unknown jid must give false, even when all four values are empty. The row count at the
    // end confirms that no row was added for it.
    QVERIFY(!DBUncloseSession::updateUncloseSession(QStringLiteral("nothere"), values.at(0), values.at(1),
                                                    values.at(2), values.at(3)));
    store.close();
    QVERIFY(store.open());
    // Must stay in the order of the "stored" lists, since both are walked with one index.
    const QStringList columns {"Displayname", "Icon", "Lastcontent", "Time", "DisplayTime"};
    for (int i = 0; i < columns.size(); ++i)
        QCOMPARE(column(QStringLiteral("p@x"), columns.at(i)).toString(), stored.at(i));
    QCOMPARE(rowCount(), 1);
}

// Unlike updateUncloseSession, the flag updates report success when no row matches. They must not
// create the row either, so true here means only that the statement ran.
void TestDBUncloseSession::flagUpdatesOfMissingJid()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::updateSessionIsTop(QStringLiteral("nothere"), true));
    QVERIFY(DBUncloseSession::updateSessionIsFold(QStringLiteral("nothere"), true));
    QCOMPARE(rowCount(), 0);
}

// Quotes appear in the jid and in the new name, so both the condition and the value are tested. As
// with the flags, renaming a session that does not exist counts as success.
void TestDBUncloseSession::nameAndIconUpdates()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("r'@x"), 1)));
    QVERIFY(DBUncloseSession::updateSessionName(QStringLiteral("r'@x"), QStringLiteral("Room 'B'")));
    QVERIFY(DBUncloseSession::updateSessionIcon(QStringLiteral("r'@x"), QStringLiteral("b.png")));
    QVERIFY(DBUncloseSession::updateSessionName(QStringLiteral("nothere"), QStringLiteral("x")));
    store.close();
    QVERIFY(store.open());
    const LatestFriendData row = DBUncloseSession::getUncloseSession(QStringLiteral("r'@x"));
    QCOMPARE(row.getDisplayName(), QStringLiteral("Room 'B'"));
    QCOMPARE(row.getIcon(), QStringLiteral("b.png"));
}

// The single-row read gives times to the second: "03:04:05.678" comes back as "03:04:05". Text
// that is no time comes back empty.
void TestDBUncloseSession::singleRowTime_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("single");
    QTest::newRow("milliseconds") << "2024-01-02 03:04:05.678" << "2024-01-02 03:04:05";
    QTest::newRow("seconds") << "2024-01-02 03:04:05" << "2024-01-02 03:04:05";
    QTest::newRow("no time") << "soon" << "";
    QTest::newRow("empty") << "" << "";
}

// The same row is read in two ways. getUncloseSession normalises the time, while the list readers
// return the stored text untouched, so code that compares times must not mix the two sources.
void TestDBUncloseSession::singleRowTime()
{
    QFETCH(QString, stored);
    QFETCH(QString, single);
    TestStore store;
    QVERIFY(store.open());
    LatestFriendData row = session(QStringLiteral("t@x"), 1);
    row.setTime(stored);
    QVERIFY(DBUncloseSession::saveUncloseSession(row));
    QCOMPARE(DBUncloseSession::getUncloseSession(QStringLiteral("t@x")).getTime(), single);
    QCOMPARE(DBUncloseSession::getUncloseSessionsPage({}, 0, 20).value(0).getTime(), stored);
    QCOMPARE(DBUncloseSession::getUncloseSessionsByJids({"t@x"}, 0, 20).value(0).getTime(), stored);
    // A missing row is signalled by an empty jid in the returned data; the call has no other sign
    // of it.
    QVERIFY(DBUncloseSession::getUncloseSession(QStringLiteral("nothere")).getJid().isEmpty());
}

// Starts with six rows of all kinds and removes them group by group, checking the count in
// between. Deletes that find nothing still succeed.
void TestDBUncloseSession::deletes()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("a@x"), 1)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("b'@x"), 2)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("c@x"), 3)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("f@x"), 4, false, true)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("kfcnl1@x"), 5)));
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("KFCNL2@x"), 6, false, true)));
    QVERIFY(DBUncloseSession::deleteUncloseSession(QStringLiteral("nothere")));
    QVERIFY(DBUncloseSession::deleteUncloseSessions({QStringLiteral("a@x"), QStringLiteral("b'@x")}));
    QCOMPARE(rowCount(), 4);
    // Takes both service rows, the lower case one and the folded one, which leaves c@x and f@x.
    QVERIFY(DBUncloseSession::deleteCustomerServiceSessions());
    QCOMPARE(rowCount(), 2);
    QVERIFY(DBUncloseSession::deleteFoldedSessions());
    QVERIFY(DBUncloseSession::deleteUncloseSession(QStringLiteral("c@x")));
    QCOMPARE(rowCount(), 0);
    QVERIFY(DBUncloseSession::deleteFoldedSessions());
}

// The order text is kept per user id and returned exactly as saved. A user without one reads as an
// empty string.
void TestDBUncloseSession::orderText()
{
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(DBUncloseSession::getSessionOrderString(QStringLiteral("u1")), QString());
    // A bound text keeps its quote, on the first save as on later ones.
    QVERIFY(DBUncloseSession::saveSessionOrderString(QStringLiteral("u'1"), QStringLiteral("a@x,b'@x")));
    QCOMPARE(DBUncloseSession::getSessionOrderString(QStringLiteral("u'1")), QStringLiteral("a@x,b'@x"));
    QVERIFY(DBUncloseSession::saveSessionOrderString(QStringLiteral("u'1"), QStringLiteral("b'@x,a@x")));
    // Gives deleteAllUncloseSessions a session to remove, because it has to clear the sessions and
    // the order text together.
    QVERIFY(DBUncloseSession::saveUncloseSession(session(QStringLiteral("a@x"), 1)));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBUncloseSession::getSessionOrderString(QStringLiteral("u'1")), QStringLiteral("b'@x,a@x"));
    // Two saves for one user leave a single row, so the second replaced the first.
    QCOMPARE(rowCount(QStringLiteral("unclosesessionorder")), 1);
    QVERIFY(DBUncloseSession::deleteAllUncloseSessions());
    QCOMPARE(rowCount(), 0);
    QCOMPARE(DBUncloseSession::getSessionOrderString(QStringLiteral("u'1")), QString());
}

// The store is created but not opened. Readers then return empty results and writers return false,
// so an empty read alone does not tell a failure from a lack of data.
void TestDBUncloseSession::failuresBeforeOpen()
{
    TestStore store;
    QVERIFY(DBUncloseSession::getUncloseSessionsPage({QStringLiteral("a")}, 0, 20).isEmpty());
    QVERIFY(DBUncloseSession::getCustomerServiceSessions(0, 20).isEmpty());
    QVERIFY(DBUncloseSession::getUncloseSession(QStringLiteral("a")).getJid().isEmpty());
    QVERIFY(!DBUncloseSession::saveUncloseSession(session(QStringLiteral("a"), 1)));
    QVERIFY(!DBUncloseSession::updateUncloseSession(QStringLiteral("a"), QString(), QString(), QString(), QString()));
    QVERIFY(!DBUncloseSession::updateSessionIsTop(QStringLiteral("a"), true));
    QVERIFY(!DBUncloseSession::deleteUncloseSessions({QStringLiteral("a")}));
    QVERIFY(!DBUncloseSession::deleteAllUncloseSessions());
    QVERIFY(!DBUncloseSession::saveSessionOrderString(QStringLiteral("u"), QStringLiteral("o")));
    QCOMPARE(DBUncloseSession::getSessionOrderString(QStringLiteral("u")), QString());
}

// The class with Q_OBJECT lives in this source file, so the include of its moc output has to stay
// below the class definition.
QTEST_GUILESS_MAIN(TestDBUncloseSession)
#include "tst_dbunclosesession.moc"
