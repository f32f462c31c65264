/*
 * Tests the two steps of a file download: a POST that asks where the file is stored, then a GET to
 * that address. The offline class finds the address in a Location header, the cloud class in a
 * JSON body. The first tests call static helpers on plain data. The others script the local server
 * in m_env, build a transfer with makeTransfer(), attach TransferSpies and then call
 * ProcessRequest(); replies and spies have to be in place before that call. They check the
 * requests sent, the single result, the monitor records, the files on disk and the log text.
 */
#include "common/CommonFun.h"
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/CHttpSession.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/TransferLogText.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

constexpr int kOffline = COfflineFileDownLoad::kRequestType;
constexpr int kCloud = CCloudFileDownLoad::kRequestType;
const QByteArray kContent = QByteArrayLiteral("offline file content");

// The result is pasted in as raw JSON, so a caller can pass a number such as 3 or, with its own
// quotes, the text "0".
QByteArray cloudReply(const QString &url, const QByteArray &result = "0")
{
    return "{\"result\":" + result + ",\"errorCode\":\"E0\",\"msg\":\"ok\",\"data\":{\"url\":\"" + url.toUtf8()
           + "\"}}";
}

} // namespace

class TestDownloadAddress : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestedFileName_data();
    void requestedFileName();
    void offlineRequestBody();
    void cloudRequestBody_data();
    void cloudRequestBody();
    void cloudAddressOfReply_data();
    void cloudAddressOfReply();
    void textsWithoutQueries_data();
    void textsWithoutQueries();

    void addressRequestIsAuthorisedForm_data();
    void addressRequestIsAuthorisedForm();
    void offlineLocationStartsGet_data();
    void offlineLocationStartsGet();
    void offlineNoLocationFails();
    void offlineLoginRedirect_data();
    void offlineLoginRedirect();
    void expiredLoginEndsWithOneFailure_data();
    void expiredLoginEndsWithOneFailure();
    void cloudReplies_data();
    void cloudReplies();
    void networkErrorOfAddressRequest_data();
    void networkErrorOfAddressRequest();
    void cancelDuringAddressRequest_data();
    void cancelDuringAddressRequest();
    void logsShowNoStoreQuery();
    void addressRequestTimesOut();

private:
    // Builds a transfer of either class with the same session, sequence and file name; an empty
    // target means file.bin in the test folder.
    std::unique_ptr<HttpFileTransNetWorkInterface> makeTransfer(int type, const QString &target = QString());

    DownloadTestEnv m_env;
};

void TestDownloadAddress::initTestCase()
{
    QVERIFY(m_env.setUp());
}

void TestDownloadAddress::init()
{
    m_env.begin();
}

void TestDownloadAddress::cleanup()
{
    m_env.end();
}

std::unique_ptr<HttpFileTransNetWorkInterface> TestDownloadAddress::makeTransfer(int type, const QString &target)
{
    CloudDownLoadRequestData data;
    // The same field is sent as requestId by the offline class and as objectId by the cloud class,
    // so the two values differ to keep the bodies apart.
    data.strRequestId = type == kOffline ? QStringLiteral("R-1") : QStringLiteral("OBJ-1");
    // The name in the request and the name on disk are separate: this one goes to the server,
    // while the file is written to strFilePath. Temporary files are therefore looked up as
    // file.bin.tmp.
    data.strFileName = QStringLiteral("report.final.pdf");
    // Equals the length of the body the store sends in the tests that succeed, 20 bytes.
    data.iFileSize = kContent.size();
    data.strFilePath = target.isEmpty() ? m_env.path(QStringLiteral("file.bin")) : target;
    // The offline class sends the session id, the cloud class its own.
    data.strSessionId = QStringLiteral("S1");
    data.strCloudSessionId = QStringLiteral("S1");
    data.strSequenceId = QStringLiteral("42");
    return m_env.makeDownload(type, QStringLiteral("T-7"), data);
}

void TestDownloadAddress::requestedFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("suffix");
    // Only the part from the last dot is kept: report.final.pdf becomes the digest followed by
    // ".pdf".
    QTest::newRow("two dots") << QStringLiteral("report.final.pdf") << QStringLiteral(".pdf");
    QTest::newRow("no dot") << QStringLiteral("README") << QString();
    // The dot belongs to the folder, so the name has no suffix.
    QTest::newRow("folder with dot") << QStringLiteral("a.b/notes") << QString();
    QTest::newRow("chinese suffix") << QStringLiteral("\u6587\u4ef6.\u6587\u6863") << QStringLiteral(".\u6587\u6863");
}

