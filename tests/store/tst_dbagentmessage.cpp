/*
 * Runs the static functions of DBAgentMessage and DBMessage against a temporary TestStore, mostly
 * in the order write, close, reopen, read, so that the checks see what was kept on disk and not
 * what was held in memory. Reads go through the store functions and, where their answer would hide
 * the raw column, through plain SQL on the agent or local database. Each test builds its own
 * TestStore and must open it before the first store call; the last test skips open() on purpose to
 * pin the failure results and log texts. Several tests put matching keys into both stores, so a
 * call that reached the wrong database would show up.
 */
#include "store/DBAgentMessage.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kCustomer = QStringLiteral("KFCNL0001@im.example.invalid");
// The conversation key is the two addresses joined with no separator, own address first. It relies
// on kOwn and kCustomer being defined above it, because globals of one source file are initialised
// in order of definition.
const QString kKey = kOwn + kCustomer;

// The column name is spliced into the SQL because SQL cannot bind identifiers, while the id is
// bound. Pass only literal column names here.
QVariant agentColumn(const QString &id, const QString &name)
{
    return TestStore::scalar(DBManager::agentDatabase(),
                             QStringLiteral("SELECT %1 FROM agentMessage WHERE id = ?").arg(name), {id});
}

// The statement must hold exactly one placeholder, which receives the key.
QVariant sideValue(const QSqlDatabase &database, const QString &sql, const QString &key)
{
    return TestStore::scalar(database, sql, {key});
}

// The side-table operations of one store, run the same way for both.
template <typename Store>
void checkSideTables(TestStore &store, QSqlDatabase (*database)())
{
    // File status values: only the selected column changes.
    QVERIFY(Store::saveFileStatusLocalInfo("file1", MessageTable::SaveToCloud, 5));
    // The second save meets an existing row and must touch only the transmit column, so the 5
    // saved above is still there after the reopen.
    QVERIFY(Store::saveFileStatusLocalInfo("file1", MessageTable::Transmit, 7));
    // Column code 3 selects none of the status columns. An update with it is refused, whereas the
    // save on the next line still creates the row and reports success.
    QVERIFY(!Store::updateFileStatusLocalInfo("file1", 3, 9));
    QVERIFY(Store::saveFileStatusLocalInfo("file2", 3, 9)); // a new row of zeros
    QVERIFY(Store::isFileStatusLocalInfoExist("file1"));
    QVERIFY(!Store::isFileStatusLocalInfoExist("file3"));
    // Text in the number columns can only get there by raw SQL; it feeds the conversion check
    // further down, where "z" must read as 0.
    QVERIFY(TestStore::exec(database(), "INSERT INTO filestatuslocalinfo VALUES('bad', 'x', 'y', 'z')"));

    QVERIFY(Store::saveFileDisplayStatus("msg1", "shown"));
    QVERIFY(Store::saveFileDisplayStatus("msg1", "it's hidden"));
    // True here means the statement ran, not that a row changed: the next line shows that no row
    // was created for the missing id.
    QVERIFY(Store::updateFileDisplayStatus("missing", "x"));
    QVERIFY(!Store::isFileDisplayInfoExist("missing"));

    QVERIFY(Store::saveVideoInfo("video1", "http://v/1.mp4", "http://v/1.jpg", "1.mp4", "1.jpg"));
    // Unlike the two status saves above, a repeated video id is refused, and the values of the
    // first save must survive. The receive status below follows the same rule.
    QVERIFY(!Store::saveVideoInfo("video1", "http://v/2.mp4", "http://v/2.jpg", "2.mp4", "2.jpg"));

    QVERIFY(Store::saveFileReceiveStatus("off1", "received"));
    QVERIFY(!Store::saveFileReceiveStatus("off1", "refused"));

    store.close();
    QVERIFY(store.open());
    QCOMPARE(Store::getFileStatusLocalInfo("file1", MessageTable::DownloadStatus), 0);
    QCOMPARE(Store::getFileStatusLocalInfo("file1", MessageTable::SaveToCloud), 5);
    QCOMPARE(Store::getFileStatusLocalInfo("file1", MessageTable::Transmit), 7);
    // In SQLite || joins text, so one string pins all three columns at once: download status 0,
    // cloud 5 and transmit 7 give "057".
    QCOMPARE(sideValue(database(), "SELECT downloadstatus || savetocloud || transmit FROM filestatuslocalinfo "
                                   "WHERE fileid = ?", "file1")
                 .toString(),
             QStringLiteral("057"));
    QCOMPARE(sideValue(database(), "SELECT downloadstatus || savetocloud || transmit FROM filestatuslocalinfo "
                                   "WHERE fileid = ?", "file2")
                 .toString(),
             QStringLiteral("000"));
    // A missing row, an unknown column code, a negative code and unreadable text all come back as
    // 0, so a caller cannot tell them from a stored 0.
    QCOMPARE(Store::getFileStatusLocalInfo("file3", MessageTable::SaveToCloud), 0);
    QCOMPARE(Store::getFileStatusLocalInfo("file1", 3), 0);
    QCOMPARE(Store::getFileStatusLocalInfo("file1", -1), 0);
    QCOMPARE(Store::getFileStatusLocalInfo("bad", MessageTable::Transmit), 0);

    QCOMPARE(Store::getFileDisplayStatus("msg1"), QStringLiteral("it's hidden"));
    // A missing display status is a null string, in contrast to the local file paths, which come
    // back empty but not null.
    QVERIFY(Store::getFileDisplayStatus("missing").isNull());
    QVERIFY(Store::isFileDisplayInfoExist("msg1"));

    // The two strings start with a marker value to prove that a failed lookup leaves its output
    // arguments untouched.
    QString first = "keep";
    QString second = "keep";
    QVERIFY(!Store::getVideoUrl("missing", first, second));
    QCOMPARE(first + second, QStringLiteral("keepkeep"));
    QVERIFY(Store::getVideoUrl("video1", first, second));
    QCOMPARE(QStringList({first, second}), QStringList({"http://v/1.mp4", "http://v/1.jpg"}));
    QVERIFY(Store::getVideoName("video1", first, second));
    QCOMPARE(QStringList({first, second}), QStringList({"1.mp4", "1.jpg"}));

    // The lookup matches id and status together, so the refused second save stays invisible even
    // though the id itself is stored.
    QVERIFY(Store::isFileReceiveStatusExist("off1", "received"));
    QVERIFY(!Store::isFileReceiveStatusExist("off1", "refused"));
}

} // namespace

