/*
 * Exercises the DBMuc functions that keep chat rooms in mucrecord and their members in mucmembers,
 * against a SQLite store that each test opens for itself. A test brings in rows through DBMuc or,
 * when it needs a state that DBMuc would not write, through plain SQL on the local connection. It
 * then checks them with DBMuc's own reads or by looking at single columns. Many tests close and
 * reopen the store between writing and checking, so that what they compare has been through the
 * database file. The last two tests change process-wide lock waiting times, which cleanup() puts
 * back.
 */
#include "core/HeadImagePath.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/DBMuc.h"
#include "tests/support/TestStore.h"
#include "tests/support/WriteLockHolder.h"

#include <QSqlQuery>
#include <QtTest>

#include <atomic>

namespace {

const QString kAccount = QStringLiteral("alice@im.example.invalid");
const QString kOtherAccount = QStringLiteral("bob@im.example.invalid");
// The quote in the jid is deliberate test data: a statement that pasted the jid into its SQL text
// instead of binding it would break on this room.
const QString kRoom = QStringLiteral("room'1@muc.x");

// Asked for again on each use, so no connection handle is held across the store.close() and
// store.open() pairs in the tests.
QSqlDatabase local()
{
    return DBManager::localDatabase();
}

// A column name cannot be bound in SQL, so it is put in with arg() and must be a plain literal
// from the test. The room jid is bound, which is why the quote in kRoom does no harm here.
QVariant roomColumn(const QString &roomJid, const QString &column)
{
    return TestStore::scalar(local(), QStringLiteral("SELECT %1 FROM mucrecord WHERE roomJid = ?").arg(column), {roomJid});
}

// The condition is a whole clause including the word WHERE, with one entry in values for each
// question mark. Left empty, it counts the full table.
int count(const QString &table, const QString &condition = QString(), const QVariantList &values = QVariantList())
{
    return TestStore::scalar(local(), QStringLiteral("SELECT count(*) FROM %1 %2").arg(table, condition), values).toInt();
}

// Fills a room with values that differ from the defaults, so a field lost on the way to the
// database shows up. isOpenJoinValidate and isInnerMuc stay unset: the first save test expects the
// former to read as false, and the second save test turns both on to see them change.
MucRoomData room(const QString &roomJid)
{
    MucRoomData r;
    r.setRoomJid(roomJid);
    r.setRoomName(QStringLiteral("Team 'A'"));
    r.setOwnerJid(QStringLiteral("owner@x"));
    r.setManagerJid(QStringLiteral("manager@x"));
    r.setMemberCount(QStringLiteral("12"));
    r.setCreateTime(QStringLiteral("2024-01-01 10:00:00"));
    r.setVersion(QStringLiteral("7"));
    r.setClassify(3);
    r.setNoticeSubject(QStringLiteral("subject"));
    r.setNoticeContent(QStringLiteral("it's the notice"));
    r.setHeadImage(QStringLiteral("head.png"));
    r.setIsOpenBarCode(true);
    r.setIsOpenWaterMark(true);
    r.setIsAutoRelease(true);
    r.setCompanyCode(QStringLiteral("C1"));
    return r;
}

// Adds a row without going through DBMuc. Both exist flags are 'T' so that the room list accepts
// the row, and one further column gets the value under test. It never looks for an existing row,
// so calling it twice for one room gives two rows, which several tests rely on. The column must
// not be one of the four already named in the statement.
bool insertRoomRow(const QString &account, const QString &roomJid, const QString &column, const QVariant &value)
{
    return TestStore::exec(local(),
                           QStringLiteral("INSERT INTO mucrecord(jid, roomJid, localExist, isExist, %1) "
                                          "VALUES(?, ?, 'T', 'T', ?)").arg(column),
                           {account, roomJid, value});
}

// Head path and signature are derived from the jid, for example "heads/new@x" and "sig of new@x",
// so a value written to the wrong member's row can be told apart.
MucMemberData member(const QString &jid, const QString &name)
{
    MucMemberData m(jid);
    m.setMemberName(name);
    m.setHeadPath(QStringLiteral("heads/") + jid);
    m.setMucSignature(QStringLiteral("sig of ") + jid);
    return m;
}

// Needs both jids, because the same member may have a row in several rooms.
QVariant memberColumn(const QString &roomJid, const QString &memberJid, const QString &column)
{
    return TestStore::scalar(local(),
                             QStringLiteral("SELECT %1 FROM mucmembers WHERE roomJid = ? AND memberJid = ?").arg(column),
                             {roomJid, memberJid});
}

// The nine values must follow the column order after jid: nickname, mysetname, accountno,
// photoname, samllversion, ismyfriend, isemployee, companycode, iscooperate. With the jid put in
// front they fill the ten placeholders.
bool insertContact(const QString &jid, const QVariantList &values)
{
    return TestStore::exec(local(),
                           QStringLiteral("INSERT INTO localfriendNew(jid, nickname, mysetname, accountno, photoname, "
                                          "samllversion, ismyfriend, isemployee, companycode, iscooperate) "
                                          "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           QVariantList {jid} + values);
}

} // namespace

// Rooms and room members.
class TestDBMuc : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void firstSaveInserts();
    void secondSaveUpdates();
    void saveOfAnotherAccountUpdatesTheRoom();
    void leftRooms();
    void listFilters();
    // Qt Test pairs the two by name: it calls the function ending in _data first and then runs the
    // test once for each row that was added. Renaming one without the other breaks the link.
    void switches_data();
    void switches();
    void listRowsStartFresh();
    void classify_data();
    void classify();
    void version();
    void roomOfSeveralRows();
    void singleColumnUpdates();
    void localRoomJids();

    void memberBatchSave();
    void memberBatchSkipsRefused();
    void memberBatchStopsOnFailure();
    void memberRename();
    void membersJoinedWithContacts();
    void signatures();
    void memberLookups();
    void memberDeletes();

    void saveWaitsForAnotherWriter();
    void writeThatStillFindsLockLogged_data();
    void writeThatStillFindsLockLogged();
};

// Qt Test calls this after each test and each data row, also when a check has failed and returned
// early. The zero waiting times set by the lock tests therefore cannot leak into the tests that
// follow.
void TestDBMuc::cleanup()
{
    DBManager::setBusyTimeoutMs(DBManager::kDefaultBusyTimeoutMs);
    DBAccess::setBusyRetryMs(DBAccess::kDefaultBusyRetryMs);
}

void TestDBMuc::firstSaveInserts()
{
    TestStore store;
    QVERIFY(store.open());
    MucRoomData r = room(kRoom);
    // With no manager given, the insert is expected to store the owner in managerJid, so the check
    // below looks for "owner@x" and not for an empty value.
    r.setManagerJid(QString());
    QVERIFY(DBMuc::saveMucRoom(kAccount, r));
    // Reopening makes the reads below come from what was written to the database, not from
    // anything tied to the first connection.
    store.close();
    QVERIFY(store.open());
    QCOMPARE(count(QStringLiteral("mucrecord")), 1);
    QCOMPARE(roomColumn(kRoom, QStringLiteral("jid")).toString(), kAccount);
    QCOMPARE(roomColumn(kRoom, QStringLiteral("localExist")).toString(), QStringLiteral("T"));
    QCOMPARE(roomColumn(kRoom, QStringLiteral("isExist")).toString(), QStringLiteral("T"));
    QCOMPARE(roomColumn(kRoom, QStringLiteral("topsigntype")), QVariant(0));
    QCOMPARE(roomColumn(kRoom, QStringLiteral("topsigndate")), QVariant(QStringLiteral("")));
    // The room carries the number 3, but the column holds it as the text "3".
    QCOMPARE(roomColumn(kRoom, QStringLiteral("classify")), QVariant(QStringLiteral("3")));
    QCOMPARE(roomColumn(kRoom, QStringLiteral("managerJid")).toString(), QStringLiteral("owner@x"));
    // room() switches isAutoRelease on, yet the insert does not write that column. It stays NULL,
    // and the read below turns NULL into false.
    QVERIFY(roomColumn(kRoom, QStringLiteral("isAutoRelease")).isNull());
    const MucRoomData read = DBMuc::getMucRoomList(kAccount).value(kRoom);
    QCOMPARE(read.getRoomJid(), kRoom);
    QCOMPARE(read.getRoomName(), r.getRoomName());
    QCOMPARE(read.getNoticeContent(), r.getNoticeContent());
    QCOMPARE(read.getCompanyCode(), QStringLiteral("C1"));
    QCOMPARE(read.getVersion(), QStringLiteral("7"));
    QCOMPARE(read.getHeadImage(), QStringLiteral("head.png"));
    QCOMPARE(read.getIsOpenBarCode(), true);
    QCOMPARE(read.getIsOpenWaterMark(), true);
    QCOMPARE(read.getIsOpenJoinValidate(), false);
    QCOMPARE(read.getIsAutoRelease(), false);
    // The room value is never set here and the read leaves it alone, so it is compared with that
    // of a new object. This way the test does not depend on what the default is.
    QCOMPARE(read.getRoomValue(), MucRoomData().getRoomValue());
}

// A save for a known room updates its row, but not all of it. This test pins down which columns
// follow the new data and which keep what the first save stored.
void TestDBMuc::secondSaveUpdates()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    // The room is marked as left between the saves, so the 'T' found in isExist at the end can
    // only come from the second save.
    DBMuc::updateMucIsExist(kRoom, DBMuc::kRoomLeft);
    MucRoomData changed = room(kRoom);
    changed.setRoomName(QStringLiteral("Team 'B'"));
    changed.setOwnerJid(QStringLiteral("newowner@x"));
    changed.setManagerJid(QStringLiteral("m2@x"));
    changed.setMemberCount(QStringLiteral("13"));
    changed.setVersion(QStringLiteral("8"));
    changed.setClassify(1);
    changed.setNoticeContent(QStringLiteral("new notice"));
    changed.setHeadImage(QStringLiteral("h2.png"));
    changed.setIsOpenBarCode(false);
    changed.setIsOpenJoinValidate(true);
    changed.setIsInnerMuc(true);
    changed.setCompanyCode(QStringLiteral("C2"));
    QVERIFY(DBMuc::saveMucRoom(kAccount, changed));
    // The same rooms saved again leave the same rows.
    QVERIFY(DBMuc::saveMucRoom(kAccount, changed));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(count(QStringLiteral("mucrecord")), 1);
    const MucRoomData read = DBMuc::getMucRoom(kRoom);
    QCOMPARE(read.getRoomName(), QStringLiteral("Team 'B'"));
    // The second save carried "newowner@x" and version "8", but owner and version keep their first
    // values. The version has its own write, updateMucVersion().
    QCOMPARE(read.getOwnerJid(), QStringLiteral("owner@x"));
    QCOMPARE(read.getVersion(), QStringLiteral("7"));
    QCOMPARE(read.getManagerJid(), QStringLiteral("m2@x"));
    QCOMPARE(read.getMemberCount(), QStringLiteral("13"));
    QCOMPARE(read.getClassify(), 1);
    QCOMPARE(read.getNoticeContent(), QStringLiteral("new notice"));
    QCOMPARE(read.getHeadImage(), QStringLiteral("h2.png"));
    QCOMPARE(read.getIsOpenBarCode(), false);
    QCOMPARE(read.getIsOpenJoinValidate(), true);
    QCOMPARE(read.getIsInnerMuc(), true);
    QCOMPARE(read.getCompanyCode(), QStringLiteral("C2"));
    QCOMPARE(roomColumn(kRoom, QStringLiteral("isExist")).toString(), QStringLiteral("T"));
}

