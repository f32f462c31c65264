/*
 * Tests ContentJsonReader, which converts members of a parsed JSON value, and the parser in front
 * of it, ContentJson::parse(). A reader does not report errors from its conversion calls: it
 * returns an empty value and remembers the failure, which ok() and failedAt() give afterwards. The
 * slots therefore read first and ask later. Readers for array elements and nested values pass
 * their failures up to the parent, with a path to the spot.
 */
#include "core/ContentJson.h"
#include "core/ContentJsonReader.h"

#include <json/json.h>

#include <QtTest>

#include <functional>

// The checked conversions of content bodies: the JSON library's results
// where it converts, a failed read (never an exception) where it refuses.
class ContentJsonReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void elements_data();
    void elements();
    void rootMustBeObjectOrNull_data();
    void rootMustBeObjectOrNull();
    void firstFailureIsKept();
    void nestedFailureCountsForParent();
    void parseTakesCommentsAndRefusesCutText_data();
    void parseTakesCommentsAndRefusesCutText();
};

namespace {
using Conversion = std::function<QString(ContentJsonReader &)>;

// Takes int results as well, which widen without loss, so one helper serves the 32-bit and 64-bit
// conversions.
QString number(qint64 value)
{
    return QString::number(value);
}

// Maps the name in a data row to a call on the member "v". Each result becomes text, so that a
// single table of strings can cover conversions with different return types.
const QMap<QString, Conversion> &conversions()
{
    static const QMap<QString, Conversion> table {
        {"text", [](ContentJsonReader &r) { return r.text("v"); }},
        {"escaped", [](ContentJsonReader &r) { return r.escapedText("v"); }},
        {"int64", [](ContentJsonReader &r) { return number(r.int64("v")); }},
        {"exact", [](ContentJsonReader &r) { return number(r.exactInt64("v")); }},
        {"low32", [](ContentJsonReader &r) { return number(r.lowInt32("v")); }},
        {"int", [](ContentJsonReader &r) { return number(r.integer("v")); }},
        {"real", [](ContentJsonReader &r) { return QString::number(r.real("v"), 'g', 17); }},
        {"flag", [](ContentJsonReader &r) { return QString(r.flag("v") ? "true" : "false"); }},
    };
    return table;
}

Json::Value parsed(const QString &json)
{
    Json::Value root;
    // A body that does not parse is a mistake in the test, so the run ends here and does not go on
    // with an empty value.
    if (!ContentJson::parse(json, root))
        qFatal("test body does not parse: %s", qPrintable(json));
    return root;
}
} // namespace

void ContentJsonReaderTest::conversion_data()
{
    QTest::addColumn<QString>("conversion");
    QTest::addColumn<QString>("value");   // the member as JSON; empty: absent
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("ok");

    const struct {
        // An empty value means that the member is absent, which reads the same as null: empty
        // text, 0 or false, without a failure.
        const char *conversion, *value, *expected;
        bool ok;
    } rows[] = {
        {"text", "\"abc\"", "abc", true},
        {"text", "\"\\u4e2d\\u6587\"", "中文", true},
        {"text", "12", "12", true},
        {"text", "-3", "-3", true},
        {"text", "18446744073709551615", "18446744073709551615", true},
        {"text", "1.5", "1.5", true},
        {"text", "true", "true", true},
        {"text", "false", "false", true},
        {"text", "null", "", true},
        {"text", "", "", true},
        {"text", "[1]", "", false},
        {"text", "{}", "", false},
        {"escaped", "\"<b a=\\\"1\\\">&</b>\"", "&lt;b a=&quot;1&quot;&gt;&amp;&lt;/b&gt;", true},
        {"escaped", "[]", "", false},
        {"int64", "12", "12", true},
        {"int64", "-5", "-5", true},
        {"int64", "12.0", "12", true},
        {"int64", "12.9", "12", true},
        {"int64", "true", "1", true},
        {"int64", "false", "0", true},
        {"int64", "null", "0", true},
        {"int64", "", "0", true},
        {"int64", "9223372036854775807", "9223372036854775807", true},
        {"int64", "-9223372036854775808", "-9223372036854775808", true},
        {"int64", "18446744073709551615", "0", false},
        {"int64", "9223372036854775808.0", "0", false},
        {"int64", "1e300", "0", false},
        {"int64", "\"12\"", "0", false},
        {"int64", "[]", "0", false},
        {"int64", "{}", "0", false},
        {"exact", "12", "12", true},
        {"exact", "12.0", "12", true},
        {"exact", "12.5", "0", true},
        {"exact", "\"12\"", "0", true},
        {"exact", "true", "0", true},
        {"exact", "18446744073709551615", "0", true},
        {"exact", "{\"a\":1}", "0", true},
        {"low32", "4294967297", "1", true},
        {"low32", "4294967296", "0", true},
        {"low32", "2147483648", "-2147483648", true},
        {"low32", "-1", "-1", true},
        {"low32", "\"1\"", "0", false},
        {"int", "2147483647", "2147483647", true},
        {"int", "-2147483648", "-2147483648", true},
        {"int", "2147483648", "0", false},
        {"int", "-2147483649", "0", false},
        {"int", "3.7", "3", true},
        {"int", "1e10", "0", false},
        {"int", "true", "1", true},
        {"int", "\"1\"", "0", false},
        {"real", "1.5", "1.5", true},
        {"real", "2", "2", true},
        {"real", "-0.25", "-0.25", true},
        {"real", "true", "1", true},
        {"real", "null", "0", true},
        {"real", "\"1.5\"", "0", false},
        {"real", "[1.5]", "0", false},
        {"flag", "true", "true", true},
        {"flag", "false", "false", true},
        {"flag", "0", "false", true},
        {"flag", "2", "true", true},
        {"flag", "0.0", "false", true},
        {"flag", "0.5", "true", true},
        {"flag", "null", "false", true},
        {"flag", "\"true\"", "false", false},
        {"flag", "[]", "false", false},
    };
    // The absent member has an empty value text, so the row name spells it out.
    for (const auto &row : rows)
        QTest::addRow("%s %s", row.conversion, *row.value ? row.value : "(absent)")
            << row.conversion << row.value << row.expected << row.ok;
}

