/*
 * Exercises the conversions a chat message goes through: server item to MessageData, MessageData
 * to a DBMessageSave row, and the row's typed fields to and from the shared extension columns.
 * Most tests start from a filled message or server item, change a few fields per data row and
 * compare the converted result. rowOfEachType_data serves both the writing test and the round
 * trip. The current user comes from the TestContext made in initTestCase, and the parsers
 * registered in MessageBodyParsers are process-wide, so they must be set back to null after use.
 */
#include "common/CommonFun.h"
#include "common/MessageConversion.h"
#include "core/MessageBodyParsers.h"
#include "core/StoredColumnMap.h"
#include "tests/support/TestContext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using MessageSetup = std::function<void(MessageData &)>;
// QtTest keeps row values in QVariant, which needs a registered type before a function object can
// be a data column.
Q_DECLARE_METATYPE(MessageSetup)

namespace {
// Has to match the user that TestContext sets up by default; initTestCase compares the two, since
// many expected values are built from this constant.
const QString kMyJid = QStringLiteral("alice@im.example.invalid");
const QString kPeerJid = QStringLiteral("bob@im.example.invalid");

// A message with every kind slot filled, so that each row shows which of
// them its type takes.
MessageData filledMessage()
{
    // The values are mostly distinct, so a wrong column in a failing row points to the field it
    // came from. The type is left for the row's setup to choose, and the sender equals the peer,
    // which makes this a received message.
    MessageData m;
    m.fromJid = kPeerJid;
    m.peerJid = kPeerJid;
    m.sessionId = QStringLiteral("alice_bob");
    m.time = QStringLiteral("2024-05-06 07:08:09");
    m.ztime = QStringLiteral("2024-05-06 07:08:09.123");
    m.sender = QStringLiteral("Bob");
    m.titleColor = QStringLiteral("#446B87");
    m.msgId = QStringLiteral("mid-1");
    m.sequenceId = QStringLiteral("77");
    m.atList = QStringLiteral("carol");
    m.summary = QStringLiteral("sum");
    m.bodyKind = 33;
    m.body = QStringLiteral("B");
    // Markup and an entity are included to tell the two text columns apart: the row keeps this
    // string as content and stores "hello world" as true_content.
    m.content = QStringLiteral("<p>hello&nbsp;world</p>");
    m.picFileList = QStringLiteral("P1,P2");
    m.archiveCount = 7;
    m.fileName = QStringLiteral("F.doc");
    m.fileSize = QStringLiteral("10");
    m.fileId = QStringLiteral("FID");
    m.mapUrl = QStringLiteral("MAP");
    m.address = QStringLiteral("ADDR");
    m.localFilePath = QStringLiteral("LFP");
    m.mediaDuration = QStringLiteral("9");
    m.localPicPath = QStringLiteral("LPP");
    m.mediaRotate = QStringLiteral("90");
    m.cardAvatar = QStringLiteral("AV");
    m.cardName = QStringLiteral("CN");
    m.cardJid = QStringLiteral("CJ");
    m.cardEc = QStringLiteral("EC");
    m.extension2Text = QStringLiteral("E2");
    m.serviceBusiness.srvCode = QStringLiteral("S1");
    m.serviceBusiness.title = QStringLiteral("ST");
    m.serviceBusiness.content = QStringLiteral("SC");
    m.serviceBusiness.forwardMode = 3;
    m.vote.t = QStringLiteral("VT");
    m.tid = QStringLiteral("TID");
    m.tn = QStringLiteral("TN");
    m.csNotice.agtId = QStringLiteral("AG");
    m.chatRecord.title = QStringLiteral("CRT");
    m.link.title = QStringLiteral("LT");
    m.joinValidation.s = QStringLiteral("Ann");
    m.joinValidation.usNames = QStringLiteral("Bo\u3001Cy");
    m.joinValidation.rn = QStringLiteral("Team");
    m.apply.reqid = QStringLiteral("RQ");
    m.apply.rs = QStringLiteral("RS");
    return m;
}
} // namespace

// The slots cover writing and reading rows first, then messages from the server, and finally
// receipts and sequence sorting.
class MessageConversionTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void rowOfEachType_data();
    void rowOfEachType();
    void commonColumns();
    void rowIdsDiffer();
    void rowReadsBack_data();
    void rowReadsBack();
    void readDiffersFromWrite();
    void emptyZtime_data();
    void emptyZtime();
    void chatKindOfServerType_data();
    void chatKindOfServerType();
    void roamedBody_data();
    void roamedBody();
    void roamedAddresses_data();
    void roamedAddresses();
    void roamedFields();
    void roamedDisplayType_data();
    void roamedDisplayType();
    void roamedParsersSeam();
    void receipt_data();
    void receipt();
    void sessionReceipts();
    void sortsSequences();

