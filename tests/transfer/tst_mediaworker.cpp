/*
 * Drives CHttpFunNew through whole transfers, with each service it talks to played by one local
 * server under its own path. A test scripts the replies, lets start() create a worker with signal
 * spies attached, and waits until the result has been signalled and the worker has deleted itself.
 * It then checks the result, the files on disk and the requests the server saw. Downloads go from
 * a first request to a GET at the store; uploads go from a ticket to the sending of the bytes and
 * then, for some types, to a follow-up request. Several tests are tables, and params() checks
 * request bodies without any traffic.
 */
#include "common/CUrlInfo.h"
#include "common/CommonFun.h"
#include "common/UrlTable.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MetaTypes.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/CTransferStallWatch.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// The media request worker against a local server that plays the file
// service, the object store and the follow-up services.
class TestMediaWorker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void params_data();
    void params();
    void missingIdIsRefusedAfterTheCall();
    void downloadIntoDataAndSideFile();
    void resumedDownloadAsksForTheRest();
    void firstReplyFailures_data();
    void firstReplyFailures();
    void serverAddressMustBeWebAddress();
    void downloadStatusIsJudged_data();
    void downloadStatusIsJudged();
    void lengthRequiredRetriesWithoutThumbnail();
    void objectDownloadOntoExistingTarget();
    void defaultHeadImageIsNeverWritten();
    void emptyTargetFails();
    void stalledDownloadFails();
    void cancelBeforeFirstReplyEndsSilently();
    void ticketWithoutUpload();
    void formUploadForPeer();
    void storageUploadWithCallback();
    void objectIdQuery_data();
    void objectIdQuery();
    void shareToGroup();
    void saveToCloud();
    void followUpWithoutAnswerEndsOnce_data();
    void followUpWithoutAnswerEndsOnce();
    void cutDownloadLeavesNoPartialFile_data();
    void cutDownloadLeavesNoPartialFile();

private:
    // A worker for the request; its results are recorded.
    CHttpFunNew *start(const HttpRequestData &request);
    bool waitForResult();
    // Gives the first result signalled, or a default-built one if there is none, so that a
    // comparison fails without reading an empty list.
    HttpResponseData result() const;
    // The default id "rid-1" is also what the tables expect in fileUrl for failures that hand the
    // request id back.
    static HttpRequestData download(int type, const QString &path, const QString &requestId = QStringLiteral("rid-1"));
    HttpRequestData upload(int type, const QByteArray &content);
    QList<TestHttpRequest> requestsTo(const QByteArray &path);
    // A download of type into target whose file the object store answers
    // with fileReply: one failure after gets GETs.
    void failDownload(int type, const QString &target, const TestHttpReply &fileReply, int gets);

    DownloadTestEnv m_env;
    // Holds the address file. As a member it keeps the temporary folder until the test object is
    // destroyed, since QTemporaryDir removes it then.
    QTemporaryDir m_urls;
    // Turns null when the worker is deleted, which is how waitForResult() knows that no further
    // signal can come.
    QPointer<CHttpFunNew> m_worker;
    // Both spies belong to the worker of the latest start() call and are replaced by the next one.
    std::unique_ptr<QSignalSpy> m_results;
    std::unique_ptr<QSignalSpy> m_progress;
};

namespace {

// These paths are used twice: to script the server's reply and, through requestsTo(), to find what
// was sent there.
const QByteArray kUploadPath = "/im/uploadFile.do";
const QByteArray kPutPath = "/store/put";
const QByteArray kFormPath = "/store/form";
const QByteArray kObjectIdPath = "/im/getObjectId.do";
const QByteArray kCallbackPath = "/im/vexorCallback.do";
const QByteArray kSharePath = "/share/up";
const QByteArray kCloudSavePath = "/cloud/save";
const QByteArray kCloudPointPath = "/cloud/point";

TestHttpReply locatedAt(const QString &address)
{
    return TestHttpReply::redirect(302, address.toUtf8());
}

} // namespace

void TestMediaWorker::initTestCase()
{
    MetaTypes::registerTransferTypes();
    // QSignalSpy keeps signal arguments as QVariant, so the type must be registered before
    // result() can read it back.
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    QVERIFY(m_env.setUp());
    QVERIFY(m_urls.isValid());
    // The address settings of the media services, all on the local server.
    auto line = [this](const char *key, const QByteArray &path) { return m_env.addressLine(key, path); };
    // Each section header has to stand before its own keys. The login address is redirected too,
    // because a download's first request carries the passport authorisation.
    const QByteArray content = "[ImFile]\n" + line("downloadPointUrl", DownloadTestEnv::kPointPath)
                               + line("uploadFileUrl", kUploadPath) + line("queryObjectIdUrl", kObjectIdPath)
                               + "[vexor]\n" + line("vexorCallbackUrl", kCallbackPath) + "[sharefileup]\n"
                               + line("theurl", kSharePath) + "[Cloud]\n" + line("saveofflinefiletopan", kCloudSavePath)
                               + line("downcloudfile", kCloudPointPath) + "[Passport]\n"
                               + line("loginurl", DownloadTestEnv::kLoginPath);
    QVERIFY(DownloadTestEnv::useAddresses(m_urls.filePath(QStringLiteral("allurl.ini")), content));
}

