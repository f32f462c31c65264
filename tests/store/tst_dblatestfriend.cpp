/*
 * Tests the reading and writing of recent contacts in the table latestfriendnew of the local
 * database. A test sets up its own TestStore, opens it, writes rows either with the raw SQL helper
 * insertRow or through DBLatestFriend, and compares what DBLatestFriend or the helper column reads
 * back. The helpers work on the connection that DBManager currently holds, so they need an open
 * store. Several tests close and reopen the store between writing and reading, so that the
 * compared values come from the file and not from the connection that wrote them.
 */
#include "store/DBLatestFriend.h"
#include "store/DBManager.h"
#include "tests/support/TestStore.h"

#include <QtTest>

#include <ctime>

namespace {

// The column name is put into the SQL text because a name cannot be bound; the jid is bound, so a
// jid such as o'brien@x needs no escaping. The value is returned as the table holds it, without
// the conversions of the DBLatestFriend readers.
QVariant column(const QString &jid, const QString &name)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM latestfriendnew WHERE jid = ?").arg(name), {jid});
}

int rowCount()
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM latestfriendnew")).toInt();
}

// Writes around DBLatestFriend, so a row can hold a null time, a text that is no time, or any
// onjob value. The display name is derived from the jid, a@x giving "name of a@x", and
// recentContacts relies on that form.
bool insertRow(const QString &jid, const QVariant &time, int isSystemNotice = 0, const QVariant &onjob = QVariant())
{
    return TestStore::exec(DBManager::localDatabase(),
                           QStringLiteral("INSERT INTO latestfriendnew(jid, displayname, time, onjob, issystemnotice) "
                                          "VALUES(?, ?, ?, ?, ?)"),
                           {jid, QStringLiteral("name of ") + jid, time, onjob, isSystemNotice});
}

// Fills the fields with values that show up when lost: onJob is 0, while a null or empty column
// reads as 1, the name carries quotes, and the time has milliseconds. Tests that expect a field to
// be kept or ignored compare against these values.
LatestFriendData profile(const QString &jid)
{
    LatestFriendData row;
    row.setJid(jid);
    row.setDisplayName(QStringLiteral("Li 'Lei'"));
    row.setIcon(QStringLiteral("icon.png"));
    row.setSignature(QStringLiteral("sig"));
    row.setOnJob(0);
    row.setAccountNo(QStringLiteral("A01"));
    row.setIsSystemNotice(true);
    row.setAppKey(QStringLiteral("app"));
    row.setIsTop(true);
    row.setTime(QStringLiteral("2024-05-06 07:08:09.010"));
    row.setLastContent(QStringLiteral("hello"));
    return row;
}

// Pads the number to two digits, so 7 gives u07@x.
QString recentJid(int i)
{
    return QStringLiteral("u%1@x").arg(i, 2, 10, QLatin1Char('0'));
}

// Minute i of one day, in the seconds form for even i and with milliseconds
// for odd i, so that both forms are ordered together.
QString recentTime(int i)
{
    // The number becomes the minute, so it must stay below 60. For 4 the result is 2024-02-03
    // 10:04:00, for 3 it is 2024-02-03 10:03:00.500.
    const QString seconds = QStringLiteral("2024-02-03 10:%1:00").arg(i, 2, 10, QLatin1Char('0'));
    return i % 2 == 0 ? seconds : seconds + QStringLiteral(".500");
}

} // namespace

// The main client's recent contacts in latestfriendnew.
class TestDBLatestFriend : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in the order of declaration. A slot ending in _data fills the table
    // for the slot of the same name, which then runs once for each row.
    void initTestCase();
    void timeForms_data();
    void timeForms();
    void equalTimesKeepBothRows();
    void onJob_data();
    void onJob();
    void pageNewestFirst();
    void recentContacts_data();
    void recentContacts();
    void messageSaves();
    void nameMessageSave_data();
    void nameMessageSave();
    void profileSave();
    void batchSave();
    void batchStopsOnFailure();
    void updates();
    void nameAndIcon_data();
    void nameAndIcon();
    void lastMessage();
    void timeAndContentMaps();
    void deletes();
    void failuresBeforeOpen();
};

