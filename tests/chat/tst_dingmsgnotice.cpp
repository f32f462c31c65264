/*
 * Tests how DingMsgNotice handles urgent messages, replies, confirmations and read positions. An
 * incoming call updates the store, the manager's cache and the count of messages waiting for the
 * user, and then posts events that tell the other plug-ins. The tests save the starting rows
 * directly, call a notify method, call deliver() to let the posted events arrive, and compare
 * traffic and payloads. They often reopen the store before reading rows back, so that the stored
 * state is checked apart from the cache. Downloads are recorded at the manager's entry point, so
 * what counts here is which ones are requested, not how they run.
 */
#include "chat/DingMsgManager.h"
#include "chat/DingMsgNotice.h"
#include "core/MessageData.h"
#include "store/DBDingMsg.h"
#include "store/DBManager.h"
#include "tests/support/DingFixture.h"
#include "tests/support/PeerIds.h"
#include "tests/support/TestFileIo.h"

#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

const QString kMe = DingFixture::kMe;
const QString kBob = DingFixture::kBob;
const QString kCarol = DingFixture::kCarol;

// The manager with its downloads recorded instead of started.
class DownloadRecorder : public DingMsgManager
{
public:
    QStringList downloads; // "session|sequence|file|name"

    // Replaces the manager's whole request method, so its path and pending-key checks do not run
    // and names are recorded exactly as the handler passed them.
    void downloadDingAudio(const QString &sessionId, const QString &sequenceId, const QString &fileId,
                           const QString &fileName) override
    {
        downloads << QStringList{sessionId, sequenceId, fileId, fileName}.join(QLatin1Char('|'));
    }
};

// A fixture with a fresh manager in place and a fresh handler.
class NoticeFixture : public DingFixture
{
public:
    // Installed as the global manager by the constructor. The destructor clears the pointer in its
    // body, before this member is destroyed.
    DownloadRecorder manager;
    // A new handler for each fixture, so the waiting count is not carried over from another test.
    DingMsgNotice notice;

    NoticeFixture() { DingMsgManager::setInstance(&manager); }
    ~NoticeFixture() { DingMsgManager::setInstance(nullptr); }

    // Delivers one urgent message or a batch through event 4810's handler.
    void one(const DingMsgData &ding, bool ok = true) { const QList<DingMsgData> list{ding}; notice.notifyDingMsg(ok, 0, &list); }
    // Kind 1 marks a batch, where the handler accepts a list of any length; kind 0 above takes
    // exactly one record.
    void batch(const QList<DingMsgData> &list, bool ok = true) { notice.notifyDingMsg(ok, 1, &list); }
    DingMsgData stored(const QString &sessionId) { return DBDingMsg::getDingMsg(sessionId); }
    // Asks the manager, which falls back to the stored row when its cache has no entry. With
    // neither, the record stays as constructed.
    DingMsgData cached(const QString &sessionId)
    {
        DingMsgData record;
        manager.getDingMsg(sessionId, record);
        return record;
    }
};

// Expected text of a 4810 payload. The values are the success flag, the kind, whether unread
// replies exist, the number of messages waiting for the user, and the record, shown by its session
// id.
QString ding4810(bool ok, int kind, bool flag, int count, const QString &sessionId)
{
    return QStringLiteral("[%1, %2, %3, %4, DingMsgData{sessionId=\"%5\"}]")
        .arg(ok ? "true" : "false")
        .arg(kind)
        .arg(flag ? "true" : "false")
        .arg(count)
        .arg(sessionId);
}

// The same text for the conversation window and the urgent-message plug-in.
QStringList twice(const QString &text)
{
    // 4810 goes to two receivers with equal content, so the expected list holds the text twice.
    return {text, text};
}

DingAckData ack(const QString &jid, const QString &time)
{
    DingAckData a;
    a.setJid(jid);
    a.setTime(time);
    return a;
}

} // namespace

