#include "store/DBManager.h"

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/DBSchema.h"
#include "store/MessageSearchIndex.h"
#include "store/ThreadManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
const QString kProbeRowId = QStringLiteral("checkid");
const QString kQuickCheckOk = QStringLiteral("ok");

// What differs between the two files.
struct DatabaseSlot
{
    QString connectionName;
    QString fileName;
    QString pragma;
    QSqlDatabase *(CommonData::*get)() const;
    void (CommonData::*set)(QSqlDatabase *);
    QSqlDatabase connection; // the manager's connection object for the life of the process
};

struct Slots
{
    DatabaseSlot local {DBManager::kLocalConnectionName, DBManager::kLocalFileName,
                        QStringLiteral("PRAGMA synchronous = OFF"), &CommonData::getLocalDatabase,
                        &CommonData::setLocalDatabase, QSqlDatabase()};
    DatabaseSlot agent {DBManager::kAgentConnectionName, DBManager::kAgentFileName,
                        QStringLiteral("PRAGMA synchronous = NORMAL"), &CommonData::getAgentDatabase,
                        &CommonData::setAgentDatabase, QSqlDatabase()};
};

// Never destroyed: the objects must outlive every use, up to the driver's
// own cleanup when the process ends.
Slots &connectionSlots()
{
    static Slots *slotsInstance = new Slots;
    return *slotsInstance;
}

QSqlDatabase contextDatabase(const DatabaseSlot &slot)
{
    CommonData *context = CommonFun::getCommonData();
    QSqlDatabase *database = context ? (context->*slot.get)() : nullptr;
    return database ? *database : QSqlDatabase();
}

void closeSlot(DatabaseSlot &slot)
{
    CommonData *context = CommonFun::getCommonData();
    const bool held = context && (context->*slot.get)();
    if (!held && !slot.connection.isValid())
        return;
    ConnectionCache::release(slot.connectionName);
    slot.connection.close();
    slot.connection = QSqlDatabase(); // release our object first, so the connection is no longer in use
    QSqlDatabase::removeDatabase(slot.connectionName);
    if (context)
        (context->*slot.set)(nullptr);
}

// Registers a fresh connection for the slot and hands it to the context.
void registerSlot(DatabaseSlot &slot, CommonData *context)
{
    if (slot.connection.isOpen())
        closeSlot(slot);
    if (QSqlDatabase::contains(slot.connectionName)) {
        ConnectionCache::release(slot.connectionName);
        slot.connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(slot.connectionName);
    }
    slot.connection = QSqlDatabase::addDatabase(kDriver, slot.connectionName);
    slot.connection.setConnectOptions(DBManager::kConnectOptions);
    (context->*slot.set)(&slot.connection);
}

QString dataFolderOrDefault(const QString &dataFolder)
{
    return dataFolder.isEmpty() ? CommonFun::getImFilesFolder() : dataFolder;
}

// Creates the account folder and an empty file when they are missing.
bool ensureFile(const QString &accountFolder, const QString &filePath)
{
    if (!QDir(accountFolder).exists())
        QDir().mkpath(accountFolder);
    if (QFile::exists(filePath))
        return true;
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return true;
}

bool openSlot(DatabaseSlot &slot, const QString &account, const QString &dataFolder, bool fullSchema,
              const QList<DBSchema::Table> &tables)
{
    CommonData *context = CommonFun::getCommonData();
    if (!context)
        return false;
    registerSlot(slot, context);
    if (!DBManager::isValidAccountFolderName(account))
        return false;

    const QString accountFolder = dataFolderOrDefault(dataFolder) + QLatin1Char('/') + account;
    const QString filePath = QFileInfo(accountFolder + QLatin1Char('/') + slot.fileName).absoluteFilePath();
    if (fullSchema) {
        if (!ensureFile(accountFolder, filePath))
            return false;
    } else if (!QDir(accountFolder).exists() || !QFile::exists(filePath)) {
        return false;
    }

    slot.connection.setDatabaseName(filePath);
    if (!slot.connection.open())
        return false;
    {
        DBAccess access(slot.connection);
        access.exec(slot.pragma);
    }
    DBSchema::apply(slot.connection, tables);
    return true;
}

bool quickCheck(DBAccess &access)
{
    return access.exec(QStringLiteral("PRAGMA quick_check")) && access.next()
        && access.text(QStringLiteral("quick_check")) == kQuickCheckOk;
}

bool probeDatabase(const QSqlDatabase &database, bool quickCheckOnly)
{
    DBAccess access(database);
    if (quickCheckOnly)
        return quickCheck(access);
    if (access.exec(QStringLiteral("INSERT INTO msgrecord(id) VALUES(?)"), {kProbeRowId})
        || DBAccess::isConstraintError(access.lastError())) {
        access.exec(QStringLiteral("DELETE FROM msgrecord WHERE id = ?"), {kProbeRowId});
        return true;
    }
    if (DBAccess::isCorruptError(access.lastError()))
        return false;
    return quickCheck(access);
}

bool tableExistsOn(const QSqlDatabase &database, const QString &table)
{
    DBAccess access(database);
    return DBSchema::tableExists(access, table);
}

bool columnExistsOn(const QSqlDatabase &database, const QString &table, const QString &column)
{
    DBAccess access(database);
    return DBSchema::columnExists(access, table, column);
}

