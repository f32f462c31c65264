/*
 * Feeds tables of inputs to the card, approval, link and status functions of ServiceBusinessData
 * and compares what comes back. Each test function has a partner ending in _data; QtTest calls the
 * partner first and then the test once per row, so each row works on a freshly built record. The
 * card and link tests start from one message built by twoArticleMessage(), whose values are a tag
 * plus a suffix, so an expected value can be computed from the tag.
 */
#include "core/ServiceBusinessData.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {
// Each member gets its own suffix, so a mix-up of two links shows: for "a1" hlink is "a1-h" and
// plink is "a1-p".
ServiceItemData article(const QString &tag)
{
    ServiceItemData item;
    item.title = tag + QStringLiteral("-t");
    item.content = tag + QStringLiteral("-c");
    item.img = tag + QStringLiteral("-img");
    item.hlink = tag + QStringLiteral("-h");
    item.plink = tag + QStringLiteral("-p");
    item.mlink = tag + QStringLiteral("-m");
    return item;
}

// The message's own members follow the same scheme with the tag "main", which lets cardAt() check
// index 0 with the same comparisons as the articles.
ServiceBusinessData twoArticleMessage()
{
    ServiceBusinessData message;
    message.srvCode = QStringLiteral("SC1");
    message.type = QStringLiteral("2");
    message.title = QStringLiteral("main-t");
    message.content = QStringLiteral("main-c");
    message.img = QStringLiteral("main-img");
    message.hlink = QStringLiteral("main-h");
    message.plink = QStringLiteral("main-p");
    message.mlink = QStringLiteral("main-m");
    // Must not be empty: otherwise the check that a card has no label would pass even if the label
    // were copied.
    message.label = QStringLiteral("not copied");
    message.items = {article(QStringLiteral("a1")), article(QStringLiteral("a2"))};
    return message;
}
} // namespace

class ServiceBusinessTest : public QObject
{
    Q_OBJECT

private slots:
    void cardAt_data();
    void cardAt();
    void approvalText_data();
    void approvalText();
    void linkCardJson_data();
    void linkCardJson();
    void statusConversions_data();
    void statusConversions();
};

// Index 0 means the message itself and articles count from 1, so with two items 3 is the first
// index past the end.
void ServiceBusinessTest::cardAt_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("tag");   // empty: srvCode alone
    QTest::newRow("main card") << 0 << QStringLiteral("main");
    QTest::newRow("first article") << 1 << QStringLiteral("a1");
    QTest::newRow("second article") << 2 << QStringLiteral("a2");
    QTest::newRow("past the articles") << 3 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void ServiceBusinessTest::cardAt()
{
    QFETCH(int, index);
    QFETCH(QString, tag);
    const ServiceBusinessData card = ServiceBusinessData::cardAt(twoArticleMessage(), index);
    // The service code comes from the message at valid and invalid indexes alike, so it is checked
    // before the branch.
    QCOMPARE(card.srvCode, QStringLiteral("SC1"));
    QVERIFY(card.label.isEmpty());
    QVERIFY(card.items.isEmpty());
    // Has to return here, because the comparisons below would expect "-t" as the title for an
    // empty tag.
    if (tag.isEmpty()) {
        QVERIFY(card.type.isEmpty());
        QVERIFY(card.title.isEmpty());
        QVERIFY(card.mlink.isEmpty());
        return;
    }
    // article() sets no type, so "2" on an article's card can only come from the message.
    QCOMPARE(card.type, QStringLiteral("2"));
    QCOMPARE(card.title, tag + QStringLiteral("-t"));
    QCOMPARE(card.content, tag + QStringLiteral("-c"));
    QCOMPARE(card.img, tag + QStringLiteral("-img"));
    QCOMPARE(card.hlink, tag + QStringLiteral("-h"));
    QCOMPARE(card.plink, tag + QStringLiteral("-p"));
    QCOMPARE(card.mlink, tag + QStringLiteral("-m"));
}

// Codes are text, so besides the neighbours 0 and 5 of the valid range there are rows for text
// that is no number. "x1" shows that a digit inside other text is not picked out.
void ServiceBusinessTest::approvalText_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("word");
    QTest::newRow("1") << QStringLiteral("1") << QStringLiteral("agreed");
    QTest::newRow("2") << QStringLiteral("2") << QStringLiteral("disagreed");
    QTest::newRow("3") << QStringLiteral("3") << QStringLiteral("rejected");
    QTest::newRow("4") << QStringLiteral("4") << QStringLiteral("approved");
    QTest::newRow("0") << QStringLiteral("0") << QString();
    QTest::newRow("5") << QStringLiteral("5") << QString();
    QTest::newRow("negative") << QStringLiteral("-1") << QString();
    QTest::newRow("not a number") << QStringLiteral("x1") << QString();
    QTest::newRow("empty") << QString() << QString();
}

void ServiceBusinessTest::approvalText()
{
    QFETCH(QString, code);
    QFETCH(QString, word);
    // No translator is installed: the keys stand for themselves.
    QCOMPARE(ServiceBusinessData::approvalText(code), word);
}

void ServiceBusinessTest::linkCardJson_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("tp");
    QTest::newRow("number") << QStringLiteral("2") << 2;
    QTest::newRow("not a number") << QStringLiteral("card") << 0;
}

