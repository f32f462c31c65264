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

// True when the file is marked; reason (if given) then says what found
// it damaged.
bool marked(const QString &path, QString *reason = nullptr)
{
    if (!g_anyMarked.load(std::memory_order_relaxed) || path.isEmpty())
        return false;
    Marks &all = marks();
    QMutexLocker lock(&all.mutex);
    const auto it = all.reasons.constFind(path);
    if (it == all.reasons.constEnd())
        return false;
    if (reason)
        *reason = it.value();
    return true;
}

} // namespace

void StoreDamage::mark(const QString &path, const QString &reason)
{
    if (path.isEmpty())
        return;
    {
        Marks &all = marks();
        QMutexLocker lock(&all.mutex);
        if (all.reasons.contains(path))
            return;
        all.reasons.insert(path, reason);
        g_anyMarked.store(true);
    }
    DBAccess::writeError(logFor(path), reason);
}

bool StoreDamage::isDamaged(const QString &path)
{
    return marked(path);
}

QString StoreDamage::line(const QString &path)
{
    QString reason;
    return marked(path, &reason) ? logFor(path).line(reason) : QString();
}

bool StoreDamage::concernsSearchIndex(const QString &sql)
{
    return sql.contains(MessageSearchIndex::kSchemaName);
}

QSqlError StoreDamage::damagedError(const QString &path)
{
    QString reason;
    marked(path, &reason);
    return QSqlError(kRefused, reason, QSqlError::StatementError, kCorruptCode);
}
