#include "common/CUrlInfo.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MetaTypes.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/CHttpSession.h"
#include "transfer/CTransferStallWatch.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/ProcessFigures.h"
#include "tests/support/TestFileIo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

namespace {

// The three kinds of exchange a server answers: a file GET (the offline
// download's), a service request (a session's POST) and the reply of an
// upload (the media worker's form upload).
enum Road { FileGet, ServiceRequest, UploadReply };
// A header line that never ends, a chunk-size line that never ends, or
// the body of a 401 reply that never ends (Qt reads it whole for the
// challenge before the reply shows anything).
enum Form { HeaderLine, ChunkSizeLine, ChallengeBody };

constexpr int kFileSize = 1500;
constexpr int kHeaderMs = 500;
constexpr int kWindowMs = 1500;
constexpr int kServiceMs = 500;
// How late a failure may come after its time-out on a loaded machine.
constexpr int kLateMs = 600;
// Within this time after the failure the server sees the connection end.
constexpr int kClosedWithinMs = 5000;
// A server slower than Qt's reading: one piece every few milliseconds.
constexpr int kDripBytes = 512;
constexpr int kDripMs = 5;
constexpr qint64 kMiB = 1024 * 1024;
// What the process may still grow once the connection is closed.
constexpr qint64 kResidentAllowance = 4 * kMiB;
// Round trips to the server after the end, each through the event loop.
constexpr int kRoundTripsAfter = 20;
// An upload body far above what one rate window asks for.
constexpr int kUploadSize = 256 * 1024;

const QByteArray kServicePath = "/service/answer";
const QByteArray kUploadPath = "/im/uploadFile.do";
const QByteArray kFormPath = "/store/form";

TestHttpReply endless(Form form, bool drip)
{
    TestHttpReply reply;
    if (form == HeaderLine) {
        reply.rawHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nX-Pad: ";
        reply.endlessChunk = QByteArray(drip ? kDripBytes : 0x10000, 'x');
    } else if (form == ChallengeBody) {
        reply.rawHead = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"files\"\r\n"
                        "Content-Length: 100000000000\r\n\r\n";
        reply.endlessChunk = QByteArray(drip ? kDripBytes : 0x10000, 'z');
    } else {
        reply.rawHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
        reply.body = "1;";
        reply.endlessChunk = QByteArray(drip ? kDripBytes : 0x10000, 'a');
    }
    if (drip)
        reply.dripMs = kDripMs;
    return reply;
}

// The time-out that ends the exchange.
int timeoutOf(Road road, Form form)
{
    if (road == ServiceRequest)
        return kServiceMs;
    return form == ChunkSizeLine ? kWindowMs : kHeaderMs;
}

} // namespace

Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Form)

// A reply whose header line or chunk-size line never ends fails once, at
// its time-out, and after it the reading stops: the server sees the
// connection closed within seconds, whether it sends slower than Qt reads
// or as fast as Qt reads, and nothing more is taken.
class TestEndlessLines : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void endlessLineEndsAtItsTimeout_data();
    void endlessLineEndsAtItsTimeout();
    void endedReplyClosesItsConnection_data();
    void endedReplyClosesItsConnection();

private:
    // Starts the exchange; the time its failure was seen after the hostile
    // request reached the server, -1 when none came. The failure's text
    // goes to error.
    qint64 run(Road road, QString &error);
    // Index of the request whose reply never ends.
    int hostileRequestIndex();

    DownloadTestEnv m_env;
    QElapsedTimer m_clock;
    // From before the request was made: no time-out may end it sooner. The
    // hostile request reaches the server later than the transfer's own
    // clock starts, by as much as a busy machine delays it.
    QElapsedTimer m_sinceStart;
    qint64 m_failedSinceStart = -1;
    // Whatever the road keeps alive until the test ends.
    std::unique_ptr<HttpFileTransNetWorkInterface> m_transfer;
    std::unique_ptr<CHttpSession> m_session;
    QByteArray m_hostilePath;
    QMetaObject::Connection m_clockStart;
    qint64 m_streamedAtRequest = 0;
};

void TestEndlessLines::initTestCase()
{
    MetaTypes::registerTransferTypes();
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    QVERIFY(m_env.setUp());
    QVERIFY(m_env.addAddresses({{QStringLiteral("ImFile/uploadFileUrl"), kUploadPath}}));
}

void TestEndlessLines::init()
{
    m_env.begin();
    CTransferStallWatch::setDefaultTimeoutMs(kWindowMs);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(kHeaderMs);
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, m_env.storeUrl().toUtf8()));
    m_env.server().setReply(kUploadPath, TestHttpReply::ok("{\"code\":0,\"requestId\":\"req-1\",\"url\":\""
                                                           + m_env.server().url(kFormPath).toUtf8() + "\"}"));
}

void TestEndlessLines::cleanup()
{
    disconnect(m_clockStart);
    m_transfer.reset();
    m_session.reset();
    CTransferStallWatch::setDefaultTimeoutMs(0);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(0);
    // A network thread still reading stops once the server ends.
    m_env.server().clearReplies();
    m_env.server().closeConnections();
    m_env.end();
}