void ServiceBusinessTest::linkCardJson()
{
    QFETCH(QString, type);
    QFETCH(int, tp);
    ServiceBusinessData card = twoArticleMessage();
    card.type = type;
    // Quotes and non-Latin letters must survive escaping and the UTF-8 round trip.
    card.title = QStringLiteral("标题 \"q\"");
    const QString json = ServiceBusinessData::toLinkCardJson(card);
    // A line break at the very end is allowed, one between members is not.
    QVERIFY(!json.trimmed().contains(QLatin1Char('\n')));
    const QJsonObject object = QJsonDocument::fromJson(json.toUtf8()).object();
    // QJsonObject returns its keys sorted, so this list must stay in alphabetical order. Equality
    // also proves that no further member, such as the label, is written.
    QCOMPARE(object.keys(), QStringList({"c", "hlk", "img", "mlk", "plk", "t", "tp"}));
    // The default -1 separates a missing tp from the 0 that a non-numeric type gives.
    QCOMPARE(object.value(QStringLiteral("tp")).toInt(-1), tp);
    QVERIFY(object.value(QStringLiteral("tp")).isDouble());
    QCOMPARE(object.value(QStringLiteral("t")).toString(), card.title);
    QCOMPARE(object.value(QStringLiteral("c")).toString(), QStringLiteral("main-c"));
    QCOMPARE(object.value(QStringLiteral("img")).toString(), QStringLiteral("main-img"));
    QCOMPARE(object.value(QStringLiteral("hlk")).toString(), QStringLiteral("main-h"));
    QCOMPARE(object.value(QStringLiteral("plk")).toString(), QStringLiteral("main-p"));
    QCOMPARE(object.value(QStringLiteral("mlk")).toString(), QStringLiteral("main-m"));
}

// In these rows a srvType that reads as 0 leaves businessCode and status alone, while a positive
// one overwrites both, with "" and 0 where the reply has no usable value. The sc member replaces
// srvCode in either case if it converts to text.
void ServiceBusinessTest::statusConversions_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("srvType");
    QTest::addColumn<QString>("srvCode");
    QTest::addColumn<QString>("businessCode");
    QTest::addColumn<int>("status");

    // Read into a record holding srvType 9, srvCode "keep", businessCode
    // "kept" and status 8.
    QTest::newRow("true is 1") << "{\"srvType\":true,\"status\":true}" << 1 << "keep" << "" << 1;
    QTest::newRow("false is 0, the rest kept") << "{\"srvType\":false,\"status\":3}" << 0 << "keep" << "kept" << 8;
    // Cut toward zero, not rounded: 2.7 gives 2 and -3.9 gives -3.
    QTest::newRow("reals cut") << "{\"srvType\":2.7,\"status\":-3.9}" << 2 << "keep" << "" << -3;
    QTest::newRow("numbers and flags as text") << "{\"srvType\":1,\"sc\":5,\"businessCode\":2.5}" << 1 << "5"
                                               << "2.5" << 0;
    QTest::newRow("flag as sc") << "{\"srvType\":1,\"sc\":false}" << 1 << "false" << "" << 0;
    QTest::newRow("null sc kept") << "{\"srvType\":1,\"sc\":null,\"businessCode\":null}" << 1 << "keep" << ""
                                  << 0;
    // The smallest int is written as a subtraction because 2147483648 does not fit an int before
    // the minus sign is applied.
    QTest::newRow("largest integer") << "{\"srvType\":2147483647,\"status\":-2147483648}" << 2147483647 << "keep"
                                     << "" << int(-2147483647 - 1);
    // Members that cannot convert read as no value.
    QTest::newRow("text srvType") << "{\"srvType\":\"2\",\"sc\":\"s\"}" << 0 << "s" << "kept" << 8;
    QTest::newRow("srvType beyond 32 bits") << "{\"srvType\":2147483648}" << 0 << "keep" << "kept" << 8;
    QTest::newRow("real beyond 32 bits") << "{\"srvType\":1,\"status\":3e10}" << 1 << "keep" << "" << 0;
    QTest::newRow("array status") << "{\"srvType\":1,\"status\":[1]}" << 1 << "keep" << "" << 0;
    QTest::newRow("object businessCode") << "{\"srvType\":1,\"businessCode\":{},\"status\":2}" << 1 << "keep"
                                         << "" << 2;
    QTest::newRow("array sc") << "{\"srvType\":1,\"sc\":[\"x\"],\"businessCode\":\"b\"}" << 1 << "keep"
                              << "b" << 0;
}

void ServiceBusinessTest::statusConversions()
{
    QFETCH(QString, json);
    ServiceBusinessData service;
    // No row expects 9, so srvType has to be written each time; the other three values reveal
    // whether a member was kept or cleared.
    service.srvType = 9;
    service.srvCode = QStringLiteral("keep");
    service.businessCode = QStringLiteral("kept");
    service.status = 8;
    service.fromStatusJson(json);
    // QTEST compares with the current row's column of that name, so these columns need no QFETCH.
    QTEST(service.srvType, "srvType");
    QTEST(service.srvCode, "srvCode");
    QTEST(service.businessCode, "businessCode");
    QTEST(service.status, "status");
}

// Runs on a QCoreApplication, so no display is needed. The moc include below it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ServiceBusinessTest)
#include "tst_servicebusiness.moc"
