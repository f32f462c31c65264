// Pages of server history through the endpoint (event 4530) on real store
// files: what a roamed page stores once, what it hands back (event 4531),
// what it only notes as deleted, service-message states, and the markup of
// the history renderers.
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "content/RoomMemberNames.h"
#include "core/DBMessageSave.h"
#include "core/FriendData.h"
#include "core/MessageSessionData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/StoreDamage.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PageDamage.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "transfer/CMediaMsgMgr.h"

#include <QDir>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
// The unique_jid of this conversation in the message tables: own address followed directly by the
// peer's, with no separator. The agent session has a different session id but its row is looked up
// under this same key, in the agent table.
const QString kKey = kMe + kBob;
const QString kRoomSession = QStringLiteral("room1");
const QString kAgentSession = QStringLiteral("KFCNL77_bob");
// The requester name sent with a page and expected back unchanged in the reply; statusReply passes
// another name and gets no reply event at all.
const QString kViewer = QStringLiteral("HistoryView");
const QString kMalformed = QStringLiteral("消息格式有误");

// Kinds of row that can exist before a page arrives. The test table carries them as int, and the
// enum values are not the stored readed values: storeRow() maps them, for instance DeleteMarkedRow
// to 3 and SecondMarkRow to 2.
enum Preset { NoRow, UnreadRow, ReadRow, DeleteMarkedRow, SecondMarkRow };

// Stands in for the media manager and notes message ids instead of fetching. Both overrides append
// to the same list, so a test sees voice and video requests in the order they were made.
class MediaProbe : public CMediaMsgMgr
{
public:
    QStringList downloads;
    void downloadMessageMedia(const MessageData &message) override { downloads << message.msgId; }
    void requestMediaFile(const MessageData &message) override { downloads << message.msgId; }
};

// Room deliveries end here without effect, so a test can roam room items without a working room
// module.
class RoomProbe : public MUParlix
{
public:
    void deliverRoomMessage(const MessageData &) override {}
};

// One reply of event 4531 as the view plug-in reads it.
struct PageResult
{
    QString receiver;
    bool ok = false;
    QString sessionId;
    QString requester;
    QList<DBMessageSave> rows;
    // Number of rows of the ordinary conversation in the local store at the moment the reply
    // arrived, which shows whether the reply came before the write.
    int storedWhenSent = -1;
};

// Builds a text from the peer in the ordinary session; tests then change single fields. The
// message id follows from the number, so item(5, ...) has id "m5", and the time grows with the
// number, so sorting by either gives the same order.
ServerMessageData item(qint64 seq, const QString &body, const QString &sender = QStringLiteral("bob"))
{
    ServerMessageData data;
    data.sid = kSession;
    data.tp = QStringLiteral("1");
    data.ctr = sender;
    data.seq = seq;
    data.mid = QStringLiteral("m%1").arg(seq);
    data.subtp = 0;
    data.bd = body;
    data.ctrNn = QString();
    data.ct = 1714979289000 + seq;
    return data;
}

// Takes its argument by value, so the item passed in keeps its sender and can be reused for the
// peer's variant.
ServerMessageData fromMe(ServerMessageData data)
{
    data.ctr = QStringLiteral("alice");
    return data;
}

// Child values are escaped but tag names are not, so a file name holding markup stays plain
// content of a well-formed element. With no children the result is just an opening and a closing
// tag. The two-argument arg() fills both markers in one pass, so a percent sign in a value is not
// taken for a marker.
QString xml(const QString &tag, const QList<QPair<QString, QString>> &children)
{
    QString body = QLatin1Char('<') + tag + QLatin1Char('>');
    for (const auto &child : children)
        body += QStringLiteral("<%1>%2</%1>").arg(child.first, child.second.toHtmlEscaped());
    return body + QStringLiteral("</") + tag + QLatin1Char('>');
}

// The state travels in serviceBusiness, and the body stays empty. The type is given as text so
// that a row of the test table can vary it apart from srvType.
ServerMessageData statusItem(qint64 seq, const QString &typeText, int srvType, int status)
{
    ServerMessageData data = item(seq, QString());
    data.tp = typeText;
    data.serviceBusiness.srvType = srvType;
    data.serviceBusiness.status = status;
    return data;
}

// A stored row of the conversation with the given read state.
void storeRow(qint64 seq, Preset preset, const QString &content = QStringLiteral("stored"))
{
    // Lets callers pass the preset of a table row without checking it first.
    if (preset == NoRow)
        return;
    DBMessageSave row = MessageRecords::common(QStringLiteral("pre%1").arg(seq), 0, seq);
    // The message id is replaced so that the row agrees with item(seq) in both number and id; with
    // seq 5 that is "m5" on both sides.
    row.messageid = QStringLiteral("m%1").arg(seq);
    row.content = content;
    const QMap<Preset, int> readed {{UnreadRow, 0}, {ReadRow, 1}, {SecondMarkRow, 2}, {DeleteMarkedRow, 3}};
    row.readed = readed.value(preset);
    // A failing QVERIFY returns from this helper only; the calling test is marked failed but runs
    // on.
    QVERIFY(DBMessage::saveMessage(kMe, row));
}

