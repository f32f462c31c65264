/*
 * Runs the offline and media file transfers against a local test server whose replies are endless,
 * cut short, mislabelled, packed or refused, and checks how the transfers end. A test gives the
 * server its replies, then lets download(), runMedia() or runTransfer() drive one transfer to its
 * end and fold what it reported into an Outcome. The rows for the hostile cases come from the
 * _data functions, which pair a reply with a piece of the failure text it must cause. init()
 * lowers the static size and time limits before a test starts and cleanup() sets them to 0 again,
 * so a test that needs other limits has to set them in its own body. A few tests at the end check
 * successful media downloads and the order of monitor entries.
 */
#include "MonitorLog/CMonitorCustomData.h"
#include "common/CUrlInfo.h"
#include "common/UrlTable.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MetaTypes.h"
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/COfflineFileUpload.h"
#include "transfer/CReplyBounds.h"
#include "transfer/CTransferStallWatch.h"
#include "transfer/MediaFileDownload.h"
#include "transfer/UpLoadRequestData.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/TestFileIo.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// The two roads a file takes: the transfer worker's offline download and
// the media request worker.
enum Road { Offline, Media };

// The Content-Range texts and the "1000 of 1500" failure texts further down are written out by
// hand for this length, so a new value here means changing those literals as well.
constexpr int kFileSize = 1500;
// One endless chunk is 0x10000 bytes, exactly this limit, so a reply with a few bytes in front of
// its first chunk is already over it.
constexpr qint64 kJsonLimit = 64 * 1024;
// Four endless chunks of 64 KiB fill this exactly, and the fifth goes past it. It bounds the media
// rows that announce no size of their own.
constexpr qint64 kCeiling = 256 * 1024;
constexpr int kStallMs = 400;
// Shorter than kStallMs, so where a reply never completes its head this limit runs out before the
// stall limit does, and the failure text can be told from a stall.
constexpr int kHeaderMs = 200;
// What a client that holds no more than its bounds lets a server stream
// (the bounds and the socket buffers); unbounded reading takes gigabytes.
constexpr qint64 kStreamBound = 64 * 1024 * 1024;

// The upload, cloud point and callback paths are entered in the address file by initTestCase().
// The put and form paths are not: a transfer learns of them only from the url inside an upload
// ticket.
const QByteArray kUploadPath = "/im/uploadFile.do";
const QByteArray kPutPath = "/store/put";
const QByteArray kFormPath = "/store/form";
const QByteArray kCloudPointPath = "/cloud/point";
const QByteArray kCallbackPath = "/im/vexorCallback.do";

QByteArray filler(int size)
{
    return QByteArray(size, 'x');
}

// A gzip stream of many zeros (its check sum is not looked at before the
// end, which a client that refuses the coding never reaches).
QByteArray gzipBomb()
{
    // 4 MiB of zeros shrink about a thousandfold, to a few KiB. The packed body is therefore far
    // below both kJsonLimit and kCeiling, and a check of the received byte count alone would let
    // it pass; the rows expect the coding itself to be refused.
    const QByteArray zlib = qCompress(QByteArray(4 * 1024 * 1024, '\0'), 9);
    // qCompress: 4 bytes of size, 2 of zlib head, the deflate data, 4 of
    // Adler sum.
    const QByteArray deflate = zlib.mid(6, zlib.size() - 10);
    // The length 10 has to be given because the head contains zero bytes: without it QByteArray
    // would end the text at the first of them.
    return QByteArray("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + deflate + QByteArray(8, '\0');
}

// The head is sent as given, so it must bring its own blank line to end the headers. The "endless
// headers" row leaves that line out on purpose, which makes the endless chunk a continuation of
// the header block instead of a body.
TestHttpReply raw(const QByteArray &head, const QByteArray &body = QByteArray(), const QByteArray &endless = QByteArray())
{
    TestHttpReply reply;
    reply.rawHead = head;
    reply.body = body;
    reply.endlessChunk = endless;
    return reply;
}

// Nothing here compares the range with the body, so the caller has to pass the matching slice:
// "bytes 500-1499/1500" goes with content.mid(500), which is 1000 bytes.
TestHttpReply partial(const QByteArray &range, const QByteArray &body)
{
    TestHttpReply reply = TestHttpReply::withStatus(206, body);
    reply.reason = "Partial Content";
    reply.header("Content-Range", range);
    return reply;
}

// What one transfer reported. With results at 0 the other fields keep their defaults, and success
// is then false although no failure was reported, so a test has to compare results with 1 before
// it reads the rest.
struct Outcome
{
    int results = 0;
    bool success = false;
    QString code;
    QString error;
};

} // namespace

