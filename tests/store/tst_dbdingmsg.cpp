/*
 * Runs the DBDingMsg functions against a database that TestStore opens, and checks what they
 * store, return and log. The helpers build a fully filled record, flatten records to texts for
 * comparison, and read raw columns with SQL past DBDingMsg's own conversions. Tests that need the
 * database create their own TestStore and open it before saving; one leaves it closed on purpose
 * to provoke errors. Several close and reopen the store between writing and reading, so the result
 * has to come from what was stored. Ids and paths often hold a single quote, which breaks SQL that
 * is glued together from strings instead of bound.
 */
#include "store/DBDingMsg.h"
#include "store/DBManager.h"
#include "tests/support/TestStore.h"

#include <QtTest>

namespace {

// The signed-in user of TestStore's context.
const QString kMe = QStringLiteral("alice@im.example.invalid");

// Asks DBManager again at each call, so no helper here keeps a connection handle across a close
// and reopen of the store.
QSqlDatabase local()
{
    return DBManager::localDatabase();
}

// Reads one raw column of one record. The column name goes in with arg() because SQL placeholders
// stand for values, not identifiers; the session id is bound, so ids with a quote work.
QVariant dingColumn(const QString &sessionId, const QString &column)
{
    return TestStore::scalar(local(), QStringLiteral("SELECT %1 FROM dingmsginfo WHERE sessionId = ?").arg(column),
                             {sessionId});
}

// The table name is pasted into the SQL text, so pass fixed names from the tests and nothing else.
int count(const QString &table)
{
    return TestStore::scalar(local(), QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt();
}

DingFileData file(const QString &id, const QString &name, qint64 size)
{
    DingFileData f;
    f.setId(id);
    f.setName(name);
    f.setSize(size);
    return f;
}

// Gives a record in which nearly every field differs from its default, so a column that is dropped
// or swapped shows up in a comparison. Only the id, the content built from it and the time vary;
// tests change other fields afterwards. Expected values elsewhere, such as the audio text, depend
// on the constants set here.
DingMsgData ding(const QString &sessionId, const QString &time = QStringLiteral("2024-03-01 10:00:00"))
{
    DingMsgData d;
    d.setSessionId(sessionId);
    d.setCreaterJid(QStringLiteral("bob@x"));
    d.setCreaterNickName(QStringLiteral("Bob 'B'"));
    // The audio set below is stored for this type; with type 0 the audio column stays empty, as
    // otherTypeHasNoAudio() shows.
    d.setType(DingMsgData::kAudioType);
    d.setMsgContent(QStringLiteral("content of ") + sessionId);
    // The second size, 5000000000, is above the 32-bit limit of 4294967295, so a size cut to 32
    // bits would not survive the round trip.
    d.setFileList({file(QStringLiteral("f1"), QStringLiteral("a.txt"), 10), file(QStringLiteral("f2"), QStringLiteral("b.txt"), Q_INT64_C(5000000000))});
    d.setPicList({file(QStringLiteral("p1"), QStringLiteral("p.png"), 3)});
    DingAudioData audio;
    audio.setId(QStringLiteral("au"));
    audio.setName(QStringLiteral("voice.amr"));
    audio.setSize(77);
    audio.setDuration(9);
    d.setAudio(audio);
    // 4294967296 is 2 to the power of 32: cut to 32 bits it would become 0, and the newest
    // sequence below would become 3.
    d.setReadSeq(Q_INT64_C(4294967296));
    d.setMaxSeq(Q_INT64_C(4294967299));
    d.setTime(time);
    DingAckData ack;
    ack.setJid(QStringLiteral("carol@x"));
    ack.setTime(QStringLiteral("1700000000000"));
    d.setAckUserIdList({ack});
    // The own jid is in this list, which agrees with the acknowledged flag being false further
    // down.
    d.setUnAckUserIdList({kMe, QStringLiteral("dave@x")});
    d.setIsRecv(true);
    d.setNewReplyTime(Q_INT64_C(1700000000123));
    d.setIsMyAckFlag(false);
    d.setPcLink(QStringLiteral("https://link.invalid/?a='1'"));
    // The empty middle id checks that joining and splitting keep empty entries: the column holds
    // "o1,,o3" and has to come back as three ids.
    d.setOperatorIds({QStringLiteral("o1"), QString(), QStringLiteral("o3")});
    d.setIsAtMyFlag(true);
    return d;
}

// The stored fields of a record as one comparable text each.
QStringList storedForm(const DingMsgData &d)
{
    // The new reply time is left out because a record read back carries it as text while its
    // number is 0; saveAndRead() checks that field separately. The operator ids appear both joined
    // and counted, since an empty list and a list of one empty id join to the same empty text but
    // have sizes 0 and 1.
    return {d.getSessionId(), d.getCreaterJid(), d.getCreaterNickName(), QString::number(d.getType()),
            d.getMsgContent(), d.fileListText(), d.picListText(), d.audioText(), QString::number(d.getReadSeq()),
            QString::number(d.getMaxSeq()), d.getTime(), d.ackUserIdListText(), d.unAckUserIdListText(),
            QString::number(d.getIsRecv()), QString::number(d.getIsMyAckFlag()), d.getPcLink(),
            d.getOperatorIds().join(QLatin1Char('|')), QString::number(d.getOperatorIds().size()),
            QString::number(d.getIsAtMyFlag())};
}

// Keeps the order of the list, so comparing the result with expected ids checks the sorting of a
// query as well as its matches.
QStringList sessionIds(const QList<DingMsgData> &list)
{
    QStringList ids;
    for (const DingMsgData &d : list)
        ids << d.getSessionId();
    return ids;
}

// Urgent messages for the list kinds: id, creator, received, acknowledged,
// read and newest reply sequence, time.
void saveKinds()
{
    struct Row
    {
        const char *id;
        const char *creator;
        bool recv;
        // A QVariant, so that a row can hold a number, NULL or a text that is no number.
        QVariant ack;
        qint64 readSeq;
        qint64 maxSeq;
        const char *time;
    };
    // The times all differ and the rows are not in time order, so the newest-first order the tests
    // expect has to come from the query. "r-new" and "mine-replies" have a newest sequence above
    // the read one (3 over 1, 5 over 2); the other rows have equal ones.
    const Row rows[] = {
        {"r-new", "bob@x", true, 0, 1, 3, "2024-03-05 00:00:00"},
        {"r-acked", "bob@x", true, 1, 1, 1, "2024-03-04 00:00:00"},
        {"r-nullack", "bob@x", true, QVariant(), 1, 1, "2024-03-03 00:00:00"},
        {"r-oddack", "bob@x", true, QStringLiteral("x"), 1, 1, "2024-03-02 00:00:00"},
        {"mine-replies", "alice@im.example.invalid", false, 1, 2, 5, "2024-03-06 00:00:00"},
        {"mine-read", "alice@im.example.invalid", false, 1, 5, 5, "2024-03-01 00:00:00"},
    };
    for (const Row &row : rows) {
        DingMsgData d = ding(QLatin1String(row.id), QLatin1String(row.time));
        d.setCreaterJid(QLatin1String(row.creator));
        d.setIsRecv(row.recv);
        d.setReadSeq(row.readSeq);
        d.setMaxSeq(row.maxSeq);
        DBDingMsg::saveDingMsg(d);
        // Writes the flag with SQL after the save, because the record's setter is given a bool
        // elsewhere and cannot express NULL or "x".
        TestStore::exec(local(), QStringLiteral("UPDATE dingmsginfo SET isMyAckFlag = ? WHERE sessionId = ?"),
                        {row.ack, QLatin1String(row.id)});
    }
}

// Returns whether the insert worked, so callers can stop a test whose contacts are not in place.
bool insertContact(const QString &jid, const QString &mysetname, const QString &nickname, const QString &accountuid)
{
    return TestStore::exec(local(),
                           QStringLiteral("INSERT INTO localfriendNew(jid, mysetname, nickname, accountuid) VALUES(?, ?, ?, ?)"),
                           {jid, mysetname, nickname, accountuid});
}

} // namespace

// Urgent messages, their file paths and the account's version.
class TestDBDingMsg : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls the private slots as tests in the order declared here. A slot ending in _data
    // is not a test itself: it fills the table for the slot of the same name, which then runs once
    // per row and reads its values with QFETCH.
    void saveAndRead();
    void duplicateSaveIsLogged();
    void update();
    void storedTexts();
    void otherTypeHasNoAudio();
    void emptyLists();
    void acknowledgement_data();
    void acknowledgement();
    void sequencesAndAtMe();
    void deletes();
    void batchDeleteOfLongList();
    void deleteFailuresAreLogged();
    void filePaths();
    void version();
    void listKinds_data();
    void listKinds();
    void listAppendsAndLimits();
    void unreadCounts_data();
    void unreadCounts();
    void unAckCount();
    void pagesByCreator_data();
    void pagesByCreator();
    void searchPattern_data();
    void searchPattern();
    void search_data();
    void search();
    void searchCreators();
    void ackLists();
};

