/*
 * Feeds service message bodies, as JSON and as XML, to ServiceBodyReader and compares the
 * resulting ServiceBusinessData with expected fields. Most cases are table rows: a body goes in,
 * compareFields() looks only at the fields the row names, and the returned status is checked where
 * it matters. Records often start from envelopePart(), so the tests also see which envelope values
 * survive the read. Other cases go one step further out, through serverMessageToMessageData(), or
 * check ServiceCardSafety::safeBody(), which gives the body kept for display. The login user's
 * company code is set once for the whole run, since the wording of the virtual-team notices
 * depends on it.
 */
#include "common/HtmlSanitizer.h"
#include "common/LoginUserInfo.h"
#include "content/ServiceBodyReader.h"
#include "content/ServiceCardSafety.h"
#include "common/MessageConversion.h"
#include "core/MessageData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "tests/support/TestContext.h"

#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The notice rows write "C1" literally in their cc and ccc members. Changing this constant alone
// would turn every own-company row into an other-company one.
const QString kMyCompany = QStringLiteral("C1");

// A record as an envelope leaves it before the body is read.
ServiceBusinessData envelopePart()
{
    ServiceBusinessData service;
    service.srvCode = QStringLiteral("SC1");
    service.title = QStringLiteral("envelope title");
    // Set to true so that a row can tell whether the reader left the flag alone, as for text, or
    // cleared it, as for the virtual-team notices.
    service.fold = true;
    return service;
}

// The fields a case checks, by name.
QString fieldText(const ServiceBusinessData &s, const QString &name)
{
    // Maps names to pointers to members, so a row can list its fields as plain text. A new QString
    // field that a row wants to check needs an entry here.
    static const QMap<QString, QString ServiceBusinessData::*> texts {
        {"type", &ServiceBusinessData::type},     {"title", &ServiceBusinessData::title},
        {"content", &ServiceBusinessData::content}, {"img", &ServiceBusinessData::img},
        {"label", &ServiceBusinessData::label},   {"hlink", &ServiceBusinessData::hlink},
        {"atText", &ServiceBusinessData::atText}, {"fileName", &ServiceBusinessData::fileName},
        {"objectId", &ServiceBusinessData::objectId}, {"vti", &ServiceBusinessData::vti},
        {"cr", &ServiceBusinessData::cr},         {"ccc", &ServiceBusinessData::ccc},
        {"ccn", &ServiceBusinessData::ccn},       {"rId", &ServiceBusinessData::rId},
        {"srvCode", &ServiceBusinessData::srvCode},
    };
    // The next three fields are not QStrings and cannot be in the table, so they are turned into
    // text before the lookup.
    if (name == QLatin1String("duration"))
        return QString::number(s.duration);
    if (name == QLatin1String("fold"))
        return s.fold ? QStringLiteral("true") : QStringLiteral("false");
    if (name == QLatin1String("items"))
        return QString::number(s.items.size());
    // The name must be in the table or among the three handled above. For an unknown key value()
    // returns a null member pointer, which must not be applied to the record.
    return s.*texts.value(name);
}

// Compares only the fields named in the expected map; a field that is not listed may hold
// anything. QFAIL returns from this helper alone, so the calling test goes on with the failure
// already recorded.
void compareFields(const ServiceBusinessData &service, const QVariantMap &expected)
{
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        const QString actual = fieldText(service, it.key());
        // Expected values are compared as text, so numbers and flags are written as "7" or "true"
        // in the rows.
        if (actual != it.value().toString())
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\" != \"%3\"").arg(it.key(), actual, it.value().toString())));
    }
}

using Fields = QVariantMap;

} // namespace

Q_DECLARE_METATYPE(ContentReadStatus)

class ServiceBodyReaderTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void json_data();
    void json();
    void jsonArticles();
    void malformedJson_data();
    void malformedJson();
    void xml_data();
    void xml();
    void xmlArticles();
    void bodyDispatch();
    void roamedItem_data();
    void roamedItem();
    void hostileArticles_data();
    void hostileArticles();
    void strictBodies_data();
    void strictBodies();
    void safeBodies_data();
    void safeBodies();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void ServiceBodyReaderTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    // The notices compare company codes from the body with this one to choose between own-company
    // and other-company wording.
    m_context->loginUser()->setCompanyCode(kMyCompany);
}

void ServiceBodyReaderTest::cleanupTestCase()
{
    m_context.reset();
}

