/*
 * Watches one reply with two single-shot timers, one for the rate of bytes and one for the arrival
 * of the headers. watch() resets the counts and connects to the reply's signals, which feed the
 * counts and start or stop the timers; stop() undoes this, also when the reply finishes. Either
 * timer can lead to end(), which keeps the reason, emits stalled() and refuses the reply.
 */
#include "transfer/CTransferStallWatch.h"

#include "core/CLogManger.h"
#include "transfer/CConnectionEnder.h"
#include "transfer/CReplyBounds.h"

#include <QNetworkReply>

#include <atomic>

namespace {
// Atomic, so setters on other threads need no lock. A watch copies the time-out once, in its
// constructor, but reads the minimum rate and the header time-out again in each watch().
std::atomic<int> g_defaultTimeoutMs{CTransferStallWatch::kDefaultTimeoutMs};
std::atomic<qint64> g_minBytesPerSecond{CTransferStallWatch::kDefaultMinBytesPerSecond};
std::atomic<int> g_headerTimeoutMs{CTransferStallWatch::kDefaultHeaderTimeoutMs};
constexpr qint64 kMsPerSecond = 1000;
} // namespace

CTransferStallWatch::CTransferStallWatch(QObject *parent)
    : QObject(parent)
    , m_window(this)
    , m_headers(this)
    , m_iTimeoutMs(defaultTimeoutMs())
    , m_iHeaderTimeoutMs(defaultHeaderTimeoutMs())
{
    m_window.setSingleShot(true);
    m_headers.setSingleShot(true);
    connect(&m_window, &QTimer::timeout, this, &CTransferStallWatch::onWindowEnd);
    connect(&m_headers, &QTimer::timeout, this, &CTransferStallWatch::onHeaderTimeout);
}

CTransferStallWatch::~CTransferStallWatch() = default;

void CTransferStallWatch::setDefaultTimeoutMs(int ms)
{
    g_defaultTimeoutMs = ms > 0 ? ms : kDefaultTimeoutMs;
}

int CTransferStallWatch::defaultTimeoutMs()
{
    return g_defaultTimeoutMs;
}

void CTransferStallWatch::setMinBytesPerSecond(qint64 bytes)
{
    g_minBytesPerSecond = bytes > 0 ? bytes : kDefaultMinBytesPerSecond;
}

qint64 CTransferStallWatch::minBytesPerSecond()
{
    return g_minBytesPerSecond;
}

void CTransferStallWatch::setDefaultHeaderTimeoutMs(int ms)
{
    g_headerTimeoutMs = ms > 0 ? ms : kDefaultHeaderTimeoutMs;
}

int CTransferStallWatch::defaultHeaderTimeoutMs()
{
    return g_headerTimeoutMs;
}

void CTransferStallWatch::setTimeoutMs(int ms)
{
    // A value of 0 or less leaves the time-out as it is, whereas the static setters go back to the
    // default.
    if (ms > 0)
        m_iTimeoutMs = ms;
}

