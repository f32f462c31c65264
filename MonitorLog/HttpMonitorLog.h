#ifndef PARLIX_HTTPMONITORLOG_H
#define PARLIX_HTTPMONITORLOG_H

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

// Posts one monitoring upload to the collector and reports its result once
// through signal_uploadFinished: success only for status 200. A network
// error or no answer within kTimeoutMs count as failure; after a time-out
// the request is ended and no second result follows. Releases itself with
// deleteLater once the result is out.
class HttpMonitorLog : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTimeoutMs = 10000;
    static constexpr int kSuccessStatus = 200;

    explicit HttpMonitorLog(QObject *parent = nullptr);
    ~HttpMonitorLog() override;

    // Posts the Latin-1 bytes of the body as a form. When async is false
    // the call returns only once the result is out (a nested event loop).
    void post(const QString &url, const QString &body, const QString &sign, bool async);

    // Milliseconds to wait for the reply (tests shorten it).
    void setTimeoutMs(int ms) { m_iTimeoutMs = ms; }

signals:
    void signal_uploadFinished(bool bSuccess, QString strSign);

private slots:
    void slot_uploadFinished();
    void slot_uploadTimeout();

private:
    void finish(bool success);

    QNetworkAccessManager *m_pManager = nullptr; // child
    QNetworkReply *m_pReply = nullptr;           // the manager's child
    QTimer *m_pTimer = nullptr;                  // child
    QString m_strSign;
    int m_iTimeoutMs = kTimeoutMs;
    bool m_bDone = false;
};

#endif
