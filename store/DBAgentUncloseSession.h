#ifndef PARLIX_STORE_DBAGENTUNCLOSESESSION_H
#define PARLIX_STORE_DBAGENTUNCLOSESESSION_H

#include "core/AgentUncloseSessionData.h"

#include <QList>
#include <QString>

// The agent's open customer-service sessions in uncloseSession of
// "agentData.db", one row per session id. The saves look the id up and update
// or insert; an update never clears a stored start time.
class DBAgentUncloseSession
{
public:
    DBAgentUncloseSession() = default;

    static QList<AgentUncloseSessionData> getAllSessions();
    // False for the empty id (no statement) and on failure.
    static bool isSessionExist(const QString &sessionId);

    static void saveSession(const AgentUncloseSessionData &session);
    static void saveSessionMessage(const AgentUncloseSessionData &session);
    static void updateSession(const AgentUncloseSessionData &session);
    static void updateSessionMessage(const AgentUncloseSessionData &session);
    static void updateStartTime(const QString &sessionId, const QString &startTime);
    static void deleteSession(const QString &sessionId);

private:
    // After an update: the record's start time when it has one.
    static void applyStartTime(const AgentUncloseSessionData &session);
};

#endif