// Urgent messages, replies, acknowledgements and read positions as the other
// plug-ins report them.
class TestDingMsgNotice : public QObject
{
    Q_OBJECT
private slots:
    void newDingMsgIsStoredCountedAndPassedOn_data();
    void newDingMsgIsStoredCountedAndPassedOn();
    void secondDeliveryOfAReceivedDingMsg_data();
    void secondDeliveryOfAReceivedDingMsg();
    void storedReadPositionAheadIsKept();
    void failedOrMalformedDeliveries_data();
    void failedOrMalformedDeliveries();
    void unknownKindDoesNothing();
    void newAudioDingMsg_data();
    void newAudioDingMsg();
    void batchUpdatesAndReportsNewest();
    void batchFlagFromAnOlderStoredDingMsg();
    void failedBatch();
    void confirmations_data();
    void confirmations();
    void repeatedConfirmationAddsNoSecondPair();
    void confirmationOfAnUnknownDingMsg();
    void readSequences();
    void readSequencesSkipAnUnknownDingMsg();
    void newReply_data();
    void newReply();
    void replyPagesFetchAudio();
    void repliesThatAreNotPassedOn_data();
    void repliesThatAreNotPassedOn();
    void messageToNotifier();
};

// The count depends on whether the user's jid is in the waiting list, and the flag on whether the
// highest sequence is above the read one: 5 > 2 gives true, 5 and 5 gives false.
void TestDingMsgNotice::newDingMsgIsStoredCountedAndPassedOn_data()
{
    QTest::addColumn<QStringList>("unAck");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("readSeq");
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<bool>("flag");

    QTest::newRow("waiting for me") << QStringList{kCarol, kMe} << 1 << qint64(0) << qint64(0) << false;
    QTest::newRow("not waiting for me") << QStringList{kCarol} << 0 << qint64(0) << qint64(0) << false;
    QTest::newRow("unread replies") << QStringList{kMe} << 1 << qint64(2) << qint64(5) << true;
    QTest::newRow("all replies read") << QStringList{} << 0 << qint64(5) << qint64(5) << false;
}

void TestDingMsgNotice::newDingMsgIsStoredCountedAndPassedOn()
{
    QFETCH(QStringList, unAck);
    QFETCH(int, count);
    QFETCH(qint64, readSeq);
    QFETCH(qint64, maxSeq);
    QFETCH(bool, flag);
    NoticeFixture f;
    QVERIFY(f.isValid());
    f.one(DingFixture::ding("d1", readSeq, maxSeq, unAck));
    f.deliver();
    // The order matters as well: kFE98 is told before kD242.
    QCOMPARE(f.traffic(), QStringList({"4810>" + kFE98, "4810>" + kD242}));
    QCOMPARE(f.payloads(4810), twice(ding4810(true, 0, flag, count, "d1")));
    QCOMPARE(f.notice.unAckDingCount(), count);
    QCOMPARE(f.cached("d1").getMaxSeq(), maxSeq);
    QVERIFY(f.manager.downloads.isEmpty()); // no audio urgent message
    // The row is read after reopening, so these checks cover the store and not the cache consulted
    // above.
    QVERIFY(f.reopen());
    const DingMsgData row = f.stored("d1");
    QCOMPARE(row.getSessionId(), QStringLiteral("d1"));
    QCOMPARE(row.getUnAckUserIdList(), unAck.isEmpty() ? QStringList() : unAck);
    QCOMPARE(row.getReadSeq(), readSeq);
    QCOMPARE(row.getMaxSeq(), maxSeq);
}

// The count follows the incoming waiting list and not the stored one. In the second row the stored
// list has the user and the new one does not, so the count drops from 1 to 0.
void TestDingMsgNotice::secondDeliveryOfAReceivedDingMsg_data()
{
    QTest::addColumn<QStringList>("storedUnAck");
    QTest::addColumn<QStringList>("incomingUnAck");
    QTest::addColumn<int>("count");

    QTest::newRow("still waiting for me") << QStringList{kMe} << QStringList{kMe} << 1;
    QTest::newRow("acknowledged meanwhile") << QStringList{kMe} << QStringList{kCarol} << 0;
    QTest::newRow("others only") << QStringList{kCarol} << QStringList{} << 0;
}

