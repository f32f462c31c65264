#ifndef PARLIX_CTRANSFERSTALLWATCH_H
#define PARLIX_CTRANSFERSTALLWATCH_H

#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QNetworkReply;

// Ends a GET or PUT that makes no progress: when for the time-out no byte
// arrives and none is sent, the watched reply is aborted (its finished()
// then runs the owner's handler, which asks hasStalled() to tell a stall
// from a cancel). Lives on the reply's thread.
class CTransferStallWatch : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 120000;

    explicit CTransferStallWatch(QObject *parent = nullptr);
    ~CTransferStallWatch() override;

    // The time-out of watches created from now on (any thread); values of
    // 0 or less restore the default.
    static void setDefaultTimeoutMs(int ms);
    static int defaultTimeoutMs();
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
    void restart();
    void onTimeout();

    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
    QPointer<QNetworkReply> m_pReply;
    QList<QMetaObject::Connection> m_connections;
    int m_iTimeoutMs;
    bool m_bStalled = false;
};

#endif
