#ifndef PARLIX_STORE_DBSCHEMA_H
#define PARLIX_STORE_DBSCHEMA_H

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

class DBAccess;

// The layout of both database files as data: one list of table creators per
// file, in the order they run, and the probes and the rule that bring a file
// up to that layout. A creator creates its table with the full column list
// when the file lacks it, and otherwise appends the columns that newer
// clients added, one by one, when the table's stored definition does not
// mention them. Columns are only ever added; statement failures are skipped
// silently and nothing is logged.
//
// A whole file's layout is applied in one transaction and the file is
// stamped (PRAGMA user_version) at its first such open: kLayoutOwn when its
// tables are of this layout (a new file, or every table there has every
// column of its creation list), kLayoutOlder when an older client made it.
// In a file of this layout, every open also adds what a table's creation
// makes and the file lacks (its indexes, the companion made with it); a
// file of an older client keeps the rules of its migrations.
class DBSchema
{
public:
    // An index named table name + suffix on the parenthesised columns.
    struct Index
    {
        QString suffix;
        QString columns;
    };

    // One migration step: the column definition to add when the column is
    // missing, then indexes to drop and to create right after the add.
    struct ColumnAdd
    {
        QString definition;
        QStringList dropIndexes;      // suffixes
        QList<Index> createIndexes;
    };

    enum IndexRule {
        IndexesWhenCreated,   // indexes follow only a successful creation
        IndexesAfterCreation  // indexes follow the creation whatever its result
    };

    enum CompanionRule {
        NoCompanion,
        CompanionOnCreation,  // created right after the table's creation, unprobed
        CompanionWhenMissing  // in both cases: created when the file lacks it
    };

    struct Table
    {
        QString creator;              // the creator's name, for diagnostics and tests
        QString name;
        QString columns;              // "(...)" of the creation statement
        QList<ColumnAdd> migrations;  // when the table is present, in order
        QList<Index> indexes;         // after the creation, by indexRule
        IndexRule indexRule = IndexesWhenCreated;
        QStringList dropWhenPresent;  // index suffixes dropped when present (migration only)
        QList<Index> ensureWhenPresent; // created when missing (migration only)
        QList<Index> ensureAlways;    // created when missing, in both cases
        QString companion;            // a second table the creator looks after
        QString companionColumns;
        CompanionRule companionRule = NoCompanion;
        bool seedLastTime = false;    // writes the "all_session" row after the creation
    };

    // The layout stamp of a file.
    static constexpr int kLayoutUnstamped = 0;
    static constexpr int kLayoutOwn = 1;
    static constexpr int kLayoutOlder = 2;

    DBSchema() = delete;

    static const QList<Table> &localTables();
    static const QList<Table> &agentTables();
    static const QStringList &legacyTables();
    // The creator of loginInfo (run alone by the open without the full schema).
    static const Table &loginInfoTable();

    // Runs creators on an open connection, all in one transaction. Returns
    // the first failure that found the file damaged
    // (DBAccess::isCorruptError; nothing is committed then); invalid when none.
    // wholeFile: tables are the file's whole list (stamp and completion).
    static QSqlError apply(const QSqlDatabase &database, const QList<Table> &tables, bool wholeFile = true);
    // complete: the file is of this layout; what the table's creation makes
    // is added when missing.
    static void apply(DBAccess &access, const Table &table, bool complete = false);

    // Probes, with the names bound as values.
    static bool tableExists(DBAccess &access, const QString &table);
    static bool columnExists(DBAccess &access, const QString &table, const QString &column);
    static bool indexExists(DBAccess &access, const QString &table, const QString &suffix);

    static QString createTableStatement(const QString &table, const QString &columns);
    // With ifMissing the statement does nothing when the index exists.
    static QString createIndexStatement(const QString &table, const Index &index, bool ifMissing = false);
};

#endif
