/*
 * Runs CMediaMsgMgr and DingMsgManager against a local server that answers a media request in two
 * steps, a redirect from the point path and then bytes from the store path. Downloads start either
 * by a direct call or by an event delivered to the endpoint. The outcome comes back as events:
 * 4259 and 4778 are decoded into m_handed, while 4822 is read from the receiver's recorded events.
 * init() builds settings, receiver and manager afresh for each test, and cleanup() takes them down
 * in reverse.
 */
#include "bridge/BaseEvent.h"
#include "chat/DingMsgManager.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UrlTable.h"
#include "common/UserSettings.h"
#include "core/MessageData.h"
#include "core/MetaTypes.h"
#include "transfer/CMediaMsgMgr.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestFileIo.h"

#include <QDir>
#include <QtTest>

#include <memory>

// Media files of messages fetched through the plug-in: audio and video with
// the video's picture, told to the chat window or the customer-service
// plug-in, and the audio of urgent messages.
class TestMediaDownloads : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void audioThroughTheEndpoint_data();
    void audioThroughTheEndpoint();
    void videoWithPicture();
    void hostilePictureNameStaysInFolder();
    void pendingDownloadStartsOnce();
    void failedDownloadIsReported();
    void bareUrlThroughTheEndpoint();
    void urgentMessageAudio();
    void firstUrgentAudioOfNewAccount();

private:
    // One report, copied out of its event while that event is being handled, so a test can look at
    // it later.
    struct Handed
    {
        int msgId = 0;
        QString receiver;
        MessageData message;
        bool picture = false;
    };
    MessageData audio(const QString &id, const QString &mediaId) const;
    bool waitForHanded(int count);

    DownloadTestEnv m_env;
    UserSettings m_settings;
    std::unique_ptr<RecordingReceiver> m_receiver;
    // Also registered as the shared instance, so the registration has to be cleared before this
    // object is destroyed.
    std::unique_ptr<CMediaMsgMgr> m_manager;
    // Grows with each 4259 or 4778 event and is emptied in init(), so index 0 is the running
    // test's first report.
    QList<Handed> m_handed;
    QString m_folder;
};

namespace {

TestHttpReply locatedAt(const QString &address)
{
    return TestHttpReply::redirect(302, address.toUtf8());
}

} // namespace

void TestMediaDownloads::initTestCase()
{
    MetaTypes::registerTransferTypes();
    QVERIFY(m_env.setUp());
}

void TestMediaDownloads::init()
{
    m_env.begin();
    m_folder = m_env.path(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(m_folder));
    // The settings are handed over by pointer, so they live in the fixture and not in init()'s own
    // scope.
    m_settings.userFolder = m_folder;
    CommonFun::setUserSettings(&m_settings);
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // Both receivers get the same payload layout, an address and the picture flag. The id is
    // captured by value because the loop variable is gone when the event arrives.
    for (int id : {4259, 4778}) {
        m_receiver->answers.insert(id, [this, id](BaseEvent &event) {
            QByteArray payload = event.getPayload();
            QDataStream in(&payload, QIODevice::ReadOnly);
            qint64 address = 0;
            bool picture = false;
            in >> address >> picture;
            Handed handed;
            handed.msgId = id;
            handed.receiver = event.getReceiverId();
            // The address is dereferenced only if the event lists it among its owned objects.
            // Otherwise the message stays default-built, and a test comparing its fields fails
            // instead of reading a stray pointer.
            if (address && event.getOwnedObjects().contains(address))
                handed.message = *BaseEvent::fromAddress<MessageData>(address);
            handed.picture = picture;
            m_handed << handed;
        });
    }
    // Tells the recorder how to read the payload, so that it can be compared as text such as
    // [true, "s-1", "0", "ding-audio"].
    m_receiver->layouts.insert(4822, "bool text text text");
    m_manager = std::make_unique<CMediaMsgMgr>();
    CMediaMsgMgr::setInstance(m_manager.get());
    m_handed.clear();
    // Default answers for a successful download. A test that needs another outcome replaces the
    // store's answer before it starts.
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok("media bytes"));
}

