/*
 * Checks how a JSON envelope is read into ServerMessageData. Helpers parse the text and call
 * fromJson, and the tests then compare the filled members. The number in "tp" decides which
 * further members are read, so many inputs carry extra members that must stay at their defaults.
 * The final test feeds values of the wrong type and looks at the log kept by the shared
 * TestContext, which has to exist from initTestCase to cleanupTestCase.
 */
#include "core/ServerMessageData.h"
#include "tests/support/TestContext.h"

#include <json/json.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The return value of parse is not passed on, so the JSON in the tests has to be well formed. A
// mistake there appears only later, as a failed read or comparison.
Json::Value parsed(const QString &text)
{
    Json::Value root;
    Json::Reader reader;
    // The buffer needs a name because parse takes a begin and an end pointer. Two separate
    // toUtf8() calls would give pointers into different buffers.
    const QByteArray bytes = text.toUtf8();
    reader.parse(bytes.constData(), bytes.constData() + bytes.size(), root);
    return root;
}

// For envelopes expected to be readable. QVERIFY cannot be used here, since it returns without a
// value, so a failure is only a warning and the caller's comparisons have to catch it. Tests that
// expect a rejection call fromJson themselves.
ServerMessageData read(const QString &text)
{
    ServerMessageData item;
    const bool ok = item.fromJson(parsed(text));
    if (!ok)
        qWarning("envelope not read");
    return item;
}

// Joins each invitee as id:name:photo:status. Empty members still leave their colons, so an entry
// with only an id and status 0 reads "a:::0".
QStringList inviteeIds(const QList<MucInviteItem> &invitees)
{
    QStringList ids;
    for (const MucInviteItem &invitee : invitees)
        ids << invitee.id + QLatin1Char(':') + invitee.name + QLatin1Char(':') + invitee.photo + QLatin1Char(':')
                + QString::number(invitee.status);
    return ids;
}

} // namespace

class ServerEnvelopeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void commonMembers();
    void forwardedCard();
    void serviceMessage_data();
    void serviceMessage();
    void chatTypes();
    void groupWithoutTopic();
    void roomNotices_data();
    void roomNotices();
    void invitees();
    void customerServiceNotices_data();
    void customerServiceNotices();
    void otherType();
    void wrongKinds_data();
    void wrongKinds();

private:
    // Declared before m_context and so destroyed after it: the directory holding the log file
    // outlives the context that was given its path.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void ServerEnvelopeTest::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
    // without m_context.
    QVERIFY(m_dir.isValid());
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
}

void ServerEnvelopeTest::cleanupTestCase()
{
    m_context.reset();
}

void ServerEnvelopeTest::commonMembers()
{
    const ServerMessageData item = read(QString::fromUtf8(R"({"tp":1,"sid":"alice_bob","ctr":"bob","ctrRsc":"mobile",
        "ct":1700000000123,"ctrNn":"Bob","seq":9007199254740993,"mid":"M1","fm":2,"sc":"S",
        "bar":true,"subtp":5,"bd":"body"})"));
    // tp arrives as a number but is stored as text. The wrongKinds table shows that a tp sent as
    // text is refused.
    QCOMPARE(item.tp, QStringLiteral("1"));
    QCOMPARE(item.sid, QStringLiteral("alice_bob"));
    QCOMPARE(item.ctr, QStringLiteral("bob"));
    QCOMPARE(item.ctrRsc, QStringLiteral("mobile"));
    QCOMPARE(item.ct, Q_INT64_C(1700000000123));
    QCOMPARE(item.ctrNn, QStringLiteral("Bob"));
    // 2^53 + 1 has no exact double, so this fails if the number passes through floating point on
    // its way.
    QCOMPARE(item.seq, Q_INT64_C(9007199254740993));
    QCOMPARE(item.mid, QStringLiteral("M1"));
    QVERIFY(!item.fw);
    QCOMPARE(item.fm, 2);
    QCOMPARE(item.sc, QStringLiteral("S"));
    QVERIFY(item.bar);
    QCOMPARE(item.subtp, 5);
    QCOMPARE(item.bd, QStringLiteral("body"));
    // "sc" ends up in two places, in the item itself and in its service data.
    QCOMPARE(item.serviceBusiness.srvCode, QStringLiteral("S"));
}

