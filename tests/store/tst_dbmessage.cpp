/*
 * Runs the static functions of DBMessage against a database file made by TestStore and compares
 * the outcome with what raw SQL or another lookup reads back. Every test builds its own TestStore,
 * so no rows pass from one test to the next. Tests of stored results usually write, close, reopen
 * and then read, which makes them prove what reached the disk and not what the connection still
 * held. Rows come from the MessageRecords builders, and a second conversation often serves as a
 * control that an update or lookup must leave alone.
 */
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QtTest>

using namespace MessageRecords;

namespace {

const QString kOwn = QStringLiteral("alice@im.example.invalid");
const QString kPeer = QStringLiteral("bob@im.example.invalid");
// The conversation key is the own address followed directly by the peer address, with no
// separator. It has to equal the unique_jid of the built records, or every lookup by key would
// miss.
const QString kKey = kOwn + kPeer;
const QString kOtherPeer = QStringLiteral("room1@muc.im.example.invalid");
const QString kOtherKey = kOwn + kOtherPeer;

// Reads one column with direct SQL, so that a check doesn't depend on the DBMessage getters. A
// column name can't be a bound parameter and is therefore placed into the text with arg(), while
// the id is bound. Pass only literal column names of msgrecord here.
QVariant column(const QString &id, const QString &name)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM msgrecord WHERE id = ?").arg(name), {id});
}

// Counts the rows of every conversation together, so a stray insert under another key shows up
// too.
int rowCount()
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord")).toInt();
}

// Rows "s<seq>" of the conversation with peer and the given read states.
bool storeConversation(const QString &peer, const QList<QPair<qint64, int>> &seqAndReaded, const QString &prefix = "s")
{
    // The prefix keeps row ids apart between conversations: sequence 12 becomes "s12" with the
    // default and "o12" with prefix "o". Message ids follow from the row id, as in "msg-s12".
    QList<DBMessageSave> list;
    for (const auto &item : seqAndReaded) {
        DBMessageSave record = common(prefix + QString::number(item.first), 0, item.first, kOwn, peer);
        record.readed = item.second;
        list.append(record);
    }
    // A list save still returns true when a record is refused for a duplicate id, so two
    // conversations stored with the same prefix and sequence would lose a row without failing
    // here.
    return DBMessage::saveMessage(kOwn, list);
}

// Turns read states into strings such as "15:3", sequence first, so one comparison covers many
// rows and a failure names the row. A NULL state shows as 0 because of toInt().
QStringList readedBySeq(const QString &prefix, const QList<qint64> &seqs)
{
    QStringList states;
    for (qint64 seq : seqs)
        states.append(QStringLiteral("%1:%2").arg(seq).arg(column(prefix + QString::number(seq), "readed").toInt()));
    return states;
}

} // namespace

// Inserts, updates and lookups of msgrecord on a real file.
class TestDBMessage : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the slot of the same name plus "_data" and runs it once for each
    // row added there. Renaming one of a pair without the other leaves the test without its rows.
    void insertKeepsValuesExactly_data();
    void insertKeepsValuesExactly();
    void duplicateIdRefused();
    void listSkipsRefusedRecord();
    void listOfNothingCommits();
    void listRollsBackOnFailure();
    void failuresBeforeOpen();
    void insertMessageDao();
    void readRangeSkipsDeleteMark();
    void readBySequenceAndIds();
    void receivedAndTime_data();
    void receivedAndTime();
    void singleRowUpdates_data();
    void singleRowUpdates();
    void extensionsOfVoiceAndVideo_data();
    void extensionsOfVoiceAndVideo();
    void fileState_data();
    void fileState();
    void statusBatches();
    void sessionMessagesOldestFirst();
    void shareFilePath();

    void alreadyStored_data();
    void alreadyStored();
    void readStateCode_data();
    void readStateCode();
    void singleValues();
    void nothingMatches();
    void latestMessage();
    void wholeRowLookups();
};

// Values that would be damaged, or would break the statement, if they were pasted into SQL text
// instead of being bound: quotes, a statement that closes the literal, LIKE wildcards with a
// backslash, non-ASCII text and 30000 characters.
void TestDBMessage::insertKeepsValuesExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("apostrophe") << "it's";
    QTest::newRow("statement") << "x'); DROP TABLE msgrecord; --";
    QTest::newRow("wildcards") << "50% a_c \\ \"q\"";
    QTest::newRow("chinese") << "消息‘引号’";
    QTest::newRow("long") << QString(30000, QLatin1Char('z'));
}