// Lets a Road travel through the test table as a QVariant, which addColumn and QFETCH need. It
// specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Road)

// Transfers against a server that lies, never ends or floods: each ends
// with one failure within its bound, no short or broken body is a success,
// and no failure shows the query of a signed address.
class TestHostileReplies : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test finds the tests by these private slots. It runs initTestCase() once, init() and
    // cleanup() around each test function and each of its data rows, and takes the rows of a test
    // from the slot with the same name and _data behind it.
    void initTestCase();
    void init();
    void cleanup();

    void hostileFileBodies_data();
    void hostileFileBodies();
    void hostileServiceReplies_data();
    void hostileServiceReplies();
    void short206Forms_data();
    void short206Forms();
    void refusedStatusEndsAtOnce_data();
    void refusedStatusEndsAtOnce();
    void signedAddressFailures_data();
    void signedAddressFailures();
    void shortMediaReplyKeepsTarget();
    void mediaNameEndingInTmp();
    void resumedDataFileIsCut();
    void mediaGetFollowsRedirect();
    void mediaMonitorRecordOrder();

private:
    QString target() const { return m_env.path(QStringLiteral("plan.pdf")); }
    // The file a body is collected in while the download runs. After a failure the tests look for
    // the target's absence and for this file's size; after a media download that succeeded they
    // read the content from here too.
    QString dataFile() const { return CDownloadFilePair::dataFilePath(target()); }
    void serveStore(const TestHttpReply &reply);
    Outcome download(Road road, qint64 size, bool resume = false, qint64 transfered = 0);
    Outcome runMedia(const HttpRequestData &request);
    Outcome runTransfer(HttpFileTransNetWorkInterface *transfer);
    HttpRequestData mediaUpload(int type);
    // Every text a failure could show: log, monitor records.
    QString everyText();

    DownloadTestEnv m_env;
    // Holds the address file that initTestCase() writes once, so it is a member and lives as long
    // as the test object rather than being renewed by init().
    QTemporaryDir m_urls;
};

void TestHostileReplies::initTestCase()
{
    // Both registrations come before any transfer or signal spy exists, since queued signals and
    // QSignalSpy can carry a custom argument type only once it is known at run time.
    MetaTypes::registerTransferTypes();
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    QVERIFY(m_env.setUp());
    QVERIFY(m_urls.isValid());
    auto line = [this](const char *key, const QByteArray &path) { return m_env.addressLine(key, path); };
    // A key belongs to the section heading above it, so a new address has to be added between the
    // right two headings: downloadPointUrl and uploadFileUrl are both read under [ImFile], for
    // example.
    const QByteArray content = "[ImFile]\n" + line("downloadPointUrl", DownloadTestEnv::kPointPath)
                               + line("uploadFileUrl", kUploadPath) + "[vexor]\n" + line("vexorCallbackUrl", kCallbackPath)
                               + "[Cloud]\n" + line("downcloudfile", kCloudPointPath) + "[CloudFile]\n"
                               + line("downloadurl", DownloadTestEnv::kCloudPath) + "[Passport]\n"
                               + line("loginurl", DownloadTestEnv::kLoginPath);
    QVERIFY(DownloadTestEnv::useAddresses(m_urls.filePath(QStringLiteral("allurl.ini")), content));
}

void TestHostileReplies::init()
{
    m_env.begin();
    // These four limits are static and hold for the whole process, so they reach the transfers a
    // test creates later without being passed to them.
    CReplyBounds::setJsonReplyLimit(kJsonLimit);
    CReplyBounds::setFileCeiling(kCeiling);
    CTransferStallWatch::setDefaultTimeoutMs(kStallMs);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(kHeaderMs);
    // The usual way to a file: the download point answers 302 and leads to the store path, where
    // serveStore() puts the reply under test. A row that sets its own reply for kPointPath
    // replaces this one.
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, m_env.storeUrl().toUtf8()));
}