// The agent mode's message store on "agentData.db", and the side tables of
// both stores.
class TestDBAgentMessage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot ending in _data with the slot of the same name without that ending, so
    // both must be renamed together.
    void sideTablesOfEachStore_data();
    void sideTablesOfEachStore();
    void localOnlySidePaths();
    void storesShareNoRows();
    void blankExtensionColumns_data();
    void blankExtensionColumns();
    void listInsertSkipsRefused();
    void messagesBySequenceRange();
    void updatesAndLookups();
    void failuresBeforeOpen();
};

void TestDBAgentMessage::sideTablesOfEachStore_data()
{
    QTest::addColumn<bool>("agent");
    QTest::newRow("local") << false;
    QTest::newRow("agent") << true;
}

void TestDBAgentMessage::sideTablesOfEachStore()
{
    QFETCH(bool, agent);
    TestStore store;
    QVERIFY(store.open());
    // The store type and the database function must name the same store, because the helper mixes
    // typed calls with raw SQL and expects both to see the same rows.
    if (agent)
        checkSideTables<DBAgentMessage>(store, &DBManager::agentDatabase);
    else
        checkSideTables<DBMessage>(store, &DBManager::localDatabase);
    // A failing QVERIFY or QCOMPARE returns only from the function it stands in. Without this test
    // the function would carry on after a failure inside the helper.
    if (QTest::currentTestFailed())
        return;
    // The other file holds none of it.
    const QSqlDatabase other = agent ? DBManager::localDatabase() : DBManager::agentDatabase();
    for (const char *table : {"filestatuslocalinfo", "filedisplayinfo", "videoinfo", "filereceviestatus"})
        QCOMPARE(TestStore::scalar(other, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toInt(), 0);
}

void TestDBAgentMessage::localOnlySidePaths()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveCloudFileLocalPath("cloud1", "/data/it's.pdf"));
    // A second path for the same id is refused, not swapped in, so the first path, quote included,
    // is the one read back below.
    QVERIFY(!DBMessage::saveCloudFileLocalPath("cloud1", "/data/other.pdf"));
    QVERIFY(DBMessage::saveShareFileLocalPath("share1", "/data/share.pdf"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMessage::getCloudFileLocalPath("cloud1"), QStringLiteral("/data/it's.pdf"));
    QCOMPARE(DBMessage::getShareFileLocalPath("share1"), QStringLiteral("/data/share.pdf"));
    const QString none = DBMessage::getCloudFileLocalPath("missing");
    // Both path getters answer a missing id with an empty string that is not null, so callers
    // testing isNull() would take it for a stored value.
    QVERIFY(none.isEmpty() && !none.isNull());
    const QString noShare = DBMessage::getShareFileLocalPath("missing");
    QVERIFY(noShare.isEmpty() && !noShare.isNull());
    // Deleting an id that was never stored counts as success.
    QVERIFY(DBMessage::deleteCloudFileLocalPath("missing"));
    QVERIFY(DBMessage::deleteCloudFileLocalPath("cloud1"));
    QVERIFY(DBMessage::deleteShareFileLocalPath("share1"));
    QVERIFY(DBMessage::getCloudFileLocalPath("cloud1").isEmpty());
    QVERIFY(DBMessage::getShareFileLocalPath("share1").isEmpty());
}

