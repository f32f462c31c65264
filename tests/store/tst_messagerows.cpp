/*
 * Checks how a message record is spread over the columns of msgrecord and gathered again, where
 * the use of extension1, extension2, extension3 and videoRotate depends on the message type.
 * Records are saved through DBMessage, hand-made rows are read back through it, and the MessageDAO
 * and DOM conversions run in memory. The data-driven database tests write, close and reopen a
 * store of their own before they read, so results come from the file. Each data function holds
 * expectations per type, so a changed mapping must be changed in the tables for saving, reading
 * and flattening alike.
 */
#include "core/Constants.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageRows.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QtTest>

using namespace MessageRecords;

namespace {

// The four type-dependent columns of a stored row.
QStringList typedColumns(const QString &id)
{
    QSqlQuery query(DBManager::localDatabase());
    query.prepare(QStringLiteral("SELECT extension1, extension2, extension3, videoRotate FROM msgrecord WHERE id = ?"));
    query.addBindValue(id);
    // A failed query and a missing row both give an empty list. It cannot equal the four strings a
    // test expects, so the comparison fails rather than passing on nothing.
    if (!query.exec() || !query.next())
        return {};
    // A NULL column turns into an empty string here, so tests using this helper cannot tell NULL
    // from stored empty text.
    return {query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
            query.value(3).toString()};
}

// Inserts a row with the given type-dependent columns and times directly.
bool insertRaw(const QString &id, int type, const QStringList &typed, const QString &time, const QString &ztime)
{
    // Bypasses the save code, so the columns hold exactly the text of the test row, even letters
    // where a number is read. The eight bound values must stay in the order of the placeholders;
    // unique_jid and readed are fixed in the statement. QStringList::value() gives an empty string
    // past the end, so a short list is accepted.
    return TestStore::exec(DBManager::localDatabase(),
                           QStringLiteral("INSERT INTO msgrecord(id, unique_jid, message_type, extension1, extension2, "
                                          "extension3, videoRotate, time, ztime, readed) VALUES(?, 'k', ?, ?, ?, ?, ?, ?, "
                                          "?, 0)"),
                           {id, type, typed.value(0), typed.value(1), typed.value(2), typed.value(3), time, ztime});
}

} // namespace

// Conversions between records, insert rows and query rows, on real files.
class TestMessageRows : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus _data: the data slot fills the table
    // once, then the test slot runs once for each row. Renaming one of them alone breaks the pair.
    void roundTripThroughTable_data();
    void roundTripThroughTable();
    void columnsWritten_data();
    void columnsWritten();
    void rowRead_data();
    void rowRead();
    // Needs no store, since the flat row is a MessageDAO in memory.
    void flattenAndBack_data();
    void flattenAndBack();
    void readerTakesColumnsByName();
    void domElements();
};

