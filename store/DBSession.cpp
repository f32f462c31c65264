/*
 * Moves MessageSessionData records in and out of message_session, with a DBAccess created in each
 * call and nothing cached between calls. The column tables below drive the full-row statements:
 * their SQL takes its names from kValueColumns, and storedValues and readRow walk the same tables
 * to convert each field. Writes bind by position, so valueColumns and storedValues must list the
 * columns in the same order. The session id stands outside that list: first in an INSERT, last in
 * an UPDATE.
 */
#include "store/DBSession.h"

#include "store/DBAccess.h"
#include "store/DBValueList.h"

#include <QStringList>

namespace {

using RangeField = QList<SeqRange> MessageSessionData::*;
using SeqField = qint64 MessageSessionData::*;

// Pairs a column name with a pointer to the member that holds its value, so one loop can write or
// read a whole group of columns.
struct RangeColumn
{
    const char *column;
    RangeField field;
};

struct SeqColumn
{
    const char *column;
    SeqField field;
};

// The value columns in the order they are bound: the six region columns,
// the four sequence columns, then recall, noticeid and noticestatus.
const RangeColumn kRegionColumns[] = {
    {"localDelete", &MessageSessionData::localDelete},
    {"serverDelete", &MessageSessionData::serverDelete},
    {"localRead", &MessageSessionData::localRead},
    {"serverRead", &MessageSessionData::serverRead},
    {"localReadStatus", &MessageSessionData::localReadStatus},
    {"serverReadStatus", &MessageSessionData::serverReadStatus},
};
const SeqColumn kSeqColumns[] = {
    {"archSeq", &MessageSessionData::archSeq},
    {"startSeq", &MessageSessionData::startSeq},
    {"endSeq", &MessageSessionData::endSeq},
    {"maxSeq", &MessageSessionData::maxSeq},
};
const RangeColumn kRecallColumn = {"recall", &MessageSessionData::recall};
const char *const kNoticeIdColumn = "noticeid";
const char *const kNoticeStatusColumn = "noticestatus";

QStringList valueColumns()
{
    QStringList columns;
    for (const RangeColumn &c : kRegionColumns)
        columns << QLatin1String(c.column);
    for (const SeqColumn &c : kSeqColumns)
        columns << QLatin1String(c.column);
    columns << QLatin1String(kRecallColumn.column) << QLatin1String(kNoticeIdColumn)
            << QLatin1String(kNoticeStatusColumn);
    return columns;
}

// Built once at start-up; its 6 + 4 + 3 = 13 names fix both the placeholder count and the binding
// order of the writes.
const QStringList kValueColumns = valueColumns();

// The condition is appended as it is, so it must be empty or begin with a space, as " WHERE
// sessionId = ?" does.
QString selectSql(const QString &condition)
{
    return QStringLiteral("SELECT sessionId, ") + kValueColumns.join(QStringLiteral(", "))
           + QStringLiteral(" FROM message_session") + condition;
}

// The extra placeholder is for the session id: 13 + 1 = 14, matching the values saveSession binds.
QString insertSql()
{
    return QStringLiteral("INSERT INTO message_session(sessionId, ") + kValueColumns.join(QStringLiteral(", "))
           + QStringLiteral(") VALUES(") + DBValueList::placeholders(kValueColumns.size() + 1) + QStringLiteral(")");
}

// The separator carries the placeholders: columns a and b join to "a = ?, b", and the last piece
// completes "b = ?" before the WHERE.
QString updateSql()
{
    return QStringLiteral("UPDATE message_session SET ") + kValueColumns.join(QStringLiteral(" = ?, "))
           + QStringLiteral(" = ? WHERE sessionId = ?");
}

// The thirteen value columns as they are stored, in kValueColumns order.
QVariantList storedValues(const MessageSessionData &session)
{
    QVariantList values;
    for (const RangeColumn &c : kRegionColumns)
        values << seqRegionsToString(session.*c.field);
    for (const SeqColumn &c : kSeqColumns)
        values << QString::number(session.*c.field);
    // Recall follows the sequences here because binding goes by position; readRow may take it
    // earlier since it reads by name.
    values << seqRegionsToString(session.*kRecallColumn.field) << session.noticeid
           << QString(session.noticestatus ? QStringLiteral("1") : QStringLiteral("0"));
    return values;
}

// Text that is no decimal number, or is too large for 64 bits, reads as 0: "42" gives 42, the
// empty text gives 0.
qint64 readSeq(const QString &text)
{
    bool ok = false;
    const qint64 seq = text.toLongLong(&ok, 10);
    return ok ? seq : 0;
}

// The current row into a fresh record; the caller sets the session id.
MessageSessionData readRow(const DBAccess &db)
{
    MessageSessionData session;
    for (const RangeColumn &c : kRegionColumns)
        session.*c.field = parseSeqRegions(db.text(QLatin1String(c.column)));
    session.*kRecallColumn.field = parseSeqRegions(db.text(QLatin1String(kRecallColumn.column)));
    for (const SeqColumn &c : kSeqColumns)
        session.*c.field = readSeq(db.text(QLatin1String(c.column)));
    session.noticeid = db.text(QLatin1String(kNoticeIdColumn));
    session.noticestatus = db.integer(QLatin1String(kNoticeStatusColumn)) == 1;
    return session;
}

} // namespace