void TestDBLatestFriend::initTestCase()
{
    // A zone with a clock change: the hour it skips is still a valid text.
    qputenv("TZ", "Europe/Berlin");
    // The C library takes up the changed TZ here. The zone holds for the whole process, so the
    // tests after this one run in it too.
    tzset();
}

// The column key is what getAllLatestFriends sorts under, and time is what its rows and those of
// getLatestFriendsPage return. The two differ: the key is brought to the milliseconds form, the
// time is cut to seconds.
void TestDBLatestFriend::timeForms_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("time");
    // The key gains .000, so that a time without milliseconds sorts correctly among times that
    // have them.
    QTest::newRow("seconds") << QVariant("2024-01-02 03:04:05") << "2024-01-02 03:04:05.000" << "2024-01-02 03:04:05";
    QTest::newRow("milliseconds") << QVariant("2024-01-02 03:04:05.678") << "2024-01-02 03:04:05.678"
                                  << "2024-01-02 03:04:05";
    // Berlin clocks jump from 02:00 to 03:00 on this day, so 02:30 does not exist there. Turning
    // the text into a local time and back could move it; the expected key and time keep the hour
    // as stored.
    QTest::newRow("skipped hour") << QVariant("2024-03-31 02:30:00.250") << "2024-03-31 02:30:00.250"
                                  << "2024-03-31 02:30:00";
    // Month 13 makes this no time, so the key is empty, yet the text has the length of a time in
    // seconds and is returned unchanged.
    QTest::newRow("19 characters, no time") << QVariant("2024-13-02 03:04:05") << "" << "2024-13-02 03:04:05";
    // The reverse of the row above: the short text serves as its own key, while the returned time
    // is empty.
    QTest::newRow("no time") << QVariant("yesterday") << "yesterday" << "";
    QTest::newRow("empty") << QVariant("") << "" << "";
    QTest::newRow("null") << QVariant() << "" << "";
}

// Reads one stored value through three functions after a reopen. Comparing keys() with a list of
// one element also proves that the row appears exactly once.
void TestDBLatestFriend::timeForms()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, key);
    QFETCH(QString, time);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRow(QStringLiteral("a@x"), stored));
    store.close();
    QVERIFY(store.open());
    const QMultiMap<QString, LatestFriendData> all = DBLatestFriend::getAllLatestFriends();
    QCOMPARE(all.keys(), QStringList {key});
    QCOMPARE(all.first().getTime(), time);
    QCOMPARE(DBLatestFriend::getLatestFriendsPage(10, 0).value(0).getTime(), time);
    // The single read returns the stored text uncut, so 2024-01-02 03:04:05.678 keeps its .678
    // here although the two list reads above drop it. A null value compares as an empty text.
    QCOMPARE(DBLatestFriend::getLatestFriend(QString(), QStringLiteral("a@x")).getTime(), stored.toString());
}

// Both texts lead to the same key, 2024-01-02 03:04:05.000. The result has to be a multimap,
// because a plain map would drop one of the two contacts.
void TestDBLatestFriend::equalTimesKeepBothRows()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRow(QStringLiteral("a@x"), QStringLiteral("2024-01-02 03:04:05")));
    QVERIFY(insertRow(QStringLiteral("b@x"), QStringLiteral("2024-01-02 03:04:05.000")));
    const QMultiMap<QString, LatestFriendData> all = DBLatestFriend::getAllLatestFriends();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.values(QStringLiteral("2024-01-02 03:04:05.000")).size(), 2);
    const QMultiMap<QString, QString> jids = DBLatestFriend::getLatestFriendJidsByTime();
    QCOMPARE(jids.size(), 2);
}

// Only a stored 0 reads as 0. Null, an empty text and the unknown value 2 all read as 1.
void TestDBLatestFriend::onJob_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("onjob");
    QTest::newRow("null") << QVariant() << 1;
    QTest::newRow("empty") << QVariant("") << 1;
    QTest::newRow("1") << QVariant("1") << 1;
    QTest::newRow("0") << QVariant("0") << 0;
    QTest::newRow("other") << QVariant("2") << 1;
}

