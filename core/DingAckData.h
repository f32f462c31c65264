#ifndef PARLIX_DINGACKDATA_H
#define PARLIX_DINGACKDATA_H

#include "core/RecordField.h"

#include <QString>

// One acknowledgement of an urgent message.
class DingAckData
{
    PARLIX_FIELD(QString, jid, Jid)     // the acknowledging user
    PARLIX_FIELD(QString, time, Time)   // as the server sent it
};

#endif