void ContentJsonReaderTest::conversion()
{
    QFETCH(QString, conversion);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QFETCH(bool, ok);

    // Wraps the value as {"v":value}, or uses an empty object for the absent case.
    const Json::Value root = parsed(value.isEmpty() ? QStringLiteral("{}") : "{\"v\":" + value + "}");
    ContentJsonReader reader(root);
    // The conversion has to run before ok() and failedAt() are asked, as the failure is recorded
    // during the call. An unknown name would give an empty function, and calling that throws.
    QCOMPARE(conversions().value(conversion)(reader), expected);
    QCOMPARE(reader.ok(), ok);
    QCOMPARE(reader.failedAt(), ok ? QString() : QStringLiteral("v"));
}

void ContentJsonReaderTest::elements_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QString>("failedAt");

    QTest::newRow("absent") << QString() << 0 << QStringList() << QString();
    QTest::newRow("null") << "null" << 0 << QStringList() << QString();
    // A text, number or flag in place of the array counts as an empty list and not as a failure.
    QTest::newRow("text") << "\"x\"" << 0 << QStringList() << QString();
    QTest::newRow("number") << "5" << 0 << QStringList() << QString();
    QTest::newRow("flag") << "true" << 0 << QStringList() << QString();
    QTest::newRow("empty object") << "{}" << 0 << QStringList() << QString();
    // An object with members fails, while the empty object above passes as an empty list.
    QTest::newRow("object") << "{\"id\":\"a\"}" << 0 << QStringList() << "img";
    QTest::newRow("empty array") << "[]" << 0 << QStringList() << QString();
    // A null element still counts and reads as an empty one. The number 7 converts to text like
    // any other member.
    QTest::newRow("objects and null") << "[{\"id\":\"a\"},null,{\"id\":7}]" << 3
                                      << QStringList {"a", "", "7"} << QString();
    // The unreadable element keeps its place in the list, so the count is 2, and the path gives
    // its index counted from zero.
    QTest::newRow("number element") << "[{\"id\":\"a\"},1]" << 2 << QStringList {"a", ""} << "img[1]";
    QTest::newRow("array element") << "[[]]" << 1 << QStringList {""} << "img[0]";
    QTest::newRow("text element") << "[\"x\"]" << 1 << QStringList {""} << "img[0]";
    // The array is fine here and the failure arises in the element's member, so the path grows by
    // ".id".
    QTest::newRow("member of wrong type") << "[{\"id\":{}}]" << 1 << QStringList {""} << "img[0].id";
}

