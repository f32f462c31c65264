/*
 * Reads and writes the latestFriend table on the agent file, with a separate DBAccess for each
 * statement. Full-record reads add a WHERE to one shared SELECT and copy rows by column name; a
 * failed read gives the same empty result as no match. The saves look the uid up, then insert the
 * record or pass it to the matching update, which ends in applySessionTime for the session times.
 * A period code and a clock value become a text bound that is compared with endTime. Write
 * failures reach the log but not the caller.
 */
#include "store/DBAgentLatestFriend.h"

#include "store/DBAccess.h"

namespace {

// Callers append their own WHERE, which must start with a space. Each column that readRow asks for
// by name has to be listed here.
const QString kSelectSql = QStringLiteral(
    "SELECT uid, name, employeeNumber, icon, endTime, startTime, msgTime, content FROM latestFriend");

// One statement on the agent file; writes the error line when it fails.
void runLogged(const QString &sql, const QVariantList &values, const DBAccess::ErrorLog &log)
{
    // The result of exec is dropped, so callers carry on after a failure: updateLatestFriend still
    // runs applySessionTime when its own UPDATE failed.
    DBAccess db(DBAccess::Agent);
    db.exec(sql, values, log);
}

// Copies the row the cursor stands on, so it belongs after a successful next() or inside eachRow.
AgentLatestFriendData readRow(const DBAccess &db)
{
    AgentLatestFriendData row;
    row.uid = db.text(QStringLiteral("uid"));
    row.name = db.text(QStringLiteral("name"));
    row.employeeNumber = db.text(QStringLiteral("employeeNumber"));
    row.icon = db.text(QStringLiteral("icon"));
    row.endTime = db.text(QStringLiteral("endTime"));
    row.startTime = db.text(QStringLiteral("startTime"));
    row.msgTime = db.text(QStringLiteral("msgTime"));
    row.content = db.text(QStringLiteral("content"));
    return row;
}

} // namespace

QList<AgentLatestFriendData> DBAgentLatestFriend::getLatestFriends(int period)
{
    return getLatestFriends(period, QDateTime::currentDateTime());
}

QList<AgentLatestFriendData> DBAgentLatestFriend::getLatestFriends(int period, const QDateTime &now)
{
    QList<AgentLatestFriendData> friends;
    DBAccess db(DBAccess::Agent);
    // A row whose endTime is empty or NULL drops out, since a comparison with NULL is not true.
    // The bound is strict: a session that ended at exactly 00:00:00.000 of the first day is left
    // out. If reading breaks off midway, the rows gathered so far are discarded, so the caller
    // gets the whole list or an empty one.
    if (!db.exec(kSelectSql + QStringLiteral(" WHERE endTime <> '' AND endTime > ?"), {periodStartTime(period, now)})
        || !db.eachRow([&] { friends.append(readRow(db)); }))
        return QList<AgentLatestFriendData>();
    return friends;
}

AgentLatestFriendData DBAgentLatestFriend::getLatestFriend(const QString &uid)
{
    DBAccess db(DBAccess::Agent);
    if (!db.exec(kSelectSql + QStringLiteral(" WHERE uid = ?"), {uid}) || !db.next())
        return AgentLatestFriendData();
    return readRow(db);
}

// The descending sort with LIMIT 1 picks the newest message should several rows carry the uid.
// With no row, or after a failure, the record stays as constructed.
MessageData DBAgentLatestFriend::getLatestFriendLastMessage(const QString &uid)
{
    MessageData message;
    DBAccess db(DBAccess::Agent);
    if (db.exec(QStringLiteral("SELECT msgTime, content FROM latestFriend WHERE uid = ? ORDER BY msgTime DESC LIMIT 1"),
                {uid})
        && db.next()) {
        message.time = db.text(QStringLiteral("msgTime"));
        message.summary = db.text(QStringLiteral("content"));
    }
    return message;
}

// Both saves use this to choose between update and insert. A failed lookup counts as absent, so
// the save then tries the insert.
bool DBAgentLatestFriend::isLatestFriendExist(const QString &uid)
{
    if (uid.isEmpty())
        return false;
    DBAccess db(DBAccess::Agent);
    return db.exec(QStringLiteral("SELECT uid FROM latestFriend WHERE uid = ?"), {uid}) && db.next();
}

// The insert stores both session times as given, while the update path stores one at most. The
// same record can therefore leave different times behind, depending on whether the row existed.
void DBAgentLatestFriend::saveLatestFriend(const AgentLatestFriendData &friendData)
{
    if (isLatestFriendExist(friendData.uid)) {
        updateLatestFriend(friendData);
        return;
    }
    runLogged(QStringLiteral("INSERT INTO latestFriend(uid, name, employeeNumber, icon, endTime, startTime, msgTime, "
                             "content) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"),
              {friendData.uid, friendData.name, friendData.employeeNumber, friendData.icon, friendData.endTime,
               friendData.startTime, friendData.msgTime, friendData.content},
              DB_ERROR_LOG("DBAgentLatestFriend::saveLatestFriend(),ERROR:保存最近联系人信息失败.userId=", friendData.uid));
}

