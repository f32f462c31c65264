/*
 * Holds one service account's channel as plain fields, its agents embedded as a list of records;
 * the class adds no code of its own, so nothing here ties loaded or version to the other fields.
 */
#ifndef PARLIX_SERVICECHANNELDATA_H
#define PARLIX_SERVICECHANNELDATA_H

#include "core/RecordField.h"
#include "core/ServiceAgentData.h"

#include <QList>
#include <QString>

// The customer-service channel of a service account.
class ServiceChannelData
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, welcome, Welcome)
    PARLIX_FIELD(QString, photoName, PhotoName)
    PARLIX_FIELD(QList<ServiceAgentData>, workgroupList, WorkgroupList)
    PARLIX_FIELD(int, loaded, Loaded, 0)        // 1 once the channel was read
    PARLIX_FIELD(bool, agentCloseSession, AgentCloseSession, false)
    PARLIX_FIELD(qint64, version, Version, 0)
    PARLIX_FIELD(bool, agentOpenSession, AgentOpenSession, false)
};

#endif