void TestMediaWorker::init()
{
    m_env.begin();
}

void TestMediaWorker::cleanup()
{
    m_results.reset();
    m_progress.reset();
    m_env.end();
    // This time-out is shared by all workers, so the 200 ms of stalledDownloadFails() would
    // otherwise carry over into the tests after it.
    CTransferStallWatch::setDefaultTimeoutMs(0);
}

CHttpFunNew *TestMediaWorker::start(const HttpRequestData &request)
{
    // Has no parent and is never deleted here: the worker removes itself when its transfer has
    // ended.
    auto *worker = new CHttpFunNew;
    m_worker = worker;
    // The spies are attached before the request is sent, so no early signal can be missed.
    m_results = std::make_unique<QSignalSpy>(worker, &CHttpFunNew::signal_httpRequestFinished);
    m_progress = std::make_unique<QSignalSpy>(worker, &CHttpFunNew::signal_httpProgress);
    worker->sendFirstRequest(request);
    return worker;
}

bool TestMediaWorker::waitForResult()
{
    // The worker is gone once it has reported: nothing can follow.
    return QTest::qWaitFor([this] { return !m_results->isEmpty() && m_worker.isNull(); }, DownloadTestEnv::kWaitMs);
}

HttpResponseData TestMediaWorker::result() const
{
    return m_results->isEmpty() ? HttpResponseData() : m_results->first().first().value<HttpResponseData>();
}

// Static, so that the table functions and failDownload() can share it without any fixture state.
HttpRequestData TestMediaWorker::download(int type, const QString &path, const QString &requestId)
{
    HttpRequestData request;
    request.strRequestId = requestId;
    request.strFilePath = path;
    request.strFileName = QFileInfo(path).fileName();
    // This is the job's id, which is returned in the result and is the one a cancel names. The
    // chat session "s1" below is a different field and is the one sent as sessionId.
    request.strSessionId = QStringLiteral("job-1");
    request.strChatSessionId = QStringLiteral("s1");
    request.strSequenceId = QStringLiteral("42");
    // The address is looked up by type, so the address file of initTestCase() must already be in
    // use.
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    return request;
}

// Writes a real file and fills in what each kind of upload needs: receiver for peer and group,
// folder and cloud user for the cloud. The space in the name makes percent-encoding visible in the
// bodies checked later.
HttpRequestData TestMediaWorker::upload(int type, const QByteArray &content)
{
    const QString path = m_env.path(QStringLiteral("send me.txt"));
    // QVERIFY leaves with a plain return, which a function with a return value does not allow. The
    // lambda takes that return, so a failed write is recorded but the function still goes on.
    [&] { QVERIFY(TestFileIo::write(path, content)); }();
    HttpRequestData request;
    request.strFilePath = path;
    request.strFileName = QStringLiteral("send me.txt");
    request.strFileSize = QString::number(content.size());
    request.strSessionId = QStringLiteral("job-up");
    request.strSender = QStringLiteral("alice@im.example.invalid");
    request.strReceiver = QStringLiteral("group-7");
    request.strMyUserId = QStringLiteral("alice");
    request.strFolderId = QStringLiteral("f9");
    request.strCloudUserId = QStringLiteral("cu");
    request.iTag = 3;
    request.setRequestType(type, CUrlInfo::requestTypeUrl(type));
    return request;
}

// Keeps the server's order, which lets a test tell a first attempt from its retries.
QList<TestHttpRequest> TestMediaWorker::requestsTo(const QByteArray &path)
{
    QList<TestHttpRequest> found;
    for (const TestHttpRequest &request : m_env.server().requests()) {
        if (request.path == path)
            found << request;
    }
    return found;
}