// With "fw" true, a tp 3 envelope gives only its body, subtype and service code here. The JSON
// also sets srv, bc, tt, fd and bar, so the checks for empty or false prove that these were
// skipped and not just absent.
void ServerEnvelopeTest::forwardedCard()
{
    const ServerMessageData item =
        read(QString::fromUtf8(R"({"tp":3,"fw":true,"subtp":5,"bd":"B","sc":"S","srv":4,"bc":"X","st":2,"tt":"T","fd":true,"bar":true})"));
    QVERIFY(item.fw);
    QCOMPARE(item.bd, QStringLiteral("B"));
    QCOMPARE(item.subtp, 5);
    QCOMPARE(item.serviceBusiness.srvCode, QStringLiteral("S"));
    QCOMPARE(item.serviceBusiness.srvType, 0);
    QVERIFY(item.serviceBusiness.businessCode.isEmpty());
    QVERIFY(item.serviceBusiness.title.isEmpty());
    QVERIFY(!item.serviceBusiness.fold);
    QVERIFY(!item.bar);
}

void ServerEnvelopeTest::serviceMessage_data()
{
    QTest::addColumn<int>("srv");
    QTest::newRow("with business status") << 4;
    QTest::newRow("without business status") << 0;
}

void ServerEnvelopeTest::serviceMessage()
{
    QFETCH(int, srv);
    ServerMessageData item;
    // Values set beforehand tell "left alone" from "reset to default". With srv 0 the members bc
    // and st are not read, so "old" and 9 must survive. With srv 4 they become "X" and 2.
    item.serviceBusiness.businessCode = QStringLiteral("old");
    item.serviceBusiness.status = 9;
    QVERIFY(item.fromJson(parsed(QString::fromUtf8(R"({"tp":3,"subtp":0,"bd":"B","sc":"S","fd":true,"tt":"T","srv":%1,"bc":"X","st":2})")
                                     .arg(srv))));
    const ServiceBusinessData &service = item.serviceBusiness;
    QCOMPARE(service.srvCode, QStringLiteral("S"));
    QVERIFY(service.fold);
    QCOMPARE(service.title, QStringLiteral("T"));
    QCOMPARE(service.srvType, srv);
    QCOMPARE(service.businessCode, srv ? QStringLiteral("X") : QStringLiteral("old"));
    QCOMPARE(service.status, srv ? 2 : 9);
}

void ServerEnvelopeTest::chatTypes()
{
    const ServerMessageData single = read(QString::fromUtf8(R"({"tp":1,"subtp":1,"bd":"B"})"));
    QVERIFY(single.serviceBusiness.srvCode.isEmpty());
    const ServerMessageData group =
        read(QString::fromUtf8(R"({"tp":2,"subtp":1,"bd":"B","ats":"a,b","arc":4294967297,"tid":"T1","tn":"Topic"})"));
    QCOMPARE(group.ats, QStringLiteral("a,b"));
    // 2^32 + 1 would turn into 1 if it were cut to 32 bits.
    QCOMPARE(group.arc, Q_INT64_C(4294967297));
    QCOMPARE(group.tid, QStringLiteral("T1"));
    QCOMPARE(group.tn, QStringLiteral("Topic"));
    const ServerMessageData conference = read(QString::fromUtf8(R"({"tp":302,"subtp":51,"bd":"B","ats":"x"})"));
    QCOMPARE(conference.bd, QStringLiteral("B"));
    QCOMPARE(conference.subtp, 51);
    // "ats" is in the JSON but belongs to the group type 2, so type 302 leaves it empty.
    QVERIFY(conference.ats.isEmpty());
}

// The topic name depends on the topic id: with a null tid, tn stays empty although the JSON has a
// text for it.
void ServerEnvelopeTest::groupWithoutTopic()
{
    const ServerMessageData item = read(QString::fromUtf8(R"({"tp":2,"tn":"Topic","tid":null})"));
    QVERIFY(item.tid.isEmpty());
    QVERIFY(item.tn.isEmpty());
}