void ContentJsonReaderTest::elements()
{
    QFETCH(QString, value);
    QFETCH(int, count);
    QFETCH(QStringList, ids);
    QFETCH(QString, failedAt);

    const Json::Value root = parsed(value.isEmpty() ? QStringLiteral("{}") : "{\"img\":" + value + "}");
    ContentJsonReader reader(root);
    std::vector<ContentJsonReader> elements = reader.elements("img");
    QCOMPARE(int(elements.size()), count);
    QStringList read;
    // Reading the elements can itself cause a failure, so the parent reader is checked only after
    // this loop.
    for (ContentJsonReader &element : elements)
        read << element.text("id");
    QCOMPARE(read, ids);
    QCOMPARE(reader.ok(), failedAt.isEmpty());
    QCOMPARE(reader.failedAt(), failedAt);
}

void ContentJsonReaderTest::rootMustBeObjectOrNull_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("ok");

    QTest::newRow("object") << "{\"t\":\"x\"}" << true;
    QTest::newRow("null") << "null" << true;
    QTest::newRow("array") << "[{\"t\":\"x\"}]" << false;
    QTest::newRow("number") << "12" << false;
    QTest::newRow("text") << "\"t\"" << false;
}

void ContentJsonReaderTest::rootMustBeObjectOrNull()
{
    QFETCH(QString, json);
    QFETCH(bool, ok);

    const Json::Value root = parsed(json);
    ContentJsonReader reader(root);
    // A read is made before the check. With an unsuitable root, the path is "(root)" and not the
    // name of the member asked for.
    reader.text("t");
    QCOMPARE(reader.ok(), ok);
    QCOMPARE(reader.failedAt(), ok ? QString() : QStringLiteral("(root)"));
}

void ContentJsonReaderTest::firstFailureIsKept()
{
    // "a" and "b" both have a type that the calls below refuse, while "c" is a valid number.
    const Json::Value root = parsed(QStringLiteral("{\"a\":[],\"b\":\"x\",\"c\":5}"));
    ContentJsonReader reader(root);
    QCOMPARE(reader.text("a"), QString());
    // This read would fail by itself too, but the path must stay at "a", the first failure.
    QCOMPARE(reader.int64("b"), 0);
    // After a failure every member reads as empty.
    QCOMPARE(reader.int64("c"), 0);
    QCOMPARE(reader.failedAt(), QStringLiteral("a"));
}

void ContentJsonReaderTest::nestedFailureCountsForParent()
{
    const Json::Value root = parsed(QStringLiteral("{\"bd\":\"x\"}"));
    // A separately parsed value, as when the text of a member is JSON itself.
    const Json::Value inner = parsed(QStringLiteral("{\"fid\":[1]}"));
    ContentJsonReader reader(root);
    QCOMPARE(reader.text("bd"), QStringLiteral("x"));
    // The second argument is the path under which failures appear in the parent, so a failure at
    // "fid" is reported as "bd.fid".
    ContentJsonReader nested = reader.nested(inner, QStringLiteral("bd"));
    nested.text("fid");
    QVERIFY(!reader.ok());
    QCOMPARE(reader.failedAt(), QStringLiteral("bd.fid"));
}

void ContentJsonReaderTest::parseTakesCommentsAndRefusesCutText_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("parses");

    QTest::newRow("object") << "{\"t\":\"x\"}" << true;
    // Comments are accepted before and after the value, although strict JSON has none.
    QTest::newRow("comment") << "{\"t\":\"x\"} // note" << true;
    QTest::newRow("block comment") << "/* a */{\"t\":\"x\"}" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("plain text") << "hello" << false;
    QTest::newRow("cut object") << "{\"t\":\"x" << false;
    QTest::newRow("cut after key") << "{\"t\":" << false;
    QTest::newRow("trailing comma") << "{\"t\":\"x\",}" << false;
    QTest::newRow("single quotes") << "{'t':'x'}" << false;
    // Deep nesting must be refused by a false result, not by an exception. 200 levels, closed
    // properly, still have to parse.
    QTest::newRow("nested too deep") << QString(5000, '[') << false;
    QTest::newRow("object nested too deep") << QString("{\"a\":").repeated(2000) << false;
    QTest::newRow("nested deep but within reach") << QString(200, '[') + QString(200, ']') << true;
}

void ContentJsonReaderTest::parseTakesCommentsAndRefusesCutText()
{
    QFETCH(QString, json);
    QFETCH(bool, parses);

    // Starts with a member of its own, to show that a refused text leaves the caller's value
    // untouched.
    Json::Value root(Json::objectValue);
    root["kept"] = 1;
    QCOMPARE(ContentJson::parse(json, root), parses);
    // Checked only after a failure, since a successful parse replaces the value and "kept" with
    // it.
    if (!parses)
        QCOMPARE(root["kept"].asInt(), 1);
}

QTEST_GUILESS_MAIN(ContentJsonReaderTest)
#include "tst_contentjsonreader.moc"