// An existing room is found by its jid alone, not by account and jid together. Bob's save
// therefore updates Alice's row and leaves her as its account, so Bob's own list stays empty.
void TestDBMuc::saveOfAnotherAccountUpdatesTheRoom()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    QVERIFY(DBMuc::saveMucRoom(kOtherAccount, room(kRoom)));
    QCOMPARE(count(QStringLiteral("mucrecord")), 1);
    QCOMPARE(roomColumn(kRoom, QStringLiteral("jid")).toString(), kAccount);
    QVERIFY(DBMuc::getMucRoomList(kOtherAccount).isEmpty());
}

void TestDBMuc::leftRooms()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(QStringLiteral("r2@muc.x"))));
    // Marking a room as left keeps its row and moves it from getMucRoomList() to the two
    // getNotExist reads.
    DBMuc::updateMucIsExist(kRoom, DBMuc::kRoomLeft);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMuc::getMucRoomList(kAccount).keys(), QStringList {QStringLiteral("r2@muc.x")});
    QCOMPARE(DBMuc::getNotExistMucRoomJids(kAccount), QStringList {kRoom});
    const QMap<QString, MucRoomData> left = DBMuc::getNotExistMucRooms(kAccount);
    QCOMPARE(left.keys(), QStringList {kRoom});
    QCOMPARE(left.value(kRoom).getRoomName(), room(kRoom).getRoomName());
    QCOMPARE(left.value(kRoom).getHeadImage(), QStringLiteral("head.png"));
    // The row still holds "owner@x". The read for left rooms brings back the name and head image
    // but not the owner, so its result is not a full room.
    QCOMPARE(left.value(kRoom).getOwnerJid(), QString());
    QVERIFY(DBMuc::getNotExistMucRoomJids(kOtherAccount).isEmpty());
    // Saving the room again is what brings it back: it returns to the normal list, making two
    // rooms, and drops out of the left ones.
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    QCOMPARE(DBMuc::getMucRoomList(kAccount).size(), 2);
    QVERIFY(DBMuc::getNotExistMucRoomJids(kAccount).isEmpty());
}