void TestMessageRows::roundTripThroughTable_data()
{
    QTest::addColumn<int>("type");
    // A per-kind field left out of this list is expected not to survive, so the list states losses
    // as well as what is kept.
    QTest::addColumn<QStringList>("kept");   // per-kind fields read back as written
    QTest::addColumn<QStringList>("moved");  // "field<-source" read back from another field's column

    const QStringList none;
    QTest::newRow("0 text") << 0 << QStringList {"textExtension1", "textExtension2", "textExtension3"} << none;
    // The file id travels in the videoRotate column, as the file row of columnsWritten_data shows
    // for type 1. That is why fileId is listed here and videoRotate is not.
    for (int type : {1, 14, 17})
        QTest::newRow(qPrintable(QStringLiteral("%1 file").arg(type)))
            << type << QStringList {"fileName", "fileSize", "extension3Value", "fileId"} << none;
    QTest::newRow("2 location") << 2 << QStringList {"locationLink", "locationAddress"} << none;
    QTest::newRow("3 voice") << 3 << QStringList {"mediaPath", "mediaDuration", "extension3Value"} << none;
    // Here videoRotate is a real rotation and comes back as itself, unlike the file types, where
    // that column holds the file id.
    QTest::newRow("4 video") << 4 << QStringList {"mediaPath", "videoPicPath", "extension3Value", "videoRotate"}
                             << none;
    for (int type : {5, 40})
        QTest::newRow(qPrintable(QStringLiteral("%1 card").arg(type)))
            << type << QStringList {"cardAvatar", "cardName", "cardKey"} << none;
    // Of the per-kind fields in the written record, these types give back the duration alone.
    for (int type : {8, 11, 30, 37})
        QTest::newRow(qPrintable(QStringLiteral("%1 duration only").arg(type))) << type << QStringList {"mediaDuration"}
                                                                                << none;
    // Written from the rotation field, read into the file id.
    for (int type : {13, 21})
        QTest::newRow(qPrintable(QStringLiteral("%1 receipt").arg(type)))
            << type << QStringList {"receiptFileName", "receiptExtension2", "extension3Value"}
            << QStringList {"fileId<-videoRotate"};
    // The column survives the table, but not the flat row: flattenAndBack_data expects nothing
    // back for the same type.
    QTest::newRow("20 red packet") << 20 << QStringList {"emptyExtension1"} << none;
    // forwardMark is the number kept in extension2 for these types, the place where type 0 keeps
    // textExtension2.
    for (int type : {38, 39})
        QTest::newRow(qPrintable(QStringLiteral("%1 service").arg(type)))
            << type << QStringList {"textExtension1", "forwardMark", "textExtension3"} << none;
    QTest::newRow("41 recalled") << 41 << none << none;
    QTest::newRow("42 vote") << 42 << none << none;
    QTest::newRow("43 unsupported") << 43 << QStringList {"bodyKind"} << none;
    QTest::newRow("44 topic") << 44 << QStringList {"topicId", "topicName"} << none;
    QTest::newRow("45 topic") << 45 << QStringList {"topicId", "topicName"} << none;
    QTest::newRow("47 agent notice") << 47 << QStringList {"agentExtension"} << none;
    // 51 writes nothing and reads extension1 as a number; 54 writes extension2
    // and reads extension1: both come back with 0 and no agent text.
    QTest::newRow("51 join validation") << 51 << none << none;
    QTest::newRow("52 conference") << 52 << QStringList {"bodyKind"} << none;
    QTest::newRow("54 apply") << 54 << none << none;
    // Types without a mapping, gaps and negative numbers included, must still be stored and read
    // with their common fields intact; just the per-kind fields are lost.
    QTest::newRow("6 unmapped") << 6 << none << none;
    QTest::newRow("60 unmapped") << 60 << none << none;
    QTest::newRow("-1 negative") << -1 << none << none;
}

void TestMessageRows::roundTripThroughTable()
{
    QFETCH(int, type);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, moved);

    TestStore store;
    QVERIFY(store.open());
    const DBMessageSave written = full(QStringLiteral("row1"), type, 1024);
    QVERIFY(DBMessage::saveMessage(QString(), written));

    // Starts from the written record reduced to the kept fields, so the final comparison covers
    // the whole record and also catches a field that is filled although it should be empty.
    DBMessageSave expected = keepKindFields(written, kept);
    for (const QString &move : moved) {
        const QStringList parts = move.split(QStringLiteral("<-"));
        // For "fileId<-videoRotate", parts are "fileId" and "videoRotate": the expected file id
        // becomes the rotation that was written. The value is taken from written, because expected
        // has already lost the fields not kept.
        setKindField(expected, parts.at(0), kindField(written, parts.at(1)));
    }
    // Reopening before the read shows that the row reached the file and does not depend on the
    // connection that wrote it.
    store.close();
    QVERIFY(store.open());
    QCOMPARE(fields(DBMessage::getMessageById(QStringLiteral("row1"))), fields(expected));
}

