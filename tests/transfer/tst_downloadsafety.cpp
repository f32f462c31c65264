/*
 * Drives the offline and the cloud download against a scripted HTTP server and checks the reported
 * result, its status code and what is left on disk. A test first scripts the server through
 * serveAddress() and setReply(), then has start() build a transfer, attaches TransferSpies and
 * only then calls ProcessRequest(), so that no signal is missed. The event loop carries the
 * exchange until the spies hold a result. The server and the files belong to m_env, which init()
 * and cleanup() open and close around each test, while the stall time-out is a process-wide
 * default that both set back to 0.
 */
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CDownloadTransfer.h"
#include "transfer/COfflineFileDownLoad.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CTransferStallWatch.h"
#include "transfer/CTransferUrlPolicy.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

#include <memory>

namespace {

constexpr int kOffline = COfflineFileDownLoad::kRequestType;
constexpr int kCloud = CCloudFileDownLoad::kRequestType;
// Announced as the file size in start() and also the length of the served body. The literal
// offsets below (400, 500, 1000, "500-1499/1500") depend on it and must change with it.
constexpr int kContentSize = 1500;
constexpr int kStallMs = 300;

QByteArray content(int size = kContentSize)
{
    return DownloadTestEnv::sampleContent(size);
}

} // namespace

// Downloads against a server that misbehaves: addresses that are no web
// addresses, redirects, replies that are no file, wrong ranges, stalls and
// expired logins. Each ends with exactly one result.
class TestDownloadSafety : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void serverGivenAddressMustBeWeb_data();
    void serverGivenAddressMustBeWeb();
    void getRedirects_data();
    void getRedirects();
    void replyThatIsNoFileWritesNothing_data();
    void replyThatIsNoFileWritesNothing();
    void wrongContentRangeStartsAgain();
    void stalledGetFails();
    void progressKeepsGetAlive();
    void expiredLoginFlagEndsTransfer_data();
    void expiredLoginFlagEndsTransfer();
    void readBufferIsBounded();

private:
    // The caller owns the transfer. It is built but not yet running: ProcessRequest() starts it.
    std::unique_ptr<HttpFileTransNetWorkInterface> start(int type, bool resume = false, qint64 transfered = 0);
    QString target() const { return m_env.path(QStringLiteral("plan.pdf")); }
    // Where the bytes are collected before the finished file appears under target(). Tests look at
    // both paths, since a failed download may leave data here but must not create the target.
    QString dataFile() const { return CDownloadFilePair::dataFilePath(target()); }
    // Both address services hand out the address.
    void serveAddress(const QByteArray &address);
    // Counts the requests made to the file host, so a test can tell how many redirects were really
    // followed.
    int storeRequests();

    DownloadTestEnv m_env;
};

void TestDownloadSafety::initTestCase()
{
    QVERIFY(m_env.setUp());
}

void TestDownloadSafety::init()
{
    m_env.begin();
    CTransferStallWatch::setDefaultTimeoutMs(0);
}

// Runs even when a failed QVERIFY has left the test early, so a short time-out set by one test
// can't leak into the next.
void TestDownloadSafety::cleanup()
{
    CTransferStallWatch::setDefaultTimeoutMs(0);
    m_env.end();
}

// The offline download takes the address from a redirect's Location header, the cloud download
// from the "url" field of a JSON body. The address is pasted into the JSON unescaped, so it must
// not contain quotes or backslashes.
void TestDownloadSafety::serveAddress(const QByteArray &address)
{
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, address));
    m_env.server().setReply(DownloadTestEnv::kCloudPath,
                            TestHttpReply::ok("{\"result\":0,\"data\":{\"url\":\"" + address + "\"}}"));
}

int TestDownloadSafety::storeRequests()
{
    int count = 0;
    for (const TestHttpRequest &request : m_env.server().requests())
        count += request.path.startsWith("/store") ? 1 : 0;
    return count;
}