void TestDBMuc::listFilters()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRoomRow(kAccount, QStringLiteral("old@muc.x"), QStringLiteral("roomName"), QStringLiteral("old")));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE mucrecord SET isExist = NULL")));
    QVERIFY(insertRoomRow(kOtherAccount, QStringLiteral("other@muc.x"), QStringLiteral("roomName"), QStringLiteral("x")));
    QVERIFY(insertRoomRow(kAccount, QStringLiteral("notlocal@muc.x"), QStringLiteral("roomName"), QStringLiteral("y")));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE mucrecord SET localExist = 'F' WHERE roomJid = 'notlocal@muc.x'")));
    QCOMPARE(DBMuc::getMucRoomList(kAccount).keys(), QStringList {QStringLiteral("old@muc.x")});
    // Left rooms: each once, in the order of their first row, no empty jid.
    for (const QString &jid : {QStringLiteral("b@muc.x"), QStringLiteral("a@muc.x"), QString(), QStringLiteral("b@muc.x")})
        QVERIFY(insertRoomRow(kAccount, jid, QStringLiteral("roomName"), jid));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE mucrecord SET isExist = ? WHERE roomJid IN ('a@muc.x', 'b@muc.x', '')"),
                            {DBMuc::kRoomLeft}));
    QCOMPARE(DBMuc::getNotExistMucRoomJids(kAccount), (QStringList {"b@muc.x", "a@muc.x"}));
}

// Crosses five switch columns with five stored values, giving 25 rows. Only the number 1 counts as
// on; 0, 2, the text "T" and NULL all read as off.
void TestDBMuc::switches_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("value");
    const QStringList columns {"isOpenBarCode", "isOpenJoinValidate", "isAutoRelease", "isOpenWaterMark", "isInnerMuc"};
    const QList<QPair<QVariant, bool>> values {{QVariant(1), true}, {QVariant(0), false}, {QVariant(2), false},
                                               {QVariant(QStringLiteral("T")), false}, {QVariant(), false}};
    for (const QString &column : columns) {
        for (const auto &value : values) {
            // A null variant turns into an empty string, so NULL is spelled out to keep the row
            // name readable.
            QTest::addRow("%s %s", qPrintable(column), qPrintable(value.first.isNull() ? QStringLiteral("NULL")
                                                                                    : value.first.toString()))
                << column << value.first << value.second;
        }
    }
}