// Takes back the static settings of init() before the environment ends. After the 0,
// refusedStatusEndsAtOnce() reckons with kDefaultTimeoutMs, so 0 is the way back to the built-in
// time-outs.
void TestHostileReplies::cleanup()
{
    CReplyBounds::setJsonReplyLimit(0);
    CReplyBounds::setFileCeiling(0);
    CTransferStallWatch::setDefaultTimeoutMs(0);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(0);
    m_env.end();
}

void TestHostileReplies::serveStore(const TestHttpReply &reply)
{
    m_env.server().setReply(DownloadTestEnv::kStorePath, reply);
}

// Runs one transfer to its first result and then gives a second one the time to show up. The
// transfer stays the caller's and must live until this returns.
Outcome TestHostileReplies::runTransfer(HttpFileTransNetWorkInterface *transfer)
{
    // The spies have to be connected before ProcessRequest(), or a result reported during that
    // call would be lost.
    TransferSpies spies(transfer);
    transfer->ProcessRequest();
    // Only a warning, because this function returns a value and the QVERIFY macro needs a void
    // one. A transfer that never ended leaves results at 0, and the caller's comparison with 1
    // then fails.
    if (!spies.waitForResult())
        qWarning("the transfer did not end in time");
    // Anything still on its way arrives now.
    if (!m_env.server().roundTrip(DownloadTestEnv::kWaitMs))
        qWarning("the server did not answer in time");
    Outcome out;
    // Counted after the round trip, so that a second result that arrives late makes this 2 and
    // fails the test just as none at all would.
    out.results = spies.finished.count();
    if (out.results > 0) {
        out.success = spies.success();
        out.code = spies.httpCode();
        out.error = spies.errorMsg();
    }
    return out;
}

Outcome TestHostileReplies::runMedia(const HttpRequestData &request)
{
    const QList<HttpResponseData> results = DownloadTestEnv::runMediaWorker(request);
    Outcome out;
    out.results = results.count();
    if (out.results > 0) {
        const HttpResponseData result = results.first();
        // A media result has no flag of its own here: an empty error text is what counts as
        // success, whatever the status code says.
        out.success = result.strErrorMsg.isEmpty();
        out.code = result.strHttpCode;
        out.error = result.strErrorMsg;
    }
    return out;
}

// Starts a download of the same target on either road. A size of 0 stands for a request that
// announces none. For a resumed download the caller has to put the first transfered bytes into
// dataFile() beforehand.
Outcome TestHostileReplies::download(Road road, qint64 size, bool resume, qint64 transfered)
{
    if (road == Media) {
        HttpRequestData request;
        request.strRequestId = QStringLiteral("rid-1");
        request.strFilePath = target();
        request.strFileName = QFileInfo(target()).fileName();
        request.strSessionId = QStringLiteral("job-1");
        // An unknown size is passed as an empty text and not as "0", so the media request can be
        // told apart from one that announces an empty file.
        request.strFileSize = size > 0 ? QString::number(size) : QString();
        request.isResumeTransfer = resume;
        request.iTransferedSize = transfered;
        request.setRequestType(CHttpFunNew::DownloadResume, CUrlInfo::requestTypeUrl(CHttpFunNew::DownloadResume));
        return runMedia(request);
    }
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-1");
    data.strFileName = QFileInfo(target()).fileName();
    data.iFileSize = size;
    data.strFilePath = target();
    data.isResumeTransfer = resume;
    data.iTransferedSize = transfered;
    // makeDownload() hands over an owning pointer. It is held in this scope because runTransfer()
    // only borrows the object and waits for its signals.
    const auto transfer = m_env.makeDownload(COfflineFileDownLoad::kRequestType, QStringLiteral("T-1"), data);
    return runTransfer(transfer.get());
}

