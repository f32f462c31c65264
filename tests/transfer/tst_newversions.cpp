/*
 * Runs four kinds of download through one table of server replies and checks what ends up at a
 * target path that already holds an older file. A row writes the old bytes, sets the reply at the
 * store path, runs its road and compares the number of results, the success flag, the reported
 * path and the bytes at the target. Three roads go through the media request worker and the fourth
 * through a MediaFileDownload object; both ways end in the same Outcome, so one test body serves
 * them. The address replies are set again before each row, and the row itself adds the store's
 * reply.
 */
#include "common/CUrlInfo.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MetaTypes.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/MediaFileDownload.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QPointer>
#include <QtTest>

namespace {

// The roads of a download that the media request worker puts in place: by
// request id, a cloud file, a service voice (object) file, and the media
// file of an audio message, which its requester moves into place.
enum Road { ByRequestId, CloudFile, ObjectFile, AudioMedia };

const QByteArray kCloudPointPath = "/cloud/point";
// At 39 bytes it outlasts the 11 bytes of kShorter, so writing over it without truncating would
// leave 28 old bytes that the final comparison finds.
const QByteArray kOldVersion = "the older, longer version of the report";
const QByteArray kShorter = "new version";

QByteArray longer()
{
    return DownloadTestEnv::sampleContent(3000);
}

// Each line in head brings its own line end; the one added here makes the empty line that closes
// the header block. The text goes out as given, which is how rows can send headers that contradict
// each other.
TestHttpReply raw(const QByteArray &head, const QByteArray &body, int cutAfter = -1)
{
    TestHttpReply reply;
    reply.rawHead = head + "\r\n";
    reply.body = body;
    reply.cutAfter = cutAfter;
    return reply;
}

// Carries its own line end so that calls can be chained: the row "lengths disagree" joins one for
// 4 and one for 11.
QByteArray lengthHeader(qint64 length)
{
    return "Content-Length: " + QByteArray::number(length) + "\r\n";
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\n";
// With neither a length nor chunking, only the closing of the connection ends the body. Rows using
// it therefore pass cutAfter, even where the body is complete.
const QByteArray kOkClosing = "HTTP/1.0 200 OK\r\n";

// The count is kept beside the first result's values so that a missing report (0) and a repeated
// one (2) both fail the test.
struct Outcome
{
    int results = 0;
    bool success = false;
    QString path;
};

} // namespace

// Lets Road be a test data column. The macro has to stand at global scope, after the unnamed
// namespace that holds the enum.
Q_DECLARE_METATYPE(Road)

// A complete new version of a file takes the target's place whatever the
// old file's length; a reply that is cut, empty or disagrees with itself
// fails and leaves the target as it was; success comes only with the new
// bytes at the target.
class TestNewVersions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newVersionOverTarget_data();
    void newVersionOverTarget();

private:
    QString target() const { return m_env.path(QStringLiteral("report.txt")); }
    Outcome run(Road road, qint64 announced);
    Outcome runWorker(int type, qint64 announced);
    Outcome runMedia(qint64 announced);

    DownloadTestEnv m_env;
};

// The types are registered before any download runs, because queued signals and signal spies can
// only carry argument types that the meta-object system knows.
void TestNewVersions::initTestCase()
{
    MetaTypes::registerTransferTypes();
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    qRegisterMetaType<MediaFileType>("MediaFileType");
    QVERIFY(m_env.setUp());
    QVERIFY(m_env.addAddresses({{QStringLiteral("Cloud/downcloudfile"), kCloudPointPath}}));
}

// Sets both forms of address answer, a redirect and a JSON body holding the URL. Both lead to the
// same store URL, so a row only has to choose the store's reply, whatever its road.
void TestNewVersions::init()
{
    m_env.begin();
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, m_env.storeUrl().toUtf8()));
    m_env.server().setReply(kCloudPointPath,
                            TestHttpReply::ok("{\"code\":0,\"data\":{\"url\":\"" + m_env.storeUrl().toUtf8() + "\"}}"));
}

void TestNewVersions::cleanup()
{
    m_env.end();
}

// Turns the worker's result list into an Outcome. Only the first result is read; an empty list
// leaves success false and the path empty.
Outcome TestNewVersions::runWorker(int type, qint64 announced)
{
    HttpRequestData request;
    request.strRequestId = QStringLiteral("rid-1");
    request.strFilePath = target();
    request.strFileName = QStringLiteral("report.txt");
    request.strSessionId = QStringLiteral("job-1");
    request.strCloudUserId = QStringLiteral("cu");
    // An announced 0 becomes an empty string, not "0", so the request names no size at all; 11
    // becomes "11".
    request.strFileSize = announced > 0 ? QString::number(announced) : QString();
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    const QList<HttpResponseData> results = DownloadTestEnv::runMediaWorker(request);
    Outcome out;
    out.results = results.size();
    if (!results.isEmpty()) {
        out.success = results.first().strErrorMsg.isEmpty();
        out.path = results.first().strFilePath;
    }
    return out;
}

// The QPointer turns null when the object is destroyed. Nothing here deletes it, so the wait
// covers both the report and the object's own end. A timeout only warns; if no report came,
// results stays 0 and the caller's comparison fails.
Outcome TestNewVersions::runMedia(qint64 announced)
{
    QPointer<MediaFileDownload> download = new MediaFileDownload;
    // Attached before the start so that a report made during startDownload is caught too.
    QSignalSpy finished(download.data(), &MediaFileDownload::singal_downloadFinished);
    download->startDownload(QStringLiteral("alice_bob"), QStringLiteral("12"), MediaFileAudio, target(),
                            QStringLiteral("voice-1"), announced);
    if (!QTest::qWaitFor([&]() { return !finished.isEmpty() && download.isNull(); }, DownloadTestEnv::kWaitMs))
        qWarning("the media file was not reported in time");
    Outcome out;
    out.results = finished.size();
    if (!finished.isEmpty()) {
        out.success = finished.first().at(0).toBool();
        out.path = finished.first().at(4).toString();
    }
    return out;
}

