/*
 * Reads and writes the single "all_session" row of last_time, each call through its own DBAccess.
 * The insert and the update are separate statements without a lookup, so the caller must know
 * whether the row exists.
 */
#include "store/DBLastTime.h"

#include "store/DBAccess.h"

namespace {
const QString kAllSessionKey = QStringLiteral("all_session");
} // namespace

const QString DBLastTime::kNoLastTime = QStringLiteral("-1");

QString DBLastTime::getLastTime()
{
    DBAccess db;
    // The order of the two calls matters: next() moves to the row that text() reads below, and
    // runs after a successful exec.
    if (!db.exec(QStringLiteral("SELECT lastTime FROM last_time WHERE sessionId = ?"), {kAllSessionKey}) || !db.next())
        return kNoLastTime;
    const QString lastTime = db.text(QStringLiteral("lastTime"));
    return lastTime.isEmpty() ? kNoLastTime : lastTime;
}

void DBLastTime::saveLastTime(const QString &strLastTime)
{
    DBAccess db;
    db.exec(QStringLiteral("INSERT INTO last_time(sessionId, lastTime) VALUES(?, ?)"), {kAllSessionKey, strLastTime},
            DB_ERROR_LOG("DBLastTime::saveLastTime(),ERROR:保存最后一次时间失败.strLastTime=", strLastTime));
}

void DBLastTime::updateLastTime(const QString &strLastTime)
{
    DBAccess db;
    db.exec(QStringLiteral("UPDATE last_time SET lastTime = ? WHERE sessionId = ?"), {strLastTime, kAllSessionKey},
            DB_ERROR_LOG("DBLastTime::updateLastTime(),ERROR:更新时间信息失败.strLastTime=", strLastTime));
}
