#ifndef PARLIX_TESTS_TESTHTTPSERVER_H
#define PARLIX_TESTS_TESTHTTPSERVER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// One scripted answer of the test server.
struct TestHttpReply
{
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;    // wait this long before answering
    bool hold = false;  // answer only when releaseHeld() is called
    int cutAfter = -1;  // send this many body bytes, then close (Content-Length announces all)
    int pauseAfter = -1; // send this many body bytes, the rest only when releaseHeld() is called
    bool honourRange = false; // answer "Range: bytes=N-" with 206 and the body from N
    // Written in place of the usual head (status line, headers and the
    // blank line, Content-Length included) when set: heads that lie or
    // never end.
    QByteArray rawHead;
    // Written after the head and body again and again, as fast as the
    // client reads, until the connection closes (an endless body, or
    // endless header lines after a raw head without its blank line).
    QByteArray endlessChunk;
    int dripMs = 0; // with endlessChunk: one chunk every dripMs instead

    TestHttpReply &header(const QByteArray &name, const QByteArray &value)
    {
        headers.append(qMakePair(name, value));
        return *this;
    }
    static TestHttpReply ok(const QByteArray &body = QByteArray());
    static TestHttpReply withStatus(int status, const QByteArray &body = QByteArray());
    static TestHttpReply redirect(int status, const QByteArray &location);
    // A 200 reply kept back until releaseHeld().
    static TestHttpReply held();
    // A 200 reply with the body that answers a ranged request with the
    // part asked for.
    static TestHttpReply ranged(const QByteArray &body);
    // data in the chunked transfer coding, in pieces of pieceSize bytes,
    // with the last chunk.
    static QByteArray chunkedBody(const QByteArray &data, int pieceSize);
};

// Data tables of the tests carry replies.
Q_DECLARE_METATYPE(TestHttpReply)

// One request as the server received it.
struct TestHttpRequest
{
    QByteArray method;
    QByteArray target;                  // path with query
    QByteArray path;                    // path without query
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

// A small HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that
// tests script with canned replies per path: one-shot replies are used in
// order before the path's standing reply, then the default reply (404).
// Replies may be delayed, held until released, or cut short. Connections
// are kept alive as clients ask. Lives on the thread that creates it.
class TestHttpServer : public QObject
{
    Q_OBJECT
public:
    explicit TestHttpServer(QObject *parent = nullptr);
    ~TestHttpServer() override;

    bool start();
    quint16 port() const;
    QString baseUrl() const;                 // "http://127.0.0.1:<port>"
    QString url(const QString &path) const;  // baseUrl() + path

    void setReply(const QByteArray &path, const TestHttpReply &reply);
    void enqueueReply(const QByteArray &path, const TestHttpReply &reply);
    void setDefaultReply(const TestHttpReply &reply);
    // Forgets every scripted reply (the default becomes 404 again).
    void clearReplies();

    QList<TestHttpRequest> requests() const { return m_requests; }
    int requestCount() const { return m_requests.size(); }
    TestHttpRequest lastRequest() const { return m_requests.isEmpty() ? TestHttpRequest() : m_requests.last(); }
    void clearRequests()
    {
        m_requests.clear();
        m_requestSockets.clear();
    }
    int heldCount() const { return m_held.size(); }
    // Answers every held request with its scripted reply, and sends the
    // rest of every paused body.
    void releaseHeld();
    // Ends every held connection with a reset (RST) instead: a connection
    // that breaks in the middle of a paused body.
    void resetHeld();
    // Bytes of endless chunks written to the clients so far.
    qint64 streamedBytes() const { return m_streamed; }
    // Ends every client connection from the server's side.
    void closeConnections();
    // True when the connection that carried the request of requests() at
    // index has ended (closed or broken by the client, or by the server).
    bool connectionClosed(int requestIndex) const;
    // Sends one request of its own on a new connection and runs the event
    // loop until the answer is back (false after timeoutMs). Everything the
    // clients sent before has by then been read, and the loop has delivered
    // what was due. The request is not recorded and meets no scripted reply.
    bool roundTrip(int timeoutMs);

signals:
    void requestReceived();

private:
    struct Held
    {
        QPointer<QTcpSocket> socket;
        TestHttpReply reply;
        bool bodyRest = false; // reply.body is the rest of a paused body
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    TestHttpReply replyFor(const TestHttpRequest &request);
    void answer(QTcpSocket *socket, const TestHttpReply &reply);
    void stream(QTcpSocket *socket, const TestHttpReply &reply);

    QTcpServer m_server;
    QHash<QByteArray, QList<TestHttpReply>> m_oneShot;
    QHash<QByteArray, TestHttpReply> m_standing;
    TestHttpReply m_default;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<TestHttpRequest> m_requests;
    QList<Held> m_held;
    qint64 m_streamed = 0;
    QList<QPointer<QTcpSocket>> m_requestSockets; // by request index
};

#endif
