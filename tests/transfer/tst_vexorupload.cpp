/*
 * Runs an uploader object against a local HTTP server and checks both the requests it sends and
 * the one result it signals. An upload goes from a ticket request to PUTs at the store address
 * named in the ticket, then to a callback. Files at or above a small threshold, whose ticket has
 * an upload id, go up in numbered parts with a completion request before the callback. A test
 * first sets the server's replies, then builds an uploader, attaches spies, starts it and reads
 * the outcome as one string. The order matters, because a result can be signalled before the
 * starting call returns. Server, access manager and address table are shared by the tests, so
 * per-test state is cleared around each of them.
 */
#include "common/CommonData.h"
#include "common/UrlTable.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "MonitorLog/CMonitorLogger.h"
#include "platform/PlatformSettings.h"
#include "transfer/CHttpSession.h"
#include "transfer/CHttpVexorUploadFileBase.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CTransferStallWatch.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Upper bound for a wait, not a delay: waits end as soon as their condition holds. It has to stay
// well above the 200 ms and 300 ms time-outs that some tests set, or the test would give up before
// the uploader does.
constexpr int kWaitMs = 5000;
// Small multipart limits so that test files stay small.
constexpr qint64 kTestThreshold = 1000;
// With these limits a 999-byte file goes up in one PUT, while a 1000-byte file is already cut into
// parts of 400, 400 and 200 bytes. Sizes and part counts in the tests below depend on both
// numbers.
constexpr qint64 kTestPartSize = 400;

// These are paths without a query. Part PUTs add a query to the store path and are still found
// under it, since requestsTo() compares the path alone.
const QByteArray kTicketPath = "/ticket";
const QByteArray kStorePath = "/store";
const QByteArray kImCallbackPath = "/im/callback";
const QByteArray kCloudCallbackPath = "/cloud/callback";

// Both pointers refer to string literals, so the table needs no ownership and stays valid for the
// whole run.
struct ServicePaths
{
    const char *key;
    const char *path;
};

// allurl.ini keys of the file service requests, each pointed at the test
// server.
const ServicePaths kServicePaths[] = {
    {"vexor/vexorCallbackUrl", "/im/callback"},
    {"CloudVexor/cloudVexorCallback", "/cloud/callback"},
    {"ImFile/completeUploadMultiFileUrl", "/im/complete"},
    {"CloudFile/completeUploadMultiFileUrl", "/cloud/complete"},
    {"ImFile/abortUploadMultiFileUrl", "/im/abort"},
    {"CloudFile/abortUploadMultiFileUrl", "/cloud/abort"},
    {"ImFile/updateUploadMultiFileAuthUrl", "/im/sign"},
    {"CloudFile/updateUploadMultiFileAuthUrl", "/cloud/sign"},
    // Monitor uploads, should the monitor send any, stay on this machine.
    {"logupload/monitorCrash", "/monitor/crash"},
    {"logupload/motitorCustom", "/monitor/custom"},
    {"logupload/monitorPerf", "/monitor/perf"},
    {"logupload/monitorSmapling", "/monitor/sampling"},
};

// Repeats the alphabet every 26 bytes. As 400 is not a multiple of 26, neighbouring parts begin
// with different letters: offset 0 gives 'a', 400 gives 'k' (400 % 26 = 10) and 800 gives 'u' (800
// % 26 = 20). A part read from the wrong offset therefore fails the content checks.
QByteArray filled(qint64 size)
{
    QByteArray data;
    data.reserve(int(size));
    for (qint64 i = 0; i < size; ++i)
        data.append(char('a' + i % 26));
    return data;
}

// Takes the largest byte count from argument 1 of the progress signal. Starting at -1 keeps "no
// report at all" apart from a report of 0 bytes.
qint64 maxDone(const QSignalSpy &progress)
{
    qint64 done = -1;
    for (const QList<QVariant> &args : progress)
        done = qMax(done, args.at(1).toLongLong());
    return done;
}

} // namespace

// Qt Test runs the private slots in turn, with init() before and cleanup() after each test row,
// and takes the rows from the slot of the same name ending in _data. The uploaders are mostly
// locals of a test, so they are gone before cleanup() takes the context away.
class TestVexorUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void wholeFileUpload_data();
    void wholeFileUpload();
    void wholeFileOutcomes_data();
    void wholeFileOutcomes();
    void callbackLoginExpiredEndsWithOneFailure();
    void setUpFailures_data();
    void setUpFailures();

    void multipartUpload_data();
    void multipartUpload();
    void partRenewal();
    void partRenewalRefused_data();
    void partRenewalRefused();
    void partRenewalsBounded();
    void partFailureEndsUpload();
    void completionWithoutObjectId();
    void cancelInFlight_data();
    void cancelInFlight();
    void sessionTimeOuts_data();
    void sessionTimeOuts();
    void vanishedFileFailsPartRead();
    void monitorRecordsOfParts();

    void stalledPutFails_data();
    void stalledPutFails();
    void lastProgressIsNotZero();
    void ticketOfWrongKindLogsNoSecret();
    void expiredLoginFlagEndsUpload_data();
    void expiredLoginFlagEndsUpload();
    void cancelledPartsKeepUploaderForAbort();
    void onePartInMemoryAtATime();

private:
    // Helpers shared by the tests. A failing QVERIFY or QCOMPARE only returns from the function it
    // stands in, so the helpers hand back values or readable text and leave the checking to the
    // test slots.
    QString writeFile(qint64 size);
    std::unique_ptr<CHttpVexorUploadFileBase> uploader(const QString &file, int selector);
    QByteArray imTicket(const QByteArray &uploadId = QByteArray()) const;
    QList<TestHttpRequest> requestsTo(const QByteArray &path) const;
    // Waits for the one result: "bSuccess|strHttpCode|strErrorMsg".
    QString outcome(QSignalSpy &spy);
    void start(CHttpVexorUploadFileBase *up, const QString &content = QString());

    // Holds the settings and address files for the whole run, unlike m_dir, which is replaced for
    // each test row.
    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    QNetworkAccessManager m_manager;
    // The context's log file lies in this directory. The context is declared after it and so is
    // destroyed first, and cleanup() also drops the context before init() replaces the directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
};

