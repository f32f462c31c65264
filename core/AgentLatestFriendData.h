#ifndef PARLIX_AGENTLATESTFRIENDDATA_H
#define PARLIX_AGENTLATESTFRIENDDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One recent customer of the agent mode (latestFriend of the agent
// database). Times are "yyyy-MM-dd hh:mm:ss.zzz".
class AgentLatestFriendData
{
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, employeeNumber, EmployeeNumber)
    PARLIX_FIELD(QString, icon, Icon)
    PARLIX_FIELD(QString, endTime, EndTime)
    PARLIX_FIELD(QString, startTime, StartTime)
    PARLIX_FIELD(QString, msgTime, MsgTime)
    PARLIX_FIELD(QString, content, Content)
};

Q_DECLARE_METATYPE(AgentLatestFriendData)

#endif
