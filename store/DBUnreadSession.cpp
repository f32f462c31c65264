#include "store/DBUnreadSession.h"

#include "store/DBAccess.h"

namespace {
const QString kInsertSql = QStringLiteral("INSERT INTO message_unread_session(sessionId) VALUES(?)");
} // namespace

QList<QString> DBUnreadSession::getUnreadSessions(bool *ok)
{
    QList<QString> ids;
    DBAccess db;
    if (!DBAccess::report(ok, db.exec(QStringLiteral("SELECT sessionId FROM message_unread_session"))
                                  && db.eachRow([&] { ids.append(db.text(QStringLiteral("sessionId"))); })))
        return QList<QString>();
    return ids;
}

void DBUnreadSession::saveUnreadSession(const QString &sessionId)
{
    DBAccess db;
    db.exec(kInsertSql, {sessionId},
            DB_ERROR_LOG("DBUnreadSession::saveUnreadSession(),ERROR:保存消息区间失败.sessionId=", sessionId));
}

void DBUnreadSession::saveUnreadSessions(const QList<QString> &sessionIds)
{
    QList<QVariantList> rows;
    rows.reserve(sessionIds.size());
    for (const QString &id : sessionIds)
        rows.append(QVariantList {id});
    DBAccess db;
    db.execBatch(kInsertSql, rows,
                 DB_ERROR_LOG("DBUnreadSession::saveUnreadSessions(),ERROR:批量保存未读会话失败."));
}

void DBUnreadSession::deleteUnreadSession(const QString &sessionId)
{
    DBAccess db;
    db.exec(QStringLiteral("DELETE FROM message_unread_session WHERE sessionId = ?"), {sessionId},
            DB_ERROR_LOG("DBUnreadSession::deleteUnreadSession(),ERROR:删除区间信息失败.sessionId=", sessionId));
}

void DBUnreadSession::clearUnreadSession()
{
    DBAccess db;
    db.exec(QStringLiteral("DELETE FROM message_unread_session"), {},
            DB_ERROR_LOG_ASCII("DBUnreadSession::clearUnreadSession(),ERROR:清除区间信息失败."));
}