// Prepares what the tests share. The server has to be running before the address table is written,
// because the stored values are built from the server's own address.
void TestVexorUpload::initTestCase()
{
    // Moves the standard locations to test directories, so that the run does not touch the user's
    // own data. It comes first so that later set-up already sees those locations.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_server.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QSettings settings(urlFile, QSettings::IniFormat);
    for (const ServicePaths &entry : kServicePaths)
        settings.setValue(QLatin1String(entry.key), m_server.url(QLatin1String(entry.path)));
    // QSettings may hold changes back in memory. Without this the address table could read the
    // file below before the entries are in it.
    settings.sync();
    UrlTable::instance()->reopen(urlFile);
}

// Gives each test row an empty directory, a new context and a server without history. The request
// list must be empty because tests compare exact counts, and leftover replies would answer the
// wrong test.
void TestVexorUpload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_context->installPassport(QStringLiteral("auth-1"));
    m_server.clearRequests();
    m_server.clearReplies();
}

// Lets requests still held by the server finish and delivers pending posted events while the
// context still exists. Resetting the context first would let late events run without it.
void TestVexorUpload::cleanup()
{
    m_server.releaseHeld();
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    m_context.reset();
}

// Uses one fixed name per test directory, so a second call in the same test overwrites the first
// file. The QFile closes on return, which puts the bytes on disk before an uploader opens the
// path.
QString TestVexorUpload::writeFile(qint64 size)
{
    const QString path = m_dir->filePath(QStringLiteral("upload.bin"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(filled(size));
    return path;
}

// Builds an uploader with the settings common to the tests; the caller owns it and may still
// change it before start(). The name it is given, ABCDEF.bin, differs from the name on disk,
// upload.bin, so the filename checks show which of the two is sent. The id sess-1 is what
// outcome() expects back.
std::unique_ptr<CHttpVexorUploadFileBase> TestVexorUpload::uploader(const QString &file, int selector)
{
    auto up = std::make_unique<CHttpVexorUploadFileBase>(QStringLiteral("sess-1"));
    up->SetNetWorkAccessManager(&m_manager);
    up->SetFileInfo(file, QStringLiteral("ABCDEF.bin"));
    up->SetCloudUpload(selector);
    up->setMultipartLimits(kTestThreshold, kTestPartSize);
    return up;
}

// Builds the reply to an IM ticket request. An empty upload id leaves out the members needed for
// parts, which leads to one PUT whatever the file size. The signature contains '+' and '/' so that
// a test can see whether they reach the part address unescaped.
QByteArray TestVexorUpload::imTicket(const QByteArray &uploadId) const
{
    QByteArray ticket = "{\"code\":0,\"requestId\":\"R1\",\"url\":\"" + m_server.url(QString::fromLatin1(kStorePath)).toLatin1()
                        + "\",\"authorization\":\"AUTH\",\"date\":\"DATE\"";
    if (!uploadId.isEmpty())
        ticket += ",\"uploadId\":\"" + uploadId + "\",\"signature\":\"S+1/x\",\"expires\":\"E1\",\"accessid\":\"K1\"";
    return ticket + "}";
}

// Returns copies in the order the server lists them, so the index of a part PUT is also its place
// in the sequence.
QList<TestHttpRequest> TestVexorUpload::requestsTo(const QByteArray &path) const
{
    QList<TestHttpRequest> found;
    for (const TestHttpRequest &request : m_server.requests())
        if (request.path == path)
            found << request;
    return found;
}

// Waits for the result and turns it into text that one comparison can check. On success the last
// field holds the request id instead of an error, as in "true|200|R1". The other texts, such as
// "no result" or "2 results", begin with neither "true|" nor "false|", so they fail the comparison
// and show why. The spy is not emptied, so calling this again gives the same answer.
QString TestVexorUpload::outcome(QSignalSpy &spy)
{
    // The spy is looked at first because the result may already have come inside start(). Waiting
    // then would be for a second signal and would run into the time limit.
    if (spy.isEmpty() && !spy.wait(kWaitMs))
        return QStringLiteral("no result");
    // A second result would come with the answers read so far.
    if (!m_server.roundTrip(kWaitMs))
        return QStringLiteral("no round trip");
    // Events posted while the answers were read may still carry a result, so they are delivered
    // before the count is taken.
    PostedEvents::deliver();
    if (spy.count() != 1)
        return QStringLiteral("%1 results").arg(spy.count());
    const QList<QVariant> args = spy.first();
    if (args.at(0).toString() != QLatin1String("sess-1"))
        return QStringLiteral("result of ") + args.at(0).toString();
    return QString::fromLatin1(args.at(1).toBool() ? "true|" : "false|") + args.at(2).toString() + QLatin1Char('|')
           + args.at(3).toString();
}

// Sends the first request of the chain. Spies have to be attached before this call, as some
// failures are signalled within it.
void TestVexorUpload::start(CHttpVexorUploadFileBase *up, const QString &content)
{
    up->sendUploadRequest(m_server.url(QString::fromLatin1(kTicketPath)), content);
}

// The rows use 999 and 1500 bytes, one on each side of the threshold. The two services differ in
// the shape of the ticket and in the address of the callback.
void TestVexorUpload::wholeFileUpload_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<bool>("cloudForm");
    QTest::addColumn<QByteArray>("callbackPath");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("uploadId");
    // Below the threshold an upload id is ignored; above it, a ticket
    // without one still means one PUT.
    QTest::newRow("im service") << 0 << false << kImCallbackPath << kTestThreshold - 1 << QByteArray("U1");
    QTest::newRow("cloud service") << 1 << true << kCloudCallbackPath << kTestThreshold - 1 << QByteArray("U1");
    QTest::newRow("large file without upload id") << 0 << false << kImCallbackPath << kTestThreshold + 500
                                                  << QByteArray();
}

// Follows one successful upload through ticket, PUT and callback, and checks what each request
// carries. The cloud ticket nests its members under "data" and uses other names for two of them,
// "fileraddr" and "current_time".
void TestVexorUpload::wholeFileUpload()
{
    QFETCH(int, selector);
    QFETCH(bool, cloudForm);
    QFETCH(QByteArray, callbackPath);
    QFETCH(qint64, size);
    QFETCH(QByteArray, uploadId);
    const QByteArray store = m_server.url(QString::fromLatin1(kStorePath)).toLatin1();
    // A ticket with an upload id, but the file is below the threshold.
    const QByteArray ticket = cloudForm
        ? "{\"code\":0,\"data\":{\"requestId\":\"R1\",\"fileraddr\":\"" + store
              + "\",\"authorization\":\"AUTH\",\"current_time\":\"DATE\",\"uploadId\":\"" + uploadId + "\"}}"
        : imTicket(uploadId);
    m_server.setReply(kTicketPath, TestHttpReply::ok(ticket));
    // The key contains '/' and '+', which have to be escaped in a form body. The callback below
    // must therefore carry a%2Fb%2Bc, while GetObjectId() returns the plain text.
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"a/b+c\"}"));
    m_server.setReply(callbackPath, TestHttpReply::ok("{\"code\":0}"));

    const QString file = writeFile(size);
    auto up = uploader(file, selector);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    QSignalSpy progress(up.get(), &CHttpVexorUploadFileBase::signal_UpdateProgress);
    start(up.get(), QStringLiteral("fileName=ABCDEF.bin"));

    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));
    QCOMPARE(up->GetRequestId(), QStringLiteral("R1"));
    QCOMPARE(up->GetObjectId(), QStringLiteral("a/b+c"));

    const QList<TestHttpRequest> tickets = requestsTo(kTicketPath);
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(tickets.first().body, QByteArray("fileName=ABCDEF.bin"));
    QCOMPARE(tickets.first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(tickets.first().header("cookie").contains("imAuthId=auth-1"));

    const QList<TestHttpRequest> puts = requestsTo(kStorePath);
    QCOMPARE(puts.size(), 1);
    const TestHttpRequest &put = puts.first();
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.header("authorization"), QByteArray("AUTH"));
    QCOMPARE(put.header("date"), QByteArray("DATE"));
    // The login cookie goes to the ticket and callback services only. The store gets the ticket's
    // authorization and date headers and must not see the cookie.
    QVERIFY(put.header("cookie").isEmpty());
    QVERIFY(put.header("content-type").startsWith("multipart/form-data"));
    QVERIFY(put.body.contains("Content-Disposition: form-data; name=\"file\";filename=\"ABCDEF.bin\"\r\n"));
    // The body is a multipart form with its own lines around the file, so the content is searched
    // for inside it and not compared with the whole body.
    QVERIFY(put.body.contains(filled(size)));

    const QList<TestHttpRequest> callbacks = requestsTo(callbackPath);
    QCOMPARE(callbacks.size(), 1);
    QCOMPARE(callbacks.first().body,
             QByteArray("requestId=R1&fileType=temporary&objectId=a%2Fb%2Bc&fileSize=") + QByteArray::number(size));
    QVERIFY(callbacks.first().header("cookie").contains("imAuthId=auth-1"));

    // The multipart framing is sent too, but the count ends at the size.
    QCOMPARE(maxDone(progress), size);
    // Besides the maximum, the last report must also end at the size, so a drop after reaching it
    // would fail here.
    QCOMPARE(progress.last().at(1).toLongLong(), size);
    QCOMPARE(progress.last().at(2).toLongLong(), size);
}

