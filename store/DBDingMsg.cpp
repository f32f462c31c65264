/*
 * Stores urgent messages, their file paths and a version per account, using a DBAccess object
 * opened inside each operation. One column list drives the insert, the update and the full reads,
 * with valueColumns and readRow converting between a record and its row. List queries gather their
 * rows in a temporary list and append it only once the whole read has succeeded. The unread state
 * comes from comparing maxSeq with readSeq, which have their own setters. Searches turn the
 * keyword into an escaped LIKE pattern first.
 */
#include "store/DBDingMsg.h"

#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/DBValueList.h"

namespace {

// The order here is binding: valueColumns supplies its values in the same order, and updateDingMsg
// drops the first name as the key. The separator must stay a comma and one space, because
// updateDingMsg splits the text at exactly that.
const QString kColumns = QStringLiteral(
    "sessionId, createrJid, createrNickName, type, msgContent, fileList, picList, audioName, readSeq, maxSeq, time, "
    "ackUserIdList, unAckUserIdList, isRecv, newReplyTime, isMyAckFlag, pcLink, operatorIds, isAtMyFlag");
// Built from kColumns during static initialisation, which follows the order of definition within a
// file, so kColumns has to stay above it.
const QString kSelectSql = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM dingmsginfo");
const QString kNewestFirst = QStringLiteral(" ORDER BY time DESC");
const QChar kListSeparator = QLatin1Char(',');

// The escape character of the search pattern and what it escapes.
const QChar kEscape = QLatin1Char('/');
// The escape character itself belongs to the set; without it a slash in a keyword would be taken
// as the start of an escape.
const QString kEscaped = QStringLiteral("/[]%&_()");

// Conditions of the list kinds; "?" is the own jid.
const QString kReceived = QStringLiteral("isRecv = 1");
// Whoever uses this condition must also add the own jid to the bound values, at the matching
// position.
const QString kCreated = QStringLiteral("createrJid = ?");
const QString kUnreadReplies = QStringLiteral("maxSeq > readSeq");

int flag(bool value)
{
    return value ? 1 : 0;
}

// The eighteen value columns of a record, in column order after sessionId.
QVariantList valueColumns(const DingMsgData &ding)
{
    // A new column needs a change in three places: kColumns, this list at the same position, and
    // readRow. A shifted entry would go into the wrong column without an SQL error.
    return {ding.createrJid,
            ding.createrNickName,
            ding.type,
            ding.msgContent,
            ding.fileListText(),
            ding.picListText(),
            ding.audioText(),
            ding.readSeq,
            ding.maxSeq,
            ding.time,
            ding.ackUserIdListText(),
            ding.unAckUserIdListText(),
            flag(ding.isRecv),
            ding.newReplyTime,
            flag(ding.isMyAckFlag),
            ding.pcLink,
            ding.operatorIds.join(kListSeparator),
            flag(ding.isAtMyFlag)};
}

// The current row into a fresh record.
DingMsgData readRow(const DBAccess &db)
{
    // Reads by column name, so the order doesn't matter here. The flags are true for a stored 1
    // and false for any other number.
    DingMsgData ding;
    ding.sessionId = db.text(QStringLiteral("sessionId"));
    ding.createrJid = db.text(QStringLiteral("createrJid"));
    ding.createrNickName = db.text(QStringLiteral("createrNickName"));
    ding.type = db.integer(QStringLiteral("type"));
    ding.msgContent = db.text(QStringLiteral("msgContent"));
    ding.setFileListText(db.text(QStringLiteral("fileList")));
    ding.setPicListText(db.text(QStringLiteral("picList")));
    ding.setAudioText(db.text(QStringLiteral("audioName")));
    ding.readSeq = db.int64(QStringLiteral("readSeq"));
    ding.maxSeq = db.int64(QStringLiteral("maxSeq"));
    ding.time = db.text(QStringLiteral("time"));
    ding.setAckUserIdListText(db.text(QStringLiteral("ackUserIdList")));
    ding.setUnAckUserIdListText(db.text(QStringLiteral("unAckUserIdList")));
    ding.isRecv = db.integer(QStringLiteral("isRecv")) == 1;
    ding.newReplyTimeText = db.text(QStringLiteral("newReplyTime"));
    ding.isMyAckFlag = db.integer(QStringLiteral("isMyAckFlag")) == 1;
    ding.pcLink = db.text(QStringLiteral("pcLink"));
    const QString operatorIds = db.text(QStringLiteral("operatorIds"));
    // Splitting an empty text yields a list with one empty entry, so the check keeps a message
    // without operators at an empty list.
    if (!operatorIds.isEmpty())
        ding.operatorIds = operatorIds.split(kListSeparator);
    ding.isAtMyFlag = db.integer(QStringLiteral("isAtMyFlag")) == 1;
    return ding;
}

// Appends the rows of sql; false (nothing appended) when the read failed.
bool appendRows(const QString &sql, const QVariantList &values, QList<DingMsgData> &list)
{
    // Rows go into a local list first, so a read that fails halfway leaves the caller's list as it
    // was.
    QList<DingMsgData> rows;
    DBAccess db;
    if (!db.exec(sql, values) || !db.eachRow([&] { rows.append(readRow(db)); }))
        return false;
    list += rows;
    return true;
}

// Writes exactly the message, without the database's error text.
void writeMessage(DBAccess::ErrorLog log)
{
    // The log was passed by value, so clearing the separator leaves the caller's object unchanged;
    // deleteBatchDingMsg relies on that for its later uses.
    log.separator.clear();
    DBAccess::writeError(log, QString());
}

// The assignment becomes part of the SQL text, so it must be a fixed text with exactly one
// placeholder; the value is bound to that one and the session id to the next. Failures are not
// passed on.
void updateColumn(const QString &assignment, const QVariant &value, const QString &sessionId)
{
    DBAccess db;
    db.exec(QStringLiteral("UPDATE dingmsginfo SET ") + assignment + QStringLiteral(" WHERE sessionId = ?"),
            {value, sessionId});
}

// Pages count from 1: page 1 starts at row 0, and page 3 with 20 rows per page skips (3 - 1) * 20
// = 40 rows.
int pageOffset(int page, int pageSize)
{
    return (page - 1) * pageSize;
}

} // namespace

