/*
 * Runs downloads against scripted HTTP replies and checks that the size announced for a file
 * decides whether it is accepted. The main test crosses the roads with a table of replies; run()
 * sends each row to runMedia, runOffline or runWorker, which reduce their different ways of
 * reporting to one Outcome. Media reports come back as events: the answer installed in init()
 * files them into m_mediaReports and m_pictureReports, and runMedia waits on those. Two further
 * tests cover a connection reset followed by a resume, and the way the "sz" member of a message
 * body becomes the limit.
 */
#include "bridge/BaseEvent.h"
#include "common/CUrlInfo.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/MetaTypes.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CloudDownLoadRequestData.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/CMediaMsgMgr.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/CReplyBounds.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestFileIo.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

#include <memory>

namespace {

// The roads a file takes against the size announced for it: the media file
// of a voice and of a video message (through the media manager, judged by
// the message's "sz"), the offline download (by its request's size), fresh
// and resumed, and the media request worker resumed.
enum Road { Voice, Video, Offline, OfflineResumed, MediaResumed };

constexpr int kSize = 2048;
// Half of kSize, so a resumed row has 1024 bytes on disk and 1024 still to fetch.
constexpr int kResumeAt = 1024;
// Files without an announced size (the video's picture) stop here.
constexpr qint64 kCeiling = 8 * 1024;
constexpr int kDripMs = 1;
// How often the reset test looks at the data file.
constexpr int kPollMs = 1;

QByteArray content()
{
    return DownloadTestEnv::sampleContent(kSize);
}

bool isResumed(Road road)
{
    return road == OfflineResumed || road == MediaResumed;
}

// The status line (and Content-Range) of a reply to a GET from offset.
QByteArray statusHead(qint64 offset, const QByteArray &version = "HTTP/1.1")
{
    if (offset == 0)
        return version + " 200 OK\r\n";
    // The last position in Content-Range is inclusive, hence kSize - 1: from offset 1024 the
    // header reads "bytes 1024-2047/2048".
    return version + " 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(offset) + '-'
           + QByteArray::number(kSize - 1) + '/' + QByteArray::number(kSize) + "\r\n";
}

TestHttpReply raw(const QByteArray &head, const QByteArray &body, bool closeAfter = false)
{
    TestHttpReply reply;
    reply.rawHead = head + "\r\n";
    reply.body = body;
    if (closeAfter)
        reply.cutAfter = body.size();
    return reply;
}

QByteArray chunked(const QByteArray &data)
{
    return TestHttpReply::chunkedBody(data, 700);
}

QByteArray lengthHeader(qint64 length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

// The rest of the file from offset, with its length.
TestHttpReply exactReply(qint64 offset)
{
    // The length sent is that of the remaining part, not of the file: 2048 from offset 0, 1024
    // from offset 1024.
    const QByteArray rest = content().mid(int(offset));
    return raw(statusHead(offset) + lengthHeader(rest.size()), rest);
}

// What is on disk at the target before the download.
enum TargetOnDisk { NoTarget, CompleteTarget, LongerTarget };

// One row of the table: how the server answers a GET from offset.
struct Case
{
    const char *name;
    bool announced; // the message or request names the size
    TargetOnDisk targetThere;
    // The row only makes sense as an answer to a range request; the data function leaves it out
    // for the roads that start at 0.
    bool resumedOnly;
    // Takes the offset so that one row serves fresh and resumed downloads alike.
    TestHttpReply (*reply)(qint64 offset);
    bool success;
    const char *why; // part of the failure's log text; empty: not looked at
};

// The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
// Those that ignore their offset, as the zero-length rows do, answer 200 even when the client
// asked for a range.
const Case kCases[] = {
    {"exact", true, NoTarget, false, exactReply, true, ""},
    // A longer file of the same name is not the one the message announces.
    {"exact over a longer file", true, LongerTarget, false, exactReply, true, ""},
    {"chunked", true, NoTarget, false,
     [](qint64 offset) {
         // Chunked framing carries no total length, so the body can only be measured against the
         // announced size as it arrives.
         return raw(statusHead(offset) + "Transfer-Encoding: chunked\r\n", chunked(content().mid(int(offset))));
     },
     true, ""},
    {"HTTP/1.0", true, NoTarget, false,
     [](qint64 offset) { return raw(statusHead(offset, "HTTP/1.0"), content().mid(int(offset)), true); }, true, ""},
    {"no size announced", false, NoTarget, false, exactReply, true, ""},
    {"lengths disagree", true, NoTarget, false,
     [](qint64 offset) {
         const QByteArray rest = content().mid(int(offset));
         // The wrong length comes first and is followed by two that agree. The body itself is
         // complete, so a client that believed the last header, or the majority, would accept it.
         return raw(statusHead(offset) + lengthHeader(512) + lengthHeader(rest.size()) + lengthHeader(rest.size()),
                    rest);
     },
     false, "Content-Length values disagree"},
    {"length list disagrees", true, NoTarget, false,
     [](qint64 offset) {
         const QByteArray rest = content().mid(int(offset));
         // The same contradiction inside a single header, as a comma-separated list.
         return raw(statusHead(offset) + "Content-Length: " + QByteArray::number(rest.size()) + ", 512\r\n", rest);
     },
     false, "Content-Length values disagree"},
    {"lengths disagree, no size announced", false, NoTarget, false,
     [](qint64 offset) {
         const QByteArray rest = content().mid(int(offset));
         // With no announced size to compare with, the contradiction between the headers alone has
         // to fail the download.
         return raw(statusHead(offset) + lengthHeader(512) + lengthHeader(rest.size()), rest);
     },
     false, "Content-Length values disagree"},
    {"zero length", true, NoTarget, false, [](qint64) { return raw(statusHead(0) + lengthHeader(0), QByteArray()); },
     false, "announces"},
    {"zero length over a complete target", true, CompleteTarget, false,
     [](qint64) { return raw(statusHead(0) + lengthHeader(0), QByteArray()); }, false, "announces"},
    // Without a size the media file is refused as empty; the offline file
    // is complete with no byte, but never takes the place of the target.
    {"zero length, no size, over a complete target", false, CompleteTarget, false,
     [](qint64) { return raw(statusHead(0) + lengthHeader(0), QByteArray()); }, false, ""},
    {"short length", true, NoTarget, false,
     [](qint64 offset) { return raw(statusHead(offset) + lengthHeader(512), content().mid(int(offset), 512)); },
     false, "announces"},
    {"long length", true, NoTarget, false,
     [](qint64 offset) {
         // A surplus of one whole file: 4096 bytes in a fresh download, 1024 + 2048 = 3072 in a
         // resumed one. The Content-Length is truthful, so only the comparison with the announced
         // size can refuse it.
         const QByteArray twice = content().mid(int(offset)) + content();
         return raw(statusHead(offset) + lengthHeader(twice.size()), twice);
     },
     false, "announces"},
    {"long HTTP/1.0 body", true, NoTarget, false,
     [](qint64 offset) { return raw(statusHead(offset, "HTTP/1.0"), content().mid(int(offset)) + content(), true); },
     false, "body longer than"},
    {"long chunked body", true, NoTarget, false,
     [](qint64 offset) {
         // The same surplus without a length up front, so it shows only while the body is being
         // read.
         return raw(statusHead(offset) + "Transfer-Encoding: chunked\r\n", chunked(content().mid(int(offset)) + content()));
     },
     false, "body longer than"},
    {"short HTTP/1.0 body", true, NoTarget, false,
     [](qint64 offset) { return raw(statusHead(offset, "HTTP/1.0"), content().mid(int(offset), 300), true); }, false,
     "body ended at"},
    {"short chunked body", true, NoTarget, false,
     [](qint64 offset) {
         // The chunked body is well formed and simply stops early: the file would end at 300 bytes
         // when fresh and at 1324 when resumed.
         return raw(statusHead(offset) + "Transfer-Encoding: chunked\r\n", chunked(content().mid(int(offset), 300)));
     },
     false, "body ended at"},
    {"body drips past the size", true, NoTarget, false,
     [](qint64 offset) {
         // There is no length and no end to this body. Eight chunks of 256 bytes fill the
         // announced 2048 and the ninth goes past it; resumed at 1024, the fifth does. The
         // download has to end by itself, since the server does not finish.
         TestHttpReply reply = raw(statusHead(offset, "HTTP/1.0"), QByteArray());
         reply.endlessChunk = QByteArray(256, 'd');
         reply.dripMs = kDripMs;
         return reply;
     },
     false, "body longer than"},
    {"Content-Range past the size", true, NoTarget, true,
     [](qint64 offset) {
         const QByteArray rest = content().mid(int(offset)) + content();
         // From offset 1024 this reads "bytes 1024-4095/4096" with a length of 3072. The headers
         // agree with each other and with the request, so the total of 4096 is wrong only against
         // the announced 2048.
         return raw("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(offset) + '-'
                        + QByteArray::number(offset + rest.size() - 1) + '/' + QByteArray::number(offset + rest.size())
                        + "\r\n" + lengthHeader(rest.size()),
                    rest);
     },
     false, "announces"},
};

// What one download reported, whichever road it took. The number of results is kept beside the
// verdict so that a missing or repeated report fails a test too.
struct Outcome
{
    int results = 0;
    bool success = false;
};

} // namespace

// Needed for addColumn and QFETCH with these enums. The macro specialises a Qt template, so it has
// to stay outside the unnamed namespace and ahead of its first use.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(TargetOnDisk)

class TestAnnouncedSizes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // QtTest calls init() and cleanup() around each data row, so no row sees the manager, reports
    // or replies of the one before.
    void init();
    void cleanup();