void TestDBMuc::switches()
{
    QFETCH(QString, column);
    QFETCH(QVariant, stored);
    QFETCH(bool, value);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRoomRow(kAccount, kRoom, column, stored));
    // Maps the column name to the getter that reads it, so one test body serves all the switches.
    // The keys must match the column list in switches_data(): an unknown name would give a null
    // member pointer, which must not be called.
    const QHash<QString, bool (MucRoomData::*)() const> getters = {
        {QStringLiteral("isOpenBarCode"), &MucRoomData::getIsOpenBarCode},
        {QStringLiteral("isOpenJoinValidate"), &MucRoomData::getIsOpenJoinValidate},
        {QStringLiteral("isAutoRelease"), &MucRoomData::getIsAutoRelease},
        {QStringLiteral("isOpenWaterMark"), &MucRoomData::getIsOpenWaterMark},
        {QStringLiteral("isInnerMuc"), &MucRoomData::getIsInnerMuc},
    };
    const auto getter = getters.value(column);
    // The single room read and the list read are both checked, so that the two cannot differ in
    // how they interpret a switch.
    QCOMPARE((DBMuc::getMucRoom(kRoom).*getter)(), value);
    QCOMPARE((DBMuc::getMucRoomList(kAccount).value(kRoom).*getter)(), value);
}

// Guards against values carried from one row to the next while the list is built. Room a has a
// name, a head image and its switches set, while b has almost nothing, so anything of a's showing
// up in b would mean that an object was reused.
void TestDBMuc::listRowsStartFresh()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(QStringLiteral("a@muc.x"))));
    QVERIFY(insertRoomRow(kAccount, QStringLiteral("b@muc.x"), QStringLiteral("headImage"), QStringLiteral("")));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE mucrecord SET isOpenBarCode = 0 WHERE roomJid = 'b@muc.x'")));
    const MucRoomData b = DBMuc::getMucRoomList(kAccount).value(QStringLiteral("b@muc.x"));
    // An empty head image in the row is read as the default image, not as an empty string.
    QCOMPARE(b.getHeadImage(), MucRoomData::defaultHeadImage());
    QCOMPARE(b.getIsOpenBarCode(), false);
    QCOMPARE(b.getIsOpenWaterMark(), false);
    QCOMPARE(b.getRoomName(), QString());
}

// The column holds text and the getter gives a number. Empty text, text that is no number and NULL
// all come out as 0, so a reader cannot tell them from a stored "0".
void TestDBMuc::classify_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("classify");
    QTest::newRow("2") << QVariant("2") << 2;
    QTest::newRow("empty") << QVariant("") << 0;
    QTest::newRow("no number") << QVariant("abc") << 0;
    QTest::newRow("null") << QVariant() << 0;
}

void TestDBMuc::classify()
{
    QFETCH(QVariant, stored);
    QFETCH(int, classify);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRoomRow(kAccount, kRoom, QStringLiteral("classify"), stored));
    QCOMPARE(DBMuc::getMucRoom(kRoom).getClassify(), classify);
    QCOMPARE(DBMuc::getMucRoomList(kAccount).value(kRoom).getClassify(), classify);
    QVERIFY(DBMuc::updateMucClassify(kRoom, 2));
    // The update takes the number 2 but leaves the text "2" behind, the same form that a room save
    // writes.
    QCOMPARE(roomColumn(kRoom, QStringLiteral("classify")), QVariant(QStringLiteral("2")));
}