// Each row changes one answer in the chain and states how the upload ends and how far it got.
// Where the chain stops early, the later replies are only fillers and the counts of 0 show that
// they were not asked for.
void TestVexorUpload::wholeFileOutcomes_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<int>("ticketStatus");
    QTest::addColumn<QByteArray>("ticket");     // "IM" for the standard IM ticket
    QTest::addColumn<int>("putStatus");
    QTest::addColumn<QByteArray>("putBody");
    QTest::addColumn<int>("callbackStatus");
    QTest::addColumn<QByteArray>("callbackBody");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");       // prefix of the error text
    QTest::addColumn<int>("putCount");
    QTest::addColumn<int>("callbackCount");

    const QByteArray im = "IM";
    // The callback's error text names the address called, so the expected prefix is built from the
    // running server and cannot be a constant.
    const QString cbError = QStringLiteral("vexor callback error,url=") + m_server.url(QStringLiteral("/im/callback"));
    QTest::newRow("ticket status 500") << 0 << 500 << im << 200 << QByteArray() << 200 << QByteArray() << false
                                       << "500" << "Error transferring" << 0 << 0;
    // Status 300 still counts as success here, in contrast to the 500 of the row above. The result
    // then carries the callback's status 200, not the ticket's 300.
    QTest::newRow("ticket status 300 accepted") << 0 << 300 << im << 200 << QByteArray("{\"Key\":\"K\"}") << 200
                                                << QByteArray("{\"code\":0}") << true << "200" << "R1" << 1 << 1;
    QTest::newRow("ticket empty object") << 0 << 200 << QByteArray("{}") << 200 << QByteArray() << 200 << QByteArray()
                                         << false << "0" << "Protocol" << 0 << 0;
    QTest::newRow("ticket not json") << 0 << 200 << QByteArray("<html>") << 200 << QByteArray() << 200 << QByteArray()
                                     << false << "" << "JsonString prase error!" << 0 << 0;
    // A refused ticket gives no status and no text, so the whole outcome must be "false||". The
    // same holds for a code of the wrong type, an array and an unknown selector.
    QTest::newRow("ticket refused") << 0 << 200 << QByteArray("{\"code\":3}") << 200 << QByteArray() << 200
                                    << QByteArray() << false << "" << "" << 0 << 0;
    QTest::newRow("ticket code of wrong kind") << 0 << 200 << QByteArray("{\"code\":\"zero\"}") << 200 << QByteArray()
                                               << 200 << QByteArray() << false << "" << "" << 0 << 0;
    QTest::newRow("ticket array") << 0 << 200 << QByteArray("[1,2]") << 200 << QByteArray() << 200 << QByteArray()
                                  << false << "" << "" << 0 << 0;
    QTest::newRow("unknown selector") << 2 << 200 << im << 200 << QByteArray() << 200 << QByteArray() << false << ""
                                      << "" << 0 << 0;
    QTest::newRow("cloud data not an object") << 1 << 200 << QByteArray("{\"code\":0,\"data\":[1]}") << 200
                                              << QByteArray() << 200 << QByteArray() << false << "" << "" << 0 << 0;
    // The member name is case-sensitive: "key" is not taken for "Key". The PUT itself went well,
    // so the reported code stays 200 and the store's reply is quoted in the error.
    QTest::newRow("put key in lower case") << 0 << 200 << im << 200 << QByteArray("{\"key\":\"K\"}") << 200
                                           << QByteArray() << false << "200"
                                           << "objectId is empty,result={\"key\":\"K\"}" << 1 << 0;
    QTest::newRow("put reply not json") << 0 << 200 << im << 200 << QByteArray("oops") << 200 << QByteArray() << false
                                        << "200" << "objectId is empty,result=oops" << 1 << 0;
    QTest::newRow("put status 500") << 0 << 200 << im << 500 << QByteArray() << 200 << QByteArray() << false << "500"
                                    << "Error transferring" << 1 << 0;
    // A callback reply that is not JSON still counts as success. The next row shows that a
    // readable reply with a code other than 0 does not.
    QTest::newRow("callback not json") << 0 << 200 << im << 200 << QByteArray("{\"Key\":\"K\"}") << 200
                                       << QByteArray("done") << true << "200" << "R1" << 1 << 1;
    QTest::newRow("callback code 5") << 0 << 200 << im << 200 << QByteArray("{\"Key\":\"K\"}") << 200
                                     << QByteArray("{\"code\":5}") << false << "200" << cbError << 1 << 1;
    QTest::newRow("callback status 500") << 0 << 200 << im << 200 << QByteArray("{\"Key\":\"K\"}") << 500
                                         << QByteArray() << false << "500" << cbError << 1 << 1;
}