// Round trip of a full record through a closed and reopened store, with a quote in the id.
void TestDBDingMsg::saveAndRead()
{
    TestStore store;
    QVERIFY(store.open());
    const DingMsgData saved = ding(QStringLiteral("s'1"));
    QVERIFY(!DBDingMsg::isDingMsgExist(saved.getSessionId()));
    DBDingMsg::saveDingMsg(saved);
    store.close();
    QVERIFY(store.open());
    QVERIFY(DBDingMsg::isDingMsgExist(saved.getSessionId()));
    const DingMsgData read = DBDingMsg::getDingMsg(saved.getSessionId());
    QCOMPARE(storedForm(read), storedForm(saved));
    QCOMPARE(read.getAudio().getDuration(), 9);
    QCOMPARE(read.getFileList().value(1).getSize(), Q_INT64_C(5000000000));
    // After reading, the reply time is available as text only; the numeric getter gives 0.
    QCOMPARE(read.getNewReplyTimeText(), QStringLiteral("1700000000123"));
    QCOMPARE(read.getNewReplyTime(), Q_INT64_C(0));
    QCOMPARE(sessionIds(DBDingMsg::getAllDingMsg()), QStringList {saved.getSessionId()});
    // Without the quote, "s1" is a different id, and asking for an unknown id gives a record with
    // an empty session id.
    QVERIFY(DBDingMsg::getDingMsg(QStringLiteral("s1")).getSessionId().isEmpty());
    QVERIFY(!store.log().contains(QStringLiteral("DBDingMsg")));
}