// The expected bodies list their parameters in alphabetical order, whatever the request type, and
// a request lacking a needed id gives an empty body.
void TestMediaWorker::params_data()
{
    QTest::addColumn<HttpRequestData>("request");
    QTest::addColumn<QString>("body");
    // Temporary files are named by the SHA-1 of the local name plus its suffix, so photo.jpg is
    // sent as the hash followed by ".jpg".
    const QString photoHash = CommonFun::getSha1Hex(QStringLiteral("photo.jpg"));

    // Blanks inside a request id are dropped, so "a b" goes out as "ab".
    HttpRequestData resume = download(CHttpFunNew::DownloadResume, "C:/in/photo.jpg", "a b");
    QTest::newRow("resume download") << resume
                                     << "fileName=" + photoHash + ".jpg&fileType=temporary&requestId=ab&sequence=42&sessionId=s1";
    // An object download keeps the readable name, percent-encoded, and sends the id as objectId
    // with the file type permanent.
    HttpRequestData object = download(CHttpFunNew::DownloadObject, "/x/a b.png", "o1");
    object.strFileName = QStringLiteral("a b.png");
    object.isThumbnail = true;
    QTest::newRow("object") << object << "fileName=a%20b.png&fileType=permanent&isThumbnail=true&objectId=o1";
    // A name without a suffix still gets the dot, so the sent name ends in "." after the hash.
    HttpRequestData byId = download(CHttpFunNew::DownloadByRequestId, "/x/noext", "r 2");
    QTest::newRow("by request id, no suffix")
        << byId
        << "fileName=" + CommonFun::getSha1Hex("noext") + ".&fileType=temporary&isThumbnail=false&requestId=r2&sequence=42&sessionId=s1";
    // For the cloud service the request id goes out as objectId, and no file name is sent.
    HttpRequestData cloud = download(CHttpFunNew::DownloadCloudFile, "/x/c.doc", "obj");
    cloud.strCloudUserId = QStringLiteral("cu1");
    QTest::newRow("cloud") << cloud << "objectId=obj&userId=cu1";
    HttpRequestData cloudBlank = cloud;
    // A user made only of blanks counts as none, and then the whole body is empty, not just the
    // userId part.
    cloudBlank.strCloudUserId = QStringLiteral("  ");
    QTest::newRow("cloud without user") << cloudBlank << "";
    QTest::newRow("blank request id") << download(CHttpFunNew::DownloadWithSideFile, "/x/p.png", "   ") << "";
    // Built by hand because an upload to a peer has no request id yet; the server gives one with
    // its ticket.
    HttpRequestData peer;
    peer.strFileName = QStringLiteral("f.txt");
    peer.strFilePath = QStringLiteral("/x/f.txt");
    peer.strFileSize = QStringLiteral("12");
    peer.strSender = QStringLiteral("alice@im.example.invalid");
    peer.strReceiver = QStringLiteral("bob");
    peer.setRequestType(CHttpFunNew::UploadForPeer, CUrlInfo::requestTypeUrl(CHttpFunNew::UploadForPeer));
    QTest::newRow("upload for peer")
        << peer << "fileName=" + CommonFun::getSha1Hex("f.txt") + ".txt&fileSize=12&fileType=temporary&receiver=bob&sender=alice";
}

void TestMediaWorker::params()
{
    QFETCH(HttpRequestData, request);
    QFETCH(QString, body);
    // This worker never sends anything, so it can live on the stack.
    CHttpFunNew worker;
    QCOMPARE(worker.buildRequestParams(request), body);
}

void TestMediaWorker::missingIdIsRefusedAfterTheCall()
{
    // An id of blanks only is as good as no id. The failure must come later through the event
    // loop, because a caller may connect or store things after the call returns.
    start(download(CHttpFunNew::DownloadResume, m_env.path("p.jpg"), "  "));
    QVERIFY(m_results->isEmpty()); // never inside the call that started it
    QVERIFY(waitForResult());
    QCOMPARE(result().strErrorMsg, QStringLiteral("error Parameter!"));
    // An empty path marks the failure, while the job id is still returned so that the receiver can
    // tell which transfer it was.
    QCOMPARE(result().strFilePath, QString());
    QCOMPARE(result().strSessionId, QStringLiteral("job-1"));
    QCOMPARE(m_env.server().requestCount(), 0);
}

void TestMediaWorker::downloadIntoDataAndSideFile()
{
    // 300000 bytes are meant to be more than one small read, so that writing and progress are
    // tested on a longer transfer.
    const QByteArray content = DownloadTestEnv::sampleContent(300000);
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok(content));
    const QString target = m_env.path(QStringLiteral("voice.amr"));

    QPointer<CHttpFunNew> worker = start(download(CHttpFunNew::DownloadResume, target));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    QCOMPARE(result().strFilePath, target);
    // A resumable download reports the final target but leaves its bytes in the ".tmp" file beside
    // it; the worker does not rename it.
    QCOMPARE(TestFileIo::read(target + ".tmp"), content);
    QSettings side(target + ".tmp.cfg", QSettings::IniFormat);
    // The side file records how much has arrived and for which target. Here the size must equal
    // the whole content, 300000.
    QCOMPARE(side.value("FileInfo/TransferedSize").toString(), QString::number(content.size()));
    QCOMPARE(side.value("FileInfo/file").toString(), target);
    QVERIFY(!m_progress->isEmpty());
    // Argument 1 of the progress signal is the number of bytes so far, and argument 2 is the
    // total.
    QCOMPARE(m_progress->last().at(1).toLongLong(), qlonglong(content.size()));
    // The first request carried the passport authorisation; the GET did not.
    QVERIFY(requestsTo(DownloadTestEnv::kPointPath).first().header("cookie").contains(DownloadTestEnv::kAuthId.toUtf8()));
    QTRY_VERIFY(worker.isNull());
}

void TestMediaWorker::resumedDownloadAsksForTheRest()
{
    const QByteArray content = DownloadTestEnv::sampleContent(5000);
    const QString target = m_env.path(QStringLiteral("v.mp4"));
    // The first 1000 of 5000 bytes are already on disk, as after an earlier transfer that broke
    // off.
    QVERIFY(TestFileIo::write(target + ".tmp", content.left(1000)));
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ranged(content));
    HttpRequestData request = download(CHttpFunNew::DownloadResume, target);
    // The caller has to set both: the flag asks for a resume, and the size becomes the start of
    // the range, 1000 giving "bytes=1000-".
    request.isResumeTransfer = true;
    request.iTransferedSize = 1000;

    start(request);
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    QCOMPARE(requestsTo(DownloadTestEnv::kStorePath).first().header("range"), QByteArray("bytes=1000-"));
    // The file equals the full content only if the rest was appended at byte 1000; starting over
    // or leaving a gap would show here.
    QCOMPARE(TestFileIo::read(target + ".tmp"), content);
    // Progress includes the bytes already on disk, so the first value is above 1000 and the last
    // total is 5000, not the 4000 still to come.
    QVERIFY(m_progress->first().at(1).toLongLong() > 1000);
    QCOMPARE(m_progress->last().at(2).toLongLong(), qlonglong(content.size()));
}