// The regions are given as text, an empty string meaning none. The local delete regions are left
// at their default, so whatever a test finds there later was put there by the page.
void storeSession(const QString &id, const QString &localRead, const QString &recall)
{
    MessageSessionData session;
    session.sessionId = id;
    session.maxSeq = 100;
    session.localRead = parseSeqRegions(localRead);
    session.recall = parseSeqRegions(recall);
    DBSession::saveSession(session);
}

// "seq:type:readed" of every row of a conversation, by sequence number.
QStringList storedRows(const QString &key = kKey, bool agent = false)
{
    const QSqlDatabase db = agent ? DBManager::agentDatabase() : DBManager::localDatabase();
    const QString table = agent ? QStringLiteral("agentMessage") : QStringLiteral("msgrecord");
    QSqlQuery query(db);
    // The table name is joined into the text because a placeholder can bind only values. Sorting
    // by id after the number keeps rows that share a number in a steady order, so a duplicate
    // shows up as an extra entry.
    query.prepare("SELECT sequenceId, message_type, readed FROM " + table
                  + " WHERE unique_jid = ? ORDER BY sequenceId, id");
    query.addBindValue(key);
    QStringList rows;
    // The marker entry keeps a failed query from passing for an empty conversation in tests that
    // expect no rows.
    if (!query.exec())
        return {QStringLiteral("query failed")};
    while (query.next())
        rows << QStringLiteral("%1:%2:%3").arg(query.value(0).toString(), query.value(1).toString(),
                                               query.value(2).toString());
    return rows;
}

// Every column of every row of both message tables, for before/after comparisons.
QStringList everyRow()
{
    QStringList rows;
    for (const QSqlDatabase &db : {DBManager::localDatabase(), DBManager::agentDatabase()}) {
        for (const QString &table : {QStringLiteral("msgrecord"), QStringLiteral("agentMessage"),
                                     QStringLiteral("videoinfo"), QStringLiteral("filereceviestatus")}) {
            QSqlQuery query(db);
            // A table that this database does not have makes the query fail and simply adds
            // nothing. Ordering by the first column makes two snapshots of unchanged tables
            // comparable entry by entry.
            if (!query.exec("SELECT * FROM " + table + " ORDER BY 1"))
                continue;
            while (query.next()) {
                // The table name leads each entry, so equal values in different tables cannot be
                // mistaken for each other.
                QStringList values{table};
                for (int i = 0; i < query.record().count(); ++i)
                    values << query.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
    }
    return rows;
}

QString column(const QString &column, qint64 seq, const QString &key = kKey)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             "SELECT " + column + " FROM msgrecord WHERE unique_jid = ? AND sequenceId = ?",
                             {key, seq})
        .toString();
}

} // namespace

// Qt Test runs init() before and cleanup() after each test function, and again for each data row,
// so every row starts on a store of its own. A test hands a page to deliver(), the observer set in
// init() collects replies in m_results, and reopen() comes before most checks of stored rows.
class TestRoamingHistory : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void singleItem_data();
    void singleItem();
    void bodyLimit_data();
    void bodyLimit();
    void secondPageChangesNothing();
    void badItemsStoreTheOthers();
    void pushedOnItsWayStoredOnce();
    void failedPage();
    void damagedStoreAnswersFailedPage();
    void agentPage();
    void historyMarkup_data();
    void historyMarkup();
    void roomSenderName();
    void statusReply_data();
    void statusReply();

private:
    void deliver(const QList<ServerMessageData> &page, bool ok = true, const QString &session = kSession,
                 const QString &requester = kViewer);
    QList<RecordedEvent> eventsOf(int msgId) const;
    void reopen();

    // Owns the store files and the context that the other members are registered with, so it is
    // created first in init() and released last in cleanup().
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    // The context holds a pointer to this member, which outlives the single test; init() therefore
    // overwrites it and cleanup() unregisters it.
    UserSettings m_settings;
    MediaProbe m_media;
    RoomProbe m_rooms;
    QList<PageResult> m_results;
};

void TestRoamingHistory::initTestCase()
{
    // Room member names: "member <nick>" for members of room1.
    RoomMemberNames::setLookup([](const QString &memberJid, const QString &name, const QString &roomJid) {
        // Without a match the lookup returns an empty string. A name is given only when both
        // addresses are complete, so roomSenderName also proves that the caller passes a room
        // address with its domain and a member address with an "@".
        if (!roomJid.startsWith(QLatin1String("room1@")) || !memberJid.contains(QLatin1Char('@')))
            return QString();
        return QStringLiteral("member ") + name;
    });
}

