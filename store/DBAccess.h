#ifndef PARLIX_STORE_DBACCESS_H
#define PARLIX_STORE_DBACCESS_H

#include "core/CLogManger.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

// Statement runner of the store's data-access classes (DBMessage, DBSession,
// DBMuc, DBLastTime, ...). It carries the conventions that every one of them
// follows, so that they write only their SQL, their values and their
// messages:
//
// Connection
//   Make one DBAccess on the stack at the start of an operation. It takes a
//   copy of the connection that the context object holds
//   (DBAccess::Local: DBManager::localDatabase(), DBAccess::Agent:
//   DBManager::agentDatabase()). Before an open and after a close that copy is
//   invalid: every statement fails and the operation returns its failure
//   value. Never keep a DBAccess beyond the operation: it would keep the
//   connection in use while the manager closes it. Use it only on the thread
//   that opened the connection.
//
// Values
//   Every value is bound to a positional "?" placeholder, in order, through
//   the QVariantList of exec(). No value is ever pasted into the SQL text.
//   A null QString is bound as the empty text (so that texts never turn into
//   NULL by accident); pass QVariant() to store NULL.
//
// Prepared once
//   Each SQL text is prepared once per connection (ConnectionCache) and
//   reused by every later DBAccess on it; running it only binds and
//   executes. Statements are read forward only and reset when the DBAccess
//   ends (or finish() is called), so no read stays open between operations.
//
// Rows
//   After a successful exec() of a SELECT, next() steps to the next row and
//   text(), integer(), int64() and value() read columns of that row by name
//   (a NULL reads as "" or 0). Columns are never read by position.
//   Every step is judged like a statement: a step that fails ends the rows
//   (next() is false), sets lastError() and readFailed(), and one that meets
//   the damage of the file marks it (see "Damaged files"). A read of many
//   rows goes through eachRow(), which tells the rows all read from rows
//   cut short; an operation whose read failed returns its failure value,
//   never the rows it got so far.
//
// Failures
//   Operations report failures by their result. Those that log pass an
//   ErrorLog (made with DB_ERROR_LOG at the statement's line); a failed
//   statement then writes the store's one error line at level 5 ("ERROR"):
//     <message><key value>，数据库错误:<the statement's error text>
//   e.g. DB_ERROR_LOG("DBSession::deleteSession(),ERROR:删除区间信息失败.sessionId=", id).
//   A message without a key passes no key value.
//
// Batches
//   beginBatch() opens a transaction when the driver supports them, taking
//   the file's write lock at once (BEGIN IMMEDIATE: waiting for it is safe,
//   whereas a transaction that read first and then finds another
//   connection writing fails at once with "database is locked"); run the
//   items with execItem(), which tells a refused item (constraint violation:
//   the caller's rule for such an item applies, the batch goes on) from a failure that
//   must stop the batch (disk full, I/O error, busy, ...: call abortBatch(),
//   which rolls back and logs); end with commitBatch(), which rolls back and
//   logs when the commit fails. execBatch() does all of that for one
//   statement and a list of value rows.
//
// Writes beside other connections
//   The files have more than one connection (the event thread's and the
//   message-save worker's). A write (INSERT, UPDATE, DELETE, REPLACE) first
//   ends the reads of every other statement of this object: a connection
//   whose read is still stepping holds a shared lock, and SQLite refuses its
//   write at once, without waiting, while another connection holds the write
//   lock. Read the rows you need before writing. A write, BEGIN IMMEDIATE or
//   COMMIT that finds the file locked waits (the connections' busy timeout,
//   DBManager::busyTimeoutMs()), and one that SQLite still answers "busy" is
//   tried again every kBusyRetryPauseMs until busyRetryMs() have passed since
//   its first attempt. A write that fails for any other reason than a
//   constraint, or still finds the file locked, writes the error line of its
//   ErrorLog, or, when the operation passes none, the line
//     DBAccess::exec(),ERROR:写入失败.sql=<statement>，数据库错误:<error text>
//   (not while the connection is not open: the open reported that).
//
// Damaged files
//   A statement that meets SQLite's corrupt or not-a-database error marks
//   the file damaged (StoreDamage); from then on every statement, batch
//   and commit on any connection to that file is refused with
//   StoreDamage::damagedError(), and a batch that was running is rolled
//   back instead of committed.
class DBAccess
{
public:
    enum Connection { Local, Agent };

    // Result of one batch item.
    enum ItemResult {
        ItemDone,      // executed
        ItemRefused,   // refused by a constraint (duplicate key, ...); the batch goes on
        ItemFailed     // any other failure; the batch must stop
    };

    // What to write when a statement fails; see DB_ERROR_LOG.
    struct ErrorLog
    {
        QString location;
        QString message;
        QString key;
        QString separator = kErrorSeparator;
        // The line as it is written, with errorText after the separator.
        QString line(const QString &errorText) const { return message + key + separator + errorText; }
    };

    // "，数据库错误:" (a full-width comma first), between key and error text.
    static const QString kErrorSeparator;
    // ",数据库错误:" with an ASCII comma, used by a few messages.
    static const QString kAsciiErrorSeparator;

    explicit DBAccess(Connection which = Local);
    explicit DBAccess(const QSqlDatabase &database);
    ~DBAccess();
    DBAccess(const DBAccess &) = delete;
    DBAccess &operator=(const DBAccess &) = delete;