// The httpCode column is not always an HTTP status: it can also be the server's own "code", or -1
// when that code is not usable.
void TestMediaWorker::firstReplyFailures_data()
{
    QTest::addColumn<int>("reply"); // index into firstReplies()
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("httpCode");
    QTest::addColumn<QString>("errorStart");
    QTest::addColumn<QString>("fileUrl");
    QTest::newRow("login expired") << 0 << int(CHttpFunNew::DownloadResume) << "480" << "login expired" << "";
    // An empty errorStart fits any text, so for such rows only the presence of an error text is
    // checked.
    QTest::newRow("refused") << 1 << int(CHttpFunNew::DownloadResume) << "490" << "" << "";
    // The body says code 0, yet the return tag "x_f" does not end in s and makes it a failure. The
    // text is built from the return message, and a download by request id hands its id back in
    // fileUrl.
    QTest::newRow("return tag not s") << 2 << int(CHttpFunNew::DownloadByRequestId) << "200" << ";no" << "rid-1";
    QTest::newRow("server code") << 3 << int(CHttpFunNew::DownloadResume) << "17" << "17" << "";
    // A reply that succeeds but names no address is reported as 404, although the server answered
    // 200.
    QTest::newRow("no location") << 4 << int(CHttpFunNew::DownloadObject) << "404" << "Null Url" << "";
    // The status is 200 but the connection ends inside the body, so the status alone must not
    // count as success.
    QTest::newRow("cut short") << 5 << int(CHttpFunNew::DownloadResume) << "200" << "" << "";
    QTest::newRow("code as text") << 6 << int(CHttpFunNew::DownloadResume) << "-1" << "-1" << "";
    QTest::newRow("code beyond int") << 7 << int(CHttpFunNew::DownloadResume) << "-1" << "-1" << "";
}

void TestMediaWorker::firstReplyFailures()
{
    QFETCH(int, reply);
    QFETCH(int, type);
    QFETCH(QString, httpCode);
    QFETCH(QString, errorStart);
    QFETCH(QString, fileUrl);
    TestHttpReply cut = TestHttpReply::ok(R"({"code":0,"data":{}})");
    // Only the first four bytes, {"co, are sent of a body that would otherwise say code 0.
    cut.cutAfter = 4;
    // A "code" that gives no int is a failure, even beside a "Location".
    TestHttpReply textCode = locatedAt(m_env.storeUrl());
    textCode.body = R"({"code":"5"})";
    TestHttpReply bigCode = locatedAt(m_env.storeUrl());
    // The number is 2 to the power of 32. Cut down to 32 bits it would become 0 and look like
    // success, so it has to give -1 instead.
    bigCode.body = R"({"code":4294967296})";
    // The order must match the reply index in the table above, so a new reply belongs at the end.
    const QList<TestHttpReply> replies = {
        TestHttpReply::withStatus(480),
        TestHttpReply::withStatus(490).header("TVRetMsg", "busy"),
        TestHttpReply::ok(R"({"code":0})").header("TVRetCode", "x_f").header("TVRetMsg", "no"),
        TestHttpReply::ok(R"({"code":17})"),
        TestHttpReply::ok(),
        cut,
        textCode,
        bigCode,
    };
    m_env.server().setReply(DownloadTestEnv::kPointPath, replies.at(reply));
    const QString target = m_env.path(QStringLiteral("f.bin"));

    start(download(type, target));
    QVERIFY(waitForResult());

    QCOMPARE(m_results->count(), 1);
    QCOMPARE(result().strHttpCode, httpCode);
    QVERIFY2(!result().strErrorMsg.isEmpty(), "a failure carries a text");
    // The text may stand anywhere in the message. As an empty one always matches, the check before
    // this line is what makes sure there is a message at all.
    QVERIFY2(result().strErrorMsg.contains(errorStart), qPrintable(result().strErrorMsg));
    QCOMPARE(result().fileUrl, fileUrl);
    // When the first reply fails, the store is not contacted, even in the rows whose reply names
    // its address.
    QCOMPARE(requestsTo(DownloadTestEnv::kStorePath).size(), 0);
    QVERIFY(!QFile::exists(target));
}

void TestMediaWorker::serverAddressMustBeWebAddress()
{
    const QString secret = m_env.path(QStringLiteral("secret.txt"));
    QVERIFY(TestFileIo::write(secret, "do not copy"));
    // Qt's network classes can also open file: addresses, so following this redirect would copy a
    // local file to the target. It has to end as a failure with no target written.
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(QUrl::fromLocalFile(secret).toString()));
    const QString target = m_env.path(QStringLiteral("copy.txt"));

    start(download(CHttpFunNew::DownloadByRequestId, target));
    QVERIFY(waitForResult());

    QVERIFY(!result().strErrorMsg.isEmpty());
    QVERIFY(!QFile::exists(target));
}