void TestRoamingHistory::cleanupTestCase()
{
    // The lookup is set once for the whole run, so it is removed here and not in cleanup(), which
    // would take it from every test after the first.
    RoomMemberNames::setLookup({});
}

void TestRoamingHistory::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    CommonData *context = m_store->context().data();
    context->setSessionManager(m_sessions.get());
    // A fresh value drops what the previous test left in the member. The file path points into the
    // test's own data folder, which is where historyMarkup expects the media paths to begin.
    m_settings = UserSettings();
    m_settings.msgfilepath = m_store->dataFolder();
    m_settings.readUserSettings(QStringLiteral("alice"));
    context->setUserSettings(&m_settings);
    CommonFun::setUserInfoMap({{kBob, FriendData(kBob)}});
    ChatDataMgr::setInstance(nullptr);
    // The probes are registered by address in process-wide slots; cleanup() sets these back to
    // null so that nothing reaches them between tests.
    CMediaMsgMgr::setInstance(&m_media);
    MUParlix::setInstance(&m_rooms);
    m_media.downloads.clear();
    // Replies and noted downloads belong to one test. Most tests compare the exact number of
    // replies, so leftovers would break them.
    m_results.clear();

    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    SelfContactData me;
    me.jid = kMe;
    me.vcard.nickName = QStringLiteral("Alice A.");
    // The own contact is captured by value because the handler stays in the receiver after this
    // function has returned.
    m_receiver->answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    // Any address asked for is answered with a contact of that address and the same nickname, so
    // no contact data has to be stored.
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        FriendData contact(RecordingReceiver::requestText(event));
        contact.vcard.nickName = QStringLiteral("Bobby");
        RecordingReceiver::answerRecord(event, contact);
    });
    // The answer carries the length of the request text, not its value: a request of "2048" is
    // answered with "S(4)".
    m_receiver->answers.insert(4257, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, QStringLiteral("S(%1)").arg(RecordingReceiver::requestText(event).size()));
    });
    // Runs while the reply is being delivered, so storedWhenSent is the row count at that very
    // moment. It counts the ordinary conversation in the local store even when the reply is for an
    // agent or room session.
    m_receiver->observers.insert(4531, [this](BaseEvent &event) {
        const PushedMessages::PageRows page = PushedMessages::pageRowsOf(event);
        PageResult result;
        result.ok = page.ok;
        result.sessionId = page.sessionId;
        result.requester = page.requester;
        result.receiver = event.getReceiverId();
        result.rows = page.rows;
        result.storedWhenSent = storedRows().size();
        m_results << result;
    });
}

void TestRoamingHistory::cleanup()
{
    // The save worker has to finish while the store is still open. After that the receiver goes,
    // then the registered pointers are cleared, and only then are the session manager and the
    // store destroyed, so no pointer outlasts its object.
    SaveWorker::settle();
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    CMediaMsgMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    CommonFun::setUserInfoMap({});
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// Plays the server's answer: a success flag, the session, the requester and the page, written in
// the order in which the handler has to read them.
void TestRoamingHistory::deliver(const QList<ServerMessageData> &page, bool ok, const QString &session,
                                 const QString &requester)
{
    EndpointEvents::deliver(4530, [&](BaseEvent &event, QDataStream &out) {
        out << ok << session << requester << event.ownCopy(page);
    });
    // Delivers events that handling the page has posted, so that the reply is in m_results when
    // the caller goes on.
    QCoreApplication::sendPostedEvents();
}

QList<RecordedEvent> TestRoamingHistory::eventsOf(int msgId) const
{
    QList<RecordedEvent> found;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            found << event;
    }
    return found;
}

// Makes the checks that follow read what has reached the files rather than what the open
// connection or a cached session still holds.
void TestRoamingHistory::reopen()
{
    m_store->close();
    // Cached session records go with the files they came from.
    m_sessions = std::make_unique<SessionManager>();
    // The assignment above has destroyed the previous manager, so the context must get the new
    // pointer before the store is opened and used again.
    m_store->context().data()->setSessionManager(m_sessions.get());
    QVERIFY(m_store->open());
}