    void fileAgainstAnnouncedSize_data();
    void fileAgainstAnnouncedSize();
    void resetInTheMiddleResumesTheRest_data();
    void resetInTheMiddleResumesTheRest();
    void messageSizeReachesTheRequest_data();
    void messageSizeReachesTheRequest();

private:
    // The target of a road's file. The worker leaves its data file for the
    // requester to move.
    QString target(Road road) const;
    MessageData message(Road road, bool announced, qint64 size = kSize) const;
    Outcome run(Road road, bool announced, qint64 size = kSize, qint64 resumeAt = 0);
    Outcome runMedia(const MessageData &message);
    Outcome runOffline(qint64 size, qint64 resumeAt);
    Outcome runWorker(qint64 size, qint64 resumeAt);

    DownloadTestEnv m_env;
    // CommonFun is given the address of this member in init(), and cleanup() withdraws it.
    UserSettings m_settings;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<CMediaMsgMgr> m_manager;
    // The media-downloaded flag of every report of a media file (not of a
    // picture) handed to the chat window.
    QList<bool> m_mediaReports;
    int m_pictureReports = 0;
};

void TestAnnouncedSizes::initTestCase()
{
    MetaTypes::registerTransferTypes();
    // Registered by name so that the type can travel through queued signals and signal spies.
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    QVERIFY(m_env.setUp());
}

