/*
 * Feeds events to the endpoint and checks three results: the rows and sessions in the store, the
 * events sent on, and the rendered message list. Each test first saves the rows it needs, then
 * delivers one event whose values are streamed in a fixed order. The store tests close and reopen
 * the store before reading, so that they see what was really written. RecordingReceiver keeps the
 * outgoing events as text, and the observer set in init() additionally copies the list behind a
 * 4729.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "core/MessageSessionData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "store/DBAgentMessage.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace PeerIds;
using IntMap = QMap<QString, int>;
using TextMap = QMap<QString, QString>;

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
const QString kAgentSession = QStringLiteral("KFCNL77_dave");
const QString kDave = QStringLiteral("dave@im.example.invalid");

// The key is the user's address followed directly by the peer's. The row starts with the status
// "send", so a later "receive" can only come from the event under test.
DBMessageSave row(const QString &key, qint64 seq, const QString &messageId)
{
    DBMessageSave saved;
    saved.jid = kMe;
    saved.unique_jid = key;
    saved.message_flag = QStringLiteral("F");
    saved.id = QStringLiteral("%1-%2").arg(key).arg(seq);
    saved.messageid = messageId;
    saved.sequenceId = QString::number(seq);
    saved.msgStatus = QStringLiteral("send");
    saved.time = QStringLiteral("2024-05-06 07:08:09");
    saved.ztime = QStringLiteral("2024-05-06 07:08:09.000");
    return saved;
}

// One column of a stored row of a table, by message id.
QVariant column(const QSqlDatabase &database, const QString &table, const QString &name, const QString &messageId)
{
    // Table and column names cannot be bound in SQL, so they are inserted as text, while the
    // message id is bound. Where no row matches, the tests expect an invalid QVariant.
    return TestStore::scalar(database, QStringLiteral("SELECT %1 FROM %2 WHERE messageid = ?").arg(name, table),
                             {messageId});
}

} // namespace

// Acknowledgements of the agent mode, per-message extensions, the service
// status of stored messages and stored records rendered for the chat window,
// handed to the endpoint as the server-side plug-in sends them, onto real
// store files.
class TestReceiptEvents : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void agentAcknowledgement();
    void extensionMap_data();
    void extensionMap();
    void serviceStatus_data();
    void serviceStatus();
    void recordsRendered();

private:

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    QList<MessageData> m_records;   // the list of 4729
};

void TestReceiptEvents::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    m_records.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // The recorded text of a 4729 shows little more than the length of the list. The list itself
    // is therefore copied here, during delivery, by reading two texts and then the address.
    m_receiver->observers.insert(4729, [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        QString first;
        QString second;
        qint64 address = 0;
        in >> first >> second >> address;
        if (const auto *list = BaseEvent::fromAddress<const QList<MessageData>>(address))
            m_records = *list;
    });
}

// The receiver goes first because its observer captures this fixture. The context drops its
// session manager before that object is destroyed, and the store that holds the context goes last.
void TestReceiptEvents::cleanup()
{
    m_receiver.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// 4774: the agent store's row is acknowledged, the given session (not one
// derived from the peer) takes the sequence, the agent view is told.
void TestReceiptEvents::agentAcknowledgement()
{
    const QString key = kMe + kDave;
    QVERIFY(DBAgentMessage::saveMessage(kMe, QList<DBMessageSave>{row(key, 0, QStringLiteral("own-a1"))}));
    MessageSessionData stored;
    stored.sessionId = kAgentSession;
    // Higher than the acknowledged 12, so the test can show that the acknowledgement leaves the
    // maximum at 30.
    stored.maxSeq = 30;
    DBSession::saveSession(stored);

    // Streams the values in the order session, peer, message id, sequence, time.
    auto ack = [](const QString &seq) {
        EndpointEvents::deliver(4774, [seq](BaseEvent &, QDataStream &out) {
            out << kAgentSession << kDave << QString("own-a1") << seq << QString("2024-05-06 07:08:09.000");
        });
    };
    ack(QStringLiteral("12"));

    // A fresh manager keeps session state held in memory out of the checks below. The assignment
    // destroys the old manager, so the context must get the new pointer straight away.
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(column(DBManager::agentDatabase(), "agentMessage", "msgStatus", "own-a1").toString(),
             QStringLiteral("receive"));
    QCOMPARE(column(DBManager::agentDatabase(), "agentMessage", "sequenceId", "own-a1").toString(),
             QStringLiteral("12"));
    // The main store has no such row and was not touched.
    QVERIFY(!column(DBManager::localDatabase(), "msgrecord", "msgStatus", "own-a1").isValid());
    const MessageSessionData session = DBSession::getSession(kAgentSession);
    QCOMPARE(session.maxSeq, 30);   // a lower sequence does not lower it
    // The read regions hold just the acknowledged sequence, and a region of one number is written
    // as "12".
    QCOMPARE(seqRegionsToString(session.localRead), QStringLiteral("12"));
    // The session the peer's address would give was not written.
    const QString derived = CommonFun::getSessionId(kDave);
    // If both ids were equal, the next check would look up the very session that was acknowledged
    // and could not show that a second one is absent.
    QVERIFY(derived != kAgentSession);
    QCOMPARE(DBSession::getSession(derived).sessionId, QString());

    const QList<RecordedEvent> told = m_receiver->eventsOf(4595);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().receiverId, k8F0D);
    // The agent view gets the peer, message id, sequence and time, but not the session id that
    // came with the event.
    QCOMPARE(told.first().payload,
             QStringLiteral("[\"%1\", \"own-a1\", \"12\", \"2024-05-06 07:08:09.000\"]").arg(kDave));
}

void TestReceiptEvents::extensionMap_data()
{
    QTest::addColumn<IntMap>("values");
    QTest::addColumn<QStringList>("extensions");   // extension2 of sequences 1 to 3 afterwards
    QTest::addColumn<int>("events");

    // Keys are sequences and values are the new extension2: {"1": 4, "3": 9} turns the three rows
    // into 4, 0, 9, because sequence 2 is not in the map and keeps its 0.
    QTest::newRow("two rows") << IntMap{{"1", 4}, {"3", 9}} << QStringList{"4", "0", "9"} << 1;
    QTest::newRow("empty map does nothing") << IntMap{} << QStringList{"0", "0", "0"} << 0;
    // The chat window is told even though no row matches. Only an empty map suppresses the event.
    QTest::newRow("unknown sequence changes no row") << IntMap{{"7", 2}} << QStringList{"0", "0", "0"} << 1;
}

// 4650: extension2 of every sequence of the map, then the chat window is told.
void TestReceiptEvents::extensionMap()
{
    QFETCH(IntMap, values);
    QFETCH(QStringList, extensions);
    QFETCH(int, events);
    const QString key = kMe + kBob;
    QList<DBMessageSave> rows;
    for (qint64 seq = 1; seq <= 3; ++seq)
        rows << row(key, seq, QStringLiteral("m%1").arg(seq));
    QVERIFY(DBMessage::saveMessage(kMe, rows));

    // The event names the peer just as "bob", while the rows are stored under the full address, so
    // the endpoint has to find the full key itself.
    EndpointEvents::deliver(4650, [&](BaseEvent &e, QDataStream &out) { out << QString("bob") << e.ownCopy(values); });

    m_store->close();
    QVERIFY(m_store->open());
    QStringList stored;
    for (qint64 seq = 1; seq <= 3; ++seq)
        stored << column(DBManager::localDatabase(), "msgrecord", "extension2", QStringLiteral("m%1").arg(seq))
                      .toString();
    QCOMPARE(stored, extensions);
    const QList<RecordedEvent> told = m_receiver->eventsOf(4650);
    QCOMPARE(told.size(), events);
    if (events) {
        QCOMPARE(told.first().receiverId, kFE98);
        // Only the start of the payload is compared, for example ["bob", IntMap[2] for two
        // entries. The values themselves are checked through the stored rows.
        QVERIFY2(told.first().payload.startsWith(QStringLiteral("[\"bob\", IntMap[%1]").arg(values.size())),
                 qPrintable(told.first().payload));
    }
}

void TestReceiptEvents::serviceStatus_data()
{
    QTest::addColumn<int>("srvType");        // of the stored status; -1: no status stored
    QTest::addColumn<QString>("statusText");
    QTest::addColumn<int>("statusAfter");    // -1: the JSON carries no status
    QTest::addColumn<QString>("codeAfter");

    QTest::newRow("business message") << 1 << "2" << 2 << "B-7";
    // Text that is not a number is stored as 0, and the other fields of the JSON survive.
    QTest::newRow("unreadable status counts as 0") << 1 << "x" << 0 << "B-7";
    // Without a stored JSON the event must not create a status, so the business code reads back
    // empty too.
    QTest::newRow("no status stored") << -1 << "2" << -1 << "";
}

// 4658: the status number goes into the stored status JSON of the row; the
// rest of the JSON stays; the chat window gets the same map.
void TestReceiptEvents::serviceStatus()
{
    QFETCH(int, srvType);
    QFETCH(QString, statusText);
    QFETCH(int, statusAfter);
    QFETCH(QString, codeAfter);
    const QString key = kMe + kBob;
    QVERIFY(DBMessage::saveMessage(kMe, QList<DBMessageSave>{row(key, 5, QStringLiteral("svc-5"))}));
    if (srvType >= 0) {
        ServiceBusinessData business;
        business.srvType = srvType;
        business.srvCode = QStringLiteral("SC1");
        business.businessCode = QStringLiteral("B-7");
        // Differs from the 2 and the 0 expected afterwards, so an update that did not happen is
        // noticed.
        business.status = 1;
        DBMessage::updateMessageExtension3(key, 5, business.toStatusJson());
    }

    // The key is the sequence of the row saved above, written as text.
    const TextMap status{{"5", statusText}};
    EndpointEvents::deliver(4658, [&](BaseEvent &, QDataStream &out) { out << kBob << status; });

    m_store->close();
    QVERIFY(m_store->open());
    ServiceBusinessData after;
    after.fromStatusJson(DBMessage::getMessageExtension3(key, 5));
    const QString json = DBMessage::getMessageExtension3(key, 5);
    if (statusAfter < 0) {
        // The raw JSON is searched because the parsed object would hold some status value either
        // way and could not show that the field is missing.
        QVERIFY2(!json.contains(QLatin1String("\"status\"")), qPrintable(json));
    } else {
        QCOMPARE(after.status, statusAfter);
        QCOMPARE(after.srvType, srvType);
        QCOMPARE(after.srvCode, QStringLiteral("SC1"));
    }
    QCOMPARE(after.businessCode, codeAfter);
    const QList<RecordedEvent> told = m_receiver->eventsOf(4658);
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().receiverId, kFE98);
    // The map is passed on unchanged: "x" is still sent as "x" although the row now holds 0, and
    // the window is told even when no status was stored.
    QCOMPARE(told.first().payload, QStringLiteral("[\"%1\", [1]{\"5\"=%2}]").arg(kBob, statusText));
}

// 4721: every record is converted and rendered in order and the list goes
// to the chat window with the two texts in front; a record whose body does
// not read keeps its place with the format-error summary.
void TestReceiptEvents::recordsRendered()
{
    // Builds one server record with the id "r" plus its sequence. Read as milliseconds since 1970,
    // ct is 2024-05-06 07:08:09 UTC, the same time text that row() uses.
    auto item = [](qint64 seq, const QString &tp, int subtp, const QString &body) {
        ServerMessageData data;
        data.sid = kSession;
        data.ctr = QStringLiteral("bob");
        data.ctrNn = QStringLiteral("Bob");
        data.seq = seq;
        data.mid = QStringLiteral("r%1").arg(seq);
        data.tp = tp;
        data.subtp = subtp;
        data.bd = body;
        data.ct = 1714979289000;
        return data;
    };
    // The middle record is the one whose body cannot be read. It stands between two good ones so
    // that a skipped or reordered record would show in the ids.
    const QList<ServerMessageData> records{
        item(1, QString(), 1, QStringLiteral("first <b>")),
        item(2, QStringLiteral("3"), 5, QStringLiteral("{\"tp\":1,\"c\":{\"a\":1}}")),
        item(3, QString(), 2, QStringLiteral("{\"t\":\"third\",\"fw\":\"1\"}")),
    };
    // Tells the recorder how to print a 4729. It must name the same order that the observer in
    // init() reads: two texts, then the address of the list.
    m_receiver->layouts.insert(4729, QStringLiteral("text text &MessageList"));
    EndpointEvents::deliver(4721, [&](BaseEvent &e, QDataStream &out) {
        out << QString("view-1") << QString("page-2") << e.ownCopy(records);
    });

    const QList<RecordedEvent> answered = m_receiver->eventsOf(4729);
    QCOMPARE(answered.size(), 1);
    QCOMPARE(answered.first().receiverId, kFE98);
    QVERIFY(answered.first().payload.startsWith(QStringLiteral("[\"view-1\", \"page-2\", MessageList[3]")));
    QCOMPARE(m_records.size(), 3);
    QStringList ids;
    for (const MessageData &message : qAsConst(m_records))
        ids << message.msgId;
    QCOMPARE(ids, (QStringList{"r1", "r2", "r3"}));
    // Plain text is escaped before it is wrapped in markup, so "<b>" shows up as characters and
    // does not turn the text bold.
    QCOMPARE(m_records.at(0).body, QStringLiteral("<p><span>first &lt;b&gt;</span></p>\n"));
    QCOMPARE(m_records.at(0).peerJid, kBob);
    QCOMPARE(m_records.at(1).summary, QStringLiteral("消息格式有误"));
    // The unreadable record still carries its own sequence, so only its content is replaced.
    QCOMPARE(m_records.at(1).sequenceId, QStringLiteral("2"));
    QVERIFY2(m_records.at(2).body.contains(QLatin1String("third")), qPrintable(m_records.at(2).body));
    // The third body sets "fw" to "1", which comes out as a font weight of 600.
    QVERIFY(m_records.at(2).body.contains(QLatin1String("font-weight:600")));
    // Records are only rendered: nothing is stored.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT COUNT(*) FROM msgrecord")).toInt(), 0);
    // This fragment occurs only in the unreadable body, so its absence shows that message content
    // is not copied to the log when reading fails.
    QVERIFY(!m_store->log().contains(QStringLiteral("{\"a\":1}")));
}

// Rendering only yields HTML text, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestReceiptEvents)
#include "tst_receiptevents.moc"