    const QSqlDatabase &database() const { return m_database; }

    // Prepares (once) and executes sql with values bound in order.
    bool exec(const QString &sql, const QVariantList &values = QVariantList());
    // The same; writes the error line when the statement fails.
    bool exec(const QString &sql, const QVariantList &values, const ErrorLog &log);

    // Rows of the last executed statement.
    bool next();
    // Calls row() for every row of the last executed statement; true when
    // the statement succeeded and its rows were read to their end, false
    // when it failed or a step failed (readFailed()).
    template <typename Row>
    bool eachRow(Row row)
    {
        if (!m_last)
            return false;
        while (next())
            row();
        return !m_readFailed;
    }
    // True when a step of the last executed statement failed: its rows
    // ended before their end.
    bool readFailed() const { return m_readFailed; }
    QVariant value(const QString &column) const;
    QString text(const QString &column) const;
    int integer(const QString &column) const;
    qint64 int64(const QString &column) const;
    // The current row, its columns by name (empty when there is none).
    QSqlRecord record() const;
    // A column of the current row by its position in record(); for readers
    // of many rows that look the names up once.
    QVariant value(int position) const;
    // Of the statement last executed; -1 or invalid when none succeeded.
    int numRowsAffected() const;
    QVariant lastInsertId() const;
    QSqlError lastError() const;
    // Ends the reading of every statement of this object, so that schema
    // changes on the same connection are not blocked by a pending read.
    void finish();

    // Batches. beginBatch() is false when the connection is not open or the
    // file stays locked beyond the bound (lastError() tells which).
    bool beginBatch();
    // The same; writes the error line when the file stays locked (a
    // connection that is not open fails silently, as exec() does).
    bool beginBatch(const ErrorLog &log);
    ItemResult execItem(const QString &sql, const QVariantList &values);
    ItemResult execItem(const QString &sql, const QVariantList &values, const ErrorLog &log);
    void abortBatch(const ErrorLog &log);
    bool commitBatch(const ErrorLog &log);
    // One statement per row of values in one transaction; refused rows are
    // skipped, any other failure rolls the whole batch back. True when the
    // batch was committed.
    bool execBatch(const QString &sql, const QList<QVariantList> &rows, const ErrorLog &log);

    // The first failure of this object's statements that found the file
    // damaged (isCorruptError); invalid when there was none.
    QSqlError damageError() const { return m_damage; }

    // Error classes by SQLite's own result code.
    static bool isConstraintError(const QSqlError &error);
    // Corrupt (SQLITE_CORRUPT) or not a database (SQLITE_NOTADB).
    static bool isCorruptError(const QSqlError &error);
    // Locked by another connection (SQLITE_BUSY).
    static bool isBusyError(const QSqlError &error);
    static int sqliteCode(const QSqlError &error);
    // True for INSERT, UPDATE, DELETE and REPLACE statements.
    static bool isWriteStatement(const QString &sql);

    // How long a write that finds the file locked is tried again (see above).
    static constexpr int kDefaultBusyRetryMs = 5000;
    static constexpr int kBusyRetryPauseMs = 5;
    static int busyRetryMs();
    static void setBusyRetryMs(int ms);
    // How often, since the process started, a statement found the file
    // locked and was tried again.
    static quint64 busyRetryCount();

    // Sets *ok (when given) to done and returns done: the optional success
    // report of the reads whose failure value cannot be told from a result.
    static bool report(bool *ok, bool done)
    {
        if (ok)
            *ok = done;
        return done;
    }

    // The store's error line, for failures that are not a statement of this object.
    static void writeError(const ErrorLog &log, const QString &errorText);

private:
    QSqlQuery *prepared(const QString &sql);
    // exec() without any error line.
    bool run(const QString &sql, const QVariantList &values);
    // Runs attempt again while it fails and error() is "busy", within busyRetryMs().
    template <typename Attempt, typename Error>
    static bool withBusyRetry(Attempt attempt, Error error);
    // Notes a failure that found the file damaged, and marks the file.
    void noteFailure(const QSqlError &error, const QString &sql);
    // True (error set) when the file is marked damaged: nothing more runs on it.
    bool refusedAsDamaged();

    // A statement this object uses, lent by the connection's cache (or its
    // own, when the cached one is lent out already).
    struct Statement
    {
        QSqlQuery *query = nullptr;
        bool owned = false;
    };

    QSqlDatabase m_database;
    QHash<QString, Statement> m_statements;
    QSqlQuery *m_last = nullptr;
    QSqlError m_error;
    QSqlError m_damage;
    bool m_inTransaction = false;
    bool m_readFailed = false;
};

// An ErrorLog for the statement on this line: message (a literal) and key value.
#define DB_ERROR_LOG(message, ...) \
    (DBAccess::ErrorLog {PARLIX_LOG_LOCATION, QStringLiteral(message), QString(__VA_ARGS__)})
// The same with the ASCII-comma separator.
#define DB_ERROR_LOG_ASCII(message, ...)                                                 \
    (DBAccess::ErrorLog {PARLIX_LOG_LOCATION, QStringLiteral(message), QString(__VA_ARGS__), \
                         DBAccess::kAsciiErrorSeparator})

#endif