void TestMessageRows::columnsWritten_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("asList");
    QTest::addColumn<QStringList>("columns"); // extension1, extension2, extension3, videoRotate

    // Saving one record and saving a list are separate overloads of saveMessage, so each type is
    // run through both and must fill the columns identically.
    for (bool asList : {false, true}) {
        const char *form = asList ? "list" : "one";
        // Appends the form to the row name, for example "text list", which keeps the two passes
        // apart in the test output. The explicit return type is needed: a deduced one would return
        // QTestData by value, and that class cannot be copied.
        auto row = [form](const char *name) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(name, form))); };
        // Values ending in -v carry the name of the field they come from, so a swapped column
        // shows at once. textExtension2 is a number, hence 5.
        row("text") << 0 << asList << QStringList {"textExtension1-v", "5", "textExtension3-v", "videoRotate-v"};
        // The one mapping in this table that puts something other than the rotation into
        // videoRotate.
        row("file") << 1 << asList << QStringList {"fileName-v", "fileSize-v", "extension3Value-v", "fileId-v"};
        row("voice") << 3 << asList
                     << QStringList {"mediaPath-v", "mediaDuration-v", "extension3Value-v", "videoRotate-v"};
        row("receipt") << 13 << asList
                       << QStringList {"receiptFileName-v", "receiptExtension2-v", "extension3Value-v", "videoRotate-v"};
        row("location") << 2 << asList << QStringList {"locationLink-v", "locationAddress-v", "", "videoRotate-v"};
        row("service") << 39 << asList << QStringList {"textExtension1-v", "6", "textExtension3-v", "videoRotate-v"};
        row("unsupported") << 43 << asList << QStringList {"7", "", "", "videoRotate-v"};
        // Both forms keep the body kind of a conference notice.
        row("conference") << 52 << asList << QStringList {"7", "", "", "videoRotate-v"};
        // The agent text goes into extension2, while the reader takes extension1 for this type,
        // which is why the round trip returns none of it.
        row("apply") << 54 << asList << QStringList {"", "agentExtension-v", "", "videoRotate-v"};
        row("unmapped") << 60 << asList << QStringList {"", "", "", "videoRotate-v"};
    }
}

void TestMessageRows::columnsWritten()
{
    QFETCH(int, type);
    QFETCH(bool, asList);
    QFETCH(QStringList, columns);

    TestStore store;
    QVERIFY(store.open());
    // The record has its per-kind fields filled whatever its type, so the comparison also shows
    // that fields foreign to the type stay out of the columns.
    const DBMessageSave record = full(QStringLiteral("row1"), type, 7);
    if (asList)
        QVERIFY(DBMessage::saveMessage(QString(), QList<DBMessageSave> {record}));
    else
        QVERIFY(DBMessage::saveMessage(QString(), record));
    store.close();
    QVERIFY(store.open());
    QCOMPARE(typedColumns(QStringLiteral("row1")), columns);
}

void TestMessageRows::rowRead_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("columns"); // extension1, extension2, extension3, videoRotate
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("ztime");
    // Just the fields named here are checked; others in the record may hold anything.
    QTest::addColumn<QStringList>("expected"); // "field=value" of the record read

    const QStringList blank {"", "", "", ""};
    // An empty ztime is derived from time with milliseconds added: 10:20:30 becomes 10:20:30.000,
    // and time itself stays as stored.
    QTest::newRow("ztime from time") << 0 << blank << "2015-03-02 10:20:30" << ""
                                     << QStringList {"ztime=2015-03-02 10:20:30.000", "time=2015-03-02 10:20:30"};
    QTest::newRow("both times empty") << 0 << blank << "" << "" << QStringList {"ztime=", "time="};
    // Text that is no date leaves ztime empty instead of giving an invalid or current time.
    QTest::newRow("time unparsable") << 0 << blank << "yesterday" << "" << QStringList {"ztime="};
    // A stored ztime wins over time: the result keeps .123, where deriving it again would give
    // .000.
    QTest::newRow("ztime kept") << 0 << blank << "2015-03-02 10:20:30" << "2015-03-02 10:20:30.123"
                                << QStringList {"ztime=2015-03-02 10:20:30.123"};
    // F123 sits in the videoRotate column but must show up as fileId, with the rotation left
    // empty.
    QTest::newRow("file id of a file") << 1 << QStringList {"a.txt", "12", "3", "F123"} << "" << ""
                                       << QStringList {"fileId=F123", "fileName=a.txt", "fileSize=12",
                                                       "extension3Value=3", "videoRotate="};
    QTest::newRow("receipt rotation into file id") << 13 << QStringList {"", "", "", "90"} << "" << ""
                                                   << QStringList {"fileId=90", "videoRotate="};
    QTest::newRow("body kind") << 43 << QStringList {"7", "", "", ""} << "" << "" << QStringList {"bodyKind=7"};
    // Empty text and letters both read as 0, so a stored 0 cannot be told from a missing or
    // unreadable body kind.
    QTest::newRow("body kind empty") << 43 << blank << "" << "" << QStringList {"bodyKind=0"};
    QTest::newRow("body kind letters") << 43 << QStringList {"abc", "", "", ""} << "" << ""
                                       << QStringList {"bodyKind=0"};
    // extension1 is read as the number 2, and REQ9 in extension2 is ignored, so agentExtension
    // stays empty.
    QTest::newRow("apply value") << 54 << QStringList {"2", "REQ9", "", ""} << "" << ""
                                 << QStringList {"applyValue=2", "agentExtension="};
    QTest::newRow("text number letters") << 0 << QStringList {"p", "x5", "", ""} << "" << ""
                                         << QStringList {"textExtension1=p", "textExtension2=0"};
    // The expected strings are taken from a default record, so they follow its defaults. The
    // pattern is anchored at both ends of the field name, which keeps it from picking up fields
    // with longer names.
    QTest::newRow("type 60 ignores extensions") << 60 << QStringList {"a", "b", "c", "d"} << "" << ""
                                                << fields(DBMessageSave()).filter(QRegularExpression(
                                                       "^(locationLink|mediaPath|fileId|videoRotate|bodyKind|"
                                                       "applyValue|textExtension1|extension3Value)="));
}