void TestDBAgentMessage::storesShareNoRows()
{
    TestStore store;
    QVERIFY(store.open());
    // Both rows share message id, sequence 7 and conversation and differ only in row id, so the id
    // that comes back tells which database answered.
    DBMessageSave agentCopy = common("agent-row", 0, 7, kOwn, kCustomer);
    agentCopy.messageid = "shared-id";
    DBMessageSave localCopy = common("local-row", 0, 7, kOwn, kCustomer);
    localCopy.messageid = "shared-id";
    localCopy.readed = 1;
    QVERIFY(DBAgentMessage::saveMessage(kOwn, agentCopy));
    QVERIFY(DBMessage::saveMessage(kOwn, localCopy));
    QVERIFY(DBAgentMessage::saveFileDisplayStatus("shared-id", "agent"));
    QVERIFY(DBMessage::saveFileDisplayStatus("local-only", "local"));
    // The same file key gets a different text in each store, which shows that neither save
    // overwrites the other.
    QVERIFY(DBAgentMessage::saveFileDisplayStatus("local-only", "agent"));
    store.close();
    QVERIFY(store.open());

    QVERIFY(DBAgentMessage::getReadedMessageTime(kKey, "shared-id", "F"));
    QCOMPARE(DBAgentMessage::getMessageByMessageId("shared-id").id, QStringLiteral("agent-row"));
    QCOMPARE(DBMessage::getMessageByMessageId("shared-id").id, QStringLiteral("local-row"));
    QCOMPARE(DBAgentMessage::getMessageReaded(kKey, "7"), 1);
    // The local row was saved with readed 1 and still holds 1 further down, yet this getter
    // answers 2: it returns a code of its own, not the raw column value.
    QCOMPARE(DBMessage::getMessageReaded(kKey, "7"), 2);
    QCOMPARE(DBMessage::getMessageById("agent-row").id, QString());
    QCOMPARE(DBAgentMessage::getMessageById("local-row").id, QString());
    QCOMPARE(DBMessage::getFileDisplayStatus("local-only"), QStringLiteral("local"));
    QCOMPARE(DBAgentMessage::getFileDisplayStatus("local-only"), QStringLiteral("agent"));

    DBAgentMessage::updateMessagesReaded(kKey, 1, 10);
    // Both ends of the range belong to it, so 7 to 7 removes sequence 7. The local row has the
    // same key and sequence and must still be counted afterwards.
    DBAgentMessage::deleteMessagesBySequenceRange(kKey, 7, 7);
    QCOMPARE(DBMessage::getMessageById("local-row").readed, 1);
    QCOMPARE(DBMessage::getMessageCountByJid(kOwn), qint64(1));
    QCOMPARE(DBAgentMessage::getMessageById("agent-row").id, QString());
}