// singleItem() prepares a session with 20 as locally read and 30 as recalled, so the item's number
// picks the case: 5 lies in neither region. Expected rows read "seq:type:readed". An item that is
// only noted as deleted leaves no row, is not listed, and puts its number into the local delete
// regions.
void TestRoamingHistory::singleItem_data()
{
    QTest::addColumn<ServerMessageData>("roamed");
    QTest::addColumn<int>("preset");          // Preset of a row stored under the item's number before
    QTest::addColumn<bool>("fileStatusKnown"); // the file-receive status "f1"/"0" is stored before
    QTest::addColumn<QStringList>("rows");    // the conversation's rows afterwards
    QTest::addColumn<int>("listed");          // rows of the item in the list of event 4531
    QTest::addColumn<QString>("localDelete"); // the session's local delete regions afterwards

    const QString text = QStringLiteral("hello");
    // The file id and flag are the same pair that fileStatusKnown stores beforehand, so only that
    // column decides between the known and the new status.
    const QString received = xml("fileReceive", {{"filename", "a.txt"}, {"size", "2048"}, {"flag", "0"},
                                                 {"fileid", "f1"}});
    ServerMessageData ownTimeout = fromMe(item(5, QString()));
    ownTimeout.tp = QStringLiteral("201");
    ownTimeout.csNotice.noticeType = 3;
    // Differs from the own notice in its sender alone, which shows that the sender decides whether
    // the notice is stored or noted as deleted.
    ServerMessageData peerTimeout = ownTimeout;
    peerTimeout.ctr = QStringLiteral("bob");

    auto row = [](const char *name, const ServerMessageData &roamed, int preset, bool known, const QStringList &rows,
                  int listed, const QString &deleted) {
        QTest::newRow(name) << roamed << preset << known << rows << listed << deleted;
    };
    row("received text stored unread", item(5, text), NoRow, false, {"5:0:0"}, 1, "");
    row("own text stored read", fromMe(item(5, text)), NoRow, false, {"5:0:1"}, 1, "");
    // The same kind of item as in the first row, but its number is in the read regions, so readed
    // becomes 1 although no row was stored before.
    row("received text in local read regions", item(20, text), NoRow, false, {"20:0:1"}, 1, "");
    // The row is still stored, with type 41 in place of the text's type 0; singleItem() then
    // checks that the original words are gone from it.
    row("recalled text becomes the recall notice", item(30, text), NoRow, false, {"30:41:0"}, 1, "");
    row("stored read: neither stored nor listed", item(5, text), ReadRow, false, {"5:0:1"}, 0, "");
    row("stored delete-marked: neither stored nor listed", item(5, text), DeleteMarkedRow, false, {"5:0:3"}, 0, "");
    row("stored with readed 2: neither stored nor listed", item(5, text), SecondMarkRow, false, {"5:0:2"}, 0, "");
    row("stored unread: listed, not stored again", item(5, text), UnreadRow, false, {"5:0:0"}, 1, "");
    row("online file cancel", item(5, xml("CancelOnlinefile", {{"flag", "CancelSend"}})), NoRow, false, {}, 0, "5");
    row("label", item(5, xml("label", {})), NoRow, false, {}, 0, "5");
    row("reject auto reply", item(5, xml("rejectAutoReply", {})), NoRow, false, {}, 0, "5");
    row("take screen", item(5, xml("takeScreen", {})), NoRow, false, {}, 0, "5");
    row("own file received", fromMe(item(5, received)), NoRow, false, {}, 0, "5");
    row("file received, status known", item(5, received), NoRow, true, {}, 0, "5");
    row("file received, status new", item(5, received), NoRow, false, {"5:21:0"}, 1, "");
    row("own customer-service timeout", ownTimeout, NoRow, false, {}, 0, "5");
    // A timeout notice is stored as a text row.
    row("peer's customer-service timeout", peerTimeout, NoRow, false, {"5:0:0"}, 1, "");
    row("voice stored once", item(5, xml("offlinefile", {{"url", "u"}, {"filename", "v.amr"}, {"duration", "3"}})),
        NoRow, false, {"5:3:0"}, 1, "");
    row("video stored once", item(5, xml("Mediafile", {{"url", "u"}, {"filename", "v.mp4"}})), NoRow, false,
        {"5:4:0"}, 1, "");
    row("service card stored once", item(5, xml("VCardService", {{"srvCode", "s1"}, {"title", "T"}})), NoRow, false,
        {"5:40:0"}, 1, "");
}

void TestRoamingHistory::singleItem()
{
    QFETCH(ServerMessageData, roamed);
    QFETCH(int, preset);
    QFETCH(bool, fileStatusKnown);
    QFETCH(QStringList, rows);
    QFETCH(int, listed);
    QFETCH(QString, localDelete);
    storeSession(kSession, QStringLiteral("20"), QStringLiteral("30"));
    storeRow(roamed.seq, Preset(preset));
    if (fileStatusKnown)
        QVERIFY(DBMessage::saveFileReceiveStatus(QStringLiteral("f1"), QStringLiteral("0")));

    deliver({roamed});

    QCOMPARE(m_results.size(), 1);
    const PageResult &result = m_results.first();
    // The reply for an ordinary session goes to this receiver; agentPage expects a different one
    // for an agent session.
    QCOMPARE(result.receiver, kFE98);
    QVERIFY(result.ok);
    QCOMPARE(result.sessionId, kSession);
    QCOMPARE(result.requester, kViewer);
    QCOMPARE(result.rows.size(), listed);
    if (listed)
        QCOMPARE(result.rows.first().sequenceId, QString::number(roamed.seq));
    reopen();
    QCOMPARE(storedRows(), rows);
    QCOMPARE(seqRegionsToString(DBSession::getSession(kSession).localDelete), localDelete);
    // Takes the type out of the expected row: "30:41:0" gives "41". If no row is expected,
    // value(0) is an empty string and none of the extra checks below apply.
    if (rows.value(0).section(QLatin1Char(':'), 1, 1) == QLatin1String("41")) {
        QCOMPARE(column("msgStatus", roamed.seq), QStringLiteral("recall"));
        QVERIFY(!column("content", roamed.seq).contains(QLatin1String("hello")));
    }
    // The colon after the 4 matters: without it the service card's "5:40:0" would match too and a
    // video record would be demanded for it.
    if (rows.value(0).startsWith(QLatin1String("5:4:")))
        QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "SELECT COUNT(*) FROM videoinfo WHERE msgId='m5'").toInt(), 1);
    // Storing the row must also record the file status, which is what lets a later notice for the
    // same file be recognised as known.
    if (rows.value(0).startsWith(QLatin1String("5:21:")))
        QVERIFY(DBMessage::isFileReceiveStatusExist(QStringLiteral("f1"), QStringLiteral("0")));
}