void TestAnnouncedSizes::init()
{
    m_env.begin();
    // The finite bodies in the size table hold at most 4096 bytes, below this ceiling of 8192, so
    // where one of them is refused the ceiling is not the reason.
    CReplyBounds::setFileCeiling(kCeiling);
    const QString folder = m_env.path(QStringLiteral("files"));
    QVERIFY(QDir().mkpath(folder));
    m_settings.userFolder = folder;
    CommonFun::setUserSettings(&m_settings);
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    // The reports are emptied for each row because runMedia stops waiting as soon as it finds one;
    // a leftover would end the next wait at once.
    m_mediaReports.clear();
    m_pictureReports = 0;
    // The payload is read in the order address, picture flag. The address is turned back into a
    // message only if the event lists it among its owned objects, and just the flag is copied out,
    // so nothing here depends on how long the message lives.
    m_receiver->answers.insert(4259, [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        bool picture = false;
        in >> address >> picture;
        if (picture)
            ++m_pictureReports;
        else if (address && event.getOwnedObjects().contains(address))
            m_mediaReports << BaseEvent::fromAddress<MessageData>(address)->auxFlag1;
    });
    m_manager = std::make_unique<CMediaMsgMgr>();
    CMediaMsgMgr::setInstance(m_manager.get());
    // The address request is answered with a redirect to the store, which leaves a test only the
    // reply of the store path to set.
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, m_env.storeUrl().toUtf8()));
}

void TestAnnouncedSizes::cleanup()
{
    // Undoes init() from the user to the used: the global pointer goes before the manager it
    // points to, and the settings are withdrawn only after the manager is gone.
    CMediaMsgMgr::setInstance(nullptr);
    m_manager.reset();
    m_receiver.reset();
    CommonFun::setUserSettings(nullptr);
    CReplyBounds::setFileCeiling(0);
    m_env.end();
}

// Asks the manager for the voice and video folders, so it works only between init() and cleanup().
// The file names have to match the "n" members written in message().
QString TestAnnouncedSizes::target(Road road) const
{
    if (road == Voice)
        return m_manager->audioFolder() + QStringLiteral("/hello.amr");
    if (road == Video)
        return m_manager->videoFolder() + QStringLiteral("/clip.mp4");
    return m_env.path(QStringLiteral("plan.pdf"));
}