HttpRequestData TestHostileReplies::mediaUpload(int type)
{
    const QString path = m_env.path(QStringLiteral("send.txt"));
    // QVERIFY contains a bare return, which a function with a return value cannot compile. Inside
    // the lambda it only leaves the lambda: a failed write is recorded as a test failure, but the
    // request is still built.
    [&] { QVERIFY(TestFileIo::write(path, "upload bytes")); }();
    HttpRequestData request;
    request.strFilePath = path;
    request.strFileName = QStringLiteral("send.txt");
    // The length of "upload bytes", 6 + 1 + 5 characters, so text and number have to change
    // together.
    request.strFileSize = QStringLiteral("12");
    request.strSessionId = QStringLiteral("job-up");
    request.strSender = QStringLiteral("alice@im.example.invalid");
    request.strReceiver = QStringLiteral("bob");
    request.strMyUserId = QStringLiteral("alice");
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    return request;
}

// The haystack for the search in signedAddressFailures(). A monitor field that is not joined in
// here is not searched, so a new field that can carry an address has to be added to the list.
QString TestHostileReplies::everyText()
{
    QString text = m_env.logText();
    for (const CMonitorHttpData &record : m_env.monitorRecords())
        text += QLatin1Char('\n') + record.getUrl() + QLatin1Char('|') + record.getErrorString() + QLatin1Char('|')
                + record.getRequestBody();
    for (const CMonitorCustomData &record : m_env.customMonitorRecords())
        text += QLatin1Char('\n') + record.toText();
    return text;
}

void TestHostileReplies::hostileFileBodies_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<qint64>("size");   // the size the request announces (0: none)
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("why");   // a part of the failure's text
    QTest::addColumn<qint64>("bound");  // the data file never grows beyond it
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // The chunk size line is hexadecimal: 10000 there is the 0x10000, or 65536, bytes of filler
    // that follow it. This keeps the chunk well formed, so the row fails on length and not on its
    // framing.
    const QByteArray chunk = "10000\r\n" + filler(0x10000) + "\r\n";
    const QByteArray gzip = gzipBomb();
    TestHttpReply drip = raw("HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n\r\n", QByteArray(), "x");
    // One byte every 50 ms would need 75 seconds for the 1500 bytes. About 8 bytes arrive within
    // kStallMs, and the row still expects "stalled", so a trickle of bytes must not be enough to
    // keep a transfer going.
    drip.dripMs = 50;
    // The text in why ties a row to its own cause. Without it a row would pass as soon as the
    // transfer failed for some other reason, for instance a stall in place of a refused length.
    const struct {
        const char *name;
        TestHttpReply reply;
        const char *why;
    } kinds[] = {
        {"endless body", raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", QByteArray(), filler(0x10000)),
         "body longer than"},
        {"endless chunked body", raw(chunked, QByteArray(), chunk), "body longer than"},
        {"bad chunk size", raw(chunked, "zz\r\nhello\r\n0\r\n\r\n"), "body ended"},
        {"Content-Length below the size", raw("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", filler(1000)),
         "announces"},
        {"gzip bomb",
         raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) + "\r\n\r\n",
             gzip),
         "content coding gzip"},
        {"endless headers", raw("HTTP/1.1 200 OK\r\n", QByteArray(), "X-Pad: " + filler(1000) + "\r\n"),
         "headers not complete"},
        {"slow drip", drip, "stalled"},
    };
    for (const auto &kind : kinds) {
        // The offline request announces 1500 bytes, so its data file may not grow past 1500 even
        // though the first endless chunk alone brings 65536.
        QTest::addRow("offline, %s", kind.name) << Offline << qint64(kFileSize) << kind.reply << kind.why
                                                << qint64(kFileSize);
        // The media requests announce no size: the ceiling bounds them. The
        // lying length needs a size to lie about.
        const qint64 mediaSize = QByteArray(kind.name).startsWith("Content-Length") ? kFileSize : 0;
        QTest::addRow("media, %s", kind.name) << Media << mediaSize << kind.reply << kind.why << kCeiling;
    }
}

void TestHostileReplies::hostileFileBodies()
{
    QFETCH(Road, road);
    QFETCH(qint64, size);
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, why);
    QFETCH(qint64, bound);
    serveStore(reply);

    const Outcome out = download(road, size);

    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    QVERIFY2(out.error.contains(why), qPrintable(out.error));
    QVERIFY(!QFile::exists(target()));
    // QFileInfo gives 0 for a file that does not exist, so this holds whether the failed download
    // kept its data file, removed it or never made one.
    QVERIFY2(QFileInfo(dataFile()).size() <= bound, qPrintable(QString::number(QFileInfo(dataFile()).size())));
    QVERIFY2(m_env.server().streamedBytes() < kStreamBound, qPrintable(QString::number(m_env.server().streamedBytes())));
}

