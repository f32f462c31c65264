/*
 * Runs the handling of the server's session list against a real store and checks what it leaves
 * behind. A test seeds the local database, passes a list to sync(), which delivers event 4532 and
 * then the posted events, and compares stored rows, cached sessions, log lines and outgoing
 * events. Events carry records by address, so observers set up in init() copy receipts and contact
 * lists into member lists during delivery. Tests of a later run call markLoaded() first, because
 * without that marker the first-run path is taken. Several tests close and reopen the store before
 * reading, so that their checks rest on what was saved.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/LatestContactSync.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "common/UserSettings.h"
#include "core/AgentLatestFriendData.h"
#include "core/DBMessageSave.h"
#include "core/LatestFriendData.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/MySessionData.h"
#include "store/DBLatestFriend.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/DBUnreadSession.h"
#include "store/StoreDamage.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PageDamage.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace PeerIds;

namespace {

// The account under test. Session ids hold its local part, as in "alice_bob", while message rows
// hold the full jid.
const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kBobSession = QStringLiteral("alice_bob");
// The unique_jid of the conversation: own jid directly followed by the peer's, with no separator.
// It has to stay equal to what row() writes, because storedSeqs() selects by it.
const QString kBobKey = kMe + kBob;
// Set as the last message's id in badItemLeavesOthers() to make SyncProbe's renderer throw.
const QString kBadMessageId = QStringLiteral("bad-body");
const QString kRequester = QStringLiteral("ChatDataMgr");

// The manager with its synchronisation flags opened, whose renderer fails
// on one message id as a damaged body would make it.
class SyncProbe : public ChatDataMgr
{
public:
    // These expose inherited flags; firstRun() expects both to be true once an empty list has been
    // handled.
    bool lastSessionReceived() const { return m_bLastSessionReceived; }
    bool playSound() const { return m_bPlayNewMessageSound; }
    // A store failure in the middle of one session's reconciliation.
    QString failingSession;
    // Throws before calling the base, so no row of the failing session is deleted. The sync has to
    // ask for a deletion to get here, which is why the failing item in badItemLeavesOthers()
    // carries a delete region.
    void deleteLocalMessages(const QString &sessionId, const QList<SeqRange> &regions) override
    {
        if (sessionId == failingSession)
            throw std::runtime_error("store failure");
        ChatDataMgr::deleteLocalMessages(sessionId, regions);
    }
    // A failure here is expected to cost only the summary text of the last message, whereas one in
    // deleteLocalMessages() costs the storing of the whole session. badItemLeavesOthers() relies
    // on that difference.
    void MessageDataProcess(MessageData &message) override
    {
        if (message.msgId == kBadMessageId)
            throw std::runtime_error("damaged body");
        ChatDataMgr::MessageDataProcess(message);
    }
};

class RoomsProbe : public MUParlix
{
public:
    QStringList known;
    bool getRoomInfo(const QString &roomJid) override { return known.contains(roomJid); }
};

// One item of the server's session list; its last message is a plain text
// from the peer with the session's highest sequence number.
MySessionData sessionItem(const QString &sessionId, qint64 maxSeq, const QString &readRegion = QString(),
                          const QString &deleteRegion = QString(), const QString &recallRegion = QString(),
                          qint64 archSeq = 0)
{
    MySessionData item;
    item.sessionId = sessionId;
    item.maxSeq = maxSeq;
    item.archSeq = archSeq;
    item.readRegion = readRegion;
    item.deleteRegion = deleteRegion;
    item.recallRegion = recallRegion;
    item.startSeq = 1;
    item.endSeq = maxSeq;
    item.noticeId = QStringLiteral("n-") + sessionId;
    item.noticeStatus = true;
    ServerMessageData last;
    last.sid = sessionId;
    // The sender defaults to the peer as a bare user id. Tests about rooms, customers or the
    // user's own messages overwrite ctr after building the item.
    last.ctr = CommonFun::getUserIdFromJid(CommonFun::getPeerJid(sessionId));
    last.ctrNn = QStringLiteral("Bob");
    last.seq = maxSeq;
    // For "alice_bob" and 9 this gives "alice_bob-9". row() builds ids in another form, starting
    // with "m-", so a server message and a stored row with the same number have different ids.
    last.mid = QStringLiteral("%1-%2").arg(sessionId).arg(maxSeq);
    last.subtp = 1;
    // The wording differs from the "text N" of row(), so a check on a contact's last content shows
    // whether it came from the server's last message or from a stored row.
    last.bd = QStringLiteral("last words %1").arg(maxSeq);
    last.ct = 1714979289000;
    item.lastMessage = last;
    return item;
}

void storeSession(const QString &id, qint64 maxSeq, const QString &localRead, const QString &serverRead = QString(),
                  const QString &localDelete = QString(), const QString &serverDelete = QString(),
                  const QString &recall = QString())
{
    // Leaves the state of an earlier run in the database without handing anything to m_sessions.
    // What a test later finds in the session manager therefore has to come from the sync.
    MessageSessionData session;
    session.sessionId = id;
    session.maxSeq = maxSeq;
    session.localRead = parseSeqRegions(localRead);
    session.serverRead = parseSeqRegions(serverRead);
    session.localDelete = parseSeqRegions(localDelete);
    session.serverDelete = parseSeqRegions(serverDelete);
    session.recall = parseSeqRegions(recall);
    DBSession::saveSession(session);
}

DBMessageSave row(const QString &peer, qint64 seq, const QString &senderJid)
{
    DBMessageSave saved;
    saved.id = QStringLiteral("%1-%2").arg(peer).arg(seq);
    saved.jid = kMe;
    saved.unique_jid = kMe + peer;
    saved.message_flag = QStringLiteral("F");
    saved.messageid = QStringLiteral("m-%1-%2").arg(peer).arg(seq);
    saved.sequenceId = QString::number(seq);
    // The peer's stored name contains markup on purpose: recalls() checks that it is escaped when
    // it becomes part of a recall notice.
    saved.sender = senderJid == kMe ? QStringLiteral("Alice") : QStringLiteral("<b>Bob</b>");
    saved.senderJid = senderJid;
    // The two contents differ in markup. deletes() expects "text 3", without paragraph tags, when
    // a contact's summary is rebuilt from the remaining rows.
    saved.content = QStringLiteral("<p>text %1</p>").arg(seq);
    saved.true_content = QStringLiteral("text %1").arg(seq);
    // The number is padded to two digits, so 3 gives 07:08:03 and 12 gives 07:08:12. Unpadded, "9"
    // would sort after "12" as text.
    saved.time = QStringLiteral("2024-05-06 07:08:%1").arg(seq, 2, 10, QLatin1Char('0'));
    saved.ztime = saved.time + QStringLiteral(".000");
    return saved;
}

void storeRows(const QString &peer, const QList<qint64> &seqs, const QList<qint64> &burned = {})
{
    // The rows come from the peer, so they count as received messages. Numbers in burned get the
    // burn flag; a burned number that is not in seqs has no effect.
    QList<DBMessageSave> rows;
    for (qint64 seq : seqs) {
        DBMessageSave saved = row(peer, seq, peer);
        saved.setBurn(burned.contains(seq));
        rows << saved;
    }
    // QVERIFY returns from this helper only. A failed save marks the test as failed, but the
    // calling test runs on.
    QVERIFY(DBMessage::saveMessage(kMe, rows));
}

QList<qint64> numbers(const QString &regions)
{
    // Expands region text to single numbers: "4,6-9" becomes 4, 6, 7, 8, 9. The test on end()
    // keeps a range 0-0 from adding a 0 to the list.
    QList<qint64> seqs;
    for (const SeqRange &range : parseSeqRegions(regions)) {
        for (qint64 seq = range.start(); seq <= range.end() && range.end() != 0; ++seq)
            seqs << seq;
    }
    return seqs;
}

QString storedSeqs(const QString &key)
{
    // Folds the stored numbers back into region text, so rows 4, 6 and 9 compare as "4,6,9". A
    // query that fails gives the same text as a conversation without rows.
    QList<qint64> seqs;
    QSqlQuery query(DBManager::localDatabase());
    query.prepare(QStringLiteral("SELECT sequenceId FROM msgrecord WHERE unique_jid = ? ORDER BY sequenceId"));
    query.addBindValue(key);
    if (query.exec()) {
        while (query.next())
            seqs << query.value(0).toLongLong();
    }
    return seqRegionsToString(seqListToRegions(seqs));
}

QString sessionText(const MessageSessionData &s)
{
    // Joins the fields into one text so that a single comparison covers the whole session and a
    // mismatch shows them side by side. The first arg() call fills %1 to %6 in one pass; the later
    // calls each fill the lowest marker left, %7 to %12, so their order must follow the text.
    return QStringLiteral("id=%1 ld=%2 sd=%3 lr=%4 sr=%5 rc=%6 arch=%7 start=%8 end=%9 max=%10 notice=%11/%12")
        .arg(s.sessionId, seqRegionsToString(s.localDelete), seqRegionsToString(s.serverDelete),
             seqRegionsToString(s.localRead), seqRegionsToString(s.serverRead), seqRegionsToString(s.recall))
        .arg(s.archSeq)
        .arg(s.startSeq)
        .arg(s.endSeq)
        .arg(s.maxSeq)
        .arg(s.noticeid)
        .arg(s.noticestatus);
}

// Every row of every table of a connection, as text.
QStringList tableRows(const QSqlDatabase &database)
{
    QStringList rows;
    for (const QString &table : TestStore::schemaNames(database, QStringLiteral("table"))) {
        QSqlQuery query(database);
        // A table that cannot be read adds no lines, so two snapshots are equal as far as the
        // readable tables go.
        if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(table)))
            continue;
        while (query.next()) {
            QStringList values;
            for (int i = 0; i < query.record().count(); ++i)
                values << query.value(i).toString();
            // The table name leads the line, so equal values in two tables stay distinct.
            rows << table + QLatin1Char(':') + values.join(QLatin1Char('|'));
        }
    }
    // Sorting makes snapshots comparable when a second sync rewrites the same rows in another
    // order.
    rows.sort();
    return rows;
}

// The record whose address an event's payload starts with.
template <typename T>
void takeRecord(BaseEvent &event, QList<T> &records)
{
    // Has to run while the event is being delivered. The record is copied by value, so the tests
    // do not depend on how long the sender keeps it alive.
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    qint64 address = 0;
    in >> address;
    // An address that gives no record adds nothing, so the size checks in the tests count resolved
    // records and not events.
    if (const auto *record = BaseEvent::fromAddress<const T>(address))
        records << *record;
}

} // namespace

// A slot ending in _data supplies the rows for the test of the same name, and QtTest runs init()
// and cleanup() around each row. No row therefore sees the sessions, events or settings marker of
// the one before.
class TestLatestContact : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void reads_data();
    void reads();
    void noReceiptOnDamagedBurnList();
    void deletes_data();
    void deletes();
    void recalls_data();
    void recalls();
    void firstRun();
    void emptyListLaterRun();
    void sessionsOfOtherAccounts_data();
    void sessionsOfOtherAccounts();
    void roomsNotKnownAreAsked();
    void agentSessions_data();
    void agentSessions();
    void agentNotices_data();
    void agentNotices();
    void serviceAccountContact();
    void secondSyncChangesNothing();
    void badItemLeavesOthers();
    void unreadableRegionsReportNothing();
    void regionSelfCheck_data();
    void regionSelfCheck();

private:
    void sync(const QList<MySessionData> &items);
    void markLoaded();
    QString settingsValue() const;
    QStringList texts(int msgId) const;
    QString latestContent(const QString &jid) const;

    // Declared first, so it is also destroyed last if cleanup() has not already released the
    // objects that work on it.
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<SyncProbe> m_chat;
    // Lives as long as the test object, unlike the pointers above, so init() has to empty its room
    // list again.
    RoomsProbe m_rooms;
    UserSettings m_settings;
    // Read receipts in the order they were delivered, copied from event 4598.
    QList<MessageReceiptData> m_receipts;
    // One element for each posted contact list. A size of 1 with an empty first element means that
    // a list was sent and held no contacts, which differs from no list being sent.
    QList<QVector<LatestFriendData>> m_contacts;
    QList<QVector<AgentLatestFriendData>> m_agentContacts;
};

void TestLatestContact::init()
{
    // The store comes first because the session manager, the login flag and the settings path
    // below are all attached to it.
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    // Agent mode is off by default; agentSessions() and agentNotices() switch it on after this.
    m_store->context().loginUser()->setLoginFlagA(false);
    // The settings file lies in the test store's account folder, so the load marker goes with that
    // store. firstRun() checks that it starts out empty.
    m_settings.userConfigPath = m_store->accountFolder() + QStringLiteral("/newConfig.ini");
    CommonFun::setUserSettings(&m_settings);
    m_chat = std::make_unique<SyncProbe>();
    // The singleton gets a plain pointer and m_chat keeps ownership, so cleanup() clears the
    // singleton before it releases the object. The same goes for the settings and the session
    // manager.
    ChatDataMgr::setInstance(m_chat.get());
    m_rooms.known.clear();
    MUParlix::setInstance(&m_rooms);
    m_receipts.clear();
    m_contacts.clear();
    m_agentContacts.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // Makes the payload of 4529 readable as text. firstRun() looks for the session id and for the
    // unread regions as ["6-10"] in it.
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->observers.insert(4598, [this](BaseEvent &event) { takeRecord(event, m_receipts); });
    // Without the receiver check a list would be counted twice: emptyListLaterRun() sees two 4599
    // events but expects one entry in m_contacts.
    m_receiver->observers.insert(4599, [this](BaseEvent &event) {
        // One list posted to two plug-ins: taken from the conversation window's copy.
        if (event.getReceiverId() == kFE98)
            takeRecord(event, m_contacts);
    });
    m_receiver->observers.insert(4776, [this](BaseEvent &event) { takeRecord(event, m_agentContacts); });
}

void TestLatestContact::cleanup()
{
    // The receiver goes first, because its observers write into this object's lists. After it,
    // each global pointer is cleared before the object behind it is destroyed, and the store goes
    // last because its context is still needed to detach the session manager.
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    m_chat.reset();
    CommonFun::setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

void TestLatestContact::sync(const QList<MySessionData> &items)
{
    // Handling the list posts further events. They are delivered before this helper returns, so a
    // test can check receipts and contacts straight after the call.
    EndpointEvents::deliver(4532, [&](BaseEvent &e, QDataStream &out) { out << e.ownCopy(items); });
    PostedEvents::deliver();
}

void TestLatestContact::markLoaded()
{
    // Writes the marker that a completed first run leaves, so the next sync() takes the later-run
    // path and looks at the sessions stored as unread instead of loading all of them.
    CommonFun::writeIniValue(m_settings.userConfigPath, LatestContactSync::kLoadAllKey, LatestContactSync::kLoadAllValue);
}

QString TestLatestContact::settingsValue() const
{
    // Gives an empty string when the key has not been written yet.
    return CommonFun::readIniValue(m_settings.userConfigPath, LatestContactSync::kLoadAllKey).toString();
}

QStringList TestLatestContact::texts(int msgId) const
{
    // Collects the recorded payloads in delivery order, from the start of the test or from the
    // last time a test cleared the events.
    QStringList payloads;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            payloads << event.payload;
    }
    return payloads;
}

QString TestLatestContact::latestContent(const QString &jid) const
{
    // The result is empty both for a contact without content and for a jid without a contact row,
    // so an empty expectation does not tell the two apart.
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT lastcontent FROM latestfriendnew WHERE jid = ?"),
                             {jid})
        .toString();
}

void TestLatestContact::reads_data()
{
    // localRead and serverRead are what the store holds before the sync; readRegion and archSeq
    // arrive with the server's item. The new columns are the stored regions afterwards. The
    // conversation has maxSeq 50 and rows 1 to 50 throughout.
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("localRead");
    QTest::addColumn<QString>("serverRead");
    QTest::addColumn<QString>("readRegion");
    QTest::addColumn<qint64>("archSeq");
    QTest::addColumn<QString>("burned");
    QTest::addColumn<QString>("newLocalRead");
    QTest::addColumn<QString>("newServerRead");
    QTest::addColumn<QString>("receipted"); // empty: no receipt
    QTest::addColumn<bool>("beyondMax");

    const QString room = QStringLiteral("room7");
    const QString service = QStringLiteral("KFCNL01_alice");
    // Local 1-40 less the server's new 1-35 leaves 36-40 to report. The stored server region moves
    // to 1-35 and not to 1-40: sending the receipt does not count as the server having it.
    QTest::newRow("local ahead of the server") << kBobSession << "1-40" << "1-30" << "1-35" << qint64(0) << ""
                                               << "1-40" << "1-35" << "36-40" << false;
    // Numbers up to and including archSeq are cut from the receipt, so 36-40 becomes 39-40. The
    // stored regions are not affected.
    QTest::newRow("cut above archSeq 38") << kBobSession << "1-40" << "1-30" << "1-35" << qint64(38) << ""
                                          << "1-40" << "1-35" << "39-40" << false;
    // With archSeq 45 nothing of 36-40 is left, so no receipt goes out at all. reads() uses the
    // value 45 to pick this row for an extra log check.
    QTest::newRow("cut above everything") << kBobSession << "1-40" << "1-30" << "1-35" << qint64(45) << ""
                                          << "1-40" << "1-35" << "" << false;
    // The server's region is the same as the stored one, yet 36-40 is reported: what counts is the
    // gap between local and server, not a change on the server's side.
    QTest::newRow("server read unchanged") << kBobSession << "1-40" << "1-35" << "1-35" << qint64(0) << ""
                                           << "1-40" << "1-35" << "36-40" << false;
    // Pending 36-40 less the burned 37-38 gives 36,39-40. The local read region still keeps the
    // burned numbers.
    QTest::newRow("burn-after-reading left out") << kBobSession << "1-40" << "1-30" << "1-35" << qint64(0)
                                                 << "37-38" << "1-40" << "1-35" << "36,39-40" << false;
    QTest::newRow("all pending burned") << kBobSession << "1-40" << "1-30" << "1-35" << qint64(0) << "36-40"
                                        << "1-40" << "1-35" << "" << false;
    // The burned numbers are left out for the one-to-one session above, but the room here and the
    // customer service session below report the whole of 36-40.
    QTest::newRow("rooms keep burned") << room << "1-40" << "1-30" << "1-35" << qint64(0) << "37-38" << "1-40"
                                       << "1-35" << "36-40" << false;
    QTest::newRow("customer service keeps burned") << service << "1-40" << "1-30" << "1-35" << qint64(0) << "37-38"
                                                   << "1-40" << "1-35" << "36-40" << false;
    // Local 1-60 passes maxSeq 50, so it cannot be right. The server's 1-45 replaces it, the log
    // notes it, and no gap is left to report.
    QTest::newRow("merged beyond maxSeq") << kBobSession << "1-60" << "" << "1-45" << qint64(0) << "" << "1-45"
                                          << "1-45" << "" << true;
    // The local region takes over what was read elsewhere: 1-20 merged with 1-30 is 1-30, with
    // nothing for the server to learn.
    QTest::newRow("server ahead of local") << kBobSession << "1-20" << "1-20" << "1-30" << qint64(0) << "" << "1-30"
                                           << "1-30" << "" << false;
    // The ranges arrive in descending order and touch each other. They have to end up as the
    // single range 1-30, or the comparison with local 1-20 would go wrong.
    QTest::newRow("unsorted server text") << kBobSession << "1-20" << "1-20" << "21-30,1-20" << qint64(0) << ""
                                          << "1-30" << "1-30" << "" << false;
}

void TestLatestContact::reads()
{
    QFETCH(QString, sessionId);
    QFETCH(QString, localRead);
    QFETCH(QString, serverRead);
    QFETCH(QString, readRegion);
    QFETCH(qint64, archSeq);
    QFETCH(QString, burned);
    QFETCH(QString, newLocalRead);
    QFETCH(QString, newServerRead);
    QFETCH(QString, receipted);
    QFETCH(bool, beyondMax);
    markLoaded();
    storeSession(sessionId, 50, localRead, serverRead);
    const QString peer = CommonFun::getPeerJid(sessionId);
    storeRows(peer, numbers(QStringLiteral("1-50")), numbers(burned));

    sync({sessionItem(sessionId, 50, readRegion, QString(), QString(), archSeq)});

    // Reopening makes the checks below read what was saved and not what the old connection held.
    m_store->close();
    QVERIFY(m_store->open());
    const MessageSessionData stored = DBSession::getSession(sessionId);
    QCOMPARE(seqRegionsToString(stored.localRead), newLocalRead);
    QCOMPARE(seqRegionsToString(stored.serverRead), newServerRead);
    // The cached session has to match the stored one in every field that sessionText() lists, not
    // just in the read regions.
    QCOMPARE(sessionText(m_sessions->value(sessionId)), sessionText(stored));
    QCOMPARE(m_receipts.size(), receipted.isEmpty() ? 0 : 1);
    if (!receipted.isEmpty()) {
        QCOMPARE(m_receipts.first().sessionId, sessionId);
        QCOMPARE(m_receipts.first().seqRegion, receipted);
        QCOMPARE(m_receipts.first().receiptType, QStringLiteral("read"));
    }
    const QString log = m_store->log();
    QCOMPARE(log.contains(QStringLiteral("本地已读区间最大值比服务端maxSeq大")), beyondMax);
    // Ties the missing receipt of the archSeq 45 row to the cut: the log has to show that the
    // receipt step ended there.
    if (archSeq == 45)
        QVERIFY(log.contains(QStringLiteral("根据已读区间增量补发回执结束")));
}

// A burn list that meets a garbage page in the middle of the conversation
// is no list: no receipt goes out, not even for the numbers read before.
void TestLatestContact::noReceiptOnDamagedBurnList()
{
    markLoaded();
    // Numbers 11 to 300 are pending, so a receipt would be due if the burn list could be read.
    storeSession(kBobSession, 300, QStringLiteral("1-300"), QStringLiteral("1-10"));
    // Burned numbers are 3, 6, 9 and so on up to 300, spread over the whole table. A list cut
    // short by the garbage page would lack the later ones, and they would be reported as read.
    QList<qint64> burned;
    for (qint64 seq = 3; seq <= 300; seq += 3)
        burned << seq;
    storeRows(kBob, numbers(QStringLiteral("1-300")), burned);
    // The file is overwritten while the store is closed, so the reopened connection meets the
    // garbage on disk and not a page it had in memory.
    m_store->close();
    const QString path = QFileInfo(m_store->localPath()).absoluteFilePath();
    QVERIFY(PageDamage::overwrite(path, PageDamage::middleLeaf(path, QStringLiteral("msgrecord"))));
    QVERIFY(m_store->open());

    sync({sessionItem(kBobSession, 300, QStringLiteral("1-10"))});

    // Confirms that the sync really ran into the damage; without this the missing receipt could
    // have another cause.
    QVERIFY(StoreDamage::isDamaged(path));
    QVERIFY(m_receipts.isEmpty());
    QVERIFY(m_store->log().contains(
        QStringLiteral("ChatDataMgr::getReceiptRegions(),ERROR,读取阅后即焚消息失败,不发送回执.sessionId=") + kBobSession));
}

void TestLatestContact::deletes_data()
{
    // localDelete and serverDelete are stored before the sync, rows are the messages present, and
    // deleteRegion is what the server sends. remaining lists the rows still there afterwards.
    QTest::addColumn<QString>("localDelete");
    QTest::addColumn<QString>("serverDelete");
    QTest::addColumn<QString>("rows");
    QTest::addColumn<QString>("deleteRegion");
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<QString>("newLocalDelete");
    QTest::addColumn<QString>("newServerDelete");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("content"); // the recent contact's last content afterwards

    // Stored server region 5-6 against the new 5-8 makes 7-8 the increment, and only those rows
    // go. Row 6 stays although 5-8 covers it, because it is not new. Local 3,5-6 merged with 5-8
    // gives 3,5-8, and message 9 still supplies the summary.
    QTest::newRow("increment deleted") << "3,5-6" << "5-6" << "4,6-9" << "5-8" << qint64(9) << "3,5-8" << "5-8"
                                       << "4,6,9" << "last words 9";
    // The server's last message, 5, is itself deleted, so its text may not be shown. The highest
    // remaining row, 3, supplies the summary.
    QTest::newRow("last deleted: content from the rest") << "" << "" << "1-5" << "4-5" << qint64(5) << "4-5"
                                                         << "4-5" << "1-3" << "text 3";
    QTest::newRow("last deleted: nothing left") << "" << "" << "1-2" << "1-2" << qint64(2) << "1-2" << "1-2" << ""
                                                << "";
    // The region was known before, so there is no increment. The contact keeps "before" even
    // though message 5 is deleted and rows 1 to 3 could supply a text.
    QTest::newRow("last deleted before: contact left alone") << "4-5" << "4-5" << "1-3" << "4-5" << qint64(5)
                                                             << "4-5" << "4-5" << "1-3" << "before";
}

void TestLatestContact::deletes()
{
    QFETCH(QString, localDelete);
    QFETCH(QString, serverDelete);
    QFETCH(QString, rows);
    QFETCH(QString, deleteRegion);
    QFETCH(qint64, maxSeq);
    QFETCH(QString, newLocalDelete);
    QFETCH(QString, newServerDelete);
    QFETCH(QString, remaining);
    QFETCH(QString, content);
    markLoaded();
    storeSession(kBobSession, maxSeq, QStringLiteral("1-%1").arg(maxSeq), QString(), localDelete, serverDelete);
    storeRows(kBob, numbers(rows));
    // "before" is a text that neither sessionItem() nor row() produces, so finding it afterwards
    // proves that the contact was not rewritten.
    QVERIFY(DBLatestFriend::saveLatestFriendMessage(kBob, QStringLiteral("Bob"), QString(), QStringLiteral("before"),
                                                    QStringLiteral("2024-05-06 07:00:00.000"), false, QString()));

    sync({sessionItem(kBobSession, maxSeq, QString(), deleteRegion)});

    m_store->close();
    QVERIFY(m_store->open());
    const MessageSessionData stored = DBSession::getSession(kBobSession);
    QCOMPARE(seqRegionsToString(stored.localDelete), newLocalDelete);
    QCOMPARE(seqRegionsToString(stored.serverDelete), newServerDelete);
    QCOMPARE(storedSeqs(kBobKey), remaining);
    QCOMPARE(latestContent(kBob), content);
}

void TestLatestContact::recalls_data()
{
    // storedRecall is known before the sync, recallRegion comes from the server, and recalledRows
    // are the rows turned into notices. ownLast makes the user the sender of messages 19 and 20.
    QTest::addColumn<QString>("storedRecall");
    QTest::addColumn<QString>("recallRegion");
    QTest::addColumn<bool>("ownLast");
    QTest::addColumn<QString>("newRecall");
    QTest::addColumn<QString>("recalledRows");
    QTest::addColumn<QString>("content");

    // Only 12 is new against the stored 10, so only row 12 becomes a notice. Row 10 was seeded as
    // an ordinary message and stays one, which shows that known recalls are not applied again.
    QTest::newRow("increment recalled") << "10" << "10,12" << false << "10,12" << "12" << "last words 20";
    // The last message is recalled, so the contact shows the notice in place of its text. The name
    // is the plain one from the server's item, not the marked-up name in the stored rows.
    QTest::newRow("last recalled by the peer") << "" << "20" << false << "20" << "20" << "\"Bob\"recallOneMsg";
    QTest::newRow("last recalled by the user") << "" << "19-20" << true << "19-20" << "19-20"
                                               << "youNormalrecallOneMsg";
}

void TestLatestContact::recalls()
{
    QFETCH(QString, storedRecall);
    QFETCH(QString, recallRegion);
    QFETCH(bool, ownLast);
    QFETCH(QString, newRecall);
    QFETCH(QString, recalledRows);
    QFETCH(QString, content);
    markLoaded();
    storeSession(kBobSession, 20, QStringLiteral("1-20"), QString(), QString(), QString(), storedRecall);
    QList<DBMessageSave> rows;
    // The sender decides the wording of the notice, so rows 19 and 20 must agree with the sender
    // set on the item's last message below.
    for (qint64 seq = 1; seq <= 20; ++seq)
        rows << row(kBob, seq, (ownLast && seq >= 19) ? kMe : kBob);
    QVERIFY(DBMessage::saveMessage(kMe, rows));
    MySessionData item = sessionItem(kBobSession, 20, QString(), QString(), recallRegion);
    if (ownLast)
        item.lastMessage.ctr = QStringLiteral("alice");

    sync({item});

    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(seqRegionsToString(DBSession::getSession(kBobSession).recall), newRecall);
    QList<qint64> recalled;
    QSqlQuery query(DBManager::localDatabase());
    // Type 41 picks out the rows that the sync has turned into recall notices; row() does not set
    // a type itself.
    QVERIFY(query.exec(QStringLiteral("SELECT sequenceId, content FROM msgrecord WHERE message_type = 41 "
                                      "ORDER BY sequenceId")));
    while (query.next()) {
        recalled << query.value(0).toLongLong();
        const bool own = ownLast && query.value(0).toLongLong() >= 19;
        // The stored sender's name is escaped inside the notice.
        QCOMPARE(query.value(1).toString(),
                 own ? QStringLiteral("youNormalrecallOneMsg") : QStringLiteral("\"&lt;b&gt;Bob&lt;/b&gt;\"recallOneMsg"));
    }
    QCOMPARE(seqRegionsToString(seqListToRegions(recalled)), recalledRows);
    QCOMPARE(latestContent(kBob), content);
}

void TestLatestContact::firstRun()
{
    // Read up to 5 of 10, so 6-10 is unread. The next session is read to its end and should be
    // loaded without being announced as unread.
    storeSession(QStringLiteral("alice_carol"), 10, QStringLiteral("1-5"));
    storeSession(kBobSession, 10, QStringLiteral("1-10"));
    // Listed as unread without a stored session, to show below that the old entries survive a
    // first run.
    DBUnreadSession::saveUnreadSession(QStringLiteral("alice_dave"));
    QVERIFY(settingsValue().isEmpty());

    sync({});

    QCOMPARE(settingsValue(), QStringLiteral("loaded"));
    QVERIFY(m_sessions->contains(QStringLiteral("alice_carol")));
    QVERIFY(m_sessions->contains(kBobSession));
    // Two sessions are loaded but one event goes out, for the session that has unread messages.
    QCOMPARE(texts(4529).size(), 1);
    QVERIFY2(texts(4529).first().contains(QStringLiteral("alice_carol")), qPrintable(texts(4529).first()));
    QVERIFY2(texts(4529).first().contains(QStringLiteral("[\"6-10\"]")), qPrintable(texts(4529).first()));
    // Not cleared before it is written on a first run.
    QStringList unread = DBUnreadSession::getUnreadSessions();
    unread.sort();
    QCOMPARE(unread, (QStringList{QStringLiteral("alice_carol"), QStringLiteral("alice_dave")}));
    QVERIFY(m_chat->lastSessionReceived());
    QVERIFY(m_chat->playSound());
    QVERIFY(m_store->log().contains(QStringLiteral("load all,加载所有会话信息")));
}

void TestLatestContact::emptyListLaterRun()
{
    markLoaded();
    storeSession(QStringLiteral("alice_carol"), 10, QStringLiteral("1-5"));
    storeSession(kBobSession, 10, QStringLiteral("1-10"));
    // Both sessions were noted as unread earlier, but the second one is read up to 10 of 10. The
    // table has to be worked out afresh, so only the first may remain in it.
    DBUnreadSession::saveUnreadSessions({QStringLiteral("alice_carol"), kBobSession});

    sync({});

    // The contact list is posted even when the server sends nothing, and it is then empty.
    QCOMPARE(m_contacts.size(), 1);
    QVERIFY(m_contacts.first().isEmpty());
    QCOMPARE(texts(4599).size(), 2); // to the two plug-ins, one address
    QVERIFY(texts(4776).isEmpty());
    QCOMPARE(texts(4529).size(), 1);
    QCOMPARE(DBUnreadSession::getUnreadSessions(), QStringList{QStringLiteral("alice_carol")});
    QVERIFY(!m_sessions->contains(QStringLiteral("alice_dave")));
    QVERIFY(m_store->log().contains(QStringLiteral("load unread,上次未读消息会话列表:")));
}

void TestLatestContact::sessionsOfOtherAccounts_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("own");

    // A two-part id is the user's own if one part equals the user id as a whole; a plain search
    // for the id would also accept "alicexyz_bob" and "bob_malice". Three parts are refused even
    // with the user among them, and an id without an underscore is taken as a room.
    QTest::newRow("own") << "alice_bob" << true;
    QTest::newRow("own, second side") << "aaron_alice" << true;
    QTest::newRow("other account") << "bob_carol" << false;
    QTest::newRow("own id inside a longer id") << "alicexyz_bob" << false;
    QTest::newRow("own id inside, second side") << "bob_malice" << false;
    QTest::newRow("three sides") << "alice_bob_carol" << false;
    QTest::newRow("room") << "room9" << true;
}

void TestLatestContact::sessionsOfOtherAccounts()
{
    QFETCH(QString, sessionId);
    QFETCH(bool, own);
    markLoaded();
    // Stored as unread by a former run.
    storeSession(sessionId, 10, QStringLiteral("1-5"));
    // First half: the session is already in the local store. The sync has to remove a foreign one
    // from the session table and the unread table and must not announce it.
    DBUnreadSession::saveUnreadSession(sessionId);
    sync({});
    QCOMPARE(DBSession::isSessionExist(sessionId), own);
    QCOMPARE(DBUnreadSession::getUnreadSessions().contains(sessionId), own);
    QCOMPARE(texts(4529).size(), own ? 1 : 0);
    QCOMPARE(m_store->log().contains(QStringLiteral("删除本地不属于自己的会话,strSessionId=") + sessionId), !own);

    // Sent in the list: another account's session is skipped whole.
    m_receiver->events.clear();
    // The first sync posted a list too; without clearing it the size check below would count both.
    m_contacts.clear();
    sync({sessionItem(sessionId, 12, QStringLiteral("1-12"))});
    // A foreign session is no longer stored, and reading it gives maxSeq 0. An own one moves from
    // 10 to the 12 sent by the server.
    QCOMPARE(DBSession::getSession(sessionId).maxSeq, own ? qint64(12) : qint64(0));
    QCOMPARE(m_contacts.size(), 1);
    QCOMPARE(m_contacts.first().size(), own ? 1 : 0);
    QCOMPARE(m_store->log().contains(QStringLiteral("返回了不属于自己的会话，strSessionId=") + sessionId), !own);
}

void TestLatestContact::roomsNotKnownAreAsked()
{
    markLoaded();
    m_rooms.known = QStringList{QStringLiteral("room1@c.im.example.invalid")};
    MySessionData known = sessionItem(QStringLiteral("room1"), 4, QStringLiteral("1-4"));
    MySessionData unknown = sessionItem(QStringLiteral("room2"), 4, QStringLiteral("1-4"));
    // A room without messages, with maxSeq 0 and a blank last message. Its session is stored, but
    // it adds no contact and is not asked for, although its jid is not in the known list.
    MySessionData silent = sessionItem(QStringLiteral("room3"), 0);
    silent.lastMessage = ServerMessageData();
    silent.lastMessage.subtp = 1;
    for (MySessionData *item : {&known, &unknown}) {
        item->lastMessage.tp = QStringLiteral("2");
        item->lastMessage.ctr = QStringLiteral("carol");
    }
    sync({known, unknown, silent});
    // One request goes out and names just the unknown room that has a message; the known room is
    // left out.
    QCOMPARE(texts(4611), QStringList{QStringLiteral("[[\"room2\"]]")});
    QCOMPARE(m_contacts.size(), 1);
    QCOMPARE(m_contacts.first().size(), 2);
    // The posted contacts follow the order of the server's list, so the unknown room is second. It
    // gets its contact without waiting for the room's details.
    QCOMPARE(m_contacts.first().at(1).jid, QStringLiteral("room2@c.im.example.invalid"));
    // Compares only the end, which leaves room for a sender's name before the text.
    QVERIFY(m_contacts.first().at(1).lastcontent.endsWith(QStringLiteral("last words 4")));
    QVERIFY(!latestContent(QStringLiteral("room1@c.im.example.invalid")).isEmpty());
    QVERIFY(DBSession::isSessionExist(QStringLiteral("room3")));
}

void TestLatestContact::agentSessions_data()
{
    QTest::addColumn<bool>("agentMode");
    QTest::addColumn<QString>("readRegion");
    QTest::addColumn<bool>("discarded");

    // The message left unread is 5 of 1-5. With agent mode off the session is not stored and 5 is
    // reported as read; with agent mode on it is kept as unread.
    QTest::newRow("agent mode off, unread") << false << "1-4" << true;
    QTest::newRow("agent mode off, all read") << false << "1-5" << false;
    QTest::newRow("agent mode on, unread") << true << "1-4" << false;
}

void TestLatestContact::agentSessions()
{
    QFETCH(bool, agentMode);
    QFETCH(QString, readRegion);
    QFETCH(bool, discarded);
    markLoaded();
    m_store->context().loginUser()->setLoginFlagA(agentMode);
    const QString session = QStringLiteral("KFCNL01_cust1");
    MySessionData item = sessionItem(session, 5, readRegion);
    item.lastMessage.ctr = QStringLiteral("cust1");
    sync({item});

    const bool unread = readRegion != QLatin1String("1-5");
    // The session reaches the database only in agent mode, while the session manager holds it in
    // both modes.
    QCOMPARE(DBSession::isSessionExist(session), agentMode);
    QVERIFY(m_sessions->contains(session));
    QCOMPARE(m_receipts.size(), discarded ? 1 : 0);
    if (discarded)
        QCOMPARE(m_receipts.first().seqRegion, QStringLiteral("5"));
    QCOMPARE(DBUnreadSession::getUnreadSessions().contains(session), agentMode && unread);
    // The contact list for agents is posted only in agent mode, but the checks below expect the
    // agent database to get its contact and its open session in both.
    QCOMPARE(m_agentContacts.size(), agentMode ? 1 : 0);
    if (agentMode) {
        QCOMPARE(m_agentContacts.first().size(), 1);
        QCOMPARE(m_agentContacts.first().first().uid, QStringLiteral("cust1"));
    }
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("SELECT content FROM latestFriend WHERE uid = ?"),
                               {QStringLiteral("cust1")})
                 .toString(),
             QStringLiteral("Bob：last words 5"));
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("SELECT COUNT(*) FROM uncloseSession")).toInt(),
             1);
}

void TestLatestContact::agentNotices_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("ends");

    // The two transfer rows share type and noticeType and differ in the sender: a transfer by the
    // user ends the session for them, one by someone else starts it. The timeout tip does neither,
    // so both times stay empty and the session remains open.
    QTest::newRow("joined") << "201" << 0 << false << true << false;
    QTest::newRow("transferred by the user") << "202" << 1 << true << false << true;
    QTest::newRow("transferred to the user") << "202" << 1 << false << true << false;
    QTest::newRow("closed") << "203" << 2 << false << false << true;
    QTest::newRow("timeout tip") << "204" << 3 << false << false << false;
}

void TestLatestContact::agentNotices()
{
    QFETCH(QString, type);
    QFETCH(int, noticeType);
    QFETCH(bool, own);
    QFETCH(bool, starts);
    QFETCH(bool, ends);
    markLoaded();
    m_store->context().loginUser()->setLoginFlagA(true);
    MySessionData item = sessionItem(QStringLiteral("KFCNL01_cust1"), 5, QStringLiteral("1-5"));
    item.lastMessage.tp = type;
    item.lastMessage.ctr = own ? QStringLiteral("alice") : QStringLiteral("cust1");
    item.lastMessage.csNotice.noticeType = noticeType;
    sync({item});

    QCOMPARE(m_agentContacts.size(), 1);
    QCOMPARE(m_agentContacts.first().size(), 1);
    const AgentLatestFriendData row = m_agentContacts.first().first();
    QVERIFY(!row.msgTime.isEmpty());
    // Start and end take the time of the notice itself. Where the notice sets no time, the field
    // has to be empty.
    QCOMPARE(row.startTime, starts ? row.msgTime : QString());
    QCOMPARE(row.endTime, ends ? row.msgTime : QString());
    // A notice that ends the session removes it from the open ones; with the others it is there
    // once.
    QCOMPARE(TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("SELECT COUNT(*) FROM uncloseSession "
                                                                          "WHERE sessionId = 'KFCNL01_cust1'"))
                 .toInt(),
             ends ? 0 : 1);
}

void TestLatestContact::serviceAccountContact()
{
    markLoaded();
    MySessionData item = sessionItem(QStringLiteral("alice_svc1"), 3, QStringLiteral("1-3"));
    // The service contact takes its name from ctrNn and its appkey from srvCode. Both are checked
    // in the posted list and in the stored row.
    item.lastMessage.tp = QStringLiteral("3");
    item.lastMessage.ctrNn = QStringLiteral("News");
    item.lastMessage.serviceBusiness.srvCode = QStringLiteral("sc-news");
    sync({item});
    QCOMPARE(m_contacts.size(), 1);
    QCOMPARE(m_contacts.first().size(), 1);
    const LatestFriendData row = m_contacts.first().first();
    QCOMPARE(row.jid, QStringLiteral("svc1@im.example.invalid"));
    QCOMPARE(row.displayname, QStringLiteral("News"));
    QVERIFY(row.issystemnotice);
    QCOMPARE(row.appkey, QStringLiteral("sc-news"));
    // Joins the columns into one value so that a single query checks them. It needs no condition
    // because this test creates just one contact.
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT displayname || '|' || issystemnotice "
                                                                          "|| '|' || appkey FROM latestfriendnew"))
                 .toString(),
             QStringLiteral("News|1|sc-news"));
}

void TestLatestContact::secondSyncChangesNothing()
{
    markLoaded();
    // Stored regions differ from the server's in reads, deletions and recalls, so the first sync
    // has work to do in each. A second run that repeated a step would then show up in the
    // snapshots.
    storeSession(kBobSession, 30, QStringLiteral("1-25"), QStringLiteral("1-10"), QStringLiteral("2"),
                 QStringLiteral("2"), QStringLiteral("3"));
    storeRows(kBob, numbers(QStringLiteral("1-30")), {22});
    storeSession(QStringLiteral("alice_carol"), 8, QStringLiteral("1-3"));
    DBUnreadSession::saveUnreadSession(QStringLiteral("alice_carol"));
    const QList<MySessionData> items = {
        sessionItem(kBobSession, 30, QStringLiteral("1-20"), QStringLiteral("2,4-6"), QStringLiteral("3,8"), 0),
        sessionItem(QStringLiteral("alice_carol"), 9, QStringLiteral("1-4")),
        sessionItem(QStringLiteral("alice_dave"), 7, QStringLiteral("1-7"), QStringLiteral("7"), QString(), 2),
        sessionItem(QStringLiteral("room5"), 3, QStringLiteral("1-3"), QString(), QStringLiteral("3")),
    };
    sync(items);
    QCOMPARE(m_receipts.size(), 1);
    // Local 1-25 less the server's 1-20 leaves 21-25, and the burned 22 is taken out, giving
    // 21,23-25.
    QCOMPARE(m_receipts.first().seqRegion, QStringLiteral("21,23-25"));

    const QStringList local = tableRows(DBManager::localDatabase());
    const QStringList agent = tableRows(DBManager::agentDatabase());
    QStringList cached;
    for (const MySessionData &item : items)
        cached << sessionText(m_sessions->value(item.sessionId));
    const QString marker = settingsValue();

    // The same list again. Tables, cached sessions and the marker must not change; receipts are
    // left out of the comparison, since an unchanged gap is reported again, as "server read
    // unchanged" in reads_data() shows.
    sync(items);
    QCOMPARE(tableRows(DBManager::localDatabase()), local);
    QCOMPARE(tableRows(DBManager::agentDatabase()), agent);
    QStringList cachedAgain;
    for (const MySessionData &item : items)
        cachedAgain << sessionText(m_sessions->value(item.sessionId));
    QCOMPARE(cachedAgain, cached);
    QCOMPARE(settingsValue(), marker);

    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(tableRows(DBManager::localDatabase()), local);
    // The first cached entry belongs to this session because it is the first of the items;
    // reordering them would break the check.
    QCOMPARE(sessionText(DBSession::getSession(kBobSession)), cached.first());
}

void TestLatestContact::badItemLeavesOthers()
{
    markLoaded();
    // Read up to 3 of 6, so this is the one session expected in the unread table. Its message
    // cannot be rendered, but that must not cost it its unread state.
    MySessionData bad = sessionItem(QStringLiteral("alice_carol"), 6, QStringLiteral("1-3"));
    bad.lastMessage.mid = kBadMessageId;
    m_chat->failingSession = QStringLiteral("alice_erin");
    // The two failing items stand before the last good one, which shows that the sync carries on
    // after each of them.
    const QList<MySessionData> items = {
        sessionItem(kBobSession, 5, QStringLiteral("1-5")), bad,
        sessionItem(QStringLiteral("alice_erin"), 4, QStringLiteral("1-4"), QStringLiteral("1")),
        sessionItem(QStringLiteral("alice_dave"), 7, QStringLiteral("1-7"))};
    sync(items);
    // The damaged last message: the session goes on with the format-error summary.
    for (const QString &id : {kBobSession, QStringLiteral("alice_carol"), QStringLiteral("alice_dave")})
        QVERIFY2(DBSession::isSessionExist(id), qPrintable(id));
    QCOMPARE(latestContent(kBob), QStringLiteral("last words 5"));
    QCOMPARE(latestContent(QStringLiteral("carol@im.example.invalid")), QStringLiteral("消息格式有误"));
    QCOMPARE(latestContent(QStringLiteral("dave@im.example.invalid")), QStringLiteral("last words 7"));
    QVERIFY(m_store->log().contains(QStringLiteral("消息格式有误,sessionId=alice_carol")));
    // The session that failed half-way is left out; the ones after it are not.
    QVERIFY(!DBSession::isSessionExist(QStringLiteral("alice_erin")));
    QVERIFY(m_store->log().contains(QStringLiteral("onLatestContactReceived(),ERROR,sessionId=alice_erin")));
    QCOMPARE(m_contacts.size(), 1);
    // The count is four because the failed session still has its contact in the posted list,
    // although its session is not stored.
    QCOMPARE(m_contacts.first().size(), 4);
    QCOMPARE(DBUnreadSession::getUnreadSessions(), QStringList{QStringLiteral("alice_carol")});
}

void TestLatestContact::unreadableRegionsReportNothing()
{
    markLoaded();
    storeSession(kBobSession, 9, QStringLiteral("1-9"), QStringLiteral("1-9"), QStringLiteral("2"),
                 QStringLiteral("2"), QStringLiteral("4"));
    storeRows(kBob, numbers(QStringLiteral("1-9")));
    // None of the three texts contains a number. They have to count as no news and not as empty
    // regions, so the stored read, delete and recall regions stay as they are.
    sync({sessionItem(kBobSession, 9, QStringLiteral(",,"), QStringLiteral("x-y"), QStringLiteral(" , "))});
    const MessageSessionData stored = DBSession::getSession(kBobSession);
    QCOMPARE(seqRegionsToString(stored.localRead), QStringLiteral("1-9"));
    QCOMPARE(seqRegionsToString(stored.serverDelete), QStringLiteral("2"));
    QCOMPARE(seqRegionsToString(stored.recall), QStringLiteral("4"));
    // Row 2 is present although 2 is in the stored delete region: only an increment deletes rows,
    // and there is none here.
    QCOMPARE(storedSeqs(kBobKey), QStringLiteral("1-9"));
    QCOMPARE(latestContent(kBob), QStringLiteral("last words 9"));
}

void TestLatestContact::regionSelfCheck_data()
{
    QTest::addColumn<QString>("line");

    // Each row is the text one check writes to the log. In the merge rows the difference lies
    // inside the merged regions: 10, 21-30 and 50-100 are all covered by 1-5,7-30,50-100.
    QTest::newRow("merge 1") << "merge=1-5,7-30,50-100,difference=10,21-30,50-100";
    QTest::newRow("merge 2") << "merge=1-102,104-106,110-120,difference=2,101-102,104-106";
    QTest::newRow("merge 3") << "merge=1-2,4-6,8-15,difference=11,14-15";
    QTest::newRow("merge 4") << "merge=1,4-17,19-21,23-26,difference=7,11,14,26";
    QTest::newRow("blanks") << "merge=2013-2017,2519-2520,2522,2524,2526-2529,3290-3294,3298-3310,difference=3309-3310";
    QTest::newRow("merge 6") << "merge=1-444,595-600,603-632,638-777,difference=777";
    QTest::newRow("fold") << "fold=797,806-808";
    // Only the numbers above the given one are kept, so a cut after 594 starts at 595.
    QTest::newRow("after 594") << "after=594:595-600,603-632,638-776";
    QTest::newRow("after 4681") << "after=4681:4682-4701";
    // Expects no numbers at all. The line break pins the end of the line; without it a line with
    // leftover numbers would match too, since the test only searches for the text.
    QTest::newRow("after 56") << "after=56:\n";
    QTest::newRow("after 24") << "after=24:25-26";
    // The digit after the colon is the answer, 1 for contained and 0 for not. 16 lies within
    // 10-25, while 10 falls in the gap between 8 and 12.
    QTest::newRow("3 in 3,7") << "contains=3:1";
    QTest::newRow("16 in 3-8,10-25") << "contains=16:1";
    QTest::newRow("10 not in 3-8,12-25") << "contains=10:0";
}

void TestLatestContact::regionSelfCheck()
{
    QFETCH(QString, line);
    // Runs the whole self-check again for each row, since the log belongs to one test's store; the
    // row then looks for its own line.
    m_chat->testSeqRegions();
    QVERIFY2(m_store->log().contains(QStringLiteral("ChatDataMgr::testSeqRegions(),") + line), qPrintable(line));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestLatestContact)
#include "tst_latestcontact.moc"