// Saving an id that already exists does not overwrite: the database refuses the second insert, the
// error is logged, and the first record stays as it was.
void TestDBDingMsg::duplicateSaveIsLogged()
{
    TestStore store;
    QVERIFY(store.open());
    const DingMsgData first = ding(QStringLiteral("dup"));
    DBDingMsg::saveDingMsg(first);
    DingMsgData second = ding(QStringLiteral("dup"));
    second.setMsgContent(QStringLiteral("other"));
    DBDingMsg::saveDingMsg(second);
    QVERIFY(store.log().contains(QStringLiteral(
        "DBDingMsg::saveDingMsg(),ERROR:保存失败.id=dup，数据库错误:UNIQUE constraint failed")));
    QCOMPARE(storedForm(DBDingMsg::getDingMsg(QStringLiteral("dup"))), storedForm(first));
}

void TestDBDingMsg::update()
{
    TestStore store;
    QVERIFY(store.open());
    // Updating an id that is not stored adds no row, and the last check of this test shows that it
    // logs nothing either.
    DBDingMsg::updateDingMsg(ding(QStringLiteral("ghost")));
    QCOMPARE(count(QStringLiteral("dingmsginfo")), 0);
    DBDingMsg::saveDingMsg(ding(QStringLiteral("u1")));
    // Changes the lists, flags, type and time together, so a column missing from the update
    // statement would keep its old value and fail the comparison.
    DingMsgData changed = ding(QStringLiteral("u1"), QStringLiteral("2024-04-01 00:00:00"));
    changed.setCreaterJid(QStringLiteral("eve@x"));
    changed.setType(2);
    changed.setFileList({file(QStringLiteral("f9"), QStringLiteral("z"), 1)});
    changed.setPicList({});
    changed.setAckUserIdList({});
    changed.setUnAckUserIdList({QStringLiteral("x@x")});
    changed.setIsRecv(false);
    changed.setIsMyAckFlag(true);
    changed.setIsAtMyFlag(false);
    changed.setOperatorIds({QStringLiteral("only")});
    DBDingMsg::updateDingMsg(changed);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(storedForm(DBDingMsg::getDingMsg(QStringLiteral("u1"))), storedForm(changed));
    QVERIFY(!store.log().contains(QStringLiteral("DBDingMsg")));
}

void TestDBDingMsg::storedTexts()
{
    TestStore store;
    QVERIFY(store.open());
    DBDingMsg::saveDingMsg(ding(QStringLiteral("t")));
    // The audio is one comma-separated text: id, name, size, duration.
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("audioName")).toString(), QStringLiteral("au,voice.amr,77,9"));
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("operatorIds")).toString(), QStringLiteral("o1,,o3"));
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("isRecv")), QVariant(QStringLiteral("1")));
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("isMyAckFlag")), QVariant(QStringLiteral("0")));
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("newReplyTime")), QVariant(QStringLiteral("1700000000123")));
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("readSeq")).toLongLong(), Q_INT64_C(4294967296));
    // Needs no WHERE because the table holds one row here. A NULL flag and a text that is no
    // number both have to read back as false.
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE dingmsginfo SET isAtMyFlag = NULL, isRecv = 'yes'")));
    const DingMsgData read = DBDingMsg::getDingMsg(QStringLiteral("t"));
    QCOMPARE(read.getIsAtMyFlag(), false);
    QCOMPARE(read.getIsRecv(), false);
}

// ding() fills in an audio, but for type 0 the column is stored as an empty text and the record
// read back has no audio id.
void TestDBDingMsg::otherTypeHasNoAudio()
{
    TestStore store;
    QVERIFY(store.open());
    DingMsgData d = ding(QStringLiteral("t"));
    d.setType(0);
    DBDingMsg::saveDingMsg(d);
    QCOMPARE(dingColumn(QStringLiteral("t"), QStringLiteral("audioName")), QVariant(QStringLiteral("")));
    QCOMPARE(DBDingMsg::getDingMsg(QStringLiteral("t")).getAudio().getId(), QString());
}

