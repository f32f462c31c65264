/*
 * Keeps the list of open conversations in unclosesession and one order text per user in
 * unclosesessionorder. List reads go through readPage, which joins a shared SELECT with a
 * condition, an order and a page clause; the conditions split the rows into main, folded and
 * customer-service lists. Writes differ in how they treat an unknown jid: saving inserts it,
 * updateUncloseSession reports false, and the flag setters report true. Each call works on its own
 * DBAccess, and only the deletion by a jid list groups several statements in a batch.
 */
#include "store/DBUncloseSession.h"

#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/DBTimeText.h"
#include "store/DBValueList.h"

namespace {

// Ends at the table name so that a condition, an order and a page clause can follow; those pieces
// therefore begin with a space.
const QString kSelectSql = QStringLiteral("SELECT Jid, Displayname, Icon, Time, Lastcontent, Issystemnotice, Appkey, "
                                          "IsTop, isFold, DisplayTime FROM unclosesession");
const QString kLookupSql = QStringLiteral("SELECT Jid FROM unclosesession WHERE Jid = ?");
const QString kPageSql = QStringLiteral(" LIMIT ? OFFSET ?");
const QString kNewestFirst = QStringLiteral(" ORDER BY Time DESC");

// Customer-service sessions: jids with this prefix (LIKE ignores ASCII case).
const QString kCustomerServiceCondition = QStringLiteral(" WHERE Jid LIKE 'KFCNL%'");
// IsFold and isFold are the same column, as SQL column names ignore case. A NULL fails the
// comparison with 1, so this condition needs no IFNULL.
const QString kFoldedCondition = QStringLiteral(" WHERE IsFold = 1 AND Jid NOT LIKE 'KFCNL%'");
// A row stored before isFold existed holds NULL there: not folded.
const QString kMainCondition = QStringLiteral(" WHERE Jid NOT LIKE 'KFCNL%' AND IFNULL(isFold, 0) = 0");

// Values a page adds to its condition's values.
constexpr int kPageValues = 2;

int flag(bool value)
{
    return value ? 1 : 0;
}

// A flag is true only when its column holds 1, so NULL reads as false. The time is handed over as
// stored, and the customer-service fields are left at their defaults.
LatestFriendData readRow(const DBAccess &db)
{
    LatestFriendData row;
    row.jid = db.text(QStringLiteral("Jid"));
    row.displayname = db.text(QStringLiteral("Displayname"));
    row.icon = db.text(QStringLiteral("Icon"));
    row.time = db.text(QStringLiteral("Time"));
    row.lastcontent = db.text(QStringLiteral("Lastcontent"));
    row.issystemnotice = db.integer(QStringLiteral("Issystemnotice")) == 1;
    row.appkey = db.text(QStringLiteral("Appkey"));
    row.isTop = db.integer(QStringLiteral("IsTop")) == 1;
    row.isFold = db.integer(QStringLiteral("isFold")) == 1;
    row.DisplayTime = db.text(QStringLiteral("DisplayTime"));
    return row;
}

// One page of rows: kSelectSql, the condition with its values, the order,
// then limit and offset.
QList<LatestFriendData> readPage(const QString &condition, QVariantList values, const QString &order,
                                 qint64 offset, qint64 limit)
{
    QList<LatestFriendData> page;
    // A list too long for one statement gives an empty page without running anything; the limit
    // and offset take two of the permitted values.
    if (values.size() + kPageValues > DBValueList::kMaxBoundValues)
        return page;
    // Bound in the order of "LIMIT ? OFFSET ?", the reverse of the parameter order, and after the
    // condition's values because the page clause ends the statement.
    values << limit << offset;
    DBAccess db;
    // Rows already collected are discarded when the iteration fails.
    if (!db.exec(kSelectSql + condition + order + kPageSql, values) || !db.eachRow([&] { page.append(readRow(db)); }))
        return QList<LatestFriendData>();
    return page;
}

// Writes one placeholder per jid; callers rule out the empty list first and bind the same list in
// the same order.
QString inList(const QStringList &jids)
{
    return QStringLiteral("(") + DBValueList::placeholders(jids.size()) + QStringLiteral(")");
}

// Sets one column of a stored row; true without a statement when no row
// holds the jid, false when the lookup fails.
bool setFlagOfStored(const QString &column, const QString &jid, bool value)
{
    // The column name becomes part of the SQL text because a name cannot be bound; the callers
    // pass fixed literals.
    DBAccess db;
    if (!db.exec(kLookupSql, {jid}))
        return false;
    if (!db.next())
        return true;
    return db.exec(QStringLiteral("UPDATE unclosesession SET ") + column + QStringLiteral(" = ? WHERE Jid = ?"),
                   {flag(value), jid});
}

// Returns the result of the statement itself. The number of rows touched is not looked at, so an
// UPDATE or DELETE that matches no row is no failure.
bool run(const QString &sql, const QVariantList &values = QVariantList())
{
    DBAccess db;
    return db.exec(sql, values);
}

} // namespace