void TestMessageRows::rowRead()
{
    // QFETCH finds a column by the variable's name, and its type must be the one given to
    // addColumn.
    QFETCH(int, type);
    QFETCH(QStringList, columns);
    QFETCH(QString, time);
    QFETCH(QString, ztime);
    QFETCH(QStringList, expected);

    TestStore store;
    QVERIFY(store.open());
    QVERIFY(insertRaw(QStringLiteral("raw"), type, columns, time, ztime));
    store.close();
    QVERIFY(store.open());
    const QStringList read = fields(DBMessage::getMessageById(QStringLiteral("raw")));
    // Stops at the first field that differs and prints the whole record read, which helps to see
    // where a value went instead.
    for (const QString &field : expected)
        QVERIFY2(read.contains(field), qPrintable(field + QStringLiteral(" in ") + read.join(QLatin1Char(' '))));
}

void TestMessageRows::flattenAndBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("row");        // extension1, extension2, extension3, videoRotate of the flat row
    QTest::addColumn<QStringList>("keptBack");   // per-kind fields the flat row gives back

    QTest::newRow("location") << 2 << QStringList {"locationLink-v", "locationAddress-v", "", "videoRotate-v"}
                              << QStringList {"locationLink", "locationAddress"};
    // A topic fills the first two columns and leaves extension3 empty, in the same layout as a
    // location.
    QTest::newRow("topic") << 44 << QStringList {"topicId-v", "topicName-v", "", "videoRotate-v"}
                           << QStringList {"topicId", "topicName"};
    QTest::newRow("file") << 1 << QStringList {"fileName-v", "fileSize-v", "extension3Value-v", "fileId-v"}
                          << QStringList {"fileName", "fileSize", "extension3Value", "fileId"};
    QTest::newRow("video") << 4 << QStringList {"mediaPath-v", "videoPicPath-v", "extension3Value-v", "videoRotate-v"}
                           << QStringList {"mediaPath", "videoPicPath", "extension3Value", "videoRotate"};
    // Services keep no extension2 in the flat row and take only 1 and 3 back.
    QTest::newRow("service") << 38 << QStringList {"textExtension1-v", "", "textExtension3-v", "videoRotate-v"}
                             << QStringList {"textExtension1", "textExtension3"};
    // A red packet writes its column but takes nothing back.
    QTest::newRow("red packet") << 20 << QStringList {"emptyExtension1-v", "", "", "videoRotate-v"} << QStringList {};
    // The highest type in this table that is still flattened; the later rows keep their rotation
    // column but no extensions.
    QTest::newRow("unsupported") << 43 << QStringList {"7", "", "", "videoRotate-v"} << QStringList {"bodyKind"};
    // From 48 on nothing is flattened and nothing taken back.
    QTest::newRow("conference") << 52 << QStringList {"", "", "", "videoRotate-v"} << QStringList {};
    QTest::newRow("apply") << 54 << QStringList {"", "", "", "videoRotate-v"} << QStringList {};
    QTest::newRow("unmapped") << 60 << QStringList {"", "", "", "videoRotate-v"} << QStringList {};
}

