/*
 * Fills different record types from JSON objects by member name and checks both the values that
 * arrive and the words that explain a refusal. Each test parses a literal, passes the object and a
 * default-constructed record to RecordMembers::fill, then compares the record's members or the
 * error text. The fault cases come from a data table that pairs an object with the exact message
 * it must give.
 */
#include "core/MessageData.h"
#include "core/MySessionData.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "host/RecordMembers.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

// The members a scenario object sets in the records of incoming events.
class TestRecordMembers : public QObject
{
    Q_OBJECT
private slots:
    void everyKindOfMember();
    void nestedRecords();
    void faults_data();
    void faults();
};

namespace {
// Text that does not parse, or whose top level is not an object, gives an empty object here and no
// error. A typo in a literal therefore shows up as members left at their defaults, not as a parse
// failure.
QJsonValue json(const char *text)
{
    return QJsonDocument::fromJson(text).object();
}
} // namespace

void TestRecordMembers::everyKindOfMember()
{
    ServerMessageData item;
    QString error;
    QVERIFY2(RecordMembers::fill(item, json(R"({"sid": "s1", "ctr": "bob", "ct": 1700000000123, "seq": 42,
        "bar": true, "bd": "hi", "subtp": 1, "tp": "200", "fm": 2})"), &error), qPrintable(error));
    QCOMPARE(item.sid, QStringLiteral("s1"));
    // Too large for 32 bits, so the comparison would fail if the value went through an int on its
    // way.
    QCOMPARE(item.ct, Q_INT64_C(1700000000123));
    QCOMPARE(item.seq, Q_INT64_C(42));
    QVERIFY(item.bar);
    QCOMPARE(item.subtp, 1);
    QCOMPARE(item.fm, 2);
    QCOMPARE(item.mid, QString()); // the others keep their defaults

    SessionNoticeData notice;
    QVERIFY2(RecordMembers::fill(notice, json(R"({"sessionId": "s2", "accountId": "ann"})"), &error), qPrintable(error));
    QCOMPARE(notice.getAccountId(), QStringLiteral("ann"));

    MessageData message;
    QVERIFY2(RecordMembers::fill(message, json(R"({"atUserList": ["a", "b"], "burnAfterRead": true})"), &error),
             qPrintable(error));
    QCOMPARE(message.atUserList, QStringList({"a", "b"}));
    QVERIFY(message.burnAfterRead);
}

void TestRecordMembers::nestedRecords()
{
    MySessionData session;
    QString error;
    QVERIFY2(RecordMembers::fill(session, json(R"({"sessionId": "s3", "maxSeq": 9, "readRegion": "1-4",
        "lastMessage": {"sid": "s3", "seq": 9, "bd": "last"}})"), &error), qPrintable(error));
    QCOMPARE(session.maxSeq, Q_INT64_C(9));
    QCOMPARE(session.readRegion, QStringLiteral("1-4"));
    QCOMPARE(session.lastMessage.seq, Q_INT64_C(9));
    QCOMPARE(session.lastMessage.bd, QStringLiteral("last"));
}

void TestRecordMembers::faults_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown member") << R"({"nope": 1})" << "unknown member nope";
    QTest::newRow("text for a number") << R"({"maxSeq": "9"})" << "member maxSeq: wrong kind of value";
    QTest::newRow("number for a text") << R"({"sessionId": 3})" << "member sessionId: wrong kind of value";
    // The inner object's error follows the outer member's name, so the text leads from lastMessage
    // down to x.
    QTest::newRow("nested unknown") << R"({"lastMessage": {"x": 1}})" << "member lastMessage: unknown member x";
}

void TestRecordMembers::faults()
{
    QFETCH(QString, object);
    QFETCH(QString, error);
    MySessionData session;
    QString problem;
    QVERIFY(!RecordMembers::fill(session, json(object.toUtf8().constData()), &problem));
    QCOMPARE(problem, error);
}

QTEST_GUILESS_MAIN(TestRecordMembers)
#include "tst_recordmembers.moc"
