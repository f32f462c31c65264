/*
 * Sends HTTP requests for its owner and hands each answered or timed-out reply back through the
 * finished signal. A request is stored in the session, sent by sendRequest through an access
 * manager of the calling thread's pool, and ends in replyFinished or slot_timeout; followed
 * redirects loop back into sendRequest, the other ends go on to finishNotify. Around each send the
 * login cookies travel from the passport object into a cookie jar shared by the pools, and back
 * from it after a service's answer. With the queue enabled, post needs one of a limited number of
 * running places, and a session that ends passes its place to the oldest waiting one. Pools, jar
 * and proxy lie under one mutex, the queue lists and flags under another.
 */
#include "transfer/CHttpSession.h"

#include "common/CUrlInfo.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CConnectionEnder.h"
#include "transfer/CReplyBounds.h"
#include "transfer/CSharedCookieJar.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>

namespace {

const QByteArray kExpiredLoginHeader = QByteArrayLiteral("passport.login.flag");
const QByteArray kExpiredLoginValue = QByteArrayLiteral("true");
const QByteArray kFormContentType = QByteArrayLiteral("application/x-www-form-urlencoded");

// The access managers of one thread. An access manager and its replies
// serve only the thread that created them, so each thread that sends
// requests gets a pool of its own; a pool ends with its thread.
struct ManagerPool
{
    QList<QNetworkAccessManager *> managers;
    int index = 0;
};

// Process-wide state of the sessions; created on first use, never
// destroyed.
struct SessionShared
{
    QMutex poolMutex; // guards pools, jar and the proxy
    QHash<QThread *, ManagerPool *> pools;
    CSharedCookieJar *jar = nullptr;
    bool hasProxy = false;
    QNetworkProxy proxy;

    // No code here takes one of the two mutexes while it holds the other. Keep it so: sending
    // needs poolMutex, which is why a waiting session is never sent directly under queueMutex.
    QMutex queueMutex; // guards the two lists and every session's list flags
    QList<CHttpSession *> running;
    QList<CHttpSession *> waiting;
};

SessionShared &shared()
{
    // Left on the heap on purpose: a session or thread that ends during process exit still locks
    // these mutexes, so they must outlive static destruction.
    static SessionShared *const state = new SessionShared;
    return *state;
}

// The caller must hold poolMutex. The mutex is not recursive, so code that already holds it calls
// this and not sharedCookieJar(), which would lock again and hang.
CSharedCookieJar *jarLocked(SessionShared &s)
{
    if (!s.jar) {
        s.jar = new CSharedCookieJar;
        // The jar outlives any worker thread that happens to create it.
        if (QCoreApplication *app = QCoreApplication::instance())
            s.jar->moveToThread(app->thread());
    }
    return s.jar;
}

void dropPool(QThread *thread)
{
    ManagerPool *pool = nullptr;
    {
        SessionShared &s = shared();
        QMutexLocker locker(&s.poolMutex);
        // take() removes the entry under the lock, so a later thread whose QThread has the same
        // address finds no stale pool. The managers are deleted after the lock is released, which
        // keeps other threads from waiting on that work.
        pool = s.pools.take(thread);
    }
    // A QThread that is started again gets a new pool and a second connection to its finished
    // signal. Its next end then calls this function twice, and the second call finds nothing.
    if (!pool)
        return;
    qDeleteAll(pool->managers);
    delete pool;
}

// The calling thread's pool, created with its managers on first use.
ManagerPool *currentPool()
{
    SessionShared &s = shared();
    QThread *thread = QThread::currentThread();
    QMutexLocker locker(&s.poolMutex);
    ManagerPool *pool = s.pools.value(thread);
    if (pool)
        return pool;
    CSharedCookieJar *jar = jarLocked(s);
    pool = new ManagerPool;
    for (int i = 0; i < CHttpSession::kPoolSize; ++i) {
        auto *manager = new QNetworkAccessManager;
        manager->setCookieJar(jar);
        // A manager takes the jar as its child when both share a thread;
        // the jar belongs to no manager.
        if (jar->parent())
            jar->setParent(nullptr);
        // A pool created after setProxy takes the remembered proxy here; setProxy itself reaches
        // just the pools that exist when it is called.
        if (s.hasProxy)
            manager->setProxy(s.proxy);
        pool->managers.append(manager);
    }
    s.pools.insert(thread, pool);
    // QThread::finished is emitted on the ending thread itself, where its
    // managers may be deleted.
    QObject::connect(thread, &QThread::finished, [thread]() { dropPool(thread); });
    return pool;
}

CPassportLoginServer *passportObject()
{
    CommonData *data = CommonFun::getCommonData();
    return data ? data->getPassportLoginServer() : nullptr;
}

// An empty value is skipped so that a login part the passport does not have cannot overwrite a
// cookie in the jar with nothing.
void appendCookie(QList<QNetworkCookie> &cookies, const char *name, const QString &value)
{
    if (!value.isEmpty())
        cookies.append(QNetworkCookie(name, value.toLatin1()));
}

} // namespace

