/*
 * Feeds hand-written JSON bodies to the readers of chat records, join validations and roamed
 * messages, and compares the fields they fill in. A table-driven test is a pair of slots: the one
 * ending in _data declares columns and rows, and Qt Test runs its partner once per row, which
 * fetches the columns by the same names and types. Forwarded records hold JSON inside JSON, so two
 * helpers build the outer text around each nested body. Every test makes its own records, so no
 * state passes from one to another.
 */
#include "core/ChatRecordContent.h"
#include "core/JoinValidationContent.h"
#include "core/MessageBodyParsers.h"
#include "common/MessageConversion.h"
#include "core/ServerMessageData.h"
#include "core/VideoConferenceContent.h"

#include <QtTest>

// The content records that collect more than their keys: the picture file
// ids and previews of a forwarded chat record, the member lists of a join
// validation, and the conference body of a roamed message.
class StructuredContentTest : public QObject
{
    Q_OBJECT

private slots:
    void chatRecordPictureIds_data();
    void chatRecordPictureIds();
    void chatRecordEscapesTitleAndNickNames();
    void chatRecordNestedBodyOfWrongType_data();
    void chatRecordNestedBodyOfWrongType();
    void chatRecordReplacesEarlierContent();
    void previews_data();
    void previews();
    void previewsOfFirstFourOnly();
    void joinValidationMembers_data();
    void joinValidationMembers();
    void joinValidationSentence();
    void roamedConferenceBodyIsRead();
};

namespace {
// A sub-message element of "subMsgs" with the given kind and body.
QString sub(int kind, const QString &body)
{
    // Serialising through QJsonObject escapes the body as a string value, so even a broken body
    // such as {"fid": leaves the outer JSON valid.
    QJsonObject object {{"ctr", "bob@im"}, {"ctrNn", "Bob"}, {"subtp", kind}, {"ct", 1}, {"bd", body}};
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Elements are joined unescaped, so a caller can also pass ones that sub() cannot make, such as a
// bare string. An empty list gives "subMsgs":[].
QString chatRecord(const QStringList &subs)
{
    return "{\"tt\":\"T\",\"subMsgs\":[" + subs.join(',') + "]}";
}
} // namespace

void StructuredContentTest::chatRecordPictureIds_data()
{
    QTest::addColumn<QStringList>("subs");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("count");

    // The plain text gives no id, the picture gives F1 from "fid" and not a.jpg from "id", and the
    // last message gives F2 while its empty fid is skipped: two ids from three sub-messages.
    QTest::newRow("picture then text with two pictures, one without id")
        << QStringList {sub(1, "hello"), sub(3, R"({"id":"a.jpg","fid":"F1"})"),
                        sub(4, R"({"t":"x{@img}y{@img}","img":[{"fid":"F2"},{"fid":""}]})")}
        << QStringList {"F1", "F2"} << 3;
    QTest::newRow("picture without id") << QStringList {sub(3, R"({"id":"a.jpg"})")} << QStringList() << 1;
    // An unparsable nested body does not fail the record. Its sub-message still counts, and
    // reading goes on to F3.
    QTest::newRow("picture body that does not parse")
        << QStringList {sub(3, "{\"fid\":"), sub(3, R"({"fid":"F3"})")} << QStringList {"F3"} << 2;
    QTest::newRow("text with pictures without img") << QStringList {sub(4, R"({"t":"x"})")} << QStringList() << 1;
    QTest::newRow("ids of other kinds are not collected")
        << QStringList {sub(2, R"({"fid":"F4"})"), sub(22, R"({"fid":"F5"})")} << QStringList() << 2;
    // The fid is the JSON number 12 here, and it is accepted as the text "12" rather than rejected
    // as a wrong type.
    QTest::newRow("text file id kept as text") << QStringList {sub(3, R"({"fid":12})")} << QStringList {"12"} << 1;
    QTest::newRow("no sub-messages") << QStringList() << QStringList() << 0;
    // The 3000 opening brackets are never closed either, so this counts as a body that does not
    // parse: no id from it, and F6 is still collected.
    QTest::newRow("picture body nested too deep")
        << QStringList {sub(3, QString(3000, '[')), sub(3, R"({"fid":"F6"})")} << QStringList {"F6"} << 2;
}

void StructuredContentTest::chatRecordPictureIds()
{
    QFETCH(QStringList, subs);
    QFETCH(QStringList, ids);
    QFETCH(int, count);

    ChatRecordContent record;
    QVERIFY(record.fromJson(chatRecord(subs)));
    QCOMPARE(record.pictureIds, ids);
    QCOMPARE(record.subMessages.size(), count);
}

// Escaping happens inside fromJson, quotes included. Code that escapes these two fields again for
// HTML would turn &lt; into &amp;lt;.
void StructuredContentTest::chatRecordEscapesTitleAndNickNames()
{
    ChatRecordContent record;
    const QString body = QString::fromUtf8(
        R"({"tt":"<b>A & B</b>","subMsgs":[{"ctr":"<x>","ctrNn":"\"Bo\"","subtp":1,"ct":5,"bd":"<i>hi</i>"}]})");
    QVERIFY(record.fromJson(body));
    QCOMPARE(record.title, QStringLiteral("&lt;b&gt;A &amp; B&lt;/b&gt;"));
    const SubMessageData &first = record.subMessages.first();
    QCOMPARE(first.ctrNn, QStringLiteral("&quot;Bo&quot;"));
    // Sender JIDs and forwarded bodies stay as they are.
    QCOMPARE(first.ctr, QStringLiteral("<x>"));
    QCOMPARE(first.bd, QStringLiteral("<i>hi</i>"));
    QCOMPARE(first.ct, Q_INT64_C(5));
}