void TestDBAgentMessage::blankExtensionColumns_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("agentColumns"); // extension1 to extension3 of agentMessage
    QTest::addColumn<QString>("numberField");     // the number the reader takes from a column
    QTest::addColumn<int>("agentNumber");         // read back from agentMessage
    QTest::addColumn<int>("localNumber");         // read back from msgrecord

    // For types 38 and 39 the agent table leaves extension2 empty, so the forward mark reads as 0
    // there while the local store gives back 6.
    QTest::newRow("38") << 38 << QStringList {"textExtension1-v", "", "textExtension3-v"} << "forwardMark" << 0 << 6;
    QTest::newRow("39") << 39 << QStringList {"textExtension1-v", "", "textExtension3-v"} << "forwardMark" << 0 << 6;
    // For types 52 and 54 all three agent columns are empty. Type 52 thereby loses its 7, and type
    // 54 reads 0 from both stores.
    QTest::newRow("52") << 52 << QStringList {"", "", ""} << "bodyKind" << 0 << 7;
    QTest::newRow("54") << 54 << QStringList {"", "", ""} << "applyValue" << 0 << 0;
    // The last two rows are the counter-cases: their numbers, 7 in extension1 and 5 in extension2,
    // are kept by the agent store too and read the same from both.
    QTest::newRow("43 as local") << 43 << QStringList {"7", "", ""} << "bodyKind" << 7 << 7;
    QTest::newRow("0 as local") << 0 << QStringList {"textExtension1-v", "5", "textExtension3-v"} << "textExtension2"
                                << 5 << 5;
}

void TestDBAgentMessage::blankExtensionColumns()
{
    QFETCH(int, type);
    QFETCH(QStringList, agentColumns);
    QFETCH(QString, numberField);
    QFETCH(int, agentNumber);
    QFETCH(int, localNumber);
    TestStore store;
    QVERIFY(store.open());
    const DBMessageSave record = full("one", type, 12);
    QVERIFY(DBAgentMessage::saveMessage(kOwn, record));
    // The list overload gets its own row because it must blank the same columns as the single-row
    // overload above; the loop below checks both ids alike.
    QVERIFY(DBAgentMessage::saveMessage(kOwn, QList<DBMessageSave> {full("listed", type, 13)}));
    QVERIFY(DBMessage::saveMessage(kOwn, record));
    store.close();
    QVERIFY(store.open());
    for (const char *id : {"one", "listed"}) {
        QCOMPARE((QStringList {agentColumn(id, "extension1").toString(), agentColumn(id, "extension2").toString(),
                               agentColumn(id, "extension3").toString()}),
                 agentColumns);
        // The blanking is limited to the extension columns; this neighbouring column keeps its
        // value for every type tested.
        QCOMPARE(agentColumn(id, "videoRotate").toString(), QStringLiteral("videoRotate-v"));
    }
    const QString key = record.unique_jid;
    QCOMPARE(kindField(DBAgentMessage::getMessageBySequence(key, 12), numberField).toInt(), agentNumber);
    // Sequence 13 is the row of the list overload. QList::value() hands back a default record for
    // an empty list, so the expression never indexes past the end.
    QCOMPARE(kindField(DBAgentMessage::getMessagesBySequenceRange(key, 13, 13).value(0), numberField).toInt(),
             agentNumber);
    QCOMPARE(kindField(DBMessage::getMessageById("one"), numberField).toInt(), localNumber);
}