// The name sent is the SHA-1 of the whole file name, suffix included, as 40 upper-case hex digits,
// with the readable suffix added again.
void TestDownloadAddress::requestedFileName()
{
    QFETCH(QString, fileName);
    QFETCH(QString, suffix);
    const QString name = COfflineFileDownLoad::requestedFileName(fileName);
    const QString digest = CommonFun::getSha1Hex(fileName);
    QCOMPARE(digest.size(), 40);
    QCOMPARE(digest, digest.toUpper());
    QCOMPARE(name, digest + suffix);
}

void TestDownloadAddress::offlineRequestBody()
{
    DownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-1");
    data.strFileName = QStringLiteral("\u6587\u4ef6.\u6587\u6863");
    data.strSessionId = QStringLiteral("S1");
    const QString hashed = CommonFun::getSha1Hex(data.strFileName);
    // The suffix is percent-encoded as UTF-8, three bytes for each of its two characters. The
    // sequence was not set, yet its key is still sent with an empty value.
    QCOMPARE(COfflineFileDownLoad::addressRequestBody(data),
             QStringLiteral("requestId=R-1&fileName=") + hashed
                 + QStringLiteral(".%E6%96%87%E6%A1%A3&fileType=temporary&sessionId=S1&sequence="));
}

void TestDownloadAddress::cloudRequestBody_data()
{
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("sequence");
    QTest::addColumn<QString>("body");
    QTest::newRow("both") << QStringLiteral("S1") << QStringLiteral("42")
                          << QStringLiteral("objectId=OBJ-1&sessionId=S1&seqId=42");
    // Session and sequence go out only as a pair: when either is empty, both are left out and the
    // object id stands alone.
    QTest::newRow("no sequence") << QStringLiteral("S1") << QString() << QStringLiteral("objectId=OBJ-1");
    QTest::newRow("no session") << QString() << QStringLiteral("42") << QStringLiteral("objectId=OBJ-1");
}

void TestDownloadAddress::cloudRequestBody()
{
    QFETCH(QString, session);
    QFETCH(QString, sequence);
    QFETCH(QString, body);
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("OBJ-1");
    data.strCloudSessionId = session;
    // A marker for the wrong field: if the cloud class read strSessionId in place of
    // strCloudSessionId, this text would show up in the body.
    data.strSessionId = QStringLiteral("never-sent");
    data.strSequenceId = sequence;
    QCOMPARE(CCloudFileDownLoad::addressRequestBody(data), body);
}

void TestDownloadAddress::cloudAddressOfReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("address");
    const QString url = QStringLiteral("http://store.invalid/o?sig=1");
    QTest::newRow("result 0") << cloudReply(url) << url;
    // A result other than 0 discards the address, even though the reply contains one.
    QTest::newRow("result 3") << cloudReply(url, "3") << QString();
    // A missing result counts as success, and so does null in the next row. A result of the wrong
    // type does not: the text "0" further down gives no address.
    QTest::newRow("no result") << QByteArray("{\"data\":{\"url\":\"http://store.invalid/o?sig=1\"}}") << url;
    QTest::newRow("result null") << QByteArray("{\"result\":null,\"data\":{\"url\":\"http://a.invalid/x\"}}")
                                 << QStringLiteral("http://a.invalid/x");
    QTest::newRow("result text") << cloudReply(url, "\"0\"") << QString();
    QTest::newRow("no json") << QByteArray("<html>busy</html>") << QString();
    QTest::newRow("json array") << QByteArray("[1,2]") << QString();
    // Valid JSON, but not an object, so there is nothing to look the address up in.
    QTest::newRow("json number") << QByteArray("0") << QString();
    QTest::newRow("no data") << QByteArray("{\"result\":0}") << QString();
    QTest::newRow("data null") << QByteArray("{\"result\":0,\"data\":null}") << QString();
    QTest::newRow("data text") << QByteArray("{\"result\":0,\"data\":\"http://a.invalid/x\"}") << QString();
    QTest::newRow("url number") << QByteArray("{\"result\":0,\"data\":{\"url\":5}}") << QString();
    // errorCode and msg do not decide anything, so unexpected types there must not cost the
    // address.
    QTest::newRow("code and msg of any kind")
        << QByteArray("{\"result\":0,\"errorCode\":7,\"msg\":[1],\"data\":{\"url\":\"http://a.invalid/x\"}}")
        << QStringLiteral("http://a.invalid/x");
}