// Unlike a nested body that does not parse, which is tolerated, a value of the wrong JSON type at
// either level rejects the whole record.
void StructuredContentTest::chatRecordNestedBodyOfWrongType_data()
{
    QTest::addColumn<QString>("body");

    QTest::newRow("picture body is an array") << chatRecord({sub(3, R"([{"fid":"F"}])")});
    QTest::newRow("picture id is an object") << chatRecord({sub(3, R"({"fid":{}})")});
    QTest::newRow("picture list element is a number") << chatRecord({sub(4, R"({"img":[1]})")});
    QTest::newRow("sub-kind is a text") << chatRecord({R"({"subtp":"3"})"});
    // 4294967299 is 2^32 + 3, so cutting it to 32 bits would give 3 and pass the message off as a
    // picture. It has to be refused instead.
    QTest::newRow("sub-kind beyond 32 bits") << chatRecord({R"({"subtp":4294967299})"});
    QTest::newRow("sub-message is a text") << chatRecord({R"("hello")"});
    // Written out by hand because chatRecord() can only produce an array here.
    QTest::newRow("sub-messages are an object") << QString::fromUtf8(R"({"subMsgs":{"a":1}})");
}

void StructuredContentTest::chatRecordNestedBodyOfWrongType()
{
    QFETCH(QString, body);

    ChatRecordContent record;
    // A title set beforehand shows that a failed read leaves the record untouched, with no
    // half-filled lists.
    record.title = QStringLiteral("kept");
    // Starts at the opposite value, so the comparison below passes only if fromJson really writes
    // the status.
    ContentReadStatus status = ContentReadStatus::Parsed;
    QVERIFY(!record.fromJson(body, &status));
    QCOMPARE(status, ContentReadStatus::WrongType);
    QCOMPARE(record.title, QStringLiteral("kept"));
    QVERIFY(record.subMessages.isEmpty());
    QVERIFY(record.pictureIds.isEmpty());
}

// Reading twice into one record must replace the lists, not append: after the second read F1 is
// gone and one sub-message is left instead of three.
void StructuredContentTest::chatRecordReplacesEarlierContent()
{
    ChatRecordContent record;
    QVERIFY(record.fromJson(chatRecord({sub(3, R"({"fid":"F1"})"), sub(1, "x")})));
    QVERIFY(record.fromJson(chatRecord({sub(3, R"({"fid":"F2"})")})));
    QCOMPARE(record.pictureIds, QStringList {"F2"});
    QCOMPARE(record.subMessages.size(), 1);
}

void StructuredContentTest::previews_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("preview");

    // The {@img} mark is a placeholder only in kind 4; in plain text it is ordinary text and
    // stays.
    QTest::newRow("plain text") << 1 << "hello {@img}" << "hello {@img}";
    QTest::newRow("rich text") << 2 << R"({"t":"styled","fs":"12"})" << "styled";
    QTest::newRow("rich text that does not parse") << 2 << "styled" << "";
    QTest::newRow("rich text of wrong type") << 2 << R"({"t":[1]})" << "";
    QTest::newRow("picture") << 3 << R"({"fid":"F"})" << "[图片]";
    // Each mark in "t" becomes the label, even though "img" is empty, so the replacement does not
    // depend on the picture list.
    QTest::newRow("text with pictures") << 4 << R"({"t":"a{@img}b{@img}","img":[]})" << "a[图片]b[图片]";
    QTest::newRow("text with pictures that does not parse") << 4 << "a{@img}" << "";
    // A kind without a rule of its own shows its raw body as the preview.
    QTest::newRow("other kind") << 22 << R"({"id":"f","n":"x.doc"})" << R"({"id":"f","n":"x.doc"})";
}

void StructuredContentTest::previews()
{
    QFETCH(int, kind);
    QFETCH(QString, body);
    QFETCH(QString, preview);

    ChatRecordContent record;
    SubMessageData message;
    message.subtp = kind;
    message.bd = body;
    record.subMessages << message;
    const QList<SubMessageData> previews = record.buildPreviews();
    QCOMPARE(previews.size(), 1);
    // QString equality treats null and empty as the same, so the rows expecting "" also accept a
    // preview that was never set.
    QCOMPARE(previews.first().preview, preview);
    QCOMPARE(previews.first().bd, body);
    // The record's own sub-messages keep no preview.
    QCOMPARE(record.subMessages.first().preview, QString());
}