void TestMessageRows::flattenAndBack()
{
    QFETCH(int, type);
    QFETCH(QStringList, row);
    QFETCH(QStringList, keptBack);

    const DBMessageSave record = full(QStringLiteral("r"), type, 3);
    const MessageDAO flat = messageDaoFromMessage(record);
    // The extra parentheses are required: without them the preprocessor would split the braced
    // list at its commas into separate macro arguments.
    QCOMPARE((QStringList {flat.getExtension1(), flat.getExtension2(), flat.getExtension3(), flat.getVideoRotate()}),
             row);
    // These fields do not depend on the type and must be copied even for types whose extensions
    // are dropped.
    QCOMPARE(flat.getId(), record.id);
    QCOMPARE(flat.getUniqueJid(), record.unique_jid);
    QCOMPARE(flat.getMessageType(), type);
    QCOMPARE(flat.getSequenceId(), record.sequenceId);

    QStringList kept = keptBack;
    // Compares whole records, so for a red packet the text present in the flat row must be absent
    // again after the way back.
    QCOMPARE(fields(messageSaveFromDao(flat)), fields(keepKindFields(record, kept)));
}

void TestMessageRows::readerTakesColumnsByName()
{
    TestStore store;
    QVERIFY(store.open());
    // A video uses all four type-dependent columns, so a reader that mixed up any of them would
    // give a wrong field.
    const DBMessageSave written = full(QStringLiteral("q1"), 4, 9);
    QVERIFY(DBMessage::saveMessage(QString(), written));
    QSqlQuery query(DBManager::localDatabase());
    QVERIFY(query.exec(ParlixConst::kMessageColumnList + QStringLiteral("msgrecord")));
    // The reader takes the row the query stands on, so the query must be moved to a row first.
    QVERIFY(query.next());
    QCOMPARE(fields(messageSaveFromQuery(query)),
             fields(keepKindFields(written, {"mediaPath", "videoPicPath", "extension3Value", "videoRotate"})));
    // The same row selected in another column order reads the same.
    QSqlQuery reversed(DBManager::localDatabase());
    // Selects the same 23 columns, with sequenceId first and id last. A reader going by position
    // would put the sequence into the id.
    QVERIFY(reversed.exec(QStringLiteral("SELECT sequenceId, atlist, extension3, extension2, extension1, videoRotate, "
                                         "messageid, burnFlag, msgStatus, ztime, senderJid, readed, receivetime, "
                                         "message_type, title_color, message_flag, true_content, content, time, sender, "
                                         "unique_jid, jid, id FROM msgrecord")));
    QVERIFY(reversed.next());
    QCOMPARE(fields(messageSaveFromQuery(reversed)), fields(messageSaveFromQuery(query)));
}

void TestMessageRows::domElements()
{
    const QList<QDomElement> elements = messageToDomElements(MessageDAO());
    QCOMPARE(elements.size(), 23);
    QStringList names;
    for (const QDomElement &element : elements) {
        names.append(element.tagName());
        // Each element comes without a parent, so a caller can place it in a tree of its own.
        QVERIFY(element.parentNode().isNull());
        const bool number = element.tagName() == QLatin1String("message_type")
            || element.tagName() == QLatin1String("readed");
        // In a default row the two integer columns give the text 0 and the others give empty text.
        // QString() compares equal to an empty string, so null or empty makes no difference here.
        QCOMPARE(element.text(), number ? QStringLiteral("0") : QString());
    }
    QCOMPARE(names, messageInsertColumns());
    // The literal list pins the order itself. The comparison before it would still pass if the
    // elements and the insert columns changed together.
    QCOMPARE(names.join(QLatin1Char(',')),
             QStringLiteral("id,jid,unique_jid,sender,time,content,true_content,message_flag,title_color,message_type,"
                            "extension1,extension2,extension3,videoRotate,messageid,receivetime,readed,senderJid,ztime,"
                            "msgStatus,burnFlag,atlist,sequenceId"));

    MessageDAO row;
    row.setMessageId(QStringLiteral("m<1>&"));
    row.setReaded(3);
    const QList<QDomElement> filled = messageToDomElements(row);
    // Index 14 is messageid and 16 is readed, counting from 0 in the list above. text() returns
    // the characters unescaped; escaping belongs to writing the XML out.
    QCOMPARE(filled.at(14).text(), QStringLiteral("m<1>&"));
    QCOMPARE(filled.at(16).text(), QStringLiteral("3"));
}

// Runs on a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestMessageRows)
#include "tst_messagerows.moc"
