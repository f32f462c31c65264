/*
 * Looks session records up in a hash first and in the session table second, so a row read once is
 * served from memory afterwards. Writes through setSession reach the hash only, not the table. No
 * lock guards the hash or the set of marked ids, so calls must stay on one thread.
 */
#include "chat/SessionManager.h"

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "store/DBSession.h"

SessionManager *SessionManager::instance()
{
    if (CommonData *data = CommonFun::getCommonData()) {
        if (SessionManager *held = data->getSessionManager())
            return held;
    }
    // The context is asked again on each call, so a manager it gains later takes over from this
    // one, and records cached here do not move across.
    static SessionManager *own = nullptr; // never destroyed
    if (!own) {
        own = new SessionManager;
        CLogManger::instance()->writeLog(5, QStringLiteral("SessionManager.cpp"),
                                         QStringLiteral("SessionManager::instance(),ERROR,the context holds no session manager, using one of the plug-in's own"));
    }
    return own;
}

SessionManager::SessionManager(QObject *parent)
    : QObject(parent)
{
}

SessionManager::~SessionManager() = default;

MessageSessionData SessionManager::getSession(const QString &sessionId)
{
    const auto cached = sessions.constFind(sessionId);
    if (cached != sessions.constEnd())
        return cached.value();
    const MessageSessionData stored = DBSession::getSession(sessionId);
    // A miss is not cached, so an unknown id queries the table again on the next call.
    if (stored.sessionId.isEmpty())
        return MessageSessionData();
    if (!sessionId.isEmpty())
        sessions.insert(sessionId, stored);
    return stored;
}

void SessionManager::setSession(const QString &sessionId, const MessageSessionData &session)
{
    if (sessionId.isEmpty())
        return;
    sessions.insert(sessionId, session);
}

bool SessionManager::contains(const QString &sessionId) const
{
    return sessions.contains(sessionId);
}

MessageSessionData SessionManager::value(const QString &sessionId) const
{
    return sessions.value(sessionId);
}

void SessionManager::markStatusRegionReceived(const QString &sessionId)
{
    statusRegionSessions.insert(sessionId);
}
