/*
 * Plays the HTTP services of a file transfer on the local machine: upload ticket, store, callback
 * and a redirect to one stored file. onReadyRead gathers the bytes of each connection in m_buffers
 * until head and body are complete, gets the answer from replyFor by path, sends it and closes the
 * connection. start must succeed before writeUrlFile, since the addresses written there contain
 * the port chosen on listening.
 */
#include "host/DemoFileServer.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QSettings>
#include <QTcpSocket>

namespace {

const QByteArray kTicketPath = "/demo/upload";
const QByteArray kStorePath = "/demo/store";
const QByteArray kCallbackPath = "/demo/callback";
const QByteArray kPointPath = "/demo/downloadPoint";
const QByteArray kStoredFilePath = "/demo/files/object-1";
const QByteArray kHeaderEnd = "\r\n\r\n";

// The server-address keys the demo's transfers read, and the path of this
// server that serves each.
struct ServiceKey
{
    const char *key;
    const QByteArray &path;
};

// Both upload keys lead to the same ticket path, so single and multiple uploads get the same
// answer.
const ServiceKey kServiceKeys[] = {
    {"ImFile/uploadFileUrl", kTicketPath},
    {"ImFile/uploadMultiFileUrl", kTicketPath},
    {"vexor/vexorCallbackUrl", kCallbackPath},
    {"ImFile/downloadPointUrl", kPointPath},
};

// The length announced by the request head; 0 without one.
int contentLength(const QByteArray &head)
{
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        // Header names are compared without regard to case. Trimming removes the carriage return
        // left by splitting at line feeds: "Content-Length: 12\r" gives 12. A value that is no
        // number gives 0.
        if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
            return line.mid(colon + 1).trimmed().toInt();
    }
    return 0;
}

} // namespace

DemoFileServer::DemoFileServer(QObject *parent)
    : QObject(parent)
{
    // The content follows from the position alone: byte 0 is 'a', byte 25 'z' and byte 26 'a'
    // again, so it is the same in every run.
    m_storedFile.reserve(kStoredFileSize);
    for (int i = 0; i < kStoredFileSize; ++i)
        m_storedFile.append(char('a' + i % 26));
    connect(&m_server, &QTcpServer::newConnection, this, &DemoFileServer::onNewConnection);
}

DemoFileServer::~DemoFileServer()
{
    // Connections still open are children of the server, which goes after
    // the buffers: they must not call back into this object on the way out.
    const QList<QTcpSocket *> sockets = m_server.findChildren<QTcpSocket *>();
    // Both lambdas were connected with this object as context, so this one call removes them.
    for (QTcpSocket *socket : sockets)
        socket->disconnect(this);
    m_server.close();
}

bool DemoFileServer::start()
{
    // Port 0 lets the system pick a free port, and only programs on this machine can connect.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QString DemoFileServer::baseUrl() const
{
    // Meaningful only while the server listens; before start the port is 0.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

bool DemoFileServer::writeUrlFile(const QString &path, const QString &base) const
{
    QSettings settings(path, QSettings::IniFormat);
    settings.clear();
    // The given settings are copied first so that the demo's own addresses, set afterwards, win
    // for the same key. The file is skipped when it is the target itself, which has just been
    // cleared.
    if (!base.isEmpty() && QFileInfo(base).isFile() && QFileInfo(base) != QFileInfo(path)) {
        const QSettings given(base, QSettings::IniFormat);
        for (const QString &key : given.allKeys())
            settings.setValue(key, given.value(key));
    }
    for (const ServiceKey &entry : kServiceKeys)
        settings.setValue(QLatin1String(entry.key), baseUrl() + QString::fromLatin1(entry.path));
    // Writes now rather than on destruction, so that the status tells whether the file could be
    // written.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void DemoFileServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so all of them are taken.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void DemoFileServer::onReadyRead(QTcpSocket *socket)
{
    // The first bytes of a connection create its buffer. A request may arrive in pieces: with a
    // head of 100 bytes and a Content-Length of 20, nothing is answered before 124 bytes are
    // there, the blank line's four included.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    const int headEnd = buffer.indexOf(kHeaderEnd);
    if (headEnd < 0)
        return;
    const QByteArray head = buffer.left(headEnd);
    if (buffer.size() < headEnd + kHeaderEnd.size() + contentLength(head))
        return; // the body is still coming
    buffer.clear();
    ++m_requestCount;
    // The path is the second word of the request line; without one it is empty and gets the 404.
    const QList<QByteArray> requestLine = head.left(head.indexOf('\r')).split(' ');
    QByteArray target = requestLine.value(1);
    const int query = target.indexOf('?');
    // The query is cut off because the redirect's own address carries one and must still match the
    // stored file's path.
    const Reply reply = replyFor(query < 0 ? target : target.left(query));

    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason + "\r\n";
    if (!reply.location.isEmpty())
        answer += "Location: " + reply.location + "\r\n";
    answer += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(answer + reply.body);
    // Closes only after the pending answer has been written; the disconnected handler then removes
    // the buffer and the socket.
    socket->disconnectFromHost();
}

// The answers chain the steps of a transfer: the ticket names the store address for the upload,
// and the download point redirects to the stored file. Both need absolute addresses, hence the
// base. Branches that set no status keep the defaults of Reply.
DemoFileServer::Reply DemoFileServer::replyFor(const QByteArray &path) const
{
    const QByteArray base = baseUrl().toLatin1();
    Reply reply;
    if (path == kTicketPath) {
        reply.body = "{\"code\":0,\"requestId\":\"demo-request-1\",\"url\":\"" + base + kStorePath
                     + "\",\"authorization\":\"AUTH\",\"date\":\"DATE\"}";
    } else if (path == kStorePath) {
        reply.body = "{\"Key\":\"object-1\"}";
    } else if (path == kCallbackPath) {
        reply.body = "{\"code\":0}";
    } else if (path == kPointPath) {
        reply.status = 302;
        reply.reason = "Found";
        reply.location = base + kStoredFilePath + "?qelAccessKeyId=DEMO&Signature=DEMO";
    } else if (path == kStoredFilePath) {
        reply.body = m_storedFile;
    } else {
        reply.status = 404;
        reply.reason = "Not Found";
    }
    return reply;
}