void TestHostileReplies::hostileServiceReplies_data()
{
    QTest::addColumn<int>("type");  // 0: the offline download, else the media request type
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("why");
    // The JSON object is opened and never closed. Its first 10 bytes and one chunk of 65536 make
    // 65546, which is already over the limit of 65536, so a single chunk is enough to cause the
    // refusal.
    const TestHttpReply endless = raw("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", "{\"code\":0,", filler(0x10000));
    const QByteArray gzip = gzipBomb();
    const TestHttpReply bomb =
        raw("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) + "\r\n\r\n", gzip);
    QTest::newRow("address request, endless") << 0 << DownloadTestEnv::kPointPath << endless << "reply larger than";
    QTest::newRow("address request, gzip") << 0 << DownloadTestEnv::kPointPath << bomb << "content coding gzip";
    QTest::newRow("ticket, endless") << int(CHttpFunNew::UploadForPeer) << kUploadPath << endless << "reply larger than";
    QTest::newRow("ticket, gzip") << int(CHttpFunNew::UploadForPeer) << kUploadPath << bomb << "content coding gzip";
    // The request type decides which ticket the test hands out: a permanent upload gets the one
    // that leads to the put path, the upload for a peer the one that leads to the form path.
    QTest::newRow("store PUT reply, endless") << int(CHttpFunNew::UploadPermanent) << kPutPath << endless
                                              << "reply larger than";
    QTest::newRow("form upload reply, endless") << int(CHttpFunNew::UploadForPeer) << kFormPath << endless
                                                << "reply larger than";
}

void TestHostileReplies::hostileServiceReplies()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, why);
    // With isVexor, authorization and date in the ticket the upload goes to the store as a PUT.
    // The form ticket below has none of them and leads to the form upload.
    const QByteArray storeTicket = "{\"code\":0,\"requestId\":\"req-1\",\"isVexor\":true,\"authorization\":\"A\","
                                   "\"date\":\"D\",\"url\":\"" + m_env.server().url(kPutPath).toUtf8() + "\"}";
    const QByteArray formTicket = "{\"code\":0,\"requestId\":\"req-1\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8()
                                  + "\"}";
    m_env.server().setReply(kUploadPath,
                            TestHttpReply::ok(type == CHttpFunNew::UploadPermanent ? storeTicket : formTicket));
    // Has to come after the ticket was set. For the two ticket rows path is kUploadPath itself,
    // and the hostile reply must replace the good ticket; in the other rows the good ticket stays
    // and leads the upload on to path.
    m_env.server().setReply(path, reply);

    const Outcome out = type == 0 ? download(Offline, kFileSize) : runMedia(mediaUpload(type));

    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    QVERIFY2(out.error.contains(why), qPrintable(out.error));
    QVERIFY2(m_env.server().streamedBytes() < kStreamBound, qPrintable(QString::number(m_env.server().streamedBytes())));
}

void TestHostileReplies::short206Forms_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("why");
    const QByteArray content = DownloadTestEnv::sampleContent(kFileSize);
    // The resumed rows start with 1000 bytes held. A reply from byte 500 fits neither start, 0 or
    // 1000. The reply 1000-1199 does fit and adds 200 bytes, which gives the "1200 of 1500" in the
    // failure; the fresh one ends at 1000.
    const struct {
        const char *name;
        bool resume;
        TestHttpReply reply;
        const char *why;
    } forms[] = {
        {"wrong start, fresh", false, partial("bytes 500-1499/1500", content.mid(500)), "Content-Range"},
        {"wrong start, resumed", true, partial("bytes 500-1499/1500", content.mid(500)), "Content-Range"},
        {"short of total, fresh", false, partial("bytes 0-999/1500", content.left(1000)), "1000 of 1500"},
        {"short of total, resumed", true, partial("bytes 1000-1199/1500", content.mid(1000, 200)), "1200 of 1500"},
    };
    for (const auto &form : forms) {
        QTest::addRow("offline, %s", form.name) << Offline << form.resume << form.reply << form.why;
        QTest::addRow("media, %s", form.name) << Media << form.resume << form.reply << form.why;
    }
}

