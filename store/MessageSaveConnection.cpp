#include "store/MessageSaveConnection.h"

#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"

#include <QFile>

namespace {
const QString kDriver = QStringLiteral("QSQLITE");
// The same synchronous mode as the event thread's connection to the file.
const QString kSynchronousPragma = QStringLiteral("PRAGMA synchronous = OFF");
} // namespace

const QString MessageSaveConnection::kConnectionName = QStringLiteral("TavrinIMSave");

QSqlDatabase MessageSaveConnection::forFile(const QString &path)
{
    if (m_database.isOpen() && path == m_path)
        return m_database;
    close();
    if (path.isEmpty() || !QFile::exists(path))
        return QSqlDatabase();
    m_database = QSqlDatabase::addDatabase(kDriver, kConnectionName);
    m_registered = true;
    m_database.setDatabaseName(path);
    m_database.setConnectOptions(DBManager::connectOptions());
    if (!m_database.open()) {
        close();
        return QSqlDatabase();
    }
    m_path = path;
    DBAccess db(m_database);
    db.exec(kSynchronousPragma);
    return m_database;
}

void MessageSaveConnection::close()
{
    m_path.clear();
    if (!m_registered)
        return;
    m_registered = false;
    ConnectionCache::release(kConnectionName);
    m_database.close();
    m_database = QSqlDatabase(); // no copy may be left when the name is removed
    QSqlDatabase::removeDatabase(kConnectionName);
}