MessageData TestAnnouncedSizes::message(Road road, bool announced, qint64 size) const
{
    MessageData m;
    m.msgId = QStringLiteral("m-1");
    m.sessionId = QStringLiteral("alice_bob");
    m.sequenceId = QStringLiteral("12");
    m.localFilePath = target(road);
    // Begins with a comma so that it fits in front of the closing brace: 2048 gives ,"sz":2048 and
    // an unannounced size gives nothing.
    const QByteArray sizeMember = announced ? ",\"sz\":" + QByteArray::number(size) : QByteArray();
    if (road == Voice) {
        m.type = DisplayType::kVoice;
        m.bodyKind = BodyKind::kVoice;
        m.mediaId = QStringLiteral("voice-1");
        m.body = QString::fromUtf8("{\"id\":\"voice-1\",\"n\":\"hello.amr\",\"du\":3" + sizeMember + "}");
    } else {
        m.type = DisplayType::kVideo;
        m.bodyKind = BodyKind::kVideo;
        m.mediaId = QStringLiteral("video-1");
        m.picId = QStringLiteral("pic-1");
        m.picName = QStringLiteral("preview.jpg");
        m.body = QString::fromUtf8("{\"id\":\"video-1\",\"n\":\"clip.mp4\",\"pid\":\"pic-1\",\"pn\":\"preview.jpg\""
                                   + sizeMember + "}");
    }
    return m;
}

// Starts the download through the manager and turns the chat window reports into an Outcome. A
// time-out only warns; the result count then stays 0 and fails the caller's comparison.
Outcome TestAnnouncedSizes::runMedia(const MessageData &m)
{
    m_manager->downloadMessageMedia(m);
    // A video's picture is waited for too: nothing of this download is
    // left running.
    const int pictures = m.type == DisplayType::kVideo ? 1 : 0;
    // The reports arrive as events, so the wait has to keep the event loop running instead of
    // blocking.
    if (!QTest::qWaitFor([&]() { return !m_mediaReports.isEmpty() && m_pictureReports >= pictures; },
                         DownloadTestEnv::kWaitMs))
        qWarning("the media file was not reported in time");
    Outcome out;
    out.results = m_mediaReports.size();
    out.success = !m_mediaReports.isEmpty() && m_mediaReports.first();
    return out;
}

// Runs one offline transfer. A size of 0 stands for none announced, and a resumeAt above 0 makes
// it a resume from that offset.
Outcome TestAnnouncedSizes::runOffline(qint64 size, qint64 resumeAt)
{
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-1");
    data.strFileName = QStringLiteral("plan.pdf");
    data.iFileSize = size;
    data.strFilePath = target(Offline);
    data.isResumeTransfer = resumeAt > 0;
    data.iTransferedSize = resumeAt;
    const auto transfer = m_env.makeDownload(COfflineFileDownLoad::kRequestType, QStringLiteral("T-1"), data);
    // The spies are attached before the request starts, so that a result given at once is counted
    // too.
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    if (!spies.waitForResult())
        qWarning("the offline download did not end in time");
    Outcome out;
    out.results = spies.finished.count();
    out.success = out.results > 0 && spies.success();
    return out;
}

// Runs the media request worker directly, without a message or the manager. It reports no success
// flag, so an empty error text in the first result counts as success.
Outcome TestAnnouncedSizes::runWorker(qint64 size, qint64 resumeAt)
{
    HttpRequestData request;
    request.strRequestId = QStringLiteral("rid-1");
    request.strFilePath = target(MediaResumed);
    request.strFileName = QStringLiteral("plan.pdf");
    request.strSessionId = QStringLiteral("job-1");
    // This request carries its size as text, and an unknown size is the empty string, not "0".
    request.strFileSize = size > 0 ? QString::number(size) : QString();
    request.isResumeTransfer = resumeAt > 0;
    request.iTransferedSize = resumeAt;
    request.setRequestType(CHttpFunNew::DownloadResume, CUrlInfo::requestTypeUrl(CHttpFunNew::DownloadResume));
    const QList<HttpResponseData> results = DownloadTestEnv::runMediaWorker(request);
    Outcome out;
    out.results = results.count();
    out.success = out.results > 0 && results.first().strErrorMsg.isEmpty();
    return out;
}