void ServerEnvelopeTest::roomNotices_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("fields");   // the notice members this type fills
    // Some rows carry a member of another type on purpose, such as quitId here or subject in 103.
    // It must not show up in the expected text.
    QTest::newRow("101") << R"({"tp":101,"sys":true,"in":true,"quitId":"q"})" << "101 sys in";
    QTest::newRow("102") << R"({"tp":102,"quitId":"q","quitNick":"Q","sys":true})" << "102 q:Q";
    QTest::newRow("103") << R"({"tp":103,"subject":"s"})" << "103";
    QTest::newRow("104") << R"({"tp":104,"subject":"s"})" << "104 subject:s";
    QTest::newRow("105") << R"({"tp":105,"trId":"t","trNick":"T"})" << "105 t:T";
    QTest::newRow("106") << R"({"tp":106,"shareId":"s","shareNick":"S"})" << "106 share:s:S";
    QTest::newRow("107") << R"({"tp":107,"qr":true,"vld":true})" << "107 qr";
    QTest::newRow("108") << R"({"tp":108,"vld":true})" << "108 vld";
    QTest::newRow("109") << R"({"tp":109,"wm":true})" << "109 wm";
}

void ServerEnvelopeTest::roomNotices()
{
    QFETCH(QString, json);
    QFETCH(QString, fields);
    const MucNoticeData notice = read(json).mucNotice;
    // The words are added in a fixed order, which the fields column has to follow. Each member
    // adds a word only when it is set, so one filled by mistake makes the text longer and fails
    // the row.
    QStringList filled {notice.code};
    if (notice.isSys)
        filled << QStringLiteral("sys");
    if (notice.isInnerMuc)
        filled << QStringLiteral("in");
    if (!notice.quitId.isEmpty())
        filled << notice.quitId + QLatin1Char(':') + notice.quitNick;
    if (!notice.subject.isEmpty())
        filled << QStringLiteral("subject:") + notice.subject;
    if (!notice.trId.isEmpty())
        filled << notice.trId + QLatin1Char(':') + notice.trNick;
    if (!notice.shareId.isEmpty())
        filled << QStringLiteral("share:") + notice.shareId + QLatin1Char(':') + notice.shareNick;
    if (notice.isOpenBarCode)
        filled << QStringLiteral("qr");
    if (notice.isOpenJoinValidate)
        filled << QStringLiteral("vld");
    if (notice.isOpenWaterMark)
        filled << QStringLiteral("wm");
    QCOMPARE(filled.join(QLatin1Char(' ')), fields);
}

void ServerEnvelopeTest::invitees()
{
    const ServerMessageData item = read(QString::fromUtf8(R"({"tp":101,"invitee":[
        {"id":"u1","n":"One","p":"1.png","s":2},
        {"n":"no id","s":1},
        {"id":"u3","n":"Three","s":true},
        {"id":"u4","s":"text"},
        {"id":"u5","s":false}]})"));
    // The entry without an id is dropped and the others keep their order. A status of true counts
    // as 1, while false and text count as 0 without failing the whole envelope.
    QCOMPARE(inviteeIds(item.mucNotice.invitees),
             QStringList({"u1:One:1.png:2", "u3:Three::1", "u4:::0", "u5:::0"}));
    const ServerMessageData share = read(QString::fromUtf8(R"({"tp":106,"invitee":[{"id":"a"},{"id":"b"}]})"));
    QCOMPARE(inviteeIds(share.mucNotice.invitees), QStringList({"a:::0", "b:::0"}));
    QVERIFY(read(QString::fromUtf8(R"({"tp":101})")).mucNotice.invitees.isEmpty());
}