private:
    QTemporaryDir m_dir;
    // Held by pointer so that it can be created after m_dir has been checked and released in
    // cleanupTestCase, while the folder with its log file still exists.
    std::unique_ptr<TestContext> m_context;
};

void MessageConversionTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    QCOMPARE(CommonFun::getMyJid(), kMyJid);
}

void MessageConversionTest::cleanupTestCase()
{
    // roamedParsersSeam resets both parsers itself, but a failed check leaves that function early.
    // Clearing them here covers that case too.
    MessageBodyParsers::setServiceBodyParser(nullptr);
    MessageBodyParsers::setConferenceParser(nullptr);
    m_context.reset();
}

void MessageConversionTest::rowOfEachType_data()
{
    // The first column holds a function that adapts the filled message; the others hold the
    // expected row. The four extension columns mean something different for each type, which is
    // why they are listed separately.
    QTest::addColumn<MessageSetup>("setup");
    QTest::addColumn<int>("storedType");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("trueContent");
    QTest::addColumn<QString>("extension1");
    QTest::addColumn<QString>("extension2");
    QTest::addColumn<QString>("extension3");
    QTest::addColumn<QString>("videoRotate");

    // Shorthand for rows that differ from the filled message in the type alone. The number is
    // captured by value because the function runs later, after this method has returned.
    auto type = [](int t) { return MessageSetup([t](MessageData &m) { m.type = t; }); };
    const QString html = QStringLiteral("<p>hello&nbsp;world</p>");
    const QString plain = QStringLiteral("hello world");

    // The archive count of 7 is ignored in a one-to-one chat, where extension2 is "0". The same
    // message with chatKind 3 stores "7".
    QTest::newRow("0 one-to-one text") << type(0) << 0 << html << plain << "P1,P2" << "0" << "" << "";
    QTest::newRow("0 room text") << MessageSetup([](MessageData &m) { m.type = 0; m.chatKind = 3; })
                                 << 0 << html << plain << "P1,P2" << "7" << "" << "";
    // For these file types the videoRotate column carries the file id, while for the video in type
    // 4 it carries the rotation of 90. Code that reads the column has to look at the type first.
    for (int t : {1, 14, 17})
        QTest::addRow("%d file", t) << type(t) << t << "" << "" << "F.doc" << "10" << "3" << "FID";
    QTest::newRow("2 location") << type(2) << 2 << "" << "" << "MAP" << "ADDR" << "" << "";
    QTest::newRow("3 voice") << type(3) << 3 << "" << "" << "LFP" << "9" << "0" << "";
    // A played voice message differs from an unplayed one just in extension3, "1" instead of "0".
    QTest::newRow("3 voice played") << MessageSetup([](MessageData &m) { m.type = 3; m.voicePlayed = true; })
                                    << 3 << "" << "" << "LFP" << "9" << "1" << "";
    QTest::newRow("4 video") << type(4) << 4 << "" << "" << "LFP" << "LPP" << "1" << "90";
    // Two values share extension3 for a person card, joined by "^" as "CJ^EC". The service card
    // stores the jid alone.
    QTest::newRow("5 person card") << type(5) << 5 << "" << "" << "AV" << "CN" << "CJ^EC" << "";
    QTest::newRow("40 service card") << type(40) << 40 << "" << "" << "AV" << "CN" << "CJ" << "";
    for (int t : {8, 11, 30, 37})
        QTest::addRow("%d other plug-in type", t) << type(t) << t << "" << "" << "" << "E2" << "" << "";
    QTest::newRow("20 red packet") << type(20) << 20 << "B" << "" << "" << "" << "" << "";
    QTest::newRow("21 file received") << type(21) << 21 << "" << "B" << "F.doc" << "" << "1" << "";
    // The stored type may differ from the message type: 29 is written as 20, so the original
    // number cannot be recovered from the row.
    QTest::newRow("29 room notice") << type(29) << 20 << "B" << "" << "" << "" << "" << "";
    // Taken from the same data the message carries, so the rows below check where the status text
    // is stored and not how it is formatted.
    const QString status = filledMessage().serviceBusiness.toStatusJson();
    // The message has forwardMode 3 in both rows, but a service message writes "0" and just the
    // link card in type 39 writes "3".
    QTest::newRow("38 service message") << type(38) << 38 << "B" << "SC" << "ST" << "0" << status << "";
    QTest::newRow("39 service link card") << type(39) << 39 << "B" << "SC" << "ST" << "3" << status << "";
    QTest::newRow("41 recall") << type(41) << 41 << "B" << "" << "" << "" << "" << "";
    QTest::newRow("42 vote") << type(42) << 42 << "B" << "VT" << "" << "" << "" << "";
    QTest::newRow("43 unsupported") << type(43) << 43 << "B" << "" << "33" << "" << "" << "";
    QTest::newRow("44 topic card") << type(44) << 44 << "" << "TN" << "TID" << "TN" << "" << "";
    QTest::newRow("45 topic text") << type(45) << 45 << html << plain << "TID" << "TN" << "" << "";
    // Type 46 is the case where other fields decide the stored type. Notice kind 3 becomes 0, or
    // 20 in an agent session; notice kind 2 becomes 47 with the agent id in extension1 when clt is
    // 1, and 20 when clt is not set.
    QTest::newRow("46 notice kind 3") << MessageSetup([](MessageData &m) { m.type = 46; m.csNotice.noticeType = 3; })
                                      << 0 << "B" << "" << "" << "0" << "" << "";
    QTest::newRow("46 notice kind 3, agent session")
        << MessageSetup([](MessageData &m) { m.type = 46; m.csNotice.noticeType = 3; m.isAgentSession = true; })
        << 20 << "B" << "" << "" << "" << "" << "";
    QTest::newRow("46 closed by the client")
        << MessageSetup([](MessageData &m) { m.type = 46; m.csNotice.noticeType = 2; m.csNotice.clt = 1; })
        << 47 << "B" << "" << "AG" << "" << "" << "";
    QTest::newRow("46 closed, no close type")
        << MessageSetup([](MessageData &m) { m.type = 46; m.csNotice.noticeType = 2; })
        << 20 << "B" << "" << "" << "" << "" << "";
    QTest::newRow("49 chat record") << type(49) << 49 << "B" << "CRT" << "" << "" << "" << "";
    QTest::newRow("50 link") << type(50) << 50 << "B" << "LT" << "" << "" << "" << "";
    QTest::newRow("51 join validation") << type(51) << 51 << "B"
                                        << "Ann" + QStringLiteral("valiteWentInvite") + "Bo\u3001Cy"
                                               + QStringLiteral("valiteJoinMuc") + "Team"
                                        << "" << "" << "" << "";
    QTest::newRow("52 conference") << type(52) << 52 << "B" << "B" << "33" << "" << "" << "";
    // The request id goes to extension2 on writing. readDiffersFromWrite shows that reading such a
    // row does not bring it back.
    QTest::newRow("54 request notice") << type(54) << 54 << "B" << "RS" << "" << "RQ" << "" << "";
    // Unlisted types are stored as type 0 with empty texts. This includes 47, which is a valid
    // stored type but is reached just by way of a type 46 message.
    for (int t : {6, 13, 47, 53, 60})
        QTest::addRow("%d outside the list", t) << type(t) << 0 << "" << "" << "" << "0" << "" << "";
}