void ServiceBodyReaderTest::json_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<Fields>("expected");

    // Two spaces in a row become two &nbsp;, while a line feed gets a <br/> in front and is itself
    // kept. Single spaces stay as they are, as the next row shows.
    QTest::newRow("text: spaces and line feed")
        << QString::fromUtf8(R"({"tp":1,"t":"T","c":"a  b\nc","at":"{{@all|all}}"})")
        << Fields {{"type", "1"}, {"title", "T"}, {"content", "a&nbsp;&nbsp;b<br/>\nc"}, {"atText", "{{@all|all}}"},
                   {"fold", "true"}};
    QTest::newRow("text: web address becomes a link")
        << QString::fromUtf8(R"({"tp":"1","c":"see http://a.example/x"})")
        << Fields {{"content", "see <a onfocus='this.blur()' href='web://urllink//http://a.example/x' "
                               "target='_blank' >http://a.example/x</a>"}};
    // Peer markup is kept only as far as the allow-list keeps it.
    QTest::newRow("text: peer markup is sanitised")
        << QString::fromUtf8(R"({"tp":1,"c":"<img src=x onerror='a()'>"})")
        << Fields {{"content", "<img src=\"\"/>"}};
    // Links go into the text, never into a picture's source; the remote
    // source itself is gone.
    QTest::newRow("text: link next to a picture")
        << QString::fromUtf8(R"({"tp":"1","c":"<img src=\"http://a.com/x.png\"> www.b.cn"})")
        << Fields {{"content", "<img src=\"\"/> <a onfocus='this.blur()' href='web://urllink//www.b.cn' "
                               "target='_blank' >www.b.cn</a>"}};
    // The style value has an unclosed quote and a line feed ahead of a remote picture address. The
    // whole attribute goes, while the element and its text stay.
    QTest::newRow("text: loading style")
        << QString::fromUtf8(R"({"tp":"1","c":"<span style=\"font-family:'x\n;background-image:url(http://a.com/)\">t</span>"})")
        << Fields {{"content", "<span>t</span>"}};
    // Without an items member a card simply has no articles. The short keys hlk and lb end up in
    // hlink and label.
    QTest::newRow("card")
        << QString::fromUtf8(R"({"tp":"2","t":"T","c":"C","img":"I","hlk":"H","plk":"P","mlk":"M","lb":"L"})")
        << Fields {{"type", "2"}, {"title", "T"}, {"img", "I"}, {"hlink", "H"}, {"label", "L"}, {"items", "0"}};
    // A voice body does not read t, so the title from the envelope is still there afterwards.
    QTest::newRow("voice") << QString::fromUtf8(R"({"tp":3,"fn":"v.amr","obj":"OB","du":7,"t":"ignored"})")
                           << Fields {{"type", "3"}, {"fileName", "v.amr"}, {"objectId", "OB"}, {"duration", "7"},
                                      {"title", "envelope title"}};
    QTest::newRow("four-field notice") << QString::fromUtf8(R"({"tp":11,"rId":"R1","s":"S","ak":"A","r":"X"})")
                                       << Fields {{"type", "11"}, {"rId", "R1"}};
    // For a type such as 9 the reader takes the type and the at text and nothing else: t does not
    // replace the envelope title and c is not read.
    QTest::newRow("type outside the table reads tp and at only")
        << QString::fromUtf8(R"({"tp":9,"t":"T","c":"C","at":"A"})")
        << Fields {{"type", "9"}, {"title", "envelope title"}, {"content", ""}, {"atText", "A"}};
    // A tp that is not a whole number is treated as missing and not as an error. The type stays
    // empty, and with no type the title is not read. A wrong kind in a member like t or c fails
    // the read instead, see malformedJson_data().
    QTest::newRow("tp of another kind is ignored") << QString::fromUtf8(R"({"tp":2.5,"at":7,"t":"T"})")
                                                   << Fields {{"type", ""}, {"atText", ""}, {"title", "envelope title"}};
    // 1.0 is a real in the JSON but has a whole value, so it gives type "1" and not "1.0".
    QTest::newRow("integral real tp") << QString::fromUtf8(R"({"tp":1.0,"t":"T"})") << Fields {{"type", "1"}, {"title", "T"}};
    // A body that is no JSON becomes a text message of type 1, with the same treatment of spaces
    // and line feeds as the c member of a text body.
    QTest::newRow("not JSON: plain text") << QStringLiteral("hello  world\nbye")
                                          << Fields {{"type", "1"}, {"content", "hello&nbsp;&nbsp;world<br/>\nbye"},
                                                     {"title", "envelope title"}};

    // Virtual-team notices (the user's company is C1).
    QTest::newRow("20 own company applies")
        << QString::fromUtf8(R"({"tp":20,"cr":"Cr","vtn":"Team","vti":"V1","ccc":"C1","cec":""})")
        << Fields {{"title", "虚拟团队申请"}, {"content", "Cr申请创建Team。"}, {"vti", "V1^C1"}, {"hlink", "V1^C1"},
                   {"fold", "false"}};
    // A non-empty cec goes in parentheses after the applicant's name: "Cr" and "E7" give "Cr(E7)".
    // In the row above it is empty, and the parentheses are left out too.
    QTest::newRow("20 own company applies with code")
        << QString::fromUtf8(R"({"tp":20,"cr":"Cr","vtn":"Team","vti":"V1","ccc":"C1","cec":"E7"})")
        << Fields {{"title", "虚拟团队申请"}, {"content", "Cr(E7)申请创建Team。"}};
    // ccc is C9 and not the user's C1, so the same type reads as an invitation and names the other
    // company. The link joins vti and ccc with a caret, giving "V1^C9".
    QTest::newRow("20 other company invites")
        << QString::fromUtf8(R"({"tp":20,"cr":"Cr","ccn":"Acme","nn":"Nick","vtn":"Team","vti":"V1","ccc":"C9"})")
        << Fields {{"title", "虚拟团队邀请"}, {"content", "Acme的Cr邀请您企业的Nick加入Team。"}, {"hlink", "V1^C9"}};
    // The title is emptied and not left alone: the record came in with "envelope title".
    QTest::newRow("21 own company") << QString::fromUtf8(R"({"tp":21,"vtn":"Team","ccc":"C1"})")
                                    << Fields {{"title", ""}, {"content", "您创建Team的申请已经被本企业管理员拒绝。"}};
    QTest::newRow("21 other company") << QString::fromUtf8(R"({"tp":21,"vtn":"Team","ccc":"C9","cn":"Acme","nn":"Nick"})")
                                      << Fields {{"content", "您邀请Acme的Nick加入Team的申请已经被该企业管理员拒绝。"}};
    QTest::newRow("22") << QString::fromUtf8(R"({"tp":22,"vtn":"T","cn":"A","nn":"N"})")
                        << Fields {{"content", "您邀请A的N加入T的申请已经被该企业管理员拒绝。虚拟团队必须由2个企业以上组成，T创建失败！"}};
    // Type 23 has three wordings chosen by two codes. With cc and ccc both C1 the user's own team
    // was approved; with cc C1 and ccc C9 another company invited the user; with cc C9 the other
    // company approved the user's invitation. The next two rows cover the latter cases.
    QTest::newRow("23 own company creates") << QString::fromUtf8(R"({"tp":23,"vtn":"T","cc":"C1","ccc":"C1"})")
                                            << Fields {{"content", "您创建T的申请已经被本企业管理员审核通过。"}};
    QTest::newRow("23 invited into") << QString::fromUtf8(R"({"tp":23,"vtn":"T","cc":"C1","ccc":"C9","ccn":"Acme","cr":"Cr"})")
                                     << Fields {{"content", "Acme的Cr邀请您加入T的申请已经被本企业管理员审核通过，快去通讯录-虚拟团队看看吧。"}};
    QTest::newRow("23 other company approves") << QString::fromUtf8(R"({"tp":23,"vtn":"T","cc":"C9","cn":"A","nn":"N"})")
                                               << Fields {{"content", "您邀请A的N加入T的申请已经被该企业管理员审核通过。"}};
    // Here nn, cc and cn describe the inviter, so they land in cr, ccc and ccn, and the link
    // "V2^C1" takes its second half from cc. As cc is the user's own company, the text leaves out
    // the company name "Own"; the next row, with C9, puts "Acme" in front.
    QTest::newRow("24 reads the inviter under member keys")
        << QString::fromUtf8(R"({"tp":24,"nn":"Cr","cc":"C1","cn":"Own","vtn":"T","vti":"V2","cec":"E"})")
        << Fields {{"title", "虚拟团队邀请"}, {"cr", "Cr"}, {"ccc", "C1"}, {"ccn", "Own"}, {"content", "Cr(E)邀请您加入T"},
                   {"hlink", "V2^C1"}};
    QTest::newRow("24 other company") << QString::fromUtf8(R"({"tp":24,"nn":"Cr","cc":"C9","cn":"Acme","vtn":"T"})")
                                      << Fields {{"content", "Acme的Cr邀请您加入T"}};
    // The body does carry ccn "X", but the text names only the invited person and the team.
    QTest::newRow("25 names no company as the envelope leaves it")
        << QString::fromUtf8(R"({"tp":25,"nn":"N","vtn":"T","ccc":"C1","ccn":"X"})")
        << Fields {{"content", "您邀请的N加入T的申请已经被拒绝。"}};
    // The expected text really ends without a full stop, unlike most notices. fold goes from true
    // to false, as in the first type 20 row.
    QTest::newRow("26 without final stop") << QString::fromUtf8(R"({"tp":26,"vtn":"Team"})")
                                           << Fields {{"title", ""}, {"content", "您已被移出Team"}, {"fold", "false"}};
    QTest::newRow("27") << QString::fromUtf8(R"({"tp":27,"cn":"A","nn":"N","vtn":"T"})") << Fields {{"content", "A的N退出了T"}};
    // A team name goes into the text as plain characters, so its markup is escaped and shown. That
    // differs from the c member of a text body, where allowed markup is kept as markup.
    QTest::newRow("28 hostile name escaped") << QString::fromUtf8(R"({"tp":28,"vtn":"<b onclick='x'>T</b>"})")
                                             << Fields {{"content", "&lt;b onclick=&#39;x&#39;&gt;T&lt;/b&gt;已解散！"}};
    QTest::newRow("29") << QString::fromUtf8(R"({"tp":29,"vtn":"T"})") << Fields {{"content", "您已成功加入T！"}};
    QTest::newRow("30") << QString::fromUtf8(R"({"tp":30,"nn":"N","vtn":"T"})") << Fields {{"content", "N同意加入T。"}};
    QTest::newRow("31") << QString::fromUtf8(R"({"tp":31,"nn":"N","vtn":"T"})") << Fields {{"content", "N已将T管理权限转移给您。"}};
}

