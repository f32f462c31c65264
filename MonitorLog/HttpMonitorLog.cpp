#include "MonitorLog/HttpMonitorLog.h"

#include "core/CLogManger.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

HttpMonitorLog::HttpMonitorLog(QObject *parent)
    : QObject(parent)
    , m_pManager(new QNetworkAccessManager(this))
    , m_pTimer(new QTimer(this))
{
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &HttpMonitorLog::slot_uploadTimeout);
}

HttpMonitorLog::~HttpMonitorLog()
{
    // A reply still running is ended with the manager; it must not call
    // back into an uploader that is going away.
    if (m_pReply)
        disconnect(m_pReply, nullptr, this, nullptr);
}

void HttpMonitorLog::post(const QString &url, const QString &body, const QString &sign, bool async)
{
    m_strSign = sign;
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    m_pReply = m_pManager->post(request, body.toLatin1());
    connect(m_pReply, &QNetworkReply::finished, this, &HttpMonitorLog::slot_uploadFinished);
    m_pTimer->start(m_iTimeoutMs);
    if (async || m_bDone)
        return;
    QEventLoop loop;
    connect(this, &HttpMonitorLog::signal_uploadFinished, &loop, &QEventLoop::quit);
    loop.exec();
}

void HttpMonitorLog::slot_uploadFinished()
{
    if (m_bDone)
        return;
    m_pTimer->stop();
    // The collector's answer carries nothing for the result.
    (void)QString::fromUtf8(m_pReply->readAll());
    const int status = m_pReply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A reply cut short keeps the status of its header: not a success.
    const bool networkError = m_pReply->error() != QNetworkReply::NoError;
    if (networkError)
        LOG_ERROR << "HttpMonitorLog::slot_uploadFinished(),ERROR,httpcode=" << QString::number(status)
                  << ",networkerror=" << m_pReply->errorString() << "\n";
    finish(!networkError && status == kSuccessStatus);
}

void HttpMonitorLog::slot_uploadTimeout()
{
    if (m_bDone)
        return;
    LOG_ERROR << "HttpMonitorLog::slot_uploadTimeout(),ERROR,no reply within " << QString::number(m_iTimeoutMs)
              << " ms" << "\n";
    finish(false);
}

void HttpMonitorLog::finish(bool success)
{
    m_bDone = true;
    m_pTimer->stop();
    if (m_pReply) {
        // One result per upload: a reply that ends later is not heard.
        disconnect(m_pReply, nullptr, this, nullptr);
        m_pReply->abort();
        m_pReply->deleteLater();
        m_pReply = nullptr;
    }
    emit signal_uploadFinished(success, m_strSign);
    deleteLater();
}