CHttpSession::CHttpSession(QObject *parent)
    : QObject(parent)
    , m_request(QUrl())
    , m_timer(this)
{
    // Needed so that finished(QNetworkReply*) can also be delivered through a queued connection,
    // which has to copy its arguments by type name.
    qRegisterMetaType<QNetworkReply *>("QNetworkReply*");
    connect(&m_timer, &QTimer::timeout, this, &CHttpSession::slot_timeout);
}

CHttpSession::~CHttpSession()
{
    {
        SessionShared &s = shared();
        QMutexLocker locker(&s.queueMutex);
        if (m_bInWaitingList) {
            s.waiting.removeAll(this);
            m_bInWaitingList = false;
        }
        if (m_bInRunningList) {
            s.running.removeAll(this);
            m_bInRunningList = false;
            // The freed place goes to the oldest waiting session; otherwise
            // a queue whose running sessions are all deleted never moves.
            if (!s.waiting.isEmpty()) {
                CHttpSession *next = s.waiting.takeFirst();
                next->m_bInWaitingList = false;
                s.running.append(next);
                next->m_bInRunningList = true;
                // Queued even when next lives on this thread, because queueMutex is still held
                // here. With next as the context object, the call runs on its thread and is
                // dropped if next is destroyed first.
                QMetaObject::invokeMethod(next, [next]() { next->sendQueued(); }, Qt::QueuedConnection);
            }
        }
    }
    if (m_pReply) {
        QNetworkReply *reply = m_pReply;
        m_pReply = nullptr;
        // Disconnected before the abort, since aborting a reply can emit finished at once and
        // would call into a half-destroyed session.
        disconnect(reply, nullptr, this, nullptr);
        CConnectionEnder::abort(reply);
        reply->deleteLater();
    }
}

// Returns 0 both when the request is sent at once and when it has to wait. The request is stored
// before the place is asked for, so a session that posts A and then B while still waiting sends
// just B when its turn comes.
int CHttpSession::post(const QNetworkRequest &request, QString body)
{
    LOG_DEBUG << "CHttpSession::post().url=" << urlForLog(request.url()) << "\n";
    m_bIsPost = true;
    m_request = request;
    m_strBody = body;
    m_rawHeaders.clear();
    m_iRedirects = 0;
    if (m_bQueueEnabled && !takeRunningPlace())
        return 0;
    sendRequest(m_request, m_strBody, nullptr);
    return 0;
}

// Takes no running place, even with the queue enabled, so it is sent at once however many sessions
// are running.
int CHttpSession::get(const QNetworkRequest &request)
{
    LOG_DEBUG << "CHttpSession::get().url=" << urlForLog(request.url()) << "\n";
    m_request = request;
    m_bIsPost = false;
    m_strBody.clear();
    m_rawHeaders.clear();
    m_iRedirects = 0;
    sendRequest(m_request, QString(), nullptr);
    return 0;
}