int TestEndlessLines::hostileRequestIndex()
{
    const QList<TestHttpRequest> requests = m_env.server().requests();
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).path == m_hostilePath)
            return i;
    }
    return -1;
}

qint64 TestEndlessLines::run(Road road, QString &error)
{
    qint64 failedAt = -1;
    // The time-out counts from the hostile request (for an upload: from
    // its body's last byte).
    m_clockStart = connect(&m_env.server(), &TestHttpServer::requestReceived, this, [this]() {
        if (m_env.server().lastRequest().path == m_hostilePath) {
            m_clock.start();
            m_streamedAtRequest = m_env.server().streamedBytes();
        }
    });
    m_clock.start();
    m_sinceStart.start();
    m_failedSinceStart = -1;
    if (road == ServiceRequest) {
        m_session = std::make_unique<CHttpSession>();
        m_session->setTimeout(kServiceMs);
        connect(m_session.get(), &CHttpSession::finished, this, [&](QNetworkReply *reply) {
            failedAt = m_clock.elapsed();
            m_failedSinceStart = m_sinceStart.elapsed();
            error = reply->isFinished() ? reply->errorString() : QStringLiteral("no reply");
            reply->deleteLater();
        });
        QNetworkRequest request{QUrl(m_env.server().url(QString::fromLatin1(kServicePath)))};
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        m_session->post(request, QStringLiteral("userId=u1"));
    } else if (road == FileGet) {
        m_transfer = m_env.makeOfflineDownload(QStringLiteral("T-1"), QStringLiteral("plan.pdf"), kFileSize);
        connect(m_transfer.get(), &HttpFileTransNetWorkInterface::signal_RequestFinish, this,
                [&](QString, bool, QString, QString text) {
                    failedAt = m_clock.elapsed();
                    m_failedSinceStart = m_sinceStart.elapsed();
                    error = text;
                });
        m_transfer->ProcessRequest();
    } else {
        const QString path = m_env.path(QStringLiteral("send.bin"));
        if (!TestFileIo::write(path, DownloadTestEnv::sampleContent(kUploadSize)))
            return -1;
        HttpRequestData request;
        request.strFilePath = path;
        request.strFileName = QStringLiteral("send.bin");
        request.strFileSize = QString::number(kUploadSize);
        request.strSessionId = QStringLiteral("job-up");
        request.strSender = QStringLiteral("alice@im.example.invalid");
        request.strReceiver = QStringLiteral("bob");
        request.strMyUserId = QStringLiteral("alice");
        request.setRequestType(CHttpFunNew::UploadForPeer, CUrlInfo::requestTypeUrl(CHttpFunNew::UploadForPeer));
        auto *worker = new CHttpFunNew;
        connect(worker, &CHttpFunNew::signal_httpRequestFinished, this, [&](const HttpResponseData &result) {
            failedAt = m_clock.elapsed();
            m_failedSinceStart = m_sinceStart.elapsed();
            error = result.strErrorMsg;
        });
        worker->sendFirstRequest(request);
    }
    if (!QTest::qWaitFor([&]() { return failedAt >= 0; }, DownloadTestEnv::kWaitMs))
        return -1;
    return failedAt;
}

void TestEndlessLines::endlessLineEndsAtItsTimeout_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Form>("form");
    QTest::addColumn<bool>("drip");
    const struct {
        Road road;
        const char *name;
    } roads[] = {{FileGet, "file GET"}, {ServiceRequest, "service request"}, {UploadReply, "upload reply"}};
    for (const auto &road : roads) {
        const struct {
            Form form;
            const char *name;
        } forms[] = {{HeaderLine, "header line"}, {ChunkSizeLine, "chunk-size line"}, {ChallengeBody, "401 body"}};
        for (const auto &form : forms) {
            for (bool drip : {true, false}) {
                // A fast challenge body fills memory at the loopback's
                // speed until the time-out (README): not in a test.
                if (form.form == ChallengeBody && !drip)
                    continue;
                QTest::addRow("%s, %s, %s", road.name, form.name, drip ? "slow server" : "fast server")
                    << road.road << form.form << drip;
            }
        }
    }
}

