/*
 * Keeps the recent-contact rows of latestfriendnew, binding the callers' values to placeholders in
 * the SQL. Each public call works through a DBAccess of its own, so calls share no state but the
 * table itself. Reads run a statement, step through it with next or eachRow, and copy columns by
 * name into records. The saves first look the jid up and then choose between UPDATE and INSERT on
 * the same DBAccess. The batch save alone opens a transaction, which has to end in commitBatch or
 * abortBatch.
 */
#include "store/DBLatestFriend.h"

#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/DBTimeText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Must name every column that readRow asks for, since the three reads that use readRow build their
// SELECT from this list.
const QString kRowColumns = QStringLiteral(
    "jid, displayname, icon, signature, time, onjob, accountNo, lastcontent, issystemnotice, appkey, isTop");
const QString kLookupSql = QStringLiteral("SELECT jid FROM latestfriendnew WHERE jid = ?");

// All twelve columns; isLocalSession is always 1.
const QString kInsertAllSql = QStringLiteral(
    "INSERT INTO latestfriendnew(jid, displayname, icon, signature, time, onjob, accountNo, lastcontent, "
    "issystemnotice, appkey, isTop, isLocalSession) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");

// Texts that mark the jids of the built-in notice sessions.
const char *const kNoticeJidMarks[] = {"system", "cnotify", "friend"};

// Flags are stored as 1 or 0. readRow tests for exactly 1, so any other number reads back as
// false.
int flag(bool value)
{
    return value ? 1 : 0;
}

int readOnJob(const DBAccess &db)
{
    // Compared as text because the column is written both as a number and as text. Only "0" gives
    // 0; NULL, the empty text of a message insert and a value such as "2" all give 1.
    const QVariant value = db.value(QStringLiteral("onjob"));
    return !value.isNull() && value.toString() == QLatin1String("0") ? 0 : 1;
}

// The columns of kRowColumns of the current row; the time as stored.
LatestFriendData readRow(const DBAccess &db)
{
    LatestFriendData row;
    row.jid = db.text(QStringLiteral("jid"));
    row.displayname = db.text(QStringLiteral("displayname"));
    row.icon = db.text(QStringLiteral("icon"));
    row.signature = db.text(QStringLiteral("signature"));
    row.time = db.text(QStringLiteral("time"));
    row.onjob = readOnJob(db);
    row.accountNo = db.text(QStringLiteral("accountNo"));
    row.lastcontent = db.text(QStringLiteral("lastcontent"));
    row.issystemnotice = db.integer(QStringLiteral("issystemnotice")) == 1;
    row.appkey = db.text(QStringLiteral("appkey"));
    row.isTop = db.integer(QStringLiteral("isTop")) == 1;
    return row;
}

bool isNoticeJid(const QString &jid)
{
    // A mark counts anywhere in the jid and in this exact case: "my-system-1" is a notice jid,
    // "System1" is not.
    for (const char *mark : kNoticeJidMarks) {
        if (jid.contains(QLatin1String(mark)))
            return true;
    }
    return false;
}

// True when a row holds the jid; a failed lookup counts as no row.
bool isStored(DBAccess &db, const QString &jid)
{
    return db.exec(kLookupSql, {jid}) && db.next();
}

// The insert of a message save: no signature, onjob or account number,
// not pinned.
QVariantList messageInsertValues(const QString &jid, const QString &displayName, const QString &icon,
                                 const QString &lastContent, const QString &time, bool isSystemNotice,
                                 const QString &appKey)
{
    // The order follows the eleven placeholders of kInsertAllSql; a column added there needs its
    // value at the same position here. The empty onjob text reads back as 1 through readOnJob.
    return {jid, displayName, icon, QString(), time, QString(), QString(), lastContent, flag(isSystemNotice), appKey, 0};
}

