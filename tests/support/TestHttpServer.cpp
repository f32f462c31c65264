/*
 * Serves scripted HTTP replies on the loopback address, driven by the event loop of its thread.
 * Incoming bytes collect in m_buffers until a whole request can be cut out; the request is
 * recorded, matched to a reply, and answered at once, after a timer, or when a test releases it
 * from m_held. An m_buffers entry also marks a connection as live, because it is dropped on
 * disconnect. Replies are written by answer(), which passes endless ones to stream() and parks the
 * rest of paused bodies in m_held.
 */
#include "tests/support/TestHttpServer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {
const QByteArray kHeaderEnd = QByteArrayLiteral("\r\n\r\n");
// A request head larger than this is refused (the connection is closed).
constexpr int kMaxHeadBytes = 64 * 1024;
// The path of roundTrip()'s own request.
const QByteArray kRoundTripPath = QByteArrayLiteral("/.test-server-round-trip");
} // namespace

TestHttpReply TestHttpReply::ok(const QByteArray &body)
{
    TestHttpReply reply;
    reply.body = body;
    return reply;
}

TestHttpReply TestHttpReply::withStatus(int status, const QByteArray &body)
{
    TestHttpReply reply;
    reply.status = status;
    reply.reason = status < 400 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Error");
    reply.body = body;
    return reply;
}

TestHttpReply TestHttpReply::redirect(int status, const QByteArray &location)
{
    TestHttpReply reply = withStatus(status);
    reply.reason = QByteArrayLiteral("Redirect");
    reply.header("Location", location);
    return reply;
}

TestHttpReply TestHttpReply::held()
{
    TestHttpReply reply;
    reply.hold = true;
    return reply;
}

TestHttpReply TestHttpReply::ranged(const QByteArray &body)
{
    TestHttpReply reply = ok(body);
    reply.honourRange = true;
    return reply;
}

