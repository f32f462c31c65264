#include "transfer/CTransferStallWatch.h"

#include "core/CLogManger.h"

#include <QNetworkReply>

#include <atomic>

namespace {
std::atomic<int> g_defaultTimeoutMs{CTransferStallWatch::kDefaultTimeoutMs};
} // namespace

CTransferStallWatch::CTransferStallWatch(QObject *parent)
    : QObject(parent)
    , m_timer(this)
    , m_iTimeoutMs(defaultTimeoutMs())
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CTransferStallWatch::onTimeout);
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

void CTransferStallWatch::setTimeoutMs(int ms)
{
    if (ms > 0)
        m_iTimeoutMs = ms;
}

void CTransferStallWatch::watch(QNetworkReply *reply)
{
    stop();
    m_bStalled = false;
    m_pReply = reply;
    if (!reply)
        return;
    m_connections << connect(reply, &QNetworkReply::downloadProgress, this, &CTransferStallWatch::restart)
                  << connect(reply, &QNetworkReply::uploadProgress, this, &CTransferStallWatch::restart)
                  << connect(reply, &QNetworkReply::readyRead, this, &CTransferStallWatch::restart)
                  << connect(reply, &QNetworkReply::metaDataChanged, this, &CTransferStallWatch::restart)
                  << connect(reply, &QNetworkReply::finished, this, &CTransferStallWatch::stop);
    restart();
}

void CTransferStallWatch::stop()
{
    m_timer.stop();
    for (const QMetaObject::Connection &connection : qAsConst(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_pReply = nullptr;
}

QString CTransferStallWatch::stallText() const
{
    return QStringLiteral("transfer stalled: no progress for ") + QString::number(m_iTimeoutMs) + QStringLiteral(" ms");
}

void CTransferStallWatch::restart()
{
    // Progress comes in many small steps: each only notes the time, and
    // the timer is armed again when it fires.
    m_sinceProgress.start();
    if (!m_timer.isActive())
        m_timer.start(m_iTimeoutMs);
}

void CTransferStallWatch::onTimeout()
{
    QNetworkReply *reply = m_pReply;
    if (!reply || reply->isFinished())
        return;
    const qint64 quiet = m_sinceProgress.elapsed();
    if (quiet < m_iTimeoutMs) {
        m_timer.start(int(m_iTimeoutMs - quiet));
        return;
    }
    LOG_ERROR << "CTransferStallWatch,ERROR," << stallText() << ",url="
              << reply->url().toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "\n";
    m_bStalled = true;
    emit stalled();
    // Runs the owner's finish handler, which reports the stall.
    if (m_pReply)
        m_pReply->abort();
}