void CTransferStallWatch::watch(QNetworkReply *reply)
{
    // Drops the connections to an earlier reply before the counts are reset. The stall flag and
    // reason are cleared here and not in stop(), because stop() also runs on finished() and the
    // owner asks for them after that.
    stop();
    m_bStalled = false;
    m_strReason.clear();
    m_pReply = reply;
    if (!reply)
        return;
    m_iReceived = 0;
    m_iSent = 0;
    m_iWindowStart = 0;
    m_bHeadersDone = false;
    m_bBodySent = false;
    // With the defaults, 1024 * 120000 / 1000 = 122880 bytes per window. A rate of 1 with a
    // time-out of 500 ms would round down to 0, and then a silent reply would never stall; hence
    // at least 1.
    m_iMinBytes = qMax<qint64>(1, minBytesPerSecond() * m_iTimeoutMs / kMsPerSecond);
    m_iHeaderTimeoutMs = defaultHeaderTimeoutMs();
    m_connections << connect(reply, &QNetworkReply::downloadProgress, this,
                             [this](qint64 received, qint64) { m_iReceived = qMax(m_iReceived, received); })
                  << connect(reply, &QNetworkReply::uploadProgress, this,
                             [this](qint64 sent, qint64 total) {
                                 m_iSent = qMax(m_iSent, sent);
                                 if (total > 0 && sent >= total && !m_bBodySent) {
                                     // From the body's last byte on only the
                                     // answer counts, in a window of its own.
                                     m_bBodySent = true;
                                     // onWindowEnd() counts received bytes alone once the body is
                                     // out, so the start must be on that count too. Were 5000 sent
                                     // bytes still in it, an answer of 3000 bytes would come out
                                     // as -2000 and be ended as a stall.
                                     m_iWindowStart = m_iReceived;
                                     m_window.start(m_iTimeoutMs);
                                 }
                                 if (m_bHeadersDone)
                                     return;
                                 // The server answers once the body is sent;
                                 // until then only the rate counts.
                                 if (total > 0 && sent < total)
                                     m_headers.stop();
                                 else
                                     m_headers.start(m_iHeaderTimeoutMs);
                             })
                  << connect(reply, &QNetworkReply::metaDataChanged, this,
                             [this]() {
                                 // Later upload progress sees this flag and leaves the header
                                 // timer stopped.
                                 m_bHeadersDone = true;
                                 m_headers.stop();
                             })
                  << connect(reply, &QNetworkReply::finished, this, &CTransferStallWatch::stop);
    m_window.start(m_iTimeoutMs);
    m_headers.start(m_iHeaderTimeoutMs);
}

void CTransferStallWatch::stop()
{
    m_window.stop();
    m_headers.stop();
    // Only this watch's own connections are cut, by their handles; the owner's connections to the
    // reply stay.
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pReply = nullptr;
}

QString CTransferStallWatch::stallText() const
{
    // The reason kept by end() wins, so a header stall is not described as a lack of bytes. The
    // text below is the one onWindowEnd() passes to end().
    if (!m_strReason.isEmpty())
        return m_strReason;
    return QStringLiteral("transfer stalled: less than ") + QString::number(m_iMinBytes) + QStringLiteral(" bytes in ")
           + QString::number(m_iTimeoutMs) + QStringLiteral(" ms");
}

void CTransferStallWatch::onWindowEnd()
{
    if (!m_pReply || m_pReply->isFinished())
        return;
    // An upload's own bytes count while it sends; after that, what the
    // server answers.
    const qint64 moved = m_bBodySent ? m_iReceived : m_iReceived + m_iSent;
    // Exactly the minimum is enough. With a minimum of 122880 and a start of 200000, a count of
    // 300000 ends the transfer and 322880 opens the next window.
    if (moved - m_iWindowStart < m_iMinBytes) {
        end(stallText());
        return;
    }
    // The next window starts from the present count, so a fast window earns no credit for a slow
    // one after it.
    m_iWindowStart = moved;
    m_window.start(m_iTimeoutMs);
}

void CTransferStallWatch::onHeaderTimeout()
{
    if (!m_pReply || m_pReply->isFinished())
        return;
    end(QStringLiteral("transfer stalled: reply headers not complete after ") + QString::number(m_iHeaderTimeoutMs)
        + QStringLiteral(" ms"));
}

void CTransferStallWatch::end(const QString &reason)
{
    QNetworkReply *reply = m_pReply;
    // Reason and flag are set before the signal and the refusal, so handlers run by either already
    // find this stall in hasStalled() and stallText().
    m_strReason = reason;
    LOG_ERROR << "CTransferStallWatch,ERROR," << reason << ",url="
              << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "\n";
    m_bStalled = true;
    m_window.stop();
    m_headers.stop();
    emit stalled();
    // Copied before the refusal, since the finish handler it runs may dispose of the reply while
    // the address is still needed below.
    const QUrl url = reply->url();
    // Runs the owner's finish handler, which reports the stall.
    if (m_pReply)
        CReplyBounds::refuse(m_pReply, reason);
    CConnectionEnder::endStuckReading(url);
}
