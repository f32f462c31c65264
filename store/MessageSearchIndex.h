#ifndef PARLIX_STORE_MESSAGESEARCHINDEX_H
#define PARLIX_STORE_MESSAGESEARCHINDEX_H

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

class DBAccess;

// The full-text index of the keyword search over msgrecord: an SQLite FTS5
// table with the trigram tokenizer over the three columns the search looks
// into (sender, true_content, extension1), kept in a file of its own beside
// "localData.db" ("localDataSearch.db"), so that the stored schema is left
// as it is and the index can be deleted at any time; it is built again at
// the next search. The connection attaches the file as "searchindex".
//
// Keys: an index entry has the rowid of its msgrecord row and carries the
// row's id; a candidate counts only while both still agree, so entries of
// rows deleted, or of row ids reused by later rows, are never taken for the
// new rows. The rows up to a high-water row (its rowid and id kept in the
// file) are indexed; the rows above it are added in batches before a
// search. When the row at the mark is gone or another row took its rowid
// (rows deleted at the end, by this program or another one sharing the
// file, or the file rebuilt), the mark moves down to the highest row that
// still agrees with its entry and everything above is indexed again.
//
// Writes of this store that change an indexed column or delete rows note
// the rows' rowids first (markChanged); their entries are renewed before
// the next search. The index does not see updates that other programs make
// to the indexed columns of rows already indexed.
//
// The search asks the index for the rows holding the keyword's longest
// literal run and applies its own whole condition to them, so the result
// is exactly that of the scan. Keywords without a literal run of three
// characters cannot use a trigram index; the search then scans.
//
// Everything runs on the thread of the connection given. A failing index
// (its file cannot be attached because it is damaged, a statement of the
// update, of a change note or of the search's MATCH read meets damage, or
// the entry of its name is no regular file) is dropped with a line; that
// search scans, and a later one builds the index again. The main file is
// never marked for the index's damage: damage of its own is met by its
// next statement of its own.
class MessageSearchIndex
{
public:
    static const QString kFileName;     // "localDataSearch.db"
    static const QString kSchemaName;   // "searchindex"
    // Rows indexed per transaction, so that other connections' commits
    // never wait long for the index's reads of msgrecord.
    static constexpr int kBatchRows = 5000;
    // Length (in characters) of the shortest literal run the index can find.
    static constexpr int kMinRunLength = 3;

    // The FTS5 query text for a LIKE pattern (escape "!") whose longest
    // literal run has at least kMinRunLength characters; empty otherwise.
    static QString matchQuery(const QString &likePattern);

    // Brings the index of the connection's msgrecord up to date; false when
    // it cannot be used (the search then scans).
    static bool update(DBAccess &db);

    // Notes, before a write, the rows of msgrecord that match condition
    // (values bound) as changed. Nothing when no index file exists yet.
    static void markChanged(const QSqlDatabase &database, const QString &condition, const QVariantList &values);

    // Deletes the index file beside the connection's database (it is built
    // again at the next search).
    static void drop(const QSqlDatabase &database);
    // Drops an index that failed (damaged, cannot be attached, not a file
    // of its own) as drop() does, and logs why:
    //   MessageSearchIndex::drop(),ERROR:搜索索引不可用,已删除.file=<path>，数据库错误:<reason>
    // The main file is never marked for it.
    static void discard(DBAccess &db, const QString &reason);

    // Off: every search scans (for comparisons); on by default.
    static void setEnabled(bool enabled);
    static bool isEnabled();

    // The path of the index file beside the connection's database; empty
    // for a database without a file.
    static QString filePath(const QSqlDatabase &database);
};

#endif