const QString DBDingMsg::kNoVersion = QStringLiteral("-1");

void DBDingMsg::saveDingMsg(const DingMsgData &ding)
{
    QVariantList values {ding.sessionId};
    // Appends the values one by one, not as a nested list: the id plus 18 values make 19, as many
    // as kColumns has names, and the placeholder count follows from that size.
    values << valueColumns(ding);
    DBAccess db;
    db.exec(QStringLiteral("INSERT INTO dingmsginfo(") + kColumns + QStringLiteral(") VALUES(")
                + DBValueList::placeholders(values.size()) + QStringLiteral(")"),
            values, DB_ERROR_LOG("DBDingMsg::saveDingMsg(),ERROR:保存失败.id=", ding.sessionId));
}

void DBDingMsg::updateDingMsg(const DingMsgData &ding)
{
    // Builds the SET part from the names after sessionId. Joining puts " = ?, " between names and
    // the tail closes the last one, so names a and b would give "a = ?, b = ? WHERE sessionId =
    // ?". The id is therefore bound last, after the 18 values.
    QStringList columns = kColumns.split(QStringLiteral(", "));
    columns.removeFirst();
    QVariantList values = valueColumns(ding);
    values << ding.sessionId;
    DBAccess db;
    db.exec(QStringLiteral("UPDATE dingmsginfo SET ") + columns.join(QStringLiteral(" = ?, "))
                + QStringLiteral(" = ? WHERE sessionId = ?"),
            values, DB_ERROR_LOG("DBDingMsg::saveDingMsg(),ERROR:保存失败.id=", ding.sessionId));
}

void DBDingMsg::deleteDingMsg(const QString &sessionId)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("DELETE FROM dingmsginfo WHERE sessionId = ?"), {sessionId}))
        writeMessage(DB_ERROR_LOG("DBDingMsg::deleteDingMsg(),ERROR:删除单条钉消息失败"));
}

