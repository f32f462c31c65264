#ifndef PARLIX_STORE_DBMANAGER_H
#define PARLIX_STORE_DBMANAGER_H

#include <QSqlDatabase>
#include <QString>

// The database manager: opens and closes the account's two files,
// "localData.db" (connection "TavrinIM") and "agentData.db" (connection
// "TavrinIMAgent"), hands the open connection to the context object and from
// there to every data-access class, probes a file for damage, looks for a
// file of the older layout and brings the schema of both files up to date
// (the table definitions are in DBSchema).
//
// All operations are static and run on the calling thread; a connection
// belongs to the thread that opened it. Nothing here throws.
//
// An open reads nothing of the file beyond what its schema step needs,
// whatever the file's size and however the session before ended (with the
// close, or killed, crashed, cut off by a power loss: SQLite rolls back the
// journal such an end leaves at its first read). A damaged file is found
// where a statement of any connection meets it (StoreDamage marks it: never
// written again in this process, its line written once); the open counts a
// file as not open when it is marked or when the schema step meets the
// damage. The whole-file probe (checkLocalDatabaseIntegrity) runs only for
// whoever calls it. A file or folder that cannot be written is not opened
// either. The connection then stays
// registered but not open (every statement fails), the file is left as it
// is, and the open writes the store's error line naming the file
// (lastOpenError()). Other failing schema statements stay silent. The
// schema step runs in one transaction.
class DBManager
{
public:
    static const QString kLocalConnectionName;   // "TavrinIM"
    static const QString kAgentConnectionName;   // "TavrinIMAgent"
    static const QString kProbeConnectionName;   // "my_sql_db"
    static const QString kLocalFileName;         // "localData.db"
    static const QString kAgentFileName;         // "agentData.db"
    static const QString kLegacyFileName;        // "data.db"
    // Options of every connection to the files: an explicit busy timeout, so
    // that a connection of another thread (the message-save worker) waits
    // for a write in progress instead of failing at once.
    static constexpr int kDefaultBusyTimeoutMs = 5000;
    // The busy timeout of the connections opened from now on (tests shorten
    // it), and the options that carry it.
    static int busyTimeoutMs();
    static void setBusyTimeoutMs(int ms);
    static QString connectOptions();

    DBManager() = default;

    // Copies of the connections the context holds; invalid when it holds none.
    static QSqlDatabase localDatabase();
    static QSqlDatabase agentDatabase();

    // Opens dataFolder/account/localData.db (dataFolder empty: the product's
    // files folder). With fullSchema the folder and file are created when
    // missing and every table is created or migrated; without it they must
    // exist and only loginInfo is ensured. False when the file did not open;
    // the context then points to the registered, unopened connection. A
    // local file open already is closed first as closeLocalDatabase does.
    static bool openLocalDatabase(const QString &account, const QString &dataFolder, bool fullSchema);
    // Opens dataFolder/account/agentData.db, always with its full schema.
    static bool openAgentDatabase(const QString &account, const QString &dataFolder);
    static void closeLocalDatabase();
    static void closeAgentDatabase();
    // Counts the closes of localData.db (an account signing out): what is
    // posted under one count belongs to the account whose file was open
    // then, or is opened next. Read on any thread.
    static quint64 localDatabaseEpoch();

    // The error line of the last open that refused its file (damaged, or
    // not writable); empty once an open succeeded or failed for another reason.
    static QString lastOpenError();

    // False when localData.db in folder is found damaged, true otherwise.
    static bool checkLocalDatabaseIntegrity(const QString &folder, bool quickCheckOnly);
    // True when folder holds data.db but no localData.db.
    static bool hasOnlyLegacyDatabase(const QString &folder);

    // True when the account text is usable as one folder name below the data
    // folder: not empty, not "." or "..", no "/", "\", ":" or NUL.
    static bool isValidAccountFolderName(const QString &account);

    // Schema probes on the open connections (values bound).
    static bool isTableExist(const QString &table);
    static bool isColumnExist(const QString &table, const QString &column);
    static bool isIndexExist(const QString &table, const QString &suffix);
    static bool isAgentTableExist(const QString &table);
    static bool isAgentColumnExist(const QString &table, const QString &column);
    static bool isAgentIndexExist(const QString &table, const QString &suffix);

    // Creates or migrates every table of the file, in the fixed order.
    static void createLocalTables();
    static void createAgentTables();
    // Ensures loginInfo alone (the open without the full schema).
    static void createLoginInfoTable();
    // Drops the tables of the older layout that are still there.
    static void dropLegacyTables();
    // Replaces every occurrence of from by to in column of every row of table.
    // table and column are names the program supplies; from and to are bound.
    static bool replaceColumnText(const QSqlDatabase &database, const QString &table, const QString &column,
                                  const QString &from, const QString &to);
};

// Quoting of literal texts. Neither is used for values in this store (every
// value is bound); kept for the few callers that build SQL from names the
// program itself supplies.
// sqlQuoteStripped: deletes every single quote and wraps the rest in quotes.
QString sqlQuoteStripped(const QString &value);
// sqlQuote: wraps the text in single quotes and changes nothing else.
QString sqlQuote(const QString &value);

#endif
