#ifndef PARLIX_LATESTCONTACTSYNC_H
#define PARLIX_LATESTCONTACTSYNC_H

#include "core/AgentLatestFriendData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/SeqRange.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class ChatDataMgr;
class MessageSessionData;
class MySessionData;

// One reconciliation of the server's session list ("mySessions") with what
// the plug-in keeps about sessions: the cached and stored session records,
// the recent contacts of both databases, the stored messages the server
// reports as deleted or recalled, the read regions with the receipts still
// owed, and the unread-session table. The manager drives the steps in order
// on the host's event thread; the operations that touch messages and
// receipts are the manager's own (so a replaced manager sees them).
class LatestContactSync
{
public:
    // The per-user settings key whose value "loaded" marks that every stored
    // session has been loaded once.
    static const QString kLoadAllKey;   // "/session/loadall"
    static const QString kLoadAllValue; // "loaded"

    explicit LatestContactSync(ChatDataMgr &manager);

    // The first-run test (its marker written at once) and the sessions
    // loaded into the cache; the unread list starts from the stored one.
    void load();
    // One item of the list: read, deleted and recalled state, receipts, the
    // recent-contact rows, the stored and cached record and the unread list.
    void reconcile(const MySessionData &item);
    // The recent-contact rows to the other plug-ins (also when there are none).
    void postContacts() const;
    // Asks for the unread messages of every unread session; a session with
    // nothing to ask for leaves the list.
    void requestUnreadMessages();
    // Asks for the rooms the group-chat manager does not know yet.
    void requestRooms() const;
    // The unread list becomes the content of the unread-session table.
    void storeUnreadSessions();

    bool isFirstRun() const { return m_firstRun; }
    const QStringList &unreadSessions() const { return m_unread; }

private:
    // The item's last message converted and rendered; a message that does
    // not convert or render keeps its place with the format-error summary.
    MessageData lastMessageOf(const MySessionData &item) const;
    // The item's session belongs to the own account (rooms and agent
    // sessions are decided by their peer).
    bool acceptsItem(const MySessionData &item, const MessageData &message, const QString &peer);
    void setRecallSummary(MessageData &message, const QList<SeqRange> &recall, qint64 maxSeq) const;
    bool shouldUpdateContact(const MessageData &message, const QString &peer, const QList<SeqRange> &serverDelete,
                             qint64 maxSeq) const;
    void addContactRow(const MessageData &message, const QString &peer);
    void addAgentContactRow(const MessageData &message, const QString &peer);
    void applyDeletes(MessageSessionData &session, const QList<SeqRange> &serverDelete, const QString &peer,
                      bool updateContact);
    void applyRecalls(MessageSessionData &session, const QList<SeqRange> &recall, const QString &peer,
                      bool updateContact);
    void applyReads(MessageSessionData &session, const QList<SeqRange> &serverRead, qint64 archSeq);
    void markUnread(const QString &sessionId, bool unread);

    ChatDataMgr &m_manager;
    QString m_myUserId;
    QString m_myJid;
    bool m_firstRun = false;
    // The unread ids stored before this run (later runs only).
    QStringList m_storedUnread;
    QStringList m_unread;
    QVector<LatestFriendData> m_contacts;
    QVector<AgentLatestFriendData> m_agentContacts;
    QStringList m_roomIds;
};

#endif
