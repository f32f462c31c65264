#include "platform/StuckReadBreaker.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>

#ifdef Q_OS_LINUX
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#endif

namespace {

// The name Qt gives an access manager's network thread, as the kernel
// keeps it (15 characters).
const QByteArray kNetworkThreadName = QByteArrayLiteral("QNetworkAccessM");
// Fewer single-byte reads than this between the snapshots is no stuck line.
constexpr qint64 kMinByteReads = 1000;
// A read of a line's byte brings one byte; a peek at the line's end two.
constexpr qint64 kBytesPerLineRead = 2;
// How closely a connection's consumed bytes must match a thread's reading.
constexpr qint64 kMatchPercent = 5;
constexpr qint64 kMatchPercentBase = 100;

#ifdef Q_OS_LINUX

// "syscr" and "rchar" of a thread's io record.
bool threadReads(const QString &thread, qint64 &calls, qint64 &bytes)
{
    QFile name(QStringLiteral("/proc/self/task/") + thread + QStringLiteral("/comm"));
    if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith(kNetworkThreadName))
        return false;
    QFile io(QStringLiteral("/proc/self/task/") + thread + QStringLiteral("/io"));
    if (!io.open(QIODevice::ReadOnly))
        return false;
    calls = -1;
    bytes = -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("syscr:"))
            calls = line.mid(6).trimmed().toLongLong();
        else if (line.startsWith("rchar:"))
            bytes = line.mid(6).trimmed().toLongLong();
    }
    return calls >= 0 && bytes >= 0;
}

// The bytes the process has taken from a TCP connection to the port: what
// arrived less what waits unread; -1 when fd is no such connection.
qint64 consumedBytes(int fd, quint16 port)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof(peer);
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return -1;
    quint16 peerPort = 0;
    if (peer.ss_family == AF_INET)
        peerPort = ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    else if (peer.ss_family == AF_INET6)
        peerPort = ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
    if (peerPort == 0 || peerPort != port)
        return -1;
    tcp_info info{};
    socklen_t infoLength = sizeof(info);
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoLength) != 0
        || infoLength < offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received))
        return -1;
    int unread = 0;
    if (ioctl(fd, FIONREAD, &unread) != 0)
        return -1;
    return qint64(info.tcpi_bytes_received) - unread;
}

#endif

} // namespace

StuckReadBreaker::Snapshot StuckReadBreaker::snapshot(quint16 peerPort)
{
    Snapshot out;
    out.peerPort = peerPort;
#ifdef Q_OS_LINUX
    if (peerPort == 0)
        return out;
    const QStringList threads = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        qint64 calls = 0;
        qint64 bytes = 0;
        if (threadReads(thread, calls, bytes))
            out.threads.insert(thread.toLongLong(), qMakePair(calls, bytes));
    }
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : fds) {
        bool ok = false;
        const int fd = name.toInt(&ok);
        const qint64 consumed = ok ? consumedBytes(fd, peerPort) : -1;
        if (consumed >= 0)
            out.sockets.insert(fd, consumed);
    }
#endif
    return out;
}

int StuckReadBreaker::breakStuckRead(const Snapshot &earlier)
{
#ifdef Q_OS_LINUX
    if (earlier.sockets.isEmpty() || earlier.threads.isEmpty())
        return -1;
    const Snapshot now = snapshot(earlier.peerPort);
    // The bytes each thread read a byte at a time since the first look.
    QList<qint64> lineReads;
    for (auto it = now.threads.cbegin(); it != now.threads.cend(); ++it) {
        if (!earlier.threads.contains(it.key()))
            continue;
        const qint64 calls = it.value().first - earlier.threads.value(it.key()).first;
        const qint64 bytes = it.value().second - earlier.threads.value(it.key()).second;
        if (calls >= kMinByteReads && bytes <= calls * kBytesPerLineRead)
            lineReads << bytes;
    }
    if (lineReads.isEmpty())
        return -1;
    int found = -1;
    for (auto it = now.sockets.cbegin(); it != now.sockets.cend(); ++it) {
        if (!earlier.sockets.contains(it.key()))
            continue;
        const qint64 taken = it.value() - earlier.sockets.value(it.key());
        // Taken between the two looks, which each thread's reading brackets
        // a little apart: within a few per cent.
        for (qint64 bytes : qAsConst(lineReads)) {
            if (taken > 0 && qAbs(taken - bytes) * kMatchPercentBase <= bytes * kMatchPercent) {
                if (found >= 0)
                    return -1; // two fit: none is ended
                found = it.key();
            }
        }
    }
    if (found < 0)
        return -1;
    // Still the same connection, still taking bytes.
    if (consumedBytes(found, earlier.peerPort) < now.sockets.value(found))
        return -1;
    return shutdown(found, SHUT_RDWR) == 0 ? found : -1;
#else
    Q_UNUSED(earlier)
    return -1;
#endif
}