// Runs the row's replies through one 100-byte upload and checks the outcome together with the
// number of PUTs and callbacks.
void TestVexorUpload::wholeFileOutcomes()
{
    QFETCH(int, selector);
    QFETCH(int, ticketStatus);
    QFETCH(QByteArray, ticket);
    QFETCH(int, putStatus);
    QFETCH(QByteArray, putBody);
    QFETCH(int, callbackStatus);
    QFETCH(QByteArray, callbackBody);
    QFETCH(bool, success);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(int, putCount);
    QFETCH(int, callbackCount);

    // The marker IM is replaced here by the standard ticket. Any other text in the column is sent
    // as it stands, which lets rows supply malformed tickets.
    m_server.setReply(kTicketPath, TestHttpReply::withStatus(ticketStatus, ticket == "IM" ? imTicket() : ticket));
    m_server.setReply(kStorePath, TestHttpReply::withStatus(putStatus, putBody));
    m_server.setReply(kImCallbackPath, TestHttpReply::withStatus(callbackStatus, callbackBody));

    auto up = uploader(writeFile(100), selector);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get(), QStringLiteral("a=1"));
    const QString expected = QLatin1String(success ? "true|" : "false|") + code + QLatin1Char('|') + message;
    const QString got = outcome(finished);
    // Rows with a message compare a prefix only, since the rest of the text can vary. An empty
    // message must match exactly: with a prefix test "false||" would also accept "false||some
    // error".
    QVERIFY2(message.isEmpty() ? got == expected : got.startsWith(expected), qPrintable(got));
    QCOMPARE(requestsTo(kStorePath).size(), putCount);
    QCOMPARE(requestsTo(kImCallbackPath).size(), callbackCount);
}

// A callback answered with status 480 must end the upload with one failure and no repeat of the
// callback. The event loop runs once more after the first result so that a second one would be
// counted.
void TestVexorUpload::callbackLoginExpiredEndsWithOneFailure()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket()));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    m_server.setReply(kImCallbackPath, TestHttpReply::withStatus(480));
    auto up = uploader(writeFile(10), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 1);
    QVERIFY2(outcome(finished).startsWith(QStringLiteral("false|480|vexor callback error,url=")),
             qPrintable(outcome(finished)));
    QCOMPARE(requestsTo(kImCallbackPath).size(), 1);
}

// In these rows no PUT is ever sent. The ticket count tells failures before the first request from
// the one that is noticed only when the file is opened.
void TestVexorUpload::setUpFailures_data()
{
    QTest::addColumn<bool>("withManager");
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("cancelFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("ticketCount");
    QTest::newRow("no access manager") << false << true << false << QString() << 0;
    QTest::newRow("cancel before the ticket") << true << true << true << QString() << 0;
    QTest::newRow("file gone before the put") << true << false << false << QStringLiteral("File can not open!") << 1;
}

// Each failure must still reach the caller as one result signal, even when the upload never gets
// as far as the network.
void TestVexorUpload::setUpFailures()
{
    QFETCH(bool, withManager);
    QFETCH(bool, withFile);
    QFETCH(bool, cancelFirst);
    QFETCH(QString, message);
    QFETCH(int, ticketCount);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket()));
    // The missing path is never created. The ticket is fetched all the same, and the error comes
    // when the PUT needs the content.
    const QString file = withFile ? writeFile(10) : m_dir->filePath(QStringLiteral("missing.bin"));
    auto up = uploader(file, 0);
    if (!withManager)
        up->SetNetWorkAccessManager(nullptr);
    // Attached before both calls below, so that a result signalled inside CancelRequest() or
    // start() is counted.
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    if (cancelFirst)
        up->CancelRequest();
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("false||") + message);
    QCOMPARE(requestsTo(kTicketPath).size(), ticketCount);
    QCOMPARE(requestsTo(kStorePath).size(), 0);
}

// Part numbers start at 0. The sizes cover a short last part (1000 = 400 + 400 + 200), an exact
// multiple (1200 = 3 x 400, with no empty part after it) and a longer run (1700 = 4 x 400 + 100).
void TestVexorUpload::multipartUpload_data()
{
    QTest::addColumn<int>("selector");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("partList");
    QTest::addColumn<QByteArray>("completePath");
    QTest::addColumn<QByteArray>("callbackPath");
    QTest::newRow("short last part") << 0 << qint64(1000) << QByteArray("0,1,2") << QByteArray("/im/complete")
                                     << kImCallbackPath;
    QTest::newRow("whole parts") << 0 << qint64(1200) << QByteArray("0,1,2") << QByteArray("/im/complete")
                                 << kImCallbackPath;
    QTest::newRow("cloud service") << 1 << qint64(1700) << QByteArray("0,1,2,3,4") << QByteArray("/cloud/complete")
                                   << kCloudCallbackPath;
}