void TestDingMsgNotice::secondDeliveryOfAReceivedDingMsg()
{
    QFETCH(QStringList, storedUnAck);
    QFETCH(QStringList, incomingUnAck);
    QFETCH(int, count);
    NoticeFixture f;
    QVERIFY(f.isValid());
    // Saved before the first notification, so the handler meets the message as already known.
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 1, 1, storedUnAck));
    QVERIFY(f.reopen());

    DingMsgData incoming = DingFixture::ding("d1", 1, 3, incomingUnAck);
    incoming.setMsgContent(QStringLiteral("changed"));
    f.one(incoming);
    f.deliver();
    // A known message that was received is reported with kind 2 where a new one has 0. The flag is
    // true because the new highest sequence 3 is above the read position 1.
    QCOMPARE(f.payloads(4810), twice(ding4810(true, 2, true, count, "d1")));
    QCOMPARE(f.notice.unAckDingCount(), count);
    // Stored and incoming read positions are both 1, so there is no difference to report through
    // 4815.
    QVERIFY(f.payloads(4815).isEmpty());
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").getMsgContent(), QStringLiteral("changed"));
    QCOMPARE(f.stored("d1").getMaxSeq(), qint64(3));
    QCOMPARE(f.cached("d1").getMsgContent(), QStringLiteral("changed"));
}

// A read position must not move backwards. The store has 5 and the message brings 3, so 5 is kept
// in the row, the cache and the posted record, and 4815 tells k5EE3 the higher value.
void TestDingMsgNotice::storedReadPositionAheadIsKept()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 5, 6, {}, false));
    f.one(DingFixture::ding("d1", 3, 6, {}, false));
    f.deliver();
    QCOMPARE(f.traffic(), QStringList({"4815>" + k5EE3, "4810>" + kFE98, "4810>" + kD242}));
    QCOMPARE(f.payloads(4815), QStringList{"[\"d1\", false, 5]"});
    // Created by the user: the kind stays; 6 > 5 is a new reply.
    QCOMPARE(f.payloads(4810).first(), ding4810(true, 0, true, 0, "d1"));
    QCOMPARE(f.postedDingMsgs().first().getReadSeq(), qint64(5));
    QCOMPARE(f.cached("d1").getReadSeq(), qint64(5));
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").getReadSeq(), qint64(5));
}

// Kind 0 needs success and a list of exactly one record with a session id. Each row breaks one of
// these conditions.
void TestDingMsgNotice::failedOrMalformedDeliveries_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("ids"); // "<none>" for no list at all

    QTest::newRow("failed") << false << QStringList{"d1"};
    QTest::newRow("empty list") << true << QStringList{};
    QTest::newRow("two records") << true << QStringList{"d1", "d2"};
    QTest::newRow("no list") << true << QStringList{"<none>"};
    QTest::newRow("no session id") << true << QStringList{""};
}

void TestDingMsgNotice::failedOrMalformedDeliveries()
{
    QFETCH(bool, ok);
    QFETCH(QStringList, ids);
    NoticeFixture f;
    QVERIFY(f.isValid());
    // One stored message waiting for the user, so the count checked below shows whether the
    // existing rows were loaded without being changed.
    DBDingMsg::saveDingMsg(DingFixture::ding("old", 0, 0, {kMe}));
    QList<DingMsgData> list;
    for (const QString &id : ids)
        list << DingFixture::ding(id, 0, 0, {kMe});
    f.notice.notifyDingMsg(ok, 0, ids == QStringList{"<none>"} ? nullptr : &list);
    f.deliver();
    // The failure report carries a count of 0, although the handler's own count is 1.
    QCOMPARE(f.payloads(4810), twice(ding4810(false, 0, false, 0, "")));
    QCOMPARE(f.notice.unAckDingCount(), 1); // loaded, not moved
    QVERIFY(f.reopen());
    // Only "old" remains, so none of the delivered records was saved.
    QCOMPARE(DBDingMsg::getAllDingMsg().size(), 1);
}