// For a message whose customer details are not at hand: the insert leaves name, employeeNumber and
// icon unset, and updateLatestFriendInfo can fill them in later.
void DBAgentLatestFriend::saveLatestFriendMessage(const AgentLatestFriendData &friendData)
{
    if (isLatestFriendExist(friendData.uid)) {
        updateLatestFriendMessage(friendData);
        return;
    }
    runLogged(QStringLiteral("INSERT INTO latestFriend(uid, endTime, startTime, msgTime, content) VALUES(?, ?, ?, ?, ?)"),
              {friendData.uid, friendData.endTime, friendData.startTime, friendData.msgTime, friendData.content},
              DB_ERROR_LOG("DBAgentLatestFriend::saveLatestFriendMessage(),ERROR:保存最近联系人消息失败.userId=",
                           friendData.uid));
}

// The session times are left out of this SET on purpose of the empty-value rule: applySessionTime
// writes them in a second statement, so a record without times keeps the stored ones.
void DBAgentLatestFriend::updateLatestFriend(const AgentLatestFriendData &friendData)
{
    runLogged(QStringLiteral("UPDATE latestFriend SET name = ?, icon = ?, msgTime = ?, content = ?, "
                             "employeeNumber = ? WHERE uid = ?"),
              {friendData.name, friendData.icon, friendData.msgTime, friendData.content, friendData.employeeNumber,
               friendData.uid},
              DB_ERROR_LOG("DBAgentLatestFriend::updateLatestFriend(),ERROR:更新最近联系人失败.uid=", friendData.uid));
    applySessionTime(friendData);
}

void DBAgentLatestFriend::updateLatestFriendMessage(const AgentLatestFriendData &friendData)
{
    runLogged(QStringLiteral("UPDATE latestFriend SET msgTime = ?, content = ? WHERE uid = ?"),
              {friendData.msgTime, friendData.content, friendData.uid},
              DB_ERROR_LOG("DBAgentLatestFriend::updateLatestFriendMessage(),ERROR:更新最近联系人消息失败.uid=",
                           friendData.uid));
    applySessionTime(friendData);
}

void DBAgentLatestFriend::updateLatestFriendInfo(const QString &uid, const QString &name, const QString &icon,
                                                 const QString &employeeNumber)
{
    runLogged(QStringLiteral("UPDATE latestFriend SET name = ?, icon = ?, employeeNumber = ? WHERE uid = ?"),
              {name, icon, employeeNumber, uid},
              DB_ERROR_LOG("DBAgentLatestFriend::updateLatestFriendInfo(),ERROR:更新最近联系人失败.uid=", uid));
}

// Writes the text as given, even an empty one; the check for empty times sits in applySessionTime,
// not here. An unknown uid matches no row, which is no SQL error.
void DBAgentLatestFriend::updateStartTime(const QString &uid, const QString &startTime)
{
    runLogged(QStringLiteral("UPDATE latestFriend SET startTime = ? WHERE uid = ?"), {startTime, uid},
              DB_ERROR_LOG("DBAgentLatestFriend::updateStartTime(),ERROR:更新最近联系人接入时间失败.uid=", uid));
}

void DBAgentLatestFriend::updateEndTime(const QString &uid, const QString &endTime)
{
    runLogged(QStringLiteral("UPDATE latestFriend SET endTime = ? WHERE uid = ?"), {endTime, uid},
              DB_ERROR_LOG("DBAgentLatestFriend::updateEndTime(),ERROR:更新最近联系人结束时间失败.uid=", uid));
}

void DBAgentLatestFriend::deleteLatestFriend(const QString &uid)
{
    runLogged(QStringLiteral("DELETE FROM latestFriend WHERE uid = ?"), {uid},
              DB_ERROR_LOG("DBAgentLatestFriend::deleteLatestFriend(),ERROR:删除最近联系人信息失败.userId=", uid));
}

QString DBAgentLatestFriend::periodStartTime(int period)
{
    return periodStartTime(period, QDateTime::currentDateTime());
}

// The ranges count today as their last day. For LastSevenDays on the 15th, six days back gives the
// 9th, so the 9th to the 15th are seven days. For LastMonth, 15 March goes to 15 February and then
// one day on to 16 February. Qt cuts a missing day to the month's last one, so 31 March goes to
// the end of February and then to 1 March.
QString DBAgentLatestFriend::periodStartTime(int period, const QDateTime &now)
{
    const QDate today = now.date();
    QDate start;
    switch (period) {
    case Today:
        start = today;
        break;
    case LastSevenDays:
        start = today.addDays(-6);
        break;
    case LastMonth:
        start = today.addMonths(-1).addDays(1);
        break;
    case LastThreeMonths:
        start = today.addMonths(-3).addDays(1);
        break;
    default:
        return QString();
    }
    // The zero-padded layout, largest unit first, makes text order equal time order; a different
    // layout here would break the endTime comparison.
    return start.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00.000");
}

// The start time wins: for a record with start 09:00 and end 10:00 only 09:00 is written and the
// stored endTime stays. To store an end time along with a start time on an existing row,
// updateEndTime must be called separately.
void DBAgentLatestFriend::applySessionTime(const AgentLatestFriendData &friendData)
{
    if (!friendData.startTime.isEmpty())
        updateStartTime(friendData.uid, friendData.startTime);
    else if (!friendData.endTime.isEmpty())
        updateEndTime(friendData.uid, friendData.endTime);
}