// Checks the full multipart chain: part PUTs in order, one completion listing the part numbers,
// then one callback with the object id from the completion. Parts get an empty reply here, since
// the id does not come from them.
void TestVexorUpload::multipartUpload()
{
    QFETCH(int, selector);
    QFETCH(qint64, size);
    QFETCH(QByteArray, partList);
    QFETCH(QByteArray, completePath);
    QFETCH(QByteArray, callbackPath);
    const QByteArray store = m_server.url(QString::fromLatin1(kStorePath)).toLatin1();
    const QByteArray ticket = selector == 1
        ? "{\"code\":0,\"data\":{\"requestId\":\"R1\",\"fileraddr\":\"" + store
              + "\",\"uploadId\":\"U1\",\"signature\":\"S+1/x\",\"expires\":\"E1\",\"accessid\":\"K1\"}}"
        : imTicket("U1");
    m_server.setReply(kTicketPath, TestHttpReply::ok(ticket));
    m_server.setReply(kStorePath, TestHttpReply::ok());
    // The completion is answered with 300, which must be accepted like a 200. The result still
    // shows the callback's 200.
    m_server.setReply(completePath, TestHttpReply::withStatus(300, "{\"objectId\":\"OBJ/1\"}"));
    m_server.setReply(callbackPath, TestHttpReply::ok("{\"code\":0}"));

    auto up = uploader(writeFile(size), selector);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    QSignalSpy progress(up.get(), &CHttpVexorUploadFileBase::signal_UpdateProgress);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));

    const QByteArray content = filled(size);
    const QList<TestHttpRequest> parts = requestsTo(kStorePath);
    // Rounds up, so that a remainder gets its own part: 1000 gives 1399 / 400 = 3, 1200 gives 1599
    // / 400 = 3 and 1700 gives 2099 / 400 = 5.
    const int count = int((size + kTestPartSize - 1) / kTestPartSize);
    QCOMPARE(parts.size(), count);
    for (int n = 0; n < count; ++n) {
        const TestHttpRequest &part = parts.at(n);
        QCOMPARE(part.method, QByteArray("PUT"));
        // A part is authorised by its query, with '+' and '/' of the signature sent unescaped.
        // That is why the authorization header and the cookie must be missing below.
        QCOMPARE(part.target, kStorePath + "?upload-id=U1&part-number=" + QByteArray::number(n)
                                  + "&Signature=S+1/x&Expires=E1&VEXORAccessKeyId=K1");
        QVERIFY(part.header("authorization").isEmpty());
        QVERIFY(part.header("cookie").isEmpty());
        QVERIFY(part.body.contains("Content-Disposition: form-data; name=\"file\";filename=\"ABCDEF.bin\"\r\n"));
        // The blank line before and the boundary after the bytes pin both ends of the part, so an
        // extra or missing byte fails. For the last part mid() stops at the end of the content:
        // with 1000 bytes, n = 2 yields 200 bytes.
        QVERIFY(part.body.contains("\r\n\r\n" + content.mid(n * int(kTestPartSize), int(kTestPartSize)) + "\r\n--"));
    }
    const QList<TestHttpRequest> completions = requestsTo(completePath);
    QCOMPARE(completions.size(), 1);
    QCOMPARE(completions.first().body, "uploadId=U1&fileName=ABCDEF.bin&fileType=temporary&partNumbers=" + partList);
    QCOMPARE(up->GetObjectId(), QStringLiteral("OBJ/1"));
    const QList<TestHttpRequest> callbacks = requestsTo(callbackPath);
    QCOMPARE(callbacks.size(), 1);
    QCOMPARE(callbacks.first().body,
             "requestId=R1&fileType=temporary&objectId=OBJ%2F1&fileSize=" + QByteArray::number(size));
    // The last part's bytes count after those of the parts before it.
    QVERIFY(maxDone(progress) > (count - 1) * kTestPartSize);
    QCOMPARE(progress.last().at(2).toLongLong(), size);
}

// A part refused with 403 makes the uploader fetch a new signature and send the same part again.
// With 1000 bytes that gives four PUTs: part 0, part 1 refused, part 1 again and part 2.
void TestVexorUpload::partRenewal()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    // Queued replies are used up first, one per request, and the reply set for the path answers
    // the rest. The second PUT therefore gets the 403.
    m_server.enqueueReply(kStorePath, TestHttpReply::ok());
    m_server.enqueueReply(kStorePath, TestHttpReply::withStatus(403));
    m_server.setReply(kStorePath, TestHttpReply::ok());
    m_server.setReply("/im/sign", TestHttpReply::ok("{\"code\":0,\"signature\":\"S2\",\"expires\":\"E2\"}"));
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    m_server.setReply(kImCallbackPath, TestHttpReply::ok("{\"code\":0}"));

    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));

    const QList<TestHttpRequest> parts = requestsTo(kStorePath);
    QCOMPARE(parts.size(), 4);
    QVERIFY(parts.at(1).target.contains("part-number=1&Signature=S+1/x&Expires=E1"));
    // Signature and expiry come from the renewal, while the upload id and the access key id stay
    // those of the ticket.
    QCOMPARE(parts.at(2).target,
             kStorePath + "?upload-id=U1&part-number=1&Signature=S2&Expires=E2&VEXORAccessKeyId=K1");
    // The repeated part must carry bytes 400 to 799 again, not an empty body or the next part.
    QVERIFY(parts.at(2).body.contains(filled(1000).mid(400, 400)));
    // The renewed signature is kept for the parts that follow, so one renewal is enough here.
    QVERIFY(parts.at(3).target.contains("part-number=2&Signature=S2&Expires=E2"));
    const QList<TestHttpRequest> signs = requestsTo("/im/sign");
    QCOMPARE(signs.size(), 1);
    QCOMPARE(signs.first().body, QByteArray("uploadId=U1&fileName=ABCDEF.bin&fileType=temporary"));
    // Part 1 was sent twice but may be listed only once.
    QCOMPARE(requestsTo("/im/complete").first().body,
             QByteArray("uploadId=U1&fileName=ABCDEF.bin&fileType=temporary&partNumbers=0,1,2"));
}

// A renewal needs code 0 and a usable signature and expiry. The text after "result=" is the
// reply's code, so an empty expiry fails with "result=0", as does a reply that is not JSON. The
// reported status is that of the renewal request, for example 201, and not the part's 403.
void TestVexorUpload::partRenewalRefused_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty expiry") << 200 << QByteArray("{\"code\":0,\"signature\":\"S2\",\"expires\":\"\"}") << "200"
                                  << "getNewSignature is failed,result=0";
    QTest::newRow("code 7") << 200 << QByteArray("{\"code\":7,\"signature\":\"S2\",\"expires\":\"E2\"}") << "200"
                            << "getNewSignature is failed,result=7";
    QTest::newRow("not json") << 201 << QByteArray("nope") << "201" << "getNewSignature is failed,result=0";
    QTest::newRow("status 500") << 500 << QByteArray() << "500" << "Error transferring";
}

// A renewal that brings nothing usable ends the upload: the part is not sent a second time, and no
// abort request goes out.
void TestVexorUpload::partRenewalRefused()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(QString, message);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::withStatus(403));
    m_server.setReply("/im/sign", TestHttpReply::withStatus(status, body));
    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    const QString got = outcome(finished);
    QVERIFY2(got.startsWith(QStringLiteral("false|") + code + QLatin1Char('|') + message), qPrintable(got));
    QCOMPARE(requestsTo(kStorePath).size(), 1);
    QCOMPARE(requestsTo("/im/abort").size(), 0);
}