// A kind other than 0 and 1 must neither post an event nor save the record.
void TestDingMsgNotice::unknownKindDoesNothing()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    const QList<DingMsgData> list{DingFixture::ding("d1")};
    f.notice.notifyDingMsg(true, 3, &list);
    f.deliver();
    QVERIFY(f.traffic().isEmpty());
    QVERIFY(f.stored("d1").getSessionId().isEmpty());
}

// A download is expected for type 1 with a usable name whose file is not yet on disk. It is
// requested with sequence 0, the message's own audio.
void TestDingMsgNotice::newAudioDingMsg_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("onDisk");
    QTest::addColumn<QStringList>("downloads");

    QTest::newRow("audio missing") << 1 << "v.amr" << false << QStringList{"d1|0|au1|v.amr"};
    QTest::newRow("audio on disk") << 1 << "v.amr" << true << QStringList{};
    QTest::newRow("no audio name") << 1 << "" << false << QStringList{};
    QTest::newRow("not an audio urgent message") << 0 << "v.amr" << false << QStringList{};
    // The handler passes the name on unchanged; reducing it to its last part is left to the
    // manager.
    QTest::newRow("name leading out") << 1 << "../v.amr" << false << QStringList{"d1|0|au1|../v.amr"};
    // The last part is "..", which gives no path in the audio folder, so no request is made at
    // all.
    QTest::newRow("no usable name") << 1 << "x/.." << false << QStringList{};
}

void TestDingMsgNotice::newAudioDingMsg()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(bool, onDisk);
    QFETCH(QStringList, downloads);
    NoticeFixture f;
    QVERIFY(f.isValid());
    // The file must exist before the message arrives, since the handler looks for it while
    // processing the delivery.
    if (onDisk)
        QVERIFY(TestFileIo::write(f.audioFolder() + name, "amr"));
    DingMsgData d = DingFixture::ding("d1");
    d.setType(type);
    d.setAudio(DingFixture::audio("au1", name));
    f.one(d);
    QCOMPARE(f.manager.downloads, downloads);
    // Known now: a second delivery fetches nothing.
    f.manager.downloads.clear();
    f.one(d);
    QVERIFY(f.manager.downloads.isEmpty());
}

// Mixes a known message and a new one in one batch and follows the effects on the count, the read
// position and the record that is reported.
void TestDingMsgNotice::batchUpdatesAndReportsNewest()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DingMsgData known = DingFixture::ding("known", 4, 4, {kMe});
    known.setTime(QStringLiteral("2024-03-01 09:00:00"));
    DBDingMsg::saveDingMsg(known);
    DingMsgData old = DingFixture::ding("acked", 0, 0, {kMe});
    DBDingMsg::saveDingMsg(old);
    // The flag is set directly in the table while the waiting list still names the user. The
    // message can then be left out of the count because of the flag alone.
    TestStore::exec(DBManager::localDatabase(), "UPDATE dingmsginfo SET isMyAckFlag = 1 WHERE sessionId = 'acked'");
    QVERIFY(f.reopen());

    // The read position 2 is behind the stored 4, so 4 must win and be reported through 4815. The
    // empty waiting list takes this message out of the count.
    DingMsgData again = DingFixture::ding("known", 2, 4, {});  // read position behind, acknowledged now
    again.setSeqList({7, 8});
    again.setTime(QStringLiteral("2024-03-01 09:00:00"));
    DingMsgData fresh = DingFixture::ding("fresh", 0, 0, {kMe, kCarol});
    // One day later than the other message, which makes this the newest and therefore the record
    // carried by 4810.
    fresh.setTime(QStringLiteral("2024-03-02 08:00:00"));
    f.batch({again, fresh});
    f.deliver();
    // Loaded afresh: "known" counts, "acked" does not; then -1 and +1.
    QCOMPARE(f.notice.unAckDingCount(), 1);
    // Messages about single records come first and the summary last. 4824 carries the sequence
    // list of "known", 4815 its kept read position, and the batch as a whole gives one 4810 per
    // receiver.
    QCOMPARE(f.traffic(), QStringList({"4824>" + k5EE3, "4815>" + k5EE3, "4810>" + kFE98, "4810>" + kD242}));
    QCOMPARE(f.payloads(4824), QStringList{"[\"known\", Int64List[2][\"7\",\"8\"]]"});
    QCOMPARE(f.payloads(4815), QStringList{"[\"known\", false, 4]"});
    // The flag is false because no record has unread replies: "known" ends at 4 of 4, and the
    // other two are at 0 of 0.
    QCOMPARE(f.payloads(4810).first(), ding4810(true, 1, false, 1, "fresh"));
    QCOMPARE(f.postedDingMsgs().first().getMsgContent(), QStringLiteral("content of fresh"));
    QCOMPARE(f.cached("known").getReadSeq(), qint64(4));
    QCOMPARE(f.cached("fresh").getUnAckUserIdList(), QStringList({kMe, kCarol}));
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("known").getReadSeq(), qint64(4));
    QCOMPARE(f.stored("known").getUnAckUserIdList(), QStringList());
    QCOMPARE(f.stored("fresh").getSessionId(), QStringLiteral("fresh"));
}