void ServiceBodyReaderTest::json()
{
    QFETCH(QString, body);
    QFETCH(Fields, expected);
    ServiceBusinessData service = envelopePart();
    // The returned status is not compared here, because the table mixes bodies that parse with one
    // that is plain text.
    ServiceBodyReader::parseServiceJson(service, body);
    compareFields(service, expected);
    // No row's body sets this field, so it must come through every kind of body unchanged.
    QCOMPARE(service.srvCode, QStringLiteral("SC1"));
}

void ServiceBodyReaderTest::jsonArticles()
{
    ServiceBusinessData service;
    QCOMPARE(ServiceBodyReader::parseServiceJson(
                 service, QString::fromUtf8(R"({"tp":2,"items":[{"t":"A","c":"B","img":"I","hlk":"H","plk":"P","mlk":"M"},{}]})")),
             ContentReadStatus::Parsed);
    // The empty object counts as an article, so positions in the list match positions in the JSON
    // array.
    QCOMPARE(service.items.size(), 2);
    const ServiceItemData first = service.items.at(0);
    QCOMPARE(QStringList({first.title, first.content, first.img, first.hlink, first.plink, first.mlink}),
             QStringList({"A", "B", "I", "H", "P", "M"}));
    const ServiceItemData second = service.items.at(1);
    // Joining the six strings checks in one go that none of them was filled.
    QVERIFY((second.title + second.content + second.img + second.hlink + second.plink + second.mlink).isEmpty());
}