void TestDBAgentMessage::listInsertSkipsRefused()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBAgentMessage::saveMessage(kOwn, common("taken", 0, 1)));
    // The row reuses the stored id "taken", which causes the clash, and gets a message id of its
    // own so that its log line can be told apart.
    DBMessageSave refused = common("taken", 0, 2);
    refused.messageid = "refused-id";
    // The refused row sits in the middle to show that the loop goes on: "a" and "c" are stored,
    // one error is logged, and the call still returns true.
    QVERIFY(DBAgentMessage::saveMessage(kOwn, QList<DBMessageSave> {common("a", 0, 3), refused, common("c", 0, 4)}));
    // An empty list is a success, not an error.
    QVERIFY(DBAgentMessage::saveMessage(kOwn, QList<DBMessageSave>()));
    const QString log = store.log();
    QCOMPARE(log.count("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid="), 1);
    QVERIFY(log.contains("msgid=refused-id，数据库错误:UNIQUE constraint failed"));
    store.close();
    QVERIFY(store.open());
    // Ordering the inner query by rowid lists the ids as they were inserted, which gives
    // "taken,a,c" with no trace of the refused row's message.
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), "SELECT group_concat(id) FROM (SELECT id FROM agentMessage ORDER BY rowid)").toString(),
             QStringLiteral("taken,a,c"));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "SELECT count(*) FROM msgrecord").toInt(), 0);
}

void TestDBAgentMessage::messagesBySequenceRange()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows;
    // The rows go in as 12, 9, 11, 10, 13, so the ascending result below cannot come from
    // insertion order.
    for (qint64 seq : {12, 9, 11, 10, 13}) {
        rows.append(common(QStringLiteral("s%1").arg(seq), 0, seq, kOwn, kCustomer));
        // Sequence 11 carries the deleted mark 3 and is still expected in the results: range reads
        // do not filter on it.
        rows.last().readed = seq == 11 ? 3 : 0;
    }
    // This row has sequence 11 but another customer's conversation key, so it must stay out of the
    // range.
    rows.append(common("o11", 0, 11, kOwn, "KFCNL0002@im.example.invalid"));
    QVERIFY(DBAgentMessage::saveMessage(kOwn, rows));
    store.close();
    QVERIFY(store.open());
    // Both bounds are inclusive: 10 and 12 are listed, while 9 and 13 fall outside.
    QCOMPARE(idsOf(DBAgentMessage::getMessagesBySequenceRange(kKey, 10, 12)), QStringList({"s10", "s11", "s12"}));
    // Reversed bounds give an empty list; they are not swapped.
    QVERIFY(DBAgentMessage::getMessagesBySequenceRange(kKey, 12, 10).isEmpty());
    QCOMPARE(DBAgentMessage::getSequenceIdsInRange(kKey, 10, 12), QStringList({"10", "11", "12"}));
    QVERIFY(DBMessage::getSequenceIdsInRange(kKey, 10, 12).isEmpty());
}

