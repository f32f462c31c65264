#include "store/MessageSearchIndex.h"

#include "store/ConnectionCache.h"
#include "store/DBAccess.h"
#include "store/StoreDamage.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<bool> g_enabled {true};

constexpr QChar kEscape = QLatin1Char('!');
const QString kJournalSuffix = QStringLiteral("-journal");

// The index file's tables: the trigram table (its rowid is the msgrecord
// rowid; rowKeyId the row's id), the rowids noted as changed, and the mark.
const char *const kCreateStatements[] = {
    "CREATE VIRTUAL TABLE IF NOT EXISTS searchindex.words USING fts5("
    "rowKeyId UNINDEXED, senderText, contentText, extensionText, tokenize = 'trigram')",
    "CREATE TABLE IF NOT EXISTS searchindex.pending(rowkey INTEGER PRIMARY KEY)",
    "CREATE TABLE IF NOT EXISTS searchindex.mark(slot INTEGER PRIMARY KEY, rowkey INTEGER, id TEXT)",
};
// The index is derived data: losing its last writes to a crash only makes
// the next search rebuild more.
const char kSynchronous[] = "PRAGMA searchindex.synchronous = OFF";

const char kReadMark[] = "SELECT rowkey, id FROM searchindex.mark WHERE slot = 1";
const char kWriteMark[] = "INSERT OR REPLACE INTO searchindex.mark(slot, rowkey, id) VALUES(1, ?, ?)";
const char kRowAtMark[] = "SELECT id FROM main.msgrecord WHERE rowid = ?";
// The highest row at or below the mark whose entry still carries its id.
const char kAgreeingRow[] =
    "SELECT msgrecord.rowid AS rowkey, msgrecord.id AS id FROM main.msgrecord "
    "JOIN searchindex.words ON words.rowid = msgrecord.rowid "
    "WHERE msgrecord.rowid <= ? AND words.rowKeyId = msgrecord.id ORDER BY msgrecord.rowid DESC LIMIT 1";
const char kHasPending[] = "SELECT rowkey FROM searchindex.pending LIMIT 1";
const char kDropPendingEntries[] =
    "DELETE FROM searchindex.words WHERE rowid IN (SELECT rowkey FROM searchindex.pending)";
// The entries of the msgrecord rows that match the condition following it.
#define COPY_ROWS_WHERE                                                                              \
    "INSERT OR REPLACE INTO searchindex.words(rowid, rowKeyId, senderText, contentText, extensionText) " \
    "SELECT rowid, id, sender, true_content, extension1 FROM main.msgrecord WHERE "
const char kRenewPendingEntries[] =
    COPY_ROWS_WHERE "rowid IN (SELECT rowkey FROM searchindex.pending) AND rowid <= ?";
const char kIndexAbove[] = COPY_ROWS_WHERE "rowid > ? ORDER BY rowid LIMIT ?";
#undef COPY_ROWS_WHERE
const char kClearPending[] = "DELETE FROM searchindex.pending";
// The main file's rows of the next batch, read on their own: every page the
// batch reads of msgrecord is read again.
const char kMainRowsAbove[] =
    "SELECT count(*) AS rowsRead, total(length(sender) + length(true_content) + length(extension1)) AS size "
    "FROM (SELECT sender, true_content, extension1 FROM main.msgrecord WHERE rowid > ? ORDER BY rowid LIMIT ?)";
const char kLastIndexed[] = "SELECT rowid AS rowkey, id FROM main.msgrecord WHERE rowid > ? ORDER BY rowid LIMIT 1 OFFSET ?";

QString text(const char *statement)
{
    return QString::fromLatin1(statement);
}

ConnectionCache &cacheOf(const QSqlDatabase &database)
{
    return ConnectionCache::of(database);
}

// Detaches the index and deletes its file (and a journal left beside it,
// which must never be rolled back into the file made anew).
void detachAndDelete(DBAccess &db)
{
    db.finish();
    if (cacheOf(db.database()).searchIndexAttached()) {
        db.exec(QStringLiteral("DETACH DATABASE searchindex"));
        cacheOf(db.database()).setSearchIndexAttached(false);
    }
    const QString path = MessageSearchIndex::filePath(db.database());
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QFile::remove(path + kJournalSuffix);
}

