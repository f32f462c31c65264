#ifndef PARLIX_AGENTUNCLOSESESSIONDATA_H
#define PARLIX_AGENTUNCLOSESESSIONDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One open customer-service session of the agent mode (uncloseSession of
// the agent database).
class AgentUncloseSessionData
{
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, icon, Icon)
    PARLIX_FIELD(QString, startTime, StartTime)
    PARLIX_FIELD(QString, msgTime, MsgTime)
    PARLIX_FIELD(QString, content, Content)
};

Q_DECLARE_METATYPE(AgentUncloseSessionData)

#endif