// The limit is inclusive: 21000 characters are kept and one more is dropped.
void TestRoamingHistory::bodyLimit_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("stored");
    QTest::newRow("21000 characters") << 21000 << true;
    QTest::newRow("21001 characters") << 21001 << false;
}

void TestRoamingHistory::bodyLimit()
{
    QFETCH(int, length);
    QFETCH(bool, stored);
    // The long item stands between two short ones, so the test also shows that dropping it does
    // not end the work on the page.
    deliver({item(1, QStringLiteral("first")), item(2, QString(length, QLatin1Char('x'))), item(3, QStringLiteral("last"))});
    QStringList expected{"1:0:0"};
    if (stored)
        expected << "2:0:0";
    expected << "3:0:0";
    reopen();
    QCOMPARE(storedRows(), expected);
    // value(0) gives an empty result if no reply came, so the comparison fails instead of reading
    // past the end of the list.
    QCOMPARE(m_results.value(0).rows.size(), expected.size());
    const bool logged = m_store->log().contains(
        QStringLiteral("ChatDataMgr::notifyReceivedHistoryMsg(),漫游消息字符数过多，已忽略，msgid=m2"));
    // Checks both directions: the log entry must be there for the dropped body and must be absent
    // for the one that just fits.
    QCOMPARE(logged, !stored);
}

void TestRoamingHistory::secondPageChangesNothing()
{
    // Number 2 is read through the session's regions, 6 through its own row, and 7 has an unread
    // row. The first page of ten items therefore lists eight, and the stored rows are the two from
    // before plus 1, 2, 3, 4, 5 and 9.
    storeSession(kSession, QStringLiteral("2"), QString());
    storeRow(6, ReadRow);
    storeRow(7, UnreadRow);
    const QList<ServerMessageData> page = {
        item(1, QStringLiteral("one")),
        item(2, QStringLiteral("<p>two <img src='a.png' id='a.png' fileid='f-a'/></p>")),
        fromMe(item(3, QStringLiteral("mine"))),
        item(4, xml("offlinefile", {{"url", "u4"}, {"filename", "v.amr"}, {"duration", "3"}})),
        item(5, xml("Mediafile", {{"url", "u5"}, {"filename", "v.mp4"}, {"picfilename", "p.jpg"}})),
        item(6, QStringLiteral("read before")),
        item(7, QStringLiteral("unread before")),
        item(8, xml("takeScreen", {})),
        item(9, xml("fileReceive", {{"filename", "a.txt"}, {"size", "1"}, {"flag", "0"}, {"fileid", "f9"}})),
        item(9, QStringLiteral("the same number again")),
    };
    deliver(page);
    QCOMPARE(m_results.size(), 1);
    // The view has the rows before they are written.
    QCOMPARE(m_results.first().storedWhenSent, 2);
    QCOMPARE(m_results.first().rows.size(), 8);   // all but 6 (read) and 8 (screen)
    reopen();
    // Taken after the first page and compared in full after the second, so a changed column or an
    // extra row in the video or file status tables would also be noticed.
    const QStringList first = everyRow();
    const MessageSessionData session = DBSession::getSession(kSession);
    // The last two items share number 9 and id "m9". Both are listed, but only the first is
    // stored, which is why the row has type 21 and the text with the same number leaves none.
    QCOMPARE(storedRows(), QStringList({"1:0:0", "2:0:1", "3:0:1", "4:3:0", "5:4:0", "6:0:1", "7:0:0", "9:21:0"}));
    QCOMPARE(m_media.downloads, QStringList({"m4", "m5"}));
    // The pictures of text 2 are announced once, by the page.
    const QList<RecordedEvent> pictures = eventsOf(4589);
    QCOMPARE(pictures.size(), 1);
    QVERIFY2(pictures.first().payload.startsWith(QStringLiteral("[\"alice_bob\", \"2\"")),
             qPrintable(pictures.first().payload));

    deliver(page);
    // The six are 1, 4, 5, 7 and both items numbered 9. The file status of "f9" is known by now,
    // yet the unread row for 9 takes precedence and the item is listed rather than noted as
    // deleted.
    QCOMPARE(m_results.size(), 2);
    // Those stored read (2, 3, 6) are left out, those stored unread listed.
    QCOMPARE(m_results.last().rows.size(), 6);
    reopen();
    QCOMPARE(everyRow(), first);
    const MessageSessionData again = DBSession::getSession(kSession);
    // Number 8 has no row, so it is handled as a deletion again; the region must stay the single
    // number 8, and 9 must not join it.
    QCOMPARE(seqRegionsToString(again.localDelete), QStringLiteral("8"));
    QCOMPARE(seqRegionsToString(again.localDelete), seqRegionsToString(session.localDelete));
    QCOMPARE(seqRegionsToString(again.localRead), seqRegionsToString(session.localRead));
}