// Translates "not announced" for each road: a message body without "sz" for voice and video, a
// size of 0 for the others. resumeAt is ignored for voice and video.
Outcome TestAnnouncedSizes::run(Road road, bool announced, qint64 size, qint64 resumeAt)
{
    switch (road) {
    case Voice:
    case Video:
        return runMedia(message(road, announced, size));
    case Offline:
    case OfflineResumed:
        return runOffline(announced ? size : 0, resumeAt);
    case MediaResumed:
        break;
    }
    return runWorker(announced ? size : 0, resumeAt);
}

void TestAnnouncedSizes::fileAgainstAnnouncedSize_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<TargetOnDisk>("targetThere");
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("why");
    const struct {
        Road road;
        const char *name;
    } roads[] = {{Voice, "voice"},
                 {Video, "video"},
                 {Offline, "offline"},
                 {OfflineResumed, "offline resumed"},
                 {MediaResumed, "media worker resumed"}};
    for (const auto &road : roads) {
        const qint64 offset = isResumed(road.road) ? kResumeAt : 0;
        for (const Case &c : kCases) {
            if (c.resumedOnly && !isResumed(road.road))
                continue;
            // The offline download never takes the place of a file there.
            const bool offline = road.road == Offline || road.road == OfflineResumed;
            if (c.targetThere == LongerTarget && offline)
                continue;
            // The reply is built here for the row's own offset and stored by value. Rows are named
            // like "voice, chunked", which is also how to pick a single one on the command line.
            QTest::addRow("%s, %s", road.name, c.name) << road.road << c.announced << c.targetThere << c.reply(offset)
                                                       << c.success << QString::fromLatin1(c.why);
        }
    }
}

// Only a file of exactly the announced size succeeds; nothing past it is
// written; a target on disk stays unless a complete file replaces it.
void TestAnnouncedSizes::fileAgainstAnnouncedSize()
{
    QFETCH(Road, road);
    QFETCH(bool, announced);
    QFETCH(TargetOnDisk, targetThere);
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, success);
    QFETCH(QString, why);
    const QString file = target(road);
    const QString data = CDownloadFilePair::dataFilePath(file);
    // The longer target is the expected content twice, 4096 bytes, so a comparison shows whether
    // it was replaced, cut short or left as it was.
    const QByteArray before = targetThere == LongerTarget ? content() + content() : content();
    if (targetThere != NoTarget)
        QVERIFY(TestFileIo::write(file, before));
    // The first 1024 bytes are put into the data file, which is where a resume expects to find
    // them; the offset itself goes through run().
    if (isResumed(road))
        QVERIFY(TestFileIo::write(data, content().left(kResumeAt)));
    m_env.server().setReply(DownloadTestEnv::kStorePath, reply);

    const Outcome out = run(road, announced, kSize, isResumed(road) ? kResumeAt : 0);

    QCOMPARE(out.results, 1);
    QCOMPARE(out.success, success);
    if (isResumed(road)) {
        QByteArray asked;
        // Requests to other paths, such as the one for the address, are skipped; the last request
        // to the store counts.
        for (const TestHttpRequest &request : m_env.server().requests()) {
            if (request.path == DownloadTestEnv::kStorePath)
                asked = request.header("Range");
        }
        // The range is open-ended, "bytes=1024-", so the server and not the client decides where
        // the body stops.
        QCOMPARE(asked, "bytes=" + QByteArray::number(kResumeAt) + '-');
    }
    if (success) {
        QCOMPARE(TestFileIo::read(road == MediaResumed ? data : file), content());
    } else {
        // A failure must neither create the target nor remove one that was there.
        QCOMPARE(QFile::exists(file), targetThere != NoTarget);
        if (targetThere != NoTarget)
            QCOMPARE(TestFileIo::read(file), before);
        // QFileInfo gives 0 for a file that does not exist, so a removed data file passes as well
        // as a partial one.
        QVERIFY2(QFileInfo(data).size() <= kSize, qPrintable(QString::number(QFileInfo(data).size())));
        if (!why.isEmpty())
            QVERIFY2(m_env.logText().contains(why), qPrintable(why));
    }
}

void TestAnnouncedSizes::resetInTheMiddleResumesTheRest_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("offline") << Offline;
    QTest::newRow("media worker") << MediaResumed;
}