QList<LatestFriendData> DBUncloseSession::getUncloseSessionsPage(const QStringList &excludedJids, qint64 offset,
                                                                 qint64 limit)
{
    QStringList excluded = excludedJids;
    // Each excluded jid uses up a bound value, so repeats would bring the list closer to the limit
    // readPage checks.
    excluded.removeDuplicates();
    QString condition = kMainCondition;
    if (!excluded.isEmpty())
        condition += QStringLiteral(" AND Jid NOT IN ") + inList(excluded);
    // Pinned rows come before the others on the whole list, not per page, since the database sorts
    // before it applies limit and offset.
    return readPage(condition, DBValueList::values(excluded), QStringLiteral(" ORDER BY IsTop DESC, Time DESC"),
                    offset, limit);
}

QList<LatestFriendData> DBUncloseSession::getFoldedSessions(qint64 offset, qint64 limit)
{
    return readPage(kFoldedCondition, {}, kNewestFirst, offset, limit);
}

QList<LatestFriendData> DBUncloseSession::getCustomerServiceSessions(qint64 offset, qint64 limit)
{
    QList<LatestFriendData> page = readPage(kCustomerServiceCondition, {}, kNewestFirst, offset, limit);
    // These two fields have no column in the SELECT; they are derived here from the jid, so rows
    // from the other reads do not carry them.
    for (LatestFriendData &row : page) {
        row.isCustomerService = true;
        row.userId = CommonFun::getUserIdFromJid(row.jid);
    }
    return page;
}

// Rows come newest first, not in the order of the given jids, and offset and limit count within
// the matching rows. The three-way split does not apply: folded and customer-service rows are
// returned too.
QList<LatestFriendData> DBUncloseSession::getUncloseSessionsByJids(const QStringList &jids, qint64 offset,
                                                                   qint64 limit)
{
    QStringList wanted = jids;
    wanted.removeDuplicates();
    if (wanted.isEmpty())
        return {};
    return readPage(QStringLiteral(" WHERE Jid IN ") + inList(wanted), DBValueList::values(wanted), kNewestFirst,
                    offset, limit);
}

LatestFriendData DBUncloseSession::getUncloseSession(const QString &jid)
{
    DBAccess db;
    if (!db.exec(kSelectSql + QStringLiteral(" WHERE Jid = ?"), {jid}) || !db.next())
        return LatestFriendData();
    LatestFriendData row = readRow(db);
    // Only this single-row read normalises the time; a stored text that is neither 19 characters
    // long nor a valid milliseconds form comes back empty.
    row.time = DBTimeText::secondsForm(row.time);
    return row;
}

bool DBUncloseSession::saveUncloseSession(LatestFriendData session)
{
    if (session.jid.isEmpty())
        return false;
    DBAccess db;
    // A stored row keeps its Issystemnotice and Appkey from the insert; the other columns are
    // overwritten, even with empty texts. When the lookup itself fails, the insert is tried and
    // its result returned.
    if (db.exec(kLookupSql, {session.jid}) && db.next()) {
        return db.exec(QStringLiteral("UPDATE unclosesession SET Displayname = ?, Icon = ?, Time = ?, Lastcontent = ?, "
                                      "IsTop = ?, isFold = ?, DisplayTime = ? WHERE Jid = ?"),
                       {session.displayname, session.icon, session.time, session.lastcontent, flag(session.isTop),
                        flag(session.isFold), session.DisplayTime, session.jid});
    }
    return db.exec(QStringLiteral("INSERT INTO unclosesession(Jid, Displayname, Icon, Time, Lastcontent, Issystemnotice, "
                                  "Appkey, IsTop, isFold, DisplayTime) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {session.jid, session.displayname, session.icon, session.time, session.lastcontent,
                    flag(session.issystemnotice), session.appkey, flag(session.isTop), flag(session.isFold),
                    session.DisplayTime});
}