// Sends one DELETE per group of ids, with as many placeholders as the group has ids, all within
// one transaction. Either every group is deleted or none is. An empty list returns before a
// transaction is opened.
void DBDingMsg::deleteBatchDingMsg(const QStringList &sessionIds)
{
    if (sessionIds.isEmpty())
        return;
    const DBAccess::ErrorLog log = DB_ERROR_LOG("DBDingMsg::deleteBatchDingMsg(),ERROR::删除钉消息失败");
    DBAccess db;
    if (!db.beginBatch()) {
        writeMessage(log);
        return;
    }
    for (const QStringList &chunk : DBValueList::chunks(sessionIds)) {
        if (db.execItem(QStringLiteral("DELETE FROM dingmsginfo WHERE sessionId IN (")
                            + DBValueList::placeholders(chunk.size()) + QStringLiteral(")"),
                        DBValueList::values(chunk))
            != DBAccess::ItemDone) {
            // Leaving without the commit rolls the chunks before back.
            writeMessage(log);
            return;
        }
    }
    // The commit gets the log itself, since a failure can still show up at this point.
    db.commitBatch(log);
}

void DBDingMsg::updateDingAck(const QString &unAckUserIdList, const QString &ackUserIdList, const QString &sessionId)
{
    // Compares whole entries, so own jid "12" is not found in "123,45" and the flag becomes 1,
    // while "12,45" gives 0. An entry with a space after the comma would not match. An empty list
    // text counts as acknowledged as long as the own jid is not empty.
    const bool acknowledged = !unAckUserIdList.split(kListSeparator).contains(CommonFun::getMyJid());
    DBAccess db;
    db.exec(QStringLiteral("UPDATE dingmsginfo SET ackUserIdList = ?, unAckUserIdList = ?, isMyAckFlag = ? "
                           "WHERE sessionId = ?"),
            {ackUserIdList, unAckUserIdList, flag(acknowledged), sessionId});
}

// Together with maxSeq this decides whether replies are unread: with maxSeq 7 and readSeq 5 the
// message is unread, and storing 7 here ends that. The value is written as given, even if it is
// lower than the stored one.
void DBDingMsg::updateReadSeq(qint64 readSeq, const QString &sessionId)
{
    updateColumn(QStringLiteral("readSeq = ?"), readSeq, sessionId);
}

void DBDingMsg::updateMaxSeq(qint64 maxSeq, const QString &sessionId)
{
    updateColumn(QStringLiteral("maxSeq = ?"), maxSeq, sessionId);
}

void DBDingMsg::updateAtMyFlag(bool isAtMyFlag, const QString &sessionId)
{
    updateColumn(QStringLiteral("isAtMyFlag = ?"), flag(!isAtMyFlag), sessionId);
}

bool DBDingMsg::saveDingFilePath(const QString &fileId, const QString &filePath)
{
    DBAccess db;
    return db.exec(QStringLiteral("INSERT INTO dingsmsgfileoinfo(fileId, filePath) VALUES(?, ?)"), {fileId, filePath});
}

// An empty result stands for an unknown file id as well as for a failed read.
QString DBDingMsg::getDingFilePath(const QString &fileId)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT filePath FROM dingsmsgfileoinfo WHERE fileId = ?"), {fileId}) || !db.next())
        return QString();
    return db.text(QStringLiteral("filePath"));
}

// True means that the statement ran, not that a row was there to delete.
bool DBDingMsg::deleteDingFilePath(const QString &fileId)
{
    DBAccess db;
    return db.exec(QStringLiteral("DELETE FROM dingsmsgfileoinfo WHERE fileId = ?"), {fileId});
}