// A connection reset in the middle leaves the side file counting the bytes
// on disk, so the resume asks for exactly the rest.
void TestAnnouncedSizes::resetInTheMiddleResumesTheRest()
{
    QFETCH(Road, road);
    constexpr int kBigSize = 64 * 1024;
    constexpr int kBreakAt = 32 * 1024;
    // The 64 KiB file is larger than the 8 KiB ceiling from init(), so that ceiling is replaced
    // first.
    CReplyBounds::setFileCeiling(0);
    const QByteArray whole = DownloadTestEnv::sampleContent(kBigSize);
    const QString path = target(road);
    const QString data = CDownloadFilePair::dataFilePath(path);
    TestHttpReply paused = TestHttpReply::ok(whole);
    paused.pauseAfter = kBreakAt;
    m_env.server().setReply(DownloadTestEnv::kStorePath, paused);

    Outcome out;
    {
        // The connection breaks once the first half is on disk.
        QTimer watch;
        // Fires inside the event loop that run() keeps going. The block ends the timer before the
        // second download, which must not be disturbed.
        connect(&watch, &QTimer::timeout, this, [&]() {
            // A reset can discard bytes the client has not read yet. Waiting until the first half
            // is on disk makes the count exact: 32768 bytes, no fewer.
            if (QFileInfo(data).size() >= kBreakAt && m_env.server().heldCount() > 0)
                m_env.server().resetHeld();
        });
        watch.start(kPollMs);
        out = run(road, true, kBigSize);
    }
    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    QCOMPARE(QFileInfo(data).size(), qint64(kBreakAt));
    QCOMPARE(CDownloadFilePair::sideFileTransferedSize(path), qint64(kBreakAt));

    // Forgets the first attempt, so that the last request seen below belongs to the resume.
    m_env.server().clearRequests();
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ranged(whole));
    // The offset comes from the side file, not from kBreakAt, so the resume depends on what the
    // first attempt recorded.
    const qint64 counted = CDownloadFilePair::sideFileTransferedSize(path);
    out = run(road, true, kBigSize, counted);

    QCOMPARE(out.results, 1);
    QVERIFY(out.success);
    QCOMPARE(m_env.server().lastRequest().header("Range"), QByteArray("bytes=32768-"));
    QCOMPARE(TestFileIo::read(road == MediaResumed ? data : path), whole);
}

void TestAnnouncedSizes::messageSizeReachesTheRequest_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QString>("bodySize"); // the "sz" member as the body gives it
    QTest::addColumn<bool>("judged");      // the download is judged by 2048 bytes
    QTest::newRow("voice") << Voice << "2048" << true;
    QTest::newRow("video") << Video << "2048" << true;
    QTest::newRow("voice, zero") << Voice << "0" << false;
    QTest::newRow("voice, negative") << Voice << "-5" << false;
    // The quotes are part of the value: the body holds a JSON string where a number is expected.
    // That is why this column is text, pasted into the body unchanged.
    QTest::newRow("voice, text") << Voice << "\"2048\"" << false;
}

// The size a message announces bounds its media file; a size that is no
// size (0, negative, of the wrong kind) leaves the ceiling.
void TestAnnouncedSizes::messageSizeReachesTheRequest()
{
    QFETCH(Road, road);
    QFETCH(QString, bodySize);
    QFETCH(bool, judged);
    // A body longer than 2048 bytes and within the ceiling.
    const QByteArray longer = DownloadTestEnv::sampleContent(kSize + 100);
    // 2148 bytes without a Content-Length: 100 too many for an announced 2048, but well below the
    // ceiling of 8192.
    m_env.server().setReply(DownloadTestEnv::kStorePath, raw(statusHead(0, "HTTP/1.0"), longer, true));
    MessageData m = message(road, false);
    // The body is made without "sz"; its closing brace is taken off, the raw member added and the
    // brace put back, as in {...,"du":3,"sz":-5}.
    m.body.chop(1);
    m.body += QStringLiteral(",\"sz\":") + bodySize + QLatin1Char('}');

    const Outcome out = runMedia(m);

    QCOMPARE(out.results, 1);
    QCOMPARE(out.success, !judged);
    if (judged) {
        QVERIFY(!QFile::exists(target(road)));
        // The bytes up to the limit stay in the data file and the 100 beyond it are not written.
        QCOMPARE(TestFileIo::read(CDownloadFilePair::dataFilePath(target(road))), longer.left(kSize));
    } else {
        QCOMPARE(TestFileIo::read(target(road)), longer);
    }
}

// Supplies a main() with a QCoreApplication, so the event loop works without a display. The moc
// file is included below because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestAnnouncedSizes)
#include "tst_announcedsizes.moc"