// It returns nothing, and its checks end only this function. A caller must therefore ask
// QTest::currentTestFailed() before it goes on.
void TestMediaWorker::failDownload(int type, const QString &target, const TestHttpReply &fileReply, int gets)
{
    // The cloud service names the file's address in its JSON body, where the other types get a
    // redirect.
    if (type == CHttpFunNew::DownloadCloudFile)
        m_env.server().setReply(kCloudPointPath,
                                TestHttpReply::ok("{\"code\":0,\"data\":{\"url\":\"" + m_env.storeUrl().toUtf8() + "\"}}"));
    else
        m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, fileReply);
    HttpRequestData request = download(type, target);
    // Needed by the cloud type, since a blank user would give an empty request body and no GET.
    request.strCloudUserId = QStringLiteral("cu");

    start(request);
    QVERIFY(waitForResult());

    QCOMPARE(m_results->count(), 1);
    QVERIFY(!result().strErrorMsg.isEmpty());
    // The number includes the first attempt, so 3 means two retries.
    QCOMPARE(requestsTo(DownloadTestEnv::kStorePath).size(), gets);
}

// Only a 500 is retried, and only for downloads by request id, by object and with a side file. In
// those rows the request id comes back in fileUrl, while the rows with a single GET leave it
// empty.
void TestMediaWorker::downloadStatusIsJudged_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("gets");
    QTest::addColumn<QString>("fileUrl");
    QTest::newRow("404 is not retried") << int(CHttpFunNew::DownloadWithSideFile) << 404 << 1 << "";
    QTest::newRow("500 retried twice") << int(CHttpFunNew::DownloadByRequestId) << 500 << 3 << "rid-1";
    QTest::newRow("500 of an object download retried") << int(CHttpFunNew::DownloadObject) << 500 << 3 << "rid-1";
    QTest::newRow("500 of a side-file download retried") << int(CHttpFunNew::DownloadWithSideFile) << 500 << 3
                                                         << "rid-1";
    QTest::newRow("404 of an object download") << int(CHttpFunNew::DownloadObject) << 404 << 1 << "";
    QTest::newRow("500 of a resumable download") << int(CHttpFunNew::DownloadResume) << 500 << 1 << "";
    QTest::newRow("cloud file 403") << int(CHttpFunNew::DownloadCloudFile) << 403 << 1 << "";
}

void TestMediaWorker::downloadStatusIsJudged()
{
    QFETCH(int, type);
    QFETCH(int, status);
    QFETCH(int, gets);
    QFETCH(QString, fileUrl);
    const QString target = m_env.path(QStringLiteral("t.png"));
    failDownload(type, target, TestHttpReply::withStatus(status, "<html>error page</html>"), gets);
    // A failed check inside failDownload() only returned from there, so the checks below would run
    // on a result that may not exist.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result().fileUrl, fileUrl);
    // An error page is never written as the file.
    QVERIFY(!TestFileIo::read(target).contains("error page"));
    QVERIFY(!TestFileIo::read(target + ".tmp").contains("error page"));
}

void TestMediaWorker::lengthRequiredRetriesWithoutThumbnail()
{
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    // The store answers 411 each time, so the test sees all the attempts and then the final
    // failure.
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::withStatus(411));
    HttpRequestData request = download(CHttpFunNew::DownloadByRequestId, m_env.path("thumb.png"), "rid-9");
    request.isThumbnail = true;

    start(request);
    QVERIFY(waitForResult());

    const QList<TestHttpRequest> firsts = requestsTo(DownloadTestEnv::kPointPath);
    // Here the retry starts again at the first request and not at the GET, because the parameters
    // change: one attempt and two retries make three.
    QCOMPARE(firsts.size(), 3);
    QVERIFY(firsts.at(0).body.contains("isThumbnail=true"));
    QVERIFY(firsts.at(1).body.contains("isThumbnail=false"));
    // The retry also takes its file name from the request id, the hash of "rid-9", and no longer
    // from thumb.png.
    QVERIFY(firsts.at(1).body.startsWith("fileName=" + CommonFun::getSha1Hex("rid-9").toUtf8()));
    QCOMPARE(result().fileUrl, QStringLiteral("rid-9"));
}

void TestMediaWorker::objectDownloadOntoExistingTarget()
{
    const QString target = m_env.path(QStringLiteral("head.png"));
    // A file that is already there must neither turn the download into an error nor leave the
    // ".tmp" file behind.
    QVERIFY(TestFileIo::write(target, "old"));
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok("new"));

    start(download(CHttpFunNew::DownloadObject, target));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    QCOMPARE(result().strFilePath, target);
    QVERIFY(!QFile::exists(target + ".tmp"));
}