// The same value is stored as content, as message id and as part of the conversation key. It is
// thereby tested both as data to keep and as a search term that must match exactly.
void TestDBMessage::insertKeepsValuesExactly()
{
    QFETCH(QString, value);
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave record = common("v1", 0, 5);
    record.content = value;
    record.messageid = value;
    record.unique_jid = kOwn + value;
    QVERIFY(DBMessage::saveMessage(kOwn, record));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMessage::getMessageByMessageId(value).content, value);
    QVERIFY(DBMessage::getReadedMessageTime(kOwn + value, value, "F"));
    // Counting also shows that the table still exists after the row holding a DROP TABLE
    // statement.
    QCOMPARE(rowCount(), 1);
}

// A second record with an id already in use is refused, and the first row stays as it was instead
// of being replaced.
void TestDBMessage::duplicateIdRefused()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, common("d1", 0, 1)));
    DBMessageSave second = common("d1", 0, 2);
    // A message id of its own lets the log check tell which record was refused, and shows that the
    // clash comes from the row id alone.
    second.messageid = "second-id";
    QVERIFY(!DBMessage::saveMessage(kOwn, second));
    // The expected text stops after SQLite's constraint message, before the name of the column,
    // but it does fix the function signature and the message id.
    QVERIFY(store.log().contains(
        "DBMessage::saveMessage( const QString& myjid, const DBMessageSave& saveData ),ERROR:保存消息失败.msgid="
        "second-id，数据库错误:UNIQUE constraint failed"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
    QCOMPARE(column("d1", "messageid").toString(), QStringLiteral("msg-d1"));
}

// Within a list, a constraint error drops just the record concerned: it is logged once, the others
// are committed and the call still returns true. Contrast listRollsBackOnFailure, where another
// kind of error undoes the whole list.
void TestDBMessage::listSkipsRefusedRecord()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveMessage(kOwn, common("taken", 0, 1)));
    DBMessageSave refused = common("taken", 0, 2);
    refused.messageid = "refused-id";
    // The refused record stands between two good ones, so finding "c" afterwards proves that
    // saving went on past the error. With "taken" from before, that makes three rows.
    QVERIFY(DBMessage::saveMessage(kOwn, QList<DBMessageSave> {common("a", 0, 3), refused, common("c", 0, 4)}));
    const QString log = store.log();
    QCOMPARE(log.count("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid="), 1);
    QVERIFY(log.contains("msgid=refused-id，数据库错误:UNIQUE constraint failed"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 3);
    QCOMPARE(column("a", "sequenceId").toInt(), 3);
    QCOMPARE(column("c", "sequenceId").toInt(), 4);
    QCOMPARE(column("taken", "sequenceId").toInt(), 1);
}

void TestDBMessage::listOfNothingCommits()
{
    TestStore store;
    QVERIFY(store.open());
    // An empty list counts as success, not as an error.
    QVERIFY(DBMessage::saveMessage(kOwn, QList<DBMessageSave>()));
    QCOMPARE(rowCount(), 0);
    // No transaction is left open: a single insert right after is kept.
    QVERIFY(DBMessage::saveMessage(kOwn, common("after", 0, 1)));
    // SQLite rolls back an unfinished transaction when its connection closes, so a leftover one
    // would take the row "after" with it and the count below would be 0.
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 1);
}

// An error other than a constraint violation makes the list save return false and roll back.
// Record "a", inserted before the failing one, must vanish as well, which leaves zero rows.
void TestDBMessage::listRollsBackOnFailure()
{
    TestStore store;
    QVERIFY(store.open());
    // A record whose content is "break" fails with an error that is no constraint.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            "CREATE TRIGGER breakInsert BEFORE INSERT ON msgrecord WHEN NEW.content = 'break' "
                            "BEGIN SELECT json('{bad'); END"));
    // The trigger fires for this content alone. Calling json() on malformed text raises an
    // ordinary SQL error, which the save must not treat like a duplicate id.
    DBMessageSave broken = common("b", 0, 2);
    broken.content = "break";
    QVERIFY(!DBMessage::saveMessage(kOwn, QList<DBMessageSave> {common("a", 0, 1), broken, common("c", 0, 3)}));
    QVERIFY(store.log().contains("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid=msg-b"
                                 "，数据库错误:malformed JSON"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 0);
}