QList<MessageSessionData> DBSession::getAllSessions(bool *ok)
{
    QList<MessageSessionData> sessions;
    DBAccess db;
    const auto session = [&] {
        MessageSessionData row = readRow(db);
        row.sessionId = db.text(QStringLiteral("sessionId"));
        sessions.append(row);
    };
    // A read that breaks off partway counts as failed, and the rows gathered so far are dropped,
    // so a caller never gets a partial list.
    if (!DBAccess::report(ok, db.exec(selectSql(QString())) && db.eachRow(session)))
        return QList<MessageSessionData>();
    return sessions;
}

MessageSessionData DBSession::getSession(const QString &sessionId)
{
    DBAccess db;
    // A failed statement and a missing row give the same default record.
    if (!db.exec(selectSql(QStringLiteral(" WHERE sessionId = ?")), {sessionId}) || !db.next())
        return MessageSessionData();
    MessageSessionData session = readRow(db);
    session.sessionId = sessionId;
    return session;
}

bool DBSession::isSessionExist(const QString &sessionId)
{
    if (sessionId.isEmpty())
        return false;
    DBAccess db;
    return db.exec(QStringLiteral("SELECT sessionId FROM message_session WHERE sessionId = ?"), {sessionId})
           && db.next();
}

void DBSession::saveSession(const MessageSessionData &session)
{
    QVariantList values {session.sessionId};
    // Appends the thirteen values one by one behind the id, in line with the column list of
    // insertSql.
    values << storedValues(session);
    DBAccess db;
    db.exec(insertSql(), values,
            DB_ERROR_LOG("DBSession::saveSession(),ERROR:保存消息区间失败.sessionId=", session.sessionId));
}

void DBSession::updateSession(const MessageSessionData &session)
{
    QVariantList values = storedValues(session);
    // The id goes last because its placeholder is in the WHERE clause, after all the assignments.
    values << session.sessionId;
    DBAccess db;
    db.exec(updateSql(), values,
            DB_ERROR_LOG("DBSession::updateSession(),ERROR:更新消息区间失败.sessionId=", session.sessionId));
}

void DBSession::deleteSession(const QString &sessionId)
{
    DBAccess db;
    db.exec(QStringLiteral("DELETE FROM message_session WHERE sessionId = ?"), {sessionId},
            DB_ERROR_LOG("DBSession::deleteSession(),ERROR:删除区间信息失败.sessionId=", sessionId));
}