// The same rule has to hold in three readers, so the stored value is read through the single row,
// the full list and the recent contacts.
void TestDBLatestFriend::onJob()
{
    QFETCH(QVariant, stored);
    QFETCH(int, onjob);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRow(QStringLiteral("a@x"), QStringLiteral("t"), 0, stored));
    QCOMPARE(DBLatestFriend::getLatestFriend(QString(), QStringLiteral("a@x")).getOnJob(), onjob);
    QCOMPARE(DBLatestFriend::getAllLatestFriends().first().getOnJob(), onjob);
    QCOMPARE(DBLatestFriend::getRecentContacts(0).value(QStringLiteral("a@x")).getOnJob(), onjob);
}

void TestDBLatestFriend::pageNewestFirst()
{
    TestStore store;
    QVERIFY(store.open());
    for (int i = 0; i < 25; ++i)
        QVERIFY(insertRow(recentJid(i), recentTime(i)));
    // The arguments are the page size and the number of rows to skip. With 25 rows the first page
    // holds contacts 24 down to 5 and the second holds 4 down to 0.
    const QList<LatestFriendData> first = DBLatestFriend::getLatestFriendsPage(20, 0);
    const QList<LatestFriendData> second = DBLatestFriend::getLatestFriendsPage(20, 20);
    QCOMPARE(first.size(), 20);
    QCOMPARE(second.size(), 5);
    QCOMPARE(first.first().getJid(), recentJid(24));
    QCOMPARE(first.first().getTime(), QStringLiteral("2024-02-03 10:24:00"));
    QCOMPARE(second.last().getJid(), recentJid(0));
    // Skipping 40 of 25 rows gives an empty list, which is how a caller can tell that it has
    // passed the last page.
    QVERIFY(DBLatestFriend::getLatestFriendsPage(20, 40).isEmpty());
}

void TestDBLatestFriend::recentContacts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("withRoom");
    QTest::newRow("with rooms") << 0 << true;
    QTest::newRow("without rooms") << DBLatestFriend::kRecentContactsWithoutRooms << false;
}

void TestDBLatestFriend::recentContacts()
{
    QFETCH(int, type);
    QFETCH(bool, withRoom);
    TestStore store;
    QVERIFY(store.open());
    for (int i = 0; i < 60; ++i)
        QVERIFY(insertRow(recentJid(i), recentTime(i)));
    // Newer than every contact, and each one left out for its own reason.
    const QString newest = QStringLiteral("2024-02-04 00:00:00");
    // This row is ruled out by its flag. The four after it keep the flag at 0, so that only their
    // jid can rule them out.
    QVERIFY(insertRow(QStringLiteral("notice@x"), newest, 1));
    QVERIFY(insertRow(QStringLiteral("mysystem@x"), newest));
    QVERIFY(insertRow(QStringLiteral("cnotify@x"), newest));
    QVERIFY(insertRow(QStringLiteral("newfriend@x"), newest));
    QVERIFY(insertRow(QStringLiteral("KFCNL01@x"), newest));
    QVERIFY(insertRow(QStringLiteral("room1@muc.x"), newest));
    // This row has no time, unlike those above. The size check and the loop below leave no place
    // for it in the result.
    QVERIFY(insertRow(QStringLiteral("nosystemnotice@x"), QVariant()));

    const QMap<QString, LatestFriendData> contacts = DBLatestFriend::getRecentContacts(type);
    QCOMPARE(contacts.size(), DBLatestFriend::kRecentContactLimit);
    QCOMPARE(contacts.contains(QStringLiteral("room1@muc.x")), withRoom);
    // The result holds 50 entries. With rooms, room1 takes one place and contacts 11 to 59 take
    // the other 49; without rooms, contacts 10 to 59 fill all 50.
    const int oldest = withRoom ? 11 : 10;
    for (int i = 0; i < 60; ++i)
        QCOMPARE(contacts.contains(recentJid(i)), i >= oldest);
    // Minute 59 is odd and therefore stored with .500; the recent contacts return it cut to
    // seconds.
    QCOMPARE(contacts.value(recentJid(59)).getTime(), QStringLiteral("2024-02-03 10:59:00"));
    QCOMPARE(contacts.value(recentJid(59)).getDisplayName(), QStringLiteral("name of ") + recentJid(59));
}