// Here open() is never called. Saves return false and lookups give the same empty or zero results
// as for a row that doesn't exist, so a caller can tell the two cases apart only by the log.
void TestDBMessage::failuresBeforeOpen()
{
    TestStore store;
    QVERIFY(!DBMessage::saveMessage(kOwn, common("x", 0, 1)));
    QVERIFY(!DBMessage::saveMessage(kOwn, QList<DBMessageSave> {common("y", 0, 2)}));
    QVERIFY(!DBMessage::getReadedMessageTime(kKey, "msg-x", "F"));
    QCOMPARE(DBMessage::getMessageReaded(kKey, "1"), 0);
    QVERIFY(DBMessage::getMessageStatus(kKey, "1").isEmpty());
    QVERIFY(DBMessage::getMessageContent(kKey, 1).isNull());
    QVERIFY(DBMessage::getSessionMessages(kOwn, kPeer).isEmpty());
    QCOMPARE(DBMessage::getLatestMessage(kKey).getId(), QString());
    QVERIFY(!DBMessage::updateMessageTime(kKey, "msg-x", "2015-03-02 10:20:30.123"));
    // This update returns nothing, so its log line, which carries the end of the range, is the one
    // sign that it failed.
    DBMessage::updateMessagesReaded(kKey, 1, 9);
    const QString log = store.log();
    QVERIFY(log.contains("ERROR:保存消息失败.msgid=msg-x，数据库错误:"));
    QVERIFY(log.contains("DBMessage::saveMessage(myjid, saveList,dataBase),ERROR:保存消息失败.msgid=msg-y"));
    QVERIFY(log.contains("DBMessage::updateMessagesReaded(),ERROR:更新消息为已读失败.nEndSequence=9\n"));
    // None of the calls above may create the database file as a side effect.
    QVERIFY(!QFile::exists(store.localPath()));
}

// Covers the overload that takes a MessageDAO, where the kind-specific values already sit in the
// general extension columns: for type 2 the location link is in extension1 and the address in
// extension2.
void TestDBMessage::insertMessageDao()
{
    TestStore store;
    QVERIFY(store.open());
    MessageDAO row = messageDaoFromMessage(full("dao", 2, 8));
    QVERIFY(DBMessage::saveMessage(kOwn, row));
    // Saving the identical row again must fail on the existing id and be logged under this
    // overload's own signature.
    QVERIFY(!DBMessage::saveMessage(kOwn, row));
    QVERIFY(store.log().contains("DBMessage::saveMessage(const QString& strMyJid, const MessageDAO& messageData),"
                                 "ERROR:保存消息失败.msgid=msg-dao，数据库错误:"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(column("dao", "extension1").toString(), QStringLiteral("locationLink-v"));
    QCOMPARE(column("dao", "extension2").toString(), QStringLiteral("locationAddress-v"));
    QCOMPARE(column("dao", "message_type").toInt(), 2);
}

// The range 10 to 20 includes both ends, so 9 and 21 stay unread. State 3 is the delete mark and
// survives at 15, while the 2 at 17 is overwritten with 1 like the zeros.
void TestDBMessage::readRangeSkipsDeleteMark()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(storeConversation(kPeer, {{9, 0}, {10, 0}, {15, 3}, {17, 2}, {20, 0}, {21, 0}}));
    // Sequence 12 lies inside the range but belongs to another conversation, so it must stay 0.
    QVERIFY(storeConversation(kOtherPeer, {{12, 0}}, "o"));
    DBMessage::updateMessagesReaded(kKey, 10, 20);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(readedBySeq("s", {9, 10, 15, 17, 20, 21}), QStringList({"9:0", "10:1", "15:3", "17:1", "20:1", "21:0"}));
    QCOMPARE(column("o12", "readed").toInt(), 0);
}

// Marking single messages as read follows the same rule as the range: state 3 is kept, whether the
// row is addressed by sequence or by message id. An unknown id in the list doesn't stop the others
// from being updated.
void TestDBMessage::readBySequenceAndIds()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(storeConversation(kPeer, {{1, 0}, {2, 3}, {3, 0}, {4, 0}}));
    DBMessage::updateMessageReadedBySequence(kKey, "1");
    DBMessage::updateMessageReadedBySequence(kKey, "2");
    DBMessage::updateMsgIsReaded(kKey, {"msg-s3", "msg-s2", "missing"});
    store.close();
    QVERIFY(store.open());
    QCOMPARE(readedBySeq("s", {1, 2, 3, 4}), QStringList({"1:1", "2:3", "3:1", "4:0"}));
    // Marking by message id also stamps receivetime with the current local time. A minute of
    // tolerance covers a slow run.
    const QDateTime stamped = QDateTime::fromString(column("s3", "receivetime").toString(), "yyyy-MM-dd hh:mm:ss.zzz");
    QVERIFY(qAbs(stamped.secsTo(QDateTime::currentDateTime())) < 60);
    // The row with the delete mark is skipped entirely, so its receivetime keeps the stored value
    // too.
    QCOMPARE(column("s2", "receivetime").toString(), common("s2", 0, 2).receivetime);
}

