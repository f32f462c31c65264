#ifndef PARLIX_CTRANSFERSTALLWATCH_H
#define PARLIX_CTRANSFERSTALLWATCH_H

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Ends a GET or PUT that makes too little progress: when in one time-out
// fewer bytes arrive and are sent than the minimum rate asks for (a body of
// a byte now and then never ends otherwise; once an upload's body has gone
// out whole, a new window counts only what the server answers), or when the reply's headers
// are not complete within the header time-out after the request (or after
// the last byte of an upload), the watched reply is refused (aborted with
// the reason, CReplyBounds); its finished() then runs the owner's handler,
// which asks hasStalled() to tell a stall from a cancel. Lives on the
// reply's thread.
class CTransferStallWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 120000;
    static constexpr qint64 kDefaultMinBytesPerSecond = 1024;
    static constexpr int kDefaultHeaderTimeoutMs = 30000;

    explicit CTransferStallWatch(QObject *parent = nullptr);
    ~CTransferStallWatch() override;

    // The limits of watches created from now on (any thread); values of 0
    // or less restore the defaults.
    static void setDefaultTimeoutMs(int ms);
    static int defaultTimeoutMs();
    static void setMinBytesPerSecond(qint64 bytes);
    static qint64 minBytesPerSecond();
    static void setDefaultHeaderTimeoutMs(int ms);
    static int defaultHeaderTimeoutMs();
    // This watch's time-out, from the next watch() on.
    void setTimeoutMs(int ms);
    int timeoutMs() const { return m_iTimeoutMs; }

    // Watches the reply (instead of any earlier one) until it finishes.
    void watch(QNetworkReply *reply);
    void stop();
    bool hasStalled() const { return m_bStalled; }
    // The error text of a stalled transfer.
    QString stallText() const;

signals:
    void stalled();

private:
    void onWindowEnd();
    void onHeaderTimeout();
    void end(const QString &reason);

    QTimer m_window;
    QTimer m_headers;
    QPointer<QNetworkReply> m_pReply;
    QList<QMetaObject::Connection> m_connections;
    int m_iTimeoutMs;
    int m_iHeaderTimeoutMs;
    qint64 m_iMinBytes = 1;   // bytes one time-out must move
    qint64 m_iReceived = 0;
    qint64 m_iSent = 0;
    qint64 m_iWindowStart = 0; // bytes moved when the window began
    bool m_bHeadersDone = false;
    bool m_bBodySent = false;  // an upload's body has gone out whole
    bool m_bStalled = false;
    QString m_strReason;
};

#endif