void TestHostileReplies::short206Forms()
{
    QFETCH(Road, road);
    QFETCH(bool, resume);
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, why);
    const QByteArray content = DownloadTestEnv::sampleContent(kFileSize);
    if (resume)
        QVERIFY(TestFileIo::write(dataFile(), content.left(1000)));
    serveStore(reply);

    // The media request announces no size, so the 1500 in its failure text can only come from the
    // total in the reply's Content-Range.
    const Outcome out = download(road, road == Offline ? kFileSize : 0, resume, resume ? 1000 : 0);

    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    QVERIFY2(out.error.contains(why), qPrintable(out.error));
    QVERIFY(!QFile::exists(target()));
}

void TestHostileReplies::refusedStatusEndsAtOnce_data()
{
    QTest::addColumn<Road>("road");
    QTest::newRow("offline") << Offline;
    QTest::newRow("media") << Media;
}

// A refused reply is not read to its end: a body larger than what the
// reply buffers ends at once with its status, not at the stall time-out.
void TestHostileReplies::refusedStatusEndsAtOnce()
{
    QFETCH(Road, road);
    // Back to the long built-in time-outs. With the 400 ms of init() a transfer that just waited
    // for its stall limit would look as quick as one that ended on the status.
    CTransferStallWatch::setDefaultTimeoutMs(0);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(0);
    serveStore(TestHttpReply::withStatus(404, filler(3 * 1024 * 1024)));
    QElapsedTimer clock;
    clock.start();

    const Outcome out = download(road, kFileSize);

    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    // A quarter of the stall time-out leaves room for a slow machine and still rules out that the
    // time-out was what ended the transfer.
    QVERIFY2(clock.elapsed() < CTransferStallWatch::kDefaultTimeoutMs / 4, qPrintable(QString::number(clock.elapsed())));
    if (road == Offline)
        QCOMPARE(out.code, QStringLiteral("404"));
    QVERIFY2(out.error.contains(QStringLiteral("server replied")), qPrintable(out.error));
    QVERIFY(!QFile::exists(target()));
    // The body of the refused reply must not have been written as if it were the file. A data file
    // that does not exist also gives 0 here.
    QVERIFY(QFileInfo(dataFile()).size() == 0);
}

void TestHostileReplies::signedAddressFailures_data()
{
    QTest::addColumn<QString>("road"); // "offline", "cloud", "upload" or "media"
    QTest::addColumn<int>("type");     // of the media request
    QTest::newRow("offline download") << "offline" << 0;
    QTest::newRow("cloud download") << "cloud" << 0;
    QTest::newRow("offline upload") << "upload" << 0;
    // The request type is part of the row name, so a failing row can be told from the others that
    // run the same road.
    for (int type : {CHttpFunNew::DownloadResume, CHttpFunNew::DownloadObject, CHttpFunNew::DownloadByRequestId,
                     CHttpFunNew::DownloadWithSideFile, CHttpFunNew::DownloadCloudFile})
        QTest::addRow("media download %d", type) << "media" << type;
    for (int type : {CHttpFunNew::UploadPermanent, CHttpFunNew::UploadForPeer, CHttpFunNew::UploadToCloud,
                     CHttpFunNew::UploadToGroup})
        QTest::addRow("media upload %d", type) << "media" << type;
}