// Each row holds one member of the wrong kind together with the word "secret", and names the path
// the log must show. Articles are counted from 0, so a bad title in the second one is items[1].t.
void ServiceBodyReaderTest::malformedJson_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("path");
    QTest::newRow("object as title") << QString::fromUtf8(R"({"tp":1,"t":{"x":"secret"}})") << QStringLiteral("t");
    QTest::newRow("array as content") << QString::fromUtf8(R"({"tp":1,"c":["secret"]})") << QStringLiteral("c");
    QTest::newRow("text as duration") << QString::fromUtf8(R"({"tp":3,"du":"secret"})") << QStringLiteral("du");
    // 50000000000 is above 2147483647, the largest 32-bit signed value. It is refused like a wrong
    // kind and not cut down to some other number. The extra member x is there so that the check on
    // "secret" in the log means something for this row too.
    QTest::newRow("duration beyond 32 bits") << QString::fromUtf8(R"({"tp":3,"du":50000000000,"x":"secret"})")
                                             << QStringLiteral("du");
    QTest::newRow("article not an object") << QString::fromUtf8(R"({"tp":2,"items":["secret"]})") << QStringLiteral("items[0]");
    QTest::newRow("article member") << QString::fromUtf8(R"({"tp":2,"items":[{},{"t":["secret"]}]})")
                                    << QStringLiteral("items[1].t");
    QTest::newRow("notice name") << QString::fromUtf8(R"({"tp":26,"vtn":{"secret":1}})") << QStringLiteral("vtn");
    // The text is valid JSON, so it is not read as plain text; its root is of the wrong kind.
    // There is no member to name, hence the empty path.
    QTest::newRow("root is an array") << QString::fromUtf8(R"(["secret"])") << QString();
}

void ServiceBodyReaderTest::malformedJson()
{
    QFETCH(QString, body);
    QFETCH(QString, path);
    ServiceBusinessData service = envelopePart();
    QCOMPARE(ServiceBodyReader::parseServiceJson(service, body), ContentReadStatus::WrongType);
    // A failed read leaves the record as the envelope made it. Even the type stays empty, although
    // tp itself was fine in the rows that have one, so a half-read body never shows up in the
    // record.
    compareFields(service, Fields {{"type", ""}, {"title", "envelope title"}, {"content", ""}, {"items", "0"},
                                   {"fold", "true"}, {"duration", "0"}});
    const QString log = m_context->logText();
    QVERIFY(log.contains(QStringLiteral("ServiceBodyReader::parseServiceJson(),ERROR,member of wrong type.key=") + path));
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

void ServiceBodyReaderTest::xml_data()
{
    QTest::addColumn<QString>("body");
    // An XML text body sets the title only when the record has none, whereas a JSON text body
    // replaces it. This column lets one table cover both starting points.
    QTest::addColumn<bool>("titled");   // the record has a title before reading
    QTest::addColumn<Fields>("expected");
    // The XML parser turns &lt;i&gt; back into a tag before the content is sanitised. The
    // sanitiser then closes the element that was left open, giving <i></i>.
    QTest::newRow("text takes the title when none")
        << QStringLiteral("<service><type>1</type><title>T</title><content>a  b\nc &lt;i&gt;</content></service>") << false
        << Fields {{"type", "1"}, {"title", "T"}, {"content", "a&nbsp;&nbsp;b<br/>\nc <i></i>"}};
    QTest::newRow("title kept when present") << QStringLiteral("<service><type>1</type><title>T</title></service>") << true
                                             << Fields {{"title", "envelope title"}};
    QTest::newRow("card without sub")
        << QStringLiteral("<service><type>2</type><img>I</img><label>L</label><hlink>H</hlink></service>") << false
        << Fields {{"img", "I"}, {"label", "L"}, {"hlink", "H"}, {"items", "0"}};
    // img belongs to type 2, so a text body that carries it leaves the field empty.
    QTest::newRow("card fields only for cards") << QStringLiteral("<service><type>1</type><img>I</img></service>") << false
                                                << Fields {{"img", ""}};
    QTest::newRow("voice") << QStringLiteral("<service><type>3</type><fileName>v.amr</fileName><objectId>O</objectId>"
                                             "<duration>12</duration></service>")
                           << false << Fields {{"fileName", "v.amr"}, {"objectId", "O"}, {"duration", "12"}};
    // A duration that is no number reads as 0 and the rest of the body is still used. In JSON a
    // text in du fails the whole read.
    QTest::newRow("voice duration not a number")
        << QStringLiteral("<service><type>3</type><duration>x</duration></service>") << false << Fields {{"duration", "0"}};
    // Element names are case-sensitive, so this is no service body. The whole text then becomes a
    // type 1 message, and once the tags are taken out only the "2" from the type element is left
    // as content.
    QTest::newRow("no service start") << QStringLiteral("<Service><type>2</type></Service>") << true
                                      << Fields {{"type", "1"}, {"content", "2"}};
    // The outer element is never closed. Nothing read up to that point is used: the type is "1"
    // and not the 2 that the body declares.
    QTest::newRow("rejected by the parser") << QStringLiteral("<service><type>2</type>") << true
                                            << Fields {{"type", "1"}, {"content", "2"},
                                                       {"title", "envelope title"}};
}

void ServiceBodyReaderTest::xml()
{
    QFETCH(QString, body);
    QFETCH(bool, titled);
    QFETCH(Fields, expected);
    ServiceBusinessData service = envelopePart();
    // envelopePart() always sets a title, so the rows that need a record without one clear it
    // here.
    if (!titled)
        service.title.clear();
    ServiceBodyReader::parseServiceXml(service, body);
    compareFields(service, expected);
}

void ServiceBodyReaderTest::xmlArticles()
{
    ServiceBusinessData service;
    ServiceBodyReader::parseServiceXml(
        service, QStringLiteral("<service><type>2</type><sub><item><title>A</title><mlink>M</mlink></item>"
                                "<item><title>B</title><content>C</content></item></sub></service>"));
    // Articles keep the order of their item elements, and a child element that is absent leaves
    // its field empty without shifting the others.
    QCOMPARE(service.items.size(), 2);
    QCOMPARE(service.items.at(0).title, QStringLiteral("A"));
    QCOMPARE(service.items.at(0).mlink, QStringLiteral("M"));
    QCOMPARE(service.items.at(1).title, QStringLiteral("B"));
    QCOMPARE(service.items.at(1).content, QStringLiteral("C"));
}

void ServiceBodyReaderTest::bodyDispatch()
{
    ServiceBusinessData json;
    ServiceBodyReader::parseServiceBody(json, QString::fromUtf8(R"({"tp":26,"vtn":"T"})"));
    QCOMPARE(json.content, QStringLiteral("您已被移出T"));
    ServiceBusinessData xml;
    ServiceBodyReader::parseServiceBody(xml, QStringLiteral("<service><type>1</type><content>X</content></service>"));
    QCOMPARE(xml.content, QStringLiteral("X"));
    ServiceBusinessData other;
    // The leading space decides this case: parseServiceBody() does not pass the body on as JSON or
    // XML but keeps it as text. parseServiceJson() called directly does accept white space around
    // the value, as strictBodies_data() shows.
    ServiceBodyReader::parseServiceBody(other, QStringLiteral(" {\"tp\":2}"));
    QCOMPARE(other.type, QStringLiteral("1"));
    QCOMPARE(other.content, QStringLiteral(" {\"tp\":2}"));
}

// The body kind picks the reader: 5 means JSON, 0 means XML, and 2 stands for a kind that is not
// read at all.
void ServiceBodyReaderTest::roamedItem_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<Fields>("expected");
    // The record starts with the title "tt", but a JSON card sets its title even when the body has
    // no t, so it ends up empty. The voice row below keeps "tt", because that type does not read a
    // title.
    QTest::newRow("JSON body") << 5 << QString::fromUtf8(R"({"tp":2,"c":"C","hlk":"H","items":[{"t":"A"}]})") << QString()
                               << Fields {{"type", "2"}, {"title", ""}, {"content", "C"}, {"hlink", "H"}, {"items", "1"},
                                          {"srvCode", "SC7"}};
    QTest::newRow("JSON voice keeps the envelope title")
        << 5 << QString::fromUtf8(R"({"tp":3,"fn":"v.amr"})") << QString()
        << Fields {{"type", "3"}, {"title", "tt"}, {"fileName", "v.amr"}};
    // The XML title "X" is not taken, since the envelope has already supplied one.
    QTest::newRow("XML body") << 0 << QStringLiteral("<service><type>1</type><title>X</title><content>C</content></service>")
                              << QString() << Fields {{"type", "1"}, {"title", "tt"}, {"content", "C"}};
    // The body would be a valid JSON text message; it is the kind alone that keeps it from being
    // read.
    QTest::newRow("other body kind") << 2 << QString::fromUtf8(R"({"tp":1,"c":"C"})") << QString()
                                     << Fields {{"type", ""}, {"content", ""}, {"title", "tt"}};
    // When the JSON has a member of the wrong kind, the message still comes through with its
    // envelope fields, and the summary carries the notice that the format is wrong. In all the
    // other rows the summary is empty.
    QTest::newRow("malformed JSON keeps the envelope") << 5 << QString::fromUtf8(R"({"tp":1,"c":{"a":1}})")
                                                       << QStringLiteral("消息格式有误")
                                                       << Fields {{"type", ""}, {"content", ""}, {"title", "tt"}, {"srvCode", "SC7"}};
}