// Whether the entry at path may be attached as the index: nothing there
// yet, or a regular file. A link is never followed (its target is not
// the index's to write), a pipe or device never opened: such an entry is
// removed (only its name: unlinking follows nothing) and the index is made
// anew as a file of its own. A folder of that name is left, and the
// search scans.
bool entryUsable(DBAccess &db, const QString &path)
{
    const QFileInfo entry(path);
    if (!entry.isSymLink() && !entry.exists())
        return true;
    if (!entry.isSymLink() && entry.isFile())
        return true;
    if (!entry.isSymLink() && entry.isDir())
        return false;
    MessageSearchIndex::discard(db, QStringLiteral("not a regular file"));
    return !QFileInfo(path).isSymLink() && !QFileInfo::exists(path);
}

// True when the failure of the last statement was damage of the index
// file (the main file's own damage marks it and is not the index's).
bool indexDamaged(const DBAccess &db)
{
    return DBAccess::isCorruptError(db.lastError()) && !StoreDamage::isDamaged(db.database().databaseName());
}

// Attaches the index file (creating it and its tables when missing); with
// onlyExisting nothing is done when there is no file yet. A file that
// cannot be attached because it is damaged (a garbage header, not a
// database) is dropped and made again at a later search.
bool attach(DBAccess &db, bool onlyExisting)
{
    ConnectionCache &cache = cacheOf(db.database());
    if (cache.searchIndexAttached())
        return true;
    const QString path = MessageSearchIndex::filePath(db.database());
    if (path.isEmpty() || !entryUsable(db, path) || (onlyExisting && !QFile::exists(path)))
        return false;
    if (!db.exec(QStringLiteral("ATTACH DATABASE ? AS searchindex"), {path})) {
        if (indexDamaged(db))
            MessageSearchIndex::discard(db, db.lastError().text());
        return false;
    }
    cache.setSearchIndexAttached(true);
    db.exec(text(kSynchronous));
    for (const char *statement : kCreateStatements) {
        if (!db.exec(text(statement))) {
            MessageSearchIndex::discard(db, db.lastError().text());
            return false;
        }
    }
    db.finish();
    return true;
}

struct Mark
{
    qint64 rowkey = 0;
    QString id;
};

bool readMark(DBAccess &db, Mark &mark)
{
    if (!db.exec(text(kReadMark)))
        return false;
    if (db.next()) {
        mark.rowkey = db.int64(QStringLiteral("rowkey"));
        mark.id = db.text(QStringLiteral("id"));
    }
    db.finish();
    return true;
}

// Moves the mark down when its row is gone or is another row now.
bool checkMark(DBAccess &db, Mark &mark)
{
    if (mark.rowkey <= 0)
        return true;
    if (!db.exec(text(kRowAtMark), {mark.rowkey}))
        return false;
    const bool same = db.next() && db.text(QStringLiteral("id")) == mark.id;
    db.finish();
    if (same)
        return true;
    if (!db.exec(text(kAgreeingRow), {mark.rowkey}))
        return false;
    Mark agreeing;
    if (db.next()) {
        agreeing.rowkey = db.int64(QStringLiteral("rowkey"));
        agreeing.id = db.text(QStringLiteral("id"));
    }
    db.finish();
    mark = agreeing;
    return db.exec(text(kWriteMark), {mark.rowkey, mark.id});
}

bool renewPending(DBAccess &db, const Mark &mark)
{
    if (!db.exec(text(kHasPending)))
        return false;
    const bool any = db.next();
    db.finish();
    if (!any)
        return true;
    return db.exec(text(kDropPendingEntries)) && db.exec(text(kRenewPendingEntries), {mark.rowkey})
        && db.exec(text(kClearPending));
}

// Indexes one batch of the rows above the mark; done is set when no rows
// are left above it.
bool indexBatch(DBAccess &db, Mark &mark, bool &done)
{
    if (!db.exec(text(kIndexAbove), {mark.rowkey, MessageSearchIndex::kBatchRows}))
        return false;
    const int added = db.numRowsAffected();
    done = added < MessageSearchIndex::kBatchRows;
    if (added <= 0)
        return true;
    if (!db.exec(text(kLastIndexed), {mark.rowkey, added - 1}) || !db.next())
        return false;
    Mark last;
    last.rowkey = db.int64(QStringLiteral("rowkey"));
    last.id = db.text(QStringLiteral("id"));
    db.finish();
    if (!db.exec(text(kWriteMark), {last.rowkey, last.id}))
        return false;
    mark = last;
    return true;
}

