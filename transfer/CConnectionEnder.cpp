/*
 * Aborts a reply and then checks once, after a short delay, whether its connection is still being
 * read. The check compares against a snapshot of the sockets on the URL's port, so it must be
 * taken right after the abort.
 */
#include "transfer/CConnectionEnder.h"

#include "core/CLogManger.h"
#include "platform/StuckReadBreaker.h"

#include <QNetworkReply>
#include <QTimer>

namespace {
constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;
} // namespace

void CConnectionEnder::endStuckReading(const QUrl &url)
{
    const int port = url.port(url.scheme() == QLatin1String("https") ? kHttpsPort : kHttpPort);
    if (port <= 0)
        return;
    const StuckReadBreaker::Snapshot before = StuckReadBreaker::snapshot(quint16(port));
    if (before.sockets.isEmpty())
        return; // no connection to that port is open
    // Kept as text for the log line, without query or user info.
    const QString address = url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    QTimer::singleShot(kLookMs, [before, address]() {
        const int fd = StuckReadBreaker::breakStuckRead(before);
        if (fd >= 0)
            LOG_WARN << "CConnectionEnder,WARN,connection read byte by byte without end shut down,fd=" << fd
                     << ",url=" << address << "\n";
    });
}

void CConnectionEnder::abort(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    // Copied first, because abort() runs the finished() handlers, which may release the reply.
    const QUrl url = reply->url();
    reply->abort();
    endStuckReading(url);
}