// A failing reply to a signed address: neither the result, nor a log line,
// nor a monitor record shows the address's query.
void TestHostileReplies::signedAddressFailures()
{
    QFETCH(QString, road);
    QFETCH(int, type);
    // The same signed address is given out in three ways: by the redirect set in init(), by the
    // two cloud replies below and by the store ticket for uploads. At its end serveStore() answers
    // 404.
    const QByteArray signedStore = m_env.storeUrl().toUtf8();
    serveStore(TestHttpReply::withStatus(404, "<html>no</html>"));
    m_env.server().setReply(DownloadTestEnv::kCloudPath, TestHttpReply::ok("{\"result\":0,\"data\":{\"url\":\"" + signedStore + "\"}}"));
    m_env.server().setReply(kCloudPointPath, TestHttpReply::ok("{\"code\":0,\"data\":{\"url\":\"" + signedStore + "\"}}"));
    // Uploads: the object store PUT goes to the signed address, the form
    // upload carries the access key in its own query.
    const bool storage = road == QLatin1String("upload") || type == CHttpFunNew::UploadPermanent
                         || type == CHttpFunNew::UploadToGroup;
    // Uploads that go to the store get the signed address itself. The others get a form address
    // without a query and the key KEY1 beside it, and it is the upload that builds the query from
    // that key.
    m_env.server().setReply(kUploadPath,
                            TestHttpReply::ok(storage ? "{\"code\":0,\"requestId\":\"req-1\",\"isVexor\":true,"
                                                        "\"authorization\":\"A\",\"date\":\"D\",\"url\":\"" + signedStore + "\"}"
                                                      : "{\"code\":0,\"requestId\":\"req-1\",\"qelAccessKeyId\":\"KEY1\","
                                                        "\"url\":\"" + m_env.server().url(kFormPath).toUtf8() + "\"}"));
    m_env.server().setReply(kFormPath, TestHttpReply::withStatus(404, "<html>no</html>"));

    Outcome out;
    if (road == QLatin1String("media")) {
        HttpRequestData request = type == CHttpFunNew::UploadPermanent || type == CHttpFunNew::UploadForPeer
                                          || type == CHttpFunNew::UploadToCloud || type == CHttpFunNew::UploadToGroup
                                      ? mediaUpload(type)
                                      : HttpRequestData();
        // mediaUpload() fills in the file path, so an empty one means that the type is a download
        // and that the request still has to be filled.
        if (request.strFilePath.isEmpty()) {
            request.strRequestId = QStringLiteral("rid-1");
            request.strFilePath = target();
            request.strFileName = QFileInfo(target()).fileName();
            request.strSessionId = QStringLiteral("job-1");
            request.strCloudUserId = QStringLiteral("cu");
            request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
        }
        out = runMedia(request);
    } else if (road == QLatin1String("upload")) {
        const QString path = m_env.path(QStringLiteral("send.txt"));
        QVERIFY(TestFileIo::write(path, "upload bytes"));
        UpLoadRequestData data;
        data.strFilePath = path;
        data.iFileSize = 12;
        data.strReceiver = QStringLiteral("bob");
        data.strSender = QStringLiteral("alice");
        COfflineFileUpload upload(QStringLiteral("U-1"));
        // Data and network manager have to be set before runTransfer(), because that starts the
        // request at once.
        upload.SetRequestData(data);
        upload.SetNetWorkAccessManager(m_env.manager());
        out = runTransfer(&upload);
    } else {
        CloudDownLoadRequestData data;
        data.strRequestId = QStringLiteral("R-1");
        data.strFileName = QFileInfo(target()).fileName();
        data.iFileSize = kFileSize;
        data.strFilePath = target();
        const int transferType =
            road == QLatin1String("offline") ? COfflineFileDownLoad::kRequestType : CCloudFileDownLoad::kRequestType;
        const auto transfer = m_env.makeDownload(transferType, QStringLiteral("T-1"), data);
        out = runTransfer(transfer.get());
    }

    QCOMPARE(out.results, 1);
    QVERIFY(!out.success);
    // A transfer that failed without a text would trivially show no query, so the search below
    // counts only together with this check.
    QVERIFY2(!out.error.isEmpty(), "a failure carries a text");
    const QString texts = out.error + QLatin1Char('\n') + everyText();
    for (const QString &secret : {DownloadTestEnv::kStoreSecret, QStringLiteral("KEY1"), QStringLiteral("req_params")})
        QVERIFY2(!texts.contains(secret), qPrintable(secret + QStringLiteral(" in ") + out.error));
}

// Through the requester of the media downloads: a 206 that stops short
// reports failure and leaves the file already there as it was.
void TestHostileReplies::shortMediaReplyKeepsTarget()
{
    const QByteArray earlier = "earlier file, 22 bytes";
    QVERIFY(TestFileIo::write(target(), earlier));
    serveStore(partial("bytes 0-999/1500", DownloadTestEnv::sampleContent(1000)));
    auto *download = new MediaFileDownload;
    // Argument 0 of this signal is the success flag and argument 4, read in the next test, is the
    // path of the file.
    QSignalSpy finished(download, &MediaFileDownload::singal_downloadFinished);
    download->startDownload(QStringLiteral("s1"), QStringLiteral("7"), MediaFileAudio, target(), QStringLiteral("f-1"));
    QVERIFY(finished.wait(DownloadTestEnv::kWaitMs));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().at(0).toBool(), false);
    // The 1000 bytes that did arrive must not have gone over the 22 bytes already there: a
    // download may replace the target only once it is complete.
    QCOMPARE(TestFileIo::read(target()), earlier);
}