void TestDownloadAddress::cloudAddressOfReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, address);
    QCOMPARE(CCloudFileDownLoad::downloadAddress(QString::fromUtf8(reply)), address);
}

void TestDownloadAddress::textsWithoutQueries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // Everything from the question mark on is dropped, while scheme, host and path stay readable.
    QTest::newRow("address") << QStringLiteral("https://s.invalid/b/o?AccessKey=K&Signature=S")
                             << QStringLiteral("https://s.invalid/b/o");
    QTest::newRow("no query") << QStringLiteral("http://s.invalid/b") << QStringLiteral("http://s.invalid/b");
    // The cut ends at the space, so the rest of the error message survives.
    QTest::newRow("error text")
        << QStringLiteral("Error transferring http://s.invalid/o?sig=S - server replied: Not Found")
        << QStringLiteral("Error transferring http://s.invalid/o - server replied: Not Found");
    // Here the closing quote ends the address, which keeps the JSON around it intact.
    QTest::newRow("json") << QStringLiteral("{\"data\":{\"url\":\"http://s.invalid/o?sig=S&k=1\"},\"result\":0}")
                          << QStringLiteral("{\"data\":{\"url\":\"http://s.invalid/o\"},\"result\":0}");
    // Slashes may be escaped in JSON, as in http:\/\/, and an address in that form has to lose its
    // query too.
    QTest::newRow("escaped json") << QStringLiteral("{\"url\":\"http:\\/\\/s.invalid\\/o?sig=S\"}")
                                  << QStringLiteral("{\"url\":\"http:\\/\\/s.invalid\\/o\"}");
    // Each address in the text is handled, and a fragment after # is removed just like a query.
    QTest::newRow("two addresses") << QStringLiteral("a http://x.invalid/1?s=1 b http://y.invalid/2#f c")
                                   << QStringLiteral("a http://x.invalid/1 b http://y.invalid/2 c");
    // A question mark outside an address is ordinary text and stays.
    QTest::newRow("plain text") << QStringLiteral("what? no address") << QStringLiteral("what? no address");
}

void TestDownloadAddress::textsWithoutQueries()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TransferLogText::withoutQueries(text), shown);
}

void TestDownloadAddress::addressRequestIsAuthorisedForm_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    // The expected body is spelled out from the values in makeTransfer(): the hashed name with its
    // suffix, session S1 and sequence 42.
    QTest::newRow("offline") << kOffline << DownloadTestEnv::kPointPath
                             << ("requestId=R-1&fileName=" + CommonFun::getSha1Hex(QStringLiteral("report.final.pdf")).toLatin1()
                                 + ".pdf&fileType=temporary&sessionId=S1&sequence=42");
    QTest::newRow("cloud") << kCloud << DownloadTestEnv::kCloudPath
                           << QByteArray("objectId=OBJ-1&sessionId=S1&seqId=42");
}

void TestDownloadAddress::addressRequestIsAuthorisedForm()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    // An empty 200 reply names no address, so the transfer ends after the first step and the POST
    // can be examined alone.
    m_env.server().setReply(path, TestHttpReply::withStatus(200));
    const auto transfer = makeTransfer(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());

    // value(0) gives an empty request if none arrived, so the comparisons below fail instead of
    // reading past the end of the list.
    const TestHttpRequest request = m_env.server().requests().value(0);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, path);
    QCOMPARE(request.body, body);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY2(request.header("Cookie").contains("imAuthId=" + DownloadTestEnv::kAuthId.toLatin1()),
             request.header("Cookie").constData());

    const QList<CMonitorHttpData> records = m_env.monitorRecords();
    QCOMPARE(records.size(), 1);
    const CMonitorHttpData &record = records.first();
    QCOMPARE(record.getUrl(), m_env.server().url(QString::fromLatin1(path)));
    QCOMPARE(record.getRequestBody(), QString::fromLatin1(body));
    // The record describes the HTTP exchange, which went well: status 200, no error code and a
    // size of "0" for the empty body. The transfer itself still fails for want of an address.
    QCOMPARE(record.getStatusCode(), QStringLiteral("200"));
    QCOMPARE(record.getTime().size(), 17);
    QVERIFY(!record.getElapsed().isEmpty());
    QCOMPARE(record.getResponseSize(), QStringLiteral("0"));
    QVERIFY(record.getErrorCode().isEmpty());
    QVERIFY(!spies.success());
    QCOMPARE(spies.httpCode(), QStringLiteral("200"));
    QVERIFY(!QFile::exists(m_env.path(QStringLiteral("file.bin.tmp"))));
}

