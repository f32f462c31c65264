/*
 * Sets up a throwaway account store in a temporary folder, opens and closes it through DBManager,
 * and lets tests inspect or damage its files. The schema and row helpers work on the connection
 * they are given, while buildFile() and rowsInFile() open a short-lived named connection of their
 * own to a path. The page helpers rely on rowsInFile() to learn the page layout, and the
 * overwriting then goes straight to the file, past SQLite.
 */
#include "tests/support/TestStore.h"

#include "core/CLogWriter.h"
#include "store/DBManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>

TestStore::TestStore(const QString &account)
    : m_account(account)
{
    // The log file lies inside m_dir, so the folder must exist first. m_context is declared after
    // m_dir and is therefore destroyed before it, which ends the log thread before the folder is
    // removed.
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("parlix.log")));
}

TestStore::~TestStore()
{
    // Runs while the context is still registered, as the members are destroyed only after this
    // body.
    close();
}

QString TestStore::dataFolder() const
{
    return m_dir.filePath(QStringLiteral("data"));
}

QString TestStore::accountFolder() const
{
    return dataFolder() + QLatin1Char('/') + m_account;
}

QString TestStore::localPath() const
{
    return accountFolder() + QStringLiteral("/localData.db");
}

QString TestStore::agentPath() const
{
    return accountFolder() + QStringLiteral("/agentData.db");
}

bool TestStore::open()
{
    // Both opens run before the results are combined, so a failure of the first does not skip the
    // second.
    const bool local = DBManager::openLocalDatabase(m_account, dataFolder(), true);
    const bool agent = DBManager::openAgentDatabase(m_account, dataFolder());
    return local && agent;
}

void TestStore::close()
{
    DBManager::closeLocalDatabase();
    DBManager::closeAgentDatabase();
}

QString TestStore::log()
{
    m_context->drainLog();
    QFile file(m_context->logWriter()->path());
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

namespace {
bool runBound(QSqlQuery &query, const QString &sql, const QVariantList &values)
{
    if (!query.prepare(sql))
        return false;
    // Values are bound by position: the first goes to the first placeholder in the statement.
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values.at(i));
    return query.exec();
}
} // namespace

bool TestStore::exec(const QSqlDatabase &database, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(database);
    return runBound(query, sql, values);
}

QVariant TestStore::scalar(const QSqlDatabase &database, const QString &sql, const QVariantList &values)
{
    QSqlQuery query(database);
    if (!runBound(query, sql, values) || !query.next())
        return QVariant();
    return query.value(0);
}

QStringList TestStore::schemaNames(const QSqlDatabase &database, const QString &type)
{
    QStringList names;
    QSqlQuery query(database);
    query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    query.bindValue(0, type);
    if (query.exec()) {
        while (query.next())
            names << query.value(QStringLiteral("name")).toString();
    }
    return names;
}

QStringList TestStore::columnNames(const QSqlDatabase &database, const QString &table)
{
    QStringList names;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        while (query.next())
            names << query.value(QStringLiteral("name")).toString();
    }
    return names;
}

QString TestStore::columnDefinitions(const QSqlDatabase &database, const QString &table)
{
    QStringList columns;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table))) {
        while (query.next()) {
            QString column = query.value(QStringLiteral("name")).toString() + QLatin1Char(' ')
                + query.value(QStringLiteral("type")).toString();
            // pk is 0 outside the key and otherwise the column's position in it, so every column
            // of a composite key gets the suffix. A simple table gives "id INTEGER PRIMARY KEY,
            // name TEXT".
            if (query.value(QStringLiteral("pk")).toInt() != 0)
                column += QStringLiteral(" PRIMARY KEY");
            columns << column;
        }
    }
    return columns.join(QStringLiteral(", "));
}

