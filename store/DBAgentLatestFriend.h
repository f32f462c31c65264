#ifndef PARLIX_STORE_DBAGENTLATESTFRIEND_H
#define PARLIX_STORE_DBAGENTLATESTFRIEND_H

#include "core/AgentLatestFriendData.h"
#include "core/MessageData.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The agent's recent customers in latestFriend of "agentData.db": one row per
// customer id with display data, the last message and the start and end time
// of the customer's latest session. Times are "yyyy-MM-dd hh:mm:ss.zzz" and
// compared as texts. The saves look the id up and update or insert; an update
// writes one session time at most and never an empty one.
class DBAgentLatestFriend
{
public:
    // Period codes of getLatestFriends; any other code means all time.
    enum Period {
        Today = 0,
        LastSevenDays = 1,
        LastMonth = 2,
        LastThreeMonths = 3
    };

    DBAgentLatestFriend() = default;

    // The customers whose session ended after the start of the period (the
    // current local time decides, or now).
    static QList<AgentLatestFriendData> getLatestFriends(int period);
    static QList<AgentLatestFriendData> getLatestFriends(int period, const QDateTime &now);
    // The row of uid; the default record when there is none.
    static AgentLatestFriendData getLatestFriend(const QString &uid);
    // A message record holding only the row's msgTime (as time) and content
    // (as summary).
    static MessageData getLatestFriendLastMessage(const QString &uid);
    // False for the empty id (no statement) and on failure.
    static bool isLatestFriendExist(const QString &uid);

    static void saveLatestFriend(const AgentLatestFriendData &friendData);
    static void saveLatestFriendMessage(const AgentLatestFriendData &friendData);
    static void updateLatestFriend(const AgentLatestFriendData &friendData);
    static void updateLatestFriendMessage(const AgentLatestFriendData &friendData);
    static void updateLatestFriendInfo(const QString &uid, const QString &name, const QString &icon,
                                       const QString &employeeNumber);
    static void updateStartTime(const QString &uid, const QString &startTime);
    static void updateEndTime(const QString &uid, const QString &endTime);
    static void deleteLatestFriend(const QString &uid);

    // Midnight that starts the period as "yyyy-MM-dd hh:mm:ss.zzz"; the empty
    // text for all time.
    static QString periodStartTime(int period);
    static QString periodStartTime(int period, const QDateTime &now);

private:
    // After an update: the record's start time when it has one, else its end
    // time when it has one.
    static void applySessionTime(const AgentLatestFriendData &friendData);
};

#endif
