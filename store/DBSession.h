#ifndef PARLIX_STORE_DBSESSION_H
#define PARLIX_STORE_DBSESSION_H

#include "core/MessageSessionData.h"

#include <QList>
#include <QString>

// Each conversation's sequence state in message_session of "localData.db":
// its read, delete, read-status and recall regions (as region texts) and its
// archive, start, end and maximum sequence (as decimal texts), keyed by the
// session id. Every write replaces the whole row; the caller decides between
// saveSession and updateSession (a getSession result with an empty session
// id means there is no row).
class DBSession
{
public:
    DBSession() = default;

    // Every row, in the order the database returns them; empty on failure.
    // ok (optional): false when the read failed; the list is then empty.
    static QList<MessageSessionData> getAllSessions(bool *ok = nullptr);
    // The row of the id, with the session id set to the argument; the
    // default record (empty session id) when there is none.
    static MessageSessionData getSession(const QString &sessionId);
    // False for the empty id (no statement) and on failure.
    static bool isSessionExist(const QString &sessionId);
    // Inserts the record; logs when that fails (also for a stored id).
    static void saveSession(const MessageSessionData &session);
    // Replaces the value columns of the record's row; logs on failure. An
    // id that no row holds changes nothing.
    static void updateSession(const MessageSessionData &session);
    // Deletes the row of the id; logs on failure.
    static void deleteSession(const QString &sessionId);
};

#endif