void TestRoamingHistory::badItemsStoreTheOthers()
{
    // Each bad item breaks differently. This one lacks its closing brace and is not JSON at all;
    // the other two are valid JSON with an array where a single value belongs.
    ServerMessageData badService = item(2, QStringLiteral("{\"t\":[1,2],\"c\":{\"x\":1}"));
    badService.tp = QStringLiteral("3");
    badService.subtp = 5;
    ServerMessageData badConference = item(3, QStringLiteral("{\"rId\":[1],\"s\":{}}"));
    badConference.tp = QStringLiteral("302");
    badConference.subtp = 51;
    ServerMessageData badJson = item(4, QStringLiteral("{\"text\":[\"not\",\"text\"]}"));
    badJson.subtp = 1;
    deliver({item(1, QStringLiteral("before")), badService, badConference, badJson, item(5, QStringLiteral("after"))});

    QCOMPARE(m_results.size(), 1);
    const QList<DBMessageSave> &rows = m_results.first().rows;
    // A malformed body does not drop its item: all five are listed, and all five are stored.
    QCOMPARE(rows.size(), 5);
    reopen();
    const QStringList stored = storedRows();
    QCOMPARE(stored.size(), 5);
    // Only the first and last rows are compared by type; for the three bad ones the test fixes no
    // more than that each has a row.
    QVERIFY(stored.first().startsWith(QLatin1String("1:0:")));
    QVERIFY(stored.last().startsWith(QLatin1String("5:0:")));
    QVERIFY2(m_store->log().contains(QStringLiteral("消息格式有误")), "the bad items are logged");
}

// A pushed message whose row is still with the message-save worker when
// the page roams it again.
void TestRoamingHistory::pushedOnItsWayStoredOnce()
{
    // These two requests must be answered with true for the pushed message; the answers are set in
    // this test because the others push nothing.
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    PushedMessages::post(PushedMessages::text(QStringLiteral("m7"), kBob, kSession, 7));
    // Delivers only the events waiting for the message processor. The page has to follow before
    // settle(), since waiting for the worker first would turn this into the plain case of a row
    // already stored.
    QCoreApplication::sendPostedEvents(ParlixMessageProcess::instance());
    deliver({item(7, QStringLiteral("pushed before"))});
    SaveWorker::settle();
    QCOMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().rows.size(), 1);
    reopen();
    QCOMPARE(storedRows(), QStringList({"7:0:0"}));
}

void TestRoamingHistory::failedPage()
{
    // The page does carry an item, so an empty result shows that the flag is obeyed, not that
    // there was nothing to store.
    deliver({item(1, QStringLiteral("one"))}, false);
    QCOMPARE(m_results.size(), 1);
    QVERIFY(!m_results.first().ok);
    QVERIFY(m_results.first().rows.isEmpty());
    reopen();
    QVERIFY(storedRows().isEmpty());
}

// A page whose stored rows cannot be read whole: which items are read,
// deleted or stored already is unknown, so none is listed or written.
void TestRoamingHistory::damagedStoreAnswersFailedPage()
{
    // The long content spreads 300 rows over many database pages, so that there is a middle leaf
    // to destroy while the rest of the file stays readable.
    const QString filler(200, QLatin1Char('x'));
    for (qint64 seq = 1; seq <= 300; ++seq)
        storeRow(seq, seq % 2 ? ReadRow : DeleteMarkedRow, filler);
    // The file is overwritten behind the database's back, so no connection may be open. The bytes
    // are then noted before the store is opened again, to prove at the end that handling the page
    // wrote nothing.
    m_store->close();
    const QString path = QFileInfo(m_store->localPath()).absoluteFilePath();
    QVERIFY(PageDamage::overwrite(path, PageDamage::middleLeaf(path, QStringLiteral("msgrecord"))));
    const QByteArray before = PageDamage::fileBytes(path);
    QVERIFY(m_store->open());

    QList<ServerMessageData> page;
    // Gives 31 items numbered 1, 11, 21 up to 301. The last has no stored row, yet it may not be
    // listed either, because the failed read leaves that unknown.
    for (qint64 seq = 1; seq <= 301; seq += 10)
        page << item(seq, QStringLiteral("roamed %1").arg(seq));
    deliver(page);
    SaveWorker::settle();

    QCOMPARE(m_results.size(), 1);
    QVERIFY(!m_results.first().ok);
    QVERIFY(m_results.first().rows.isEmpty());
    QVERIFY(StoreDamage::isDamaged(path));
    QVERIFY2(m_store->log().contains(QStringLiteral(
                 "ChatDataMgr::onReceivedServerMessage(),ERROR,读取本地消息失败,页面未处理.strSessionId=alice_bob")),
             qPrintable(m_store->log().right(2000)));
    // Closing first lets anything still pending reach the file, so the byte comparison covers it.
    m_store->close();
    QCOMPARE(PageDamage::fileBytes(path), before);
}