// The store refuses every PUT although each renewal succeeds, so without a limit the upload would
// never end. The last refusal is reported as 403. The first PUT needs no renewal, hence one PUT
// more than there are renewals.
void TestVexorUpload::partRenewalsBounded()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::withStatus(403));
    m_server.setReply("/im/sign", TestHttpReply::ok("{\"code\":0,\"signature\":\"S2\",\"expires\":\"E2\"}"));
    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    const QString got = outcome(finished);
    QVERIFY2(got.startsWith(QStringLiteral("false|403|Error transferring")), qPrintable(got));
    QCOMPARE(requestsTo("/im/sign").size(), CHttpVexorUploadFileBase::kMaxPartRenewals);
    QCOMPARE(requestsTo(kStorePath).size(), CHttpVexorUploadFileBase::kMaxPartRenewals + 1);
}

// Any part status other than the renewable 403 must end the upload at once. Here parts 0 and 1 are
// stored and part 2 gets 500, so three PUTs are seen and no completion.
void TestVexorUpload::partFailureEndsUpload()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.enqueueReply(kStorePath, TestHttpReply::ok());
    m_server.enqueueReply(kStorePath, TestHttpReply::ok());
    m_server.setReply(kStorePath, TestHttpReply::withStatus(500));
    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    const QString error = outcome(finished);
    QVERIFY2(error.startsWith(QStringLiteral("false|500|")), qPrintable(error));
    // The error keeps the address up to the query, so the failing server can still be told from
    // the text.
    QVERIFY(error.contains(m_server.url(QString::fromLatin1(kStorePath))));
    // The part address's query carries the signature and the key id.
    QVERIFY2(!error.contains(QStringLiteral("Signature")) && !error.contains(QStringLiteral("K1")), qPrintable(error));
    QCOMPARE(requestsTo(kStorePath).size(), 3);
    QCOMPARE(requestsTo("/im/complete").size(), 0);
    // Two parts are stored by now and still no abort is sent. Failures differ in this from a
    // cancel, which does send one once a part is stored.
    QCOMPARE(requestsTo("/im/abort").size(), 0);
    m_context->drainLog();
    QVERIFY(!m_context->logText().contains(QStringLiteral("VEXORAccessKeyId")));
}

// A completion answered with 200 but without "objectId" is a failure that quotes the reply. The
// callback needs that id and must not be sent.
void TestVexorUpload::completionWithoutObjectId()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::ok());
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"id\":1}"));
    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("false|200|") + QStringLiteral("objectId is empty,result={\"id\":1}"));
    QCOMPARE(requestsTo(kImCallbackPath).size(), 0);
}

// Each row names the request that is in flight when the cancel comes. An abort is expected only if
// at least one part has been stored, so "part 0" expects none and "part 1" expects one. The
// completion row needs three stored parts because 1000 bytes make three. In the callback row the
// request has already reached the server, so it is counted once and ends with the callback error
// text.
void TestVexorUpload::cancelInFlight_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("heldPath");
    QTest::addColumn<int>("storedParts");   // part replies answered 200 before the held one
    QTest::addColumn<bool>("partForbidden"); // the next part is answered 403
    QTest::addColumn<bool>("releaseHeld");   // a cancel does not stop this request
    QTest::addColumn<QString>("expected");   // prefix of the outcome
    QTest::addColumn<int>("abortCount");
    QTest::addColumn<int>("callbackCount");
    const QString cb = QStringLiteral("false|0|vexor callback error,url=") + m_server.url(QStringLiteral("/im/callback"));
    QTest::newRow("ticket") << qint64(100) << kTicketPath << 0 << false << false << "false||" << 0 << 0;
    QTest::newRow("whole-file put") << qint64(100) << kStorePath << 0 << false << false << "false|0|" << 0 << 0;
    QTest::newRow("callback") << qint64(100) << kImCallbackPath << 0 << false << false << cb << 0 << 1;
    QTest::newRow("part 0") << qint64(1000) << kStorePath << 0 << false << false << "false||" << 0 << 0;
    QTest::newRow("part 1") << qint64(1000) << kStorePath << 1 << false << false << "false||" << 1 << 0;
    QTest::newRow("completion") << qint64(1000) << QByteArray("/im/complete") << 3 << false << false << "false||"
                                << 1 << 0;
    QTest::newRow("renewal") << qint64(1000) << QByteArray("/im/sign") << 1 << true << true << "false||" << 1 << 0;
}

// Cancels the upload while one chosen request waits at the server, then checks that one failure is
// signalled and that the abort is sent just where it is due.
void TestVexorUpload::cancelInFlight()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, heldPath);
    QFETCH(int, storedParts);
    QFETCH(bool, partForbidden);
    QFETCH(bool, releaseHeld);
    QFETCH(QString, expected);
    QFETCH(int, abortCount);
    QFETCH(int, callbackCount);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    // Queued replies come before the one set for the path. In the "part 1" row the first PUT gets
    // the queued 200 and the second meets the held reply.
    for (int i = 0; i < storedParts; ++i)
        m_server.enqueueReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    if (partForbidden)
        m_server.enqueueReply(kStorePath, TestHttpReply::withStatus(403));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    m_server.setReply("/im/abort", TestHttpReply::ok());
    // The held renewal carries a valid signature. Once released it would let the upload go on, so
    // the test shows that the cancel still counts after a good answer.
    TestHttpReply held = heldPath == "/im/sign" ? TestHttpReply::ok("{\"code\":0,\"signature\":\"S\",\"expires\":\"E\"}")
                                               : TestHttpReply::ok();
    held.hold = true;
    // Set last, because it replaces the ordinary reply given above to the same path. Queued
    // replies for that path stay in front of it.
    m_server.setReply(heldPath, held);

    auto up = uploader(writeFile(size), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    // Waits until the request is at the server. A cancel sent earlier would hit a different step
    // of the upload than the row names.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    up->CancelRequest();
    if (releaseHeld)
        m_server.releaseHeld();
    const QString got = outcome(finished);
    QVERIFY2(got.startsWith(expected), qPrintable(got));
    // The abort can arrive after the result has been signalled, so it is waited for. The exact
    // count is taken again further down, when extra requests would have shown up.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/im/abort").size(), abortCount, kWaitMs);
    // Requests sent after the awaited ones have been read by now.
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    const QList<TestHttpRequest> aborts = requestsTo("/im/abort");
    QCOMPARE(aborts.size(), abortCount);
    if (abortCount)
        QCOMPARE(aborts.first().body, QByteArray("uploadId=U1&fileName=ABCDEF.bin&fileType=temporary"));
    QCOMPARE(requestsTo(kImCallbackPath).size(), callbackCount);
    QCOMPARE(finished.count(), 1);
}