QString TestStore::indexColumns(const QSqlDatabase &database, const QString &index)
{
    // An unknown index leaves both the table and the columns empty, and the result is "()".
    const QString table = scalar(database, QStringLiteral("SELECT tbl_name FROM sqlite_master WHERE type = 'index' AND name = ?"),
                                 {index}).toString();
    QStringList columns;
    QSqlQuery query(database);
    if (query.exec(QStringLiteral("PRAGMA index_info(\"%1\")").arg(index))) {
        while (query.next())
            columns << query.value(QStringLiteral("name")).toString();
    }
    return table + QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QStringList TestStore::schemaSnapshot(const QSqlDatabase &database)
{
    QStringList rows;
    QSqlQuery query(database);
    // The fixed order makes two snapshots comparable as lists. Automatic indexes have no SQL text,
    // so their rows end with the separator.
    if (query.exec(QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"))) {
        while (query.next()) {
            rows << query.value(0).toString() + QLatin1Char('|') + query.value(1).toString() + QLatin1Char('|')
                    + query.value(2).toString() + QLatin1Char('|') + query.value(3).toString();
        }
    }
    return rows;
}

bool TestStore::buildFile(const QString &path, const QStringList &statements)
{
    static const QString kName = QStringLiteral("test_build_file");
    QDir().mkpath(QFileInfo(path).absolutePath());
    bool ok = true;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        database.setDatabaseName(path);
        ok = database.open();
        for (const QString &statement : statements) {
            // The first failure stops the run; statements executed before it are not undone here.
            if (!ok)
                break;
            QSqlQuery query(database);
            ok = query.exec(statement);
        }
        database.close();
    }
    // The inner block has already destroyed the database handle and the queries, because a
    // connection must not be in use when it is removed.
    QSqlDatabase::removeDatabase(kName);
    return ok;
}

QStringList TestStore::rowsInFile(const QString &path, const QString &sql)
{
    static const QString kName = QStringLiteral("test_rows_in_file");
    QStringList rows;
    // Opening a missing file with SQLite would create it, so its absence is checked first.
    if (!QFileInfo::exists(path))
        return rows;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kName);
        database.setDatabaseName(path);
        if (database.open()) {
            QSqlQuery query(database);
            // A query that fails has no next row, so it gives an empty list just like one that
            // finds nothing.
            query.exec(sql);
            while (query.next()) {
                QStringList columns;
                for (int i = 0; i < query.record().count(); ++i)
                    columns << query.value(i).toString();
                rows << columns.join(QLatin1Char(':'));
            }
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(kName);
    return rows;
}

QList<int> TestStore::leafPages(const QString &path, const QString &name)
{
    QList<int> pages;
    // This needs an SQLite built with the dbstat table; without it the query fails and the list is
    // empty.
    const QStringList rows = rowsInFile(
        path, QStringLiteral("SELECT pageno FROM dbstat WHERE name = '%1' AND pagetype = 'leaf' ORDER BY path").arg(name));
    for (const QString &row : rows)
        pages.append(row.toInt());
    return pages;
}

bool TestStore::overwritePages(const QString &path, const QList<int> &pages)
{
    const QStringList pageSize = rowsInFile(path, QStringLiteral("PRAGMA page_size"));
    const int size = pageSize.value(0).toInt();
    QFile file(path);
    // A missing file has given no page size, so it is refused before opening could create it.
    // ReadWrite keeps the existing content, which WriteOnly alone would truncate.
    if (size <= 0 || pages.isEmpty() || !file.open(QIODevice::ReadWrite))
        return false;
    for (const int page : pages) {
        // Pages count from 1: with 4096-byte pages, page 3 starts at byte 8192. Page 1 is refused
        // because it holds the database header. Pages overwritten before a failure stay
        // overwritten.
        if (page < 2 || !file.seek(qint64(page - 1) * size) || file.write(QByteArray(size, '\x7f')) != size)
            return false;
    }
    return true;
}

QSqlDatabase TestStore::openOtherConnection(const QString &name) const
{
    // The name must not be in use, since addDatabase() replaces an existing connection of the same
    // name.
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    database.setDatabaseName(localPath());
    database.setConnectOptions(DBManager::connectOptions());
    return database.open() ? database : QSqlDatabase();
}

void TestStore::closeConnection(QSqlDatabase &database)
{
    // The name is read first because the handle loses it when reset. Resetting the caller's handle
    // drops its hold on the connection before the removal; other copies and queries must be gone
    // by then too.
    const QString name = database.connectionName();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}