// The flag covers the stored messages too. The delivered "d1" is read up to 2 of 2, but "older"
// has 1 of 3, which is enough to make it true.
void TestDingMsgNotice::batchFlagFromAnOlderStoredDingMsg()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("older", 1, 3));
    f.batch({DingFixture::ding("d1", 2, 2), DingFixture::ding("", 0, 9)});
    f.deliver();
    // Compares the first 20 characters, which end with the first letter of the record. Which
    // record is reported is left open here.
    QCOMPARE(f.payloads(4810).first().left(20), QStringLiteral("[true, 1, true, 0, D"));
    QVERIFY(f.reopen());
    QCOMPARE(DBDingMsg::getAllDingMsg().size(), 2); // the record without id is not stored
}

// A failed batch still reports the current count, 1 for the stored "d0", unlike a failed single
// delivery, which reports 0. Its records are not saved.
void TestDingMsgNotice::failedBatch()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d0", 0, 0, {kMe}));
    f.batch({DingFixture::ding("d1", 0, 0, {kMe})}, false);
    f.deliver();
    QCOMPARE(f.payloads(4810), twice(ding4810(false, 1, false, 1, "")));
    QVERIFY(f.reopen());
    QVERIFY(f.stored("d1").getSessionId().isEmpty());

    // An empty batch reports the newest stored one; an empty store an empty record.
    f.clear();
    // A successful batch without records changes nothing, yet it is still reported, with the
    // stored "d0" as the newest record.
    f.batch({});
    f.deliver();
    QCOMPARE(f.payloads(4810).first(), ding4810(true, 1, false, 1, "d0"));
}

// A confirmation moves a jid from the waiting list to the confirmed list, shown as "jid,time"
// pairs joined by semicolons. The count changes only when that jid is the user's own.
void TestDingMsgNotice::confirmations_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("unAckText");
    QTest::addColumn<QString>("ackText");

    QTest::newRow("by me") << kMe << true << 0 << kCarol << (kBob + ",100;" + kMe + ",200");
    QTest::newRow("by another user") << kCarol << true << 1 << kMe << (kBob + ",100;" + kCarol + ",200");
    // With confirm false both lists stay as they were, so the time "200" must not appear anywhere.
    QTest::newRow("not confirmed") << kMe << false << 1 << (kMe + "," + kCarol) << (kBob + ",100");
}