void DBDingMsg::saveDingMsgVersion(const QString &myjid, const QString &version)
{
    DBAccess db;
    // The same DBAccess serves the lookup and the write after it. A failed lookup leads to the
    // insert, just as a missing row does.
    if (db.exec(QStringLiteral("SELECT version FROM dingmsgversion WHERE myjid = ?"), {myjid}) && db.next()) {
        db.exec(QStringLiteral("UPDATE dingmsgversion SET version = ? WHERE myjid = ?"), {version, myjid});
        return;
    }
    db.exec(QStringLiteral("INSERT INTO dingmsgversion(myjid, version) VALUES(?, ?)"), {myjid, version});
}

// A failed read also gives kNoVersion, so callers can't tell it from an account without a stored
// version.
QString DBDingMsg::getDingMsgVersion(const QString &myjid)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT version FROM dingmsgversion WHERE myjid = ?"), {myjid}) || !db.next())
        return kNoVersion;
    return db.text(QStringLiteral("version"));
}

DingMsgData DBDingMsg::getDingMsg(const QString &sessionId)
{
    DBAccess db;
    if (!db.exec(kSelectSql + QStringLiteral(" WHERE sessionId = ?"), {sessionId}) || !db.next())
        return DingMsgData();
    DingMsgData ding = readRow(db);
    ding.sessionId = sessionId;
    return ding;
}

QList<DingMsgData> DBDingMsg::getAllDingMsg()
{
    QList<DingMsgData> list;
    // The result can be ignored because a failure leaves the list empty. The rows come in no fixed
    // order, as this query has no ORDER BY.
    appendRows(kSelectSql, {}, list);
    return list;
}

bool DBDingMsg::isDingMsgExist(const QString &sessionId)
{
    DBAccess db;
    return db.exec(QStringLiteral("SELECT sessionId FROM dingmsginfo WHERE sessionId = ?"), {sessionId}) && db.next();
}

// Both outputs are written only after a row was found. Mind the parameter order: the acknowledged
// list comes first here but second in updateDingAck, and since both are texts the compiler won't
// notice a swap.
bool DBDingMsg::getDingAckUserIdList(QString &ackUserIdList, QString &unAckUserIdList, const QString &sessionId)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT ackUserIdList, unAckUserIdList FROM dingmsginfo WHERE sessionId = ?"),
                 {sessionId})
        || !db.next())
        return false;
    ackUserIdList = db.text(QStringLiteral("ackUserIdList"));
    unAckUserIdList = db.text(QStringLiteral("unAckUserIdList"));
    return true;
}

// Answers yes or no despite the count in the query: 3 matching rows give true, 0 gives false. A
// failed query gives false too.
bool DBDingMsg::getUnreadDingCount(int kind)
{
    QString condition;
    QVariantList values;
    switch (kind) {
    case Received:
        condition = kReceived + QStringLiteral(" AND ") + kUnreadReplies;
        break;
    case Created:
        condition = kCreated + QStringLiteral(" AND ") + kUnreadReplies;
        values << CommonFun::getMyJid();
        break;
    case All:
        condition = kUnreadReplies;
        break;
    default:
        return false;
    }
    DBAccess db;
    // A count without GROUP BY yields one row even when nothing matches, so a missing row here
    // means a failed read.
    if (!db.exec(QStringLiteral("SELECT count(*) AS number FROM dingmsginfo WHERE ") + condition, values) || !db.next())
        return false;
    return db.integer(QStringLiteral("number")) > 0;
}

int DBDingMsg::getUnAckDingCount()
{
    DBAccess db;
    // The test is "not 1", while NotAcknowledged in getDingMsgList asks for 0. Both agree for rows
    // written through flag(), which stores 0 or 1.
    if (!db.exec(QStringLiteral("SELECT count(*) AS number FROM dingmsginfo WHERE isRecv = 1 AND isMyAckFlag <> 1"))
        || !db.next())
        return 0;
    return db.integer(QStringLiteral("number"));
}

