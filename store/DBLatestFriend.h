#ifndef PARLIX_STORE_DBLATESTFRIEND_H
#define PARLIX_STORE_DBLATESTFRIEND_H

#include "core/LatestFriendData.h"
#include "core/MessageData.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QString>

// The main client's recent contacts in latestfriendnew of "localData.db":
// one row per conversation partner with its display data, the time and
// summary of the last message, the system-notice and pinned flags. The
// saves look the jid up themselves and update or insert. Nothing here logs.
//
// Stored times come in two forms, "yyyy-MM-dd hh:mm:ss" and
// "yyyy-MM-dd hh:mm:ss.zzz". The list reads hand records out in the seconds
// form; the maps by time are keyed by the milliseconds form, which sorts in
// time order, and keep every row of equal times.
class DBLatestFriend
{
public:
    // Most entries getRecentContacts returns.
    static constexpr int kRecentContactLimit = 50;
    // getRecentContacts: leave group-chat rooms out.
    static constexpr int kRecentContactsWithoutRooms = 1;

    DBLatestFriend() = default;

    // Every row under its time key.
    static QMultiMap<QString, LatestFriendData> getAllLatestFriends();
    // One page, newest time first.
    static QList<LatestFriendData> getLatestFriendsPage(int limit, int offset);
    // The row of jid with its time as stored; the default record (empty jid)
    // when there is none. myjid is not used.
    static LatestFriendData getLatestFriend(const QString &myjid, const QString &jid);
    // The kRecentContactLimit newest contacts that are no notice session and
    // no customer-service account, keyed by jid; type
    // kRecentContactsWithoutRooms also leaves rooms out.
    static QMap<QString, LatestFriendData> getRecentContacts(int type);
    // A message record holding only the row's time and last content.
    static MessageData getLatestFriendLastMessage(const QString &jid);
    // Stored time text -> jid, for every row.
    static QMultiMap<QString, QString> getLatestFriendJidsByTime();
    // jid -> stored time text, for every row with a non-empty jid.
    static QMap<QString, QString> getLatestFriendTimes();
    // jid -> record of jid, time (as stored) and last content, for the jids
    // that hold the letter c in either case.
    static QMap<QString, LatestFriendData> getLatestFriendLastContents();

    // Saves every record (time and last content of stored jids, the whole
    // record of new ones) in one transaction. A record refused by a
    // constraint is skipped; any other failure rolls the batch back.
    static void saveLatestFriends(QList<LatestFriendData> friends);
    // Saves the partner's profile; the last message is left alone.
    static bool saveLatestFriendInfo(const QString &myjid, const LatestFriendData &friendData);
    // Saves the last message of a partner; a stored row keeps its name,
    // icon, app key and pinned flag.
    static bool saveLatestFriendMessage(const QString &jid, const QString &displayName, const QString &icon,
                                        const QString &lastContent, const QString &time, bool isSystemNotice,
                                        const QString &appKey);
    // As saveLatestFriendMessage, also writing the name of a stored row and
    // marking it a system notice.
    static bool saveLatestFriendNameMessage(const QString &jid, const QString &displayName,
                                            const QString &lastContent, const QString &time, bool isSystemNotice,
                                            const QString &appKey);

    static bool updateLatestFriendInfo(const QString &myjid, const LatestFriendData &friendData);
    static void updateLatestFriendMessage(const QString &jid, const QString &lastContent, const QString &time);
    static bool updateLatestFriendName(const QString &jid, const QString &displayName);
    static bool updateLatestFriendIcon(const QString &jid, const QString &icon);
    // Sets the non-empty ones of the two texts; false when both are empty.
    static bool updateNameAndIcon(QString jid, QString displayName, QString icon);

    static bool deleteLatestFriend(const QString &myjid, const QString &jid);
    static bool deleteAllLatestFriends();
};

#endif