void TestDBMuc::version()
{
    TestStore store;
    QVERIFY(store.open());
    // "-1" means that there is no row for the room. A row whose version is NULL gives an empty
    // string instead, so the two cases can be told apart.
    QCOMPARE(DBMuc::getMucRoomVersion(kRoom), QStringLiteral("-1"));
    QVERIFY(insertRoomRow(kAccount, kRoom, QStringLiteral("version"), QVariant()));
    QCOMPARE(DBMuc::getMucRoomVersion(kRoom), QString());
    DBMuc::updateMucVersion(kRoom, QStringLiteral("v'9"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMuc::getMucRoomVersion(kRoom), QStringLiteral("v'9"));
}

void TestDBMuc::roomOfSeveralRows()
{
    TestStore store;
    QVERIFY(store.open());
    // An unknown room comes back as an object with an empty jid and version "-1", so callers have
    // to look at the jid to see whether anything was found.
    const MucRoomData missing = DBMuc::getMucRoom(kRoom);
    QVERIFY(missing.getRoomJid().isEmpty());
    QCOMPARE(missing.getVersion(), QStringLiteral("-1"));
    QVERIFY(TestStore::exec(local(), QStringLiteral("INSERT INTO mucrecord(jid, roomJid, roomName, headImage, isInnerMuc) "
                                                    "VALUES(?, ?, 'first', 'h1.png', 1)"), {kAccount, kRoom}));
    QVERIFY(TestStore::exec(local(), QStringLiteral("INSERT INTO mucrecord(jid, roomJid, roomName, headImage, isInnerMuc) "
                                                    "VALUES(?, ?, 'second', '', 0)"), {kOtherAccount, kRoom}));
    // All rows of the room are folded into one object. The later row wins for the name, but its
    // empty head image does not replace "h1.png" and its 0 does not switch isInnerMuc off again.
    // This is the opposite of the list read, where each row starts anew.
    const MucRoomData read = DBMuc::getMucRoom(kRoom);
    QCOMPARE(read.getRoomJid(), kRoom);
    QCOMPARE(read.getRoomName(), QStringLiteral("second"));
    QCOMPARE(read.getHeadImage(), QStringLiteral("h1.png"));
    QCOMPARE(read.getIsInnerMuc(), true);
}

// Two accounts hold a row for the same room. The updates match on the room jid only, so each must
// reach both rows, and the final count is 2.
void TestDBMuc::singleColumnUpdates()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRoomRow(kAccount, kRoom, QStringLiteral("roomName"), QStringLiteral("a")));
    QVERIFY(insertRoomRow(kOtherAccount, kRoom, QStringLiteral("roomName"), QStringLiteral("b")));
    QVERIFY(DBMuc::updateMucHeadImage(kRoom, QStringLiteral("x'.png")));
    QVERIFY(DBMuc::updateMucManagerJid(kRoom, QStringLiteral("m@x")));
    QVERIFY(DBMuc::updateMucNotice(kRoom, QStringLiteral("s"), QStringLiteral("c")));
    QVERIFY(DBMuc::updateMucIsOpenBarCode(kRoom, true));
    QVERIFY(DBMuc::updateMucIsOpenJoinValidate(kRoom, true));
    QVERIFY(DBMuc::updateMucIsOpenWaterMark(kRoom, true));
    QVERIFY(DBMuc::updateMucIsInnerMuc(kRoom, true));
    // Switched on first and then off, so the 0 expected below is a written value and not a column
    // that was never touched.
    QVERIFY(DBMuc::updateMucIsOpenWaterMark(kRoom, false));
    // The result tells whether the statement ran, not whether a row changed: an update for an
    // unknown room also gives true.
    QVERIFY(DBMuc::updateMucHeadImage(QStringLiteral("nothere"), QStringLiteral("y")));
    store.close();
    QVERIFY(store.open());
    // One condition covers all the columns, so a row counts only if each update has reached it.
    const QString condition = QStringLiteral("WHERE headImage = ? AND managerJid = 'm@x' AND noticesubject = 's' AND "
                                             "noticecontent = 'c' AND isOpenBarCode = 1 AND isOpenJoinValidate = 1 AND "
                                             "isOpenWaterMark = 0 AND isInnerMuc = 1");
    QCOMPARE(count(QStringLiteral("mucrecord"), condition, {QStringLiteral("x'.png")}), 2);
}

// This read spans all accounts and keeps duplicates: two rows for kRoom and one for r2 give three
// entries.
void TestDBMuc::localRoomJids()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::getLocalMucRoomJids().isEmpty());
    QVERIFY(insertRoomRow(kAccount, kRoom, QStringLiteral("roomName"), QStringLiteral("a")));
    QVERIFY(insertRoomRow(kOtherAccount, kRoom, QStringLiteral("roomName"), QStringLiteral("b")));
    QVERIFY(insertRoomRow(kOtherAccount, QStringLiteral("r2"), QStringLiteral("roomName"), QStringLiteral("c")));
    QCOMPARE(DBMuc::getLocalMucRoomJids().size(), 3);
    QCOMPARE(DBMuc::getLocalMucRoomJids().count(kRoom), 2);
}

void TestDBMuc::memberBatchSave()
{
    TestStore store;
    QVERIFY(store.open());
    const QString stored = QStringLiteral("o'hara@x");
    // One member is stored beforehand, so the batch that follows has to update one row and insert
    // another in the same call.
    DBMuc::saveMucMember(kRoom, {member(stored, QStringLiteral("O'Hara"))});
    const QList<MucMemberData> batch {member(stored, QStringLiteral("O'Hara 2")), member(QStringLiteral("new@x"), QStringLiteral("N'ew"))};
    DBMuc::saveMucMember(kRoom, batch);
    // The same members saved again leave the same rows.
    DBMuc::saveMucMember(kRoom, batch);
    // An empty batch must change nothing; the row count and the log check below cover this as
    // well.
    DBMuc::saveMucMember(kRoom, {});
    store.close();
    QVERIFY(store.open());
    QCOMPARE(count(QStringLiteral("mucmembers")), 2);
    QCOMPARE(memberColumn(kRoom, stored, QStringLiteral("memberName")).toString(), QStringLiteral("O'Hara 2"));
    QCOMPARE(memberColumn(kRoom, QStringLiteral("new@x"), QStringLiteral("memberName")).toString(), QStringLiteral("N'ew"));
    QCOMPARE(memberColumn(kRoom, stored, QStringLiteral("memberHead")).toString(), QStringLiteral("heads/") + stored);
    QCOMPARE(DBMuc::getMucSignature(kRoom, stored), QStringLiteral("sig of ") + stored);
    // The test takes no result from the member saves, so a failure inside them would show only as
    // a DBMuc line in the log.
    QVERIFY(!store.log().contains(QStringLiteral("DBMuc")));
}

void TestDBMuc::memberBatchSkipsRefused()
{
    TestStore store;
    QVERIFY(store.open());
    // RAISE(ABORT) makes SQLite report a constraint error for this one row. The save treats that
    // as a refused member, skips it and keeps the ones before and after.
    QVERIFY(TestStore::exec(local(), QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON mucmembers "
                                                    "WHEN NEW.memberJid = 'refused@x' BEGIN SELECT RAISE(ABORT, 'no'); END")));
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("a@x"), QStringLiteral("a")),
                                 member(QStringLiteral("refused@x"), QStringLiteral("r")),
                                 member(QStringLiteral("b@x"), QStringLiteral("b"))});
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMuc::getMucMemberJids(kRoom), (QStringList {"a@x", "b@x"}));
}