void TestDownloadAddress::offlineLocationStartsGet_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("twoLocations");
    QTest::newRow("302 to the store") << 302 << false;
    // The Location header is what counts, not the status: a 200 that carries one is followed like
    // a 302.
    QTest::newRow("200 with Location") << 200 << false;
    QTest::newRow("second Location wins") << 302 << true;
}

void TestDownloadAddress::offlineLocationStartsGet()
{
    QFETCH(int, status);
    QFETCH(bool, twoLocations);
    TestHttpReply point = TestHttpReply::withStatus(status);
    if (twoLocations)
        point.header("Location", m_env.server().url(QStringLiteral("/store/wrong")).toLatin1());
    // Added after the wrong address when there are two, so the GET reaches kStorePath only if the
    // last header is taken.
    point.header("Location", m_env.storeUrl().toLatin1());
    m_env.server().setReply(DownloadTestEnv::kPointPath, point);
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok(kContent));

    const auto transfer = makeTransfer(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(spies.success());
    QCOMPARE(spies.httpCode(), QStringLiteral("200"));
    // One POST for the address and one GET for the file; a request to the wrong address would
    // change the count or the path.
    QCOMPARE(m_env.server().requestCount(), 2);
    const TestHttpRequest get = m_env.server().requests().at(1);
    QCOMPARE(get.method, QByteArray("GET"));
    QCOMPARE(get.path, DownloadTestEnv::kStorePath);
    // The store is not sent the passport cookie.
    QVERIFY(get.header("Cookie").isEmpty());
    QCOMPARE(TestFileIo::read(m_env.path(QStringLiteral("file.bin"))), kContent);
    // Only the address request has a monitor record.
    QCOMPARE(m_env.monitorRecords().size(), 1);
}

void TestDownloadAddress::offlineNoLocationFails()
{
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::withStatus(200, "no address"));
    const auto transfer = makeTransfer(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(false, QStringLiteral("200")), spies.describe());
    QCOMPARE(m_env.server().requestCount(), 1);
    // The length of the reply body "no address", counted in bytes.
    QCOMPARE(m_env.monitorRecords().value(0).getResponseSize(), QStringLiteral("10"));
    // This log line does appear when the address request ends in a network error, as
    // networkErrorOfAddressRequest checks, so its absence tells the two endings apart.
    QVERIFY(!m_env.logText().contains(QStringLiteral("slot_DownLoadRequestResult end")));
}

void TestDownloadAddress::offlineLoginRedirect_data()
{
    QTest::addColumn<int>("status");
    QTest::newRow("302") << 302;
    QTest::newRow("200") << 200;
}

void TestDownloadAddress::offlineLoginRedirect()
{
    QFETCH(int, status);
    // A login address the session does not follow either: it carries a
    // storage key name in its query.
    const QByteArray login = m_env.server().url(QString::fromLatin1(DownloadTestEnv::kLoginPath)).toLatin1()
                             + "?service=x&qelAccessKeyId=none";
    TestHttpReply point = TestHttpReply::withStatus(status);
    point.header("Location", login);
    m_env.server().setReply(DownloadTestEnv::kPointPath, point);
    const auto transfer = makeTransfer(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(false, QString::number(status)), spies.describe());
    // Gives a late second request or result time to show itself: a full exchange with the server,
    // then delivery of the posted events. Only then do the counts below prove anything.
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(spies.finished.count(), 1);
    QCOMPARE(m_env.server().requestCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_env.logText().contains(QStringLiteral("CPassportLoginServer::ManualRefreshAuthID return direct.")),
        DownloadTestEnv::kWaitMs);
}