// A record with nothing but an id. Splitting an empty text with QString::split normally gives one
// empty item, so reading has to turn an empty column into an empty list.
void TestDBDingMsg::emptyLists()
{
    TestStore store;
    QVERIFY(store.open());
    DingMsgData d;
    d.setSessionId(QStringLiteral("empty"));
    DBDingMsg::saveDingMsg(d);
    QCOMPARE(dingColumn(QStringLiteral("empty"), QStringLiteral("operatorIds")), QVariant(QStringLiteral("")));
    const DingMsgData read = DBDingMsg::getDingMsg(QStringLiteral("empty"));
    QVERIFY(read.getOperatorIds().isEmpty());
    QVERIFY(read.getFileList().isEmpty());
    QVERIFY(read.getUnAckUserIdList().isEmpty());
    QCOMPARE(storedForm(read), storedForm(d));
}

// The expected flag is 0 while the signed-in user's jid is among those who have not acknowledged,
// and 1 otherwise, also for an empty list.
void TestDBDingMsg::acknowledgement_data()
{
    QTest::addColumn<QString>("unAck");
    QTest::addColumn<int>("flag");
    QTest::newRow("own jid alone") << kMe << 0;
    QTest::newRow("own jid among others") << QStringLiteral("a@x,") + kMe + QStringLiteral(",b@x") << 0;
    QTest::newRow("others") << "a@x,b@x" << 1;
    QTest::newRow("empty") << "" << 1;
    // Whole entries only: a longer jid holding the own one is someone else.
    QTest::newRow("longer jid") << QStringLiteral("wang") + kMe << 1;
    // The comparison takes the entry as it stands: a resource after the jid makes it a different
    // one.
    QTest::newRow("jid with resource") << kMe + QStringLiteral("/pc") << 1;
}

void TestDBDingMsg::acknowledgement()
{
    QFETCH(QString, unAck);
    QFETCH(int, flag);
    TestStore store;
    QVERIFY(store.open());
    DBDingMsg::saveDingMsg(ding(QStringLiteral("a")));
    // The record starts with flag 0, so the rows that expect 1 need this call to work the flag out
    // from the list and change it. Both lists are stored as the texts given.
    DBDingMsg::updateDingAck(unAck, QStringLiteral("carol@x,1;dave@x,2"), QStringLiteral("a"));
    QCOMPARE(dingColumn(QStringLiteral("a"), QStringLiteral("isMyAckFlag")).toInt(), flag);
    QString ack;
    QString notAcked;
    QVERIFY(DBDingMsg::getDingAckUserIdList(ack, notAcked, QStringLiteral("a")));
    QCOMPARE(ack, QStringLiteral("carol@x,1;dave@x,2"));
    QCOMPARE(notAcked, unAck);
}

void TestDBDingMsg::sequencesAndAtMe()
{
    TestStore store;
    QVERIFY(store.open());
    DBDingMsg::saveDingMsg(ding(QStringLiteral("q'1")));
    // 9007199254740993 is 2 to the power of 53 plus 1, which a double cannot hold: passed through
    // one, it would come back as 9007199254740992. The next value would become 9007199254740996.
    DBDingMsg::updateReadSeq(Q_INT64_C(9007199254740993), QStringLiteral("q'1"));
    DBDingMsg::updateMaxSeq(Q_INT64_C(9007199254740995), QStringLiteral("q'1"));
    // The stored flag is the opposite of the argument: true stores 0, and the later call with
    // false makes the record read back as true.
    DBDingMsg::updateAtMyFlag(true, QStringLiteral("q'1"));
    QCOMPARE(dingColumn(QStringLiteral("q'1"), QStringLiteral("isAtMyFlag")).toInt(), 0);
    DBDingMsg::updateAtMyFlag(false, QStringLiteral("q'1"));
    // An unknown id must leave other rows alone; the read sequence of the existing record is
    // checked below.
    DBDingMsg::updateReadSeq(1, QStringLiteral("nothere"));
    store.close();
    QVERIFY(store.open());
    const DingMsgData read = DBDingMsg::getDingMsg(QStringLiteral("q'1"));
    QCOMPARE(read.getReadSeq(), Q_INT64_C(9007199254740993));
    QCOMPARE(read.getMaxSeq(), Q_INT64_C(9007199254740995));
    QCOMPARE(read.getIsAtMyFlag(), true);
}

