#include "store/StoreDamage.h"

#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/MessageSearchIndex.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

// SQLite's result code for a damaged file (SQLITE_CORRUPT).
const QString kCorruptCode = QStringLiteral("11");
const QString kRefused = QStringLiteral("file damaged, not written");

struct Marks
{
    QMutex mutex;
    QHash<QString, QString> lines;   // path -> the line written
    QHash<QString, QString> reasons; // path -> what found it damaged
};

// Never destroyed: statements may run up to the end of the process.
Marks &marks()
{
    static Marks *instance = new Marks;
    return *instance;
}

// Set once any file is marked, so that the statements of a sound store do
// not take the lock.
std::atomic<bool> g_anyMarked {false};

DBAccess::ErrorLog logFor(const QString &path)
{
    if (QFileInfo(path).fileName() == DBManager::kAgentFileName)
        return DB_ERROR_LOG("DBManager::openAgentDatabase(),ERROR:数据库文件已损坏,未打开.file=", path);
    return DB_ERROR_LOG("DBManager::openLocalDatabase(),ERROR:数据库文件已损坏,未打开.file=", path);
}

} // namespace

void StoreDamage::mark(const QString &path, const QString &reason)
{
    if (path.isEmpty())
        return;
    const DBAccess::ErrorLog log = logFor(path);
    const QString line = log.message + log.key + log.separator + reason;
    {
        Marks &all = marks();
        QMutexLocker lock(&all.mutex);
        if (all.lines.contains(path))
            return;
        all.lines.insert(path, line);
        all.reasons.insert(path, reason);
        g_anyMarked.store(true);
    }
    DBAccess::writeError(log, reason);
}

bool StoreDamage::isDamaged(const QString &path)
{
    if (!g_anyMarked.load(std::memory_order_relaxed) || path.isEmpty())
        return false;
    Marks &all = marks();
    QMutexLocker lock(&all.mutex);
    return all.lines.contains(path);
}

QString StoreDamage::line(const QString &path)
{
    if (!g_anyMarked.load(std::memory_order_relaxed))
        return QString();
    Marks &all = marks();
    QMutexLocker lock(&all.mutex);
    return all.lines.value(path);
}

bool StoreDamage::concernsSearchIndex(const QString &sql)
{
    return sql.contains(MessageSearchIndex::kSchemaName);
}

QSqlError StoreDamage::damagedError(const QString &path)
{
    QString reason;
    {
        Marks &all = marks();
        QMutexLocker lock(&all.mutex);
        reason = all.reasons.value(path);
    }
    return QSqlError(kRefused, reason, QSqlError::StatementError, kCorruptCode);
}