void MessageConversionTest::rowOfEachType()
{
    QFETCH(MessageSetup, setup);
    QFETCH(int, storedType);
    QFETCH(QString, content);
    QFETCH(QString, trueContent);
    QFETCH(QString, extension1);
    QFETCH(QString, extension2);
    QFETCH(QString, extension3);
    QFETCH(QString, videoRotate);

    // A new message for each row, so no setup can leave traces in the next one.
    MessageData message = filledMessage();
    setup(message);
    const DBMessageSave row = messageDataToMessageSave(message);
    QCOMPARE(row.message_type, storedType);
    QCOMPARE(row.content, content);
    QCOMPARE(row.true_content, trueContent);
    // The row still has separate fields for each purpose; this step picks the ones that go into
    // the shared columns according to message_type.
    const StoredTypedColumns columns = StoredColumnMap::columnsForWrite(row);
    QCOMPARE(columns.extension1, extension1);
    QCOMPARE(columns.extension2, extension2);
    QCOMPARE(columns.extension3, extension3);
    QCOMPARE(columns.videoRotate, videoRotate);
    // Holds for every type, while extension1 carries the body kind just for types 43 and 52.
    QCOMPARE(row.bodyKind, 33);
}

void MessageConversionTest::commonColumns()
{
    MessageData message = filledMessage();
    message.type = 0;
    message.burnAfterRead = true;
    // Taken before the conversion so that the receive time, which comes from the clock, can be
    // compared with it.
    const QDateTime before = QDateTime::currentDateTime();
    const DBMessageSave row = messageDataToMessageSave(message);

    QCOMPARE(row.jid, kMyJid);
    // Own and peer jid are joined without a separator, own jid first.
    QCOMPARE(row.unique_jid, kMyJid + kPeerJid);
    QCOMPARE(row.message_flag, QStringLiteral("F"));
    QCOMPARE(row.time, message.time);
    QCOMPARE(row.ztime, message.ztime);
    QCOMPARE(row.sender, QStringLiteral("Bob"));
    QCOMPARE(row.title_color, QStringLiteral("#446B87"));
    QCOMPARE(row.messageid, QStringLiteral("mid-1"));
    QCOMPARE(row.senderJid, kPeerJid);
    QCOMPARE(row.readed, 0);
    QCOMPARE(row.burnFlag, QStringLiteral("T"));
    QCOMPARE(row.atlist, QStringLiteral("carol"));
    QCOMPARE(row.sequenceId, QStringLiteral("77"));
    QVERIFY(row.msgStatus.isEmpty());
    const QDateTime received = QDateTime::fromString(row.receivetime, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QVERIFY(received.isValid());
    // The allowance of five seconds keeps a slow machine from failing the test.
    QVERIFY(qAbs(before.msecsTo(received)) < 5000);
    // SHA-1 gives 160 bits, which is 40 hexadecimal digits, written here in upper case.
    QCOMPARE(row.id.size(), 40);
    QCOMPARE(row.id, row.id.toUpper());

    // The same message is turned into one sent by the current user. That alone makes the row count
    // as read, while chat kind 1 changes the flag from "F" to "G".
    message.fromJid = kMyJid;
    message.chatKind = 1;
    message.burnAfterRead = false;
    const DBMessageSave own = messageDataToMessageSave(message);
    QCOMPARE(own.readed, 1);
    QCOMPARE(own.message_flag, QStringLiteral("G"));
    QCOMPARE(own.burnFlag, QStringLiteral("F"));
}

void MessageConversionTest::rowIdsDiffer()
{
    const MessageData message = filledMessage();
    const DBMessageSave first = messageDataToMessageSave(message);
    const DBMessageSave second = messageDataToMessageSave(message);
    // Everything in the message is identical, so the counter value is what guarantees different
    // ids even within the same millisecond.
    QVERIFY(first.id != second.id);

    // The id digests receive time, summary, peer and the next counter value.
    const DBMessageSave third = messageDataToMessageSave(message);
    const QString next = CommonFun::nextSequenceNumber();
    // The counter has already moved on by the time it is read here. If next is 58, the conversion
    // used 57. This holds as long as nothing else draws a number between the conversion and this
    // call.
    const QString counterUsed = QString::number(next.toLongLong() - 1);
    const QByteArray text = (third.receivetime + message.summary + message.peerJid + counterUsed).toUtf8();
    QCOMPARE(third.id, QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().toUpper()));
}

