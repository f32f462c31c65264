#ifndef PARLIX_STORE_DBUNREADSESSION_H
#define PARLIX_STORE_DBUNREADSESSION_H

#include <QList>
#include <QString>

// The set of sessions marked unread, one row of message_unread_session of
// "localData.db" per session id. The caller replaces the whole set with
// clearUnreadSession followed by saveUnreadSessions.
class DBUnreadSession
{
public:
    DBUnreadSession() = default;

    // Every stored id, in the order the database returns them.
    // ok (optional): false when the read failed; the list is then empty.
    static QList<QString> getUnreadSessions(bool *ok = nullptr);
    // Inserts the id; logs when that fails (also for a stored id).
    static void saveUnreadSession(const QString &sessionId);
    // Inserts the ids in list order in one transaction. Ids already stored
    // or repeated in the list are skipped silently; any other failure stops
    // the batch, rolls it back and logs.
    static void saveUnreadSessions(const QList<QString> &sessionIds);
    // Deletes the id; logs on failure.
    static void deleteUnreadSession(const QString &sessionId);
    // Deletes every row; logs on failure.
    static void clearUnreadSession();
};

#endif
