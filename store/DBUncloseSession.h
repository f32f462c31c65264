#ifndef PARLIX_STORE_DBUNCLOSESESSION_H
#define PARLIX_STORE_DBUNCLOSESESSION_H

#include "core/LatestFriendData.h"

#include <QList>
#include <QString>
#include <QStringList>

// The main client's open sessions in unclosesession of "localData.db", one
// row per conversation partner, and the order text of each user id in
// unclosesessionorder. Three views are read in pages, newest first: the main
// list (neither folded nor customer service, pinned first), the folded
// sessions and the customer-service sessions (jids beginning with "KFCNL").
// Nothing here logs.
class DBUncloseSession
{
public:
    DBUncloseSession() = default;

    // The main list without the excluded jids. A row without a fold flag
    // (stored before the column existed) counts as not folded. Empty when
    // the jids would not fit into one statement.
    static QList<LatestFriendData> getUncloseSessionsPage(const QStringList &excludedJids, qint64 offset,
                                                          qint64 limit);
    static QList<LatestFriendData> getFoldedSessions(qint64 offset, qint64 limit);
    // Records also carry the customer-service flag and the user id.
    static QList<LatestFriendData> getCustomerServiceSessions(qint64 offset, qint64 limit);
    // Empty for an empty list, or one that would not fit into one statement.
    static QList<LatestFriendData> getUncloseSessionsByJids(const QStringList &jids, qint64 offset, qint64 limit);
    // The row of jid, its time in the seconds form; the default record
    // (empty jid) when there is none.
    static LatestFriendData getUncloseSession(const QString &jid);

    // Inserts or updates; false for an empty jid. A stored row keeps its
    // system-notice flag and app key.
    static bool saveUncloseSession(LatestFriendData session);
    // Sets the non-empty ones of the texts of a stored session (the time into
    // Time and DisplayTime); false when the jid has no row.
    static bool updateUncloseSession(QString jid, QString displayName, QString icon, QString lastContent,
                                     QString time);
    static bool updateSessionIsFold(const QString &jid, bool isFold);
    static bool updateSessionIsTop(const QString &jid, bool isTop);
    static bool updateSessionName(const QString &jid, const QString &displayName);
    static bool updateSessionIcon(const QString &jid, const QString &icon);

    static bool deleteUncloseSession(const QString &jid);
    // Deletes the sessions of the list in one transaction.
    static bool deleteUncloseSessions(QStringList jids);
    static bool deleteCustomerServiceSessions();
    static bool deleteFoldedSessions();
    // Empties unclosesession, then unclosesessionorder.
    static bool deleteAllUncloseSessions();

    static QString getSessionOrderString(QString userId);
    static bool saveSessionOrderString(QString userId, QString orderString);
};

#endif