// Follows one jid through an insert and an update by the same function. In between, the row is
// given other values, so that the second save shows which columns it writes and which it leaves.
void TestDBLatestFriend::messageSaves()
{
    TestStore store;
    QVERIFY(store.open());
    const QString jid = QStringLiteral("o'brien@x");
    QVERIFY(DBLatestFriend::saveLatestFriendMessage(jid, QStringLiteral("O'Brien"), QStringLiteral("i.png"),
                                                    QStringLiteral("first"), QStringLiteral("2024-01-01 00:00:00.001"),
                                                    false, QStringLiteral("key")));
    // The call has no argument for these columns, so the insert fills them itself: empty texts for
    // the first three, 0 for isTop and 1 for isLocalSession.
    QCOMPARE(column(jid, QStringLiteral("signature")), QVariant(QStringLiteral("")));
    QCOMPARE(column(jid, QStringLiteral("onjob")), QVariant(QStringLiteral("")));
    QCOMPARE(column(jid, QStringLiteral("accountNo")), QVariant(QStringLiteral("")));
    QCOMPARE(column(jid, QStringLiteral("isTop")), QVariant(0));
    QCOMPARE(column(jid, QStringLiteral("isLocalSession")), QVariant(1));
    // From here on the name, icon, key and top mark differ from what the second save passes in,
    // and isSystemNotice is true. The statement below also sets isLocalSession to 0, so that a
    // later 1 can only come from the save.
    QVERIFY(DBLatestFriend::updateLatestFriendInfo(QString(), profile(jid)));
    QVERIFY(TestStore::exec(DBManager::localDatabase(), QStringLiteral("UPDATE latestfriendnew SET isLocalSession = 0")));

    // The second save of the same key updates it.
    QVERIFY(DBLatestFriend::saveLatestFriendMessage(jid, QStringLiteral("other"), QStringLiteral("other.png"),
                                                    QStringLiteral("second"), QStringLiteral("2024-01-02 00:00:00"),
                                                    false, QStringLiteral("otherkey")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
    const LatestFriendData row = DBLatestFriend::getLatestFriend(QString(), jid);
    // Content, time and the notice flag come from the second save. The name, icon, app key and top
    // mark checked below are still those of the profile, although the save was given another name,
    // icon and key.
    QCOMPARE(row.getLastContent(), QStringLiteral("second"));
    QCOMPARE(row.getTime(), QStringLiteral("2024-01-02 00:00:00"));
    QCOMPARE(row.getIsSystemNotice(), false);
    QCOMPARE(row.getDisplayName(), QStringLiteral("Li 'Lei'"));
    QCOMPARE(row.getIcon(), QStringLiteral("icon.png"));
    QCOMPARE(row.getAppKey(), QStringLiteral("app"));
    QCOMPARE(row.getIsTop(), true);
    QCOMPARE(column(jid, QStringLiteral("isLocalSession")), QVariant(1));
}

// Both rows make the same call later and differ only in whether the jid is stored already. The
// expected notice flag is 0 when the call inserts the row and 1 when it updates one.
void TestDBLatestFriend::nameMessageSave_data()
{
    QTest::addColumn<bool>("stored");
    QTest::addColumn<int>("systemNotice");
    QTest::addColumn<QString>("icon");
    QTest::newRow("new jid") << false << 0 << "";
    QTest::newRow("stored jid") << true << 1 << "old.png";
}

// The call takes a name but no icon. A new row therefore gets an empty icon and a stored one keeps
// old.png, while the name becomes Nick in both cases, unlike with saveLatestFriendMessage, which
// keeps a stored name.
void TestDBLatestFriend::nameMessageSave()
{
    QFETCH(bool, stored);
    QFETCH(int, systemNotice);
    QFETCH(QString, icon);
    TestStore store;
    QVERIFY(store.open());
    const QString jid = QStringLiteral("svc@x");
    if (stored) {
        QVERIFY(DBLatestFriend::saveLatestFriendMessage(jid, QStringLiteral("old"), QStringLiteral("old.png"),
                                                        QStringLiteral("c"), QStringLiteral("t"), false, QString()));
    }
    QVERIFY(DBLatestFriend::saveLatestFriendNameMessage(jid, QStringLiteral("Nick"), QStringLiteral("news"),
                                                        QStringLiteral("2024-03-04 05:06:07.890"), false,
                                                        QStringLiteral("svc")));
    QCOMPARE(column(jid, QStringLiteral("issystemnotice")), QVariant(systemNotice));
    QCOMPARE(column(jid, QStringLiteral("displayname")), QVariant(QStringLiteral("Nick")));
    QCOMPARE(column(jid, QStringLiteral("icon")), QVariant(icon));
    QCOMPARE(column(jid, QStringLiteral("lastcontent")), QVariant(QStringLiteral("news")));
    QCOMPARE(rowCount(), 1);
}

// Saving a profile and saving a message share one row but own different columns. The test inserts
// a profile, adds a message, saves a second profile over it and checks that neither side
// overwrites the other's columns.
void TestDBLatestFriend::profileSave()
{
    TestStore store;
    QVERIFY(store.open());
    const QString jid = QStringLiteral("p@x");
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), profile(jid)));
    // The profile carries a time and a content, but this save does not write them. The columns
    // stay null until a message arrives, and the readers return empty texts for them.
    QVERIFY(column(jid, QStringLiteral("time")).isNull());
    QVERIFY(column(jid, QStringLiteral("lastcontent")).isNull());
    QCOMPARE(column(jid, QStringLiteral("onjob")), QVariant(QStringLiteral("0")));
    LatestFriendData read = DBLatestFriend::getLatestFriend(QString(), jid);
    QCOMPARE(read.getTime(), QString());
    QCOMPARE(read.getLastContent(), QString());
    QCOMPARE(read.getOnJob(), 0);
    QCOMPARE(read.getIsSystemNotice(), true);

    DBLatestFriend::updateLatestFriendMessage(jid, QStringLiteral("msg"), QStringLiteral("2024-01-01 01:01:01"));
    // Icon and onJob are left unset on purpose. The save writes them all the same, so icon.png
    // becomes empty and onJob goes from 0 to 1.
    LatestFriendData changed;
    changed.setJid(jid);
    changed.setDisplayName(QStringLiteral("new"));
    changed.setIsTop(false);
    changed.setIsSystemNotice(false);
    changed.setAppKey(QStringLiteral("newapp"));
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), changed));
    store.close();
    QVERIFY(store.open());
    read = DBLatestFriend::getLatestFriend(QString(), jid);
    QCOMPARE(read.getDisplayName(), QStringLiteral("new"));
    QCOMPARE(read.getIcon(), QString());
    QCOMPARE(read.getOnJob(), 1);
    QCOMPARE(read.getIsTop(), false);
    QCOMPARE(read.getTime(), QStringLiteral("2024-01-01 01:01:01"));
    QCOMPARE(read.getLastContent(), QStringLiteral("msg"));
    // The notice flag and the app key are written only when the row is inserted: the second
    // profile carried false and newapp, and both are ignored.
    QCOMPARE(read.getIsSystemNotice(), true);
    QCOMPARE(read.getAppKey(), QStringLiteral("app"));
    QCOMPARE(rowCount(), 1);
}