DBAccess::ErrorLog updateLog()
{
    return DB_ERROR_LOG("MessageSearchIndex::update(),ERROR:更新搜索索引失败.");
}

// One transaction of the update: step, then commit; a failed step rolls
// back. Failures are logged.
template <typename Step>
bool inTransaction(DBAccess &db, Step step)
{
    if (!db.beginBatch())
        return false;
    if (!step()) {
        db.abortBatch(updateLog());
        return false;
    }
    return db.commitBatch(updateLog());
}

} // namespace

const QString MessageSearchIndex::kFileName = QStringLiteral("localDataSearch.db");
const QString MessageSearchIndex::kSchemaName = QStringLiteral("searchindex");

QString MessageSearchIndex::matchQuery(const QString &likePattern)
{
    // The literal runs of the pattern: "%" and "_" end a run, "!" takes the
    // character after it literally.
    QString longest;
    QString run;
    const QVector<uint> characters = likePattern.toUcs4();
    int longestLength = 0;
    int runLength = 0;
    const auto endRun = [&] {
        if (runLength > longestLength) {
            longest = run;
            longestLength = runLength;
        }
        run.clear();
        runLength = 0;
    };
    for (int i = 0; i < characters.size(); ++i) {
        uint c = characters.at(i);
        if (c == '%' || c == '_') {
            endRun();
            continue;
        }
        if (c == kEscape.unicode() && i + 1 < characters.size())
            c = characters.at(++i);
        run += QString::fromUcs4(&c, 1);
        ++runLength;
    }
    endRun();
    if (longestLength < kMinRunLength)
        return QString();
    longest.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + longest + QLatin1Char('"');
}

bool MessageSearchIndex::update(DBAccess &db)
{
    if (!isEnabled() || !db.database().isOpen() || !attach(db, false))
        return false;
    Mark mark;
    bool ok = inTransaction(db, [&] { return readMark(db, mark) && checkMark(db, mark) && renewPending(db, mark); });
    bool done = !ok;
    while (!done) {
        if (!inTransaction(db, [&] { return indexBatch(db, mark, done); })) {
            ok = false;
            break;
        }
    }
    if (ok)
        return true;
    if (!indexDamaged(db))
        return false;
    // The damage may be the main file's, met where a statement reads
    // msgrecord into the index: those rows are read again on their own,
    // which marks the main file when they are damaged; only otherwise is
    // the index the damaged one.
    const QString reason = db.lastError().text();
    db.exec(text(kMainRowsAbove), {mark.rowkey, kBatchRows});
    db.finish();
    if (!StoreDamage::isDamaged(db.database().databaseName()))
        discard(db, reason);
    return false;
}

void MessageSearchIndex::markChanged(const QSqlDatabase &database, const QString &condition,
                                     const QVariantList &values)
{
    DBAccess db(database);
    if (!database.isOpen() || !attach(db, true))
        return;
    // An index that cannot note the change would answer from the rows as
    // they were: it goes, and is built again.
    if (!db.exec(QStringLiteral("INSERT OR IGNORE INTO searchindex.pending(rowkey) SELECT rowid FROM main.msgrecord WHERE ")
                     + condition,
                 values)
        && !StoreDamage::isDamaged(database.databaseName()))
        discard(db, db.lastError().text());
}

void MessageSearchIndex::drop(const QSqlDatabase &database)
{
    DBAccess db(database);
    detachAndDelete(db);
}

void MessageSearchIndex::discard(DBAccess &db, const QString &reason)
{
    detachAndDelete(db);
    DBAccess::writeError(DB_ERROR_LOG("MessageSearchIndex::drop(),ERROR:搜索索引不可用,已删除.file=",
                                      filePath(db.database())),
                         reason);
}

void MessageSearchIndex::setEnabled(bool enabled)
{
    g_enabled.store(enabled);
}

bool MessageSearchIndex::isEnabled()
{
    return g_enabled.load();
}

QString MessageSearchIndex::filePath(const QSqlDatabase &database)
{
    const QString name = database.databaseName();
    if (name.isEmpty() || name == QLatin1String(":memory:") || !QFileInfo(name).isAbsolute())
        return QString();
    return QFileInfo(name).absolutePath() + QLatin1Char('/') + kFileName;
}