void TestMediaDownloads::cleanup()
{
    CMediaMsgMgr::setInstance(nullptr);
    m_manager.reset();
    m_receiver.reset();
    CommonFun::setUserSettings(nullptr);
    m_env.end();
}

// Builds a voice message with its target in the manager's audio folder, so "voice-1" ends in
// voice-1.amr there. It needs the manager from init(). The video tests replace type and path
// afterwards.
MessageData TestMediaDownloads::audio(const QString &id, const QString &mediaId) const
{
    MessageData m;
    m.msgId = id;
    m.sessionId = QStringLiteral("alice_bob");
    m.sequenceId = QStringLiteral("12");
    m.type = 3;
    m.mediaId = mediaId;
    m.localFilePath = m_manager->audioFolder() + QStringLiteral("/") + mediaId + QStringLiteral(".amr");
    return m;
}

// Returns as soon as at least count reports are in, so a test that wants an exact number must
// compare the size itself.
bool TestMediaDownloads::waitForHanded(int count)
{
    return QTest::qWaitFor([&] { return m_handed.size() >= count; }, DownloadTestEnv::kWaitMs);
}

void TestMediaDownloads::audioThroughTheEndpoint_data()
{
    QTest::addColumn<bool>("agent");
    QTest::addColumn<int>("msgId");
    QTest::addColumn<QString>("receiver");
    QTest::newRow("chat window") << false << 4259 << PeerIds::kFE98;
    QTest::newRow("customer service") << true << 4778 << PeerIds::k8F0D;
}

void TestMediaDownloads::audioThroughTheEndpoint()
{
    QFETCH(bool, agent);
    QFETCH(int, msgId);
    QFETCH(QString, receiver);
    // Both folders exist before any download has been asked for.
    QVERIFY(QDir(m_folder + "/AudioMsgRec").exists());
    QVERIFY(QDir(m_folder + "/VideoMsgRec").exists());
    MessageData message = audio("m1", "voice-1");
    message.isAgentSession = agent;

    EndpointEvents::deliver(4265, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(message); });
    QVERIFY(waitForHanded(1));

    QCOMPARE(m_handed.size(), 1);
    QCOMPARE(m_handed.first().msgId, msgId);
    QCOMPARE(m_handed.first().receiver, receiver);
    QCOMPARE(m_handed.first().message.msgId, QStringLiteral("m1"));
    QVERIFY(m_handed.first().message.auxFlag1); // the media file arrived
    QVERIFY(!m_handed.first().picture);
    QCOMPARE(TestFileIo::read(message.localFilePath), QByteArray("media bytes"));
    // Once the report is out, neither the working file nor its side file may remain beside the
    // target.
    QVERIFY(!QFile::exists(message.localFilePath + ".tmp"));
    QVERIFY(!QFile::exists(message.localFilePath + ".tmp.cfg"));
}

void TestMediaDownloads::videoWithPicture()
{
    MessageData video = audio("v1", "video-1");
    video.type = 4;
    video.localFilePath = m_manager->videoFolder() + "/video-1.mp4";
    video.picId = QStringLiteral("pic-1");
    video.picName = QStringLiteral("preview.jpg");

    m_manager->downloadMessageMedia(video);
    QVERIFY(waitForHanded(2));

    QCOMPARE(m_handed.size(), 2);
    const Handed &last = m_handed.last();
    // The second report carries both flags.
    QVERIFY(last.message.auxFlag1);
    QVERIFY(last.message.auxFlag2);
    // Video and picture are fetched separately and either may finish first. The test therefore
    // asks only that one report is for the picture and the other is not.
    QCOMPARE(m_handed.at(0).picture != m_handed.at(1).picture, true);
    QVERIFY(QFile::exists(m_manager->videoFolder() + "/preview.jpg"));
    QVERIFY(QFile::exists(video.localFilePath));
}

void TestMediaDownloads::hostilePictureNameStaysInFolder()
{
    MessageData video = audio("v2", "video-2");
    video.type = 4;
    video.localFilePath = m_manager->videoFolder() + "/video-2.mp4";
    video.picId = QStringLiteral("pic-2");
    // From a folder directly below m_folder, two steps up lead to the environment's root, and one
    // step leads to m_folder. Both places are checked below.
    video.picName = QStringLiteral("../../escaped.jpg");

    m_manager->downloadMessageMedia(video);
    QVERIFY(waitForHanded(2));

    QVERIFY(!QFile::exists(m_folder + "/escaped.jpg"));
    QVERIFY(!QFile::exists(m_env.path("escaped.jpg")));
    // The picture is still saved, under the name that MessageFileName derives for it.
    QVERIFY(QFile::exists(MessageFileName::localPath(m_manager->videoFolder(), video.picName)));
}