// One record of the batch save: time and last content of a stored jid,
// the whole record of a new one.
DBAccess::ItemResult saveBatchItem(DBAccess &db, const LatestFriendData &row)
{
    // The lookup sees rows written earlier in the same batch. When a new jid comes twice, the
    // first record is inserted whole and the second then updates its time and last content, so the
    // later record wins for those two.
    if (isStored(db, row.jid)) {
        return db.execItem(QStringLiteral("UPDATE latestfriendnew SET time = ?, lastcontent = ? WHERE jid = ?"),
                           {row.time, row.lastcontent, row.jid});
    }
    return db.execItem(kInsertAllSql, {row.jid, row.displayname, row.icon, row.signature, row.time,
                                       QString::number(row.onjob), row.accountNo, row.lastcontent,
                                       flag(row.issystemnotice), row.appkey, flag(row.isTop)});
}

// The statement must have its value placeholder before the jid placeholder, as the values are
// bound in that order.
bool setColumn(const QString &sql, const QString &value, const QString &jid)
{
    DBAccess db;
    return db.exec(sql, {value, jid});
}

} // namespace

QMultiMap<QString, LatestFriendData> DBLatestFriend::getAllLatestFriends()
{
    QMultiMap<QString, LatestFriendData> friends;
    DBAccess db;
    const auto stored = [&] {
        LatestFriendData row = readRow(db);
        // The key is taken from the stored text before the next line shortens it. After that step
        // the milliseconds are gone, and two messages of the same second could no longer be told
        // apart by key.
        const QString key = DBTimeText::sortKey(row.time);
        row.time = DBTimeText::secondsForm(row.time);
        friends.insert(key, row);
    };
    // A read that fails part way gives an empty map, not the rows collected so far. To the caller
    // this looks the same as an empty table.
    if (!db.exec(QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM latestfriendnew"))
        || !db.eachRow(stored))
        return QMultiMap<QString, LatestFriendData>();
    return friends;
}

QList<LatestFriendData> DBLatestFriend::getLatestFriendsPage(int limit, int offset)
{
    QList<LatestFriendData> page;
    DBAccess db;
    // The database sorts the stored texts character by character, here without the common sort
    // key. A text ending in "10:00:05.200" therefore comes before one ending in "10:00:05" on the
    // same day. Limit 20 with offset 40 gives rows 41 to 60.
    if (!db.exec(QStringLiteral("SELECT ") + kRowColumns
                     + QStringLiteral(" FROM latestfriendnew ORDER BY time DESC LIMIT ? OFFSET ?"),
                 {limit, offset})
        || !db.eachRow([&] {
               LatestFriendData row = readRow(db);
               row.time = DBTimeText::secondsForm(row.time);
               page.append(row);
           }))
        return QList<LatestFriendData>();
    return page;
}

LatestFriendData DBLatestFriend::getLatestFriend(const QString &myjid, const QString &jid)
{
    Q_UNUSED(myjid)
    DBAccess db;
    // A failed statement and a missing row both end in the default record, so an empty jid does
    // not tell which of them happened.
    if (!db.exec(QStringLiteral("SELECT ") + kRowColumns + QStringLiteral(" FROM latestfriendnew WHERE jid = ?"), {jid})
        || !db.next())
        return LatestFriendData();
    return readRow(db);
}

QMap<QString, LatestFriendData> DBLatestFriend::getRecentContacts(int type)
{
    QMap<QString, LatestFriendData> contacts;
    DBAccess db;
    // The condition also drops rows whose issystemnotice is NULL. Notice sessions that are not
    // flagged are caught later by their jid.
    if (!db.exec(QStringLiteral(
            "SELECT jid, displayname, icon, time, onjob, accountNo FROM latestfriendnew WHERE issystemnotice = 0")))
        return contacts;
    // Rows are collected first and sorted here, because the order needs the key from
    // DBTimeText::sortKey, which makes both stored time forms comparable.
    std::vector<std::pair<QString, LatestFriendData>> rows;
    const auto contact = [&] {
        LatestFriendData row;
        row.jid = db.text(QStringLiteral("jid"));
        row.displayname = db.text(QStringLiteral("displayname"));
        row.icon = db.text(QStringLiteral("icon"));
        const QString stored = db.text(QStringLiteral("time"));
        row.time = DBTimeText::secondsForm(stored);
        row.onjob = readOnJob(db);
        row.accountNo = db.text(QStringLiteral("accountNo"));
        rows.emplace_back(DBTimeText::sortKey(stored), row);
    };
    // contacts is still empty at this point, so a read that breaks off returns no partial result.
    if (!db.eachRow(contact))
        return contacts;
    // Newest first; rows of equal times keep the order of the statement.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // Filtering comes before counting, so skipped rows do not use up the limit. With 60 rows, 5 of
    // them rooms, and type kRecentContactsWithoutRooms, 55 remain and the newest 50 are returned.
    // Sorting has to come first, or the cut would drop arbitrary contacts.
    for (const auto &entry : rows) {
        const LatestFriendData &row = entry.second;
        if (isNoticeJid(row.jid) || CommonFun::isCustomerServiceJid(row.jid))
            continue;
        if (type == kRecentContactsWithoutRooms && CommonFun::isRoomJid(row.jid))
            continue;
        // The map orders its entries by jid, so the newest-first order ends here. A caller that
        // needs it must sort by the records' time again.
        contacts.insert(row.jid, row);
        if (contacts.size() >= kRecentContactLimit)
            break;
    }
    return contacts;
}

MessageData DBLatestFriend::getLatestFriendLastMessage(const QString &jid)
{
    MessageData message;
    DBAccess db;
    // Without a row, or on failure, the message keeps its default values.
    if (db.exec(QStringLiteral(
                    "SELECT time, lastcontent FROM latestfriendnew WHERE jid = ? ORDER BY time DESC LIMIT 1"),
                {jid})
        && db.next()) {
        message.time = db.text(QStringLiteral("time"));
        message.summary = db.text(QStringLiteral("lastcontent"));
    }
    return message;
}

QMultiMap<QString, QString> DBLatestFriend::getLatestFriendJidsByTime()
{
    QMultiMap<QString, QString> jids;
    DBAccess db;
    // The keys are the raw stored texts, unlike those of getAllLatestFriends. Keys of the two maps
    // should not be compared: the same moment can be stored here without milliseconds.
    if (!db.exec(QStringLiteral("SELECT jid, time FROM latestfriendnew"))
        || !db.eachRow([&] { jids.insert(db.text(QStringLiteral("time")), db.text(QStringLiteral("jid"))); }))
        return QMultiMap<QString, QString>();
    return jids;
}

QMap<QString, QString> DBLatestFriend::getLatestFriendTimes()
{
    QMap<QString, QString> times;
    DBAccess db;
    const auto time = [&] {
        const QString jid = db.text(QStringLiteral("jid"));
        // An empty jid would make an entry that belongs to no partner. Should a jid come up twice,
        // the row read last replaces the earlier one.
        if (!jid.isEmpty())
            times.insert(jid, db.text(QStringLiteral("time")));
    };
    if (!db.exec(QStringLiteral("SELECT jid, time FROM latestfriendnew")) || !db.eachRow(time))
        return QMap<QString, QString>();
    return times;
}

QMap<QString, LatestFriendData> DBLatestFriend::getLatestFriendLastContents()
{
    QMap<QString, LatestFriendData> contents;
    DBAccess db;
    // The other fields keep their defaults. Passing such a record to updateLatestFriendInfo would
    // overwrite the stored name, icon and flags with them.
    const auto content = [&] {
        LatestFriendData row;
        row.jid = db.text(QStringLiteral("jid"));
        row.time = db.text(QStringLiteral("time"));
        row.lastcontent = db.text(QStringLiteral("lastcontent"));
        contents.insert(row.jid, row);
    };
    if (!db.exec(QStringLiteral("SELECT jid, time, lastcontent FROM latestfriendnew where jid like '%c%'"))
        || !db.eachRow(content))
        return QMap<QString, LatestFriendData>();
    return contents;
}

void DBLatestFriend::saveLatestFriends(QList<LatestFriendData> friends)
{
    // One log description serves the begin, the abort and the commit, so a failure at any of these
    // steps is reported under the same text.
    const DBAccess::ErrorLog log = DB_ERROR_LOG("DBLatestFriend::saveLatestFriends(),ERROR:批量保存最近联系人失败.");
    DBAccess db;
    if (!db.beginBatch(log))
        return;
    for (const LatestFriendData &row : qAsConst(friends)) {
        // Only ItemFailed ends the batch. If the third of five records fails this way, the first
        // two are undone as well and the last two are not tried. The return keeps commitBatch from
        // running after the abort.
        if (saveBatchItem(db, row) == DBAccess::ItemFailed) {
            db.abortBatch(log);
            return;
        }
    }
    db.commitBatch(log);
}

bool DBLatestFriend::saveLatestFriendInfo(const QString &myjid, const LatestFriendData &friendData)
{
    Q_UNUSED(myjid)
    DBAccess db;
    // Stricter than isStored: the jid read back must also be non-empty, so a record with an empty
    // jid goes to the INSERT even if such a row exists.
    const bool stored = db.exec(kLookupSql, {friendData.jid}) && db.next()
                        && !db.text(QStringLiteral("jid")).isEmpty();
    if (stored) {
        // issystemnotice and appkey of a stored row stay as they are, even when friendData holds
        // other values; updateLatestFriendInfo is the call that writes them.
        return db.exec(QStringLiteral("UPDATE latestfriendnew SET displayname = ?, icon = ?, signature = ?, onjob = ?, "
                                      "accountNo = ?, isTop = ? WHERE jid = ?"),
                       {friendData.displayname, friendData.icon, friendData.signature, friendData.onjob,
                        friendData.accountNo, flag(friendData.isTop), friendData.jid});
    }
    // time and lastcontent are not named, so they take the column defaults until a message save
    // fills them in.
    return db.exec(QStringLiteral("INSERT INTO latestfriendnew(jid, displayname, icon, signature, onjob, accountNo, "
                                  "issystemnotice, appkey, isTop, isLocalSession) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                   {friendData.jid, friendData.displayname, friendData.icon, friendData.signature,
                    QString::number(friendData.onjob), friendData.accountNo, flag(friendData.issystemnotice),
                    friendData.appkey, flag(friendData.isTop)});
}

bool DBLatestFriend::saveLatestFriendMessage(const QString &jid, const QString &displayName, const QString &icon,
                                             const QString &lastContent, const QString &time, bool isSystemNotice,
                                             const QString &appKey)
{
    DBAccess db;
    if (isStored(db, jid)) {
        // The notice flag follows the argument on each message, so a later call with false clears
        // a flag set before.
        return db.exec(QStringLiteral("UPDATE latestfriendnew SET lastcontent = ?, time = ?, issystemnotice = ?, "
                                      "isLocalSession = 1 WHERE jid = ?"),
                       {lastContent, time, flag(isSystemNotice), jid});
    }
    return db.exec(kInsertAllSql,
                   messageInsertValues(jid, displayName, icon, lastContent, time, isSystemNotice, appKey));
}

bool DBLatestFriend::saveLatestFriendNameMessage(const QString &jid, const QString &displayName,
                                                 const QString &lastContent, const QString &time,
                                                 bool isSystemNotice, const QString &appKey)
{
    DBAccess db;
    if (isStored(db, jid)) {
        // A stored row is flagged 1 whatever isSystemNotice says; the argument counts for a new
        // row alone. With false, the first message inserts 0 and the second sets 1, after which
        // getRecentContacts leaves the jid out.
        return db.exec(QStringLiteral("UPDATE latestfriendnew SET displayname = ?, lastcontent = ?, time = ?, "
                                      "issystemnotice = 1, isLocalSession = 1 WHERE jid = ?"),
                       {displayName, lastContent, time, jid});
    }
    // This call has no icon argument, so a new row starts with an empty one.
    return db.exec(kInsertAllSql,
                   messageInsertValues(jid, displayName, QString(), lastContent, time, isSystemNotice, appKey));
}

bool DBLatestFriend::updateLatestFriendInfo(const QString &myjid, const LatestFriendData &friendData)
{
    Q_UNUSED(myjid)
    DBAccess db;
    // Updates without a lookup: for an unknown jid no row is changed and none is created. Use
    // saveLatestFriendInfo when the row may be missing.
    return db.exec(QStringLiteral("UPDATE latestfriendnew SET displayname = ?, icon = ?, signature = ?, onjob = ?, "
                                  "accountNo = ?, issystemnotice = ?, appkey = ?, isTop = ? WHERE jid = ?"),
                   {friendData.displayname, friendData.icon, friendData.signature, friendData.onjob,
                    friendData.accountNo, flag(friendData.issystemnotice), friendData.appkey,
                    flag(friendData.isTop), friendData.jid});
}

void DBLatestFriend::updateLatestFriendMessage(const QString &jid, const QString &lastContent, const QString &time)
{
    DBAccess db;
    // Leaves issystemnotice alone, unlike saveLatestFriendMessage, and does not tell the caller
    // whether the statement worked.
    db.exec(QStringLiteral("UPDATE latestfriendnew SET lastcontent = ?, time = ?, isLocalSession = 1 WHERE jid = ?"),
            {lastContent, time, jid});
}

bool DBLatestFriend::updateLatestFriendName(const QString &jid, const QString &displayName)
{
    return setColumn(QStringLiteral("UPDATE latestfriendnew SET displayname = ? WHERE jid = ?"), displayName, jid);
}

bool DBLatestFriend::updateLatestFriendIcon(const QString &jid, const QString &icon)
{
    return setColumn(QStringLiteral("UPDATE latestfriendnew SET icon = ? WHERE jid = ?"), icon, jid);
}

bool DBLatestFriend::updateNameAndIcon(QString jid, QString displayName, QString icon)
{
    // Each assignment is added together with its value, so placeholders and values stay in step,
    // and the jid goes last for the WHERE. A name "Ann" with an empty icon gives "SET displayname
    // = ? WHERE jid = ?" with the values "Ann" and the jid. An empty text means no change, so
    // clearing a column takes updateLatestFriendName or updateLatestFriendIcon.
    QStringList assignments;
    QVariantList values;
    if (!displayName.isEmpty()) {
        assignments << QStringLiteral("displayname = ?");
        values << displayName;
    }
    if (!icon.isEmpty()) {
        assignments << QStringLiteral("icon = ?");
        values << icon;
    }
    // Without this return the statement would have nothing between SET and WHERE, which is a
    // syntax error.
    if (assignments.isEmpty())
        return false;
    values << jid;
    DBAccess db;
    return db.exec(QStringLiteral("UPDATE latestfriendnew SET ") + assignments.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE jid = ?"),
                   values);
}

bool DBLatestFriend::deleteLatestFriend(const QString &myjid, const QString &jid)
{
    Q_UNUSED(myjid)
    DBAccess db;
    return db.exec(QStringLiteral("DELETE FROM latestfriendnew WHERE jid = ?"), {jid});
}

bool DBLatestFriend::deleteAllLatestFriends()
{
    DBAccess db;
    // Removes the rows but keeps the table, so later saves can insert again at once.
    return db.exec(QStringLiteral("DELETE FROM latestfriendnew"));
}
