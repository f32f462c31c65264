#include "store/DBManager.h"

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/DBSchema.h"
#include "store/MessageSearchIndex.h"
#include "store/StoreDamage.h"
#include "store/ThreadManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
const QString kProbeRowId = QStringLiteral("checkid");
const QString kQuickCheckOk = QStringLiteral("ok");

std::atomic<quint64> g_localDatabaseEpoch {0};

std::atomic<int> g_busyTimeoutMs {DBManager::kDefaultBusyTimeoutMs};

QString g_lastOpenError;

// What differs between the two files.
struct DatabaseSlot
{
    QString connectionName;
    QString fileName;
    QString pragma;
    DBAccess::ErrorLog readOnlyLog;
    QSqlDatabase *(CommonData::*get)() const;
    void (CommonData::*set)(QSqlDatabase *);
    QSqlDatabase connection; // the manager's connection object for the life of the process
};

struct Slots
{
    DatabaseSlot local {DBManager::kLocalConnectionName, DBManager::kLocalFileName,
                        QStringLiteral("PRAGMA synchronous = OFF"),
                        DB_ERROR_LOG("DBManager::openLocalDatabase(),ERROR:数据库文件不可写,未打开.file="),
                        &CommonData::getLocalDatabase, &CommonData::setLocalDatabase, QSqlDatabase()};
    DatabaseSlot agent {DBManager::kAgentConnectionName, DBManager::kAgentFileName,
                        QStringLiteral("PRAGMA synchronous = NORMAL"),
                        DB_ERROR_LOG("DBManager::openAgentDatabase(),ERROR:数据库文件不可写,未打开.file="),
                        &CommonData::getAgentDatabase, &CommonData::setAgentDatabase, QSqlDatabase()};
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
    slot.connection.setConnectOptions(DBManager::connectOptions());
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

QString quickCheck(DBAccess &access)
{
    if (!access.exec(QStringLiteral("PRAGMA quick_check")))
        return access.lastError().text();
    if (!access.next())
        return QStringLiteral("quick_check: no result");
    const QString result = access.text(QStringLiteral("quick_check"));
    return result == kQuickCheckOk ? QString() : QStringLiteral("quick_check: ") + result.section(QLatin1Char('\n'), 0, 0);
}

// Why the file is found damaged; empty when it is not.
QString probeDamage(const QSqlDatabase &database, bool quickCheckOnly)
{
    DBAccess access(database);
    if (quickCheckOnly)
        return quickCheck(access);
    // An item: its failure is the probe's answer, not a lost write.
    if (access.execItem(QStringLiteral("INSERT INTO msgrecord(id) VALUES(?)"), {kProbeRowId}) != DBAccess::ItemFailed) {
        access.exec(QStringLiteral("DELETE FROM msgrecord WHERE id = ?"), {kProbeRowId});
        return QString();
    }
    if (DBAccess::isCorruptError(access.lastError()))
        return access.lastError().text();
    return quickCheck(access);
}

// Probes the file at path on the short-lived connection of its own.
QString probeFile(const QString &path, bool quickCheckOnly)
{
    if (!QFile::exists(path))
        return QString();
    QString damage;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(kDriver, DBManager::kProbeConnectionName);
        database.setDatabaseName(path);
        database.setConnectOptions(DBManager::connectOptions());
        if (database.open())
            damage = probeDamage(database, quickCheckOnly);
        ConnectionCache::release(DBManager::kProbeConnectionName);
        database.close();
    }
    QSqlDatabase::removeDatabase(DBManager::kProbeConnectionName);
    return damage;
}

// Leaves the slot registered but not open.
bool refuse(DatabaseSlot &slot)
{
    ConnectionCache::release(slot.connectionName);
    slot.connection.close();
    return false;
}

// Refuses a file found damaged: it is marked (its line written once) and
// left as it is.
bool refuseDamaged(DatabaseSlot &slot, const QString &filePath, const QString &reason)
{
    StoreDamage::mark(filePath, reason);
    g_lastOpenError = StoreDamage::line(filePath);
    return refuse(slot);
}

bool refuseReadOnly(DatabaseSlot &slot, const QString &filePath, const QString &reason)
{
    DBAccess::ErrorLog log = slot.readOnlyLog;
    log.key = filePath;
    DBAccess::writeError(log, reason);
    g_lastOpenError = log.line(reason);
    return refuse(slot);
}