// A ticket that times out ends with the same text as a ticket that is not JSON. A callback that
// times out gives code 0 and the callback error, as it does when cancelled.
void TestVexorUpload::sessionTimeOuts_data()
{
    QTest::addColumn<QByteArray>("heldPath");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ticket") << kTicketPath << QStringLiteral("false||JsonString prase error!");
    QTest::newRow("callback") << kImCallbackPath
                              << QStringLiteral("false|0|vexor callback error,url=")
                                     + m_server.url(QStringLiteral("/im/callback"));
}

// The ticket has no upload id, so the chain has only the ticket, one PUT and the callback. The
// outcome is compared in full, which means nothing may follow the address in the callback error.
void TestVexorUpload::sessionTimeOuts()
{
    QFETCH(QByteArray, heldPath);
    QFETCH(QString, expected);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket()));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    m_server.setReply(heldPath, TestHttpReply::held());
    auto up = uploader(writeFile(100), 0);
    // Far shorter than kWaitMs, so that the uploader's own time-out ends the wait and not the one
    // in outcome().
    up->setRequestTimeout(200);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), expected);
}

// The file must exist while the uploader is set up and be gone before the start. The ticket still
// succeeds, and the first part read then fails before any PUT. The text differs from the "File can
// not open!" of a whole-file upload.
void TestVexorUpload::vanishedFileFailsPartRead()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    const QString file = writeFile(1000);
    auto up = uploader(file, 0);
    QVERIFY(QFile::remove(file));
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("false||") + QStringLiteral("File data read failed!"));
    QCOMPARE(requestsTo(kStorePath).size(), 0);
    m_context->drainLog();
    QVERIFY(m_context->logText().contains(QStringLiteral("large file not exsit!")));
}

// Checks what a multipart upload leaves with the monitor logger, including that the recorded
// address does not carry the signature.
void TestVexorUpload::monitorRecordsOfParts()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::ok());
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    m_server.setReply(kImCallbackPath, TestHttpReply::ok("{\"code\":0}"));
    CMonitorLogger *logger = CMonitorLogHelper::instance()->logger();
    QVERIFY(logger);
    // The logger is shared with earlier tests. It is emptied and checked to be empty first, so
    // that the records counted below belong to this upload alone.
    logger->flush();
    QCOMPARE(logger->customCount(), 0);

    auto up = uploader(writeFile(1000), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));

    const QList<CMonitorCustomData> records = logger->customRecords();
    // One record per part, then the completion's.
    QCOMPARE(records.size(), 4);
    const QStringList partKeys = {"TV", "Url", "FileSize", "BeginTime", "EndTime", "Length", "StatusCode"};
    for (int n = 0; n < 3; ++n) {
        const CMonitorCustomData &record = records.at(n);
        QCOMPARE(record.getKind(), QStringLiteral("biz"));
        QCOMPARE(record.getSubKind(), QStringLiteral("QelFileUpload"));
        const QList<QString> entries = record.entries();
        // Entries are compared by position, so a new, missing or moved entry fails here and the
        // fixed indexes used below stay valid.
        QCOMPARE(entries.size(), partKeys.size());
        for (int i = 0; i < entries.size(); ++i)
            QVERIFY2(entries.at(i).startsWith(partKeys.at(i) + QLatin1Char(':')), qPrintable(entries.at(i)));
        QVERIFY2(!entries.at(1).contains(QStringLiteral("Signature")), qPrintable(entries.at(1)));
        // The size is that of the whole file in each part's record, not the 400 or 200 bytes of
        // the part.
        QCOMPARE(entries.at(2), QStringLiteral("FileSize:1000:D"));
        QCOMPARE(entries.at(6), QStringLiteral("StatusCode:200:D"));
    }
    // The completion's record is shorter: three entries, with the status at index 2 and not at
    // index 6.
    QCOMPARE(records.at(3).entries().size(), 3);
    QCOMPARE(records.at(3).entries().at(2), QStringLiteral("StatusCode:200:D"));
}

// The 100-byte file stays below the threshold and stalls in its only PUT although the ticket has
// an upload id. The 1000-byte file stores part 0 first and stalls in part 1.
void TestVexorUpload::stalledPutFails_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("storedParts");
    QTest::newRow("whole file") << qint64(100) << 0;
    QTest::newRow("part 1") << qint64(1000) << 1;
}

// A PUT that gets no answer must fail through the stall watch, with code 0 and its own text. A
// stall counts as a failure and not as a cancel, so no abort follows even when a part is stored.
void TestVexorUpload::stalledPutFails()
{
    QFETCH(qint64, size);
    QFETCH(int, storedParts);
    // The default is shared by the whole process and is set before the uploader is built. The 300
    // ms lie well inside the limit of outcome().
    CTransferStallWatch::setDefaultTimeoutMs(300);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    for (int i = 0; i < storedParts; ++i)
        m_server.enqueueReply(kStorePath, TestHttpReply::ok());
    m_server.setReply(kStorePath, TestHttpReply::held());
    auto up = uploader(writeFile(size), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    const QString got = outcome(finished);
    // Put back before the first check, because a failing check returns from the test at once and
    // would leave the short time-out for the tests after it.
    CTransferStallWatch::setDefaultTimeoutMs(0);
    QVERIFY2(got.startsWith(QStringLiteral("false|0|transfer stalled")), qPrintable(got));
    QCOMPARE(requestsTo(kStorePath).size(), storedParts + 1);
    QCOMPARE(requestsTo("/im/abort").size(), 0);
}

// Runs a one-PUT upload and a three-part upload and looks at each single progress report, not just
// at the maximum. The replies serve both: the small file takes its object id from the PUT, the
// large one from the completion.
void TestVexorUpload::lastProgressIsNotZero()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    m_server.setReply(kImCallbackPath, TestHttpReply::ok("{\"code\":0}"));
    for (const qint64 size : {qint64(100), qint64(1000)}) {
        auto up = uploader(writeFile(size), 0);
        QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
        QSignalSpy progress(up.get(), &CHttpVexorUploadFileBase::signal_UpdateProgress);
        start(up.get());
        QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));
        QVERIFY(!progress.isEmpty());
        // The closing report of the access manager is not passed on, and
        // the form's own lines never take the progress past the size.
        for (const QList<QVariant> &report : qAsConst(progress)) {
            QVERIFY2(report.at(1).toLongLong() <= size, qPrintable(QString::number(report.at(1).toLongLong())));
            QCOMPARE(report.at(2).toLongLong(), size);
        }
        QCOMPARE(progress.last().at(1).toLongLong(), size);
    }
}

