/*
 * Tests the urgent-message manager: its record cache in front of the store, and its audio
 * downloads. A download is identified by session, sequence and file id; its key stays pending from
 * the request until the result, and a repeated request in between starts nothing. DownloadProbe
 * overrides the start of the transfer, so a test decides when and how a download ends by calling
 * finish(). Results leave the manager as posted 4822 events, which is why tests call deliver()
 * before looking at the traffic. DingFixture supplies the store, the user settings and the event
 * recorder.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/DingMsgManager.h"
#include "store/DBDingMsg.h"
#include "tests/support/DingFixture.h"
#include "tests/support/PeerIds.h"
#include "tests/support/TestFileIo.h"

#include <QDataStream>
#include <QtTest>

using namespace PeerIds;

namespace {

// The manager with its HTTP download replaced by a recorder: each started
// download is kept until the test finishes it.
class DownloadProbe : public DingMsgManager
{
public:
    QStringList started; // "session|sequence|file|path"

    // Ends the download at the given position by calling the manager's own finish slot. The fields
    // come from the recorded text, and the slot takes the path before the file id, so parts 3 and
    // 2 are passed in swapped order.
    void finish(bool ok, int index)
    {
        const QStringList parts = started.at(index).split(QLatin1Char('|'));
        slot_downloadFileFinished(ok, parts.at(0), parts.at(1), MediaFileAudio, parts.at(3), parts.at(2));
    }

protected:
    // Reached when the manager has accepted a request. Nothing is reported from here, so the key
    // stays pending until finish() is called.
    void startAudioDownload(const QString &sessionId, const QString &sequenceId, const QString &filePath,
                            const QString &fileId) override
    {
        started << QStringList{sessionId, sequenceId, fileId, filePath}.join(QLatin1Char('|'));
    }
};

// Makes the object the process-wide manager while it lives.
class InstanceGuard
{
public:
    // Create the guard after the manager it installs: it is then destroyed first, and the global
    // pointer is cleared before the manager goes away.
    explicit InstanceGuard(DingMsgManager *manager) { DingMsgManager::setInstance(manager); }
    ~InstanceGuard() { DingMsgManager::setInstance(nullptr); }
};

} // namespace

// The urgent-message cache and the audio downloads.
class TestDingMsgManager : public QObject
{
    Q_OBJECT
private slots:
    void missingLeavesRecordAlone();
    void storedIsReadOnceThenCached();
    void cacheReplacesAndIgnoresEmptyIds();
    void downloadKeys_data();
    void downloadKeys();
    void finishedDownloadIsPostedAndForgotten_data();
    void finishedDownloadIsPostedAndForgotten();
    void audioFilePath_data();
    void audioFilePath();
    void unusableFileNameFailsCleanly();
    void withoutUserSettingsNothingStarts();
    void withoutMediaDownloadTheRequestFails();
    void event4821ReachesTheManager();
    void keySet();
};

// A failed lookup must leave the caller's record untouched, so the record is filled with
// recognisable values first. An empty session id counts as not found.
void TestDingMsgManager::missingLeavesRecordAlone()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DingMsgManager manager;
    DingMsgData record = DingFixture::ding(QStringLiteral("kept"), 4, 9);
    QVERIFY(!manager.getDingMsg(QStringLiteral("absent"), record));
    QCOMPARE(record.getSessionId(), QStringLiteral("kept"));
    QCOMPARE(record.getReadSeq(), qint64(4));
    QCOMPARE(record.getMaxSeq(), qint64(9));
    QVERIFY(!manager.getDingMsg(QString(), record));
    QCOMPARE(record.getSessionId(), QStringLiteral("kept"));
}

// Saves a record straight to the store, reads it through the manager, then deletes the row to tell
// the cache and the store apart.
void TestDingMsgManager::storedIsReadOnceThenCached()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DingMsgData stored = DingFixture::ding(QStringLiteral("d1"), 2, 5, {DingFixture::kMe, DingFixture::kCarol});
    DBDingMsg::saveDingMsg(stored);
    QVERIFY(fixture.reopen());

    DingMsgManager manager;
    DingMsgData first;
    QVERIFY(manager.getDingMsg(QStringLiteral("d1"), first));
    QCOMPARE(first.getSessionId(), QStringLiteral("d1"));
    QCOMPARE(first.getReadSeq(), qint64(2));
    QCOMPARE(first.getMaxSeq(), qint64(5));
    QCOMPARE(first.getUnAckUserIdList(), QStringList({DingFixture::kMe, DingFixture::kCarol}));

    // The row goes away: the second lookup is served from the cache.
    DBDingMsg::deleteDingMsg(QStringLiteral("d1"));
    DingMsgData second;
    QVERIFY(manager.getDingMsg(QStringLiteral("d1"), second));
    QCOMPARE(second.getMaxSeq(), qint64(5));

    // A manager of its own has no cache and finds no row.
    QVERIFY(fixture.reopen());
    // The cache belongs to the manager object, so a new one has to go to the store, where the row
    // is now gone.
    DingMsgManager fresh;
    DingMsgData none;
    QVERIFY(!fresh.getDingMsg(QStringLiteral("d1"), none));
    QVERIFY(none.getSessionId().isEmpty());
}

void TestDingMsgManager::cacheReplacesAndIgnoresEmptyIds()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DingMsgManager manager;
    manager.cacheDingMsg(QStringLiteral("d1"), DingFixture::ding(QStringLiteral("d1"), 1, 1));
    manager.cacheDingMsg(QStringLiteral("d1"), DingFixture::ding(QStringLiteral("d1"), 3, 7));
    // An entry with an empty id must be dropped; the lookup with an empty id below would otherwise
    // find it.
    manager.cacheDingMsg(QString(), DingFixture::ding(QString(), 8, 8));
    DingMsgData record;
    QVERIFY(manager.getDingMsg(QStringLiteral("d1"), record));
    QCOMPARE(record.getReadSeq(), qint64(3));
    QCOMPARE(record.getMaxSeq(), qint64(7));
    QVERIFY(!manager.getDingMsg(QString(), record));
    // The cache is not the store.
    QVERIFY(fixture.reopen());
    // cacheDingMsg() changes memory alone. A caller that wants the record to survive has to save
    // it separately.
    QVERIFY(DBDingMsg::getDingMsg(QStringLiteral("d1")).getSessionId().isEmpty());
}

void TestDingMsgManager::downloadKeys_data()
{
    QTest::addColumn<QStringList>("calls");        // "session|sequence|file" each
    QTest::addColumn<int>("finishAfter");          // finish the first download after this many calls (-1: never)
    QTest::addColumn<int>("expectedStarts");

    QTest::newRow("same key twice") << QStringList{"d1|0|f1", "d1|0|f1"} << -1 << 1;
    // The first download is finished before the call with index 1, so its key is free and the same
    // request starts again, giving 2 starts.
    QTest::newRow("same key after the result") << QStringList{"d1|0|f1", "d1|0|f1"} << 1 << 2;
    // The sequence is part of the key: 0 stands for the audio of the urgent message itself and 3
    // for that of a reply, so the same file id may be loading for both.
    QTest::newRow("own audio and reply audio") << QStringList{"d1|0|f1", "d1|3|f1"} << -1 << 2;
    QTest::newRow("other file") << QStringList{"d1|0|f1", "d1|0|f2"} << -1 << 2;
    QTest::newRow("other session") << QStringList{"d1|0|f1", "d2|0|f1"} << -1 << 2;
}

void TestDingMsgManager::downloadKeys()
{
    QFETCH(QStringList, calls);
    QFETCH(int, finishAfter);
    QFETCH(int, expectedStarts);
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DownloadProbe probe;
    for (int i = 0; i < calls.size(); ++i) {
        // The index i is compared before the call is made, so a value of 1 means after one call.
        // The value -1 matches no index.
        if (i == finishAfter)
            probe.finish(true, 0);
        const QStringList parts = calls.at(i).split(QLatin1Char('|'));
        probe.downloadDingAudio(parts.at(0), parts.at(1), parts.at(2), QStringLiteral("voice.amr"));
    }
    QCOMPARE(probe.started.size(), expectedStarts);
    // The recorded text is the request plus the target path, which is the audio folder followed by
    // the file name.
    QCOMPARE(probe.started.first(),
             calls.first() + QLatin1Char('|') + fixture.audioFolder() + QStringLiteral("voice.amr"));
}

void TestDingMsgManager::finishedDownloadIsPostedAndForgotten_data()
{
    QTest::addColumn<bool>("ok");
    QTest::newRow("downloaded") << true;
    QTest::newRow("failed") << false;
}

// Success and failure take the same route: the result is posted with the three ids and the key is
// released.
void TestDingMsgManager::finishedDownloadIsPostedAndForgotten()
{
    QFETCH(bool, ok);
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DownloadProbe probe;
    probe.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("4"), QStringLiteral("f9"), QStringLiteral("a.amr"));
    // Delivering here proves that starting a download sends nothing by itself.
    fixture.deliver();
    QVERIFY(fixture.traffic().isEmpty());

    probe.finish(ok, 0);
    fixture.deliver();
    QCOMPARE(fixture.traffic(), QStringList{"4822>" + kFE98});
    QCOMPARE(fixture.payloads(4822),
             QStringList{QStringLiteral("[%1, \"d1\", \"4\", \"f9\"]").arg(ok ? "true" : "false")});
    QCOMPARE(fixture.receiver().events.first().senderId, kOwn);
    // The result is posted, not sent directly, so receivers get it from the event loop and not
    // inside the finish slot.
    QVERIFY(fixture.receiver().events.first().async);

    // The key is free again.
    probe.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("4"), QStringLiteral("f9"), QStringLiteral("a.amr"));
    QCOMPARE(probe.started.size(), 2);
}

// Only the last part of a name is used, with both kinds of slash taken as separators. Names with
// nothing usable left give no path.
void TestDingMsgManager::audioFilePath_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("expected"); // below the audio folder; "-" for none

    QTest::newRow("plain") << "voice.amr" << "voice.amr";
    QTest::newRow("chinese") << "语音 1.amr" << "语音 1.amr";
    QTest::newRow("up and out") << "../../evil.amr" << "evil.amr";
    QTest::newRow("absolute") << "/etc/passwd" << "passwd";
    QTest::newRow("windows separators") << "..\\..\\evil.amr" << "evil.amr";
    // Nothing follows the last slash, so there is no file name to use.
    QTest::newRow("folder only") << "sub/" << "-";
    QTest::newRow("dot dot") << ".." << "-";
    // The last part is a single dot, which names a folder and not a file.
    QTest::newRow("dot") << "x/." << "-";
    QTest::newRow("empty") << "" << "-";
    // A colon makes the name unusable; it is not cut off like a folder part.
    QTest::newRow("colon") << "c:evil.amr" << "-";
    QTest::newRow("control character") << "a\tb.amr" << "-";
}

void TestDingMsgManager::audioFilePath()
{
    QFETCH(QString, fileName);
    QFETCH(QString, expected);
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    const QString path = DingMsgManager::audioFilePath(fileName);
    if (expected == QLatin1String("-")) {
        QVERIFY(path.isEmpty());
        return;
    }
    // Both sides go through absoluteFilePath(), so they are compared in the same normalised form.
    QCOMPARE(path, QFileInfo(fixture.audioFolder() + expected).absoluteFilePath());
    QVERIFY(path.startsWith(QFileInfo(fixture.audioFolder()).absoluteFilePath()));
}

// A name without a usable part must still produce a result event, since the requester waits for
// one. The failure must also leave no key behind, or the second request for the same ids would be
// swallowed.
void TestDingMsgManager::unusableFileNameFailsCleanly()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DownloadProbe probe;
    probe.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral(".."));
    QVERIFY(probe.started.isEmpty());
    fixture.deliver();
    QCOMPARE(fixture.payloads(4822), QStringList{"[false, \"d1\", \"0\", \"f1\"]"});
    // Nothing is left pending: a usable name downloads.
    probe.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral("a.amr"));
    QCOMPARE(probe.started.size(), 1);
    QVERIFY(fixture.store().log().contains(QStringLiteral("DingMsgManager::downloadDingAudio(),ERROR")));
}

// Uses a bare store and receiver in place of DingFixture, so no user settings exist and no audio
// folder can be formed. The request must then end in a 4822 event without a transfer.
void TestDingMsgManager::withoutUserSettingsNothingStarts()
{
    TestStore store;
    QVERIFY(store.open());
    RecordingReceiver receiver;
    receiver.install();
    DownloadProbe probe;
    probe.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral("a.amr"));
    QVERIFY(probe.started.isEmpty());
    QVERIFY(DingMsgManager::audioFilePath(QStringLiteral("a.amr")).isEmpty());
    // There is no fixture here to deliver posted events, so the queue is emptied directly.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(receiver.events.size(), 1);
    QCOMPARE(receiver.events.first().msgId, 4822);
}

// Uses the real manager and not the probe, so its own startAudioDownload() runs and has no media
// download to work with.
void TestDingMsgManager::withoutMediaDownloadTheRequestFails()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DingMsgManager manager;
    manager.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral("a.amr"));
    // The first failure is still waiting in the event queue, so the key is pending and this repeat
    // is ignored. That is why a single payload arrives.
    manager.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral("a.amr"));
    QVERIFY(fixture.traffic().isEmpty()); // the result comes later
    fixture.deliver();
    QCOMPARE(fixture.payloads(4822), QStringList{"[false, \"d1\", \"0\", \"f1\"]"});
    // The first result has been delivered and the key released, so the same request is accepted
    // again and brings the number of payloads to 2.
    manager.downloadDingAudio(QStringLiteral("d1"), QStringLiteral("0"), QStringLiteral("f1"), QStringLiteral("a.amr"));
    fixture.deliver();
    QCOMPARE(fixture.payloads(4822).size(), 2);
}

void TestDingMsgManager::event4821ReachesTheManager()
{
    DingFixture fixture;
    QVERIFY(fixture.isValid());
    DownloadProbe probe;
    InstanceGuard guard(&probe);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // The reading side takes the fields in this order: session, sequence, file id, file name.
    out << QStringLiteral("d7") << QStringLiteral("12") << QStringLiteral("fid") << QStringLiteral("r.amr");
    BaseEvent event(4821, payload, kOwn, kFE98, {}, false, true);
    // sendEvent() calls the handler directly, so the download is already recorded when it returns.
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QCOMPARE(probe.started, QStringList{"d7|12|fid|" + fixture.audioFolder() + "r.amr"});
}

// Adding a key twice has no extra effect, keys differ by case, and clearing removes them together.
void TestDingMsgManager::keySet()
{
    DingMsgManager manager;
    QVERIFY(!manager.containsKey(QStringLiteral("k")));
    manager.addKey(QStringLiteral("k"));
    manager.addKey(QStringLiteral("k"));
    QVERIFY(manager.containsKey(QStringLiteral("k")));
    QVERIFY(!manager.containsKey(QStringLiteral("K")));
    manager.clearKeys();
    QVERIFY(!manager.containsKey(QStringLiteral("k")));
}

QTEST_MAIN(TestDingMsgManager)
#include "tst_dingmsgmanager.moc"
