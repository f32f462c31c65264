/*
 * Keeps the uncloseSession table on the agent file, with a separate DBAccess for each statement. A
 * save looks the session id up, then inserts the record or passes it to the matching update, and
 * both updates end in applyStartTime so that an empty start time does not overwrite a stored one.
 * The full variants carry name and icon, the message variants leave them out. Write failures go to
 * the log only, and a failed read looks like an empty table.
 */
#include "store/DBAgentUncloseSession.h"

#include "store/DBAccess.h"

namespace {

// One statement on the agent file; writes the error line when it fails.
void runLogged(const QString &sql, const QVariantList &values, const DBAccess::ErrorLog &log)
{
    // The result of exec is dropped, so the steps after a failed statement still run.
    DBAccess db(DBAccess::Agent);
    db.exec(sql, values, log);
}

} // namespace

QList<AgentUncloseSessionData> DBAgentUncloseSession::getAllSessions()
{
    QList<AgentUncloseSessionData> sessions;
    DBAccess db(DBAccess::Agent);
    // Runs once per row from eachRow and reaches db and sessions by reference, so both must be
    // declared before it and outlive the read.
    const auto row = [&] {
        AgentUncloseSessionData session;
        session.sessionId = db.text(QStringLiteral("sessionId"));
        session.uid = db.text(QStringLiteral("uid"));
        session.name = db.text(QStringLiteral("name"));
        session.icon = db.text(QStringLiteral("icon"));
        session.startTime = db.text(QStringLiteral("startTime"));
        session.msgTime = db.text(QStringLiteral("msgTime"));
        session.content = db.text(QStringLiteral("content"));
        sessions.append(session);
    };
    // There is no ORDER BY, so callers can't rely on the order of the sessions. A read that breaks
    // off midway returns an empty list instead of part of the rows.
    if (!db.exec(QStringLiteral("SELECT sessionId, uid, name, icon, startTime, msgTime, content FROM uncloseSession"))
        || !db.eachRow(row))
        return QList<AgentUncloseSessionData>();
    return sessions;
}

// Steers both saves. A failed lookup counts as absent, and the save then tries the insert.
bool DBAgentUncloseSession::isSessionExist(const QString &sessionId)
{
    if (sessionId.isEmpty())
        return false;
    DBAccess db(DBAccess::Agent);
    return db.exec(QStringLiteral("SELECT sessionId FROM uncloseSession WHERE sessionId = ?"), {sessionId})
           && db.next();
}

void DBAgentUncloseSession::saveSession(const AgentUncloseSessionData &session)
{
    if (isSessionExist(session.sessionId)) {
        updateSession(session);
        return;
    }
    runLogged(QStringLiteral("INSERT INTO uncloseSession(sessionId, uid, name, icon, startTime, msgTime, content) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?)"),
              {session.sessionId, session.uid, session.name, session.icon, session.startTime, session.msgTime,
               session.content},
              DB_ERROR_LOG("DBAgentUncloseSession::saveSession(),ERROR:保存会话信息失败.userId=", session.sessionId));
}

// A row first created here has no name or icon until updateSession writes them, for instance
// through a later saveSession with the same id.
void DBAgentUncloseSession::saveSessionMessage(const AgentUncloseSessionData &session)
{
    if (isSessionExist(session.sessionId)) {
        updateSessionMessage(session);
        return;
    }
    runLogged(QStringLiteral("INSERT INTO uncloseSession(sessionId, uid, startTime, msgTime, content) "
                             "VALUES(?, ?, ?, ?, ?)"),
              {session.sessionId, session.uid, session.startTime, session.msgTime, session.content},
              DB_ERROR_LOG("DBAgentUncloseSession::saveSessionMessage(),ERROR:保存会话消息失败.userId=",
                           session.sessionId));
}

// Overwrites uid, name and icon even with empty texts; only startTime is protected, which is why
// it is missing from this SET and left to applyStartTime.
void DBAgentUncloseSession::updateSession(const AgentUncloseSessionData &session)
{
    runLogged(QStringLiteral("UPDATE uncloseSession SET uid = ?, name = ?, icon = ?, msgTime = ?, content = ? "
                             "WHERE sessionId = ?"),
              {session.uid, session.name, session.icon, session.msgTime, session.content, session.sessionId},
              DB_ERROR_LOG("DBAgentUncloseSession::updateSession(),ERROR:更新未关闭的会话信息失败.sessionId=",
                           session.sessionId));
    applyStartTime(session);
}

// Leaves name and icon as stored, so a message record that lacks them does no harm to the row's
// display data.
void DBAgentUncloseSession::updateSessionMessage(const AgentUncloseSessionData &session)
{
    runLogged(QStringLiteral("UPDATE uncloseSession SET uid = ?, msgTime = ?, content = ? WHERE sessionId = ?"),
              {session.uid, session.msgTime, session.content, session.sessionId},
              DB_ERROR_LOG("DBAgentUncloseSession::updateSessionMessage(),ERROR:更新未关闭的会话消息失败.sessionId=",
                           session.sessionId));
    applyStartTime(session);
}

// Writes whatever text it gets, so a direct call with an empty one clears the stored time. An
// unknown session id changes no row and logs nothing.
void DBAgentUncloseSession::updateStartTime(const QString &sessionId, const QString &startTime)
{
    runLogged(QStringLiteral("UPDATE uncloseSession SET startTime = ? WHERE sessionId = ?"), {startTime, sessionId},
              DB_ERROR_LOG("DBAgentUncloseSession::updateStartTime(),ERROR:更新未关闭会话的接入时间失败.sessionId=",
                           sessionId));
}

// Deleting an id that has no row is no SQL error, so it logs nothing.
void DBAgentUncloseSession::deleteSession(const QString &sessionId)
{
    runLogged(QStringLiteral("DELETE FROM uncloseSession WHERE sessionId = ?"), {sessionId},
              DB_ERROR_LOG("DBAgentUncloseSession::deleteSession(),ERROR:删除未关闭的会话信息失败.userId=", sessionId));
}

// An empty startTime means the record doesn't know it, and the stored value stays.
void DBAgentUncloseSession::applyStartTime(const AgentUncloseSessionData &session)
{
    if (!session.startTime.isEmpty())
        updateStartTime(session.sessionId, session.startTime);
}