// The time column is derived from ztime by dropping the milliseconds. Text that can't be parsed
// gives an empty time, while ztime itself is still stored as passed.
void TestDBMessage::receivedAndTime_data()
{
    QTest::addColumn<QString>("ztime");
    QTest::addColumn<QString>("time");
    QTest::newRow("exact") << "2015-03-02 10:20:30.123" << "2015-03-02 10:20:30";
    QTest::newRow("unparsable") << "soon" << "";
}

// Two functions derive time from ztime and must agree. updateMessageReceived also sets the status
// to "receive" and takes over the sequence, whereas updateMessageTime is checked for the two time
// columns.
void TestDBMessage::receivedAndTime()
{
    QFETCH(QString, ztime);
    QFETCH(QString, time);
    TestStore store;
    QVERIFY(store.open());
    // Both rows have sequence 0 in the same conversation, so the updates have to find their row by
    // message id.
    QVERIFY(DBMessage::saveMessage(kOwn, common("r1", 0, 0)));
    QVERIFY(DBMessage::saveMessage(kOwn, common("r2", 0, 0)));
    DBMessage::updateMessageReceived(kKey, "msg-r1", "4096", ztime);
    QVERIFY(DBMessage::updateMessageTime(kKey, "msg-r2", ztime));
    DBMessage::updateMessageReceived(kKey, "not-stored", "1", ztime); // creates nothing
    store.close();
    QVERIFY(store.open());
    QCOMPARE(rowCount(), 2);
    QCOMPARE(column("r1", "msgStatus").toString(), QStringLiteral("receive"));
    QCOMPARE(column("r1", "sequenceId").toLongLong(), 4096);
    for (const char *id : {"r1", "r2"}) {
        QCOMPARE(column(id, "time").toString(), time);
        QCOMPARE(column(id, "ztime").toString(), ztime);
    }
}

// The first column picks the function to call, the second names the database column it should
// change. Values are given as text even for numbers, since the result is read back with
// toString().
void TestDBMessage::singleRowUpdates_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("columnName");
    QTest::addColumn<QString>("value"); // expected in row s5; s6 and o5 unchanged

    QTest::newRow("status") << "status" << "msgStatus" << "read";
    QTest::newRow("extension1") << "extension1" << "extension1" << "e1";
    QTest::newRow("extension2") << "extension2" << "extension2" << "42";
    QTest::newRow("extension3") << "extension3" << "extension3" << "{\"s\":1}";
    QTest::newRow("at list") << "atlist" << "atlist" << "dave@x,erin@x";
    QTest::newRow("content") << "content" << "content" << "edited 'content'";
    QTest::newRow("sequence") << "sequence" << "sequenceId" << "99";
}

// Row s6 shares the conversation and row o5 shares the sequence with the target s5. An update that
// lost either the key or the sequence from its condition would change one of them.
void TestDBMessage::singleRowUpdates()
{
    QFETCH(QString, what);
    QFETCH(QString, columnName);
    QFETCH(QString, value);
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(storeConversation(kPeer, {{5, 0}, {6, 0}}));
    QVERIFY(storeConversation(kOtherPeer, {{5, 0}}, "o"));
    // The old values are read before the update instead of being written into the test, so the
    // check holds for whatever the record builder puts in that column.
    const QString before = column("s6", columnName).toString();
    const QString otherBefore = column("o5", columnName).toString();
    // Functions that return a bool are checked for it as well; for the others the stored value is
    // the whole proof. Content and sequence are addressed by message id, the rest by sequence.
    if (what == "status")
        DBMessage::updateMessageStatus(kKey, "5", value);
    else if (what == "extension1")
        QVERIFY(DBMessage::updateMessageExtension1(kKey, 5, value));
    else if (what == "extension2")
        DBMessage::updateMessageExtension2(kKey, 5, value.toInt());
    else if (what == "extension3")
        DBMessage::updateMessageExtension3(kKey, 5, value);
    else if (what == "atlist")
        QVERIFY(DBMessage::updateMessageAtList(value, kKey, 5));
    else if (what == "content")
        DBMessage::updateMessageContent(kKey, "msg-s5", value);
    else if (what == "sequence")
        DBMessage::updateMessageSequenceId(kKey, "msg-s5", value);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(column("s5", columnName).toString(), value);
    QCOMPARE(column("s6", columnName).toString(), before);
    QCOMPARE(column("o5", columnName).toString(), otherBefore);
}

