/*
 * Runs the push path end to end: a message built by pushed() goes in through PushedMessages::send,
 * the media manager downloads from the local HTTP server, and the events that come back are
 * checked against the files on disk and the rows in the store. init() rebuilds the store,
 * managers, receiver and server replies for each test, while the server and the address file last
 * for the whole run. Downloads finish later than the send, so each test first waits in
 * waitForReports and only then looks at m_reports. Two of the tests are table-driven, with one row
 * per message form or announced size.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UrlTable.h"
#include "common/UserSettings.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/MetaTypes.h"
#include "platform/PlatformSettings.h"
#include "store/DBManager.h"
#include "transfer/CMediaMsgMgr.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/TestStore.h"

#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QtTest>

#include <memory>

// Audio and video messages pushed through the endpoint fetch their media
// from the file service (a local server) into the user's folders; the chat
// window (4259) or, for agent sessions, the customer-service plug-in (4778)
// hears of each file after the message itself was handed on.
class TestPushedMedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void mediaFetchedIntoFolder_data();
    void mediaFetchedIntoFolder();
    void failedFetchStillReported();
    void announcedSizeJudgesTheFile_data();
    void announcedSizeJudgesTheFile();

private:
    // One observed 4259 or 4778 event. The values are copied out of the message while the event is
    // being handled, so the checks made later do not depend on the message object behind the
    // address.
    struct Report
    {
        int msgId = 0;
        QString receiver;
        QString messageId;
        bool mediaArrived = false;
        bool picture = false;
    };
    bool waitForReports(int count);
    int storedRows(const QString &msgId, bool agent);
    QStringList filesUnder(const QString &folder) const;

    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<CMediaMsgMgr> m_media;
    // The context holds a plain pointer to this member, so cleanup() has to clear that pointer
    // before the next init() assigns fresh settings.
    UserSettings m_settings;
    QList<Report> m_reports;
};

namespace {

const QByteArray kPointPath = "/im/downloadPoint.do";
const QByteArray kStorePath = "/store/object";
const QByteArray kLoginPath = "/ids/login";
// Eleven bytes long, which is why the bodies below announce a size of 11. Changing this text means
// changing those sizes too.
const QByteArray kMedia = "media bytes";
// Upper limit for one wait, in milliseconds. A wait ends as soon as enough reports are in, so only
// a failing test takes this long.
constexpr int kWaitMs = 20000;

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");

QString xml(const QString &tag, const QList<QPair<QString, QString>> &children)
{
    return PushedMessages::xmlBody(tag, children);
}

// Builds an incoming message: the peer is the sender and the user the recipient. The rows with an
// XML body pass 0 as bodyKind, so there the body itself has to show whether it is voice or video.
MessageData pushed(const QString &id, int bodyKind, const QString &body, bool agent)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = 2;
    m.bodyKind = bodyKind;
    m.body = body;
    m.time = QStringLiteral("2024-05-06 07:08:09");
    m.sequenceId = QStringLiteral("7");
    m.toJid = kMe;
    m.fromJid = kBob;
    m.peerJid = kBob;
    m.sessionId = QStringLiteral("alice_bob");
    m.isAgentSession = agent;
    return m;
}

} // namespace

void TestPushedMedia::initTestCase()
{
    // Qt's test mode moves the standard folders to separate test locations, so a run does not
    // touch the real user's data.
    QStandardPaths::setTestModeEnabled(true);
    MetaTypes::registerTransferTypes();
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_server.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    // Yields one quoted entry, such as loginurl="<server address>/ids/login" with a line break.
    // The address comes from m_server, so the server is started first.
    auto line = [this](const char *key, const QByteArray &path) {
        return QByteArray(key) + "=\"" + m_server.url(QString::fromLatin1(path)).toLatin1() + "\"\n";
    };
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QVERIFY(TestFileIo::write(urlFile, "[ImFile]\n" + line("downloadPointUrl", kPointPath) + "[Passport]\n"
                                           + line("loginurl", kLoginPath)));
    UrlTable::instance()->reopen(urlFile);
}

void TestPushedMedia::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_store->context().installPassport(QStringLiteral("auth-1"));
    m_sessions = std::make_unique<SessionManager>();
    CommonData *context = m_store->context().data();
    context->setSessionManager(m_sessions.get());
    m_settings = UserSettings();
    // The message-file folder is placed below the store's data folder. The tests rely on this when
    // they list that one folder to find everything a download has written.
    m_settings.msgfilepath = m_store->dataFolder();
    m_settings.readUserSettings(QStringLiteral("alice"));
    context->setUserSettings(&m_settings);
    QVERIFY(QDir().mkpath(m_settings.getMsgFileFolder()));

    ChatDataMgr::setInstance(nullptr);
    ChatDataMgr::instance()->reset();
    // The fixture owns the manager and the singleton only borrows it, so cleanup() takes the
    // pointer back before destroying the object.
    m_media = std::make_unique<CMediaMsgMgr>();
    CMediaMsgMgr::setInstance(m_media.get());
    m_reports.clear();

    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    for (int id : {4259, 4778}) {
        // The id is captured by value because the loop variable is gone by the time an event
        // arrives.
        m_receiver->answers.insert(id, [this, id](BaseEvent &event) {
            QByteArray payload = event.getPayload();
            // The fields must be read in the order they were written: first the 64-bit message
            // address, then the picture flag.
            QDataStream in(&payload, QIODevice::ReadOnly);
            qint64 address = 0;
            Report report;
            in >> address >> report.picture;
            report.msgId = id;
            report.receiver = event.getReceiverId();
            // A null address still adds a report, with an empty message id and mediaArrived false,
            // so the comparisons in the tests expose it.
            if (const MessageData *message = BaseEvent::fromAddress<const MessageData>(address)) {
                report.messageId = message->msgId;
                report.mediaArrived = message->auxFlag1;
            }
            m_reports << report;
        });
    }
    // Replies set by an earlier test, such as the 404 of failedFetchStillReported, must not reach
    // the next one.
    m_server.clearRequests();
    m_server.clearReplies();
    // The file's signed address in the object store, as the service hands it out.
    m_server.setReply(kPointPath, TestHttpReply::redirect(302, m_server.url(QString::fromLatin1(kStorePath)).toUtf8()
                                                                  + "?qelAccessKeyId=K&Signature=S"));
    m_server.setReply(kStorePath, TestHttpReply::ok(kMedia));
}

// Takes things down in dependency order: the singletons and the context let go of their pointers
// before the objects behind them are destroyed. The store goes last because the context is reached
// through it.
void TestPushedMedia::cleanup()
{
    m_server.releaseHeld();
    CMediaMsgMgr::setInstance(nullptr);
    m_media.reset();
    ChatDataMgr::instance()->reset();
    ChatDataMgr::setInstance(nullptr);
    m_receiver.reset();
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// qWaitFor keeps the event loop running, which lets the downloads proceed. It returns true at
// count or more, so callers compare the exact number afterwards, and false when the time runs out.
bool TestPushedMedia::waitForReports(int count)
{
    return QTest::qWaitFor([&] { return m_reports.size() >= count; }, kWaitMs);
}

int TestPushedMedia::storedRows(const QString &msgId, bool agent)
{
    // Messages of agent sessions are kept in the agent store.
    return TestStore::scalar(agent ? DBManager::agentDatabase() : DBManager::localDatabase(),
                             agent ? QStringLiteral("SELECT COUNT(*) FROM agentMessage WHERE messageid=?")
                                   : QStringLiteral("SELECT COUNT(*) FROM msgrecord WHERE messageid=?"),
                             {msgId})
        .toInt();
}

// Paths are relative to the folder and sorted, because QDirIterator promises no order. Hidden
// files are listed too, so a leftover under a hidden name would also show up.
QStringList TestPushedMedia::filesUnder(const QString &folder) const
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

void TestPushedMedia::mediaFetchedIntoFolder_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("agent");
    QTest::addColumn<QStringList>("files"); // below the message-file folder, sorted
    QTest::addColumn<int>("reportId");

    const QString voice = QStringLiteral(R"({"id":"a1","n":"v.amr","sz":11,"du":3})");
    const QString video =
        QStringLiteral(R"({"id":"v1","n":"clip.mp4","sz":11,"du":12,"ro":90,"pid":"p1","pn":"clip.jpg","psz":11})");
    QTest::newRow("json voice") << int(BodyKind::kVoice) << voice << false << QStringList{"AudioMsgRec/v.amr"} << 4259;
    QTest::newRow("json voice, agent session")
        << int(BodyKind::kVoice) << voice << true << QStringList{"AudioMsgRec/v.amr"} << 4778;
    QTest::newRow("json video") << int(BodyKind::kVideo) << video << false
                                << QStringList{"VideoMsgRec/clip.jpg", "VideoMsgRec/clip.mp4"} << 4259;
    // Only the last part of the announced name may survive: "../../../escaped.amr" has to end up
    // as AudioMsgRec/escaped.amr.
    QTest::newRow("json voice, hostile name")
        << int(BodyKind::kVoice) << QStringLiteral(R"({"id":"a2","n":"../../../escaped.amr","sz":11,"du":3})") << false
        << QStringList{"AudioMsgRec/escaped.amr"} << 4259;
    // The picture announces a size of 1 while 11 bytes are served, and it is still expected in the
    // folder. Unlike the voice size in announcedSizeJudgesTheFile, a differing picture size does
    // not reject the file here.
    QTest::newRow("json video, hostile picture name")
        << int(BodyKind::kVideo)
        << QStringLiteral(R"({"id":"v2","n":"c.mp4","sz":11,"du":1,"pid":"p2","pn":"../../p.jpg","psz":1})") << false
        << QStringList{"VideoMsgRec/c.mp4", "VideoMsgRec/p.jpg"} << 4259;
    // In the XML rows the root tag goes with the folder: offlinefile leads to AudioMsgRec and
    // Mediafile to VideoMsgRec.
    QTest::newRow("xml voice")
        << 0
        << xml(QStringLiteral("offlinefile"), {{"url", "a3"}, {"filename", "x.amr"}, {"filesize", "11"}, {"duration", "5"}})
        << false << QStringList{"AudioMsgRec/x.amr"} << 4259;
    QTest::newRow("xml video")
        << 0
        << xml(QStringLiteral("Mediafile"), {{"url", "v3"}, {"filename", "m.mp4"}, {"filesize", "11"}, {"duration", "9"},
                                             {"picurl", "p3"}, {"picfilename", "m.jpg"}})
        << false << QStringList{"VideoMsgRec/m.jpg", "VideoMsgRec/m.mp4"} << 4259;
}

void TestPushedMedia::mediaFetchedIntoFolder()
{
    QFETCH(int, bodyKind);
    QFETCH(QString, body);
    QFETCH(bool, agent);
    QFETCH(QStringList, files);
    QFETCH(int, reportId);
    const QString folder = m_settings.getMsgFileFolder();
    // Taken before the send, so that files made by the store or by init() can be subtracted later.
    const QStringList before = filesUnder(m_store->dataFolder());

    PushedMessages::send(pushed(QStringLiteral("m1"), bodyKind, body, agent));
    // One report is due per file, so a video with its picture needs two.
    QVERIFY(waitForReports(files.size()));

    QCOMPARE(m_reports.size(), files.size());
    for (const Report &report : qAsConst(m_reports)) {
        QCOMPARE(report.msgId, reportId);
        QCOMPARE(report.receiver, reportId == 4778 ? PeerIds::k8F0D : PeerIds::kFE98);
        QCOMPARE(report.messageId, QStringLiteral("m1"));
    }
    QVERIFY(m_reports.last().mediaArrived);
    // One report must be for the picture and the other for the video, but their order is left
    // open.
    if (files.size() == 2)
        QVERIFY(m_reports.first().picture != m_reports.last().picture);
    // The message was handed on before any of its files was reported.
    int handedAt = -1;
    int reportedAt = -1;
    for (int i = 0; i < m_receiver->events.size(); ++i) {
        const RecordedEvent &event = m_receiver->events.at(i);
        if (handedAt < 0 && event.msgId == 4248)
            handedAt = i;
        if (reportedAt < 0 && event.msgId == reportId)
            reportedAt = i;
    }
    QVERIFY(handedAt >= 0);
    // Both values are the index of the first matching event. If no report was recorded, reportedAt
    // stays -1 and this comparison fails as well.
    QVERIFY2(handedAt < reportedAt, qPrintable(QStringLiteral("%1 %2").arg(handedAt).arg(reportedAt)));

    // Only the media files were added below the data folder (beside the
    // databases and logs), each inside its own folder, with the bytes served.
    QStringList added;
    for (const QString &file : filesUnder(m_store->dataFolder())) {
        if (!before.contains(file))
            added << file;
    }
    QStringList expected;
    for (const QString &file : files)
        expected << QDir(m_store->dataFolder()).relativeFilePath(folder + QLatin1Char('/') + file);
    expected.sort();
    QStringList addedMedia;
    // SQLite may create its database, journal, wal and shm files while the message is being
    // stored, so they are not counted as media.
    for (const QString &file : added) {
        if (!file.endsWith(QLatin1String(".db")) && !file.contains(QLatin1String("-journal"))
            && !file.contains(QLatin1String("-wal")) && !file.contains(QLatin1String("-shm")))
            addedMedia << file;
    }
    QCOMPARE(addedMedia, expected);
    for (const QString &file : files)
        QCOMPARE(TestFileIo::read(folder + QLatin1Char('/') + file), kMedia);

    // Reopening the store makes the count come from what was written to disk. It must be exactly
    // 1, also for a video that fetched two files.
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(storedRows(QStringLiteral("m1"), agent), 1);
}

// A file the service does not have is still reported, without its flag,
// and nothing is written.
void TestPushedMedia::failedFetchStillReported()
{
    // Only the second request fails: the download point still redirects as set up in init().
    m_server.setReply(kStorePath, TestHttpReply::withStatus(404, "<html>no such file</html>"));
    PushedMessages::send(pushed(QStringLiteral("m2"), int(BodyKind::kVoice),
                                QStringLiteral(R"({"id":"a9","n":"gone.amr","sz":11,"du":3})"), false));
    QVERIFY(waitForReports(1));
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().msgId, 4259);
    QVERIFY(!m_reports.first().mediaArrived);
    // The HTML text of the 404 reply must not be saved under the name of the voice file.
    QVERIFY(!QFile::exists(m_settings.getMsgFileFolder() + QStringLiteral("/AudioMsgRec/gone.amr")));
}

void TestPushedMedia::announcedSizeJudgesTheFile_data()
{
    QTest::addColumn<QString>("size"); // the "sz" of the voice
    QTest::addColumn<bool>("arrived");
    // With 11 bytes served, 11 is accepted while 2048 and 4 are refused, so a file that is too
    // long counts as wrong just like one that is too short.
    QTest::newRow("the served size") << QString::number(kMedia.size()) << true;
    QTest::newRow("more than served") << QStringLiteral("2048") << false;
    QTest::newRow("less than served") << QStringLiteral("4") << false;
}

// The size a pushed voice message announces reaches its download: a file
// of another size is reported without its flag and not put in place.
void TestPushedMedia::announcedSizeJudgesTheFile()
{
    QFETCH(QString, size);
    QFETCH(bool, arrived);
    PushedMessages::send(pushed(QStringLiteral("m3"), int(BodyKind::kVoice),
                                QStringLiteral(R"({"id":"a4","n":"hello.amr","du":3,"sz":)") + size + QLatin1Char('}'),
                                false));
    QVERIFY(waitForReports(1));
    QCOMPARE(m_reports.size(), 1);
    QCOMPARE(m_reports.first().mediaArrived, arrived);
    const QString file = m_settings.getMsgFileFolder() + QStringLiteral("/AudioMsgRec/hello.amr");
    QCOMPARE(QFile::exists(file), arrived);
    if (arrived)
        QCOMPARE(TestFileIo::read(file), kMedia);
}

// The test class is declared in a .cpp file, so the moc output has to be included here for its
// slots and meta-object to be built.
QTEST_MAIN(TestPushedMedia)
#include "tst_pushedmedia.moc"