int CHttpSession::postWithRedirectRaw(const QNetworkRequest &request, QString body,
                                      const QMap<QByteArray, QByteArray> *rawHeaders)
{
    LOG_DEBUG << "CHttpSession::postWithRedirectRaw url " << urlForLog(request.url()) << "\n";
    m_bIsPost = true;
    m_request = request;
    // The headers are copied because they are used later, when replyFinished repeats the request
    // after a redirect. The first send below goes out with the headers already set in the request.
    if (rawHeaders)
        m_rawHeaders = *rawHeaders;
    else
        m_rawHeaders.clear();
    m_strBody = body;
    m_iRedirects = 0;
    sendRequest(m_request, m_strBody, nullptr);
    return 0;
}

void CHttpSession::abort()
{
    CConnectionEnder::abort(m_pReply);
    m_timer.stop();
    {
        // A session still waiting for a place leaves the queue.
        SessionShared &s = shared();
        QMutexLocker locker(&s.queueMutex);
        if (m_bInWaitingList) {
            s.waiting.removeAll(this);
            m_bInWaitingList = false;
        }
    }
    // Gives the place away if the session still holds one. If the end of the reply has already
    // done so, the running flag is false and this call changes nothing.
    startNextWaiting();
}

void CHttpSession::setTimeout(int ms)
{
    if (ms > 0)
        m_iTimeout = ms;
}

// Both post and startNextWaiting read this flag. Change it while the session holds no place: once
// it is off, startNextWaiting returns at once and a held place is freed only by the destructor or
// removeFromCurrentExcuteList.
void CHttpSession::setQueueEnabled(bool enabled)
{
    m_bQueueEnabled = enabled;
}

bool CHttpSession::isInRunningList() const
{
    QMutexLocker locker(&shared().queueMutex);
    return m_bInRunningList;
}

bool CHttpSession::isInWaitingList() const
{
    QMutexLocker locker(&shared().queueMutex);
    return m_bInWaitingList;
}

bool CHttpSession::isNeedCookie(QString url)
{
    Q_UNUSED(url);
    return true;
}

// Goes round the pool so that requests are spread over its managers. The index moves before it is
// used: with three managers the calls return entries 1, 2, 0, 1 and so on. The manager may be used
// just on the calling thread.
QNetworkAccessManager *CHttpSession::getNetworkAccessManager()
{
    ManagerPool *pool = currentPool();
    // Only the pool's own thread moves its index.
    if (pool->index >= kPoolSize - 1)
        pool->index = 0;
    else
        ++pool->index;
    return pool->managers.at(pool->index);
}

// Creates no pool: a thread that has sent nothing yet gets an empty list.
QList<QNetworkAccessManager *> CHttpSession::pooledManagers()
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.poolMutex);
    const ManagerPool *pool = s.pools.value(QThread::currentThread());
    return pool ? pool->managers : QList<QNetworkAccessManager *>();
}

CSharedCookieJar *CHttpSession::sharedCookieJar()
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.poolMutex);
    return jarLocked(s);
}

void CHttpSession::setProxy(const QNetworkProxy &proxy)
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.poolMutex);
    if (s.pools.isEmpty())
        return;
    s.hasProxy = true;
    s.proxy = proxy;
    // The lock is held through the loop, so a thread that ends meanwhile waits in dropPool and its
    // managers cannot be deleted while they are visited. A queued change is dropped if its manager
    // is destroyed before it runs.
    for (ManagerPool *pool : qAsConst(s.pools)) {
        for (QNetworkAccessManager *manager : qAsConst(pool->managers)) {
            // A manager is changed only on its own thread.
            if (manager->thread() == QThread::currentThread())
                manager->setProxy(proxy);
            else
                QMetaObject::invokeMethod(manager, [manager, proxy]() { manager->setProxy(proxy); },
                                          Qt::QueuedConnection);
        }
    }
}

int CHttpSession::maxRunningCount()
{
    return kMaxRunningSessions;
}