void TestDBMuc::memberBatchStopsOnFailure()
{
    TestStore store;
    QVERIFY(store.open());
    // Malformed JSON makes the trigger fail with a general SQL error instead of a constraint
    // error. This kind of failure ends the whole batch, in contrast to the refused row in the test
    // above.
    QVERIFY(TestStore::exec(local(), QStringLiteral("CREATE TRIGGER broken BEFORE INSERT ON mucmembers "
                                                    "WHEN NEW.memberJid = 'broken@x' BEGIN SELECT json('{bad'); END")));
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("a@x"), QStringLiteral("a")),
                                 member(QStringLiteral("broken@x"), QStringLiteral("r")),
                                 member(QStringLiteral("b@x"), QStringLiteral("b"))});
    // a@x came before the broken member and is gone too, so the batch is kept or dropped as a
    // whole when such an error occurs.
    QCOMPARE(count(QStringLiteral("mucmembers")), 0);
    QVERIFY(store.log().contains(QStringLiteral("DBMuc::saveMucMember(),ERROR:保存群成员失败.roomJid=") + kRoom));
}

void TestDBMuc::memberRename()
{
    TestStore store;
    QVERIFY(store.open());
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("m@x"), QStringLiteral("old"))});
    DBMuc::saveMucMember(QStringLiteral("r2@muc.x"), {member(QStringLiteral("m@x"), QStringLiteral("old")),
                                                     member(QStringLiteral("other@x"), QStringLiteral("other"))});
    MucMemberData renamed = member(QStringLiteral("m@x"), QStringLiteral("N'ame"));
    renamed.setHeadPath(QStringLiteral("new.png"));
    // No room is passed: the update matches on the member jid, so m@x changes in both rooms. An
    // unknown member is not inserted, which is why the table still has three rows at the end.
    DBMuc::updateMucMember({renamed, member(QStringLiteral("nothere@x"), QStringLiteral("x"))});
    store.close();
    QVERIFY(store.open());
    QCOMPARE(count(QStringLiteral("mucmembers"), QStringLiteral("WHERE memberName = ? AND memberHead = 'new.png'"),
                   {QStringLiteral("N'ame")}),
             2);
    QCOMPARE(memberColumn(QStringLiteral("r2@muc.x"), QStringLiteral("other@x"), QStringLiteral("memberName")).toString(),
             QStringLiteral("other"));
    QCOMPARE(count(QStringLiteral("mucmembers")), 3);
}

// Members are read together with the contact table. The three members cover no contact at all, a
// contact without nickname or photo, and a contact with both.
void TestDBMuc::membersJoinedWithContacts()
{
    TestStore store;
    QVERIFY(store.open());
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("nocontact@x"), QStringLiteral("Stored")),
                                 member(QStringLiteral("nonick@x"), QStringLiteral("Stored 2")),
                                 member(QStringLiteral("full@x"), QStringLiteral("Stored 3"))});
    // The values are chosen at the edges: no nickname, no photo, -5 for samllversion and 2 for
    // each of the three flags.
    QVERIFY(insertContact(QStringLiteral("nonick@x"), {QString(), QStringLiteral("remark"), QStringLiteral("A2"),
                                                       QString(), -5, 2, 2, QStringLiteral("C"), 2}));
    QVERIFY(insertContact(QStringLiteral("full@x"), {QStringLiteral("Nick"), QString(), QStringLiteral("A3"),
                                                     QStringLiteral("p3"), 4, 1, 0, QString(), 1}));
    // Indexed by jid so that the test does not depend on the order of the rows. The size of 3 also
    // shows that a member without a contact is not dropped.
    QHash<QString, MucMemberData> byJid;
    for (const MucMemberData &m : DBMuc::getMucMembers(kRoom))
        byJid.insert(m.getMemberJid(), m);
    QCOMPARE(byJid.size(), 3);

    const MucMemberData none = byJid.value(QStringLiteral("nocontact@x"));
    QCOMPARE(none.getMemberName(), QStringLiteral("Stored"));
    QCOMPARE(none.getMucSignature(), QStringLiteral("sig of nocontact@x"));
    // The stored path "heads/nocontact@x" is not used here: without a contact the member gets the
    // default head and is marked as having a system head.
    QCOMPARE(none.getHeadPath(), HeadImagePath::defaultHead());
    QCOMPARE(none.getIsSystemHead(), true);
    QCOMPARE(none.getMemberValue(), 0);
    QCOMPARE(none.getMemberFlag1(), false);
    QCOMPARE(none.getMemberFlag2(), false);
    QCOMPARE(none.getMemberFlag(), false);

    const MucMemberData noNick = byJid.value(QStringLiteral("nonick@x"));
    QCOMPARE(noNick.getMemberName(), QStringLiteral("Stored 2"));
    QCOMPARE(noNick.getMySetName(), QStringLiteral("remark"));
    QCOMPARE(noNick.getAccountNo(), QStringLiteral("A2"));
    QCOMPARE(noNick.getCompanyCode(), QStringLiteral("C"));
    // The stored -5 comes out as -1, while the 4 of the full contact further down is passed on
    // unchanged and a missing contact gives 0.
    QCOMPARE(noNick.getMemberValue(), -1);
    QCOMPARE(noNick.getMemberFlag1(), false); // ismyfriend 2
    QCOMPARE(noNick.getMemberFlag2(), true);  // isemployee 2
    QCOMPARE(noNick.getMemberFlag(), false);  // iscooperate 2

    const MucMemberData full = byJid.value(QStringLiteral("full@x"));
    // The expected head is worked out by MucMemberData itself from the photo name, so the test
    // does not repeat the rule that turns "p3" into a name and a path.
    MucMemberData expectedHead;
    expectedHead.setHeadImage(QStringLiteral("p3"));
    QCOMPARE(full.getMemberName(), QStringLiteral("Nick"));
    QCOMPARE(full.getHeadName(), expectedHead.getHeadName());
    QCOMPARE(full.getHeadPath(), expectedHead.getHeadPath());
    QCOMPARE(full.getMemberValue(), 4);
    QCOMPARE(full.getMemberFlag1(), true);
    QCOMPARE(full.getMemberFlag2(), false);
    QCOMPARE(full.getMemberFlag(), true);
}