void MessageConversionTest::rowReadsBack_data()
{
    // Reuses the whole table; rowReadsBack fetches just the setup column and ignores the expected
    // values.
    rowOfEachType_data();
}

// Goes from message to row to columns to a second row and then writes that row out again.
// Comparing the two sets of columns shows whether reading puts each value into the field from
// which writing takes it.
void MessageConversionTest::rowReadsBack()
{
    QFETCH(MessageSetup, setup);
    MessageData message = filledMessage();
    setup(message);
    const DBMessageSave written = messageDataToMessageSave(message);
    const StoredTypedColumns columns = StoredColumnMap::columnsForWrite(written);

    // Just the type is copied by hand, because applyRead needs it to choose the fields. Everything
    // else must come from the columns.
    DBMessageSave read;
    read.message_type = written.message_type;
    StoredColumnMap::applyRead(read, columns);
    // Where the two tables agree, the read row writes the same columns again.
    const StoredTypedColumns again = StoredColumnMap::columnsForWrite(read);
    const int type = written.message_type;
    // These two types are read differently from how they are written: extension1 is taken as a
    // number, and empty text gives 0. A second write could not match, so the round trip ends here.
    if (type == 51 || type == 54) {
        QCOMPARE(read.applyValue, columns.extension1.toInt());
        QVERIFY(read.agentExtension.isEmpty());
        return;
    }
    QCOMPARE(again.extension1, columns.extension1);
    QCOMPARE(again.extension2, columns.extension2);
    // A location is left out because its extension3 is written empty but not read back, and the
    // field keeps its own value of "1".
    if (type != 2)
        QCOMPARE(again.extension3, columns.extension3);
    // Files and videos are the types for which this column survives the round trip. For the others
    // a second write must leave it empty.
    if (type == 1 || type == 14 || type == 17 || type == 4)
        QCOMPARE(again.videoRotate, columns.videoRotate);
    else
        QVERIFY(again.videoRotate.isEmpty());
}

