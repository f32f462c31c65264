/*
 * Feeds receipts, acknowledgements, status regions and session records into the chat code through
 * numbered endpoint events or ChatDataMgr calls, then checks the stored rows, the stored session
 * and the events sent out. A RecordingReceiver set up in init captures the outgoing events, and
 * receipts among them are copied into m_receipts. Several tests close and reopen the store before
 * reading, so that the expected values have to come from its files. Sets of sequence numbers are
 * compared as region text such as "1-2,5-10". The context keeps a plain pointer to the session
 * manager, which fixes the order of the teardown.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/DBMessageSave.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/MySessionData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "core/SessionNoticeData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/DBUnreadSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
// The conversation key of a row is the own address followed directly by the peer's, with no
// separator. storeRows writes it and seqsWhere filters on it, so the two have to agree.
const QString kKey = kMe + kBob;

// Stores one row per number from first to last, both included; 1 and 10 give ten rows, and first
// above last gives an empty list. The messageid ("m4") does not contain the key, so equal numbers
// in two conversations share it and only id tells the rows apart.
void storeRows(const QString &key, qint64 first, qint64 last, const QString &atlist = QString())
{
    QList<DBMessageSave> rows;
    for (qint64 seq = first; seq <= last; ++seq) {
        DBMessageSave row;
        row.jid = kMe;
        row.unique_jid = key;
        row.message_flag = QStringLiteral("F");
        row.id = QStringLiteral("%1-%2").arg(key).arg(seq);
        row.messageid = QStringLiteral("m%1").arg(seq);
        row.sequenceId = QString::number(seq);
        // Every row starts as "receive" and without a read mark, so a later "read" or "burn" in
        // the table must come from the event under test.
        row.msgStatus = QStringLiteral("receive");
        row.atlist = atlist;
        row.time = QStringLiteral("2024-05-06 07:08:09");
        row.ztime = QStringLiteral("2024-05-06 07:08:09.000");
        rows << row;
    }
    // On failure QVERIFY leaves only this helper: the test is marked as failed, but its caller
    // carries on with the next statement.
    QVERIFY(DBMessage::saveMessage(kMe, rows));
}

// The sequences of the conversation's rows matching condition, as region text.
QString seqsWhere(const QString &condition)
{
    QSqlQuery query(DBManager::localDatabase());
    // The condition is pasted into the SQL text, so it has to be a complete expression written by
    // the test; "1" matches all rows of the conversation. Only the key is bound as a value.
    query.prepare("SELECT sequenceId FROM msgrecord WHERE unique_jid = ? AND " + condition
                  + " ORDER BY sequenceId");
    query.addBindValue(kKey);
    query.exec();
    QList<qint64> seqs;
    while (query.next())
        seqs << query.value(0).toLongLong();
    // With rows 1, 2 and 5 to 10 left this gives "1-2,5-10", the same form that the data tables
    // use, and no match gives the empty text.
    return seqRegionsToString(seqListToRegions(seqs));
}

MessageSessionData storedSession(const QString &id)
{
    return DBSession::getSession(id);
}

} // namespace

// Qt runs init and cleanup around each data row as well as around each plain test, so no row sees
// the store, sessions or events of the one before.
class TestReceipts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void receipt_data();
    void receipt();
    void agentBurnChangesNothing();
    void statusRegion();
    void acknowledgementKeepsLargerMaxSeq();
    void receiptMessageListsMentionsOnce();
    void extensionsAndServiceStatus();
    void unreadSessions_data();
    void unreadSessions();
    void sessionInfoReplacesDeleteList();
    void emptyRecordsAnswerEmptyList();

private:
    QList<RecordedEvent> eventsOf(int msgId) const;
    void seedSession();

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    // Copies of the receipts carried by 4596, 4597 and 4598, in order of arrival. Call eventsOf
    // before reading it, because that call first runs the events still waiting in the queue.
    QList<MessageReceiptData> m_receipts;
    QStringList m_requests;
};

void TestReceipts::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    // The context gets a plain pointer while m_sessions stays the owner, so cleanup has to take
    // the pointer back before it destroys the manager.
    m_store->context().data()->setSessionManager(m_sessions.get());
    m_receipts.clear();
    m_requests.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4522, QStringLiteral("text text"));
    m_receiver->layouts.insert(4595, QStringLiteral("text text text text"));
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->layouts.insert(4615, QStringLiteral("text"));
    // The payload holds just the address of a receipt. The record is copied while the event is
    // being handled, so the tests do not depend on how long the sender keeps it; an address that
    // yields no receipt is skipped.
    auto takeReceipt = [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        if (const auto *receipt = BaseEvent::fromAddress<const MessageReceiptData>(address))
            m_receipts << *receipt;
    };
    m_receiver->observers.insert(4596, takeReceipt);
    m_receiver->observers.insert(4597, takeReceipt);
    m_receiver->observers.insert(4598, takeReceipt);
}

void TestReceipts::cleanup()
{
    // The receiver goes first, then the context's pointer to the manager, then the manager, and
    // the store last, because its context is still needed for the step in between.
    m_receiver.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

QList<RecordedEvent> TestReceipts::eventsOf(int msgId) const
{
    // Events may have been posted and not yet delivered. Without this call a count could be taken
    // too early, and a check that nothing was sent would prove nothing.
    QCoreApplication::sendPostedEvents();
    QList<RecordedEvent> found;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            found << event;
    }
    return found;
}

// The starting point for the receipt table: own reads 1-3, peer reads 1-5, rows 1 to 10. The rows
// themselves carry no read status, not even 1 to 5, so the table's expectations show exactly the
// rows that the receipt touched.
void TestReceipts::seedSession()
{
    MessageSessionData session;
    session.sessionId = kSession;
    session.localRead = parseSeqRegions("1-3");
    session.localReadStatus = parseSeqRegions("1-5");
    session.maxSeq = 10;
    DBSession::saveSession(session);
    storeRows(kKey, 1, 10);
}

void TestReceipts::receipt_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QString>("statusRead");   // rows with msgStatus "read"
    QTest::addColumn<QString>("readed");       // rows marked read
    QTest::addColumn<QString>("burnt");
    QTest::addColumn<QString>("left");         // rows still stored
    // Zero means that nothing may be forwarded; otherwise exactly one event with this number is
    // expected.
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("eventText");    // forwarded region or highest number
    QTest::addColumn<QString>("sessionList");  // the list the kind changes, as stored

    // The session already lists 1-5 as read by the peer, so 1-10 leaves 6-10 as new. Only these
    // rows change and only this part is forwarded, while the session keeps the union 1-10.
    QTest::newRow("peer read forwards only the new part")
        << "bob" << "pc" << "read" << "1-10" << "6-10" << "" << "" << "1-10" << 4596 << "6-10" << "1-10";
    QTest::newRow("known region: nothing new")
        << "bob" << "pc" << "read" << "2-4" << "" << "" << "" << "1-10" << 0 << "" << "1-5";
    QTest::newRow("peer delete ignored") << "bob" << "pc" << "delete" << "1-10" << "" << "" << "" << "1-10" << 0
                                         << "" << "";
    QTest::newRow("own delete removes rows, not forwarded")
        << "alice" << "pc" << "delete" << "3-4" << "" << "" << "" << "1-2,5-10" << 0 << "" << "3-4";
    // A read from the own mobile is measured against localRead, not localReadStatus: 1-8 less 1-3
    // leaves 4-8. These rows get the read mark and keep their msgStatus, and 4522 carries the
    // highest number, 8, instead of a region.
    QTest::newRow("own mobile read marks read")
        << "alice" << "mobile" << "read" << "1-8" << "" << "4-8" << "" << "1-10" << 4522 << "8" << "1-8";
    // For a read the resource decides, not the reader alone: from "pc" even the own account's 4-7
    // is measured against localReadStatus 1-5, which leaves 6-7 as new and 1-7 as the union.
    QTest::newRow("own other client read counts as the peer's")
        << "alice" << "pc" << "read" << "4-7" << "6-7" << "" << "" << "1-10" << 4596 << "6-7" << "1-7";
    // Burnt rows stay in the store with a changed status and mark; their region joins localDelete,
    // the list that the own delete uses too.
    QTest::newRow("burn") << "bob" << "pc" << "burn" << "2-3" << "" << "" << "2-3" << "1-10" << 4596 << "2-3"
                          << "2-3";
    QTest::newRow("recall changes no rows") << "bob" << "pc" << "recall" << "9" << "" << "" << "" << "1-10"
                                            << 4596 << "9" << "9";
    QTest::newRow("unknown kind") << "bob" << "pc" << "receive" << "1-10" << "" << "" << "" << "1-10" << 0 << ""
                                  << "";
    QTest::newRow("unreadable region") << "bob" << "pc" << "read" << "x-y" << "" << "" << "" << "1-10" << 0 << ""
                                       << "1-5";
}

void TestReceipts::receipt()
{
    QFETCH(QString, reader);
    QFETCH(QString, resource);
    QFETCH(QString, kind);
    QFETCH(QString, region);
    QFETCH(QString, statusRead);
    QFETCH(QString, readed);
    QFETCH(QString, burnt);
    QFETCH(QString, left);
    QFETCH(int, event);
    QFETCH(QString, eventText);
    QFETCH(QString, sessionList);
    seedSession();

    MessageReceiptData receipt;
    receipt.sessionId = kSession;
    receipt.msgId = reader;
    receipt.fromResource = resource;
    receipt.seqRegion = region;
    receipt.receiptType = kind;
    // 4596 is both the incoming event and the forwarded one. The rows that expect no forwarding
    // show that the delivered event itself is not among the recorded ones.
    EndpointEvents::deliver(4596, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });

    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(seqsWhere("msgStatus = 'read'"), statusRead);
    QCOMPARE(seqsWhere("readed = 1"), readed);
    QCOMPARE(seqsWhere("msgStatus = 'burn' AND readed = 3"), burnt);
    QCOMPARE(seqsWhere("1"), left);

    const MessageSessionData session = storedSession(kSession);
    // Stays empty for a kind that no branch below knows, which is why the "unknown kind" row
    // expects an empty list.
    QString list;
    if (kind == "delete" || kind == "burn")
        list = seqRegionsToString(session.localDelete);
    else if (kind == "read" && resource == "mobile")
        list = seqRegionsToString(session.localRead);
    else if (kind == "read")
        list = seqRegionsToString(session.localReadStatus);
    else if (kind == "recall")
        list = seqRegionsToString(session.recall);
    QCOMPARE(list, sessionList);

    // Adding both kinds also shows that a receipt is not forwarded twice under different numbers.
    const int forwarded = eventsOf(4596).size() + eventsOf(4522).size();
    QCOMPARE(forwarded, event == 0 ? 0 : 1);
    if (event == 4596) {
        QCOMPARE(eventsOf(4596).first().receiverId, kFE98);
        QCOMPARE(m_receipts.size(), 1);
        QCOMPARE(m_receipts.first().seqRegion, eventText);
        QCOMPARE(m_receipts.first().receiptType, kind);
    } else if (event == 4522) {
        QCOMPARE(eventsOf(4522).first().payload, QStringLiteral("[\"%1\", \"%2\"]").arg(kBob, eventText));
    }
}

void TestReceipts::agentBurnChangesNothing()
{
    // No session is stored beforehand, so an empty list at the end means that the burn receipt
    // added nothing.
    const QString agentSession = QStringLiteral("KFCNL77_dave");
    MessageReceiptData receipt;
    receipt.sessionId = agentSession;
    receipt.msgId = QStringLiteral("KFCNL77");
    receipt.seqRegion = QStringLiteral("1-4");
    receipt.receiptType = QStringLiteral("burn");
    EndpointEvents::deliver(4596, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });
    QVERIFY(eventsOf(4597).isEmpty());
    QVERIFY(eventsOf(4596).isEmpty());
    const MessageSessionData session = storedSession(agentSession);
    QCOMPARE(session.sessionId, agentSession);
    QVERIFY(session.localDelete.isEmpty());
    QVERIFY(session.localReadStatus.isEmpty());

    // The same region as a read receipt does go out, as 4597 to another receiver than the usual
    // 4596. Nothing was known as read before, so the region stays whole.
    receipt.receiptType = QStringLiteral("read");
    EndpointEvents::deliver(4596, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });
    QCOMPARE(eventsOf(4597).size(), 1);
    QCOMPARE(eventsOf(4597).first().receiverId, k8F0D);
    QCOMPARE(m_receipts.last().seqRegion, QStringLiteral("1-4"));
}

void TestReceipts::statusRegion()
{
    // A session seen for the first time only takes the region.
    EndpointEvents::deliver(4609, [](BaseEvent &, QDataStream &out) { out << kSession << QString() << QString("1-4"); });
    QVERIFY(eventsOf(4596).isEmpty());
    QCOMPARE(seqRegionsToString(storedSession(kSession).localReadStatus), QStringLiteral("1-4"));

    // The rows are added only after the first region, so numbers 1 to 4 keep their status and the
    // query below shows just what the second region changed: 1-7 less 1-4 is 5-7.
    storeRows(kKey, 1, 10);
    EndpointEvents::deliver(4609, [](BaseEvent &, QDataStream &out) { out << kSession << QString() << QString("1-7"); });
    QCOMPARE(eventsOf(4596).size(), 1);
    QCOMPARE(m_receipts.last().seqRegion, QStringLiteral("5-7"));
    // The event names no reader; the receipt carries the peer's half of the session id
    // "alice_bob".
    QCOMPARE(m_receipts.last().msgId, QStringLiteral("bob"));
    QCOMPARE(seqsWhere("msgStatus = 'read'"), QStringLiteral("5-7"));

    // An empty region changes nothing.
    EndpointEvents::deliver(4609, [](BaseEvent &, QDataStream &out) { out << kSession << QString() << QString(); });
    QCOMPARE(eventsOf(4596).size(), 1);
    QCOMPARE(seqRegionsToString(storedSession(kSession).localReadStatus), QStringLiteral("1-7"));
}

void TestReceipts::acknowledgementKeepsLargerMaxSeq()
{
    // An own message that has been sent but has no sequence number yet. The acknowledgement refers
    // to it by its messageid "own-1".
    DBMessageSave row;
    row.jid = kMe;
    row.unique_jid = kKey;
    row.id = QStringLiteral("own-row-1");
    row.messageid = QStringLiteral("own-1");
    row.msgStatus = QStringLiteral("send");
    QVERIFY(DBMessage::saveMessage(kMe, QList<DBMessageSave>{row}));

    auto ack = [](const QString &seq) {
        EndpointEvents::deliver(4595, [seq](BaseEvent &, QDataStream &out) {
            out << kBob << QString("own-1") << seq << QString("2024-05-06 07:08:09.000");
        });
    };
    // After 20 and then 12 the session's maximum stays 20 and localRead holds both numbers, while
    // the row itself carries 12, the number acknowledged last.
    ack("20");
    ack("12");   // late: must not lower maxSeq
    // A new manager on a reopened store cannot answer from what the old one held in memory.
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    m_store->close();
    QVERIFY(m_store->open());
    const MessageSessionData session = storedSession(kSession);
    QCOMPARE(session.maxSeq, 20);
    QCOMPARE(seqRegionsToString(session.localRead), QStringLiteral("12,20"));
    QCOMPARE(seqsWhere("msgStatus = 'receive'"), QStringLiteral("12"));
    QCOMPARE(eventsOf(4595).size(), 2);
    QCOMPARE(eventsOf(4595).first().receiverId, kFE98);
}

void TestReceipts::receiptMessageListsMentionsOnce()
{
    const QString roomSession = QStringLiteral("room1");
    const QString roomKey = kMe + kRoom;
    // Rows 1-3 mention somebody else, 4 mentions "_all", 5 and 6 have the own name in a list, and
    // 7 spells it "Alice". The expected "4,5,6" shows that the name is compared with regard to
    // case.
    storeRows(roomKey, 1, 3, QStringLiteral("carol"));
    storeRows(roomKey, 4, 4, QStringLiteral("_all"));
    storeRows(roomKey, 5, 6, QStringLiteral("alice,carol"));
    storeRows(roomKey, 7, 7, QStringLiteral("Alice"));
    ChatDataMgr manager;
    // The two regions overlap at 5, which must still appear once in atSeqs.
    manager.receiptMessage(roomSession, parseSeqRegions("1-5,5-7"));
    QCOMPARE(eventsOf(4598).size(), 1);
    QCOMPARE(m_receipts.size(), 1);
    QCOMPARE(m_receipts.first().atSeqs, QStringLiteral("4,5,6"));
    QCOMPARE(m_receipts.first().receiptType, QStringLiteral("read"));
    QCOMPARE(eventsOf(4598).first().receiverId, k5EE3);

    manager.receiptMessage(roomSession, {});
    QCOMPARE(m_receipts.size(), 1);
    // No rows are stored for this conversation: the receipt is sent all the same, with its region
    // and an empty list of mentions.
    manager.receiptMessage(kSession, parseSeqRegions("1-3"));
    QCOMPARE(eventsOf(4598).size(), 2);
    QCOMPARE(m_receipts.last().atSeqs, QString());
    QCOMPARE(m_receipts.last().seqRegion, QStringLiteral("1-3"));
}

void TestReceipts::extensionsAndServiceStatus()
{
    storeRows(kKey, 1, 3);
    // Larger than 2147483647, the highest signed 32-bit value, so a number squeezed into an int on
    // the way would miss the row.
    const qint64 big = 3000000000LL;
    storeRows(kKey, big, big);
    EndpointEvents::deliver(4648, [](BaseEvent &, QDataStream &out) { out << kBob << QString("2") << 7; });
    QCOMPARE(seqsWhere("extension2 = '7'"), QStringLiteral("2"));

    ChatDataMgr manager;
    manager.updateServiceMsgStatus(kSession, QString::number(big), QStringLiteral("4"));
    manager.updateServiceMsgStatus(kSession, QStringLiteral("x"), QStringLiteral("4"));
    QCOMPARE(DBMessage::getMessageExtension3(kKey, big), ServiceBusinessData().toStatusJson());
    QCOMPARE(eventsOf(4648).size(), 1);
}

void TestReceipts::unreadSessions_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<qint64>("storedMax");
    QTest::addColumn<qint64>("readSeq");
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<QString>("request");   // the range asked for; empty: none
    QTest::addColumn<qint64>("maxAfter");

    // The request begins after readSeq, not after the stored maximum: 40 read and 45 as maximum
    // ask for 41-45, although the store had reached only 10.
    QTest::newRow("new maximum asks for the rest") << "10001" << qint64(10) << qint64(40) << qint64(45) << "41-45"
                                                   << qint64(45);
    QTest::newRow("not above the stored maximum") << "10001" << qint64(45) << qint64(40) << qint64(45) << ""
                                                  << qint64(45);
    // The notice belongs to an account other than the own "10001", so not even the stored maximum
    // moves from 10.
    QTest::newRow("another account") << "10002" << qint64(10) << qint64(40) << qint64(45) << "" << qint64(10);
    // Nothing is left to ask for when readSeq equals maxSeq, yet the stored maximum still rises to
    // 45.
    QTest::newRow("all read") << "10001" << qint64(10) << qint64(45) << qint64(45) << "" << qint64(45);
}

void TestReceipts::unreadSessions()
{
    QFETCH(QString, account);
    QFETCH(qint64, storedMax);
    QFETCH(qint64, readSeq);
    QFETCH(qint64, maxSeq);
    QFETCH(QString, request);
    QFETCH(qint64, maxAfter);
    // Has to be set before the notice is delivered, because its accountId is measured against this
    // id.
    CommonFun::setMyUid(QStringLiteral("10001"));
    MessageSessionData stored;
    stored.sessionId = kSession;
    stored.maxSeq = storedMax;
    DBSession::saveSession(stored);

    SessionNoticeData item;
    item.accountId = account;
    item.sessionId = kSession;
    item.readSeq = readSeq;
    item.maxSeq = maxSeq;
    const QList<SessionNoticeData> items{item};
    EndpointEvents::deliver(4773, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(items); });

    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(storedSession(kSession).maxSeq, maxAfter);
    const QList<RecordedEvent> requests = eventsOf(4529);
    QCOMPARE(requests.size(), request.isEmpty() ? 0 : 1);
    // The session is listed as unread exactly in those cases where a range is requested.
    QCOMPARE(DBUnreadSession::getUnreadSessions().contains(kSession), !request.isEmpty());
    if (!request.isEmpty()) {
        QVERIFY2(requests.first().payload.contains("[\"" + request + "\"]"), qPrintable(requests.first().payload));
        QCOMPARE(requests.first().receiverId, k5EE3);
    }
}

void TestReceipts::sessionInfoReplacesDeleteList()
{
    MessageSessionData stored;
    stored.sessionId = kSession;
    // The two lists are treated differently: the record's delete region takes the place of this
    // one, so "1-3,5-9,12" becomes "2-3", whereas its read region is added, so "1-4" and "6-8"
    // become "1-4,6-8".
    stored.localDelete = parseSeqRegions("1-3,5-9,12");
    stored.localRead = parseSeqRegions("1-4");
    DBSession::saveSession(stored);
    m_receiver->answers.insert(4616, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });

    MySessionData info;
    info.sessionId = kSession;
    info.deleteRegion = QStringLiteral("2-3");
    info.readRegion = QStringLiteral("6-8");
    info.recallRegion = QStringLiteral("7");
    info.archSeq = 2;
    info.startSeq = 1;
    info.endSeq = 9;
    info.maxSeq = 9;
    info.noticeId = QStringLiteral("n1");
    info.noticeStatus = true;
    EndpointEvents::deliver(4533, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(info); });

    m_store->close();
    QVERIFY(m_store->open());
    const MessageSessionData session = storedSession(kSession);
    QCOMPARE(seqRegionsToString(session.localDelete), QStringLiteral("2-3"));
    QCOMPARE(seqRegionsToString(session.serverDelete), QStringLiteral("2-3"));
    QCOMPARE(seqRegionsToString(session.localRead), QStringLiteral("1-4,6-8"));
    QCOMPARE(seqRegionsToString(session.serverRead), QStringLiteral("6-8"));
    QCOMPARE(seqRegionsToString(session.recall), QStringLiteral("7"));
    QCOMPARE(session.maxSeq, 9);
    QCOMPARE(session.archSeq, 2);
    QCOMPARE(session.noticeid, QStringLiteral("n1"));
    QCOMPARE(eventsOf(4616).size(), 1);
    QCOMPARE(eventsOf(4615).size(), 1);
    QCOMPARE(eventsOf(4615).first().payload, QStringLiteral("[\"%1\"]").arg(kSession));
}

void TestReceipts::emptyRecordsAnswerEmptyList()
{
    m_receiver->layouts.insert(4729, QStringLiteral("text text &MessageList"));
    // Even an empty list has to be answered, with both texts passed on unchanged;
    // "MessageList[0][]" is the receiver's text for a list without entries.
    const QList<ServerMessageData> none;
    EndpointEvents::deliver(4721, [&](BaseEvent &e, QDataStream &out) {
        out << QString("a") << QString("b") << e.ownCopy(none);
    });
    QCOMPARE(eventsOf(4729).size(), 1);
    QCOMPARE(eventsOf(4729).first().receiverId, kFE98);
    QCOMPARE(eventsOf(4729).first().payload, QStringLiteral("[\"a\", \"b\", MessageList[0][]]"));
}

QTEST_GUILESS_MAIN(TestReceipts)
#include "tst_receipts.moc"