void TestDownloadAddress::expiredLoginEndsWithOneFailure_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("offline") << kOffline << DownloadTestEnv::kPointPath;
    QTest::newRow("cloud") << kCloud << DownloadTestEnv::kCloudPath;
}

void TestDownloadAddress::expiredLoginEndsWithOneFailure()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    // The body holds a usable store address, so a cloud transfer that read it in spite of the 480
    // would send a second request.
    m_env.server().setReply(path, TestHttpReply::withStatus(480, cloudReply(m_env.storeUrl())));
    const auto transfer = makeTransfer(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QTRY_VERIFY_WITH_TIMEOUT(m_env.logText().contains(QStringLiteral("CPassportLoginServer::UserOverdue return direct.")),
                             DownloadTestEnv::kWaitMs);
    // The worker gets its place back: one failure with the status.
    QVERIFY(spies.waitForResult());
    // Handles what is still queued, so that a second result would be counted by the check that
    // follows.
    QCoreApplication::processEvents();
    QVERIFY2(spies.isOnly(false, QStringLiteral("480")), spies.describe().constData());
    QCOMPARE(m_env.server().requestCount(), 1);
    QCOMPARE(m_env.monitorRecords().value(0).getStatusCode(), QStringLiteral("480"));
    QVERIFY(!m_env.logText().contains(QStringLiteral("slot_DownLoadRequestResult end")));
}

void TestDownloadAddress::cloudReplies_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fetched");
    QTest::addColumn<QString>("code");
    // QtTest calls the data function before init(), so the rows hold a placeholder; cloudReplies()
    // puts the real store address in its place.
    const QString store = QStringLiteral("%STORE%");
    QTest::newRow("result 0") << 200 << cloudReply(store) << true << QStringLiteral("200");
    QTest::newRow("no result") << 200 << QByteArray("{\"data\":{\"url\":\"%STORE%\"}}") << true << QStringLiteral("200");
    // A reply that was read but yields no address ends without an HTTP code, whereas the empty
    // body further down keeps its 200.
    QTest::newRow("result 3") << 200 << cloudReply(store, "3") << false << QString();
    QTest::newRow("no json") << 200 << QByteArray("busy") << false << QString();
    QTest::newRow("empty body") << 200 << QByteArray() << false << QStringLiteral("200");
}

void TestDownloadAddress::cloudReplies()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, fetched);
    QFETCH(QString, code);
    body.replace("%STORE%", m_env.storeUrl().toUtf8());
    m_env.server().setReply(DownloadTestEnv::kCloudPath, TestHttpReply::withStatus(status, body));
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok(kContent));
    const auto transfer = makeTransfer(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCOMPARE(spies.success(), fetched);
    QCOMPARE(spies.httpCode(), code);
    // Holds for the failed rows as well: a reply without an address is no network error, so there
    // is no error text to pass on.
    QVERIFY(spies.errorMsg().isEmpty());
    // The store is contacted only when an address was found, which makes the difference between
    // one request and two.
    QCOMPARE(m_env.server().requestCount(), fetched ? 2 : 1);
    QCOMPARE(QFile::exists(m_env.path(QStringLiteral("file.bin"))), fetched);
    // Nothing is prepared on disk for an address that is not known.
    QCOMPARE(QFile::exists(m_env.path(QStringLiteral("file.bin.tmp.cfg"))), false);
}

void TestDownloadAddress::networkErrorOfAddressRequest_data()
{
    // Borrows the rows of the expired-login test, which pair each class with the path of its
    // address request.
    expiredLoginEndsWithOneFailure_data();
}

void TestDownloadAddress::networkErrorOfAddressRequest()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    m_env.server().setReply(path, TestHttpReply::withStatus(500, "broken"));
    const auto transfer = makeTransfer(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(!spies.success());
    QCOMPARE(spies.httpCode(), QStringLiteral("500"));
    QVERIFY(!spies.errorMsg().isEmpty());

    const QList<CMonitorHttpData> records = m_env.monitorRecords();
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().getErrorString(), spies.errorMsg());
    // The record keeps Qt's own error number, not the HTTP status: InternalServerError is 401 in
    // that enumeration, while the status here is 500.
    QCOMPARE(records.first().getErrorCode(), QString::number(int(QNetworkReply::InternalServerError)));
    // The server did send a body, but on a network error no response size is recorded.
    QVERIFY(records.first().getResponseSize().isEmpty());
    const QString log = m_env.logText();
    QVERIFY(log.contains(QStringLiteral("httpcode=500 networkerror=")));
    QVERIFY(log.contains(QStringLiteral("slot_DownLoadRequestResult end")));
}