void TestDBDingMsg::deletes()
{
    TestStore store;
    QVERIFY(store.open());
    // The ids "a" and "a'" differ only by the quote, so deleting the second must not touch the
    // first.
    for (const QString &id : {QStringLiteral("a"), QStringLiteral("a'"), QStringLiteral("b"), QStringLiteral("c")})
        DBDingMsg::saveDingMsg(ding(id));
    DBDingMsg::deleteBatchDingMsg({QStringLiteral("a'"), QStringLiteral("b")});
    // An empty list and an unknown id are both harmless: nothing else is removed and no error is
    // logged.
    DBDingMsg::deleteBatchDingMsg({});
    DBDingMsg::deleteDingMsg(QStringLiteral("nothere"));
    DBDingMsg::deleteDingMsg(QStringLiteral("c"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(sessionIds(DBDingMsg::getAllDingMsg()), QStringList {QStringLiteral("a")});
    QVERIFY(!DBDingMsg::isDingMsgExist(QStringLiteral("c")));
    QVERIFY(!store.log().contains(QStringLiteral("DBDingMsg")));
}

void TestDBDingMsg::batchDeleteOfLongList()
{
    TestStore store;
    QVERIFY(store.open());
    QStringList ids;
    // 1234 ids are more than the 999 bound parameters that many SQLite builds allow in one
    // statement, so a delete with one parameter per id could fail if sent in one piece. "keep"
    // shows that the delete stays within its list.
    for (int i = 0; i < 1234; ++i)
        ids << QStringLiteral("d%1").arg(i);
    for (const QString &id : ids)
        DBDingMsg::saveDingMsg(ding(id));
    DBDingMsg::saveDingMsg(ding(QStringLiteral("keep")));
    DBDingMsg::deleteBatchDingMsg(ids);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(sessionIds(DBDingMsg::getAllDingMsg()), QStringList {QStringLiteral("keep")});
}

void TestDBDingMsg::deleteFailuresAreLogged()
{
    // The store is deliberately not opened, so the statements below fail and their log lines can
    // be checked.
    TestStore store;
    DBDingMsg::deleteDingMsg(QStringLiteral("a"));
    DBDingMsg::deleteBatchDingMsg({QStringLiteral("a")});
    DBDingMsg::saveDingMsg(ding(QStringLiteral("a")));
    DBDingMsg::updateDingMsg(ding(QStringLiteral("b")));
    const QString log = store.log();
    // The two delete lines are the bare messages.
    QVERIFY2(log.contains(QStringLiteral("DBDingMsg::deleteDingMsg(),ERROR:删除单条钉消息失败\n")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("DBDingMsg::deleteBatchDingMsg(),ERROR::删除钉消息失败\n")));
    QVERIFY(log.contains(QStringLiteral("DBDingMsg::saveDingMsg(),ERROR:保存失败.id=a，数据库错误:")));
    // A failed update logs the same text as a failed save, so the id "b" is what tells the two
    // lines apart.
    QVERIFY(log.contains(QStringLiteral("DBDingMsg::saveDingMsg(),ERROR:保存失败.id=b，数据库错误:")));
}

void TestDBDingMsg::filePaths()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBDingMsg::getDingFilePath(QStringLiteral("f'1")).isEmpty());
    QVERIFY(DBDingMsg::saveDingFilePath(QStringLiteral("f'1"), QStringLiteral("/tmp/a'b.txt")));
    // A file id keeps its first path: a second save returns false and changes nothing, as the read
    // after reopening shows.
    QVERIFY(!DBDingMsg::saveDingFilePath(QStringLiteral("f'1"), QStringLiteral("/tmp/other.txt")));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBDingMsg::getDingFilePath(QStringLiteral("f'1")), QStringLiteral("/tmp/a'b.txt"));
    QVERIFY(DBDingMsg::getDingFilePath(QStringLiteral("f1")).isEmpty());
    QVERIFY(DBDingMsg::deleteDingFilePath(QStringLiteral("f'1")));
    // Deleting an id that is not there still counts as success.
    QVERIFY(DBDingMsg::deleteDingFilePath(QStringLiteral("nothere")));
    QVERIFY(DBDingMsg::getDingFilePath(QStringLiteral("f'1")).isEmpty());
}

void TestDBDingMsg::version()
{
    TestStore store;
    QVERIFY(store.open());
    // "-1" stands for an account without a stored version.
    QCOMPARE(DBDingMsg::getDingMsgVersion(kMe), QStringLiteral("-1"));
    DBDingMsg::saveDingMsgVersion(kMe, QStringLiteral("v1"));
    QCOMPARE(DBDingMsg::getDingMsgVersion(kMe), QStringLiteral("v1"));
    DBDingMsg::saveDingMsgVersion(kMe, QStringLiteral("v'2"));
    // A stored empty version is replaced as well.
    DBDingMsg::saveDingMsgVersion(QStringLiteral("o'ther"), QString());
    DBDingMsg::saveDingMsgVersion(QStringLiteral("o'ther"), QStringLiteral("v3"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBDingMsg::getDingMsgVersion(kMe), QStringLiteral("v'2"));
    QCOMPARE(DBDingMsg::getDingMsgVersion(QStringLiteral("o'ther")), QStringLiteral("v3"));
    // Four saves for two accounts leave two rows, so a later save replaces the account's row
    // instead of adding one.
    QCOMPARE(count(QStringLiteral("dingmsgversion")), 2);
    // A row whose version is NULL gives an empty string, not "-1"; that answer is kept for a
    // missing row.
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE dingmsgversion SET version = NULL")));
    QCOMPARE(DBDingMsg::getDingMsgVersion(kMe), QString());
}

// Kinds 0 to 3 filter the rows of saveKinds(), while 4 and unknown kinds return them all, newest
// first. The time bound is exclusive: with "2024-03-04 00:00:00", kind 0 drops "r-acked", which
// has exactly that time, and returns the two older rows. Kind 4 and unknown kinds ignore the
// bound.
void TestDBDingMsg::listKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("timeBound");
    QTest::addColumn<QStringList>("ids");
    const QStringList all {"mine-replies", "r-new", "r-acked", "r-nullack", "r-oddack", "mine-read"};
    QTest::newRow("received") << 0 << "" << QStringList {"r-new", "r-acked", "r-nullack", "r-oddack"};
    QTest::newRow("received before") << 0 << "2024-03-04 00:00:00" << QStringList {"r-nullack", "r-oddack"};
    QTest::newRow("created") << 1 << "" << QStringList {"mine-replies", "mine-read"};
    QTest::newRow("created before") << 1 << "2024-03-06 00:00:00" << QStringList {"mine-read"};
    // Only a stored 0 counts here; the rows with NULL and "x" are left out, although
    // getUnAckDingCount() does count "x".
    QTest::newRow("not acknowledged") << 2 << "" << QStringList {"r-new"};
    QTest::newRow("created with replies") << 3 << "" << QStringList {"mine-replies"};
    QTest::newRow("all") << 4 << "" << all;
    QTest::newRow("all ignores the bound") << 4 << "2024-03-02 00:00:00" << all;
    QTest::newRow("other kind") << 9 << "2024-03-02 00:00:00" << all;
}

