#ifndef PARLIX_STORE_DBLASTTIME_H
#define PARLIX_STORE_DBLASTTIME_H

#include <QString>

// The account's last-time row of "localData.db": one time text in the row of
// table last_time whose session id is "all_session". The schema creation
// writes that row with the empty text when it creates the table.
class DBLastTime
{
public:
    DBLastTime() = default;

    // Inserts the row ("all_session", strLastTime); logs when the statement
    // fails, also when the row exists already.
    static void saveLastTime(const QString &strLastTime);
};

#endif
