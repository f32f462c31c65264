#ifndef PARLIX_CHTTPSESSION_H
#define PARLIX_CHTTPSESSION_H

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>

#include "transfer/CTransferUrlPolicy.h"

class QNetworkAccessManager;
class QNetworkProxy;
class QNetworkReply;
class CSharedCookieJar;

// One HTTP exchange at a time for a transfer class. Requests go through the
// pooled access managers of the calling thread, which share the process's
// one cookie jar; the passport cookies go into that jar before every
// request. The session watches the exchange with a timer, follows 301/302
// redirects that isNeedCookie() accepts, copies passport cookies of the
// reply back into the passport object, reports an expired login through the
// passport object, and hands every other reply to its owner with finished().
//
// A redirect is followed only to an http or https address, never from https
// to http, only to the same host or to a service host (CTransferUrlPolicy),
// at most CTransferUrlPolicy::kMaxRedirects times; the body is posted again
// only to the same host, a service host elsewhere is asked with a GET.
// Passport cookies are taken only from replies of service hosts. A refused
// redirect reaches the owner as an unfollowed one does.
//
// Sessions with queueing on share one process-wide queue: at most
// maxRunningCount() of them have a request in flight, the others wait in
// arrival order.
//
// A session, its timer and its replies belong to the thread that created
// the session (the host's event thread or the transfer worker thread). The
// pools, the jar and the queue lists are shared by the sessions of both
// threads; each is guarded by its own lock.
class CHttpSession : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 10000;
    static constexpr int kPoolSize = 5;
    static constexpr int kMaxRunningSessions = 20;
    // Successive redirects one request follows before the last redirect
    // reply is handed to the owner as it is.
    static constexpr int kMaxFollowedRedirects = CTransferUrlPolicy::kMaxRedirects;

    explicit CHttpSession(QObject *parent = nullptr);
    ~CHttpSession() override;

    // POST of body (sent as UTF-8); waits for a place when queueing is on.
    // Always 0; the reply comes only through finished().
    int post(const QNetworkRequest &request, QString body);
    // GET, never queued. Always 0.
    int get(const QNetworkRequest &request);
    // POST, never queued. The raw headers (a copy; none when null) are put
    // only on a re-send after a redirect to the same address. Always 0.
    int postWithRedirectRaw(const QNetworkRequest &request, QString body,
                            const QMap<QByteArray, QByteArray> *rawHeaders);
    // Aborts the reply in flight (its owner then gets it through
    // finished()), stops the timer and gives the queue place to the next
    // waiting session.
    void abort();

    // Applies from the next request on; values of 0 or less are ignored.
    void setTimeout(int ms);
    int timeout() const { return m_iTimeout; }
    void setQueueEnabled(bool enabled);
    bool isQueueEnabled() const { return m_bQueueEnabled; }
    bool isInRunningList() const;
    bool isInWaitingList() const;

    // Asked for the target of a 301/302 redirect: true when the session
    // follows it itself.
    virtual bool isNeedCookie(QString url);

    // The next access manager of the calling thread's pool (round robin
    // over kPoolSize managers, starting with the second).
    static QNetworkAccessManager *getNetworkAccessManager();
    // The calling thread's pool in its order; empty before its first
    // request.
    static QList<QNetworkAccessManager *> pooledManagers();
    static CSharedCookieJar *sharedCookieJar();
    // Sets the proxy on every pooled manager; pools created later take it
    // too. Does nothing before the first pool exists.
    static void setProxy(const QNetworkProxy &proxy);

    static int maxRunningCount();
    static void addToCurrentExcuteList(CHttpSession *session);
    static void removeFromCurrentExcuteList(CHttpSession *session);
    static void addToCacheList(CHttpSession *session);
    static void removeFromCacheList(CHttpSession *session);
    static int runningCount();
    static int waitingCount();

    // An address as log lines and error texts show it: without its query
    // (which may carry access keys and signatures) and without user info.
    static QString urlForLog(const QUrl &url);

signals:
    // The reply of the request. After the time-out it comes unfinished (no
    // status, nothing read); once the owner's handler has returned, the
    // session aborts it, so nothing more of it is read.
    void finished(QNetworkReply *pReply);
    // The reply carried the expired-login flag: the passport object has
    // been told, and finished() does not follow for this request.
    void loginExpired();

public slots:
    void replyFinished();
    void slot_timeout();
    void slot_sslErrors(QList<QSslError> listError);

private:
    void sendRequest(QNetworkRequest request, const QString &body, const QMap<QByteArray, QByteArray> *rawHeaders);
    void putPassportCookies();
    void capturePassportCookies(const QUrl &url);
    void releaseReply();
    void finishNotify();
    // Gives this session's running place to the oldest waiting session and
    // starts it; does nothing when this session holds no place.
    void startNextWaiting();
    // True when this session may send now; false when it waits.
    bool takeRunningPlace();
    // Sends the kept request of a session that got its place from the
    // waiting list.
    void sendQueued();
    QNetworkRequest keptRequest() const { return m_request; }
    QString keptBody() const { return m_strBody; }

    QPointer<QNetworkReply> m_pReply;
    QNetworkRequest m_request;
    QMap<QByteArray, QByteArray> m_rawHeaders;
    QString m_strBody;
    bool m_bIsPost = true;
    QTimer m_timer;
    int m_iTimeout = kDefaultTimeoutMs;
    bool m_bHandled = false;
    bool m_bQueueEnabled = false;
    int m_iRedirects = 0;
    // Kept under the queue lock: the queue lists are shared by the sessions
    // of both threads.
    bool m_bInRunningList = false;
    bool m_bInWaitingList = false;
};

#endif