void MessageConversionTest::readDiffersFromWrite()
{
    // A request notice row: the request id in extension2 is not read back,
    // extension1 is read as a number.
    DBMessageSave apply;
    apply.message_type = 54;
    // The four strings are extension1, extension2, extension3 and videoRotate, in that order.
    StoredColumnMap::applyRead(apply, {QString(), QStringLiteral("RQ"), QString(), QString()});
    QVERIFY(apply.agentExtension.isEmpty());
    QCOMPARE(apply.applyValue, 0);
    // Reads into the same object again, which shows that a later read replaces the number 0 left
    // by the first.
    StoredColumnMap::applyRead(apply, {QStringLiteral("2"), QStringLiteral("RQ"), QString(), QString()});
    QCOMPARE(apply.applyValue, 2);

    // Receipt rows read the videoRotate column as the file id but write the
    // rotation field.
    DBMessageSave receipt;
    receipt.message_type = 21;
    StoredColumnMap::applyRead(receipt, {QStringLiteral("F.doc"), QString(), QStringLiteral("1"), QStringLiteral("FID")});
    QCOMPARE(receipt.fileId, QStringLiteral("FID"));
    QCOMPARE(receipt.receiptFileName, QStringLiteral("F.doc"));
    QVERIFY(StoredColumnMap::columnsForWrite(receipt).videoRotate.isEmpty());

    // A location's extension3 and a text row's videoRotate are not read.
    DBMessageSave location;
    location.message_type = 2;
    StoredColumnMap::applyRead(location, {QStringLiteral("MAP"), QStringLiteral("ADDR"), QStringLiteral("x"), QStringLiteral("y")});
    // The column held "x", yet the field still shows "1", so the value does not come from the row.
    QCOMPARE(location.extension3Value, QStringLiteral("1"));
    QVERIFY(location.videoRotate.isEmpty() && location.fileId.isEmpty());

    // Numbers that are no numbers read as 0.
    DBMessageSave unsupported;
    unsupported.message_type = 43;
    StoredColumnMap::applyRead(unsupported, {QStringLiteral("abc"), QString(), QString(), QString()});
    QCOMPARE(unsupported.bodyKind, 0);

    // A type outside the tables keeps only its common fields.
    DBMessageSave other;
    other.message_type = 60;
    StoredColumnMap::applyRead(other, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QVERIFY(other.textExtension1.isEmpty() && other.fileName.isEmpty() && other.videoRotate.isEmpty());
    const StoredTypedColumns written = StoredColumnMap::columnsForWrite(other);
    QVERIFY(written.extension1.isEmpty() && written.extension2.isEmpty() && written.extension3.isEmpty());
}

void MessageConversionTest::emptyZtime_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("ztime");
    // A ztime differs from a time by its milliseconds, so the text is completed with ".000". Text
    // that is empty or does not parse gives an empty string, not an error.
    QTest::newRow("time") << "2015-03-02 10:20:30" << "2015-03-02 10:20:30.000";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("not a time") << "yesterday" << "";
}

void MessageConversionTest::emptyZtime()
{
    QFETCH(QString, time);
    QFETCH(QString, ztime);
    QCOMPARE(StoredColumnMap::ztimeFromTime(time), ztime);
}

void MessageConversionTest::chatKindOfServerType_data()
{
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<int>("chatKind");
    // The edges of the ranges matter most here: 101 and 150 give 1, 301 and 350 give 4, but the
    // round numbers 100, 200, 300 and 400 give 2. Text that is no number, including none at all,
    // also gives 2.
    const QList<QPair<const char *, int>> rows = {
        {"1", 2}, {"2", 3}, {"3", 2}, {"4", 2}, {"101", 1}, {"109", 1}, {"150", 1}, {"100", 2},
        {"200", 2}, {"201", 2}, {"250", 2}, {"301", 4}, {"302", 4}, {"350", 4}, {"300", 2},
        {"400", 2}, {"abc", 2}, {"", 2}};
    for (const auto &row : rows)
        QTest::newRow(row.first) << QString::fromLatin1(row.first) << row.second;
}

void MessageConversionTest::chatKindOfServerType()
{
    QFETCH(QString, typeText);
    QFETCH(int, chatKind);
    // The rule is checked directly and again through the full conversion, so the two cannot drift
    // apart unnoticed.
    QCOMPARE(chatKindFromServerType(typeText), chatKind);
    ServerMessageData item;
    item.tp = typeText;
    item.sid = QStringLiteral("alice_bob");
    QCOMPARE(serverMessageToMessageData(item).chatKind, chatKind);
}

