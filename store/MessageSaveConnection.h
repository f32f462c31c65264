#ifndef PARLIX_STORE_MESSAGESAVECONNECTION_H
#define PARLIX_STORE_MESSAGESAVECONNECTION_H

#include <QSqlDatabase>
#include <QString>

// The message-save worker's own connection to "localData.db". A QtSql
// connection may be used only by the thread that opened it, so this one is
// registered, opened, used and closed on the worker thread alone; the
// object itself holds no lock and must only be touched there.
class MessageSaveConnection
{
public:
    static const QString kConnectionName; // "TavrinIMSave"

    MessageSaveConnection() = default;
    MessageSaveConnection(const MessageSaveConnection &) = delete;
    MessageSaveConnection &operator=(const MessageSaveConnection &) = delete;

    // The connection to the file at path, opened on first use and opened
    // anew when the path changes (another account). An empty path (the
    // database is closed) or a missing file give an invalid connection on
    // which every statement fails.
    QSqlDatabase forFile(const QString &path);
    // Closes and removes the connection; nothing when none was registered.
    void close();
    bool isOpen() const { return m_database.isOpen(); }
    QString path() const { return m_path; }

private:
    QSqlDatabase m_database;
    QString m_path;
    // The name is registered with QtSql; until then close() touches nothing
    // of QtSql (it may run at process exit, after QtSql's globals are gone).
    bool m_registered = false;
};

#endif
