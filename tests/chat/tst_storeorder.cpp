/*
 * Sends pushed messages, fetched pages and receipts through the endpoint in chosen interleavings
 * and compares the rows in the account files and the order of the events the receiver saw. A row
 * of interleavings_data() names a scenario, and interleavings() plays its events. Three page
 * scenarios slip their second event into the middle of the page: the answer to query 4161 counts
 * the calls and runs m_interleave at the fourth. The files are read only after the events are
 * delivered, the save worker has settled and the store is closed.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/PresenceData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QSettings>
#include <QtTest>

#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
// The requester sent along with a page decides what becomes of it: the unread fetch has its
// messages stored and handed on one by one as 4248, while the view gets its page back as a single
// 4531.
const QString kUnreadRequester = QStringLiteral("ChatDataMgr");
const QString kViewRequester = QStringLiteral("ChatView");
// Also the maxSeq of the session in the page scenarios, so the page covers exactly its unread
// messages 1 to 10.
constexpr int kPageSize = 10;
// The page's state query before this message (counted from 1) posts the
// interleaved event; it runs at the event-loop pass before message 6.
constexpr int kInterleaveBefore = 4;

// Message 4 gets the id "alice_bob-4". pageIds() builds the same ids for the expected events, so
// the two have to change together.
ServerMessageData serverItem(qint64 seq)
{
    return PushedMessages::pageText(QStringLiteral("%1-%2").arg(kSession).arg(seq), kSession, seq,
                                    QStringLiteral("page text %1").arg(seq));
}

// Both ends are included, as in rowsOf() and pageIds(): pageOf(1, 3) gives three items in rising
// order.
QList<ServerMessageData> pageOf(qint64 first, qint64 last)
{
    QList<ServerMessageData> page;
    for (qint64 seq = first; seq <= last; ++seq)
        page << serverItem(seq);
    return page;
}

// Stands for a receipt from another device of the own account. msgId holds the user name here, and
// the messages concerned are given by their sequences in region, such as "1-3" or a single "1".
MessageReceiptData ownReceipt(const QString &kind, const QString &resource, const QString &region)
{
    MessageReceiptData receipt;
    receipt.sessionId = kSession;
    receipt.msgId = QStringLiteral("alice");
    receipt.fromResource = resource;
    receipt.receiptType = kind;
    receipt.seqRegion = region;
    return receipt;
}

// Posts instead of delivering, so a receipt raised in the middle of a page waits for the next
// event-loop pass rather than running inside the query that raised it.
void postReceipt(const MessageReceiptData &receipt)
{
    EndpointEvents::post(4596, [receipt](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });
}

// The stream carries no field names, so the order of flag, session, requester and page has to
// match the order in which the endpoint reads them.
void postServerPage(const QString &requester, const QList<ServerMessageData> &page)
{
    EndpointEvents::post(4530, [requester, page](BaseEvent &e, QDataStream &out) {
        out << true << kSession << requester << e.ownCopy(page);
    });
}

// The rows of a file, read on a connection of its own: "seq:readed" per
// row of msgrecord, in sequence order.
QStringList rowsInFile(const QString &path)
{
    // The rowid settles the order of equal sequences. A message stored twice shows up as two
    // entries and fails the comparison.
    return TestStore::rowsInFile(path,
                                 QStringLiteral("SELECT sequenceId, readed FROM msgrecord ORDER BY sequenceId, rowid"));
}

// Builds the form that rowsInFile() returns: rowsOf(4, 6, 0) gives "4:0", "5:0" and "6:0".
QStringList rowsOf(qint64 first, qint64 last, int readed)
{
    QStringList rows;
    for (qint64 seq = first; seq <= last; ++seq)
        rows << QStringLiteral("%1:%2").arg(seq).arg(readed);
    return rows;
}

QStringList pageIds(qint64 first, qint64 last)
{
    QStringList ids;
    for (qint64 seq = first; seq <= last; ++seq)
        ids << QStringLiteral("%1-%2").arg(kSession).arg(seq);
    return ids;
}

MessageData jsonText(const QString &id, int sequence)
{
    return PushedMessages::text(id, kBob, kSession, sequence);
}

// Changes just the body and its kind, so the JSON and XML scenarios share sender, session and
// numbering, and a different order of events comes from the body kind alone.
MessageData xmlText(const QString &id, int sequence, const QString &body)
{
    MessageData message = jsonText(id, sequence);
    message.bodyKind = 0;
    message.body = body;
    return message;
}

} // namespace

// The one order of the store through the endpoint, on real files: what the
// event thread writes and tests sees the rows of every message handled
// before, whichever road (pushed, fetched page, history page) brought them
// and however the events interleave; each message is stored once and in its
// account's file, and the events of a conversation keep their order.
class TestStoreOrder : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void interleavings_data();
    void interleavings();
    void repeatedMessageKeepsFoldedSetting();

private:
    QString localPath() const { return m_store->localPath(); }
    // Opened by the account-switch scenario only. In the other rows bob has no messages, and the
    // list read for him has to be empty.
    QString bobPath() const { return m_store->dataFolder() + QStringLiteral("/bob/localData.db"); }

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<UnreadProbe> m_chat;
    // Rooms probe and settings are plain members that stay for the whole run; init() registers
    // them again and puts the settings back to their defaults.
    RoomsProbe m_rooms;
    UserSettings m_settings;
    // What the receivers saw, in order: "4248:<id>", "4250", "4146", "4390", "4531:<rows>".
    QStringList m_seen;
    // Counts the 4161 queries since init(), so that the interleaved event has a fixed place in the
    // page.
    int m_stateQueries = 0;
    // Empty in scenarios without an interleaved event. Calling an empty std::function throws, so
    // the 4161 answer tests it first.
    std::function<void()> m_interleave;
};

void TestStoreOrder::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    CommonData *context = m_store->context().data();
    context->setSessionManager(m_sessions.get());
    // Starts from default settings, so that nothing set for an earlier row remains.
    m_settings = UserSettings();
    m_settings.msgfilepath = m_store->dataFolder();
    // Reads the account's settings before the fields below are set; the other way round it could
    // overwrite them.
    m_settings.readUserSettings(QStringLiteral("alice"));
    m_settings.userConfigPath = m_store->accountFolder() + QStringLiteral("/newConfig.ini");
    m_settings.IsAutoReply = QStringLiteral("1");
    m_settings.AutoReplyStr = QStringLiteral("I am away");
    m_settings.allowShaked = QStringLiteral("1");
    context->setUserSettings(&m_settings);
    CommonFun::setUserInfoMap({{kBob, FriendData(kBob)}});
    // The account is shown as away and automatic replies are switched on above. Together they set
    // the stage for the reply that the expected lists show as 4250.
    PresenceData away;
    away.jid = kMe;
    away.showType = PresenceData::ePcAway;
    CommonFun::updatePresenceMap({{kMe, away}});

    m_chat = std::make_unique<UnreadProbe>();
    m_chat->lastSessionReceived() = true;
    ChatDataMgr::setInstance(m_chat.get());
    m_chat->autoReplyThrottle().setInterval(-1);
    MUParlix::setInstance(&m_rooms);
    m_seen.clear();
    m_stateQueries = 0;
    m_interleave = nullptr;

    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->answers.insert(4161, [this](BaseEvent &event) {
        // The counter passes 4 just once, so the interleaved event is raised a single time, and
        // before this query is answered.
        if (++m_stateQueries == kInterleaveBefore && m_interleave)
            m_interleave();
        PushedMessages::answerFlag(event, true);
    });
    m_receiver->answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    SelfContactData me;
    me.jid = kMe;
    // Captured by value: me is a local of init(), while the answer is called later, during the
    // test.
    m_receiver->answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    // Answers with a record made from the requested JID, so whichever contact is asked for counts
    // as known.
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        RecordingReceiver::answerRecord(event, FriendData(RecordingReceiver::requestText(event)));
    });
    m_receiver->answers.insert(4257, [](BaseEvent &event) { RecordingReceiver::answerText(event, "summary"); });
    m_receiver->answers.insert(4248, [this](BaseEvent &event) {
        // collectInto() gives back a handler that fills a list. It is called at once with a local
        // list, so that the ids can go into m_seen in their place among the other events.
        QList<MessageData> handedOn;
        PushedMessages::collectInto(handedOn)(event);
        for (const MessageData &message : qAsConst(handedOn))
            m_seen << QStringLiteral("4248:") + message.msgId;
    });
    m_receiver->answers.insert(4250, [this](BaseEvent &) { m_seen << QStringLiteral("4250"); });
    m_receiver->observers.insert(4146, [this](BaseEvent &) { m_seen << QStringLiteral("4146"); });
    m_receiver->observers.insert(4390, [this](BaseEvent &) { m_seen << QStringLiteral("4390"); });
    m_receiver->answers.insert(4531, [this](BaseEvent &event) {
        // The page becomes one entry, so "4531:1,2,3" also proves that the rows came together and
        // in sequence order.
        QStringList seqs;
        for (const DBMessageSave &row : PushedMessages::pageRowsOf(event).rows)
            seqs << row.sequenceId;
        m_seen << QStringLiteral("4531:") + seqs.join(QLatin1Char(','));
    });
}

// The receiver goes first, so that no late event is recorded while the rest is taken apart. The
// instances are withdrawn before the chat probe is destroyed. Contacts and presence are shared
// beyond this object and have to be reset, or the next test would start with alice away. The store
// goes last, because its context is needed to take out settings and sessions.
void TestStoreOrder::cleanup()
{
    m_receiver.reset();
    MUParlix::setInstance(nullptr);
    ChatDataMgr::setInstance(nullptr);
    m_chat.reset();
    CommonFun::setUserInfoMap({});
    CommonFun::updatePresenceMap({{kMe, PresenceData()}});
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// The lists are compared whole, so an event too many or in another place fails just like a missing
// one. scenario is the key that interleavings() branches on; a new row needs a branch there.
void TestStoreOrder::interleavings_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("rows");      // alice's file: "seq:readed", by sequence
    QTest::addColumn<QStringList>("seen");      // events of the receivers, in order
    QTest::addColumn<QStringList>("bobRows");   // the other account's file

    // The ten hand-overs are the same in each page scenario: a message that was deleted or read in
    // the meantime is still handed on.
    QStringList handedOnPage;
    for (const QString &id : pageIds(1, kPageSize))
        handedOnPage << QStringLiteral("4248:") + id;

    // An unread page of 1-10; the interleaved event runs after messages 1-5.
    QTest::newRow("page, own delete of 1-3") << "page-delete" << rowsOf(4, kPageSize, 0) << handedOnPage
                                            << QStringList();
    // Although the receipt names 1-10, just messages 1 to 5 are stored when it runs. It marks
    // those, and 6 to 10, stored later, stay unread.
    QTest::newRow("page, own read of 1-10")
        << "page-read" << (rowsOf(1, 5, 1) + rowsOf(6, kPageSize, 0)) << handedOnPage << QStringList();
    // The history page lists 1-3 (stored unread) and stores none again;
    // it is answered while the page's hand-overs wait for their commit.
    QTest::newRow("page, history page of 1-3")
        << "page-history" << rowsOf(1, kPageSize, 0) << (QStringList {"4531:1,2,3"} + handedOnPage)
        << QStringList();
    // Sequence 3 came pushed under another id before: the page does not
    // store it again.
    QTest::newRow("page after a pushed message of the same sequence")
        << "page-pushed" << rowsOf(1, kPageSize, 0) << (QStringList {"4248:pushed-3", "4250"} + handedOnPage)
        << QStringList();
    // A message pushed again (its hand-over held for the worker), then
    // deleted on another own device: handed on twice, and the deletion stands.
    QTest::newRow("repeated delivery, own delete")
        << "repeat-delete" << QStringList() << QStringList {"4248:m1", "4250", "4248:m1"} << QStringList();
    // Pushed again while the account switches: nothing of it reaches the
    // other account's file or session.
    QTest::newRow("repeated delivery, account switch")
        << "repeat-switch" << rowsOf(1, 1, 0) << QStringList {"4248:m1", "4250"} << QStringList();
    // Store, hand over, then reply.
    QTest::newRow("JSON text, automatic reply") << "json-reply" << rowsOf(1, 1, 0)
                                               << QStringList {"4248:m1", "4250"} << QStringList();
    // The one-to-one XML text answers before it is stored.
    QTest::newRow("XML text, automatic reply") << "xml-reply" << rowsOf(1, 1, 0)
                                              << QStringList {"4250", "4248:m1"} << QStringList();
    // Events of a later message wait for the earlier message's held hand-over.
    QTest::newRow("online-file cancel after a held message")
        << "xml-cancel" << rowsOf(1, 1, 0) << QStringList {"4248:m1", "4250", "4146"} << QStringList();
    // The alert itself leaves no row: m2 is acted on as 4390 but not stored, so the file holds m1
    // alone.
    QTest::newRow("alert-only notice after a held message")
        << "xml-alert" << rowsOf(1, 1, 0) << QStringList {"4248:m1", "4250", "4390"} << QStringList();
}

void TestStoreOrder::interleavings()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, bobRows);

    if (scenario.startsWith(QLatin1String("page-"))) {
        // A stored session with maxSeq 10 and nothing read gives getUnreadMessage() a gap to
        // fetch. It has to be called before the page arrives, since the page is the answer to that
        // request.
        MessageSessionData session;
        session.sessionId = kSession;
        session.maxSeq = kPageSize;
        DBSession::saveSession(session);
        QVERIFY(m_chat->getUnreadMessage(kSession));
        // The callbacks are only put in place here. They post their event once the page has
        // reached its fourth state query, so they must be set before the page is delivered. The
        // last branch has no callback and pushes its message before the page instead.
        if (scenario == QLatin1String("page-delete"))
            m_interleave = [] { postReceipt(ownReceipt(QStringLiteral("delete"), QStringLiteral("pc"), "1-3")); };
        else if (scenario == QLatin1String("page-read"))
            m_interleave = [] { postReceipt(ownReceipt(QStringLiteral("read"), QStringLiteral("mobile"), "1-10")); };
        else if (scenario == QLatin1String("page-history"))
            m_interleave = [] { postServerPage(kViewRequester, pageOf(1, 3)); };
        else
            PushedMessages::send(jsonText(QStringLiteral("pushed-3"), 3));
        postServerPage(kUnreadRequester, pageOf(1, kPageSize));
    } else if (scenario == QLatin1String("repeat-delete")) {
        PushedMessages::send(jsonText(QStringLiteral("m1"), 1));
        // The first m1 is stored and handed on completely. The second is left with its hand-over
        // waiting for the worker, which opens the gap that the receipt has to fall into.
        PushedMessages::sendUnsettled(jsonText(QStringLiteral("m1"), 1));
        const MessageReceiptData receipt = ownReceipt(QStringLiteral("delete"), QStringLiteral("pc"), "1");
        // Delivered directly, so that the deletion is applied while the repeated m1 is still held.
        // The row must be gone afterwards and not come back with the repeat.
        EndpointEvents::deliver(4596, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(receipt); });
    } else if (scenario == QLatin1String("repeat-switch")) {
        PushedMessages::send(jsonText(QStringLiteral("m1"), 1));
        PushedMessages::sendUnsettled(jsonText(QStringLiteral("m1"), 1));
        // The account changes while the second m1 is held. Its hand-over has to be dropped, which
        // is why the expected list has one 4248 and not two.
        DBManager::closeLocalDatabase();
        QVERIFY(DBManager::openLocalDatabase(QStringLiteral("bob"), m_store->dataFolder(), true));
    } else if (scenario == QLatin1String("json-reply")) {
        PushedMessages::post(jsonText(QStringLiteral("m1"), 1));
    } else if (scenario == QLatin1String("xml-reply")) {
        PushedMessages::post(xmlText(QStringLiteral("m1"), 1, QStringLiteral("hello")));
    } else if (scenario == QLatin1String("xml-cancel")) {
        PushedMessages::post(jsonText(QStringLiteral("m1"), 1));
        // Posted right behind m1, so its turn comes while the hand-over of m1 still waits for the
        // commit. The 4146 must not overtake it.
        PushedMessages::post(xmlText(QStringLiteral("m2"), 2,
                                     PushedMessages::xmlBody(QStringLiteral("CancelOnlinefile"),
                                                             {{QStringLiteral("fileId"), QStringLiteral("of1")}})));
    } else if (scenario == QLatin1String("xml-alert")) {
        PushedMessages::post(jsonText(QStringLiteral("m1"), 1));
        MessageData alert = xmlText(QStringLiteral("m2"), 2, QStringLiteral("shake"));
        // The flag makes the difference: the message is only to be signalled, and that has to wait
        // behind m1 as well.
        alert.alertOnly = true;
        PushedMessages::post(alert);
    }
    // The first pass handles the posted events and leaves rows for the worker, settle() waits
    // until they are committed, and the second pass brings in the hand-overs that were held until
    // then. Without it the 4248 entries could be missing.
    PostedEvents::deliver();
    SaveWorker::settle();
    PostedEvents::deliver();

    // Also what the later reader of the files finds.
    m_store->close();
    QCOMPARE(rowsInFile(localPath()), rows);
    QCOMPARE(rowsInFile(bobPath()), bobRows);
    QVERIFY(m_store->open());
    QCOMPARE(m_seen, seen);
}

// Only a message stored now turns the folded alert on, not a repeated one.
void TestStoreOrder::repeatedMessageKeepsFoldedSetting()
{
    MessageData service = jsonText(QStringLiteral("svc"), 1);
    service.type = 38;
    // With this flag set, storing the message turns the alert setting on in the account's ini
    // file.
    service.serviceAlertFolded = true;
    m_chat->saveReceivedMessage(service);
    SaveWorker::settle();
    {
        // The block ends the life of this QSettings object, whose destructor writes the false to
        // the file. The second save then meets a setting that was switched off after the first
        // one.
        QSettings ini(m_settings.userConfigPath, QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("/InFoldServer/alert")).toBool(), true);
        ini.setValue(QStringLiteral("/InFoldServer/alert"), false);
    }
    // Same id and sequence as before, so the message counts as repeated and must leave the setting
    // alone.
    m_chat->saveReceivedMessage(service);
    SaveWorker::settle();
    // A new object is made after the second save, so it shows what that save left in the file.
    QSettings ini(m_settings.userConfigPath, QSettings::IniFormat);
    QCOMPARE(ini.value(QStringLiteral("/InFoldServer/alert")).toBool(), false);
    m_store->close();
    // A single row confirms that the second save was recognised as a repeat and not stored again.
    QCOMPARE(rowsInFile(localPath()), rowsOf(1, 1, 0));
    QVERIFY(m_store->open());
}

QTEST_GUILESS_MAIN(TestStoreOrder)

#include "tst_storeorder.moc"