void TestHostileReplies::mediaNameEndingInTmp()
{
    const QString name = m_env.path(QStringLiteral("voice.amr.tmp"));
    serveStore(TestHttpReply::ok("voice bytes"));
    auto *download = new MediaFileDownload;
    QSignalSpy finished(download, &MediaFileDownload::singal_downloadFinished);
    download->startDownload(QStringLiteral("s1"), QStringLiteral("7"), MediaFileAudio, name, QStringLiteral("f-2"));
    QVERIFY(finished.wait(DownloadTestEnv::kWaitMs));
    QCOMPARE(finished.first().at(0).toBool(), true);
    QCOMPARE(finished.first().at(4).toString(), name);
    QCOMPARE(TestFileIo::read(name), QByteArray("voice bytes"));
    QVERIFY(!QFile::exists(m_env.path(QStringLiteral("voice.amr"))));
    QVERIFY(!QFile::exists(name + ".tmp"));
    QVERIFY(!QFile::exists(name + ".tmp.cfg"));
}

// A resumed data file that held more than the file ends at the file's end.
void TestHostileReplies::resumedDataFileIsCut()
{
    const QByteArray content = DownloadTestEnv::sampleContent(kFileSize);
    // The file holds 5000 bytes, of which 1000 are good. The missing 500 go over the start of the
    // 4000 others, so 3500 old bytes would stay behind the end unless the file is cut to 1500.
    QVERIFY(TestFileIo::write(dataFile(), content.left(1000) + QByteArray(4000, 'o')));
    serveStore(TestHttpReply::ranged(content));

    const Outcome out = download(Media, 0, true, 1000);

    QVERIFY2(out.success, qPrintable(out.error));
    QCOMPARE(TestFileIo::read(dataFile()), content);
}

// The head judged is that of the reply a redirect leads to.
void TestHostileReplies::mediaGetFollowsRedirect()
{
    serveStore(TestHttpReply::redirect(302, m_env.server().url(QStringLiteral("/store/moved")).toUtf8()));
    m_env.server().setReply("/store/moved", TestHttpReply::ok("moved bytes"));

    const Outcome out = download(Media, 0);

    QVERIFY2(out.success, qPrintable(out.error));
    QCOMPARE(TestFileIo::read(dataFile()), QByteArray("moved bytes"));
}

void TestHostileReplies::mediaMonitorRecordOrder()
{
    serveStore(TestHttpReply::ok("media bytes"));
    QVERIFY(download(Media, 0).success);
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"req-1\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    m_env.server().setReply(kFormPath, TestHttpReply::withStatus(500));
    QVERIFY(!runMedia(mediaUpload(CHttpFunNew::UploadForPeer)).success);

    QStringList orders;
    for (const CMonitorCustomData &record : m_env.customMonitorRecords()) {
        // Other custom records may be written along the way; only the kinds that start with
        // QelFile are compared.
        if (!record.getSubKind().startsWith(QStringLiteral("QelFile")))
            continue;
        QStringList keys;
        for (const QString &entry : record.entries())
            keys << entry.section(QLatin1Char(':'), 0, 0);
        orders << record.getSubKind() + QLatin1Char('=') + keys.join(QLatin1Char(','));
    }
    // The order is compared exactly. BeginTime and FileSize stand the other way round in the two
    // kinds, and ErrorInfo comes last in the record of the upload, which failed with 500.
    QCOMPARE(orders, (QStringList{QStringLiteral("QelFileDown=TV,Url,BeginTime,FileSize,EndTime,Length,StatusCode"),
                                  QStringLiteral("QelFileUpload=TV,Url,FileSize,BeginTime,EndTime,Length,StatusCode,ErrorInfo")}));
}

// Runs the tests with an event loop but without a window system. The moc include below is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestHostileReplies)
#include "tst_hostilereplies.moc"