bool indexExistsOn(const QSqlDatabase &database, const QString &table, const QString &suffix)
{
    DBAccess access(database);
    return DBSchema::indexExists(access, table, suffix);
}

} // namespace

const QString DBManager::kLocalConnectionName = QStringLiteral("TavrinIM");
const QString DBManager::kAgentConnectionName = QStringLiteral("TavrinIMAgent");
const QString DBManager::kProbeConnectionName = QStringLiteral("my_sql_db");
const QString DBManager::kLocalFileName = QStringLiteral("localData.db");
const QString DBManager::kAgentFileName = QStringLiteral("agentData.db");
const QString DBManager::kLegacyFileName = QStringLiteral("data.db");
const QString DBManager::kConnectOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000");

QSqlDatabase DBManager::localDatabase()
{
    return contextDatabase(connectionSlots().local);
}

QSqlDatabase DBManager::agentDatabase()
{
    return contextDatabase(connectionSlots().agent);
}

bool DBManager::openLocalDatabase(const QString &account, const QString &dataFolder, bool fullSchema)
{
    static const QList<DBSchema::Table> loginInfoOnly = {DBSchema::loginInfoTable()};
    return openSlot(connectionSlots().local, account, dataFolder, fullSchema,
                    fullSchema ? DBSchema::localTables() : loginInfoOnly);
}

bool DBManager::openAgentDatabase(const QString &account, const QString &dataFolder)
{
    return openSlot(connectionSlots().agent, account, dataFolder, true, DBSchema::agentTables());
}

void DBManager::closeLocalDatabase()
{
    closeSlot(connectionSlots().local);
    // The message-save worker's own connection to the file goes too.
    ThreadManager::localDatabaseClosed();
}

void DBManager::closeAgentDatabase()
{
    closeSlot(connectionSlots().agent);
}

bool DBManager::checkLocalDatabaseIntegrity(const QString &folder, bool quickCheckOnly)
{
    const QString path = QDir(folder).absoluteFilePath(kLocalFileName);
    if (!QFile::exists(path))
        return true;
    bool result = true;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(kDriver, kProbeConnectionName);
        database.setDatabaseName(path);
        database.setConnectOptions(kConnectOptions);
        if (database.open())
            result = probeDatabase(database, quickCheckOnly);
        ConnectionCache::release(kProbeConnectionName);
        database.close();
    }
    QSqlDatabase::removeDatabase(kProbeConnectionName);
    return result;
}

bool DBManager::hasOnlyLegacyDatabase(const QString &folder)
{
    const QDir dir(QDir(folder).absolutePath());
    return dir.exists(kLegacyFileName) && !dir.exists(kLocalFileName);
}

bool DBManager::isValidAccountFolderName(const QString &account)
{
    if (account.isEmpty() || account == QLatin1String(".") || account == QLatin1String(".."))
        return false;
    for (const QChar c : account) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.isNull())
            return false;
    }
    return true;
}

bool DBManager::isTableExist(const QString &table)
{
    return tableExistsOn(connectionSlots().local.connection, table);
}

bool DBManager::isColumnExist(const QString &table, const QString &column)
{
    return columnExistsOn(connectionSlots().local.connection, table, column);
}

bool DBManager::isIndexExist(const QString &table, const QString &suffix)
{
    return indexExistsOn(connectionSlots().local.connection, table, suffix);
}

bool DBManager::isAgentTableExist(const QString &table)
{
    return tableExistsOn(connectionSlots().agent.connection, table);
}

bool DBManager::isAgentColumnExist(const QString &table, const QString &column)
{
    return columnExistsOn(connectionSlots().agent.connection, table, column);
}

bool DBManager::isAgentIndexExist(const QString &table, const QString &suffix)
{
    return indexExistsOn(connectionSlots().agent.connection, table, suffix);
}

void DBManager::createLocalTables()
{
    DBSchema::apply(connectionSlots().local.connection, DBSchema::localTables());
}

void DBManager::createAgentTables()
{
    DBSchema::apply(connectionSlots().agent.connection, DBSchema::agentTables());
}

void DBManager::createLoginInfoTable()
{
    DBAccess access(connectionSlots().local.connection);
    DBSchema::apply(access, DBSchema::loginInfoTable());
}

void DBManager::dropLegacyTables()
{
    DBAccess access(connectionSlots().local.connection);
    for (const QString &table : DBSchema::legacyTables()) {
        if (DBSchema::tableExists(access, table))
            access.exec(QStringLiteral("drop table ") + table + QLatin1Char(';'));
        access.finish();
    }
}

bool DBManager::replaceColumnText(const QSqlDatabase &database, const QString &table, const QString &column,
                                  const QString &from, const QString &to)
{
    if (table == QLatin1String("msgrecord"))
        MessageSearchIndex::markChanged(database, QStringLiteral("instr(") + column + QStringLiteral(", ?) > 0"), {from});
    DBAccess access(database);
    return access.exec(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + column + QStringLiteral(" = REPLACE(")
                           + column + QStringLiteral(", ?, ?)"),
                       {from, to});
}

QString sqlQuoteStripped(const QString &value)
{
    QString stripped = value;
    stripped.remove(QLatin1Char('\''));
    return sqlQuote(stripped);
}

QString sqlQuote(const QString &value)
{
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}