// The message type decides where the values go. Both handled types put the media path in
// extension1; extension2 takes the duration for type 3 and the picture path for type 4. Type 0 is
// rejected and keeps its old columns.
void TestDBMessage::extensionsOfVoiceAndVideo_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("voice") << 3 << true << QStringList {"new-path", "12", "0"};
    QTest::newRow("video") << 4 << true << QStringList {"new-path", "new-pic", "0"};
    QTest::newRow("text") << 0 << false << QStringList {"textExtension1-v", "5", "textExtension3-v"};
}

void TestDBMessage::extensionsOfVoiceAndVideo()
{
    QFETCH(int, type);
    QFETCH(bool, result);
    QFETCH(QStringList, columns);
    TestStore store;
    QVERIFY(store.open());
    // The text row is built with full() so that its extension columns hold distinct values. With
    // empty columns, "left unchanged" would be hard to tell from "cleared".
    QVERIFY(DBMessage::saveMessage(kOwn, type == 0 ? full("m", 0, 1) : common("m", type, 1)));
    // Every field is filled whatever the type, so the expected columns show which ones the type
    // selects.
    DBMessageSave update = common("m", type, 1);
    update.mediaPath = "new-path";
    update.mediaDuration = "12";
    update.videoPicPath = "new-pic";
    update.extension3Value = "0";
    update.textExtension1 = "ignored";
    QCOMPARE(DBMessage::updateMessageExtensions(update), result);
    store.close();
    QVERIFY(store.open());
    // The extra parentheses are required: the preprocessor doesn't treat braces as grouping, so
    // the commas in the list would otherwise split the macro's arguments.
    QCOMPARE((QStringList {column("m", "extension1").toString(), column("m", "extension2").toString(),
                           column("m", "extension3").toString()}),
             columns);
}

// With extension1Only, a text replaces extension1 and extension3 keeps its 3; an empty text then
// changes nothing and returns false. Without it, extension3 becomes 4 for a true flag and 6 for a
// false one, and an empty text leaves the file name in place.
void TestDBMessage::fileState_data()
{
    QTest::addColumn<bool>("stateFlag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("extension1Only");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("extension1");
    QTest::addColumn<QString>("extension3");

    QTest::newRow("only, empty text") << true << "" << true << false << "a.txt" << "3";
    QTest::newRow("only, text") << false << "b.txt" << true << true << "b.txt" << "3";
    QTest::newRow("failed, no text") << false << "" << false << true << "a.txt" << "6";
    QTest::newRow("done, text") << true << "c.txt" << false << true << "c.txt" << "4";
}

// The row starts with "a.txt" in extension1 and "3" in extension3, so each expectation shows
// whether that column was written. The update needs the message id alone, without a conversation
// key.
void TestDBMessage::fileState()
{
    QFETCH(bool, stateFlag);
    QFETCH(QString, text);
    QFETCH(bool, extension1Only);
    QFETCH(bool, result);
    QFETCH(QString, extension1);
    QFETCH(QString, extension3);
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave file = common("f", 1, 1);
    file.fileName = "a.txt";
    file.extension3Value = "3";
    QVERIFY(DBMessage::saveMessage(kOwn, file));
    QCOMPARE(DBMessage::updateMessageFileState("msg-f", stateFlag, text, extension1Only), result);
    store.close();
    QVERIFY(store.open());
    QCOMPARE(column("f", "extension1").toString(), extension1);
    QCOMPARE(column("f", "extension3").toString(), extension3);
}

// The batch updates build on each other, so their order matters. Sequences 2 to 4 first become
// "range", then the map sets 1 and overwrites 4, which leaves "map1", "range", "range", "map4" and
// an untouched 5.
void TestDBMessage::statusBatches()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(storeConversation(kPeer, {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}));
    QVERIFY(storeConversation(kOtherPeer, {{3, 0}}, "o"));
    DBMessage::updateMessagesStatus(kKey, 2, 4, "range");
    DBMessage::updateMessagesStatusBySequence(kKey, {{"1", "map1"}, {"4", "map4"}});
    // An empty map must change nothing.
    DBMessage::updateMessagesStatusBySequence(kKey, {});
    // This record carries just the conversation key and the sequence, so these must suffice to
    // find the row. s3 has the same sequence under the other key and has to keep "range".
    DBMessageSave byRecord;
    byRecord.unique_jid = kOtherKey;
    byRecord.sequenceId = "3";
    byRecord.msgStatus = "record";
    DBMessage::updateMessagesStatusByRecords({byRecord});
    // Gives s5 the extension2 value by which the next call searches. s4 has no such value, so its
    // extension1 must stay empty.
    DBMessage::updateMessageExtension2(kKey, 5, 77);
    QVERIFY(DBMessage::updateMessageExtension1ByExtension2(kKey, "77", "by-extension2"));
    store.close();
    QVERIFY(store.open());
    QStringList statuses;
    for (const char *id : {"s1", "s2", "s3", "s4", "s5", "o3"})
        statuses.append(column(id, "msgStatus").toString());
    QCOMPARE(statuses, QStringList({"map1", "range", "range", "map4", "", "record"}));
    QCOMPARE(column("s5", "extension1").toString(), QStringLiteral("by-extension2"));
    QCOMPARE(column("s4", "extension1").toString(), QString());
}

