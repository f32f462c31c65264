#ifndef PARLIX_STORE_STOREDAMAGE_H
#define PARLIX_STORE_STOREDAMAGE_H

#include <QSqlError>
#include <QString>

// The database files found damaged in this process.
//
// A statement of any connection (the event thread's, the message-save
// worker's, a probe's) that meets SQLite's corrupt or not-a-database error
// marks its file at once. A marked file is never written again in this
// process: every later statement on it is refused (damagedError()), so the
// file stays byte for byte as it was, and each message that is then not
// stored is logged with its id by its operation. Marking writes the store's
// error line naming the file once:
//   DBManager::openLocalDatabase(),ERROR:数据库文件已损坏,未打开.file=<path>，数据库错误:<reason>
// (openAgentDatabase for "agentData.db"). Any thread.
class StoreDamage
{
public:
    StoreDamage() = delete;

    // Marks the file at path (absolute, as the connection names it); the
    // first mark of a file writes its line. Nothing for an empty path.
    static void mark(const QString &path, const QString &reason);
    static bool isDamaged(const QString &path);
    // The line written when the file was marked; empty when it is not.
    static QString line(const QString &path);
    // True for a statement that names the attached keyword-search index:
    // damage it meets may be the index file's, which is dropped and built
    // again; the main file's is met by its next statement of its own.
    static bool concernsSearchIndex(const QString &sql);
    // What a statement refused on a marked file reports: SQLite's corrupt
    // code, with the reason the file was marked.
    static QSqlError damagedError(const QString &path);
};

#endif
