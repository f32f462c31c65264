#include "store/ConnectionCache.h"

#include <QSqlQuery>

#include <map>

namespace {

using Caches = std::map<QString, std::unique_ptr<ConnectionCache>>;

// One registry per thread: a connection is used only on its own thread.
Caches &threadCaches()
{
    thread_local Caches caches;
    return caches;
}

// The cache holds no copy of the connection (that would keep it in use when
// its manager removes it); a statement holds only the driver.
QSqlQuery *preparedQuery(const QSqlDatabase &database, const QString &sql, QSqlError &error)
{
    auto *query = new QSqlQuery(database);
    query->setForwardOnly(true); // rows are read once; nothing is kept behind the cursor
    if (query->prepare(sql))
        return query;
    error = query->lastError();
    delete query;
    return nullptr;
}

} // namespace

ConnectionCache::ConnectionCache(QSqlDriver *driver)
    : m_driver(driver)
{
}

ConnectionCache::~ConnectionCache()
{
    for (const Entry &entry : qAsConst(m_statements))
        delete entry.query;
}

ConnectionCache &ConnectionCache::of(const QSqlDatabase &database)
{
    Caches &caches = threadCaches();
    const QString name = database.connectionName();
    auto it = caches.find(name);
    if (it != caches.end() && it->second->m_driver == database.driver())
        return *it->second;
    // First use, or the name now stands for a connection registered anew.
    std::unique_ptr<ConnectionCache> cache(new ConnectionCache(database.driver()));
    ConnectionCache &result = *cache;
    caches[name] = std::move(cache);
    return result;
}

void ConnectionCache::release(const QString &connectionName)
{
    threadCaches().erase(connectionName);
}

QSqlQuery *ConnectionCache::borrow(const QSqlDatabase &database, const QString &sql, QSqlError &error,
                                   bool &owned)
{
    owned = false;
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        if (!it->lent) {
            it->lent = true;
            it->query->finish();
            return it->query;
        }
        owned = true;
        return preparedQuery(database, sql, error);
    }
    QSqlQuery *query = preparedQuery(database, sql, error);
    if (!query)
        return nullptr;
    if (m_statements.size() >= kMaxStatements) {
        for (auto entry = m_statements.begin(); entry != m_statements.end();) {
            if (entry->lent) {
                ++entry;
                continue;
            }
            delete entry->query;
            entry = m_statements.erase(entry);
        }
    }
    m_statements.insert(sql, Entry {query, true});
    return query;
}

void ConnectionCache::giveBack(const QString &sql, QSqlQuery *query)
{
    query->finish();
    auto it = m_statements.find(sql);
    if (it != m_statements.end() && it->query == query)
        it->lent = false;
}