// Write permission for this process and at least one write bit: a file or
// folder marked read-only is not written into, also by a process that
// could (the superuser).
bool writable(const QFileInfo &entry)
{
    const QFile::Permissions writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return entry.isWritable() && (entry.permissions() & writeBits);
}

// Why the file or its folder (where SQLite writes its journal) cannot be
// written; empty when both can.
QString readOnlyReason(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (!writable(file))
        return QStringLiteral("the file is read-only");
    if (!writable(QFileInfo(file.absolutePath())))
        return QStringLiteral("the folder is read-only");
    return QString();
}

bool openSlot(DatabaseSlot &slot, const QString &account, const QString &dataFolder, bool fullSchema,
              const QList<DBSchema::Table> &tables)
{
    g_lastOpenError.clear();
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
            return refuseReadOnly(slot, filePath, QStringLiteral("the file cannot be created"));
    } else if (!QDir(accountFolder).exists() || !QFile::exists(filePath)) {
        return false;
    }
    if (StoreDamage::isDamaged(filePath)) {
        g_lastOpenError = StoreDamage::line(filePath); // written when it was found
        return false;
    }
    const QString readOnly = readOnlyReason(filePath);
    if (!readOnly.isEmpty())
        return refuseReadOnly(slot, filePath, readOnly);

    // No whole-file read at any open, also after a session that did not end
    // with the close (a kill, a crash, a power loss): the rollback journal
    // left then is rolled back by SQLite's first read, and damage is found
    // where a statement meets it (StoreDamage), so a start costs the same
    // whatever the file's size and however the last session ended.
    slot.connection.setDatabaseName(filePath);
    if (!slot.connection.open())
        return refuse(slot);
    QSqlError failure;
    {
        DBAccess access(slot.connection);
        access.exec(slot.pragma);
        failure = access.damageError();
    }
    if (!failure.isValid())
        failure = DBSchema::apply(slot.connection, tables, fullSchema);
    if (failure.isValid())
        return refuseDamaged(slot, filePath, failure.text());
    return true;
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

int DBManager::busyTimeoutMs()
{
    return g_busyTimeoutMs.load();
}

void DBManager::setBusyTimeoutMs(int ms)
{
    g_busyTimeoutMs.store(qMax(0, ms));
}

QString DBManager::connectOptions()
{
    return QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(busyTimeoutMs());
}

QString DBManager::lastOpenError()
{
    return g_lastOpenError;
}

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
    // Another account's file (or this one's) goes through the whole close
    // first: the worker's rows committed, its failed rows written once more.
    if (connectionSlots().local.connection.isOpen())
        closeLocalDatabase();
    return openSlot(connectionSlots().local, account, dataFolder, fullSchema,
                    fullSchema ? DBSchema::localTables() : loginInfoOnly);
}

bool DBManager::openAgentDatabase(const QString &account, const QString &dataFolder)
{
    return openSlot(connectionSlots().agent, account, dataFolder, true, DBSchema::agentTables());
}

void DBManager::closeLocalDatabase()
{
    // What the save worker still holds for this file is committed first,
    // and a row it failed to insert is written once more while the file
    // is still open here.
    ThreadManager::waitForHandedOver();
    const CommonData *context = CommonFun::getCommonData();
    if ((context && context->getLocalDatabase()) || connectionSlots().local.connection.isValid())
        g_localDatabaseEpoch.fetch_add(1);
    closeSlot(connectionSlots().local);
    // The message-save worker's own connection to the file goes too.
    ThreadManager::localDatabaseClosed();
}

void DBManager::closeAgentDatabase()
{
    closeSlot(connectionSlots().agent);
}

quint64 DBManager::localDatabaseEpoch()
{
    return g_localDatabaseEpoch.load();
}

bool DBManager::checkLocalDatabaseIntegrity(const QString &folder, bool quickCheckOnly)
{
    return probeFile(QDir(folder).absoluteFilePath(kLocalFileName), quickCheckOnly).isEmpty();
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
    DBSchema::apply(connectionSlots().local.connection, DBSchema::localTables(), true);
}

void DBManager::createAgentTables()
{
    DBSchema::apply(connectionSlots().agent.connection, DBSchema::agentTables(), true);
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
