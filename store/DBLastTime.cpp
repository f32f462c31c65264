#include "store/DBLastTime.h"

#include "store/DBAccess.h"

namespace {
const QString kAllSessionKey = QStringLiteral("all_session");
} // namespace

void DBLastTime::saveLastTime(const QString &strLastTime)
{
    DBAccess db;
    db.exec(QStringLiteral("INSERT INTO last_time(sessionId, lastTime) VALUES(?, ?)"), {kAllSessionKey, strLastTime},
            DB_ERROR_LOG("DBLastTime::saveLastTime(),ERROR:保存最后一次时间失败.strLastTime=", strLastTime));
}