void ServerEnvelopeTest::customerServiceNotices_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("fields");   // type agtId wgN user agent clt cdown idle
    // The first number is the notice type, counted from 0 for 201 up to 3 for 204. An empty wgN
    // leaves two blanks in a row. It is expected empty for 201 even though the JSON has "W", and
    // the clt there is ignored too.
    QTest::newRow("201") << R"({"tp":201,"agtId":"a","wgN":"W","uv":{"id":"u","n":"U"},"av":{"id":"g","n":"G"},"clt":1})"
                         << "0 a  u:U g:G 0 0 0";
    QTest::newRow("202") << R"({"tp":202,"agtId":"a","wgN":"W","uv":{"id":"u","n":"U"},"av":{"id":"g","n":"G"}})"
                         << "1 a W u:U g:G 0 0 0";
    QTest::newRow("203") << R"({"tp":203,"agtId":"a","clt":3,"cdown":5})" << "2 a  : : 3 0 0";
    QTest::newRow("204") << R"({"tp":204,"agtId":"a","cdown":5,"idle":60,"clt":3})" << "3 a  : : 0 5 60";
}

void ServerEnvelopeTest::customerServiceNotices()
{
    QFETCH(QString, json);
    QFETCH(QString, fields);
    const CustomerServiceNotice n = read(json).csNotice;
    // Each arg() call fills the lowest markers left: the type takes %1, the six texts take %2 to
    // %7 together, and the numbers take %8 to %10. Changing the order of the calls would shift the
    // values.
    QCOMPARE(QStringLiteral("%1 %2 %3 %4:%5 %6:%7 %8 %9 %10")
                 .arg(n.noticeType)
                 .arg(n.agtId, n.wgN, n.userId, n.userName, n.agentId, n.agentName)
                 .arg(n.clt)
                 .arg(n.cdown)
                 .arg(n.idle),
             fields);
}

// A type without special handling keeps the common members such as mid, but its body, subtype and
// notice members are ignored.
void ServerEnvelopeTest::otherType()
{
    const ServerMessageData item = read(QString::fromUtf8(R"({"tp":7,"mid":"M","bd":"B","subtp":3,"sys":true})"));
    QCOMPARE(item.tp, QStringLiteral("7"));
    QCOMPARE(item.mid, QStringLiteral("M"));
    QVERIFY(item.bd.isEmpty());
    QCOMPARE(item.subtp, 0);
    QVERIFY(item.mucNotice.code.isEmpty());
}

// The path column names the offending member as the log writes it, with an index for array entries
// and "(root)" for the envelope itself. Each JSON contains the word "secret", so the test can
// check that message content stays out of the log.
void ServerEnvelopeTest::wrongKinds_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("path");
    QTest::newRow("tp as text") << R"({"tp":"3","bd":"secret"})" << "tp";
    QTest::newRow("ct as text") << R"({"tp":1,"ct":"secret"})" << "ct";
    QTest::newRow("body as object") << R"({"tp":1,"bd":{"secret":1}})" << "bd";
    QTest::newRow("visitor not an object") << R"({"tp":201,"uv":"secret"})" << "uv";
    QTest::newRow("invitee name") << R"({"tp":101,"invitee":[{"id":"a","n":["secret"]}]})" << "invitee[0].n";
    QTest::newRow("envelope not an object") << R"(["secret"])" << "(root)";
}

void ServerEnvelopeTest::wrongKinds()
{
    QFETCH(QString, json);
    QFETCH(QString, path);
    ServerMessageData item;
    // A refused envelope must leave the item untouched. The old mid has to survive, and tp has to
    // stay empty even in rows where the JSON has a good tp and the error comes later.
    item.mid = QStringLiteral("kept");
    QVERIFY(!item.fromJson(parsed(json)));
    QCOMPARE(item.mid, QStringLiteral("kept"));
    QVERIFY(item.tp.isEmpty());
    QVERIFY(item.bd.isEmpty());
    const QString log = m_context->logText();
    // The line break is part of the search text, so the path must match to its end: a logged
    // "uv.id" would not pass for "uv". The context serves the whole run, and the distinct paths
    // let each row find its own line.
    QVERIFY(log.contains(QStringLiteral("ServerMessageData::fromJson(),ERROR,member of wrong type.key=") + path
                         + QLatin1Char('\n')));
    QVERIFY(!log.contains(QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(ServerEnvelopeTest)
#include "tst_serverenvelope.moc"