void TestDBDingMsg::listKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, timeBound);
    QFETCH(QStringList, ids);
    TestStore store;
    QVERIFY(store.open());
    saveKinds();
    QList<DingMsgData> list;
    // A limit of -1 means no limit, so the full match has to come back.
    QVERIFY(DBDingMsg::getDingMsgList(kind, timeBound, -1, list));
    QCOMPARE(sessionIds(list), ids);
}

// New records go after those already in the list: one given, one from the first call and two from
// the second make four. The limit counts the records added by a call, not the length of the list.
void TestDBDingMsg::listAppendsAndLimits()
{
    TestStore store;
    QVERIFY(store.open());
    saveKinds();
    QList<DingMsgData> list {ding(QStringLiteral("before"))};
    QVERIFY(DBDingMsg::getDingMsgList(DBDingMsg::All, QString(), 1, list));
    QCOMPARE(sessionIds(list), (QStringList {"before", "mine-replies"}));
    QVERIFY(DBDingMsg::getDingMsgList(DBDingMsg::Received, QString(), 2, list));
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(1).getCreaterJid(), kMe);
}

// The two flags are the expected answers when the newest sequence is above the read one and when
// both are equal. Kinds 2, 3 and unknown ones answer false either way.
void TestDBDingMsg::unreadCounts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("withReplies");
    QTest::addColumn<bool>("withoutReplies");
    QTest::newRow("received") << 0 << true << false;
    QTest::newRow("created") << 1 << true << false;
    QTest::newRow("all") << 4 << true << false;
    QTest::newRow("not acknowledged") << 2 << false << false;
    QTest::newRow("created with replies") << 3 << false << false;
    QTest::newRow("other") << 7 << false << false;
}

void TestDBDingMsg::unreadCounts()
{
    QFETCH(int, kind);
    QFETCH(bool, withReplies);
    QFETCH(bool, withoutReplies);
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(DBDingMsg::getUnreadDingCount(kind), false);
    DingMsgData received = ding(QStringLiteral("r"));
    received.setReadSeq(3);
    received.setMaxSeq(3);
    // Copied after the sequences are set, so the own message also starts with 3 and 3. Raising
    // both to 4 later gives the received and the created kind one unread message each.
    DingMsgData mine = received;
    mine.setSessionId(QStringLiteral("m"));
    mine.setCreaterJid(kMe);
    mine.setIsRecv(false);
    DBDingMsg::saveDingMsg(received);
    DBDingMsg::saveDingMsg(mine);
    QCOMPARE(DBDingMsg::getUnreadDingCount(kind), withoutReplies);
    DBDingMsg::updateMaxSeq(4, QStringLiteral("r"));
    DBDingMsg::updateMaxSeq(4, QStringLiteral("m"));
    QCOMPARE(DBDingMsg::getUnreadDingCount(kind), withReplies);
}

// An empty table gives 0. The two messages created by the own user have flag 1 and add nothing.
void TestDBDingMsg::unAckCount()
{
    TestStore store;
    QVERIFY(store.open());
    QCOMPARE(DBDingMsg::getUnAckDingCount(), 0);
    saveKinds();
    // r-new (0) and r-oddack ("x"); not the NULL one, not the acknowledged one.
    QCOMPARE(DBDingMsg::getUnAckDingCount(), 2);
}