void ServiceBodyReaderTest::roamedItem()
{
    QFETCH(int, bodyKind);
    QFETCH(QString, body);
    QFETCH(QString, summary);
    QFETCH(Fields, expected);
    ServerMessageData item;
    item.sid = QStringLiteral("alice_bob");
    item.ctr = QStringLiteral("bob");
    item.tp = QStringLiteral("3");
    item.subtp = bodyKind;
    item.bd = body;
    // These two values play the part of the envelope; the rows check whether the body replaces
    // them.
    item.serviceBusiness.srvCode = QStringLiteral("SC7");
    item.serviceBusiness.title = QStringLiteral("tt");
    const MessageData message = serverMessageToMessageData(item);
    QCOMPARE(message.type, 38);
    QCOMPARE(message.summary, summary);
    compareFields(message.serviceBusiness, expected);
}

void ServiceBodyReaderTest::hostileArticles_data()
{
    QTest::addColumn<bool>("xml");
    QTest::addColumn<QString>("body");
    // One article text serves both formats. It mixes an event handler, a script element and a
    // plain web address, so the test can see the first two go and the last become a link.
    const QString article =
        QStringLiteral("<img src=x onerror=x()>see http://example.com/a<script>y()</script>");
    // The J delimiter is needed because the JSON contains a closing parenthesis followed by a
    // quote, in "javascript:x()", which would end an ordinary raw string. Quotes in the article
    // are escaped before it is put inside the JSON string, so the body stays valid whatever the
    // article says.
    QTest::newRow("JSON") << false
                          << QString::fromUtf8(R"J({"tp":2,"c":"card","img":"file:///C:/x?ticket=SECRET","hlk":"https://example.com/h",)J"
                                               R"J("items":[{"t":"One","c":"%1","img":"javascript:x()","hlk":"C|/x/a",)J"
                                               R"J("plk":"http://example.com/p","mlk":"//evil.example/m"},{}]})J")
                                 .arg(QString(article).replace(QLatin1Char('"'), QLatin1String("\\\"")));
    // The article is escaped so that the XML parser sees it as text and hands the markup back as
    // content. Written in unescaped, it would be child elements or break the XML.
    QTest::newRow("XML") << true
                         << QStringLiteral("<service><type>2</type><content>card</content>"
                                           "<img>file:///C:/x?ticket=SECRET</img><hlink>https://example.com/h</hlink>"
                                           "<sub><item><title>One</title><content>%1</content><img>javascript:x()</img>"
                                           "<hlink>C|/x/a</hlink><plink>http://example.com/p</plink>"
                                           "<mlink>//evil.example/m</mlink></item><item/></sub></service>")
                                .arg(article.toHtmlEscaped());
}

// Both readers give the articles' content the card's finishing and empty
// the script and local addresses of the card and its articles, logging
// them without their query; web addresses stay.
void ServiceBodyReaderTest::hostileArticles()
{
    QFETCH(bool, xml);
    QFETCH(QString, body);
    ServiceBusinessData service;
    const ContentReadStatus status = xml ? ServiceBodyReader::parseServiceXml(service, body)
                                         : ServiceBodyReader::parseServiceJson(service, body);
    QCOMPARE(status, ContentReadStatus::Parsed);
    QCOMPARE(service.items.size(), 2);
    const ServiceItemData first = service.items.at(0);
    QCOMPARE(first.title, QStringLiteral("One"));
    // Looking for "y()" as well shows that the script's text goes along with its tags and does not
    // stay behind as visible text.
    for (const char *gone : {"onerror", "<script", "y()"})
        QVERIFY2(!first.content.contains(QLatin1String(gone)), qPrintable(first.content));
    // The address is made into a link by the same step that card content goes through, even though
    // it stands right after a removed element.
    QVERIFY2(first.content.contains(QStringLiteral("href='web://urllink//http://example.com/a'")),
             qPrintable(first.content));
    // A file address is emptied in the card itself; the next lines check the same for a script
    // address, a drive path written with a bar, and an address that starts with two slashes and no
    // scheme.
    QCOMPARE(service.img, QString());
    QCOMPARE(service.hlink, QStringLiteral("https://example.com/h"));
    QCOMPARE(first.img, QString());
    QCOMPARE(first.hlink, QString());
    QCOMPARE(first.plink, QStringLiteral("http://example.com/p"));
    QCOMPARE(first.mlink, QString());
    // An empty article must stay empty; finishing its content adds nothing.
    QCOMPARE(service.items.at(1).content, QString());

    const QString log = m_context->logText();
    // The line feed right after "/x" shows that the log cut the address at the question mark.
    // Without it, a line that went on with the ticket would match too.
    QVERIFY2(log.contains(QStringLiteral("address emptied,field=img,address=file:///C:/x\n")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("field=items[0].hlink,address=C|/x/a")));
    QVERIFY(!log.contains(QStringLiteral("SECRET")));
}

namespace {

// What a view that reads a body with QJsonDocument takes for JSON.
bool viewReadsJson(const QString &body)
{
    // Only the parse error counts, not the kind of root, so an array is JSON to this check as
    // well.
    QJsonParseError error;
    QJsonDocument::fromJson(body.toUtf8(), &error);
    return error.error == QJsonParseError::NoError;
}

// Put before or after otherwise valid bodies. Its two telling words, "onerror" and "pwn", are what
// strictBodies() looks for in the finished content.
const QString kPwn = QStringLiteral("<img src=x onerror=pwn()>");

} // namespace

void ServiceBodyReaderTest::strictBodies_data()
{
    QTest::addColumn<bool>("xml");
    QTest::addColumn<QString>("body");
    // Rows marked true must have content that starts with "hi" after decoding, because
    // strictBodies() checks for it.
    QTest::addColumn<bool>("card");   // read as a card, else service text
    const QString card = QStringLiteral(R"J({"tp":1,"c":"hi"})J");
    QTest::newRow("JSON card") << false << card << true;
    // Space, carriage return, line feed and tab are the four white space characters that JSON
    // allows around a value, so this is still a whole card.
    QTest::newRow("JSON card, white space around") << false << " \r\n\t" + card + "\n " << true;
    QTest::newRow("JSON card, escapes and numbers")
        << false << QStringLiteral(R"J({"tp":1,"c":"h\u0069 \"\/\\","n":[-0.5e+3,0,1E2,true,null]})J") << true;
    QTest::newRow("text after the value") << false << card + kPwn << false;
    // Comments are no part of JSON, yet some readers skip them. Such a reader would see only the
    // card, and the markup behind the slashes would go unnoticed.
    QTest::newRow("line comment after the value") << false << card + " // " + kPwn << false;
    QTest::newRow("block comment inside") << false << QStringLiteral(R"J({"tp":1,/* x */"c":"hi"})J") << false;
    QTest::newRow("byte-order mark in front") << false << QChar(0xFEFF) + card << false;
    QTest::newRow("second value") << false << card + card << false;
    QTest::newRow("trailing comma") << false << QStringLiteral(R"J({"tp":1,"c":"hi",})J") << false;
    // Readers differ on which of two equal keys wins, so one could check "hi" while another shows
    // the bold text. Refusing the body avoids that difference.
    QTest::newRow("member twice") << false << QStringLiteral(R"J({"tp":1,"c":"hi","c":"<b>x</b>"})J") << false;
    // The letter i is no hexadecimal digit, so it ends the \x01 escape and the string holds the
    // single character U+0001 between h and i.
    QTest::newRow("raw control character") << false << QStringLiteral("{\"tp\":1,\"c\":\"h\x01i\"}") << false;
    QTest::newRow("leading zero") << false << QStringLiteral(R"J({"tp":01,"c":"hi"})J") << false;
    QTest::newRow("plus sign") << false << QStringLiteral(R"J({"tp":+1,"c":"hi"})J") << false;
    QTest::newRow("single quotes") << false << QStringLiteral(R"J({'tp':1,'c':'hi'})J") << false;
    QTest::newRow("bare word") << false << QStringLiteral(R"J({"tp":1,"c":hi})J") << false;
    QTest::newRow("raw HTML") << false << kPwn + "hi" << false;
    QTest::newRow("XML card") << true << QStringLiteral("<service><type>1</type><content>hi</content></service>")
                              << true;
    // White space after the closing tag is allowed, as it is for JSON.
    QTest::newRow("XML card, line break after it")
        << true << QStringLiteral("<service><type>1</type><content>hi</content></service>\r\n") << true;
    QTest::newRow("XML card followed by HTML")
        << true << QStringLiteral("<service><type>1</type><content>hi</content></service>") + kPwn << false;
    // XML itself permits a comment after the root element. The body is refused all the same,
    // because only white space may follow a card.
    QTest::newRow("XML card followed by a comment")
        << true << QStringLiteral("<service><type>1</type><content>hi</content></service><!--x-->") << false;
    QTest::newRow("XML card followed by a second one")
        << true << QStringLiteral("<service><type>1</type></service><service><type>1</type></service>") << false;
    // XML knows only five named entities without a declaration: amp, lt, gt, apos and quot. &nbsp;
    // is an HTML name, so the parser rejects the body.
    QTest::newRow("XML with an undeclared entity")
        << true << QStringLiteral("<service><type>1</type><content>&nbsp;hi</content></service>") << false;
    QTest::newRow("raw HTML as XML") << true << kPwn + "hi" << false;
}