void TestMediaDownloads::pendingDownloadStartsOnce()
{
    const MessageData message = audio("m2", "voice-2");
    m_manager->downloadMessageMedia(message);
    // The second call for a message that is still pending must not start another transfer, which
    // shows as a single GET at the store.
    m_manager->downloadMessageMedia(message);
    QVERIFY(waitForHanded(1));
    int gets = 0;
    for (const TestHttpRequest &request : m_env.server().requests())
        gets += request.path == DownloadTestEnv::kStorePath;
    QCOMPARE(gets, 1);

    m_manager->clearPendingDownloads();
    m_manager->downloadMessageMedia(message);
    // The count includes the report of the first download, so two means that the repeated request
    // was carried out after the clearing.
    QVERIFY(waitForHanded(2));
}

void TestMediaDownloads::failedDownloadIsReported()
{
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::withStatus(500, "<html>error</html>"));
    const MessageData message = audio("m3", "voice-3");
    m_manager->downloadMessageMedia(message);
    QVERIFY(waitForHanded(1));
    QVERIFY(!m_handed.first().message.auxFlag1);
    QVERIFY(!TestFileIo::read(message.localFilePath).contains("error"));
}

void TestMediaDownloads::bareUrlThroughTheEndpoint()
{
    EndpointEvents::deliver(4264, [](BaseEvent &, QDataStream &out) { out << QStringLiteral("bare-id"); });
    QVERIFY(waitForHanded(1));
    // The event names only a picture: no file id, no target. The download
    // fails as a download does, and the window hears it.
    QCOMPARE(m_handed.first().message.picName, QStringLiteral("bare-id"));
    QVERIFY(!m_handed.first().message.auxFlag1);
    // A working name made from an empty target would be a bare ".tmp" in the current directory.
    QVERIFY(!QFile::exists(QStringLiteral(".tmp")));
}

void TestMediaDownloads::urgentMessageAudio()
{
    DingMsgManager ding;
    // The first three arguments come back in the 4822 event after the success flag; the fourth is
    // only the local file name.
    ding.downloadDingAudio(QStringLiteral("s-1"), QStringLiteral("0"), QStringLiteral("ding-audio"),
                           QStringLiteral("clip.amr"));
    QTRY_COMPARE_WITH_TIMEOUT(m_receiver->events.size(), 1, DownloadTestEnv::kWaitMs);
    QCOMPARE(m_receiver->events.first().msgId, 4822);
    QCOMPARE(m_receiver->events.first().payload, QStringLiteral("[true, \"s-1\", \"0\", \"ding-audio\"]"));
    QCOMPARE(TestFileIo::read(DingMsgManager::audioFilePath(QStringLiteral("clip.amr"))), QByteArray("media bytes"));
}

// A new account's first urgent audio may come before any voice or video
// message made the audio folder.
void TestMediaDownloads::firstUrgentAudioOfNewAccount()
{
    // The manager already made this folder in init(), so it is removed again to give the download
    // the state of a new account.
    QVERIFY(QDir(m_manager->audioFolder()).removeRecursively());
    DingMsgManager ding;
    ding.downloadDingAudio(QStringLiteral("s-2"), QStringLiteral("0"), QStringLiteral("ding-first"),
                           QStringLiteral("first.amr"));
    QTRY_COMPARE_WITH_TIMEOUT(m_receiver->events.size(), 1, DownloadTestEnv::kWaitMs);
    QCOMPARE(m_receiver->events.first().payload, QStringLiteral("[true, \"s-2\", \"0\", \"ding-first\"]"));
    QCOMPARE(TestFileIo::read(m_manager->audioFolder() + "/first.amr"), QByteArray("media bytes"));
}

// The Q_OBJECT class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestMediaDownloads)
#include "tst_mediadownloads.moc"