void TestDBLatestFriend::batchSave()
{
    TestStore store;
    QVERIFY(store.open());
    const QSqlDatabase local = DBManager::localDatabase();
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), profile(QStringLiteral("old@x"))));
    // A record the table refuses is skipped; the others are saved.
    QVERIFY(TestStore::exec(local, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON latestfriendnew "
                                                  "WHEN NEW.jid = 'refused@x' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // This jid is in the table already, so the batch updates it: the new content and time are
    // taken, the new name is not.
    LatestFriendData old = profile(QStringLiteral("old@x"));
    old.setDisplayName(QStringLiteral("ignored"));
    old.setTime(QStringLiteral("2024-09-09 09:09:09"));
    old.setLastContent(QStringLiteral("updated"));
    // The same new jid stands twice in one batch. The first record inserts the row, the second
    // finds it and updates it, so the last content wins and there is still one row.
    LatestFriendData twice = profile(QStringLiteral("twice@x"));
    LatestFriendData twiceAgain = twice;
    twiceAgain.setLastContent(QStringLiteral("again"));
    DBLatestFriend::saveLatestFriends({profile(QStringLiteral("a'@x")), profile(QStringLiteral("refused@x")), old,
                                       twice, twiceAgain});
    store.close();
    QVERIFY(store.open());
    // The three rows are a'@x, old@x and twice@x; refused@x was skipped.
    QCOMPARE(rowCount(), 3);
    const LatestFriendData quoted = DBLatestFriend::getLatestFriend(QString(), QStringLiteral("a'@x"));
    QCOMPARE(quoted.getOnJob(), 0);
    QCOMPARE(quoted.getIsTop(), true);
    // Unlike saveLatestFriendInfo, the batch does store the time of the record, here with its
    // milliseconds.
    QCOMPARE(quoted.getTime(), profile(QString()).getTime());
    QCOMPARE(column(QStringLiteral("a'@x"), QStringLiteral("isLocalSession")), QVariant(1));
    const LatestFriendData updated = DBLatestFriend::getLatestFriend(QString(), QStringLiteral("old@x"));
    QCOMPARE(updated.getDisplayName(), QStringLiteral("Li 'Lei'"));
    QCOMPARE(updated.getLastContent(), QStringLiteral("updated"));
    QCOMPARE(updated.getTime(), QStringLiteral("2024-09-09 09:09:09"));
    QCOMPARE(DBLatestFriend::getLatestFriend(QString(), QStringLiteral("twice@x")).getLastContent(), QStringLiteral("again"));
    // A skipped record is no error, so the batch leaves no line of its own in the log.
    QVERIFY(!store.log().contains(QStringLiteral("DBLatestFriend")));
}

void TestDBLatestFriend::batchStopsOnFailure()
{
    TestStore store;
    QVERIFY(store.open());
    // A failure that is no refusal (here a malformed text) stops the batch
    // and takes back what it had written.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            QStringLiteral("CREATE TRIGGER broken BEFORE INSERT ON latestfriendnew "
                                           "WHEN NEW.jid = 'broken@x' BEGIN SELECT json('{bad'); END")));
    DBLatestFriend::saveLatestFriends({profile(QStringLiteral("a@x")), profile(QStringLiteral("broken@x")),
                                       profile(QStringLiteral("b@x"))});
    // The record a@x came before the failing one and was written, then taken back; b@x was not
    // stored either. The count of 0 proves both.
    QCOMPARE(rowCount(), 0);
    QVERIFY(store.log().contains(QStringLiteral("DBLatestFriend::saveLatestFriends(),ERROR:")));
    // A transaction left open by the failed batch would swallow this save. The count of 1 after
    // the reopen shows that it reached the file.
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), profile(QStringLiteral("c@x"))));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
}