std::unique_ptr<HttpFileTransNetWorkInterface> TestDownloadSafety::start(int type, bool resume, qint64 transfered)
{
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-9");
    data.strFileName = QStringLiteral("plan.pdf");
    data.iFileSize = kContentSize;
    data.strFilePath = target();
    // The two resume values go together: a resume from 1000 needs the flag set and 1000 bytes
    // already in the data file, which the test writes itself.
    data.isResumeTransfer = resume;
    data.iTransferedSize = transfered;
    return m_env.makeDownload(type, QStringLiteral("T-9"), data);
}

void TestDownloadSafety::serverGivenAddressMustBeWeb_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("address"); // "@" stands for a local file
    QTest::addColumn<QString>("httpCode");
    // The expected code follows from how the address arrived. An offline address comes in a 302,
    // and that status is reported when the address is refused; a cloud address comes inside a JSON
    // answer, and its refusal carries no code.
    QTest::newRow("offline file") << kOffline << QByteArray("file://@") << "302";
    QTest::newRow("cloud file") << kCloud << QByteArray("file://@") << "";
    QTest::newRow("offline ftp") << kOffline << QByteArray("ftp://127.0.0.1/x") << "302";
    QTest::newRow("cloud data") << kCloud << QByteArray("data:text/plain,secret") << "";
    QTest::newRow("offline no host") << kOffline << QByteArray("http:///store/x") << "302";
}

void TestDownloadSafety::serverGivenAddressMustBeWeb()
{
    QFETCH(int, type);
    QFETCH(QByteArray, address);
    QFETCH(QString, httpCode);
    const QString local = m_env.path(QStringLiteral("private.txt"));
    QVERIFY(TestFileIo::write(local, "private bytes"));
    address.replace('@', local.toUtf8());
    serveAddress(address);

    const auto transfer = start(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    // Gives a second, queued result the chance to arrive before the spies are counted; without it
    // a duplicate could go unnoticed.
    QCoreApplication::processEvents();
    QVERIFY2(spies.isOnly(false, httpCode), spies.describe().constData());
    QVERIFY(!QFile::exists(target()));
    QVERIFY(!QFile::exists(dataFile()));
}

void TestDownloadSafety::getRedirects_data()
{
    QTest::addColumn<QByteArray>("location"); // "@" stands for the server's base address
    QTest::addColumn<int>("hops");            // redirects before the file
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("httpCode");
    QTest::newRow("to the file host") << QByteArray("@/store/moved") << 1 << true << "200";
    // This row and the next one mark both sides of the redirect limit: five are followed to the
    // file, the sixth ends the download with its own 302.
    QTest::newRow("five hops") << QByteArray("@/store/moved") << 5 << true << "200";
    QTest::newRow("six hops") << QByteArray("@/store/moved") << 6 << false << "302";
    QTest::newRow("to a local file") << QByteArray("file:///etc/hostname") << 1 << false << "302";
    QTest::newRow("to ftp") << QByteArray("ftp://127.0.0.1/store/moved") << 1 << false << "302";
}

void TestDownloadSafety::getRedirects()
{
    QFETCH(QByteArray, location);
    QFETCH(int, hops);
    QFETCH(bool, success);
    QFETCH(QString, httpCode);
    location.replace('@', m_env.server().baseUrl().toLatin1());
    serveAddress(m_env.storeUrl().toLatin1());
    // Each hop leads to the next; the last one to the location.
    QByteArray path = DownloadTestEnv::kStorePath;
    // Builds hops - 1 links between store addresses. With hops = 3 the store path leads to
    // /store/hop1, that to /store/hop2, and path ends as /store/hop2, whose reply is set below.
    // With hops = 1 the loop does not run and the store path itself redirects to the location.
    for (int hop = 1; hop < hops; ++hop) {
        const QByteArray next = "/store/hop" + QByteArray::number(hop);
        m_env.server().setReply(path, TestHttpReply::redirect(302, m_env.server().baseUrl().toLatin1() + next));
        path = next;
    }
    m_env.server().setReply(path, TestHttpReply::redirect(302, location));
    m_env.server().setReply("/store/moved", TestHttpReply::ok(content()));

    const auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCoreApplication::processEvents();
    QVERIFY2(spies.finished.count() == 1 && spies.success() == success && spies.httpCode() == httpCode,
             spies.describe().constData());
    if (success) {
        QCOMPARE(TestFileIo::read(target()), content());
        return;
    }
    QVERIFY(!spies.errorMsg().isEmpty());
    QVERIFY(!QFile::exists(target()));
    // QFileInfo gives size 0 for a missing file as well, so this accepts both an absent and an
    // empty data file.
    QCOMPARE(QFileInfo(dataFile()).size(), qint64(0));
    // One request is made per redirect received, including the one that is refused. A single
    // redirect to ftp gives 1; with six hops and a limit of five, the store path and hop1 to hop5
    // are asked, which gives 6.
    QCOMPARE(storeRequests(), qMin(hops, CTransferUrlPolicy::kMaxRedirects + 1));
}

void TestDownloadSafety::replyThatIsNoFileWritesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withLocation");
    QTest::newRow("302 without Location") << 302 << false;
    QTest::newRow("404 with a body") << 404 << false;
    QTest::newRow("500 with a body") << 500 << false;
    QTest::newRow("304") << 304 << false;
}

