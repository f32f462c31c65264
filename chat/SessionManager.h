#ifndef PARLIX_SESSIONMANAGER_H
#define PARLIX_SESSIONMANAGER_H

#include "core/MessageSessionData.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// The chat session manager: the session records of the whole client, kept in
// memory by session id and read from the session table on first use. The
// host's context holds its instance; without one the plug-in makes a session
// manager of its own, once. Host event thread only.
class SessionManager : public QObject
{
    Q_OBJECT
public:
    static SessionManager *instance();

    explicit SessionManager(QObject *parent = nullptr);
    ~SessionManager() override;

    // The cached record, else the stored row (cached from then on); a record
    // with an empty session id when the table holds none.
    MessageSessionData getSession(const QString &sessionId);
    // Caches the record under the id; an empty id does nothing.
    void setSession(const QString &sessionId, const MessageSessionData &session);
    bool contains(const QString &sessionId) const;
    // The cached record, or a default one; never reads the table.
    MessageSessionData value(const QString &sessionId) const;
    void markStatusRegionReceived(const QString &sessionId);

private:
    QHash<QString, MessageSessionData> sessions;
    QSet<QString> statusRegionSessions;
};

#endif