void TestDBLatestFriend::updates()
{
    TestStore store;
    QVERIFY(store.open());
    const QString jid = QStringLiteral("u'@x");
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), profile(jid)));
    LatestFriendData info;
    info.setJid(jid);
    info.setDisplayName(QStringLiteral("d"));
    info.setOnJob(0);
    info.setIsSystemNotice(false);
    info.setAppKey(QStringLiteral("k"));
    // Replaces the whole profile, including the notice flag and the app key that
    // saveLatestFriendInfo keeps on a stored row. The signature is unset in info, so it becomes
    // empty. The next two calls overwrite the name and icon, so they must come after this one.
    QVERIFY(DBLatestFriend::updateLatestFriendInfo(QString(), info));
    QVERIFY(DBLatestFriend::updateLatestFriendName(jid, QStringLiteral("n'ame")));
    QVERIFY(DBLatestFriend::updateLatestFriendIcon(jid, QStringLiteral("ic'on")));
    QVERIFY(TestStore::exec(DBManager::localDatabase(), QStringLiteral("UPDATE latestfriendnew SET isLocalSession = 0")));
    // Empty values are accepted. That the call reached the row is seen from isLocalSession, which
    // goes from 0 back to 1.
    DBLatestFriend::updateLatestFriendMessage(jid, QString(), QString());
    store.close();
    QVERIFY(store.open());
    const LatestFriendData row = DBLatestFriend::getLatestFriend(QString(), jid);
    QCOMPARE(row.getDisplayName(), QStringLiteral("n'ame"));
    QCOMPARE(row.getIcon(), QStringLiteral("ic'on"));
    QCOMPARE(row.getOnJob(), 0);
    QCOMPARE(row.getIsSystemNotice(), false);
    QCOMPARE(row.getAppKey(), QStringLiteral("k"));
    QCOMPARE(row.getSignature(), QString());
    QCOMPARE(row.getLastContent(), QString());
    QCOMPARE(column(jid, QStringLiteral("isLocalSession")), QVariant(1));
    // An update that matches no row counts as success and inserts nothing, so the result does not
    // tell whether the jid exists.
    QVERIFY(DBLatestFriend::updateLatestFriendName(QStringLiteral("nothere"), QStringLiteral("x")));
    QCOMPARE(rowCount(), 1);
}