void TestDownloadSafety::replyThatIsNoFileWritesNothing()
{
    QFETCH(int, status);
    serveAddress(m_env.storeUrl().toLatin1());
    // Each status comes with a body, so there are bytes that could wrongly end up in the file.
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::withStatus(status, "<html>no file here</html>"));

    const auto transfer = start(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCoreApplication::processEvents();
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY(!spies.success());
    QCOMPARE(spies.httpCode(), QString::number(status));
    QVERIFY(!QFile::exists(target()));
    QCOMPARE(TestFileIo::read(dataFile()), QByteArray());
    // Nothing of the body is counted for a resume either.
    QVERIFY(CDownloadFilePair::sideFileTransferedSize(target()) <= 0);
}

void TestDownloadSafety::wrongContentRangeStartsAgain()
{
    // 1000 bytes are on disk; the server answers the range from 500.
    QVERIFY(TestFileIo::write(dataFile(), content().left(1000)));
    serveAddress(m_env.storeUrl().toLatin1());
    // Body and Content-Range agree with each other and with the total size; only the start differs
    // from the 1000 asked for. Appending these 1000 bytes to the 1000 on disk would give a
    // 2000-byte file with bytes 500 to 999 twice.
    TestHttpReply wrong = TestHttpReply::withStatus(206, content().mid(500));
    wrong.reason = "Partial Content";
    wrong.header("Content-Range", "bytes 500-1499/1500");
    // The queued reply serves the first request only; the standing one set next answers the second
    // attempt with the whole file.
    m_env.server().enqueueReply(DownloadTestEnv::kStorePath, wrong);
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ok(content()));

    const auto transfer = start(kOffline, true, 1000);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCoreApplication::processEvents();
    // The code is 200 and not 206 because the result comes from the second, complete answer.
    QVERIFY2(spies.isOnly(true, QStringLiteral("200")), spies.describe().constData());
    QCOMPARE(TestFileIo::read(target()), content());
    QList<QByteArray> ranges;
    for (const TestHttpRequest &request : m_env.server().requests())
        if (request.path == DownloadTestEnv::kStorePath)
            ranges << request.header("Range");
    // The first request asks for the rest from byte 1000. The second has no Range header, which
    // shows that the partial data was given up and the file fetched from the start.
    QCOMPARE(ranges, (QList<QByteArray>{"bytes=1000-", QByteArray()}));
}

void TestDownloadSafety::stalledGetFails()
{
    CTransferStallWatch::setDefaultTimeoutMs(kStallMs);
    serveAddress(m_env.storeUrl().toLatin1());
    TestHttpReply store = TestHttpReply::ok(content());
    // The server sends 400 of the 1500 bytes and then falls silent with the connection open, so
    // only the stall time-out can end the GET.
    store.pauseAfter = 400;
    m_env.server().setReply(DownloadTestEnv::kStorePath, store);

    const auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    // The failure can't come before the stall time-out has run out, so that time is added to the
    // usual wait.
    QVERIFY(spies.waitForResult(DownloadTestEnv::kWaitMs + kStallMs));
    QCoreApplication::processEvents();
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY(!spies.success());
    // The head had arrived with 200 before the stall, and this status is kept although the
    // download failed. A 200 alone is therefore no sign of success.
    QCOMPARE(spies.httpCode(), QStringLiteral("200"));
    QVERIFY2(spies.errorMsg().contains(QStringLiteral("stalled")), qPrintable(spies.errorMsg()));
    // What arrived stays for a resume.
    QCOMPARE(TestFileIo::read(dataFile()), content().left(400));
    QVERIFY(!QFile::exists(target()));
}

