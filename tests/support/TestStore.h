#ifndef PARLIX_TESTS_TESTSTORE_H
#define PARLIX_TESTS_TESTSTORE_H

#include "tests/support/TestContext.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

#include <memory>

// A store as the host sets it up: a context object (TestContext) and a
// temporary data folder in which the account's two database files are
// opened through DBManager. Store tests write, close(), open() again and
// check. The inspection helpers read a connection's schema and rows.
class TestStore
{
public:
    explicit TestStore(const QString &account = QStringLiteral("alice"));
    ~TestStore(); // closes both databases

    bool isValid() const { return m_dir.isValid(); }
    TestContext &context() { return *m_context; }
    QString account() const { return m_account; }
    QString dataFolder() const;     // <temp>/data
    QString accountFolder() const;  // <temp>/data/<account>
    QString localPath() const;      // .../localData.db
    QString agentPath() const;      // .../agentData.db

    // Opens both files with their full schema; false when either fails.
    bool open();
    void close();
    // The log file's text once the queue has written it.
    QString log();

    // Runs one statement on a connection with values bound; false on failure.
    static bool exec(const QSqlDatabase &database, const QString &sql, const QVariantList &values = QVariantList());
    // First column of the first row, or an invalid QVariant.
    static QVariant scalar(const QSqlDatabase &database, const QString &sql, const QVariantList &values = QVariantList());
    // Names of type "table" or "index" in sqlite_master, sorted; automatic
    // indexes of keys left out.
    static QStringList schemaNames(const QSqlDatabase &database, const QString &type);
    static QStringList columnNames(const QSqlDatabase &database, const QString &table);
    // "name TYPE" per column in order, "PRIMARY KEY" appended to the key column.
    static QString columnDefinitions(const QSqlDatabase &database, const QString &table);
    // "table(col, col)" of an index.
    static QString indexColumns(const QSqlDatabase &database, const QString &index);
    // Every row of sqlite_master as text, for before/after comparisons.
    static QStringList schemaSnapshot(const QSqlDatabase &database);

    // A connection of its own to localData.db named name, as another part of
    // the host would open it; invalid when it does not open. closeConnection
    // closes and removes it.
    QSqlDatabase openOtherConnection(const QString &name) const;
    static void closeConnection(QSqlDatabase &database);

    // Builds a database file with the given statements on a connection of its
    // own (for files of older layouts and damaged files).
    static bool buildFile(const QString &path, const QStringList &statements);
    // The rows a query gives on a connection of its own to the file at path,
    // each row's columns joined by ':'; empty when the file is missing.
    static QStringList rowsInFile(const QString &path, const QString &sql);
    // The leaf pages of the table or index name in the file at path, in key
    // order (SQLite's dbstat).
    static QList<int> leafPages(const QString &path, const QString &name);
    // Overwrites those pages of the file with bytes that are no b-tree page.
    static bool overwritePages(const QString &path, const QList<int> &pages);

private:
    QString m_account;
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

#endif