void MessageConversionTest::roamedBody_data()
{
    QTest::addColumn<QString>("tp");
    QTest::addColumn<int>("subtp");
    QTest::addColumn<bool>("fw");
    QTest::addColumn<QString>("bd");
    QTest::addColumn<QString>("body");
    // Contains both a CDATA wrapper and an entity, because the conversion treats them separately.
    const QString cdata = QStringLiteral("<body><![CDATA[a &amp; b]]></body>");
    // The wrapper is removed in the first three rows, but the entity is decoded just in the first.
    // Service and forwarded messages keep "&amp;", a body without CDATA is left as it is, and with
    // subtp 2 even the wrapper stays.
    QTest::newRow("cdata unescaped") << "1" << 0 << false << cdata << "<body>a & b</body>";
    QTest::newRow("service keeps entity") << "3" << 0 << false << cdata << "<body>a &amp; b</body>";
    QTest::newRow("forwarded keeps entity") << "1" << 0 << true << cdata << "<body>a &amp; b</body>";
    QTest::newRow("no cdata") << "1" << 0 << false << "<body>a &amp; b</body>" << "<body>a &amp; b</body>";
    QTest::newRow("json body") << "1" << 2 << false << cdata << cdata;
}

void MessageConversionTest::roamedBody()
{
    QFETCH(QString, tp);
    QFETCH(int, subtp);
    QFETCH(bool, fw);
    QFETCH(QString, bd);
    QFETCH(QString, body);
    ServerMessageData item;
    item.tp = tp;
    item.subtp = subtp;
    item.fw = fw;
    item.bd = bd;
    item.sid = QStringLiteral("alice_bob");
    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.body, body);
    QCOMPARE(message.bodyKind, subtp);
    // The conversion must work on a copy of the body, as the caller's item may still be needed in
    // its original form.
    QCOMPARE(item.bd, bd);
}

void MessageConversionTest::roamedAddresses_data()
{
    QTest::addColumn<QString>("tp");
    QTest::addColumn<QString>("sid");
    QTest::addColumn<QString>("ctr");
    QTest::addColumn<QString>("toJid");
    QTest::addColumn<QString>("roomJid");
    QTest::addColumn<QString>("peerJid");
    QTest::addColumn<bool>("agent");
    // The room's jid is built from the session id of123, so the room rows expect it as both room
    // and peer.
    const QString room = QStringLiteral("of123@c.im.example.invalid");
    // The peer is the other name in the session id, whoever wrote the message. toJid is filled
    // when the current user is the sender and stays empty when bob is.
    QTest::newRow("one-to-one from the peer") << "1" << "alice_bob" << "bob" << "" << "" << kPeerJid << false;
    QTest::newRow("one-to-one sent by me") << "1" << "alice_bob" << "alice" << kPeerJid << "" << kPeerJid << false;
    QTest::newRow("room message") << "2" << "of123" << "bob" << kMyJid << room << room << false;
    QTest::newRow("room notice") << "104" << "of123" << "" << kMyJid << room << room << false;
    // The session id KFCNL9_carol does not contain the current user's name. It marks the message
    // as an agent session, and carol becomes the peer.
    QTest::newRow("agent session") << "1" << "KFCNL9_carol" << "carol" << ""
                                   << "" << "carol@im.example.invalid" << true;
}

void MessageConversionTest::roamedAddresses()
{
    QFETCH(QString, tp);
    QFETCH(QString, sid);
    QFETCH(QString, ctr);
    QFETCH(QString, toJid);
    QFETCH(QString, roomJid);
    QFETCH(QString, peerJid);
    QFETCH(bool, agent);
    ServerMessageData item;
    item.tp = tp;
    item.sid = sid;
    item.ctr = ctr;
    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.toJid, toJid);
    QCOMPARE(message.roomJid, roomJid);
    QCOMPARE(message.peerJid, peerJid);
    QCOMPARE(message.isAgentSession, agent);
    QCOMPARE(message.sessionId, sid);
    // A bare sender name is completed with the server's domain, and an absent one stays empty
    // instead of becoming a lone domain. roamedFields shows that a full jid is left alone.
    QCOMPARE(message.fromJid, ctr.isEmpty() ? QString() : ctr + QStringLiteral("@im.example.invalid"));
}