void TestDownloadSafety::progressKeepsGetAlive()
{
    // Each pause is shorter than the stall time-out: the GET goes on.
    CTransferStallWatch::setDefaultTimeoutMs(1500);
    serveAddress(m_env.storeUrl().toLatin1());
    TestHttpReply store = TestHttpReply::ok(content());
    // A third of the 1500 ms time-out, which leaves a second of slack on a loaded machine.
    store.delayMs = 500;
    m_env.server().setReply(DownloadTestEnv::kStorePath, store);
    const auto transfer = start(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(true, QStringLiteral("200")), spies.describe().constData());
}

void TestDownloadSafety::expiredLoginFlagEndsTransfer_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("offline") << kOffline << DownloadTestEnv::kPointPath;
    QTest::newRow("cloud") << kCloud << DownloadTestEnv::kCloudPath;
}

void TestDownloadSafety::expiredLoginFlagEndsTransfer()
{
    QFETCH(int, type);
    QFETCH(QByteArray, path);
    // An ordinary 200 with an empty object: only the header added next marks the login as expired.
    // The transfer reports this as 480 instead of the HTTP status.
    TestHttpReply flagged = TestHttpReply::ok("{}");
    flagged.header("passport.login.flag", "true");
    m_env.server().setReply(path, flagged);

    const auto transfer = start(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCoreApplication::processEvents();
    QVERIFY2(spies.isOnly(false, QStringLiteral("480")), spies.describe().constData());
    // Only the address service was asked: neither a retry nor a file GET followed the flag.
    QCOMPARE(m_env.server().requestCount(), 1);
}

// Hands out the GET replies it creates, so that a test can look at them.
class WatchingManager : public QNetworkAccessManager
{
public:
    // Guarded pointers, because the list does not own the replies: an entry becomes null once its
    // reply is deleted.
    QList<QPointer<QNetworkReply>> replies;

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoing) override
    {
        QNetworkReply *reply = QNetworkAccessManager::createRequest(op, request, outgoing);
        replies << reply;
        return reply;
    }
};

void TestDownloadSafety::readBufferIsBounded()
{
    serveAddress(m_env.storeUrl().toLatin1());
    TestHttpReply store = TestHttpReply::ok(content());
    // Holding the body back after 100 bytes keeps the reply unfinished, and so alive, while its
    // buffer size is read.
    store.pauseAfter = 100;
    m_env.server().setReply(DownloadTestEnv::kStorePath, store);
    // Declared before the transfer so that it is destroyed after it; the transfer uses the manager
    // through a plain pointer.
    WatchingManager manager;
    const auto transfer = start(kOffline);
    transfer->SetNetWorkAccessManager(&manager);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QTRY_COMPARE_WITH_TIMEOUT(manager.replies.size(), 1, DownloadTestEnv::kWaitMs);
    QVERIFY(manager.replies.first());
    QCOMPARE(manager.replies.first()->readBufferSize(), CDownloadTransfer::kReadBufferSize);
    // The server holds the rest of the body only once it has sent the first
    // part: release it after that, not before.
    QTRY_COMPARE_WITH_TIMEOUT(m_env.server().heldCount(), 1, DownloadTestEnv::kWaitMs);
    m_env.server().releaseHeld();
    QVERIFY(spies.waitForResult());
    QVERIFY(spies.success());
}

// Runs the tests with a QCoreApplication, which supplies the event loop for the network without
// needing a display.
QTEST_GUILESS_MAIN(TestDownloadSafety)
#include "tst_downloadsafety.moc"