void TestEndlessLines::endlessLineEndsAtItsTimeout()
{
    QFETCH(Road, road);
    QFETCH(Form, form);
    QFETCH(bool, drip);
    m_hostilePath = road == ServiceRequest ? kServicePath : road == FileGet ? DownloadTestEnv::kStorePath : kFormPath;
    m_env.server().setReply(m_hostilePath, endless(form, drip));
    const int timeout = timeoutOf(road, form);

    QString error;
    const qint64 failedAt = run(road, error);

    QVERIFY2(failedAt >= 0, "no failure");
    QVERIFY2(m_failedSinceStart >= timeout * 8 / 10 && failedAt <= timeout + kLateMs,
             qPrintable(QStringLiteral("failed %1 ms after the start, %2 ms after the request reached the server, "
                                       "time-out %3 ms")
                            .arg(m_failedSinceStart)
                            .arg(failedAt)
                            .arg(timeout)));
    QVERIFY2(!error.isEmpty(), "a failure without its text");
    const int index = hostileRequestIndex();
    QVERIFY(index >= 0);

    // After the failure: how long until the server sees the end, and what
    // the process takes meanwhile.
    const qint64 streamedAtFailure = m_env.server().streamedBytes();
    const qint64 residentAtFailure = ProcessFigures::residentBytes();
    const double cpuAtFailure = ProcessFigures::cpuSeconds();
    QElapsedTimer after;
    after.start();
    const bool closed = QTest::qWaitFor([&]() { return m_env.server().connectionClosed(index); }, kClosedWithinMs);
    const double seconds = qMax<qint64>(after.elapsed(), 1) / 1000.0;
    const qint64 streamed = m_env.server().streamedBytes() - streamedAtFailure;
    qInfo("failure after %lld ms (%s), the server streamed %.2f MiB until then; connection %s %.2f s later; the "
          "server streamed %.2f MiB after the failure, resident %+.2f MiB, %.2f s of processor time",
          failedAt, qPrintable(error), double(streamedAtFailure - m_streamedAtRequest) / kMiB,
          closed ? "closed" : "still open", seconds, double(streamed) / kMiB,
          double(ProcessFigures::residentBytes() - residentAtFailure) / kMiB,
          ProcessFigures::cpuSeconds() - cpuAtFailure);
    QVERIFY2(closed, "the connection is still open");
    // Nothing more goes out to it, and the process stops growing.
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    const qint64 streamedAtEnd = m_env.server().streamedBytes();
    const qint64 residentAtEnd = ProcessFigures::residentBytes();
    for (int i = 0; i < kRoundTripsAfter; ++i)
        QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    QCOMPARE(m_env.server().streamedBytes(), streamedAtEnd);
    QVERIFY2(ProcessFigures::residentBytes() - residentAtEnd < kResidentAllowance,
             qPrintable(QString::number(ProcessFigures::residentBytes() - residentAtEnd)));
}

void TestEndlessLines::endedReplyClosesItsConnection_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<bool>("cancel"); // cancelled once the body arrives
    auto endlessBody = [](const QByteArray &head) {
        TestHttpReply reply;
        reply.rawHead = head + "\r\n";
        reply.endlessChunk = QByteArray(0x10000, 'b');
        return reply;
    };
    const QByteArray huge = "Content-Length: 100000000000\r\n";
    QTest::newRow("file GET, refused status") << FileGet << endlessBody("HTTP/1.1 404 Not Found\r\n" + huge) << false;
    QTest::newRow("file GET, past the announced size")
        << FileGet << endlessBody("HTTP/1.1 200 OK\r\nConnection: close\r\n") << false;
    QTest::newRow("file GET, lengths disagree")
        << FileGet << endlessBody("HTTP/1.1 200 OK\r\nContent-Length: 1500\r\n" + huge) << false;
    TestHttpReply paused = TestHttpReply::ok(DownloadTestEnv::sampleContent(kFileSize));
    paused.pauseAfter = kFileSize / 2;
    QTest::newRow("file GET, cancelled") << FileGet << paused << true;
    QTest::newRow("service request, past the bound")
        << ServiceRequest << endlessBody("HTTP/1.1 200 OK\r\nConnection: close\r\n") << false;
}

// A reply refused by its head or its bounds, or cancelled, closes its
// connection at once: the server sees the end.
void TestEndlessLines::endedReplyClosesItsConnection()
{
    QFETCH(Road, road);
    QFETCH(TestHttpReply, reply);
    QFETCH(bool, cancel);
    CTransferStallWatch::setDefaultTimeoutMs(0);
    CTransferStallWatch::setDefaultHeaderTimeoutMs(0);
    m_hostilePath = road == ServiceRequest ? kServicePath : DownloadTestEnv::kStorePath;
    m_env.server().setReply(m_hostilePath, reply);
    if (cancel) {
        // The cancel comes once the body is being written.
        const QString data = m_env.path(QStringLiteral("plan.pdf.tmp"));
        auto *watch = new QTimer(this);
        connect(watch, &QTimer::timeout, this, [this, watch, data]() {
            if (QFileInfo(data).size() > 0 && m_transfer) {
                m_transfer->CancelRequest(false);
                watch->deleteLater();
            }
        });
        watch->start(1);
    }

    QString error;
    QVERIFY2(run(road, error) >= 0, "no failure");

    const int index = hostileRequestIndex();
    QVERIFY(index >= 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_env.server().connectionClosed(index), kClosedWithinMs);
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    const qint64 streamed = m_env.server().streamedBytes();
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    QCOMPARE(m_env.server().streamedBytes(), streamed);
}

QTEST_GUILESS_MAIN(TestEndlessLines)
#include "tst_endlesslines.moc"