void TestDBMuc::signatures()
{
    TestStore store;
    QVERIFY(store.open());
    // Saving a signature for a member who has no row creates one holding only the signature; name
    // and head stay NULL. The second save then updates that same row.
    DBMuc::saveMucSignature(kRoom, QStringLiteral("s'1@x"), QStringLiteral("first"));
    QVERIFY(memberColumn(kRoom, QStringLiteral("s'1@x"), QStringLiteral("memberName")).isNull());
    QVERIFY(memberColumn(kRoom, QStringLiteral("s'1@x"), QStringLiteral("memberHead")).isNull());
    DBMuc::saveMucSignature(kRoom, QStringLiteral("s'1@x"), QStringLiteral("se'cond"));
    QCOMPARE(DBMuc::getMucSignature(kRoom, QStringLiteral("s'1@x")), QStringLiteral("se'cond"));
    QCOMPARE(DBMuc::getMucMembers(kRoom).value(0).getMemberName(), QString());
    QVERIFY(DBMuc::getMucSignature(kRoom, QStringLiteral("nothere")).isEmpty());

    // QMap hands out its entries sorted by key, whatever the order of these inserts: a@x, b@x,
    // c@x, then s'1@x.
    QMap<QString, QString> list;
    list.insert(QStringLiteral("c@x"), QStringLiteral("C"));
    list.insert(QStringLiteral("a@x"), QStringLiteral("A"));
    list.insert(QStringLiteral("s'1@x"), QStringLiteral("third"));
    list.insert(QStringLiteral("b@x"), QStringLiteral("B"));
    DBMuc::saveMucSignatureList(kRoom, list);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMuc::getMucSignature(kRoom, QStringLiteral("s'1@x")), QStringLiteral("third"));
    QCOMPARE(DBMuc::getMucSignature(kRoom, QStringLiteral("b@x")), QStringLiteral("B"));
    QStringList order;
    QSqlQuery query(local());
    QVERIFY(query.exec(QStringLiteral("SELECT memberJid FROM mucmembers ORDER BY rowid")));
    while (query.next())
        order << query.value(0).toString();
    // s'1@x already had a row, so it is updated in place and stays first. The three new members
    // follow in key order, which makes four rows in all.
    QCOMPARE(order, (QStringList {"s'1@x", "a@x", "b@x", "c@x"}));
    QCOMPARE(count(QStringLiteral("mucmembers")), 4);
}

void TestDBMuc::memberLookups()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(!DBMuc::isMucMembersExist(kRoom));
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("a@x"), QStringLiteral("a"))});
    // Adds the odd rows by hand: a member with an empty jid, a second row for a@x, and a row with
    // an empty room jid.
    QVERIFY(TestStore::exec(local(), QStringLiteral("INSERT INTO mucmembers(roomJid, memberJid) VALUES(?, ''), (?, 'a@x'), ('', 'z@x')"),
                            {kRoom, kRoom}));
    QVERIFY(DBMuc::isMucMembersExist(kRoom));
    // Gives false although a row with an empty room jid exists, so an empty jid never counts as a
    // room with members.
    QVERIFY(!DBMuc::isMucMembersExist(QString()));
    QVERIFY(DBMuc::isMucMemberExist(kRoom, QStringLiteral("a@x")));
    QVERIFY(!DBMuc::isMucMemberExist(kRoom, QStringLiteral("b@x")));
    QCOMPARE(DBMuc::getMucMemberCount(kRoom, QStringLiteral("a@x")), 2);
    QCOMPARE(DBMuc::getMucMemberCount(kRoom, QStringLiteral("b@x")), 0);
    // The row with the empty member jid is left out, but the duplicate of a@x stays. Callers that
    // need distinct members have to reduce the list themselves.
    QCOMPARE(DBMuc::getMucMemberJids(kRoom), (QStringList {"a@x", "a@x"}));
    QCOMPARE(DBMuc::getMucMemberJidList(kRoom), DBMuc::getMucMemberJids(kRoom));
}