void TestDingMsgNotice::confirmations()
{
    QFETCH(QString, jid);
    QFETCH(bool, confirm);
    QFETCH(int, count);
    QFETCH(QString, unAckText);
    QFETCH(QString, ackText);
    NoticeFixture f;
    QVERIFY(f.isValid());
    DingMsgData d = DingFixture::ding("d1", 0, 0, {kMe, kCarol});
    // An earlier confirmation is already stored, so the test also shows that new pairs are
    // appended and old ones kept.
    d.setAckUserIdList({ack(kBob, "100")});
    DBDingMsg::saveDingMsg(d);
    QVERIFY(f.reopen());

    f.notice.notifyDingConfirm("d1", jid, confirm, "200");
    f.deliver();
    // Confirmations go to kFE98 alone, not to the two receivers that 4810 has.
    QCOMPARE(f.traffic(), QStringList{"4814>" + kFE98});
    QCOMPARE(f.payloads(4814), QStringList{QStringLiteral("[\"d1\", \"%1\", %2, %3]")
                                               .arg(jid, confirm ? "true" : "false").arg(count)});
    QCOMPARE(f.cached("d1").unAckUserIdListText(), unAckText);
    QCOMPARE(f.cached("d1").ackUserIdListText(), ackText);
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").unAckUserIdListText(), unAckText);
    QCOMPARE(f.stored("d1").ackUserIdListText(), ackText);
    // The stored flag must agree with the list: it is true exactly when the user's jid no longer
    // waits.
    QCOMPARE(f.stored("d1").getIsMyAckFlag(), !unAckText.contains(kMe));
}

// The second confirmation by the same jid is ignored, so the pair keeps its first time, 100, and
// not 300. The count stays 1 because the user is still waiting.
void TestDingMsgNotice::repeatedConfirmationAddsNoSecondPair()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 0, 0, {kMe, kCarol}));
    f.notice.notifyDingConfirm("d1", kCarol, true, "100");
    f.notice.notifyDingConfirm("d1", kCarol, true, "300");
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").ackUserIdListText(), kCarol + ",100");
    QCOMPARE(f.stored("d1").unAckUserIdListText(), kMe);
    QCOMPARE(f.notice.unAckDingCount(), 1);
}

// A confirmation for an id that is not stored cannot be applied. The id goes to k5EE3 through
// 4808, and no row is created for it.
void TestDingMsgNotice::confirmationOfAnUnknownDingMsg()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    f.notice.notifyDingConfirm("nobody", kMe, true, "1");
    f.deliver();
    QCOMPARE(f.traffic(), QStringList{"4808>" + k5EE3});
    QCOMPARE(f.payloads(4808), QStringList{"[\"nobody\"]"});
    QVERIFY(f.stored("nobody").getSessionId().isEmpty());
}

void TestDingMsgNotice::readSequences()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("a", 1, 9));
    DBDingMsg::saveDingMsg(DingFixture::ding("b", 2, 9));
    f.notice.notifyDingReadSequence({{"a", 5}, {"b", 7}});
    f.deliver();
    // Several positions are passed on together in one 4816 event, not one event per message.
    QCOMPARE(f.traffic(), QStringList{"4816>" + kFE98});
    QCOMPARE(f.payloads(4816), QStringList{"[Int64Map[2]{\"a\"=5,\"b\"=7}]"});
    QCOMPARE(f.cached("b").getReadSeq(), qint64(7));
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("a").getReadSeq(), qint64(5));
    QCOMPARE(f.stored("b").getReadSeq(), qint64(7));
}

// An unknown id is reported back; the others are still applied and passed on.
void TestDingMsgNotice::readSequencesSkipAnUnknownDingMsg()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("a", 1, 9));
    DBDingMsg::saveDingMsg(DingFixture::ding("c", 1, 9));
    // The unknown "b" sits between two known ids in the sorted map, so the test fails if the
    // handler stops at the first unknown one.
    f.notice.notifyDingReadSequence({{"a", 5}, {"b", 6}, {"c", 7}});
    f.deliver();
    QCOMPARE(f.traffic(), (QStringList{"4808>" + k5EE3, "4816>" + kFE98}));
    QCOMPARE(f.payloads(4808), QStringList{"[\"b\"]"});
    QCOMPARE(f.payloads(4816), QStringList{"[Int64Map[2]{\"a\"=5,\"c\"=7}]"});
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("a").getReadSeq(), qint64(5));
    QCOMPARE(f.stored("c").getReadSeq(), qint64(7));

    // Nothing known: only the reports.
    f.clear();
    f.notice.notifyDingReadSequence({{"x", 1}, {"y", 2}});
    f.deliver();
    // Each unknown id gets its own 4808. With no position applied, there is no 4816 with an empty
    // map.
    QCOMPARE(f.traffic(), (QStringList{"4808>" + k5EE3, "4808>" + k5EE3}));
}