// Changes only what the caller supplies: an empty argument means "leave as stored", so this method
// cannot clear a column.
bool DBUncloseSession::updateUncloseSession(QString jid, QString displayName, QString icon, QString lastContent,
                                            QString time)
{
    DBAccess db;
    if (!db.exec(kLookupSql, {jid}) || !db.next())
        return false;
    QStringList assignments;
    QVariantList values;
    // Adds the assignment and its value together, which keeps placeholders and values in step.
    // With only icon and time given, the result is "Icon = ?, Time = ?, DisplayTime = ?" and three
    // values, before the jid is added for the WHERE.
    const auto assign = [&](const char *column, const QString &value) {
        if (value.isEmpty())
            return;
        assignments << QLatin1String(column) + QStringLiteral(" = ?");
        values << value;
    };
    assign("Displayname", displayName);
    assign("Icon", icon);
    assign("Lastcontent", lastContent);
    assign("Time", time);
    assign("DisplayTime", time);
    // Nothing to change counts as success; an UPDATE with an empty SET list would be a syntax
    // error.
    if (assignments.isEmpty())
        return true;
    values << jid;
    return db.exec(QStringLiteral("UPDATE unclosesession SET ") + assignments.join(QStringLiteral(", "))
                       + QStringLiteral(" WHERE Jid = ?"),
                   values);
}

bool DBUncloseSession::updateSessionIsFold(const QString &jid, bool isFold)
{
    return setFlagOfStored(QStringLiteral("isFold"), jid, isFold);
}

bool DBUncloseSession::updateSessionIsTop(const QString &jid, bool isTop)
{
    return setFlagOfStored(QStringLiteral("IsTop"), jid, isTop);
}

// Unlike updateUncloseSession, this stores an empty name as given.
bool DBUncloseSession::updateSessionName(const QString &jid, const QString &displayName)
{
    return run(QStringLiteral("UPDATE unclosesession SET Displayname = ? WHERE Jid = ?"), {displayName, jid});
}

bool DBUncloseSession::updateSessionIcon(const QString &jid, const QString &icon)
{
    return run(QStringLiteral("UPDATE unclosesession SET Icon = ? WHERE Jid = ?"), {icon, jid});
}

bool DBUncloseSession::deleteUncloseSession(const QString &jid)
{
    return run(QStringLiteral("DELETE FROM unclosesession WHERE Jid = ?"), {jid});
}

bool DBUncloseSession::deleteUncloseSessions(QStringList jids)
{
    jids.removeDuplicates();
    if (jids.isEmpty())
        return true;
    const DBAccess::ErrorLog log = DB_ERROR_LOG("DBUncloseSession::deleteUncloseSessions(),ERROR:删除会话失败.");
    DBAccess db;
    if (!db.beginBatch(log))
        return false;
    // Each chunk gets its own IN list, so a long selection does not need one statement with a
    // placeholder for every jid.
    for (const QStringList &chunk : DBValueList::chunks(jids)) {
        // Any result other than ItemDone ends the loop and abandons the batch, so the remaining
        // chunks are not tried.
        if (db.execItem(QStringLiteral("DELETE FROM unclosesession WHERE Jid IN ") + inList(chunk),
                        DBValueList::values(chunk))
            != DBAccess::ItemDone) {
            db.abortBatch(log);
            return false;
        }
    }
    return db.commitBatch(log);
}

// Shares its condition with getCustomerServiceSessions, so it removes exactly the rows which that
// list draws from.
bool DBUncloseSession::deleteCustomerServiceSessions()
{
    return run(QStringLiteral("DELETE FROM unclosesession") + kCustomerServiceCondition);
}

bool DBUncloseSession::deleteFoldedSessions()
{
    return run(QStringLiteral("DELETE FROM unclosesession WHERE IsFold = 1"));
}

bool DBUncloseSession::deleteAllUncloseSessions()
{
    // The order texts are cleared only once the sessions are deleted; if the first statement
    // fails, they stay.
    if (!run(QStringLiteral("DELETE FROM unclosesession")))
        return false;
    return run(QStringLiteral("DELETE FROM unclosesessionorder"));
}

// The empty text stands for no row, for a failed read and for a stored empty order alike.
QString DBUncloseSession::getSessionOrderString(QString userId)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT SessionOrderString FROM unclosesessionorder WHERE UserID = ?"), {userId})
        || !db.next())
        return QString();
    return db.text(QStringLiteral("SessionOrderString"));
}

// Looks the user up first to choose between UPDATE and INSERT. The two bind their values in
// opposite order: the order text comes first in the UPDATE, the user id first in the INSERT.
bool DBUncloseSession::saveSessionOrderString(QString userId, QString orderString)
{
    DBAccess db;
    if (db.exec(QStringLiteral("SELECT UserID FROM unclosesessionorder WHERE UserID = ?"), {userId}) && db.next()) {
        return db.exec(QStringLiteral("UPDATE unclosesessionorder SET SessionOrderString = ? WHERE UserID = ?"),
                       {orderString, userId});
    }
    return db.exec(QStringLiteral("INSERT INTO unclosesessionorder(UserID, SessionOrderString) VALUES(?, ?)"),
                   {userId, orderString});
}