// Rows go in as 30, 10, 20, 40 so that insertion order can't pass for the right order. The result
// is 10, 30, 40: row 20 has the delete mark and is left out, and the other conversation doesn't
// appear.
void TestDBMessage::sessionMessagesOldestFirst()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(storeConversation(kPeer, {{30, 0}, {10, 1}, {20, 3}, {40, 0}}));
    QVERIFY(storeConversation(kOtherPeer, {{5, 0}}, "o"));
    store.close();
    QVERIFY(store.open());
    QStringList ids;
    for (const DBMessageSave &record : DBMessage::getSessionMessages(kOwn, kPeer))
        ids.append(record.id);
    QCOMPARE(ids, QStringList({"s10", "s30", "s40"}));
}

// Paths of shared files live in a table of their own. A second save for the same id is refused and
// doesn't overwrite the first path, and the apostrophe must survive storing.
void TestDBMessage::shareFilePath()
{
    TestStore store;
    QVERIFY(store.open());
    QVERIFY(DBMessage::saveShareFileLocalPath("share1", "/tmp/it's here"));
    QVERIFY(!DBMessage::saveShareFileLocalPath("share1", "/tmp/other"));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(),
                               "SELECT localpath FROM sharefilelocalinfo WHERE sharefileid = ?", {"share1"})
                 .toString(),
             QStringLiteral("/tmp/it's here"));
}

// Despite its name, getReadedMessageTime answers whether a message is stored. Message id, flag and
// conversation key must all match; with readOrDeletedOnly the row must also have state 1 or 3, so
// unread "msg-u" is found without that switch but not with it.
void TestDBMessage::alreadyStored_data()
{
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("readOrDeletedOnly");
    QTest::addColumn<bool>("stored");

    QTest::newRow("stored") << "msg-u" << "F" << kKey << false << true;
    QTest::newRow("other flag") << "msg-u" << "G" << kKey << false << false;
    QTest::newRow("other conversation") << "msg-u" << "F" << kOtherKey << false << false;
    QTest::newRow("unread not counted") << "msg-u" << "F" << kKey << true << false;
    QTest::newRow("read counted") << "msg-r" << "F" << kKey << true << true;
    QTest::newRow("deleted counted") << "msg-d" << "F" << kKey << true << true;
    QTest::newRow("empty id") << "" << "F" << kKey << false << false;
    QTest::newRow("missing") << "msg-x" << "F" << kKey << false << false;
}