// A body is a card only when the whole of it is one; any other body is
// service text whose content is sanitised like a card's.
void ServiceBodyReaderTest::strictBodies()
{
    QFETCH(bool, xml);
    QFETCH(QString, body);
    QFETCH(bool, card);
    ServiceBusinessData service = envelopePart();
    const ContentReadStatus status = xml ? ServiceBodyReader::parseServiceXml(service, body)
                                         : ServiceBodyReader::parseServiceJson(service, body);
    // NotJson is also the status for XML that is no card; in both formats it means that the body
    // was read as service text.
    QCOMPARE(status, card ? ContentReadStatus::Parsed : ContentReadStatus::NotJson);
    // Holds for both outcomes: the card rows declare type 1, and service text is given that type.
    QCOMPARE(service.type, QStringLiteral("1"));
    if (card) {
        QVERIFY2(service.content.startsWith(QStringLiteral("hi")), qPrintable(service.content));
        // A body accepted as a JSON card must be JSON to Qt's parser too, so that the reader and a
        // view agree on what it is. An XML card has nothing to compare here.
        if (!xml)
            QCOMPARE(viewReadsJson(body), true);
        return;
    }
    for (const char *gone : {"onerror", "pwn"})
        QVERIFY2(!service.content.contains(QLatin1String(gone)), qPrintable(service.content));
}