// Adds the session without comparing the list with maxRunningCount or checking whether it is
// already in it; takeRunningPlace does both.
void CHttpSession::addToCurrentExcuteList(CHttpSession *session)
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    s.running.append(session);
    session->m_bInRunningList = true;
}

// Frees the place without starting a waiting session, unlike startNextWaiting.
void CHttpSession::removeFromCurrentExcuteList(CHttpSession *session)
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    s.running.removeAll(session);
    session->m_bInRunningList = false;
}

void CHttpSession::addToCacheList(CHttpSession *session)
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    s.waiting.append(session);
    session->m_bInWaitingList = true;
}

void CHttpSession::removeFromCacheList(CHttpSession *session)
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    s.waiting.removeAll(session);
    session->m_bInWaitingList = false;
}

int CHttpSession::runningCount()
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    return s.running.size();
}

int CHttpSession::waitingCount()
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    return s.waiting.size();
}

QString CHttpSession::urlForLog(const QUrl &url)
{
    // Query and user info can carry tokens and passwords, so they stay out of the log: a path
    // /a?x=1 is logged as /a.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

// Returns true when the caller may send now. Check and append happen under one lock, so two
// threads cannot both take the last free place.
bool CHttpSession::takeRunningPlace()
{
    SessionShared &s = shared();
    QMutexLocker locker(&s.queueMutex);
    if (m_bInRunningList)
        return true; // a new request of a session that already holds a place
    if (m_bInWaitingList)
        return false; // still waiting; the new request is sent when its turn comes
    if (s.running.size() < maxRunningCount()) {
        s.running.append(this);
        m_bInRunningList = true;
        return true;
    }
    s.waiting.append(this);
    m_bInWaitingList = true;
    return false;
}

// Runs when a waiting session has been given a place; the list flags were already changed by
// whoever passed the place on. It must run on the session's own thread, because sendRequest uses
// that thread's managers and timer.
void CHttpSession::sendQueued()
{
    sendRequest(keptRequest(), keptBody(), nullptr);
}

// Runs before each send, redirects included, so a login that changed since the last request is in
// the jar in time.
void CHttpSession::putPassportCookies()
{
    CPassportLoginServer *passport = passportObject();
    if (!passport)
        return;
    QList<QNetworkCookie> cookies;
    appendCookie(cookies, CPassportLoginServer::kAuthIdCookie, passport->getAuthId());
    appendCookie(cookies, CPassportLoginServer::kTgcCookie, passport->getTGC());
    appendCookie(cookies, CPassportLoginServer::kIdsCookie, passport->getIdsR());
    if (cookies.isEmpty())
        return;
    sharedCookieJar()->setCookiesFromUrl(cookies, QUrl(CUrlInfo::getPassportInternalpassporturl()));
}

// Copies renewed login values from the jar back to the passport object. Without this, the next
// putPassportCookies would write the older values over the renewed ones. Cookies with other names
// are ignored.
void CHttpSession::capturePassportCookies(const QUrl &url)
{
    CPassportLoginServer *passport = passportObject();
    if (!passport)
        return;
    const QList<QNetworkCookie> cookies = sharedCookieJar()->cookiesForUrl(url);
    for (const QNetworkCookie &cookie : cookies) {
        const QByteArray &name = cookie.name();
        const QString value = QString::fromLatin1(cookie.value());
        if (name == CPassportLoginServer::kAuthIdCookie)
            passport->setAuthId(value);
        else if (name == CPassportLoginServer::kIdsCookie)
            passport->setIdsR(value);
        else if (name == CPassportLoginServer::kTgcCookie)
            passport->setTGC(value);
    }
}

void CHttpSession::sendRequest(QNetworkRequest request, const QString &body,
                               const QMap<QByteArray, QByteArray> *rawHeaders)
{
    if (rawHeaders) {
        for (auto it = rawHeaders->constBegin(); it != rawHeaders->constEnd(); ++it)
            request.setRawHeader(it.key(), it.value());
    }
    putPassportCookies();
    // An earlier reply still in progress is dropped here without a finished signal, so a session
    // has at most one current reply.
    releaseReply();
    // Service replies are small JSON texts, read within a bound.
    CReplyBounds::askForPlainBody(request);

    QNetworkAccessManager *manager = getNetworkAccessManager();
    QNetworkReply *reply = m_bIsPost ? manager->post(request, body.toUtf8()) : manager->get(request);
    CReplyBounds::guardJsonReply(reply);
    m_pReply = reply;
    connect(reply, &QNetworkReply::finished, this, &CHttpSession::replyFinished);
    connect(reply, &QNetworkReply::sslErrors, this, &CHttpSession::slot_sslErrors);
    // The time limit starts with the send, so waiting in the queue does not count, and each
    // followed redirect gets the full time again.
    m_timer.start(m_iTimeout);
    m_bHandled = false;
}

// Uses deleteLater because on a redirect this runs inside the reply's own finished signal, where
// deleting it directly would destroy the sender.
void CHttpSession::releaseReply()
{
    if (!m_pReply)
        return;
    QNetworkReply *reply = m_pReply;
    m_pReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->deleteLater();
}

void CHttpSession::replyFinished()
{
    m_bHandled = true;
    m_timer.stop();
    QNetworkReply *reply = m_pReply;
    if (!reply)
        return;
    disconnect(reply, &QNetworkReply::finished, this, &CHttpSession::replyFinished);

    const QVariant redirect = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);

    // Checked before the cookies are captured, so an expired answer does not change the passport's
    // values. The reply stays in m_pReply until the next send or the destructor releases it.
    if (reply->rawHeader(kExpiredLoginHeader) == kExpiredLoginValue) {
        LOG_DEBUG << "HttpSession::replyFinished cookie expires, url is " << urlForLog(m_request.url()) << "\n";
        if (CPassportLoginServer *passport = passportObject())
            passport->notifyUserOverdue();
        else
            LOG_ERROR << "CHttpSession::replyFinished(),ERROR,no passport object to report the expired login" << "\n";
        // The owner gets no reply, only the news; its queue place goes to
        // the next waiting session so that expired replies cannot block the
        // queue.
        startNextWaiting();
        emit loginExpired();
        return;
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl answered = reply->url();
    // Only the company's services hand out the passport.
    if (CTransferUrlPolicy::isServiceHost(answered))
        capturePassportCookies(answered);

    // Other redirect codes, such as 307, are not followed here and reach the owner as they are. A
    // refused redirect also falls through to finishNotify, so the owner receives the 301 or 302
    // reply itself.
    if ((status == 302 || status == 301) && !redirect.isNull() && !redirect.toUrl().isEmpty()) {
        // A relative "Location" is taken against the address that answered.
        const QUrl target = answered.resolved(redirect.toUrl());
        const QString targetText = target.toString();
        if (isNeedCookie(targetText)) {
            QString refusal = CTransferUrlPolicy::serviceRedirectRefusal(answered, target);
            if (refusal.isEmpty() && m_iRedirects >= kMaxFollowedRedirects)
                refusal = QStringLiteral("after ") + QString::number(m_iRedirects) + QStringLiteral(" redirects");
            if (refusal.isEmpty()) {
                // Counts the hops of one request; post, get and postWithRedirectRaw set it back to
                // 0. The session keeps its running place during the hops, since finishNotify is
                // not reached.
                ++m_iRedirects;
                LOG_DEBUG << "HttpSession::replyFinished redirect url " << urlForLog(target) << "\n";
                if (!CTransferUrlPolicy::isSameHost(answered, target)) {
                    // The form goes to no other host: that host is asked
                    // without it.
                    m_bIsPost = false;
                    m_strBody.clear();
                    sendRequest(QNetworkRequest(target), QString(), nullptr);
                } else if (targetText.contains(m_request.url().toString())) {
                    // The target contains the original address, so the original request is
                    // repeated with its body and kept headers. For example, if /a is redirected to
                    // /a?t=1, it is /a that is sent again.
                    sendRequest(m_request, m_strBody, &m_rawHeaders);
                } else {
                    // A new request has none of the original's headers, so the form type must be
                    // set again for the body that goes along.
                    QNetworkRequest next(target);
                    next.setHeader(QNetworkRequest::ContentTypeHeader, kFormContentType);
                    sendRequest(next, m_strBody, nullptr);
                }
                return;
            }
            LOG_ERROR << "CHttpSession::replyFinished(),ERROR,redirect not followed (" << refusal
                      << "),url=" << urlForLog(target) << "\n";
        }
    }

    if (status != 302)
        LOG_DEBUG << "HttpSession::replyFinished status " << status << ", " << urlForLog(m_request.url()) << "\n";
    finishNotify();
}

// The place is passed on before the signal, because a slot may delete this session; nothing of the
// session is touched after the emit.
void CHttpSession::finishNotify()
{
    startNextWaiting();
    QNetworkReply *reply = m_pReply;
    // Cleared before the signal so that a slot can start a new request on this session without
    // releaseReply deleting the reply it was just given. From here on the session no longer
    // deletes the reply; the receiver has to.
    m_pReply = nullptr;
    if (!reply) {
        // The reply went with its thread's pool; there is nothing to hand on.
        LOG_ERROR << "CHttpSession::finishNotify(),ERROR,reply gone,url=" << urlForLog(m_request.url()) << "\n";
        return;
    }
    disconnect(reply, nullptr, this, nullptr);
    emit finished(reply);
}

void CHttpSession::startNextWaiting()
{
    if (!m_bQueueEnabled)
        return;
    CHttpSession *next = nullptr;
    {
        SessionShared &s = shared();
        QMutexLocker locker(&s.queueMutex);
        // A session without a place, such as one that used get, has none to pass on. This also
        // makes a second call for the same request harmless to the count.
        if (!m_bInRunningList)
            return;
        s.running.removeAll(this);
        m_bInRunningList = false;
        if (s.waiting.isEmpty())
            return;
        next = s.waiting.takeFirst();
        next->m_bInWaitingList = false;
        s.running.append(next);
        next->m_bInRunningList = true;
        if (next->thread() != QThread::currentThread()) {
            // Posted under the lock: a session leaves the lists under the
            // same lock before its QObject part is destroyed, which drops
            // the posted call with it.
            QMetaObject::invokeMethod(next, [next]() { next->sendQueued(); }, Qt::QueuedConnection);
            return;
        }
    }
    // Sent directly, after the lock is released. Here next lives on the current thread, so it
    // cannot be deleted by its own thread between the unlock and this call.
    next->sendQueued();
}

void CHttpSession::slot_timeout()
{
    m_timer.stop();
    // The request has already been answered, so its reply must not be handed on a second time.
    if (m_bHandled)
        return;
    m_bHandled = true;
    LOG_ERROR << "CHttpSession::slot_timeout(),ERROR,no reply after " << m_iTimeout
              << " ms,url=" << urlForLog(m_request.url()) << "\n";
    // Held in a local QPointer because a slot of finished may delete the reply, which makes this
    // null, or the session itself, after which no member may be read.
    const QPointer<QNetworkReply> reply = m_pReply;
    if (reply)
        disconnect(reply, &QNetworkReply::finished, this, &CHttpSession::replyFinished);
    finishNotify();
    // The owner has taken what the unfinished reply holds; nothing more of
    // it is read, and its connection is closed.
    CConnectionEnder::abort(reply);
}

// Logs the errors and nothing more. As ignoreSslErrors is not called, Qt ends the reply with an
// error, which reaches the owner through replyFinished.
void CHttpSession::slot_sslErrors(QList<QSslError> listError)
{
    for (const QSslError &error : qAsConst(listError))
        LOG_DEBUG << "ssl error=" << error.errorString() << "\n";
}