void TestDBMessage::alreadyStored()
{
    QFETCH(QString, messageId);
    QFETCH(QString, flag);
    QFETCH(QString, key);
    QFETCH(bool, readOrDeletedOnly);
    QFETCH(bool, stored);
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> list;
    // Keep "e" as the last entry, since the statement after the loop clears the message id of
    // whichever record is last.
    for (const auto &item : QList<QPair<QString, int>> {{"u", 0}, {"r", 1}, {"d", 3}, {"e", 0}}) {
        list.append(common(item.first, 0, 1));
        list.last().readed = item.second;
    }
    list.last().messageid.clear(); // a row with an empty message id is never found
    QVERIFY(DBMessage::saveMessage(kOwn, list));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMessage::getReadedMessageTime(key, messageId, flag, readOrDeletedOnly), stored);
}

// Maps the stored state to the returned code: 1 gives 2, 3 gives 3, and everything else gives 1,
// including 2, NULL and text that isn't a number.
void TestDBMessage::readStateCode_data()
{
    QTest::addColumn<QVariant>("readed");
    QTest::addColumn<int>("code");
    QTest::newRow("read") << QVariant(1) << 2;
    QTest::newRow("deleted") << QVariant(3) << 3;
    QTest::newRow("unread") << QVariant(0) << 1;
    QTest::newRow("two") << QVariant(2) << 1;
    QTest::newRow("null") << QVariant() << 1;
    QTest::newRow("letters") << QVariant("x") << 1;
}

// Lookups by sequence and by message id must return the same code. Code 0 is kept for "no such
// row", which differs from the 1 of a stored but unread message.
void TestDBMessage::readStateCode()
{
    QFETCH(QVariant, readed);
    QFETCH(int, code);
    TestStore store;
    QVERIFY(store.open());
    // Inserting with raw SQL puts NULL and text into readed directly, without going through a
    // record's own field.
    QVERIFY(TestStore::exec(DBManager::localDatabase(),
                            "INSERT INTO msgrecord(id, unique_jid, messageid, sequenceId, readed) VALUES('a', ?, 'm', 7, ?)",
                            {kKey, readed}));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMessage::getMessageReaded(kKey, "7"), code);
    QCOMPARE(DBMessage::getMessageReadedByMessageId(kKey, "m"), code);
    // Three ways to find nothing: an unknown sequence, an empty argument and the right sequence in
    // the wrong conversation.
    QCOMPARE(DBMessage::getMessageReaded(kKey, "8"), 0);
    QCOMPARE(DBMessage::getMessageReaded(kKey, ""), 0);
    QCOMPARE(DBMessage::getMessageReadedByMessageId(kKey, ""), 0);
    QCOMPARE(DBMessage::getMessageReaded(kOtherKey, "7"), 0);
}

// Reads one stored row through the getters that return one or two of its columns. Some take the
// sequence as text and others as a number, but both forms must reach the same row.
void TestDBMessage::singleValues()
{
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave record = common("v", 1, 1024);
    record.msgStatus = "burn";
    record.burnFlag = "T";
    record.extension3Value = "3";
    QVERIFY(DBMessage::saveMessage(kOwn, record));
    DBMessageSave lower = common("w", 0, 1025);
    // The burn flag is compared with case: "T" counts as set, "t" doesn't.
    lower.burnFlag = "t";
    QVERIFY(DBMessage::saveMessage(kOwn, lower));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(DBMessage::getMessageIdBySequence(kKey, "1024"), QStringLiteral("msg-v"));
    QCOMPARE(DBMessage::getMessageStatus(kKey, "1024"), QStringLiteral("burn"));
    QCOMPARE(DBMessage::getMessageAtList(kKey, "1024"), record.atlist);
    QVERIFY(DBMessage::getMessageBurnFlag(kKey, "1024"));
    QVERIFY(!DBMessage::getMessageBurnFlag(kKey, "1025"));
    // The order in the returned list is part of the contract: name then address here, address then
    // at list in the next call.
    QCOMPARE(DBMessage::getMessageSender(kKey, 1024), QStringList({"Bob", kPeer}));
    QCOMPARE(DBMessage::getMessageSenderJidAndAtList(kKey, "1024"), QStringList({kPeer, record.atlist}));
    QCOMPARE(DBMessage::getMessageExtension3(kKey, 1024), QStringLiteral("3"));
    QCOMPARE(DBMessage::getMessageContent(kKey, 1024), record.content);
}