void TestDBLatestFriend::nameAndIcon_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("storedName");
    QTest::addColumn<QString>("storedIcon");
    // A bound name keeps its quote.
    QTest::newRow("both") << "Room 'A'" << "r.png" << true << "Room 'A'" << "r.png";
    // An empty value means leave the column alone, not clear it. With both empty there is nothing
    // to write and the result is false.
    QTest::newRow("icon only") << "" << "r.png" << true << "old" << "r.png";
    QTest::newRow("name only") << "new" << "" << true << "new" << "old.png";
    QTest::newRow("neither") << "" << "" << false << "old" << "old.png";
}

void TestDBLatestFriend::nameAndIcon()
{
    QFETCH(QString, name);
    QFETCH(QString, icon);
    QFETCH(bool, result);
    QFETCH(QString, storedName);
    QFETCH(QString, storedIcon);
    TestStore store;
    QVERIFY(store.open());
    const QString jid = QStringLiteral("room'1@muc.x");
    QVERIFY(DBLatestFriend::saveLatestFriendMessage(jid, QStringLiteral("old"), QStringLiteral("old.png"),
                                                    QStringLiteral("c"), QStringLiteral("t"), false, QString()));
    QCOMPARE(DBLatestFriend::updateNameAndIcon(jid, name, icon), result);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(column(jid, QStringLiteral("displayname")).toString(), storedName);
    QCOMPARE(column(jid, QStringLiteral("icon")).toString(), storedIcon);
}

void TestDBLatestFriend::lastMessage()
{
    TestStore store;
    QVERIFY(store.open());
    // A jid without a row yields a message with empty fields, not an error.
    MessageData none = DBLatestFriend::getLatestFriendLastMessage(QStringLiteral("a@x"));
    QCOMPARE(none.getTime(), QString());
    QCOMPARE(none.getSummary(), QString());
    QVERIFY(DBLatestFriend::saveLatestFriendMessage(QStringLiteral("a@x"), QString(), QString(), QStringLiteral("hi"),
                                                    QStringLiteral("2024-01-01 00:00:00.123"), false, QString()));
    const MessageData message = DBLatestFriend::getLatestFriendLastMessage(QStringLiteral("a@x"));
    // The time keeps its milliseconds here, as in getLatestFriend. The stored content arrives in
    // the summary, and the body stays as in a fresh MessageData.
    QCOMPARE(message.getTime(), QStringLiteral("2024-01-01 00:00:00.123"));
    QCOMPARE(message.getSummary(), QStringLiteral("hi"));
    QCOMPARE(message.getBody(), MessageData().getBody());
}