void MessageConversionTest::roamedFields()
{
    ServerMessageData item;
    item.tp = QStringLiteral("2");
    item.sid = QStringLiteral("of123");
    item.ctr = QStringLiteral("bob@im.example.invalid");
    item.ctrRsc = QStringLiteral("mobile");
    item.ctrNn = QStringLiteral("Bobby");
    item.mid = QStringLiteral("m9");
    // Larger than 32 bits can hold, so a conversion through int would change the digits.
    item.seq = 1234567890123LL;
    item.ats = QStringLiteral("_all");
    item.bar = true;
    // Just the lower 32 bits count as the archive count: (5 << 32) + 17 must give 17.
    item.arc = (qint64(5) << 32) + 17;
    item.tid = QStringLiteral("T1");
    item.tn = QStringLiteral("Topic");
    // Built in local time and passed on as milliseconds since the epoch. The expected texts are
    // local as well, so the result does not depend on the machine's time zone.
    const QDateTime sent(QDate(2024, 1, 2), QTime(3, 4, 5, 678));
    item.ct = sent.toMSecsSinceEpoch();

    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.fromJid, QStringLiteral("bob@im.example.invalid"));
    QVERIFY(message.mobile);
    QCOMPARE(message.senderNickName, QStringLiteral("Bobby"));
    QCOMPARE(message.msgId, QStringLiteral("m9"));
    QCOMPARE(message.sequenceId, QStringLiteral("1234567890123"));
    QCOMPARE(message.atList, QStringLiteral("_all"));
    QVERIFY(message.burnAfterRead);
    QVERIFY(!message.noAutoReply);
    QCOMPARE(message.archiveCount, 17);
    QCOMPARE(message.tid, QStringLiteral("T1"));
    QCOMPARE(message.tn, QStringLiteral("Topic"));
    QCOMPARE(message.time, QStringLiteral("2024-01-02 03:04:05"));
    QCOMPARE(message.ztime, QStringLiteral("2024-01-02 03:04:05.678"));
    QCOMPARE(message.type, 0);
}

void MessageConversionTest::roamedDisplayType_data()
{
    QTest::addColumn<QString>("tp");
    QTest::addColumn<bool>("fw");
    QTest::addColumn<QString>("ctr");
    QTest::addColumn<int>("type");
    // Forwarding decides before tp does: the card is type 39 although tp 1 would otherwise give
    // plain text.
    QTest::newRow("forwarded card") << "1" << true << "bob" << 39;
    QTest::newRow("service message") << "3" << false << "bob" << 38;
    // A service message sent by the current user is shown as ordinary text, type 0, where the same
    // tp from bob gives 38.
    QTest::newRow("own service message") << "3" << false << "alice" << 0;
    QTest::newRow("room notice") << "105" << false << "" << 29;
    QTest::newRow("customer-service notice") << "203" << false << "" << 46;
    QTest::newRow("conference") << "302" << false << "" << 52;
    QTest::newRow("other system type") << "301" << false << "" << 0;
    QTest::newRow("150 has no display type") << "150" << false << "" << 0;
    QTest::newRow("text") << "1" << false << "bob" << 0;
}

void MessageConversionTest::roamedDisplayType()
{
    QFETCH(QString, tp);
    QFETCH(bool, fw);
    QFETCH(QString, ctr);
    QFETCH(int, type);
    ServerMessageData item;
    item.tp = tp;
    item.fw = fw;
    item.ctr = ctr;
    item.sid = QStringLiteral("alice_bob");
    // All optional parts are filled for every row, so a part copied for the wrong kind of message
    // shows up in the checks below.
    item.fm = 4;
    item.serviceBusiness.srvCode = QStringLiteral("S1");
    item.serviceBusiness.fold = true;
    item.mucNotice.code = tp;
    item.csNotice.agtId = QStringLiteral("AG");
    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.type, type);
    // Depends on tp and fw and not on the display type: the user's own service message has type 0
    // but still carries the service data.
    QCOMPARE(message.serviceBusiness.srvCode, (fw || tp == QLatin1String("3")) ? QStringLiteral("S1") : QString());
    QCOMPARE(message.serviceBusiness.forwardMode, fw ? 4 : 0);
    QCOMPARE(message.serviceAlertFolded, tp == QLatin1String("3"));
    QCOMPARE(message.mucNotice.code, type == 29 ? tp : QString());
    QCOMPARE(message.csNotice.agtId, type == 46 ? QStringLiteral("AG") : QString());
}

namespace {
// The recording parsers are free functions with no object of their own, so they note each call
// here for roamedParsersSeam to compare.
QStringList g_parsed;
ContentReadStatus recordServiceBody(ServiceBusinessData &service, const QString &body, int bodyKind)
{
    g_parsed << QStringLiteral("service %1 %2").arg(bodyKind).arg(body);
    service.title = QStringLiteral("parsed");
    // Reports success, and together with the title "parsed" this lets the test recognise a result
    // that came from this parser.
    return ContentReadStatus::Parsed;
}
void recordConference(VideoConferenceContent &conference, const QString &body)
{
    g_parsed << QStringLiteral("conference %1").arg(body);
    conference.rN = QStringLiteral("Room");
}
} // namespace

