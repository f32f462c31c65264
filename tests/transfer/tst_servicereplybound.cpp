#include "transfer/CHttpSession.h"
#include "transfer/CReplyBounds.h"
#include "tests/support/ProcessFigures.h"
#include "tests/support/TestHttpServer.h"

#include <QNetworkReply>
#include <QtTest>

namespace {

constexpr int kWaitMs = 20000;
constexpr qint64 kMiB = 1024 * 1024;
// What the server may push beyond the bound before the abort: the reply's
// read buffer and the socket buffers of both ends on the loopback.
constexpr qint64 kSentAllowance = 16 * kMiB;
// What the process may grow beyond the bound while the reply runs: the
// buffers of the access manager's thread and of the test server.
constexpr qint64 kResidentAllowance = 8 * kMiB;

const QByteArray kPath = "/service/address";

QNetworkRequest formRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    return request;
}

// A chunked body that never ends, written as fast as the client takes it.
TestHttpReply endlessChunked()
{
    TestHttpReply reply;
    reply.rawHead = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    reply.body = "1\r\n{\r\n";
    reply.endlessChunk = "10000\r\n" + QByteArray(0x10000, ' ') + "\r\n";
    return reply;
}

} // namespace

// A service reply is bounded in memory, not only in what is taken: a POST
// whose chunked reply never ends is refused within about one read buffer
// of the bound, whatever the speed of the server.
class TestServiceReplyBound : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void endlessReplyIsRefusedWithinItsBuffer();
    void replyUpToTheBoundIsWhole_data();
    void replyUpToTheBoundIsWhole();

private:
    TestHttpServer m_server;
};

void TestServiceReplyBound::initTestCase()
{
    QVERIFY(m_server.start());
}

void TestServiceReplyBound::endlessReplyIsRefusedWithinItsBuffer()
{
    m_server.setReply(kPath, endlessChunked());
    const qint64 bound = CReplyBounds::jsonReplyLimit();
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    // The pool's managers exist before the first figure is taken.
    CHttpSession::getNetworkAccessManager();
    const qint64 before = ProcessFigures::statusBytes("VmRSS");
    const bool peakKept = ProcessFigures::resetResidentPeak();

    session.post(formRequest(m_server.url(QString::fromLatin1(kPath))), QStringLiteral("userId=u1"));
    QVERIFY(finished.wait(kWaitMs));

    const qint64 sent = m_server.streamedBytes();
    const qint64 peak = peakKept ? ProcessFigures::statusBytes("VmHWM") : ProcessFigures::statusBytes("VmRSS");
    auto *reply = finished.first().first().value<QNetworkReply *>();
    QVERIFY(reply);
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(CReplyBounds::errorText(reply), CReplyBounds::tooLargeText(bound));
    reply->deleteLater();
    qInfo("bound %lld bytes: the server sent %lld bytes before the abort; resident %lld -> peak %lld bytes", bound,
          sent, before, peak);
    QVERIFY2(sent < bound + kSentAllowance, qPrintable(QString::number(sent)));
    if (before > 0 && peak > 0)
        QVERIFY2(peak - before < bound + kResidentAllowance, qPrintable(QString::number(peak - before)));
}

void TestServiceReplyBound::replyUpToTheBoundIsWhole_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("chunked"); // else delimited by the end of the connection
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("whole");
    const qint64 bound = CReplyBounds::jsonReplyLimit();
    for (bool post : {true, false}) {
        for (bool chunked : {true, false}) {
            const QByteArray name = QByteArray(post ? "POST" : "GET") + (chunked ? ", chunked" : ", to the end");
            QTest::addRow("%s, the bound", name.constData()) << post << chunked << bound << true;
            QTest::addRow("%s, a byte more", name.constData()) << post << chunked << bound + 1 << false;
        }
    }
}

// The buffer that holds a reply back never holds back one within the
// bound, and always shows one past it.
void TestServiceReplyBound::replyUpToTheBoundIsWhole()
{
    QFETCH(bool, post);
    QFETCH(bool, chunked);
    QFETCH(qint64, size);
    QFETCH(bool, whole);
    const QByteArray body(int(size), 'j');
    TestHttpReply reply;
    reply.rawHead = chunked ? "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" : "HTTP/1.0 200 OK\r\n\r\n";
    reply.body = chunked ? TestHttpReply::chunkedBody(body, 0x10000) : body;
    if (!chunked)
        reply.cutAfter = reply.body.size();
    m_server.setReply(kPath, reply);
    CHttpSession session;
    QSignalSpy finished(&session, &CHttpSession::finished);
    const QNetworkRequest request = formRequest(m_server.url(QString::fromLatin1(kPath)));
    if (post)
        session.post(request, QStringLiteral("userId=u1"));
    else
        session.get(request);
    QVERIFY(finished.wait(kWaitMs));

    auto *answer = finished.first().first().value<QNetworkReply *>();
    QVERIFY(answer);
    QVERIFY(answer->isFinished());
    if (whole) {
        QCOMPARE(answer->error(), QNetworkReply::NoError);
        QCOMPARE(answer->readAll(), body);
    } else {
        QCOMPARE(CReplyBounds::errorText(answer), CReplyBounds::tooLargeText(CReplyBounds::jsonReplyLimit()));
    }
    answer->deleteLater();
}

QTEST_GUILESS_MAIN(TestServiceReplyBound)
#include "tst_servicereplybound.moc"