// Six messages with bodies "0" to "5" must give previews of the first four, in order. Shorter
// records give as many previews as they have messages, and an empty one gives none.
void StructuredContentTest::previewsOfFirstFourOnly()
{
    ChatRecordContent record;
    for (int i = 0; i < 6; ++i) {
        SubMessageData message;
        message.subtp = 1;
        message.bd = QString::number(i);
        record.subMessages << message;
    }
    QStringList texts;
    for (const SubMessageData &preview : record.buildPreviews())
        texts << preview.preview;
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    QCOMPARE(texts, (QStringList {"0", "1", "2", "3"}));
    record.subMessages = record.subMessages.mid(0, 2);
    QCOMPARE(record.buildPreviews().size(), 2);
    QVERIFY(ChatRecordContent().buildPreviews().isEmpty());
}

void StructuredContentTest::joinValidationMembers_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<int>("count");

    // Names are joined with the ideographic comma U+3001 and ids with a plain comma, and each name
    // is HTML-escaped.
    QTest::newRow("two members, name escaped")
        << R"([{"id":"u1","n":"A"},{"id":"u2","n":"B<"}])" << QStringLiteral("A\u3001B&lt;") << "u1,u2" << 2;
    // A nameless member after the first still adds a separator, giving two in a row, whereas a
    // nameless first member leaves none in front. Names therefore cannot be matched to ids by
    // position.
    QTest::newRow("middle member without name")
        << R"([{"id":"u1","n":"A"},{"id":"u2"},{"id":"u3","n":"C"}])" << QStringLiteral("A\u3001\u3001C")
        << "u1,u2,u3" << 3;
    QTest::newRow("first member without name")
        << R"([{"id":"u1"},{"id":"u2","n":"B"}])" << QStringLiteral("B") << "u1,u2" << 2;
    // A null element still counts as a member but adds neither a name nor an id, nor a leading
    // comma.
    QTest::newRow("null member") << R"([null,{"id":"u2","n":"B"}])" << QStringLiteral("B") << "u2" << 2;
    QTest::newRow("no members") << "[]" << QString() << QString() << 0;
    QTest::newRow("members absent") << QString() << QString() << QString() << 0;
}

void StructuredContentTest::joinValidationMembers()
{
    QFETCH(QString, members);
    QFETCH(QString, names);
    QFETCH(QString, ids);
    QFETCH(int, count);

    JoinValidationContent content;
    // An empty column value stands for a body without the "us" key, which must read the same as an
    // empty array.
    const QString body = members.isEmpty() ? QString::fromUtf8(R"({"s":"x"})")
                                           : QString::fromUtf8(R"({"s":"x","us":%1})").arg(members);
    QVERIFY(content.fromJson(body));
    QCOMPARE(content.usNames, names);
    QCOMPARE(content.usIds, ids);
    QCOMPARE(content.us.size(), count);
}

void StructuredContentTest::joinValidationSentence()
{
    JoinValidationContent content;
    const QString body = QString::fromUtf8(R"({"s":"Dan&Co","rn":"<Team>","info":"\"hi\"","us":[{"n":"Eve"}]})");
    QVERIFY(content.fromJson(body));
    QCOMPARE(content.s, QStringLiteral("Dan&amp;Co"));
    QCOMPARE(content.rn, QStringLiteral("&lt;Team&gt;"));
    QCOMPARE(content.info, QStringLiteral("&quot;hi&quot;"));
    // Without a translation catalogue the keys show as themselves.
    QCOMPARE(content.validationSentence(), QStringLiteral("Dan&amp;CovaliteWentInviteEvevaliteJoinMuc&lt;Team&gt;"));
}

void StructuredContentTest::roamedConferenceBodyIsRead()
{
    ServerMessageData item;
    item.sid = QStringLiteral("alice_bob");
    item.ctr = QStringLiteral("bob");
    item.tp = QStringLiteral("302");
    item.subtp = 51;
    item.bd = QString::fromUtf8(R"({"rId":"r1","rN":"Weekly","s":"open","r":"x"})");
    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.videoConference.rId, QStringLiteral("r1"));
    QCOMPARE(message.videoConference.rN, QStringLiteral("Weekly"));
    QCOMPARE(message.videoConference.s, QStringLiteral("open"));
    QCOMPARE(message.videoConference.r, QStringLiteral("x"));

    // With rId an object, the valid rN is not taken over either: the conference body is read whole
    // or not at all. The empty field is how the test sees the failure.
    item.bd = QString::fromUtf8(R"({"rId":{},"rN":"Weekly"})");
    QCOMPARE(serverMessageToMessageData(item).videoConference.rN, QString());
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include below
// is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(StructuredContentTest)
#include "tst_structuredcontent.moc"
