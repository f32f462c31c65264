#ifndef PARLIX_STORE_DBLASTTIME_H
#define PARLIX_STORE_DBLASTTIME_H

#include <QString>

// The account's last-time row of "localData.db": one time text in the row of
// table last_time whose session id is "all_session". The schema creation
// writes that row with the empty text when it creates the table. The text is
// stored exactly as the caller passes it.
class DBLastTime
{
public:
    // The value getLastTime gives when no time is stored.
    static const QString kNoLastTime; // "-1"

    DBLastTime() = default;

    // The stored time; kNoLastTime when the row is missing, its text is
    // empty or NULL, or the statement fails.
    static QString getLastTime();
    // Inserts the row ("all_session", strLastTime); logs when the statement
    // fails, also when the row exists already.
    static void saveLastTime(const QString &strLastTime);
    // Replaces the stored time; logs on failure. Without the row nothing
    // changes.
    static void updateLastTime(const QString &strLastTime);
};

#endif