// The stored message starts with read position 2 and highest sequence 4. A reply above 4 raises
// the highest one, and if the user wrote it, the read position follows to the same value.
void TestDingMsgNotice::newReply_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<qint64>("seq");
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("maxSeq");
    QTest::addColumn<qint64>("readSeq");
    QTest::addColumn<QStringList>("downloads");

    QTest::newRow("my own reply") << kMe << qint64(5) << 0 << qint64(5) << qint64(5) << QStringList{};
    QTest::newRow("a peer's reply") << kBob << qint64(5) << 0 << qint64(5) << qint64(2) << QStringList{};
    QTest::newRow("a reply after a gap") << kBob << qint64(9) << 0 << qint64(9) << qint64(2) << QStringList{};
    // The user's own reply moves the read position from 2 straight to 9, even though sequences 5
    // to 8 have not been seen.
    QTest::newRow("my own reply after a gap") << kMe << qint64(9) << 0 << qint64(9) << qint64(9) << QStringList{};
    // Sequence 4 is not above the stored 4, so nothing moves, not even the read position of the
    // user's own reply.
    QTest::newRow("an old reply") << kMe << qint64(4) << 0 << qint64(4) << qint64(2) << QStringList{};
    QTest::newRow("an audio reply") << kBob << qint64(5) << 1 << qint64(5) << qint64(2) << QStringList{"d1|5|ra|r.amr"};
    // Type 0 fetches audio just for a reply that is new. Sequence 3 is below the stored 4, so no
    // download is requested.
    QTest::newRow("an old audio reply") << kBob << qint64(3) << 1 << qint64(4) << qint64(2) << QStringList{};
}

void TestDingMsgNotice::newReply()
{
    QFETCH(QString, from);
    QFETCH(qint64, seq);
    QFETCH(int, type);
    QFETCH(qint64, maxSeq);
    QFETCH(qint64, readSeq);
    QFETCH(QStringList, downloads);
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 2, 4));
    DingReplyData r = DingFixture::reply("d1", seq, from);
    r.setType(type);
    r.setAudio(DingFixture::audio("ra", "r.amr"));
    const QList<DingReplyData> replies{r};
    // Type 0 announces a new reply. The numbers 11, 1 and 2 are passed through and appear
    // unchanged in the payload.
    f.notice.notifyDingReply(true, 0, 11, 1, 2, &replies);
    f.deliver();
    QCOMPARE(f.payloads(4812).first(), QStringLiteral("[true, 0, 11, 1, 2, DingReplyList[1][\"d1\"]]"));
    QCOMPARE(f.manager.downloads, downloads);
    QCOMPARE(f.cached("d1").getMaxSeq(), maxSeq);
    QCOMPARE(f.cached("d1").getReadSeq(), readSeq);
    // Reopened so that the positions are confirmed in the store too, after the cache was checked.
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").getMaxSeq(), maxSeq);
    QCOMPARE(f.stored("d1").getReadSeq(), readSeq);
}