void TestDBAgentMessage::updatesAndLookups()
{
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows;
    for (qint64 seq : {1, 2, 3, 4}) {
        rows.append(common(QStringLiteral("s%1").arg(seq), 3, seq, kOwn, kCustomer));
        rows.last().readed = seq == 4 ? 3 : 0;
    }
    QVERIFY(DBAgentMessage::saveMessage(kOwn, rows));
    // The acknowledgement finds the row by message id and moves it from sequence 1 to 100, so
    // every later lookup of s1 by sequence has to use "100".
    DBAgentMessage::updateMessageReceived(kKey, "msg-s1", "100", "2015-03-02 10:20:30.123");
    DBAgentMessage::updateMessagesStatus(kKey, 2, 3, "read");
    // The list names one unread row and one marked deleted. s2 becomes read, but s4 must keep its
    // 3.
    DBAgentMessage::updateMsgIsReaded(kKey, {"msg-s2", "msg-s4"});
    DBAgentMessage::updateMessageReadedBySequence(kKey, "3");
    QVERIFY(DBAgentMessage::updateMessageAtList("x@y", kKey, 2));
    DBAgentMessage::updateMessageContent(kKey, "msg-s3", "changed");
    // rows[2] is s3 as it was before its content was changed in the store. The content check below
    // therefore shows that the extension update does not write the content back.
    DBMessageSave voice = rows[2];
    voice.mediaPath = "/voice/3.amr";
    voice.mediaDuration = "4";
    voice.extension3Value = "0";
    QVERIFY(DBAgentMessage::updateMessageExtensions(voice));
    store.close();
    QVERIFY(store.open());
    // The time column keeps whole seconds: the ".123" passed in is cut off.
    QCOMPARE(agentColumn("s1", "time").toString(), QStringLiteral("2015-03-02 10:20:30"));
    QCOMPARE(agentColumn("s1", "sequenceId").toInt(), 100);
    QCOMPARE(DBAgentMessage::getMessageStatus(kKey, "100"), QStringLiteral("receive"));
    QCOMPARE(DBAgentMessage::getMessageStatus(kKey, "2"), QStringLiteral("read"));
    QCOMPARE(DBAgentMessage::getMessageReaded(kKey, "2"), 2);
    QCOMPARE(DBAgentMessage::getMessageReaded(kKey, "3"), 2);
    QCOMPARE(DBAgentMessage::getMessageReadedByMessageId(kKey, "msg-s4"), 3);
    QCOMPARE(DBAgentMessage::getMessageSender(kKey, 2), QStringList({"Bob", kCustomer}));
    QCOMPARE(DBAgentMessage::getMessageBySequence(kKey, 2).atlist, QStringLiteral("x@y"));
    const DBMessageSave read = DBAgentMessage::getMessageById("s3");
    QCOMPARE(read.content, QStringLiteral("changed"));
    // Path, duration "4" and extension value "0" are joined into one string, hence the "40" at the
    // end.
    QCOMPARE(read.mediaPath + read.mediaDuration + read.extension3Value, QStringLiteral("/voice/3.amr40"));
    // s1 has the newest exact time since its acknowledgement; s4 is marked deleted.
    QCOMPARE(DBAgentMessage::getLatestMessage(kKey).getId(), QStringLiteral("s1"));
    // The first delete goes by the new sequence 100 and removes s1, the second takes row ids, not
    // message ids, and removes s2. The marked s4 is still listed.
    DBAgentMessage::deleteMessageBySequence(kKey, "100");
    DBAgentMessage::deleteMessagesByIds(kKey, {"s2"});
    QCOMPARE(idsOf(DBAgentMessage::getMessagesBySequenceRange(kKey, 0, 10)), QStringList({"s3", "s4"}));
}

void TestDBAgentMessage::failuresBeforeOpen()
{
    TestStore store;
    QVERIFY(!DBAgentMessage::saveMessage(kOwn, common("x", 0, 1, kOwn, kCustomer)));
    QVERIFY(!DBAgentMessage::getReadedMessageTime(kKey, "msg-x", "F"));
    // With no open database a read gives an empty list, which looks the same as a range without
    // messages.
    QVERIFY(DBAgentMessage::getMessagesBySequenceRange(kKey, 0, 9).isEmpty());
    QVERIFY(!DBAgentMessage::saveFileDisplayStatus("m", "s"));
    // These two updates return nothing, so the log is the only place where their failure can be
    // seen.
    DBAgentMessage::updateMessageReadedBySequence(kKey, "5");
    DBAgentMessage::updateMsgIsReaded(kKey, {"a"});
    const QString log = store.log();
    // The log texts carry the DBMessage prefix although the calls went through DBAgentMessage. The
    // match is on literal text, punctuation included.
    QVERIFY(log.contains("DBMessage::saveMessage( const QString& myjid, const DBMessageSave& saveData ),ERROR:"
                         "保存消息失败.msgid=msg-x，数据库错误:"));
    // The line break right after the sequence pins that this message ends there, with no database
    // error appended.
    QVERIFY(log.contains("DBMessage::updateMessageReadedBySequence(),ERROR:更新消息为已读失败.strSequence=5\n"));
    QVERIFY(log.contains("DBMessage::updateMsgIsReaded(strUniqueId,messageIdList, dataBase),ERROR:更新消息为已读失败."));
    // Failing calls must not create the agent file as a side effect.
    QVERIFY(!QFile::exists(store.agentPath()));
}

// The guiless main runs the tests under a QCoreApplication, so no display is needed. The moc file
// is included below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDBAgentMessage)
#include "tst_dbagentmessage.moc"