void MessageConversionTest::roamedParsersSeam()
{
    MessageBodyParsers::setServiceBodyParser(&recordServiceBody);
    MessageBodyParsers::setConferenceParser(&recordConference);
    // Starts from an empty list, because the final comparison expects the exact sequence of calls.
    g_parsed.clear();

    ServerMessageData item;
    item.sid = QStringLiteral("alice_bob");
    item.ctr = QStringLiteral("bob");
    item.bd = QStringLiteral("X");
    item.tp = QStringLiteral("3");
    item.subtp = 5;
    QCOMPARE(serverMessageToMessageData(item).serviceBusiness.title, QStringLiteral("parsed"));
    item.subtp = 2;   // no service body form
    QVERIFY(serverMessageToMessageData(item).serviceBusiness.title.isEmpty());
    item.ctr = QStringLiteral("alice");   // own service message: not parsed
    item.subtp = 0;
    QVERIFY(serverMessageToMessageData(item).serviceBusiness.title.isEmpty());
    // The sender is still alice here, so the result also shows that the exception for the user's
    // own service messages does not apply to forwarded ones.
    item.tp = QStringLiteral("1");
    item.fw = true;
    QCOMPARE(serverMessageToMessageData(item).serviceBusiness.title, QStringLiteral("parsed"));
    item.fw = false;
    item.tp = QStringLiteral("302");
    item.subtp = 51;
    QCOMPARE(serverMessageToMessageData(item).videoConference.rN, QStringLiteral("Room"));
    // Three entries for five conversions: the two with an empty title never reached the parser.
    // The extra parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(g_parsed, (QStringList {"service 5 X", "service 0 X", "conference X"}));

    MessageBodyParsers::setServiceBodyParser(nullptr);
    MessageBodyParsers::setConferenceParser(nullptr);
    // With no parser registered the conversion still completes and leaves the conference content
    // empty.
    QCOMPARE(serverMessageToMessageData(item).videoConference.rN, QString());
}

void MessageConversionTest::receipt_data()
{
    QTest::addColumn<int>("chatKind");
    QTest::addColumn<QString>("atList");
    QTest::addColumn<QString>("atSeqs");
    // atSeqs is filled when the message is in a room, chatKind 3, and the list contains "_all" or
    // the current user's name. Names are separated by commas and compared with regard to case.
    QTest::newRow("room, everyone") << 3 << "_all" << "42";
    QTest::newRow("room, me") << 3 << "bob,alice" << "42";
    QTest::newRow("room, others") << 3 << "bob" << "";
    QTest::newRow("one-to-one never") << 2 << "_all" << "";
    QTest::newRow("case matters") << 3 << "_ALL" << "";
}

void MessageConversionTest::receipt()
{
    QFETCH(int, chatKind);
    QFETCH(QString, atList);
    QFETCH(QString, atSeqs);
    MessageData message;
    message.chatKind = chatKind;
    message.atList = atList;
    message.sequenceId = QStringLiteral("42");
    message.sessionId = QStringLiteral("of123");
    const MessageReceiptData receipt = makeMessageReceipt(message, QStringLiteral("read"));
    QCOMPARE(receipt.sessionId, QStringLiteral("of123"));
    QCOMPARE(receipt.atSeqs, atSeqs);
    // The region holds the message's own sequence number in every row, whether or not anyone was
    // mentioned.
    QCOMPARE(receipt.seqRegion, QStringLiteral("42"));
    QCOMPARE(receipt.receiptType, QStringLiteral("read"));
}

void MessageConversionTest::sessionReceipts()
{
    const MessageReceiptData single = makeSessionReceipt(QStringLiteral("1-5"), kPeerJid, QStringLiteral("delete"));
    QCOMPARE(single.sessionId, QStringLiteral("alice_bob"));
    QCOMPARE(single.seqRegion, QStringLiteral("1-5"));
    QCOMPARE(single.receiptType, QStringLiteral("delete"));
    QVERIFY(single.atSeqs.isEmpty());

    const MessageReceiptData group = makeGroupSessionReceipt(
        QStringLiteral("8"), QStringLiteral("of123@c.im.example.invalid"), QStringLiteral("alice"), QStringLiteral("read"));
    // For a room the session id is the part of the jid before the "@". With alice passed as the
    // third argument the sequence "8" also becomes atSeqs, which a one-to-one receipt leaves
    // empty.
    QCOMPARE(group.sessionId, QStringLiteral("of123"));
    QCOMPARE(group.atSeqs, QStringLiteral("8"));
}

void MessageConversionTest::sortsSequences()
{
    // Includes a duplicate, which must be kept, and a value beyond 32 bits, which must not be cut
    // short. The list is sorted in place.
    QList<qint64> seqs {5, 1, 9000000000LL, 3, 3};
    sortSequenceNumbers(seqs);
    QCOMPARE(seqs, (QList<qint64> {1, 3, 3, 5, 9000000000LL}));
}

QTEST_MAIN(MessageConversionTest)
#include "tst_messageconversion.moc"