void TestDBMuc::memberDeletes()
{
    TestStore store;
    QVERIFY(store.open());
    DBMuc::saveMucMember(kRoom, {member(QStringLiteral("a'@x"), QStringLiteral("a")), member(QStringLiteral("b@x"), QStringLiteral("b"))});
    // The same member in a second room shows that both deletes keep to the room they are given:
    // this row must survive to the end.
    DBMuc::saveMucMember(QStringLiteral("r2"), {member(QStringLiteral("a'@x"), QStringLiteral("a"))});
    DBMuc::deleteMucMember(kRoom, QStringLiteral("a'@x"));
    QCOMPARE(DBMuc::getMucMemberJids(kRoom), QStringList {QStringLiteral("b@x")});
    DBMuc::deleteMucMembers(kRoom);
    store.close();
    QVERIFY(store.open());
    QVERIFY(!DBMuc::isMucMembersExist(kRoom));
    QVERIFY(DBMuc::getMucMembers(kRoom).isEmpty());
    QCOMPARE(DBMuc::getMucMemberJids(QStringLiteral("r2")), QStringList {QStringLiteral("a'@x")});
}

void TestDBMuc::saveWaitsForAnotherWriter()
{
    // SQLite answers "busy" at once; the store's own retry does the waiting.
    DBManager::setBusyTimeoutMs(0);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    // The other writer holds the lock until the rename has met it.
    const quint64 before = DBAccess::busyRetryCount();
    WriteLockHolder holder;
    // The save below holds up this thread while it retries, so the release is tied to the retry
    // counter instead of to a later line of the test. The counter is compared with its value from
    // before, as earlier writes may have raised it.
    holder.start(store.localPath(), [before] { return DBAccess::busyRetryCount() > before; });
    // The save may start only once the lock is really held; otherwise it could finish without
    // meeting the lock and the retry check would fail.
    QTRY_VERIFY(holder.locked());
    MucRoomData renamed = room(kRoom);
    renamed.setRoomName(QStringLiteral("Renamed"));
    QVERIFY(DBMuc::saveMucRoom(kAccount, renamed));
    QVERIFY(DBAccess::busyRetryCount() > before);
    QVERIFY(holder.finish());
    store.close();
    QVERIFY(store.open());
    QCOMPARE(roomColumn(kRoom, QStringLiteral("roomName")).toString(), QStringLiteral("Renamed"));
    QCOMPARE(count(QStringLiteral("mucrecord")), 1);
    // The other writer's own row must be there as well, so neither of the two writes was lost.
    QCOMPARE(count(QStringLiteral("last_time"), QStringLiteral("WHERE sessionId = ?"), {WriteLockHolder::kSessionId}), 1);
}

// Covers the two ways a failed write is reported. saveMucRoom() logs a line of its own naming the
// room, while updateMucClassify() leaves it to DBAccess::exec(), which logs the statement with its
// placeholders. The texts are matched exactly, punctuation included, so rewording a log message
// means changing it here too.
void TestDBMuc::writeThatStillFindsLockLogged_data()
{
    QTest::addColumn<bool>("roomSave");
    QTest::addColumn<QString>("line");
    QTest::newRow("room save: its own line") << true
        << QStringLiteral("DBMuc::saveMucRoom(),ERROR:保存群信息失败.roomJid=") + kRoom + QStringLiteral("，数据库错误:database is locked");
    QTest::newRow("silent update: the store's write line") << false
        << QStringLiteral("DBAccess::exec(),ERROR:写入失败.sql=UPDATE mucrecord SET classify = ? WHERE roomJid = ?"
                          "，数据库错误:database is locked");
}

void TestDBMuc::writeThatStillFindsLockLogged()
{
    QFETCH(bool, roomSave);
    QFETCH(QString, line);
    DBManager::setBusyTimeoutMs(0);
    // The retry time must be zero as well. The lock is freed only after the write has returned, so
    // a retry could never succeed and would just use up its time.
    DBAccess::setBusyRetryMs(0);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMuc::saveMucRoom(kAccount, room(kRoom)));
    MucRoomData renamed = room(kRoom);
    renamed.setRoomName(QStringLiteral("Renamed"));
    // The same write is used twice, first against the lock and then without it. Its values differ
    // from the saved room, with classify going from 3 to 5, so the final check can tell that the
    // second attempt was stored.
    const auto write = [&] { return roomSave ? DBMuc::saveMucRoom(kAccount, renamed) : DBMuc::updateMucClassify(kRoom, 5); };

    // Declared before the holder, whose callback keeps a reference to it: locals are destroyed in
    // reverse order, so the flag outlives the holder. It is atomic because it may be read from
    // another thread while this one sets it.
    std::atomic<bool> release {false};
    WriteLockHolder holder;
    holder.start(store.localPath(), [&release] { return release.load(); });
    QTRY_VERIFY(holder.locked());
    QVERIFY(!write());
    release = true;
    QVERIFY(holder.finish());
    // The whole log is printed when the check fails, which shows what was written in place of the
    // expected line.
    QVERIFY2(store.log().contains(line), qPrintable(store.log()));
    // Once the lock is gone the same write succeeds.
    QVERIFY(write());
    store.close();
    QVERIFY(store.open());
    if (roomSave)
        QCOMPARE(roomColumn(kRoom, QStringLiteral("roomName")).toString(), QStringLiteral("Renamed"));
    else
        QCOMPARE(roomColumn(kRoom, QStringLiteral("classify")).toString(), QStringLiteral("5"));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDBMuc)
#include "tst_dbmuc.moc"