// With 25 messages numbered 0 to 24, newest first and ten to a page, page 1 runs from 24 to 15,
// page 2 from 14 to 5, and page 3 holds the last five, 4 to 0. Page 0 gives the same result as
// page 1.
void TestDBDingMsg::pagesByCreator_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("size");
    QTest::newRow("page 1") << 1 << 24 << 10;
    QTest::newRow("page 2") << 2 << 14 << 10;
    QTest::newRow("page 3") << 3 << 4 << 5;
    QTest::newRow("page 0") << 0 << 24 << 10;
}

void TestDBDingMsg::pagesByCreator()
{
    QFETCH(int, page);
    QFETCH(int, first);
    QFETCH(int, size);
    TestStore store;
    QVERIFY(store.open());
    for (int i = 0; i < 25; ++i) {
        // Padding to two digits keeps ids and minutes in step, so "m24" has the latest time,
        // 10:24.
        DingMsgData d = ding(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("2024-03-01 10:%1:00").arg(i, 2, 10, QLatin1Char('0')));
        d.setCreaterJid(QStringLiteral("o'neil@x"));
        DBDingMsg::saveDingMsg(d);
    }
    // This message of another creator is newer than the rest and would come first if the creator
    // filter were missing.
    DBDingMsg::saveDingMsg(ding(QStringLiteral("other"), QStringLiteral("2099-01-01 00:00:00")));
    QList<DingMsgData> list;
    QVERIFY(DBDingMsg::getDingMsgListByCreater(page, 10, QStringLiteral("o'neil@x"), list));
    QCOMPARE(list.size(), size);
    QCOMPARE(list.first().getSessionId(), QStringLiteral("m%1").arg(first, 2, 10, QLatin1Char('0')));
}

// The keyword is wrapped in percent signs, and characters special in a pattern get a slash in
// front, the slash itself included. Doubling slashes after the other replacements would spoil
// them, since the slash just added before a percent sign would be doubled too.
void TestDBDingMsg::searchPattern_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("plain") << "abc" << "%abc%";
    QTest::newRow("wildcards") << "5%_" << "%5/%/_%";
    QTest::newRow("brackets") << "[a](b)&" << "%/[a/]/(b/)/&%";
    QTest::newRow("escape character") << "a/b" << "%a//b%";
    // A quote is passed through unchanged; it has no special meaning in a LIKE pattern.
    QTest::newRow("quote kept") << "it's" << "%it's%";
    QTest::newRow("empty") << "" << "%%";
}

void TestDBDingMsg::searchPattern()
{
    QFETCH(QString, keyword);
    QFETCH(QString, pattern);
    QCOMPARE(DBDingMsg::searchPattern(keyword), pattern);
}

// Several rows have a decoy in the data that must not match: "up 50 now" for "5%", "axb" for "a_b"
// and "its here" for "it's". The word row shows that ASCII case is ignored. The empty keyword
// finds all messages with content, but not the one whose content is NULL.
void TestDBDingMsg::search_data()
{
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QStringList>("ids");
    QTest::newRow("word") << "budget" << QStringList {"budget", "budget-upper"};
    QTest::newRow("percent") << "5%" << QStringList {"percent"};
    QTest::newRow("underscore") << "a_b" << QStringList {"underscore"};
    QTest::newRow("slash") << "a/b" << QStringList {"slash"};
    QTest::newRow("bracket") << "[x]" << QStringList {"bracket"};
    QTest::newRow("quote") << "it's" << QStringList {"quote"};
    QTest::newRow("empty") << "" << QStringList {"budget", "budget-upper", "percent", "fifty", "underscore",
                                                 "axb", "slash", "bracket", "quote", "its"};
}

void TestDBDingMsg::search()
{
    QFETCH(QString, keyword);
    QFETCH(QStringList, ids);
    TestStore store;
    QVERIFY(store.open());
    const QList<QPair<QString, QString>> contents = {
        {QStringLiteral("budget"), QStringLiteral("the budget")},
        {QStringLiteral("budget-upper"), QStringLiteral("BUDGET plan")},
        {QStringLiteral("percent"), QStringLiteral("up 5% now")},
        {QStringLiteral("fifty"), QStringLiteral("up 50 now")},
        {QStringLiteral("underscore"), QStringLiteral("a_b")},
        {QStringLiteral("axb"), QStringLiteral("axb")},
        {QStringLiteral("slash"), QStringLiteral("path a/b")},
        {QStringLiteral("bracket"), QStringLiteral("[x] marks")},
        {QStringLiteral("quote"), QStringLiteral("it's here")},
        {QStringLiteral("its"), QStringLiteral("its here")},
    };
    for (int i = 0; i < contents.size(); ++i) {
        // The minutes run down from 59 to 50, so the first entry is the newest and a newest-first
        // result has the order of the list above.
        DingMsgData d = ding(contents.at(i).first, QStringLiteral("2024-03-01 10:%1:00").arg(59 - i));
        d.setMsgContent(contents.at(i).second);
        DBDingMsg::saveDingMsg(d);
    }
    DBDingMsg::saveDingMsg(ding(QStringLiteral("nullcontent")));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE dingmsginfo SET msgContent = NULL WHERE sessionId = 'nullcontent'")));
    QList<DingMsgData> messages;
    QList<DingSearchItem> creators;
    // A page of 20 is larger than the eleven stored messages, so paging cannot hide a match.
    QVERIFY(DBDingMsg::searchDingMsg(1, 20, keyword, messages, creators));
    QCOMPARE(sessionIds(messages), ids);
}