void TestDBLatestFriend::timeAndContentMaps()
{
    TestStore store;
    QVERIFY(store.open());
    // A row without a jid cannot be a key; neither map below has an entry for it.
    QVERIFY(insertRow(QString(), QStringLiteral("t0")));
    QVERIFY(insertRow(QStringLiteral("bob@x"), QStringLiteral("t1")));
    QVERIFY(insertRow(QStringLiteral("Carol@x"), QStringLiteral("t2")));
    QVERIFY(insertRow(QStringLiteral("ccc@x"), QStringLiteral("t3")));
    const QMap<QString, QString> times = DBLatestFriend::getLatestFriendTimes();
    // QMap sorts by character code, where capitals come before small letters, hence Carol before
    // bob.
    QCOMPARE(times.keys(), (QStringList {"Carol@x", "bob@x", "ccc@x"}));
    QCOMPARE(times.value(QStringLiteral("bob@x")), QStringLiteral("t1"));
    const QMap<QString, LatestFriendData> contents = DBLatestFriend::getLatestFriendLastContents();
    // The last contents keep the two jids beginning with C or c and leave out bob@x. Their entries
    // carry the time but no display name, although the rows have one.
    QCOMPARE(contents.keys(), (QStringList {"Carol@x", "ccc@x"}));
    QCOMPARE(contents.value(QStringLiteral("ccc@x")).getTime(), QStringLiteral("t3"));
    QCOMPARE(contents.value(QStringLiteral("ccc@x")).getDisplayName(), QString());
    QCOMPARE(DBLatestFriend::getLatestFriendJidsByTime().value(QStringLiteral("t2")), QStringLiteral("Carol@x"));
}

void TestDBLatestFriend::deletes()
{
    TestStore store;
    QVERIFY(store.open());
    for (const QString &jid : {QStringLiteral("a@x"), QStringLiteral("a'@x"), QStringLiteral("b@x")})
        QVERIFY(DBLatestFriend::saveLatestFriendInfo(QString(), profile(jid)));
    QVERIFY(DBLatestFriend::deleteLatestFriend(QString(), QStringLiteral("a'@x")));
    // Deleting a jid that is not stored succeeds as well. The count of 2 below is a@x and b@x, so
    // the quote in a'@x did not widen the match.
    QVERIFY(DBLatestFriend::deleteLatestFriend(QString(), QStringLiteral("nothere")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 2);
    // A missing row is recognised by the empty jid of the returned record.
    QVERIFY(DBLatestFriend::getLatestFriend(QString(), QStringLiteral("a'@x")).getJid().isEmpty());
    QVERIFY(DBLatestFriend::deleteAllLatestFriends());
    QCOMPARE(rowCount(), 0);
}

void TestDBLatestFriend::failuresBeforeOpen()
{
    // The store is created but not opened. Reads have to come back empty and writes with false,
    // and none of them may write a DBLatestFriend line to the log.
    TestStore store;
    QVERIFY(DBLatestFriend::getAllLatestFriends().isEmpty());
    QVERIFY(DBLatestFriend::getLatestFriendsPage(10, 0).isEmpty());
    QVERIFY(DBLatestFriend::getLatestFriend(QString(), QStringLiteral("a")).getJid().isEmpty());
    QVERIFY(DBLatestFriend::getRecentContacts(0).isEmpty());
    QVERIFY(!DBLatestFriend::saveLatestFriendInfo(QString(), profile(QStringLiteral("a"))));
    QVERIFY(!DBLatestFriend::saveLatestFriendMessage(QStringLiteral("a"), QString(), QString(), QString(), QString(),
                                                     false, QString()));
    QVERIFY(!DBLatestFriend::updateNameAndIcon(QStringLiteral("a"), QStringLiteral("n"), QString()));
    QVERIFY(!DBLatestFriend::deleteLatestFriend(QString(), QStringLiteral("a")));
    QVERIFY(!DBLatestFriend::deleteAllLatestFriends());
    DBLatestFriend::saveLatestFriends({profile(QStringLiteral("a"))});
    QVERIFY(!store.log().contains(QStringLiteral("DBLatestFriend")));
}

// Supplies a main with a QCoreApplication, since no window is needed. The .moc file has to be
// included because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestDBLatestFriend)
#include "tst_dblatestfriend.moc"
