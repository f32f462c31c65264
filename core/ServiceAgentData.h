#ifndef PARLIX_SERVICEAGENTDATA_H
#define PARLIX_SERVICEAGENTDATA_H

#include "core/RecordField.h"

#include <QString>

// One agent workgroup of a service account's customer-service channel.
class ServiceAgentData
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, channelId, ChannelId)
    PARLIX_FIELD(QString, agentText1, AgentText1)
    PARLIX_FIELD(QString, agentText2, AgentText2)
    PARLIX_FIELD(QString, agentText3, AgentText3)
};

#endif