void TestDownloadAddress::cancelDuringAddressRequest_data()
{
    expiredLoginEndsWithOneFailure_data();
}

void TestDownloadAddress::cancelDuringAddressRequest()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    // The server keeps the request open, so the cancel falls between the request and its reply.
    m_env.server().setReply(path, TestHttpReply::held());
    // A pair left by an earlier attempt goes with a cancel that asks for it.
    const QString target = m_env.path(QStringLiteral("file.bin"));
    QVERIFY(TestFileIo::write(target + QStringLiteral(".tmp"), "old"));
    QVERIFY(TestFileIo::write(target + QStringLiteral(".tmp.cfg"), "[FileInfo]\n"));
    const auto transfer = makeTransfer(type, target);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    // Waits until the request has reached the server; a cancel before that would test a transfer
    // that has hardly begun.
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().heldCount(), 1, DownloadTestEnv::kWaitMs);
    transfer->CancelRequest(true);
    // Checked without returning to the event loop first: the cancel reports its result before
    // CancelRequest returns.
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY(!spies.success());
    // No reply had come, so there is no status to report, only an error text.
    QVERIFY(spies.httpCode().isEmpty());
    QVERIFY(!spies.errorMsg().isEmpty());
    QVERIFY(!QFile::exists(target + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(target + QStringLiteral(".tmp.cfg")));
    // Lets the held reply go after the cancel. Once it has had time to arrive, the count must
    // still be 1, so a late reply does not bring a second result.
    m_env.server().releaseHeld();
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(spies.finished.count(), 1);
}

void TestDownloadAddress::logsShowNoStoreQuery()
{
    m_env.server().setReply(DownloadTestEnv::kCloudPath, TestHttpReply::ok(cloudReply(m_env.storeUrl())));
    // A failing GET makes Qt put the requested address into its error text, which would carry the
    // query into messages and logs.
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::withStatus(404, "gone"));
    const auto transfer = makeTransfer(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(!spies.success());
    QCOMPARE(spies.httpCode(), QStringLiteral("404"));
    QVERIFY(!spies.errorMsg().contains(DownloadTestEnv::kStoreSecret));
    // The path must still be there: the query is cut out of the address, but the address is not
    // dropped as a whole.
    QVERIFY(spies.errorMsg().contains(QString::fromLatin1(DownloadTestEnv::kStorePath)));
    const QString log = m_env.logText();
    QVERIFY(log.contains(QStringLiteral("DownLoadFile result=")));
    // Both values come from cloudReply(), which shows that the reply was logged in parts.
    QVERIFY(log.contains(QStringLiteral("errorcode=E0 msg=ok")));
    QVERIFY(log.contains(QStringLiteral("downloadurl=") + m_env.server().url(QString::fromLatin1(DownloadTestEnv::kStorePath))));
    QVERIFY(!log.contains(DownloadTestEnv::kStoreSecret));
    for (const CMonitorHttpData &record : m_env.monitorRecords())
        QVERIFY(!record.toText().contains(DownloadTestEnv::kStoreSecret));
}

void TestDownloadAddress::addressRequestTimesOut()
{
    // The session gives up after its time-out and hands over the reply that
    // has not come: no address, a failure without status.
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::held());
    const auto transfer = makeTransfer(kOffline);
    // makeTransfer() returns the common interface, and the time-out is set through the offline
    // class.
    auto *offline = qobject_cast<COfflineFileDownLoad *>(transfer.get());
    QVERIFY(offline);
    // Shortened before the request starts, so that the transfer gives up well within the wait
    // below.
    offline->setRequestTimeout(200);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult(DownloadTestEnv::kWaitMs));
    // The empty code separates a time-out from a reply without an address, which reports its 200.
    QVERIFY2(spies.isOnly(false, QString()), spies.describe());
    QCOMPARE(m_env.server().requestCount(), 1);
    QVERIFY(!QFile::exists(m_env.path(QStringLiteral("file.bin.tmp"))));
}

QTEST_GUILESS_MAIN(TestDownloadAddress)
#include "tst_downloadaddress.moc"