void TestRoamingHistory::agentPage()
{
    ServerMessageData roamed = item(4, QStringLiteral("<p>from a customer <img src='c.png' id='c.png' fileid='f-c'/></p>"));
    roamed.sid = kAgentSession;
    // The session argument has to match the item's sid; it names the agent session, which sends
    // the row to the agent table and the reply to another receiver.
    deliver({roamed}, true, kAgentSession);
    QCOMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().receiver, k8F0D);
    QCOMPARE(m_results.first().rows.size(), 1);
    // Its pictures go to the agent view alone.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(eventsOf(4779).size(), 1);
    QCOMPARE(eventsOf(4589).size(), 0);
    reopen();
    QCOMPARE(storedRows(kKey, true), QStringList({"4:0:0"}));
    // The local table must stay empty, since the row belongs to the agent store alone. The page is
    // then sent once more to show that the check for stored rows looks in the agent table as well.
    QVERIFY(storedRows().isEmpty());
    deliver({roamed}, true, kAgentSession);
    reopen();
    QCOMPARE(storedRows(kKey, true), QStringList({"4:0:0"}));
}

void TestRoamingHistory::historyMarkup_data()
{
    QTest::addColumn<ServerMessageData>("roamed");
    QTest::addColumn<QString>("field");     // a field of the listed row
    QTest::addColumn<QString>("contains");  // what it holds
    QTest::addColumn<QString>("lacks");     // what it must not hold

    // The mobile resource marks the body as plain text, so its tags are escaped and the line break
    // becomes a break tag. The forbidden text ends in a space because that break tag also begins
    // with "<b".
    ServerMessageData mobile = item(1, QStringLiteral("<b onclick=x>hi</b>\nthere"));
    mobile.ctrRsc = QStringLiteral("mobile");
    QTest::newRow("peer's mobile text escaped") << mobile << "content" << "&lt;b onclick=x&gt;hi&lt;/b&gt;<br/>there"
                                                << "<b ";
    ServerMessageData ownMobile = fromMe(mobile);
    QTest::newRow("own mobile text escaped") << ownMobile << "content" << "&lt;b onclick=x&gt;" << "<b ";
    QTest::newRow("desktop HTML sanitised") << item(1, QStringLiteral("<p onclick='x()'>hi<script>x()</script></p>"))
                                            << "content" << "hi" << "script";
    QTest::newRow("file-received name escaped")
        << item(1, xml("fileReceive", {{"filename", "<img src=x onerror=y>.txt"}, {"size", "2048"}, {"flag", "0"}}))
        << "true_content" << "&lt;img src=x onerror=y&gt;.txt" << "<img";
    QTest::newRow("voice name stays in its folder")
        << item(1, xml("offlinefile", {{"url", "u"}, {"filename", "../../../evil.amr"}, {"duration", "3"}}))
        << "mediaPath" << "/AudioMsgRec/" << "..";
    // Uses backslashes in the video name and slashes in the picture name, so both kinds of
    // separator have to be handled; only the video's path is compared.
    QTest::newRow("video name stays in its folder")
        << item(1, xml("Mediafile", {{"url", "u"}, {"filename", "..\\..\\evil.mp4"}, {"picfilename", "../p.jpg"}}))
        << "mediaPath" << "/VideoMsgRec/" << "..";
    ServerMessageData notice = item(1, QString());
    notice.sid = kRoomSession;
    notice.tp = QStringLiteral("104");
    notice.ctrNn = QStringLiteral("Bo");
    notice.mucNotice.code = QStringLiteral("104");
    notice.mucNotice.subject = QStringLiteral("<b onclick=x>new</b>");
    // No line break occurs here, so the shorter "<b" can be forbidden outright.
    QTest::newRow("room notice escaped") << notice << "content" << "&lt;b onclick=x&gt;new&lt;/b&gt;::" << "<b";
    QTest::newRow("card photo stays in its folder")
        << item(1, xml("VCardfile", {{"jid", "dave"}, {"personName", "Dave"}, {"photoUrl", "../../../etc/x.png"}}))
        << "cardAvatar" << "x.png" << "..";
}