QByteArray TestHttpReply::chunkedBody(const QByteArray &data, int pieceSize)
{
    QByteArray out;
    // Each piece follows its size in hex: "hello" with pieceSize 3 becomes a piece of 3 ("hel"), a
    // piece of 2 ("lo") and the closing zero chunk. pieceSize must be above zero, or the loop does
    // not advance.
    for (int at = 0; at < data.size(); at += pieceSize) {
        const QByteArray piece = data.mid(at, pieceSize);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
{
    clearReplies();
    connect(&m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
}

TestHttpServer::~TestHttpServer() = default;

bool TestHttpServer::start()
{
    // The system picks the port here, so port(), baseUrl() and url() are of use only after this
    // has succeeded.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::port() const
{
    return m_server.serverPort();
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

QString TestHttpServer::url(const QString &path) const
{
    return baseUrl() + path;
}

void TestHttpServer::setReply(const QByteArray &path, const TestHttpReply &reply)
{
    m_standing.insert(path, reply);
}

void TestHttpServer::enqueueReply(const QByteArray &path, const TestHttpReply &reply)
{
    m_oneShot[path].append(reply);
}

void TestHttpServer::setDefaultReply(const TestHttpReply &reply)
{
    m_default = reply;
}

void TestHttpServer::clearReplies()
{
    m_oneShot.clear();
    m_standing.clear();
    m_default = TestHttpReply::withStatus(404, "not found");
}

void TestHttpServer::releaseHeld()
{
    // The list is emptied before anything is answered, because answer() parks a reply with
    // pauseAfter in m_held again. Such a reply needs a second releaseHeld() for the rest of its
    // body.
    const QList<Held> held = m_held;
    m_held.clear();
    for (const Held &item : held) {
        if (item.socket && item.bodyRest) {
            // The head and the first part went out when the body was paused, so only the remaining
            // bytes are written.
            item.socket->write(item.reply.body);
        } else if (item.socket) {
            TestHttpReply reply = item.reply;
            reply.hold = false;
            reply.delayMs = 0;
            answer(item.socket, reply);
        }
    }
}

void TestHttpServer::resetHeld()
{
    const QList<Held> held = m_held;
    m_held.clear();
    for (const Held &item : held) {
        if (!item.socket)
            continue;
        // Hands bytes still in Qt's write buffer to the system, since abort() would discard them.
        item.socket->flush();
        // Closing with a zero linger time sends a reset, not the orderly end.
        const linger now{1, 0};
        ::setsockopt(int(item.socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof(now));
        item.socket->abort();
    }
}

void TestHttpServer::closeConnections()
{
    m_held.clear();
    // abort() emits disconnected at once, and that handler removes the socket from m_buffers, so
    // the loop runs over a copy of the keys.
    const QList<QTcpSocket *> sockets = m_buffers.keys();
    for (QTcpSocket *socket : sockets)
        socket->abort();
}

bool TestHttpServer::connectionClosed(int requestIndex) const
{
    // An index out of range yields a null pointer and counts as closed, just like a socket that
    // has been deleted.
    const QPointer<QTcpSocket> socket = m_requestSockets.value(requestIndex);
    return !socket || socket->state() != QAbstractSocket::ConnectedState;
}

bool TestHttpServer::roundTrip(int timeoutMs)
{
    QTcpSocket client;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QByteArray answered;
    // The loop ends on the time limit, on a complete answer head or on a disconnect. The result is
    // judged from the received bytes alone, so ending with nothing received gives false.
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&client, &QTcpSocket::connected, &loop, [&client]() {
        client.write("GET " + kRoundTripPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    connect(&client, &QTcpSocket::readyRead, &loop, [&]() {
        answered += client.readAll();
        if (answered.contains(kHeaderEnd))
            loop.quit();
    });
    connect(&client, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    client.connectToHost(QHostAddress::LocalHost, port());
    limit.start(timeoutMs);
    // The server side runs on this same thread, so the answer can only come while an event loop is
    // running; a blocking wait on the client would stall both ends.
    loop.exec();
    client.abort();
    return answered.startsWith("HTTP/1.1 204");
}

void TestHttpServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so they are taken until none is left.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    if (!m_buffers.contains(socket))
        return;
    // A local copy: answering may close the connection, which drops its
    // buffer entry.
    QByteArray buffer = m_buffers.value(socket) + socket->readAll();
    // One read may bring part of a request or several at once. Whole requests are taken off the
    // front, and the remainder is stored for the next readyRead.
    for (;;) {
        const int headEnd = buffer.indexOf(kHeaderEnd);
        if (headEnd < 0) {
            if (buffer.size() > kMaxHeadBytes)
                socket->abort();
            else if (m_buffers.contains(socket))
                m_buffers.insert(socket, buffer);
            return;
        }
        const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
        TestHttpRequest request;
        // Splitting at the line feed leaves a carriage return at the end of the line, which
        // trimmed() removes.
        const QList<QByteArray> parts = lines.value(0).trimmed().split(' ');
        request.method = parts.value(0);
        request.target = parts.value(1);
        // Replies are looked up by path alone: "/a?b=1" is matched as "/a", while target keeps the
        // query.
        request.path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                           : request.target.indexOf('?'));
        for (int i = 1; i < lines.size(); ++i) {
            // Lines without a name before the colon are skipped, and a repeated header keeps its
            // last value.
            const int colon = lines.at(i).indexOf(':');
            if (colon > 0)
                request.headers.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
        }
        bool lengthOk = true;
        // A missing header counts as length 0, while a negative or unreadable number closes the
        // connection.
        const int length = request.headers.value("content-length", "0").toInt(&lengthOk);
        if (!lengthOk || length < 0) {
            socket->abort();
            return;
        }
        // The 4 is the length of the header end marker: a 50-byte head (headEnd 50) with a 10-byte
        // body needs 64 bytes. Until they are there nothing is recorded, and the head is parsed
        // again on the next read.
        if (buffer.size() < headEnd + 4 + length) {
            m_buffers.insert(socket, buffer); // body still arriving
            return;
        }
        request.body = buffer.mid(headEnd + 4, length);
        buffer.remove(0, headEnd + 4 + length);
        if (request.path == kRoundTripPath) {
            answer(socket, TestHttpReply::withStatus(204));
            continue;
        }
        // Both lists grow together, so that an index into the requests also finds the socket in
        // connectionClosed().
        m_requests.append(request);
        m_requestSockets.append(QPointer<QTcpSocket>(socket));

        const TestHttpReply reply = replyFor(request);
        if (reply.hold) {
            m_held.append(Held{socket, reply});
        } else if (reply.delayMs > 0) {
            // The socket may be deleted before the timer fires; the guard is then null and the
            // reply is dropped.
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(reply.delayMs, this, [this, guarded, reply]() {
                if (guarded)
                    answer(guarded, reply);
            });
        } else {
            answer(socket, reply);
        }
        emit requestReceived();
        if (!m_buffers.contains(socket))
            return; // closed by the answer
    }
}

TestHttpReply TestHttpServer::replyFor(const TestHttpRequest &request)
{
    TestHttpReply reply;
    auto it = m_oneShot.find(request.path);
    if (it != m_oneShot.end() && !it->isEmpty())
        reply = it->takeFirst();
    else
        reply = m_standing.value(request.path, m_default);
    const QByteArray range = request.header("Range");
    if (!reply.honourRange || !range.startsWith("bytes=") || !range.endsWith('-'))
        return reply;
    bool ok = false;
    // The prefix has 6 characters and the final dash 1: "bytes=100-" is 10 long, so 3 characters
    // from position 6 give "100".
    const int from = range.mid(6, range.size() - 7).toInt(&ok);
    // A start outside the body gets the full reply. Otherwise, a 10-byte body asked for from 4
    // gives "bytes 4-9/10" and its last 6 bytes.
    if (!ok || from < 0 || from >= reply.body.size())
        return reply;
    const int total = reply.body.size();
    reply.status = 206;
    reply.reason = "Partial Content";
    reply.header("Content-Range", "bytes " + QByteArray::number(from) + '-' + QByteArray::number(total - 1) + '/'
                                      + QByteArray::number(total));
    reply.body = reply.body.mid(from);
    return reply;
}

// The body forms are tested in a fixed order, endless, paused, cut, whole, and the first one set
// wins: a reply with both pauseAfter and cutAfter is paused.
void TestHttpServer::answer(QTcpSocket *socket, const TestHttpReply &reply)
{
    QByteArray head = reply.rawHead;
    if (head.isEmpty()) {
        head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
        for (const auto &header : reply.headers)
            head += header.first + ": " + header.second + "\r\n";
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
    }
    socket->write(head);
    if (!reply.endlessChunk.isEmpty()) {
        socket->write(reply.body);
        stream(socket, reply);
        return;
    }
    if (reply.pauseAfter >= 0) {
        // With a 10-byte body and pauseAfter 4, the usual head announces 10, 4 bytes go now and 6
        // are parked.
        socket->write(reply.body.left(reply.pauseAfter));
        TestHttpReply rest = reply;
        rest.body = reply.body.mid(reply.pauseAfter);
        m_held.append(Held{socket, rest, true});
        return;
    }
    if (reply.cutAfter >= 0) {
        socket->write(reply.body.left(reply.cutAfter));
        socket->flush();
        // Bytes still waiting are sent before the close, so the client sees an orderly end, unlike
        // in resetHeld().
        socket->disconnectFromHost();
        return;
    }
    socket->write(reply.body);
}

void TestHttpServer::stream(QTcpSocket *socket, const TestHttpReply &reply)
{
    const QByteArray chunk = reply.endlessChunk;
    auto more = [this, socket, chunk]() {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        socket->write(chunk);
        m_streamed += chunk.size();
    };
    if (reply.dripMs > 0) {
        // The timer is a child of the socket, so the dripping stops when the socket is deleted.
        auto *timer = new QTimer(socket);
        connect(timer, &QTimer::timeout, socket, more);
        timer->start(reply.dripMs);
        return;
    }
    // The next chunk goes once the client has taken the last one: what is
    // streamed is what the client read, give or take the socket buffers.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket, more]() {
        // bytesWritten may report only a part; waiting for an empty buffer keeps chunks from
        // piling up when the client reads slowly.
        if (socket->bytesToWrite() == 0)
            more();
    });
    more();
}