void TestMediaWorker::defaultHeadImageIsNeverWritten()
{
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    // This path stands for the shared default picture, so using it as a target must fail before
    // any GET is sent.
    start(download(CHttpFunNew::DownloadObject, CHttpFunNew::kDefaultHeadImage));
    QVERIFY(waitForResult());
    QCOMPARE(result().strErrorMsg, QStringLiteral("下载路径读取失败!"));
    QCOMPARE(requestsTo(DownloadTestEnv::kStorePath).size(), 0);
}

void TestMediaWorker::emptyTargetFails()
{
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok("x"));
    // An empty target ends with the same error text as the default picture. The last check is for
    // a bare ".tmp" in the current directory, which is what an empty path plus the suffix would
    // name.
    start(download(CHttpFunNew::DownloadResume, QString()));
    QVERIFY(waitForResult());
    QCOMPARE(result().strErrorMsg, QStringLiteral("下载路径读取失败!"));
    QVERIFY(!QFile::exists(QStringLiteral(".tmp")));
}

void TestMediaWorker::stalledDownloadFails()
{
    // Set before start(), so that the worker's watch begins with the short time.
    CTransferStallWatch::setDefaultTimeoutMs(200);
    TestHttpReply slow = TestHttpReply::ok(DownloadTestEnv::sampleContent(4000));
    // The server sends 100 of 4000 bytes and then goes quiet without closing, so the transfer gets
    // neither an end nor a network error and the stall watch has to end it.
    slow.pauseAfter = 100;
    m_env.server().setReply(DownloadTestEnv::kPointPath, locatedAt(m_env.storeUrl()));
    m_env.server().setReply(DownloadTestEnv::kStorePath, slow);

    start(download(CHttpFunNew::DownloadResume, m_env.path("slow.bin")));
    QVERIFY(waitForResult());

    QCOMPARE(m_results->count(), 1);
    QVERIFY2(result().strErrorMsg.contains("stalled"), qPrintable(result().strErrorMsg));
}

void TestMediaWorker::cancelBeforeFirstReplyEndsSilently()
{
    TestHttpReply held = locatedAt(m_env.storeUrl());
    held.hold = true;
    m_env.server().setReply(DownloadTestEnv::kPointPath, held);
    QPointer<CHttpFunNew> worker = start(download(CHttpFunNew::DownloadResume, m_env.path("c.bin")));
    // Waits until the first request has reached the server, so that the cancel hits a transfer
    // under way and not one that has yet to begin.
    QTRY_COMPARE(m_env.server().heldCount(), 1);

    worker->slot_CancelFileTransfer(QStringLiteral("another job"));
    // A cancel is matched by job id, and "job-1" is the strSessionId that download() sets.
    worker->slot_CancelFileTransfer(QStringLiteral("job-1"));
    m_env.server().releaseHeld();

    // waitForResult() would run into its time limit here, as a cancelled transfer signals no
    // result. The end shows only in the worker's deletion.
    QTRY_VERIFY(worker.isNull());
    QVERIFY(m_results->isEmpty());
    QCOMPARE(requestsTo(DownloadTestEnv::kStorePath).size(), 0);
}

// With needUpload false the server wants no bytes, so the ticket's fileId is already the result.
void TestMediaWorker::ticketWithoutUpload()
{
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(R"({"code":0,"data":{"needUpload":false,"fileId":"f1"}})"));
    start(upload(CHttpFunNew::UploadForPeer, "hello"));
    QVERIFY(waitForResult());
    QCOMPARE(m_progress->count(), 1);
    // The single progress signal carries 100 for a file of 5 bytes, so in this case it is not a
    // byte count.
    QCOMPARE(m_progress->first().at(1).toLongLong(), 100);
    QCOMPARE(result().fileId, QStringLiteral("f1"));
    // The tag set in upload() comes back unchanged, so a caller can match the result to its
    // request.
    QCOMPARE(result().iTag, 3);
    QCOMPARE(requestsTo(kFormPath).size(), 0);
}

void TestMediaWorker::formUploadForPeer()
{
    // Without isVexor in the ticket the bytes go out as a form POST to the ticket's url.
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"req-7\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8()
                              + "\",\"qelAccessKeyId\":\"K\",\"callbackuri\":\"cb\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    // The reply's body is not JSON and must not matter: for a form upload to a peer the success is
    // enough.
    m_env.server().setReply(kFormPath, TestHttpReply::ok("ignored"));

    start(upload(CHttpFunNew::UploadForPeer, "hello world"));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    // The form reply gives no id, so the ticket's request id serves as the file id. The size "11"
    // is the length of "hello world".
    QCOMPARE(result().fileId, QStringLiteral("req-7"));
    QCOMPARE(result().strFileSize, QStringLiteral("11"));
    const TestHttpRequest form = requestsTo(kFormPath).first();
    QCOMPARE(form.method, QByteArray("POST"));
    // The parameters travel in the address as name*value pairs joined by commas. Request id, key
    // id and callback come from the ticket, the user from the request, and the ticket's
    // "callbackuri" is sent as "callbackUri".
    QVERIFY2(form.target.contains("req_params=requestId*req-7,qelAccessKeyId*K,userId*alice,policy*public-read,callbackUri*cb"),
             form.target.constData());
    // The part is named with the storage name, not the local name.
    QVERIFY(form.body.contains("filename=\"" + CommonFun::getSha1Hex("send me.txt").toUtf8() + ".txt\""));
    QVERIFY(form.body.contains("hello world"));
}