void TestRoamingHistory::historyMarkup()
{
    QFETCH(ServerMessageData, roamed);
    QFETCH(QString, field);
    QFETCH(QString, contains);
    QFETCH(QString, lacks);
    // The item's own sid is used because the room notice belongs to a different session from the
    // other rows.
    deliver({roamed}, true, roamed.sid);
    QCOMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().rows.size(), 1);
    const DBMessageSave &row = m_results.first().rows.first();
    const QMap<QString, QString> fields = {{"content", row.content},
                                           {"true_content", row.true_content},
                                           {"mediaPath", row.mediaPath},
                                           {"cardAvatar", row.cardAvatar}};
    // A field name that is not in the map gives an empty string, which then fails the check for
    // the expected text.
    const QString value = fields.value(field);
    QVERIFY2(value.contains(contains), qPrintable(value));
    QVERIFY2(!value.contains(lacks), qPrintable(value));
    // Being free of ".." is not enough for a media path: it must also be absolute and begin in
    // this test's data folder.
    if (field == QLatin1String("mediaPath"))
        QVERIFY2(value.startsWith(QDir(m_store->dataFolder()).absolutePath()), qPrintable(value));
}

void TestRoamingHistory::roomSenderName()
{
    ServerMessageData roamed = item(3, QStringLiteral("hello room"));
    roamed.sid = kRoomSession;
    roamed.tp = QStringLiteral("2");
    roamed.ctrNn = QStringLiteral("Bo");
    deliver({roamed}, true, kRoomSession);
    QCOMPARE(m_results.size(), 1);
    QCOMPARE(m_results.first().rows.size(), 1);
    const DBMessageSave &row = m_results.first().rows.first();
    // The nickname "Bo" in the item comes back as "member Bo" through the lookup set in
    // initTestCase(), so the name was looked up and not copied from the item.
    QCOMPARE(row.sender, QStringLiteral("member Bo"));
    QCOMPARE(row.message_flag, QStringLiteral("G"));
}

void TestRoamingHistory::statusReply_data()
{
    QTest::addColumn<ServerMessageData>("status");
    QTest::addColumn<bool>("updated");

    QTest::newRow("service message of business type 1") << statusItem(7, "3", 1, 4) << true;
    QTest::newRow("type text other than 3") << statusItem(7, "1", 1, 4) << false;
    QTest::newRow("business type other than 1") << statusItem(7, "3", 0, 4) << false;
    // The number is 2147483655, which a signed 32-bit integer cannot hold; cut to 32 bits it would
    // become -2147483641 and miss its row.
    QTest::newRow("sequence above 2147483647") << statusItem(2147483648LL + 7, "3", 1, 4) << true;
}

void TestRoamingHistory::statusReply()
{
    QFETCH(ServerMessageData, status);
    QFETCH(bool, updated);
    ServiceBusinessData stored;
    stored.srvType = 1;
    stored.businessCode = QStringLiteral("b1");
    stored.status = 1;
    const QString before = stored.toStatusJson();
    // Both rows exist in every case with the same starting state. Whichever number the reply
    // names, the other row shows whether the update stayed with its target.
    for (qint64 seq : {qint64(7), 2147483648LL + 7}) {
        DBMessageSave row = MessageRecords::common(QStringLiteral("s%1").arg(seq), 38, seq);
        QVERIFY(DBMessage::saveMessage(kMe, row));
        DBMessage::updateMessageExtension3(kKey, seq, before);
    }
    const QString otherSeq = QString::number(status.seq == 7 ? 2147483648LL + 7 : 7);

    // The success flag is false, yet the update is carried out: for this requester the flag does
    // not stop the work as it does in failedPage, and no page reply is sent.
    deliver({status}, false, kSession, QStringLiteral("ServiceMsgStatus"));

    QVERIFY(m_results.isEmpty());
    const QList<RecordedEvent> notices = eventsOf(4658);
    QCOMPARE(notices.size(), updated ? 1 : 0);
    if (updated)
        QVERIFY2(notices.first().payload.contains(QString::number(status.seq)), qPrintable(notices.first().payload));
    reopen();
    const QString json = DBMessage::getMessageExtension3(kKey, status.seq);
    // Matches the JSON text literally, including the spaces around the colon, so a change in how
    // the state is written out breaks this check.
    QCOMPARE(json.contains(QLatin1String("\"status\" : 4")), updated);
    QCOMPARE(DBMessage::getMessageExtension3(kKey, otherSeq.toLongLong()), before);
    // This line is expected in all four cases, including the two where the item is passed over
    // without an update.
    QVERIFY(m_store->log().contains(
        QStringLiteral("exit fun ChatDataMgr::onReceivedServerMessage(),更新催办消息状态.")));
}

// Supplies main() with an application object, which the posted events need. The include after it
// is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestRoamingHistory)
#include "tst_roaminghistory.moc"