// What the getters return for a sequence or id that isn't stored. Whole-row lookups give a
// default-constructed record, and the list getters give an empty list.
void TestDBMessage::nothingMatches()
{
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave record = common("v", 0, 1);
    record.burnFlag = "F";
    QVERIFY(DBMessage::saveMessage(kOwn, record));
    // A stored "F" and a missing row both give false, so this getter can't show whether the
    // message exists.
    QVERIFY(!DBMessage::getMessageBurnFlag(kKey, "1"));
    const QString status = DBMessage::getMessageStatus(kKey, "2");
    // The status is the exception among the text getters: without a row it is empty but not null,
    // while the ones below return a null string. Testing the status with isNull() would therefore
    // never detect a missing row.
    QVERIFY(status.isEmpty() && !status.isNull());
    QVERIFY(DBMessage::getMessageIdBySequence(kKey, "2").isNull());
    QVERIFY(DBMessage::getMessageAtList(kKey, "2").isNull());
    QVERIFY(DBMessage::getMessageExtension3(kKey, 2).isNull());
    QVERIFY(DBMessage::getMessageContent(kKey, 2).isNull());
    QVERIFY(!DBMessage::getMessageBurnFlag(kKey, "2"));
    QVERIFY(DBMessage::getMessageSender(kKey, 2).isEmpty());
    QVERIFY(DBMessage::getMessageSenderJidAndAtList(kKey, "2").isEmpty());
    QCOMPARE(fields(DBMessage::getMessageById("none")), fields(DBMessageSave()));
    QCOMPARE(fields(DBMessage::getMessageBySequence(kKey, 2)), fields(DBMessageSave()));
}

// The latest message isn't simply the one with the highest sequence. Of 10, 30 and 50, the 30 has
// the delete mark and the 50 has no ztime, so the result is the row at 10.
void TestDBMessage::latestMessage()
{
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave older = full("older", 2, 10);
    DBMessageSave newest = common("newest", 0, 30);
    newest.readed = 3;
    DBMessageSave noTime = common("notime", 0, 50);
    noTime.ztime.clear();
    QVERIFY(DBMessage::saveMessage(kOwn, QList<DBMessageSave> {older, newest, noTime}));
    // This conversation holds a single row without ztime, so the lookup finds no candidate and
    // must return an empty object rather than a row of the first conversation.
    DBMessageSave other = common("other", 0, 60, kOwn, kOtherPeer);
    other.ztime.clear();
    QVERIFY(DBMessage::saveMessage(kOwn, other));
    store.close();
    QVERIFY(store.open());
    const MessageDAO latest = DBMessage::getLatestMessage(kKey);
    QCOMPARE(latest.getId(), QStringLiteral("older"));
    QCOMPARE(latest.getExtension1(), QStringLiteral("locationLink-v"));
    QCOMPARE(latest.getZtime(), older.ztime);
    QCOMPARE(DBMessage::getLatestMessage(kOtherKey).getId(), QString());
}

// Four lookups with different search terms must return the same complete record, which shows that
// they map the columns alike.
void TestDBMessage::wholeRowLookups()
{
    TestStore store;
    QVERIFY(store.open());
    DBMessageSave file = full("file", 1, 77);
    file.fileId = "FILE-ID-1";
    QVERIFY(DBMessage::saveMessage(kOwn, file));
    QVERIFY(DBMessage::saveMessage(kOwn, common("text", 0, 78)));
    store.close();
    QVERIFY(store.open());
    // full() also fills fields of other message kinds, which a row of type 1 can't give back. The
    // expected record is therefore reduced to the kind fields named here.
    const QStringList expected =
        fields(keepKindFields(file, {"fileName", "fileSize", "extension3Value", "fileId"}));
    QCOMPARE(fields(DBMessage::getMessageById("file")), expected);
    QCOMPARE(fields(DBMessage::getMessageByMessageId("msg-file")), expected);
    QCOMPARE(fields(DBMessage::getMessageBySequence(kKey, 77)), expected);
    // The search term of this lookup is the file id, set above to a value of its own.
    QCOMPARE(fields(DBMessage::getMessageByVideoRotate("FILE-ID-1")), expected);
    // The second row makes sure that a lookup by sequence really selects by it and doesn't return
    // the first row of the conversation.
    QCOMPARE(DBMessage::getMessageBySequence(kKey, 78).id, QStringLiteral("text"));
}

// Creates a main() with a QCoreApplication, so the tests run without a display. The moc file has
// to be included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDBMessage)
#include "tst_dbmessage.moc"