void TestMediaWorker::storageUploadWithCallback()
{
    // isVexor selects the other way to upload: a PUT that carries the ticket's authorization as a
    // header.
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"req-8\",\"isVexor\":true,\"authorization\":\"AUTH\","
                              "\"date\":\"D\",\"url\":\""
                              + m_env.server().url(kPutPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    // The store's "Key" becomes the file id. It holds a blank and a slash, so the test can see
    // where it is encoded.
    m_env.server().setReply(kPutPath, TestHttpReply::ok(R"({"Key":"k 1/x"})"));
    m_env.server().setReply(kCallbackPath, TestHttpReply::ok(R"({"code":0})"));

    start(upload(CHttpFunNew::UploadPermanent, "bytes"));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    QCOMPARE(result().fileId, QStringLiteral("k 1/x"));
    const TestHttpRequest put = requestsTo(kPutPath).first();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.header("authorization"), QByteArray("AUTH"));
    // In the callback body the key is percent-encoded, "k 1/x" becoming k%201%2Fx, while the
    // result keeps it as it was. The size 5 is the length of "bytes".
    QCOMPARE(requestsTo(kCallbackPath).first().body,
             QByteArray("requestId=req-8&fileType=permanent&objectId=k%201%2Fx&fileSize=5"));
    // The store has already named the object, so no separate query for its id is made.
    QCOMPARE(requestsTo(kObjectIdPath).size(), 0);
}

// The body column is the query's reply. A reply that is not JSON ends with neither an id nor an
// error text, so an empty error does not prove that an id was found.
void TestMediaWorker::objectIdQuery_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QString>("error");
    QTest::newRow("found") << 200 << QByteArray(R"({"code":0,"objectId":"obj-1"})") << "obj-1" << "";
    QTest::newRow("not json") << 200 << QByteArray("<html/>") << "" << "";
    QTest::newRow("server code") << 200 << QByteArray(R"({"code":5})") << "" << "Server Error,code:5";
    // A "code" given as text is not read as the number 0 but counts as -1, and so as a failure.
    QTest::newRow("code of wrong kind") << 200 << QByteArray(R"({"code":"0"})") << "" << "Server Error,code:-1";
    QTest::newRow("login expired") << 480 << QByteArray() << "" << "login expired";
}

void TestMediaWorker::objectIdQuery()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, fileId);
    QFETCH(QString, error);
    const TestHttpReply reply = TestHttpReply::withStatus(status, body);
    // A permanent upload by form gets no object key from the store, so the worker has to ask for
    // it by request id afterwards.
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"r&+1\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    m_env.server().setReply(kFormPath, TestHttpReply::ok());
    m_env.server().setReply(kObjectIdPath, reply);

    start(upload(CHttpFunNew::UploadPermanent, "abc"));
    QVERIFY(waitForResult());

    QCOMPARE(m_results->count(), 1);
    // The request id stands in the query body just as the ticket gave it, without
    // percent-encoding.
    QCOMPARE(requestsTo(kObjectIdPath).first().body, QByteArray("requestId=r&+1"));
    QCOMPARE(result().fileId, fileId);
    QCOMPARE(result().strErrorMsg, error);
}

void TestMediaWorker::shareToGroup()
{
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"req-9\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    m_env.server().setReply(kFormPath, TestHttpReply::ok());
    // The share service has to agree twice, with code 0 in the body and a return tag that ends in
    // s.
    m_env.server().setReply(kSharePath, TestHttpReply::ok(R"({"code":0,"fileId":"sf-1"})").header("TVRetCode", "a_s"));

    start(upload(CHttpFunNew::UploadToGroup, "abc"));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    // Two ids come back: the ticket's request id as the file id, and the share service's own id as
    // shareFileId.
    QCOMPARE(result().fileId, QStringLiteral("req-9"));
    QCOMPARE(result().shareFileId, QStringLiteral("sf-1"));
    // The group is the request's receiver, and the name is the local one, percent-encoded, not the
    // hashed storage name.
    QCOMPARE(requestsTo(kSharePath).first().body,
             QByteArray("fileName=send%20me.txt&fileSize=3&groupId=group-7&requestId=req-9"));
}