// The ticket's "url" is an object where text is expected. The upload ends without a PUT, and the
// log names the member and a length but must not repeat the authorization value from the same
// reply.
void TestVexorUpload::ticketOfWrongKindLogsNoSecret()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok("{\"code\":0,\"requestId\":\"R1\",\"url\":{\"at\":1},"
                                                      "\"authorization\":\"TOPSECRET-AUTH\",\"date\":\"D\"}"));
    auto up = uploader(writeFile(100), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("false||"));
    const QString log = m_context->logText();
    QVERIFY2(log.contains(QStringLiteral("unexpected ticket reply,member=url,length=")), qPrintable(log));
    QVERIFY(!log.contains(QStringLiteral("TOPSECRET-AUTH")));
    QCOMPARE(requestsTo(kStorePath).size(), 0);
}

// With the same ticket, the size decides which chain runs: 100 bytes lead to the callback
// directly, 1000 bytes pass through the completion first.
void TestVexorUpload::expiredLoginFlagEndsUpload_data()
{
    QTest::addColumn<QByteArray>("flaggedPath");
    QTest::addColumn<qint64>("size");
    QTest::newRow("ticket") << kTicketPath << qint64(100);
    QTest::newRow("callback") << kImCallbackPath << qint64(100);
    QTest::newRow("completion") << QByteArray("/im/complete") << qint64(1000);
}

// A header on a reply with status 200 can say that the login has expired, and the upload must then
// end with 480 and an empty text.
void TestVexorUpload::expiredLoginFlagEndsUpload()
{
    QFETCH(QByteArray, flaggedPath);
    QFETCH(qint64, size);
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"K\"}"));
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    // The flagged body has no "url" and no "objectId", so without the header the ticket and
    // completion rows would fail for another reason. Getting 480 in those rows shows that the
    // header is looked at first.
    TestHttpReply flagged = TestHttpReply::ok("{\"code\":0}");
    flagged.header("passport.login.flag", "true");
    m_server.setReply(flaggedPath, flagged);
    auto up = uploader(writeFile(size), 0);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("false|480|"));
}

// The owner lets the uploader go as soon as it has the result, but after a cancel the abort
// request is still under way. The uploader has to live until that request is done and then delete
// itself.
void TestVexorUpload::cancelledPartsKeepUploaderForAbort()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.enqueueReply(kStorePath, TestHttpReply::ok());
    m_server.setReply(kStorePath, TestHttpReply::held());
    m_server.setReply("/im/abort", TestHttpReply::ok());

    // Owned the way the upload transfers own it: let go with release() on
    // the result.
    QPointer<CHttpVexorUploadFileBase> up = uploader(writeFile(1000), 0).release();
    QSignalSpy finished(up.data(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    connect(up.data(), &CHttpVexorUploadFileBase::signal_RequestFinish, this, [up]() {
        if (up)
            up->release();
    });
    start(up.data());
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    up->CancelRequest();
    // No event loop runs between the cancel and this check, so the result must have been signalled
    // inside CancelRequest(). By then the slot has already called release(), and the object must
    // still be there.
    QCOMPARE(finished.count(), 1);
    QVERIFY(up);
    QVERIFY(up->isAbortInFlight());
    // The abort reaches the service, and only then does the uploader go.
    QTRY_COMPARE_WITH_TIMEOUT(requestsTo("/im/abort").size(), 1, kWaitMs);
    QCOMPARE(requestsTo("/im/abort").first().body, QByteArray("uploadId=U1&fileName=ABCDEF.bin&fileType=temporary"));
    // Running the event loop lets the abort finish, after which the object must disappear. The
    // result count is checked again since the abort must not signal a second one.
    QTRY_VERIFY_WITH_TIMEOUT(up.isNull(), kWaitMs);
    QCOMPARE(finished.count(), 1);
}

// Counts the PUT replies that are alive when each new PUT starts.
class PartCountingManager : public QNetworkAccessManager
{
public:
    // A deleted reply turns its QPointer to null, so the list keeps its full length as the PUT
    // count while the non-null entries are the replies still alive.
    QList<QPointer<QNetworkReply>> puts;
    int mostAliveAtStart = 0;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing) override
    {
        // Counted before the new reply is created, so that it does not count itself. A value of 0
        // means that each earlier PUT reply was already deleted.
        if (op == PutOperation) {
            int alive = 0;
            for (const QPointer<QNetworkReply> &reply : qAsConst(puts))
                alive += reply ? 1 : 0;
            mostAliveAtStart = qMax(mostAliveAtStart, alive);
        }
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoing);
        if (op == PutOperation)
            puts << reply;
        return reply;
    }
};

// Uses 1900 bytes, which make five parts (2299 / 400 = 5, the last with 300 bytes), so that
// replies kept alive would add up and be noticed.
void TestVexorUpload::onePartInMemoryAtATime()
{
    m_server.setReply(kTicketPath, TestHttpReply::ok(imTicket("U1")));
    m_server.setReply(kStorePath, TestHttpReply::ok());
    m_server.setReply("/im/complete", TestHttpReply::ok("{\"objectId\":\"O\"}"));
    m_server.setReply(kImCallbackPath, TestHttpReply::ok("{\"code\":0}"));
    // Declared before the uploader and therefore destroyed after it, so the uploader never holds a
    // pointer to a manager that is gone.
    PartCountingManager manager;
    auto up = uploader(writeFile(1900), 0);
    // Replaces the shared manager set by uploader(). It has to happen before start(), or the first
    // requests would go uncounted.
    up->SetNetWorkAccessManager(&manager);
    QSignalSpy finished(up.get(), &CHttpVexorUploadFileBase::signal_RequestFinish);
    start(up.get());
    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));
    QCOMPARE(manager.puts.size(), 5);
    // Each part (and its bytes) was gone before the next one was read.
    QCOMPARE(manager.mostAliveAtStart, 0);
}

// Creates a main function with a QCoreApplication, which gives the event loop that network and
// signals need without any display. The moc include below is needed because the Q_OBJECT class is
// defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestVexorUpload)
#include "tst_vexorupload.moc"
