/*
 * Checks that a bridge query sends one synchronous event and turns the answer, or the lack of one,
 * into its return value. queries_data() builds rows that pair an Ask closure, which calls the
 * query and shows its result as text, with an Answer closure, which writes the reply payload into
 * the event. queries() registers the row's layout and answer with a RecordingReceiver, runs the
 * Ask, and compares both the result and the recorded request. friendFromContextMap() covers the
 * case where a shared map supplies the friend and no event is sent. The receiver has to be
 * installed before the query runs, since the answer is needed while the call is still in progress.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/SelfContactData.h"
#include "tests/support/PeerIds.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// A query call whose result is shown as text.
using Ask = std::function<QString()>;
using Answer = std::function<void(BaseEvent &)>;
Q_DECLARE_METATYPE(Ask)
Q_DECLARE_METATYPE(Answer)

using namespace PeerIds;

namespace {


// Builds an answer that streams the given values in argument order. The argument types decide the
// bytes, so a number must be passed with the width the query reads, such as qint32(42). With no
// arguments the payload is set but empty, which is a different case from nobody answering.
template <typename... Values>
Answer plain(const Values &...values)
{
    // The values are captured by copy because the closure is stored in the test table and runs
    // long after plain() has returned.
    return [=](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        ((out << values), ...);
        event.setPayload(answer);
    };
}

// Answers with the address of a heap record, listed in the owned list or not.
template <typename T>
Answer record(const T &value, bool listed)
{
    // The payload carries nothing but an address, so the result depends on whether that address
    // also stands in the event's owned list. Both branches write the same kind of payload and
    // differ in that listing alone.
    return [=](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        if (listed) {
            // The copy is made on the heap because it has to outlive this closure: the query
            // follows the address after the answer has been written.
            T *copy = new T(value);
            const qint64 address = BaseEvent::toAddress(copy);
            // The list is edited as a local copy, so the new address reaches the event through
            // setOwnedObjects(). Entries already in the list are kept.
            QList<qint64> owned = event.getOwnedObjects();
            owned.append(address);
            event.setOwnedObjects(owned);
            out << address;
        } else {
            // Static storage keeps the address valid after the closure returns. The record holds
            // the same value as a listed one would, so a query that followed the address would
            // return "nobody@x" where the row expects an empty text.
            static T unlisted; // must not be read
            unlisted = value;
            out << BaseEvent::toAddress(&unlisted);
        }
        event.setPayload(answer);
    };
}

// Writes a zero as qint64, the same width as the addresses that record() writes, so the query
// reads a complete value that happens to be null.
Answer nullAddress()
{
    return plain(qint64(0));
}

// The words must match the result column of the flag rows, which is compared as text.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Sets the jid and nothing else, because the friend rows compare only the jid.
FriendData friendNamed(const QString &jid)
{
    FriendData f;
    f.setJid(jid);
    return f;
}

} // namespace

// QtTest runs the private slots in declaration order and calls queries() once for each row of
// queries_data().
class TestQueries : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void queries_data();
    void queries();
    void friendFromContextMap();

private:
    // Declared before m_context, so on destruction the context goes first and the directory with
    // its log file is removed afterwards.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

// Runs once before the other slots, so the rows share one context whose log file lies in the
// temporary directory.
void TestQueries::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
}

// Ends the context explicitly while the temporary directory still exists.
void TestQueries::cleanupTestCase()
{
    m_context.reset();
}

// Each row streams its values in the order of the addColumn() calls, and their types must match
// the columns, because QTestLib checks the type of each value as it is added.
void TestQueries::queries_data()
{
    QTest::addColumn<Ask>("ask");
    QTest::addColumn<Answer>("answer"); // empty: nobody answers
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("senderId");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("result");

    // An empty std::function. queries() tests for it and then registers no answer, which gives the
    // unanswered rows.
    const Answer none;
    FileTransferData transfer;
    transfer.setId(QStringLiteral("t9"));
    transfer.setFileName(QStringLiteral("report.pdf"));
    SelfContactData self;
    self.setJid(QStringLiteral("alice@x"));

    // One entry describes a query that returns a bool and is expanded into four rows by the loop
    // below.
    struct Flag
    {
        const char *name;
        std::function<bool()> ask;
        int msgId;
        QString receiver;
        const char *layout;
        QString request;
    };
    const QList<Flag> flags = {
        {"4337", [] { return queryJidFlag4337Event("j@x"); }, 4337, k7123, "text", "[\"j@x\"]"},
        {"4338", [] { return queryFlag4338Event("t"); }, 4338, k7123, "text", "[\"t\"]"},
        {"4161", [] { return queryFlag4161Event(); }, 4161, k5EE3, "", "[]"},
        {"4616", [] { return querySessionStateEvent("s1"); }, 4616, kFE98, "text", "[\"s1\"]"},
        {"4271", [] { return queryAutoReplyStateEvent("j@x"); }, 4271, kFE98, "text", "[\"j@x\"]"},
        {"4273", [] { return queryFlag4273Event("t"); }, 4273, kFE98, "text", "[\"t\"]"},
        {"4460", [] { return queryFlag4460Event("t"); }, 4460, kFE98, "text", "[\"t\"]"},
        {"4191", [] { return queryFlag4191Event(); }, 4191, kD242, "", "[]"},
    };
    for (const Flag &f : flags) {
        // Copied out of the entry because the closure below runs after this function has returned
        // and the list is gone. Capturing f by reference would leave it dangling.
        const auto ask = f.ask;
        const Ask shown = [ask] { return flag(ask()); };
        QTest::addRow("%s true", f.name) << shown << plain(true) << f.msgId << f.receiver << kOwn << f.layout << f.request << "true";
        QTest::addRow("%s false", f.name) << shown << plain(false) << f.msgId << f.receiver << kOwn << f.layout << f.request << "false";
        QTest::addRow("%s unanswered", f.name) << shown << none << f.msgId << f.receiver << kOwn << f.layout << f.request << "false";
        // An answer of zero bytes holds no bool to read, and the query must then give false, just
        // as when nobody answers.
        QTest::addRow("%s empty answer", f.name) << shown << plain() << f.msgId << f.receiver << kOwn << f.layout << f.request << "false";
    }

    const Ask value4412 = [] { return QString::number(queryValue4412Event(QStringLiteral("some text"))); };
    QTest::newRow("4412 answered") << value4412 << plain(qint32(42)) << 4412 << kFE98 << kOwn << "text" << "[\"some text\"]" << "42";
    // Shows that an answer with the same bytes as the request is still read as an answer.
    // QDataStream writes a QString as a 32-bit byte length followed by UTF-16 data, so "some text"
    // with 9 characters starts with 9 * 2 = 18, and that length is what a query reading a qint32
    // gets.
    QTest::newRow("4412 answered equal to request") << value4412 << plain(QStringLiteral("some text")) << 4412 << kFE98 << kOwn << "text" << "[\"some text\"]" << "18";
    // Without an answer the request bytes stay in the event, yet the result has to be 0 and not
    // the 18 that reading them would give.
    QTest::newRow("4412 unanswered") << value4412 << none << 4412 << kFE98 << kOwn << "text" << "[\"some text\"]" << "0";

    const Ask text4257 = [] { return queryText4257Event(QStringLiteral("hello")); };
    QTest::newRow("4257 answered") << text4257 << plain(QStringLiteral("HELLO")) << 4257 << kFE98 << kOwn << "text" << "[\"hello\"]" << "HELLO";
    QTest::newRow("4257 answered with the same text") << text4257 << plain(QStringLiteral("hello")) << 4257 << kFE98 << kOwn << "text" << "[\"hello\"]" << "hello";
    // This query falls back to its own argument, unlike 4272 below, which gives an empty text when
    // nobody answers.
    QTest::newRow("4257 unanswered echoes") << text4257 << none << 4257 << kFE98 << kOwn << "text" << "[\"hello\"]" << "hello";

    const Ask text4272 = [] { return queryText4272Event(QStringLiteral("r@c.x"), QStringLiteral("m@x")); };
    QTest::newRow("4272 answered") << text4272 << plain(QStringLiteral("#112233")) << 4272 << kFE98 << kOwn << "text text" << "[\"r@c.x\", \"m@x\"]" << "#112233";
    // An answer equal to the first argument must be returned as it is and not be mistaken for an
    // untouched request.
    QTest::newRow("4272 answered with the room jid") << text4272 << plain(QStringLiteral("r@c.x")) << 4272 << kFE98 << kOwn << "text text" << "[\"r@c.x\", \"m@x\"]" << "r@c.x";
    QTest::newRow("4272 unanswered") << text4272 << none << 4272 << kFE98 << kOwn << "text text" << "[\"r@c.x\", \"m@x\"]" << "";

    const Ask texts4230 = [] {
        const QueryTransferTexts t = queryTransfer4230Event();
        return QStringList{t.first, t.second, t.third, t.fourth, t.fifth}.join(QLatin1Char('|'));
    };
    QTest::newRow("4230 answered") << texts4230 << plain(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("e"))
                                   << 4230 << kD242 << kOwn << "" << "[]" << "a|b|c|d|e";
    // The answer holds two of the five texts. The first two are kept and the other three stay
    // empty, so joining them gives "a|b" followed by three bare separators.
    QTest::newRow("4230 short answer keeps what it read") << texts4230 << plain(QStringLiteral("a"), QStringLiteral("b")) << 4230 << kD242 << kOwn << "" << "[]" << "a|b|||";
    QTest::newRow("4230 unanswered") << texts4230 << none << 4230 << kD242 << kOwn << "" << "[]" << "||||";

    const Ask friend4157 = [] { return queryFriendData(QStringLiteral("nobody@x")).getJid(); };
    // The friend query and the 4323 query below send an empty sender id, where the other rows
    // expect kOwn.
    QTest::newRow("4157 record") << friend4157 << record(friendNamed(QStringLiteral("nobody@x")), true) << 4157 << k7123 << QString() << "text" << "[\"nobody@x\"]" << "nobody@x";
    // The address points to a live record with the right jid, but it is not in the owned list, so
    // the query has to return an empty record.
    QTest::newRow("4157 unlisted address") << friend4157 << record(friendNamed(QStringLiteral("nobody@x")), false) << 4157 << k7123 << QString() << "text" << "[\"nobody@x\"]" << "";
    QTest::newRow("4157 null address") << friend4157 << nullAddress() << 4157 << k7123 << QString() << "text" << "[\"nobody@x\"]" << "";
    QTest::newRow("4157 unanswered") << friend4157 << none << 4157 << k7123 << QString() << "text" << "[\"nobody@x\"]" << "";

    const Ask self4323 = [] { return queryMyInfo().getJid(); };
    QTest::newRow("4323 record") << self4323 << record(self, true) << 4323 << k7123 << QString() << "" << "[]" << "alice@x";
    QTest::newRow("4323 unlisted address") << self4323 << record(self, false) << 4323 << k7123 << QString() << "" << "[]" << "";
    QTest::newRow("4323 unanswered") << self4323 << none << 4323 << k7123 << QString() << "" << "[]" << "";

    // Joins two fields so that a lost file name shows up as well. An empty record gives just "/".
    const Ask transfer4375 = [] {
        const FileTransferData t = queryFileTransferData(QStringLiteral("t9"));
        return t.getId() + QLatin1Char('/') + t.getFileName();
    };
    QTest::newRow("4375 record") << transfer4375 << record(transfer, true) << 4375 << k5EE3 << kOwn << "text" << "[\"t9\"]" << "t9/report.pdf";
    QTest::newRow("4375 null address") << transfer4375 << nullAddress() << 4375 << k5EE3 << kOwn << "text" << "[\"t9\"]" << "/";
    QTest::newRow("4375 unanswered") << transfer4375 << none << 4375 << k5EE3 << kOwn << "text" << "[\"t9\"]" << "/";
}

// Runs one row. The query is called once, inside the first comparison, and the checks after it
// look at what the recorder saw during that call.
void TestQueries::queries()
{
    QFETCH(Ask, ask);
    QFETCH(Answer, answer);
    QFETCH(int, msgId);
    QFETCH(QString, receiver);
    QFETCH(QString, senderId);
    QFETCH(QString, layout);
    QFETCH(QString, request);
    QFETCH(QString, result);

    RecordingReceiver recorder;
    recorder.install();
    recorder.layouts.insert(msgId, layout);
    if (answer)
        recorder.answers.insert(msgId, answer);
    QCOMPARE(ask(), result);
    // Must come before first(): QCOMPARE leaves the test on a mismatch, so an empty list is not
    // accessed.
    QCOMPARE(recorder.events.size(), 1);
    const RecordedEvent &event = recorder.events.first();
    QCOMPARE(event.msgId, msgId);
    QCOMPARE(event.receiverId, receiver);
    QCOMPARE(event.senderId, senderId);
    // The query needs its answer before it returns, so the event must be a synchronous one.
    QVERIFY(!event.async);
    QCOMPARE(event.payload, request);
    // The request itself hands over no objects, which must hold even in rows whose answer lists
    // one.
    QVERIFY(event.owned.isEmpty());
}

// The map in CommonFun is asked first, and a jid found there must not cause an event. The map is
// shared by the whole process, so the test empties it at the end.
void TestQueries::friendFromContextMap()
{
    CommonFun::setUserInfoMap({{QStringLiteral("known@x"), friendNamed(QStringLiteral("known@x"))}});
    RecordingReceiver recorder;
    recorder.install();
    QCOMPARE(queryFriendData(QStringLiteral("known@x")).getJid(), QStringLiteral("known@x"));
    QVERIFY(recorder.events.isEmpty());
    // A jid the map does not hold is asked about every time, and not cached.
    recorder.answers.insert(4157, record(friendNamed(QStringLiteral("other@x")), true));
    QCOMPARE(queryFriendData(QStringLiteral("other@x")).getJid(), QStringLiteral("other@x"));
    QCOMPARE(queryFriendData(QStringLiteral("other@x")).getJid(), QStringLiteral("other@x"));
    // Two calls for the same unknown jid give two events; the earlier call for the known jid added
    // none.
    QCOMPARE(recorder.events.size(), 2);
    QVERIFY(!CommonFun::getUserInfoMap().contains(QStringLiteral("other@x")));
    CommonFun::setUserInfoMap({});
}

// The test class is declared in a .cpp file, so its moc output has to be included after it.
QTEST_MAIN(TestQueries)
#include "tst_queries.moc"