void TestMediaWorker::saveToCloud()
{
    const QByteArray ticket = "{\"code\":0,\"requestId\":\"req-10\",\"url\":\"" + m_env.server().url(kFormPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    m_env.server().setReply(kFormPath, TestHttpReply::ok());
    m_env.server().setReply(kCloudSavePath, TestHttpReply::ok(R"({"code":0})"));

    start(upload(CHttpFunNew::UploadToCloud, "abcd"));
    QVERIFY(waitForResult());

    QCOMPARE(result().strErrorMsg, QString());
    QCOMPARE(result().fileId, QStringLiteral("req-10"));
    // The size comes back as text, "4" for the four bytes of "abcd".
    QCOMPARE(result().strFileSize, QStringLiteral("4"));
    // Unlike the share, this body uses the folder and the cloud user of the request and sends no
    // size.
    QCOMPARE(requestsTo(kCloudSavePath).first().body,
             QByteArray("folderId=f9&userId=cu&requestId=req-10&fileName=send%20me.txt"));
}

// The silent column is the path whose answer is held back, and storage picks the PUT way instead
// of the form. ownTimer says which of the two time-outs is shortened.
void TestMediaWorker::followUpWithoutAnswerEndsOnce_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("storage");
    QTest::addColumn<QByteArray>("silent");
    QTest::addColumn<bool>("ownTimer");
    // The object-id query and the share have a timer of their own; every
    // follow-up also ends at its session's own time-out.
    QTest::newRow("object-id query, its timer") << int(CHttpFunNew::UploadPermanent) << false << kObjectIdPath << true;
    QTest::newRow("object-id query, session") << int(CHttpFunNew::UploadPermanent) << false << kObjectIdPath << false;
    QTest::newRow("share, its timer") << int(CHttpFunNew::UploadToGroup) << false << kSharePath << true;
    QTest::newRow("share, session") << int(CHttpFunNew::UploadToGroup) << false << kSharePath << false;
    QTest::newRow("storage callback, session") << int(CHttpFunNew::UploadPermanent) << true << kCallbackPath << false;
    QTest::newRow("save to cloud, session") << int(CHttpFunNew::UploadToCloud) << false << kCloudSavePath << false;
}

// A follow-up the server never answers still ends the upload with exactly
// one failure, at its timer or at its session's time-out.
void TestMediaWorker::followUpWithoutAnswerEndsOnce()
{
    QFETCH(int, type);
    QFETCH(bool, storage);
    QFETCH(QByteArray, silent);
    QFETCH(bool, ownTimer);
    // The ticket decides the way: with isVexor the bytes go to the PUT path and the callback
    // follows, otherwise they go to the form path.
    const QByteArray ticket = storage ? "{\"code\":0,\"requestId\":\"req-t\",\"isVexor\":true,\"authorization\":\"A\","
                                        "\"date\":\"D\",\"url\":\""
                                            + m_env.server().url(kPutPath).toUtf8() + "\"}"
                                      : "{\"code\":0,\"requestId\":\"req-t\",\"url\":\""
                                            + m_env.server().url(kFormPath).toUtf8() + "\"}";
    m_env.server().setReply(kUploadPath, TestHttpReply::ok(ticket));
    // Replies for both ways are set in each row, and the ticket's url decides which one is used.
    m_env.server().setReply(kPutPath, TestHttpReply::ok(R"({"Key":"k-1"})"));
    m_env.server().setReply(kFormPath, TestHttpReply::ok());
    m_env.server().setReply(silent, TestHttpReply::held());

    QPointer<CHttpFunNew> worker = start(upload(type, "abc"));
    // Setting the time-out after start() is early enough, because the follow-up begins only after
    // the ticket and the upload have been answered in the event loop. Only one of the two is
    // shortened, so each row tests one way to end.
    if (ownTimer)
        worker->setFollowUpTimeoutMs(150);
    else
        worker->setFollowUpSessionTimeoutMs(150);
    QVERIFY(waitForResult());

    QCOMPARE(m_results->count(), 1);
    QCOMPARE(requestsTo(silent).size(), 1);
    QVERIFY(!result().strErrorMsg.isEmpty());
    // The bytes did arrive, but without the follow-up the upload counts as failed, so neither id
    // may be handed out.
    QVERIFY(result().fileId.isEmpty());
    QVERIFY(result().shareFileId.isEmpty());
    // A late answer finds nobody.
    m_env.server().releaseHeld();
    // The round trip gives the released answer time to come through. Without it the second count
    // could be taken before a late result had any chance to appear.
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    QCOMPARE(m_results->count(), 1);
}

// The two rows differ in retries: by request id there are three GETs, each cut short, and for the
// cloud file just one.
void TestMediaWorker::cutDownloadLeavesNoPartialFile_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("gets");
    QTest::newRow("by request id, retried") << int(CHttpFunNew::DownloadByRequestId) << 3;
    QTest::newRow("cloud file") << int(CHttpFunNew::DownloadCloudFile) << 1;
}

// A download that does not resume and breaks off after some bytes keeps no
// partial file at its target.
void TestMediaWorker::cutDownloadLeavesNoPartialFile()
{
    QFETCH(int, type);
    QFETCH(int, gets);
    TestHttpReply cut = TestHttpReply::ok(DownloadTestEnv::sampleContent(4000));
    // The reply has status 200 but ends after 1000 of 4000 bytes, so the failure can be seen only
    // from the bytes that did not come.
    cut.cutAfter = 1000;
    const QString target = m_env.path(QStringLiteral("part.bin"));
    failDownload(type, target, cut, gets);
    if (QTest::currentTestFailed())
        return;
    // The target and its ".tmp" are both checked, as a partial file under either name could later
    // be taken for a finished or resumable one.
    QVERIFY(!QFile::exists(target));
    QVERIFY(!QFile::exists(target + ".tmp"));
}

// QTEST_MAIN defines a main() of its own, so these tests have to be built as a program separate
// from other test classes that use it.
QTEST_MAIN(TestMediaWorker)
#include "tst_mediaworker.moc"
