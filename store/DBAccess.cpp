/*
 * Runs SQL on one connection with statements borrowed from its ConnectionCache, and turns each
 * outcome into a bool or an ItemResult plus m_error. Both exec() forms and execItem() go through
 * run(), which checks the connection and the damage mark, prepares, binds and executes with busy
 * retries; next() and the column readers then work on m_last. A batch is beginBatch(), its items,
 * then commitBatch() or abortBatch(), tied together by m_inTransaction. The destructor rolls back
 * an unfinished batch and hands the statements back.
 */
#include "store/DBAccess.h"

#include "store/ConnectionCache.h"
#include "store/DBManager.h"
#include "store/StoreDamage.h"

#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {

constexpr int kLogLevelError = 5;

const QString kBeginImmediate = QStringLiteral("BEGIN IMMEDIATE");

// SQLite primary result codes (the low byte of an extended code).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteConstraint = 19;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteNotADatabase = 26;

// Shared by the DBAccess objects of all threads, hence atomic.
std::atomic<int> g_busyRetryMs {DBAccess::kDefaultBusyRetryMs};
std::atomic<quint64> g_busyRetries {0};

const QString kWriteFailed = QStringLiteral("DBAccess::exec(),ERROR:写入失败.sql=");

const QLatin1String kWriteKeywords[] = {QLatin1String("INSERT"), QLatin1String("UPDATE"), QLatin1String("DELETE"),
                                        QLatin1String("REPLACE")};

// What an invalid or unopened connection reports, as QSqlQuery would.
QSqlError notOpenError()
{
    return QSqlError(QStringLiteral("Driver not loaded"), QStringLiteral("Driver not loaded"),
                     QSqlError::ConnectionError);
}

QVariant boundValue(const QVariant &value)
{
    // A null QString would be bound as NULL; store the empty text instead.
    if (value.userType() == QMetaType::QString && value.isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

} // namespace

const QString DBAccess::kErrorSeparator = QStringLiteral("，数据库错误:");
const QString DBAccess::kAsciiErrorSeparator = QStringLiteral(",数据库错误:");

DBAccess::DBAccess(Connection which)
    : m_database(which == Agent ? DBManager::agentDatabase() : DBManager::localDatabase())
{
}

DBAccess::DBAccess(const QSqlDatabase &database)
    : m_database(database)
{
}

DBAccess::~DBAccess()
{
    // An operation that returns in the middle of a batch leaves nothing of it behind.
    if (m_inTransaction)
        m_database.rollback();
    if (m_statements.isEmpty())
        return;
    ConnectionCache &cache = ConnectionCache::of(m_database);
    for (auto it = m_statements.cbegin(); it != m_statements.cend(); ++it) {
        if (it->owned)
            delete it->query;
        else
            cache.giveBack(it.key(), it->query);
    }
}

// Statements stay in m_statements until the destructor, so a text run twice is borrowed once.
// Running the same text again resets it and ends its earlier read; two reads of one text cannot be
// interleaved on one object. A text that does not prepare is not remembered, and borrow() leaves
// the reason in m_error.
QSqlQuery *DBAccess::prepared(const QString &sql)
{
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd()) {
        it->query->finish();
        return it->query;
    }
    Statement statement;
    statement.query = ConnectionCache::of(m_database).borrow(m_database, sql, m_error, statement.owned);
    if (!statement.query)
        return nullptr;
    m_statements.insert(sql, statement);
    return statement.query;
}

// The limit is checked only after a failed attempt, so there is at least one attempt even with a
// limit of 0. Time spent waiting inside an attempt counts too: with a limit of 5000, an attempt
// that returns busy after 5200 ms is not repeated. The counter counts repeats, so success at the
// third attempt adds 2.
template <typename Attempt, typename Error>
bool DBAccess::withBusyRetry(Attempt attempt, Error error)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        if (attempt())
            return true;
        if (!isBusyError(error()) || elapsed.elapsed() >= busyRetryMs())
            return false;
        ++g_busyRetries;
        QThread::msleep(kBusyRetryPauseMs);
    }
}

void DBAccess::noteFailure(const QSqlError &error, const QString &sql)
{
    if (!isCorruptError(error))
        return;
    // The first damage stays; later failures replace only m_error.
    if (!m_damage.isValid())
        m_damage = error;
    // Whichever connection meets the damage, the file is written no more;
    // a statement on the attached search index leaves it to the index,
    // which drops its file and builds it again.
    if (!StoreDamage::concernsSearchIndex(sql))
        StoreDamage::mark(m_database.databaseName(), error.text());
}