Outcome TestNewVersions::run(Road road, qint64 announced)
{
    switch (road) {
    case ByRequestId:
        return runWorker(CHttpFunNew::DownloadByRequestId, announced);
    case CloudFile:
        return runWorker(CHttpFunNew::DownloadCloudFile, announced);
    case ObjectFile:
        return runWorker(CHttpFunNew::DownloadObject, announced);
    case AudioMedia:
        break;
    }
    return runMedia(announced);
}

// Crosses 4 roads with 14 cases into 56 rows, so a new case is tried on every road at once. The
// version column gives the expected bytes on success, and its size is what an announced row asks
// for.
void TestNewVersions::newVersionOverTarget_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("version");  // the complete new version
    QTest::addColumn<bool>("announced");      // the request (the message) names its size
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("success");
    const QByteArray big = longer();
    // 1500 of 3000 bytes. In "cut" the reply's own length gives the loss away; in "cut, size only
    // in the request" the reply looks complete by itself and only the announced 3000 shows it.
    const QByteArray half = big.left(big.size() / 2);
    // "cut chunked" keeps 1500 bytes of a five-chunk body, so the closing zero-size chunk is
    // missing. In "length other than asked" the reply agrees with itself, 10 bytes under a length
    // of 10, and fails only against the 11 in the request.
    const struct {
        const char *name;
        QByteArray before;
        QByteArray version;
        bool announced;
        TestHttpReply reply;
        bool success;
    } cases[] = {
        {"shorter, its length", kOldVersion, kShorter, true, raw(kOk + lengthHeader(kShorter.size()), kShorter), true},
        {"shorter, no size anywhere", kOldVersion, kShorter, false, raw(kOkClosing, kShorter, kShorter.size()), true},
        {"shorter, chunked", kOldVersion, kShorter, false,
         raw(kOk + "Transfer-Encoding: chunked\r\n", TestHttpReply::chunkedBody(kShorter, 4)), true},
        {"longer, its length", kOldVersion, big, true, raw(kOk + lengthHeader(big.size()), big), true},
        {"longer, chunked", kOldVersion, big, true,
         raw(kOk + "Transfer-Encoding: chunked\r\n", TestHttpReply::chunkedBody(big, 700)), true},
        {"cut", kOldVersion, big, false, raw(kOk + lengthHeader(big.size()), big, half.size()), false},
        {"cut, size only in the request", kOldVersion, big, true, raw(kOkClosing, big, half.size()), false},
        {"cut chunked", kOldVersion, big, false,
         raw(kOk + "Transfer-Encoding: chunked\r\n", TestHttpReply::chunkedBody(big, 700).left(1500), 1500), false},
        {"empty, length 0", kOldVersion, QByteArray(), false, raw(kOk + lengthHeader(0), QByteArray()), false},
        {"empty, no size", kOldVersion, QByteArray(), false, raw(kOkClosing, QByteArray(), 0), false},
        {"empty, a size asked for", kOldVersion, kShorter, true, raw(kOkClosing, QByteArray(), 0), false},
        {"lengths disagree", kOldVersion, kShorter, false,
         raw(kOk + lengthHeader(4) + lengthHeader(kShorter.size()), kShorter), false},
        {"length list disagrees", kShorter, big, false,
         raw(kOk + "Content-Length: " + QByteArray::number(big.size()) + ", 20\r\n", big), false},
        {"length other than asked", kOldVersion, kShorter, true,
         raw(kOk + lengthHeader(kShorter.size() - 1), kShorter.left(kShorter.size() - 1)), false},
    };
    const struct {
        Road road;
        const char *name;
    } roads[] = {{ByRequestId, "by request id"}, {CloudFile, "cloud file"}, {ObjectFile, "object file"},
                 {AudioMedia, "audio media"}};
    for (const auto &road : roads) {
        for (const auto &c : cases)
            QTest::addRow("%s, %s", road.name, c.name)
                << road.road << c.before << c.version << c.announced << c.reply << c.success;
    }
}

void TestNewVersions::newVersionOverTarget()
{
    QFETCH(Road, road);
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, version);
    QFETCH(bool, announced);
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, success);
    // The old file must be there before the run, since a failed row is judged by finding these
    // same bytes again.
    QVERIFY(TestFileIo::write(target(), before));
    m_env.server().setReply(DownloadTestEnv::kStorePath, reply);

    // For kShorter an announced row passes 11; a row that is not announced passes 0, which stands
    // for no known size.
    const Outcome out = run(road, announced ? version.size() : 0);

    QCOMPARE(out.results, 1);
    QCOMPARE(out.success, success);
    // A failed object download names the file it wrote.
    QCOMPARE(out.path, road == ObjectFile && !success ? CDownloadFilePair::dataFilePath(target()) : target());
    // Compares whole contents, so a partly written target fails as surely as a missing one.
    QCOMPARE(TestFileIo::read(target()), success ? version : before);
    // Leftover pair files are checked after success only; a failed row makes no demand on them.
    if (success) {
        QVERIFY(!QFile::exists(CDownloadFilePair::dataFilePath(target())));
        QVERIFY(!QFile::exists(CDownloadFilePair::sideFilePath(target())));
    }
}

QTEST_GUILESS_MAIN(TestNewVersions)
#include "tst_newversions.moc"