void TestDBDingMsg::searchCreators()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertContact(QStringLiteral("bob@x"), QStringLiteral("Bobby Remark"), QStringLiteral("Bob"), QStringLiteral("u1")));
    QVERIFY(insertContact(QStringLiteral("carol@x"), QString(), QStringLiteral("Carol"), QStringLiteral("u2")));
    // This contact's remark matches the first keyword, but the contact has created no message and
    // so must not be found.
    QVERIFY(insertContact(QStringLiteral("idle@x"), QStringLiteral("Remark"), QString(), QString()));
    for (int i = 0; i < 3; ++i)
        DBDingMsg::saveDingMsg(ding(QStringLiteral("b%1").arg(i), QStringLiteral("2024-03-0%1 00:00:00").arg(i + 1)));
    DingMsgData fromCarol = ding(QStringLiteral("c0"), QStringLiteral("2024-03-09 00:00:00"));
    fromCarol.setCreaterJid(QStringLiteral("carol@x"));
    DBDingMsg::saveDingMsg(fromCarol);
    DingMsgData unknown = ding(QStringLiteral("x0"));
    unknown.setCreaterJid(QStringLiteral("stranger@x"));
    DBDingMsg::saveDingMsg(unknown);

    // Passed in with one record to show that the search keeps what the list already holds. No
    // message content contains "remark", so nothing is added to it.
    QList<DingMsgData> messages {ding(QStringLiteral("kept"))};
    QList<DingSearchItem> creators;
    // "remark" finds "Bobby Remark" regardless of case, and the item carries the number of
    // messages by that creator, here three.
    QVERIFY(DBDingMsg::searchDingMsg(1, 10, QStringLiteral("remark"), messages, creators));
    QCOMPARE(creators.size(), 1);
    QCOMPARE(creators.first().getCreaterJid(), QStringLiteral("bob@x"));
    QCOMPARE(creators.first().getCount(), 3);
    QCOMPARE(sessionIds(messages), QStringList {QStringLiteral("kept")});

    // Emptied before each further search, so that the size below counts the results of one call.
    creators.clear();
    QVERIFY(DBDingMsg::searchDingMsg(1, 10, QString(), messages, creators));
    // Newest creator first; a creator without a contact row is never found.
    QCOMPARE(creators.size(), 2);
    QCOMPARE(creators.at(0).getCreaterJid(), QStringLiteral("carol@x"));
    QCOMPARE(creators.at(1).getCreaterJid(), QStringLiteral("bob@x"));
    creators.clear();
    // Creators are paged too: with one to a page, the second page holds bob, whose newest message
    // is older than carol's.
    QVERIFY(DBDingMsg::searchDingMsg(2, 1, QString(), messages, creators));
    QCOMPARE(creators.size(), 1);
    QCOMPARE(creators.first().getCreaterJid(), QStringLiteral("bob@x"));
    creators.clear();
    // "u2" is carol's accountuid, so the search covers that column as well as the remark.
    QVERIFY(DBDingMsg::searchDingMsg(1, 10, QStringLiteral("u2"), messages, creators));
    QCOMPARE(creators.size(), 1);
    QCOMPARE(creators.first().getCreaterJid(), QStringLiteral("carol@x"));
}

void TestDBDingMsg::ackLists()
{
    TestStore store;
    QVERIFY(store.open());
    // Filled beforehand to tell a value left alone from one that was cleared: an unknown id
    // returns false and leaves both texts as they were.
    QString ack = QStringLiteral("unchanged");
    QString notAcked = QStringLiteral("unchanged too");
    QVERIFY(!DBDingMsg::getDingAckUserIdList(ack, notAcked, QStringLiteral("nothere")));
    QCOMPARE(ack, QStringLiteral("unchanged"));
    QCOMPARE(notAcked, QStringLiteral("unchanged too"));
    DBDingMsg::saveDingMsg(ding(QStringLiteral("a'1")));
    QVERIFY(TestStore::exec(local(), QStringLiteral("UPDATE dingmsginfo SET unAckUserIdList = NULL")));
    QVERIFY(DBDingMsg::getDingAckUserIdList(ack, notAcked, QStringLiteral("a'1")));
    // ding() gives the same acknowledged list whatever the id, so a record with an empty id serves
    // as the expected value. The NULL column replaces the earlier text with an empty one.
    QCOMPARE(ack, ding(QString()).ackUserIdListText());
    QCOMPARE(notAcked, QString());
}

// Starts the tests with a QCoreApplication, so no display is needed. The include below brings in
// the moc output, which a class with Q_OBJECT needs when it is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestDBDingMsg)
#include "tst_dbdingmsg.moc"