void ServiceBodyReaderTest::safeBodies_data()
{
    QTest::addColumn<QString>("body");
    // Rows with an expected body are compared exactly. Rows with an empty one go through the
    // service text checks at the end of safeBodies().
    QTest::addColumn<QString>("kept");   // the body the row and the hand-overs keep; empty: service text
    // Some values would change if the JSON were parsed and written out again: 12345678901234567890
    // is beyond a signed 64-bit integer and loses digits as a double. The link "vt1^C2" is no web
    // address but must stay, since the team notices use that form.
    const QString legitimate = QString::fromUtf8(
        R"J({"tp":2,"t":"周报 <b>","c":"<b>本周</b> http://example.com/a","n":2.7,"big":12345678901234567890,)J"
        R"J("img":"https://example.com/p.png","hlk":"vt1^C2","items":[{"t":"一","c":"x","plk":"http://e.example/1"}]})J");
    QTest::newRow("legitimate JSON card, byte for byte") << legitimate << legitimate;
    const QString xmlCard = QString::fromUtf8("<service><type>2</type><title>周报</title><content>&lt;b&gt;x&lt;/b&gt;"
                                              "</content><img>https://example.com/p.png</img></service>");
    QTest::newRow("legitimate XML card, byte for byte") << xmlCard << xmlCard;
    // Entities are decoded before an address is judged: &vert; is a bar, so the picture reads as
    // C|/x.png, and two &sol; give //evil/x. Both are emptied. An array in place of an address
    // becomes an empty string. The numbers 2.7 and 1e5 keep their spelling, because only the
    // changed values are written anew.
    QTest::newRow("JSON card rewritten where it must be")
        << QString::fromUtf8(R"J({"tp":2,"t":"周报","n":2.7,"e":1e5,"img":"C&vert;/x.png","c":"<img src=x onerror=pwn()>周",)J"
                             R"J("items":[{"mlk":"&sol;&sol;evil/x","c":"ok"},{"img":["javascript:x()"]}]})J")
        << QString::fromUtf8(R"J({"tp":2,"t":"周报","n":2.7,"e":1e5,"img":"","c":"<img src=\"\"/>周",)J"
                             R"J("items":[{"mlk":"","c":"ok"},{"img":""}]})J");
    // The handler makes this value one that must be rewritten. In the new text U+0001 and the line
    // feed are written as escapes again, since raw control characters are not allowed inside a
    // JSON string.
    QTest::newRow("JSON card, control characters written as escapes")
        << QStringLiteral("{\"c\":\"<b onclick=x()>a\\u0001\\n</b>\"}") << QStringLiteral("{\"c\":\"<b>a\\u0001\\n</b>\"}");
    QTest::newRow("trailing text") << QStringLiteral(R"J({"tp":1,"c":"hi"})J") + kPwn << QString();
    QTest::newRow("trailing comment") << QStringLiteral(R"J({"tp":1,"c":"hi"} // )J") + kPwn << QString();
    QTest::newRow("byte-order mark") << QChar(0xFEFF) + QStringLiteral(R"J({"tp":1,"c":"\u003cimg src=x onerror=pwn()>"})J")
                                     << QString();
    // 1e400 is beyond the largest double, about 1.8e308, so parsers disagree on whether this is a
    // valid number. The body is treated as service text.
    QTest::newRow("JSON only to a lenient reader")
        << QStringLiteral(R"J({"tp":1,"c":"\u003cimg src=x onerror=pwn()>","n":1e400})J") << QString();
    // Valid JSON, but a card must be an object. The text that is kept must no longer parse as
    // JSON, or a view could still decode the tag inside it.
    QTest::newRow("array") << QStringLiteral(R"J(["\u003cimg src=x onerror=pwn()>"])J") << QString();
    QTest::newRow("XML followed by HTML")
        << QStringLiteral("<service><type>1</type><content>hi</content></service>") + kPwn << QString();
    QTest::newRow("raw HTML") << kPwn + QStringLiteral("<script>pwn()</script>hi") << QString();
    // NULs and byte-order marks sit before, between and inside the tags, and the last tag is never
    // closed. The result must still be stable when it is sanitised again.
    QTest::newRow("NULs and byte-order marks")
        << QString(QChar(0)) + QChar(0xFEFF) + QChar(0) + QStringLiteral("<B>") + QChar(0xFEFF) + QChar(0)
               + QStringLiteral("<kip") + QChar(0xFEFF) + QStringLiteral("\"x")
        << QString();

    // An XML card shown as HTML: only its own elements and their text stay.
    const QString articles = QStringLiteral("<service><type>2</type><title>T</title><sub><item><title>一</title>"
                                            "<content>a &amp; b</content><plink>http://e.example/1</plink></item>"
                                            "</sub></service>");
    // The escaped ampersand in the article must come out as &amp; and not be escaped a second
    // time.
    QTest::newRow("legitimate XML card with articles, byte for byte") << articles << articles;
    const QString plainCard = QStringLiteral("<service><type>1</type><content>hi</content></service>");
    // An element of the card stays but loses its attributes, and the self-closing form is written
    // as an opening and a closing tag.
    QTest::newRow("XML card: attributes")
        << QStringLiteral("<service><type>1</type><content>hi</content><img src=\"x\" onerror=\"pwn()\"/></service>")
        << QStringLiteral("<service><type>1</type><content>hi</content><img></img></service>");
    // XML reads the comment up to the last -->, while an HTML parser takes <!--> as a complete
    // empty comment and would show the picture behind it. Dropping the whole comment leaves the
    // plain card.
    QTest::newRow("XML card: comment an HTML parser ends early")
        << QStringLiteral("<service><type>1</type><content>hi</content><!--><img src=x onerror=pwn()>--></service>")
        << plainCard;
    // The same kind of difference: XML ends the instruction at ?>, an HTML parser at the first >,
    // which would leave the picture outside it.
    QTest::newRow("XML card: processing instruction")
        << QStringLiteral("<service><type>1</type><?x > <img src=x onerror=pwn()> ?><content>hi</content></service>")
        << plainCard;
    // The element goes together with its text, so "pwn()" does not stay behind as loose text in
    // the card.
    QTest::newRow("XML card: element of no card")
        << QStringLiteral("<service><type>1</type><script>pwn()</script><content>hi</content></service>") << plainCard;
    // The section's text is first sanitised, giving a &gt; <img src=""/> b, and then escaped to
    // fit in XML. So the entity's ampersand becomes &amp; and the expected text holds &amp;gt;.
    QTest::newRow("XML card: CDATA section")
        << QStringLiteral("<service><type>1</type><content><![CDATA[a > <img src=x onerror=pwn()> b]]></content></service>")
        << QStringLiteral("<service><type>1</type><content>a &amp;gt; &lt;img src=&quot;&quot;/&gt; b</content></service>");
}

// The body kept for the view: a card keeps every byte but the values it
// must change; service text is safe shown as HTML and no JSON to any
// reader.
void ServiceBodyReaderTest::safeBodies()
{
    QFETCH(QString, body);
    QFETCH(QString, kept);
    const QString safe = ServiceCardSafety::safeBody(body);
    // A second pass must change nothing, so a body that has been through once can be passed in
    // again without its escapes piling up.
    QCOMPARE(ServiceCardSafety::safeBody(safe), safe);
    if (!kept.isEmpty()) {
        QCOMPARE(safe, kept);
        return;
    }
    // Markup only as the allow-list writes it; the payloads are text.
    QVERIFY2(!viewReadsJson(safe), qPrintable(safe));
    // Sanitising leaves the text as it is, so nothing outside the allow-list remains and the
    // markup already has the form the sanitiser writes.
    QCOMPARE(HtmlSanitizer::sanitize(safe), safe);
    QVERIFY2(!safe.contains(QLatin1String("<script")) && !safe.contains(QLatin1String("<img src=x")), qPrintable(safe));
}

QTEST_GUILESS_MAIN(ServiceBodyReaderTest)
#include "tst_servicebodyreader.moc"
