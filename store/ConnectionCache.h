#ifndef PARLIX_STORE_CONNECTIONCACHE_H
#define PARLIX_STORE_CONNECTIONCACHE_H

#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QString>

#include <memory>

class QSqlQuery;

// What the store keeps for one open connection between its operations: the
// statements prepared on it (each text prepared once and reused by every
// later operation), and the continuation keys of the paged reads.
//
// A connection belongs to one thread, and so does its cache: of() finds the
// cache of the calling thread. The manager of a connection calls release()
// on that thread before it closes the connection; a cache whose connection
// was closed and registered anew (another driver object) starts empty.
//
// Statements are lent out: borrow() hands a statement reset and ready to
// bind; giveBack() resets it again, so that no read stays open between two
// operations (an open read holds a lock that makes the commits of other
// connections to the file wait). A statement lent out already (an operation
// that runs inside another, through the event loop) is not shared: the
// second caller gets a statement of its own, prepared for it alone.
class ConnectionCache
{
public:
    // The most statements kept per connection; texts built with varying
    // parts must not make it grow without bound.
    static constexpr int kMaxStatements = 256;

    ~ConnectionCache();
    ConnectionCache(const ConnectionCache &) = delete;
    ConnectionCache &operator=(const ConnectionCache &) = delete;

    // The calling thread's cache of the open connection; created on first use.
    static ConnectionCache &of(const QSqlDatabase &database);
    // Drops the calling thread's cache of the named connection with its statements.
    static void release(const QString &connectionName);

    // A reset, forward-only statement prepared for sql, or nullptr (error
    // set) when it does not prepare. owned is true when the statement is
    // the caller's alone (delete it instead of giving it back).
    QSqlQuery *borrow(const QSqlDatabase &database, const QString &sql, QSqlError &error, bool &owned);
    void giveBack(const QString &sql, QSqlQuery *query);

    // Continuation keys of paged reads: name -> (row offset -> key), valid
    // while stamp (the connection's data version and change count) is the
    // one they were taken at.
    struct PageKeys
    {
        QString stamp;
        QHash<QString, QHash<int, qint64>> keys;
    };
    PageKeys &pageKeys() { return m_pageKeys; }

    // Whether the keyword-search index file is attached to the connection.
    bool searchIndexAttached() const { return m_searchIndexAttached; }
    void setSearchIndexAttached(bool attached) { m_searchIndexAttached = attached; }

    int statementCount() const { return m_statements.size(); }

private:
    explicit ConnectionCache(QSqlDriver *driver);

    struct Entry
    {
        QSqlQuery *query = nullptr;
        bool lent = false;
    };

    QPointer<QSqlDriver> m_driver;
    QHash<QString, Entry> m_statements;
    PageKeys m_pageKeys;
    bool m_searchIndexAttached = false;

    friend struct std::default_delete<ConnectionCache>;
};

#endif
