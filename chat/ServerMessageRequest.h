#ifndef PARLIX_SERVERMESSAGEREQUEST_H
#define PARLIX_SERVERMESSAGEREQUEST_H

#include "core/SeqRange.h"

#include <QList>
#include <QString>

// One request for a session's messages from the server that waits for a
// free slot: the session, the sequence regions asked for and the
// requester's name.
struct ServerMessageRequest
{
    QString strSessionId;
    QList<SeqRange> regions;
    QString strFromClass;
};

#endif