// A page of older replies requests the audio it lacks, although none of its sequences is above the
// stored 4.
void TestDingMsgNotice::replyPagesFetchAudio()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 2, 4));
    QVERIFY(TestFileIo::write(f.audioFolder() + "have.amr", "amr"));
    QList<DingReplyData> replies;
    for (int seq = 1; seq <= 4; ++seq) {
        DingReplyData r = DingFixture::reply("d1", seq, kBob);
        // Sequence 2 is no audio reply and the file of sequence 3 is already on disk, which leaves
        // 1 and 4 to be downloaded.
        r.setType(seq == 2 ? 0 : 1);
        r.setAudio(DingFixture::audio("a" + QString::number(seq), seq == 3 ? "have.amr" : "r.amr"));
        replies << r;
    }
    f.notice.notifyDingReply(true, 2, 0, 0, 1, &replies);
    f.deliver();
    QCOMPARE(f.manager.downloads, QStringList({"d1|1|a1|r.amr", "d1|4|a4|r.amr"}));
    QCOMPARE(f.payloads(4812).size(), 2); // conversation window and urgent-message plug-in
    QVERIFY(f.payloads(4812).first().startsWith("[true, 2, 0, 0, 1, DingReplyList[4]"));
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").getMaxSeq(), qint64(4));
    // Loading a page is not the same as reading it, so the read position stays at 2.
    QCOMPARE(f.stored("d1").getReadSeq(), qint64(2));
}

// Covers calls whose replies must not reach the receivers. Some rows still post a 4812, but with
// an empty list, so that the requester learns the outcome.
void TestDingMsgNotice::repliesThatAreNotPassedOn_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("extra2");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QStringList>("traffic");
    QTest::addColumn<QString>("payload");

    QTest::newRow("failed") << false << 0 << 1 << "d1" << QStringList{"4812>" + kFE98} << "[false, 0, 3, 1, 1, DingReplyList[0][]]";
    // The call succeeds, but the last number is 0, so the list is sent empty even though a reply
    // was passed in.
    QTest::newRow("no further replies") << true << 0 << 0 << "d1" << QStringList{"4812>" + kFE98} << "[true, 0, 3, 1, 0, DingReplyList[0][]]";
    // The message is not stored, so its id is reported through 4808 and no 4812 is sent.
    QTest::newRow("unknown urgent message") << true << 0 << 1 << "zz" << QStringList{"4808>" + k5EE3} << "[\"zz\"]";
    QTest::newRow("unknown type") << true << 5 << 1 << "d1" << QStringList{} << "";
}

void TestDingMsgNotice::repliesThatAreNotPassedOn()
{
    QFETCH(bool, ok);
    QFETCH(int, type);
    QFETCH(int, extra2);
    QFETCH(QString, sessionId);
    QFETCH(QStringList, traffic);
    QFETCH(QString, payload);
    NoticeFixture f;
    QVERIFY(f.isValid());
    DBDingMsg::saveDingMsg(DingFixture::ding("d1", 2, 4));
    // A reply by the user with sequence 9 would raise the highest sequence from 4 to 9 if it were
    // applied, so the unchanged 4 below proves that it was not.
    const QList<DingReplyData> replies{DingFixture::reply(sessionId, 9, kMe)};
    f.notice.notifyDingReply(ok, type, 3, 1, extra2, &replies);
    f.deliver();
    QCOMPARE(f.traffic(), traffic);
    // The row with an unknown type expects no event, so there is no first event to look at.
    if (!traffic.isEmpty())
        QCOMPARE(f.receiver().events.first().payload, payload);
    QVERIFY(f.reopen());
    QCOMPARE(f.stored("d1").getMaxSeq(), qint64(4));

    // No list at all reads as an empty one.
    f.clear();
    // The null list comes with success and a last number of 1, so the empty list in the payload
    // results from the null pointer alone.
    f.notice.notifyDingReply(true, 0, 3, 1, 1, nullptr);
    f.deliver();
    QCOMPARE(f.payloads(4812), QStringList{"[true, 0, 3, 1, 1, DingReplyList[0][]]"});
}

// postMessageToNotifier() is static and needs no handler state. It posts a single 4248 to k8F0D,
// and the comparison covers the whole traffic, so no other receiver may be told.
void TestDingMsgNotice::messageToNotifier()
{
    NoticeFixture f;
    QVERIFY(f.isValid());
    MessageData m;
    m.msgId = QStringLiteral("m-1");
    DingMsgNotice::postMessageToNotifier(m);
    QCOMPARE(f.traffic(), QStringList{"4248>" + k8F0D});
}

QTEST_MAIN(TestDingMsgNotice)
#include "tst_dingmsgnotice.moc"