// The mark is looked up by file path, so damage met on another connection stops this one as well.
// It is copied to m_damage so that damageError() reports it even if no statement of this object
// met it.
bool DBAccess::refusedAsDamaged()
{
    const QString path = m_database.databaseName();
    if (!StoreDamage::isDamaged(path))
        return false;
    m_error = StoreDamage::damagedError(path);
    if (!m_damage.isValid())
        m_damage = m_error;
    return true;
}

bool DBAccess::run(const QString &sql, const QVariantList &values)
{
    // Cleared before anything can fail, so that after a failed statement next() and the column
    // readers cannot return rows of the one before.
    m_last = nullptr;
    m_readFailed = false;
    m_error = QSqlError();
    if (!m_database.isOpen()) {
        m_error = notOpenError();
        return false;
    }
    if (refusedAsDamaged())
        return false;
    if (isWriteStatement(sql))
        finish(); // a read still stepping would make SQLite refuse the write at once
    QSqlQuery *query = prepared(sql);
    if (!query) {
        noteFailure(m_error, sql);
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        query->bindValue(i, boundValue(values.at(i)));
    if (!withBusyRetry([query] { return query->exec(); }, [query] { return query->lastError(); })) {
        m_error = query->lastError();
        noteFailure(m_error, sql);
        return false;
    }
    m_last = query;
    return true;
}

bool DBAccess::exec(const QString &sql, const QVariantList &values)
{
    if (run(sql, values))
        return true;
    // A lost write is never silent; a refused one is the caller's result.
    if (m_database.isOpen() && isWriteStatement(sql) && !isConstraintError(m_error))
        writeError(ErrorLog {PARLIX_LOG_LOCATION, kWriteFailed, sql}, m_error.text());
    return false;
}

bool DBAccess::exec(const QString &sql, const QVariantList &values, const ErrorLog &log)
{
    if (run(sql, values))
        return true;
    writeError(log, m_error.text());
    return false;
}

// False means either the end of the rows or a failed step; readFailed() tells them apart. The flag
// also makes repeated calls after a failure keep the first error and note it once.
bool DBAccess::next()
{
    if (!m_last)
        return false;
    if (m_last->next())
        return true;
    // The end of the rows, or a step that failed: judged as a statement.
    const QSqlError error = m_last->lastError();
    if (error.type() != QSqlError::NoError && !m_readFailed) {
        m_readFailed = true;
        m_error = error;
        noteFailure(error, m_last->lastQuery());
    }
    return false;
}

// Before the first next() and after the last row there is no current row, and the result is an
// invalid QVariant; text() makes that an empty string, integer() and int64() make it 0.
QVariant DBAccess::value(const QString &column) const
{
    if (!m_last || !m_last->isValid())
        return QVariant();
    return m_last->value(column);
}

QString DBAccess::text(const QString &column) const
{
    const QVariant v = value(column);
    return v.isNull() ? QString() : v.toString();
}

int DBAccess::integer(const QString &column) const
{
    return value(column).toInt();
}

qint64 DBAccess::int64(const QString &column) const
{
    return value(column).toLongLong();
}

QSqlRecord DBAccess::record() const
{
    if (!m_last || !m_last->isValid())
        return QSqlRecord();
    return m_last->record();
}

QVariant DBAccess::value(int position) const
{
    if (!m_last || !m_last->isValid())
        return QVariant();
    return m_last->value(position);
}

int DBAccess::numRowsAffected() const
{
    return m_last ? m_last->numRowsAffected() : -1;
}

QVariant DBAccess::lastInsertId() const
{
    return m_last ? m_last->lastInsertId() : QVariant();
}

QSqlError DBAccess::lastError() const
{
    return m_error;
}

// Forgetting m_last also drops its counts: numRowsAffected() gives -1 and lastInsertId() is
// invalid afterwards, so read them before calling this or running another write.
void DBAccess::finish()
{
    for (const Statement &statement : qAsConst(m_statements))
        statement.query->finish();
    m_last = nullptr;
}

bool DBAccess::beginBatch()
{
    m_error = QSqlError();
    if (!m_database.isOpen()) {
        m_error = notOpenError();
        return false;
    }
    if (refusedAsDamaged())
        return false;
    // Without transaction support the batch still runs, but each item takes effect on its own and
    // there is nothing to roll back.
    if (!m_database.driver()->hasFeature(QSqlDriver::Transactions))
        return true;
    // The driver's commit and rollback end it as any other transaction.
    QSqlQuery begin(m_database);
    // Set only when this object opened the transaction. When the batch runs inside one that was
    // open already, it stays false, and neither abortBatch() nor commitBatch() ends that outer
    // transaction.
    m_inTransaction =
        withBusyRetry([&begin] { return begin.exec(kBeginImmediate); }, [&begin] { return begin.lastError(); });
    if (m_inTransaction)
        return true;
    m_error = begin.lastError();
    noteFailure(m_error, kBeginImmediate);
    // Still locked: the batch cannot run. Any other refusal (a transaction
    // of this connection is open already) lets the items run in it.
    return !isBusyError(m_error);
}

bool DBAccess::beginBatch(const ErrorLog &log)
{
    if (beginBatch())
        return true;
    if (m_database.isOpen())
        writeError(log, m_error.text());
    return false;
}

// Does not end the batch itself: on ItemFailed the caller must call abortBatch(), while after
// ItemRefused it may go on with the next item.
DBAccess::ItemResult DBAccess::execItem(const QString &sql, const QVariantList &values)
{
    if (run(sql, values))
        return ItemDone;
    return isConstraintError(m_error) ? ItemRefused : ItemFailed;
}

DBAccess::ItemResult DBAccess::execItem(const QString &sql, const QVariantList &values, const ErrorLog &log)
{
    const ItemResult result = execItem(sql, values);
    if (result != ItemDone)
        writeError(log, m_error.text());
    return result;
}

// Call it right after the failed item, because the logged reason is m_error and the next statement
// would clear it.
void DBAccess::abortBatch(const ErrorLog &log)
{
    const QString reason = m_error.text();
    if (m_inTransaction) {
        m_database.rollback();
        m_inTransaction = false;
    }
    writeError(log, reason);
}

bool DBAccess::commitBatch(const ErrorLog &log)
{
    if (!m_database.isOpen()) {
        writeError(log, notOpenError().text());
        return false;
    }
    // No transaction of its own to commit: the items stand as they ran, or belong to the outer
    // transaction, so only a damage mark makes this fail.
    if (!m_inTransaction)
        return !refusedAsDamaged();
    // Cleared first because every path below either commits or rolls back; the destructor must not
    // roll back again.
    m_inTransaction = false;
    finish(); // reads still stepping would hold the transaction open
    if (refusedAsDamaged()) {
        // Found damaged while the batch ran: nothing of it is committed.
        m_database.rollback();
        writeError(log, m_error.text());
        return false;
    }
    QSqlDatabase &database = m_database;
    if (withBusyRetry([&database] { return database.commit(); }, [&database] { return database.lastError(); }))
        return true;
    // Taken before the rollback, which can replace the connection's last error.
    m_error = m_database.lastError();
    noteFailure(m_error, QString());
    const QString reason = m_error.text();
    m_database.rollback();
    writeError(log, reason);
    return false;
}

// Logs a failed start even when the connection is not open, unlike beginBatch(log). With three
// rows of which the second breaks a unique key, the first and third are committed and the result
// is true; if the second fails with a full disk, the third is not tried and the first is rolled
// back.
bool DBAccess::execBatch(const QString &sql, const QList<QVariantList> &rows, const ErrorLog &log)
{
    if (!beginBatch()) {
        writeError(log, m_error.text());
        return false;
    }
    for (const QVariantList &row : rows) {
        if (execItem(sql, row) == ItemFailed) {
            abortBatch(log);
            return false;
        }
    }
    return commitBatch(log);
}

// Keeps the low byte, so an extended code falls into its primary class: 2067 (unique constraint) &
// 0xff is 19, kSqliteConstraint. An error without a numeric native code, such as that of
// notOpenError(), gives -1 and matches no class.
int DBAccess::sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

bool DBAccess::isConstraintError(const QSqlError &error)
{
    return sqliteCode(error) == kSqliteConstraint;
}

bool DBAccess::isBusyError(const QSqlError &error)
{
    return sqliteCode(error) == kSqliteBusy;
}

// Looks at the first word only, ignoring case and leading spaces. The character after the keyword
// must not be a letter or digit: " update t" matches, "REPLACEMENT" does not.
bool DBAccess::isWriteStatement(const QString &sql)
{
    const QStringRef statement = QStringRef(&sql).trimmed();
    for (const QLatin1String &keyword : kWriteKeywords) {
        if (statement.startsWith(keyword, Qt::CaseInsensitive)
            && (statement.size() == keyword.size() || !statement.at(keyword.size()).isLetterOrNumber()))
            return true;
    }
    return false;
}

quint64 DBAccess::busyRetryCount()
{
    return g_busyRetries.load();
}

int DBAccess::busyRetryMs()
{
    return g_busyRetryMs.load();
}

void DBAccess::setBusyRetryMs(int ms)
{
    // A negative limit becomes 0, which means one attempt and no repeat.
    g_busyRetryMs.store(qMax(0, ms));
}

bool DBAccess::isCorruptError(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

void DBAccess::writeError(const ErrorLog &log, const QString &errorText)
{
    CLogManger::instance()->writeLog(kLogLevelError, log.location, log.line(errorText));
}