// Conditions and values grow side by side and must keep the same order, since placeholders are
// filled by position. Kind Created with a time bound and limit 20 gives "createrJid = ? AND time <
// ?" and binds the own jid, the bound and 20.
bool DBDingMsg::getDingMsgList(int kind, const QString &timeBound, int limit, QList<DingMsgData> &list)
{
    QStringList conditions;
    QVariantList values;
    switch (kind) {
    case Received:
        conditions << kReceived;
        break;
    case Created:
        conditions << kCreated;
        values << CommonFun::getMyJid();
        break;
    case NotAcknowledged:
        conditions << kReceived << QStringLiteral("isMyAckFlag = 0");
        break;
    case CreatedWithReplies:
        conditions << kCreated << kUnreadReplies;
        values << CommonFun::getMyJid();
        break;
    default:
        break;
    }
    // The strict comparison lets a caller page back by passing the oldest time it holds, but
    // further messages with exactly that time are skipped. Other kinds ignore the bound.
    if (kind >= Received && kind <= CreatedWithReplies && !timeBound.isEmpty()) {
        conditions << QStringLiteral("time < ?");
        values << timeBound;
    }
    // Must be added last, because LIMIT is the final placeholder of the statement.
    values << limit;
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    return appendRows(kSelectSql + where + kNewestFirst + QStringLiteral(" LIMIT ?"), values, list);
}

bool DBDingMsg::getDingMsgListByCreater(int page, int pageSize, const QString &createrJid, QList<DingMsgData> &list)
{
    return appendRows(kSelectSql + QStringLiteral(" WHERE createrJid = ?") + kNewestFirst
                          + QStringLiteral(" LIMIT ? OFFSET ?"),
                      {createrJid, pageSize, pageOffset(page, pageSize)}, list);
}

// Runs two queries with the same pattern and page, one for creators and one for messages. The join
// drops creators who have no row in localfriendNew, even if their jid matches.
bool DBDingMsg::searchDingMsg(int page, int pageSize, const QString &keyword, QList<DingMsgData> &messages,
                              QList<DingSearchItem> &creators)
{
    const QString pattern = searchPattern(keyword);
    const int offset = pageOffset(page, pageSize);
    // Holds the creators back until the message query has succeeded too, so a result of false
    // leaves both of the caller's lists unchanged.
    QList<DingSearchItem> found;
    {
        DBAccess db;
        const auto creator = [&] {
            DingSearchItem item;
            item.setCount(db.integer(QStringLiteral("number")));
            item.setCreaterJid(db.text(QStringLiteral("createrJid")));
            found.append(item);
        };
        // A creator's place is that of its newest message. A creator list
        // that fails is left out; a read cut short gives none of it.
        if (db.exec(QStringLiteral("SELECT a.createrJid AS createrJid, count(*) AS number FROM dingmsginfo a "
                                   "JOIN localfriendNew b ON a.createrJid = b.jid "
                                   "WHERE b.mysetname LIKE ? ESCAPE '/' OR b.nickname LIKE ? ESCAPE '/' "
                                   "OR b.accountuid LIKE ? ESCAPE '/' OR a.createrJid LIKE ? ESCAPE '/' "
                                   "GROUP BY a.createrJid ORDER BY max(a.time) DESC LIMIT ? OFFSET ?"),
                    {pattern, pattern, pattern, pattern, pageSize, offset})
            && !db.eachRow(creator))
            return false;
    }
    if (!appendRows(kSelectSql + QStringLiteral(" WHERE msgContent LIKE ? ESCAPE '/'") + kNewestFirst
                        + QStringLiteral(" LIMIT ? OFFSET ?"),
                    {pattern, pageSize, offset}, messages))
        return false;
    // Comes last because nothing after it can fail; appendRows has already added the messages.
    creators += found;
    return true;
}

// Puts the escape character before each special one: "50%/a" becomes "50/%//a" and is returned as
// "%50/%//a%", which finds that text anywhere in a column. An empty keyword gives "%%", which
// matches every text that is not NULL.
QString DBDingMsg::searchPattern(const QString &keyword)
{
    QString escaped;
    // Twice the length is the upper limit, reached when every character needs an escape.
    escaped.reserve(keyword.size() * 2);
    for (const QChar c : keyword) {
        if (kEscaped.contains(c))
            escaped += kEscape;
        escaped += c;
    }
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}
