// Message store figures at scale, each beside a plain sqlite3 loop on the
// same file with the same pragmas, in the same run. Rows look like the real
// ones: 40-hex row ids, 32-hex message ids, 48-character conversation keys,
// texts of ordinary length. For 10,000, 100,000 and 1,000,000 stored rows:
//   - pushed messages: the intake's already-stored test and the insert,
//     through DBMessage one by one and through the message-save worker,
//     against a plain loop with one commit per row;
//   - all pages of the user's messages (getMessagesByJid) against a plain
//     keyset walk (and, up to 100,000 rows, the plain offset walk);
//   - keyword searches of a rare word, a word in 1 % and one in 38 % of the
//     rows (from 100,000 rows on) against the plain trigram candidate query
//     with the same condition and the plain LIKE scan.
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/Constants.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/MessageSearchIndex.h"
#include "store/ThreadManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The length of this address matters: peerOf cuts each peer to 48 minus this length, so a kOwn of
// 48 characters or more would leave no room for a peer in the key.
const QString kOwn = QStringLiteral("alice.wang@im.corp-example.cn"); // 29 characters
constexpr int kConversations = 200;
// Size of each pushed set. A round makes five such sets, each under its own id prefix.
constexpr int kPushed = 2000;
const QString kAccount = QStringLiteral("bench");
// None of the three search words can arise by chance from the syllables in wordOf (no syllable has
// a "q", "z" is followed only by "u", and "m" only by "i"), so makeRow alone decides how many
// texts contain them.
const char kRareWord[] = "zephyrine";
const char kOnePercentWord[] = "quarterly";
const char kCommonWord[] = "meeting";

// The digest is written as two hex digits per byte, so Sha1 gives the 40-digit row id and Md5 the
// 32-digit message id.
QString hex(const QByteArray &seed, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(seed, algorithm).toHex());
}

// A peer jid that makes the key 48 characters long.
QString peerOf(int conversation)
{
    return QStringLiteral("peer%1@im.corp-ex.cn").arg(conversation, 3, 10, QLatin1Char('0')).left(48 - kOwn.size());
}

// Joins one to three syllables. The bound 20 below must equal the number of entries in the array.
QString wordOf(QRandomGenerator &random)
{
    static const char *const syllables[] = {"ka", "lo", "mi", "ren", "to", "sa", "vu", "ne", "dai", "por",
                                            "xi", "bel", "fu", "gar", "hu", "jo", "yan", "zu", "ci", "wen"};
    QString word;
    const int count = 1 + random.bounded(3);
    for (int i = 0; i < count; ++i)
        word += QLatin1String(syllables[random.bounded(20)]);
    return word;
}

// Builds row n entirely from its number: the same n gives the same text, times and conversation in
// each run, and the prefix changes only the two ids. Sets with different prefixes can therefore
// reuse the same numbers without looking like messages already stored.
DBMessageSave makeRow(int n, const QString &prefix)
{
    // The product is unsigned and wraps, so a large n does not overflow, and each row has its own
    // generator state whatever was made before it.
    QRandomGenerator random(quint32(n * 2654435761u));
    const int conversation = n % kConversations;
    const QString peer = peerOf(conversation);
    // Times rise by 37 seconds per row, so time order is the order of n. UTC keeps the steps even,
    // with no clock change in between.
    const QDateTime at = QDateTime(QDate(2019, 1, 1), QTime(8, 0), Qt::UTC).addSecs(qint64(n) * 37);
    QStringList words;
    const int count = 4 + random.bounded(10);
    for (int i = 0; i < count; ++i)
        words.append(wordOf(random));
    // 7919 leaves 19 modulo 100, which shares no factor with 100, so any 100 consecutive rows hit
    // each remainder once and exactly 38 of them get the word. Row 1 gives 19 and has it, row 2
    // gives 38 and has not. The product passes the int range for large n, hence qint64.
    if ((qint64(n) * 7919) % 100 < 38)
        words.insert(random.bounded(words.size()), QLatin1String(kCommonWord));
    if (n % 100 == 3)
        words.insert(random.bounded(words.size()), QLatin1String(kOnePercentWord));
    // One row in 100,000: number 777 in the first fill to 100,000, and 100,777 again in each set
    // pushed at that size.
    if (n % 100000 == 777)
        words.insert(random.bounded(words.size()), QLatin1String(kRareWord));
    DBMessageSave row;
    // The prefix has no digits, so prefix and number together are unique across the sets.
    const QByteArray seed = (prefix + QString::number(n)).toLatin1();
    row.id = hex(seed, QCryptographicHash::Sha1);
    row.messageid = hex(seed, QCryptographicHash::Md5);
    row.jid = kOwn;
    row.unique_jid = kOwn + peer;
    row.message_flag = conversation % 10 == 0 ? QStringLiteral("G") : QStringLiteral("F");
    row.true_content = words.join(QLatin1Char(' '));
    row.content = QStringLiteral("<p style=\"font-size:14px\">%1</p>").arg(row.true_content);
    row.sender = n % 2 ? QStringLiteral("Alice Wang") : QStringLiteral("Peer %1").arg(conversation);
    row.senderJid = n % 2 ? kOwn : peer;
    row.time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    row.ztime = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    row.receivetime = row.ztime;
    row.title_color = QStringLiteral("#336699");
    row.readed = 1;
    // Position within the conversation: rows 0, 200 and 400 all belong to conversation 0 and get
    // 1, 2 and 3.
    row.sequenceId = QString::number(n / kConversations + 1);
    return row;
}

// Binds one row of the 23 insert columns as the raw loops do (the row must
// outlive the step: texts are bound without a copy).
struct RawRow
{
    std::vector<std::string> texts;
    // Same index as texts: true where the text must be bound as an integer.
    std::vector<bool> isInteger;
};

// Takes the values from the store's own conversion functions, so the plain loops write the same
// columns in the order that messageInsertSql expects. A null value turns into an empty string
// here.
RawRow rawRow(const DBMessageSave &record)
{
    RawRow raw;
    for (const QVariant &value : messageInsertValues(messageRowFromMessage(record, ExtensionRule::Full))) {
        raw.isInteger.push_back(value.userType() == QMetaType::Int);
        raw.texts.push_back(value.toString().toStdString());
    }
    return raw;
}

void bindRaw(sqlite3_stmt *statement, const RawRow &raw)
{
    // SQLite counts parameters from 1, hence the + 1. An empty std::string still has a non-null
    // data(), so it is bound as '' and not as NULL.
    for (size_t i = 0; i < raw.texts.size(); ++i) {
        if (raw.isInteger[i])
            sqlite3_bind_int(statement, int(i) + 1, std::stoi(raw.texts[i]));
        else
            sqlite3_bind_text(statement, int(i) + 1, raw.texts[i].data(), int(raw.texts[i].size()), SQLITE_STATIC);
    }
}

sqlite3 *openRaw(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    return db;
}

// On failure the error is printed and the result is null, which sqlite3_finalize accepts. The
// caller must finalize the statement before sqlite3_close, which refuses to close a connection
// that still has statements.
sqlite3_stmt *prepareRaw(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        std::fprintf(stderr, "prepare failed: %s\n", sqlite3_errmsg(db));
    return statement;
}

// Adds rows [from, to) in one transaction.
void fill(const QString &path, int from, int to)
{
    sqlite3 *db = openRaw(path);
    sqlite3_stmt *insert = prepareRaw(db, messageInsertSql(QStringLiteral("msgrecord")));
    // A single transaction spares a commit per row, which would dominate the time for up to
    // 900,000 rows.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int n = from; n < to; ++n) {
        // Lives until the end of the pass, after the step and the reset, as the bindings without a
        // copy require. Making the row is part of the fill time that main prints.
        const RawRow row = rawRow(makeRow(n, QStringLiteral("s")));
        bindRaw(insert, row);
        // If every insert fails, this prints one line per 10,000 rows instead of one per row.
        if (sqlite3_step(insert) != SQLITE_DONE && n % 10000 == 0)
            std::fprintf(stderr, "fill failed at %d: %s\n", n, sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

// Takes the values as a copy because it sorts them. They must not be empty, since size() - 1 would
// wrap. For 2,000 values and p = 0.5 the index is 1,000, the 1,001st smallest; the min keeps p = 1
// within the range.
double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

double msSince(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// A ratio above 1 means that the store took longer than the plain loop. A plain time of zero
// prints 0.00 instead of dividing by it.
void printRatio(const char *what, double store, double plain, const char *unit)
{
    std::printf("  %-46s %10.1f %s   plain %10.1f %s   ratio %5.2f\n", what, store, unit, plain, unit,
                plain > 0 ? store / plain : 0.0);
}

// Pushed messages: p50 of the already-stored test and the insert, each
// message its own commit.
double plainPushedP50(const QString &path, const std::vector<RawRow> &rows, const std::vector<DBMessageSave> &records)
{
    // rows[i] must be the raw form of records[i]: the test reads its keys from the record, the
    // insert its values from the row.
    sqlite3 *db = openRaw(path);
    sqlite3_stmt *test = prepareRaw(db, QStringLiteral("SELECT time FROM msgrecord WHERE unique_jid = ? AND "
                                                       "messageid = ? AND message_flag = ?"));
    sqlite3_stmt *insert = prepareRaw(db, messageInsertSql(QStringLiteral("msgrecord")));
    std::vector<double> micros;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Converted before the clock starts, and kept in named strings because the statement only
        // points at them until it is reset.
        const std::string key = records[i].unique_jid.toStdString();
        const std::string id = records[i].messageid.toStdString();
        const std::string flag = records[i].message_flag.toStdString();
        QElapsedTimer clock;
        clock.start();
        sqlite3_bind_text(test, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_text(test, 2, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_bind_text(test, 3, flag.data(), int(flag.size()), SQLITE_STATIC);
        const bool stored = sqlite3_step(test) == SQLITE_ROW;
        // Ends the read before the insert begins, so the insert's own commit does not run beside
        // an open read of this connection.
        sqlite3_reset(test);
        if (!stored) {
            bindRaw(insert, rows[i]);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        micros.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    sqlite3_finalize(test);
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return percentile(micros, 0.5);
}

// The insert without the already-stored test, as the counterpart of DBMessage::saveMessage alone.
double plainInsertP50(const QString &path, const std::vector<RawRow> &rows)
{
    sqlite3 *db = openRaw(path);
    sqlite3_stmt *insert = prepareRaw(db, messageInsertSql(QStringLiteral("msgrecord")));
    std::vector<double> micros;
    for (const RawRow &row : rows) {
        QElapsedTimer clock;
        clock.start();
        bindRaw(insert, row);
        sqlite3_step(insert);
        sqlite3_reset(insert);
        micros.push_back(double(clock.nsecsElapsed()) / 1000.0);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return percentile(micros, 0.5);
}

// Numbers continue after the filled rows: with 10,000 stored, rows 10,000 to 11,999. The next fill
// uses these numbers again, with its own prefix and so with other ids.
std::vector<DBMessageSave> pushedRecords(int stored, const QString &prefix)
{
    std::vector<DBMessageSave> records;
    for (int i = 0; i < kPushed; ++i)
        records.push_back(makeRow(stored + i, prefix));
    return records;
}

// Converting up front keeps the cost of makeRow and rawRow out of the timed loops.
std::vector<RawRow> rawRows(const std::vector<DBMessageSave> &records)
{
    std::vector<RawRow> rows;
    for (const DBMessageSave &record : records)
        rows.push_back(rawRow(record));
    return rows;
}

// Reads every column of every row of the statement as text, as the store does.
qint64 drainRows(sqlite3_stmt *statement, qint64 *lastRowid = nullptr)
{
    // The count tells the page walks whether a page was full. A step that fails ends the loop just
    // like the last row.
    qint64 rows = 0;
    const int columns = sqlite3_column_count(statement);
    std::string sink;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const unsigned char *text = sqlite3_column_text(statement, c);
            // Copying the text makes the plain loop pay for fetching each value. The length is
            // asked for after the text, so it is the length of the text form. NULL columns are
            // skipped.
            if (text)
                sink.assign(reinterpret_cast<const char *>(text), size_t(sqlite3_column_bytes(statement, c)));
        }
        // Usable only when the query selects rowid as its last column. With no rows the caller's
        // value stays as it was.
        if (lastRowid)
            *lastRowid = sqlite3_column_int64(statement, columns - 1);
        ++rows;
    }
    sqlite3_reset(statement);
    return rows;
}

// The list runs up to and including "FROM ", so callers append the table name directly.
QString selectList()
{
    return ParlixConst::kMessageColumnList;
}

// Each page starts after the last rowid of the page before, so SQLite seeks to its start and no
// page gets slower as the walk goes on.
double plainKeysetWalkMs(const QString &path, qint64 &rows)
{
    sqlite3 *db = openRaw(path);
    QString list = selectList();
    // Adds rowid as the last column, where drainRows looks for it. The text must match the end of
    // the column list exactly: otherwise nothing is replaced and the sequenceId would be taken as
    // the start of the next page.
    list.replace(QStringLiteral(" sequenceId FROM "), QStringLiteral(" sequenceId, rowid FROM "));
    sqlite3_stmt *page = prepareRaw(db, list + QStringLiteral("msgrecord WHERE jid = ? AND readed IS NOT 3 AND rowid > ? "
                                                            "ORDER BY rowid LIMIT 1000"));
    const std::string jid = kOwn.toStdString();
    QElapsedTimer clock;
    clock.start();
    // Rowids given out by SQLite begin at 1, so 0 starts before the first row.
    qint64 last = 0;
    rows = 0;
    for (;;) {
        sqlite3_bind_text(page, 1, jid.data(), int(jid.size()), SQLITE_STATIC);
        sqlite3_bind_int64(page, 2, last);
        const qint64 got = drainRows(page, &last);
        rows += got;
        // A short page is the last one. If the rows are an exact multiple of 1,000, one more query
        // returns an empty page and ends the walk.
        if (got < 1000)
            break;
    }
    const double ms = msSince(clock);
    sqlite3_finalize(page);
    sqlite3_close(db);
    return ms;
}

// SQLite has to step over all skipped rows on each page. With 100,000 matching rows the offsets 0,
// 1,000, ... 100,000 add up to about five million skipped rows, so the time grows with the square
// of the table, and main leaves this walk out at 1,000,000.
double plainOffsetWalkMs(const QString &path)
{
    sqlite3 *db = openRaw(path);
    sqlite3_stmt *page = prepareRaw(db, selectList() + QStringLiteral("msgrecord WHERE jid = ? AND readed IS NOT 3 "
                                                                    "ORDER BY rowid LIMIT 1000 OFFSET ?"));
    const std::string jid = kOwn.toStdString();
    QElapsedTimer clock;
    clock.start();
    for (int offset = 0;; offset += 1000) {
        sqlite3_bind_text(page, 1, jid.data(), int(jid.size()), SQLITE_STATIC);
        sqlite3_bind_int(page, 2, offset);
        if (drainRows(page) < 1000)
            break;
    }
    const double ms = msSince(clock);
    sqlite3_finalize(page);
    sqlite3_close(db);
    return ms;
}

// Parameters are numbered so that ?4 can serve two columns and ?1 stays free for the query around
// it. IS NOT also keeps rows whose readed is NULL, which != would drop. The pattern must use '!'
// as its escape character.
const char kCondition[] =
    "jid = ?2 AND readed IS NOT 3 AND (sender = ?3 OR true_content LIKE ?4 ESCAPE '!' "
    "OR (extension1 LIKE ?4 ESCAPE '!' AND extension2 IS NOT NULL AND extension2 != ''))";

// The plain trigram candidate query (on the index file the store built)
// or the plain scan, with the search's condition.
double plainSearchMs(const QString &path, const QString &keyword, bool candidates, qint64 &rows)
{
    sqlite3 *db = openRaw(path);
    QString sql;
    if (candidates) {
        // Needs the store's database to be open, and the index must already be filled, which the
        // warm-up search in main sees to.
        const QString index = MessageSearchIndex::filePath(DBManager::localDatabase());
        sqlite3_exec(db, ("ATTACH DATABASE '" + index.toStdString() + "' AS searchindex").c_str(), nullptr, nullptr,
                     nullptr);
        // CROSS JOIN fixes the order in SQLite: first the index matches, then one lookup by rowid
        // for each. Comparing the id drops an index entry whose rowid belongs to a different
        // message. The condition then checks each candidate again.
        sql = selectList() + QStringLiteral("searchindex.words CROSS JOIN msgrecord ON msgrecord.rowid = words.rowid "
                                            "WHERE words MATCH ?1 AND msgrecord.id = words.rowKeyId AND ")
            + QLatin1String(kCondition);
    } else {
        // The test on ?1 is true for the bound text. It is there so that both queries take the
        // same four parameters and share the bindings below.
        sql = selectList() + QStringLiteral("msgrecord WHERE ?1 IS NOT NULL AND ") + QLatin1String(kCondition);
    }
    sqlite3_stmt *search = prepareRaw(db, sql);
    const std::string match = MessageSearchIndex::matchQuery(MessageTable::keywordPattern(keyword)).toStdString();
    const std::string jid = kOwn.toStdString();
    const std::string word = keyword.toStdString();
    const std::string pattern = MessageTable::keywordPattern(keyword).toStdString();
    // Opening, attaching and preparing are done by now; only binding, searching and reading the
    // rows count.
    QElapsedTimer clock;
    clock.start();
    sqlite3_bind_text(search, 1, match.data(), int(match.size()), SQLITE_STATIC);
    sqlite3_bind_text(search, 2, jid.data(), int(jid.size()), SQLITE_STATIC);
    sqlite3_bind_text(search, 3, word.data(), int(word.size()), SQLITE_STATIC);
    sqlite3_bind_text(search, 4, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    rows = drainRows(search);
    const double ms = msSince(clock);
    sqlite3_finalize(search);
    sqlite3_close(db);
    return ms;
}

// Hands the records to the message-save worker and waits until the last is stored.
double workerPushedUs(const std::vector<DBMessageSave> &records)
{
    ThreadManager *worker = ThreadManager::instance();
    QElapsedTimer clock;
    clock.start();
    for (const DBMessageSave &record : records)
        worker->messagesSaved(kOwn, record);
    worker->stop(); // returns once everything handed over is stored
    return double(clock.nsecsElapsed()) / 1000.0 / double(records.size());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Registered by address, so it has to live as long as the store is used; here that is until
    // main returns.
    CommonData context;
    CommonFun::setCommonData(&context);
    // The directory is deleted when this object goes out of scope, so the database is closed at
    // the end of main first.
    QTemporaryDir dir;
    // Has to come before the first fill, which inserts into msgrecord but creates no table.
    if (!DBManager::openLocalDatabase(kAccount, dir.path(), true))
        return 1;
    const QString path = DBManager::localDatabase().databaseName();
    std::printf("store figures, each beside a plain sqlite3 loop on the same file (synchronous OFF)\n");

    int stored = 0;
    // Sizes must rise: each round adds only the missing rows, that is 10,000, then 90,000, then
    // 900,000. The pushed rows of earlier rounds stay in the table and are not counted in stored.
    for (int size : {10000, 100000, 1000000}) {
        // The store lets go of the file while fill writes its one long transaction, and is opened
        // again below for the DBMessage calls.
        DBManager::closeLocalDatabase();
        QElapsedTimer clock;
        clock.start();
        fill(path, stored, size);
        stored = size;
        std::printf("\n%d stored rows (filled in %.0f ms)\n", stored, msSince(clock));
        if (!DBManager::openLocalDatabase(kAccount, dir.path(), false))
            return 1;

        // Pushed messages.
        const std::vector<DBMessageSave> plainRecords = pushedRecords(stored, QStringLiteral("plain"));
        const double plainP50 = plainPushedP50(path, rawRows(plainRecords), plainRecords);
        std::vector<double> micros;
        // A prefix of its own makes these messages new. With the ids of the plain set the test
        // would find them stored, and the insert would never be timed.
        for (const DBMessageSave &record : pushedRecords(stored, QStringLiteral("store"))) {
            QElapsedTimer one;
            one.start();
            if (!DBMessage::getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag))
                DBMessage::saveMessage(kOwn, record);
            micros.push_back(double(one.nsecsElapsed()) / 1000.0);
        }
        printRatio("pushed message, DBMessage (test + insert) p50", percentile(micros, 0.5), plainP50, "us");
        const double workerUs = workerPushedUs(pushedRecords(stored, QStringLiteral("worker")));
        printRatio("pushed message, save worker, per message", workerUs, plainP50, "us");
        // Without this the median would mix in the times of test and insert from the loop above.
        micros.clear();
        const std::vector<DBMessageSave> inserts = pushedRecords(stored, QStringLiteral("insert"));
        for (const DBMessageSave &record : inserts) {
            QElapsedTimer one;
            one.start();
            DBMessage::saveMessage(kOwn, record);
            micros.push_back(double(one.nsecsElapsed()) / 1000.0);
        }
        printRatio("DBMessage::saveMessage alone p50", percentile(micros, 0.5),
                   plainInsertP50(path, rawRows(pushedRecords(stored, QStringLiteral("plaininsert")))), "us");

        // All pages.
        qint64 plainRows = 0;
        const double keysetMs = plainKeysetWalkMs(path, plainRows);
        clock.restart();
        qint64 rows = 0;
        // Ends at the first page that is not full, like the plain walks, but with the store's own
        // page size.
        for (int offset = 0;; offset += MessageTable::kPageSize) {
            const int page = DBMessage::getMessagesByJid(kOwn, offset).size();
            rows += page;
            if (page < MessageTable::kPageSize)
                break;
        }
        printRatio("all pages (getMessagesByJid) vs keyset walk", msSince(clock), keysetMs, "ms");
        if (stored <= 100000)
            printRatio("  the plain offset walk vs keyset walk", plainOffsetWalkMs(path), keysetMs, "ms");
        // Equal counts show that both walks covered the same rows, without which the ratio would
        // mean little.
        std::printf("  (%lld rows paged, plain %lld)\n", rows, plainRows);

        if (stored < 100000)
            continue;
        // Fill and the plain loops write past the store, so the index is brought up to date here,
        // timed on its own. Otherwise the first keyword would carry that cost, and the candidate
        // query, which runs before the store's search, would read an outdated index.
        clock.restart();
        DBMessage::searchMessages(kOwn, QStringLiteral("warm-up"), 0);
        std::printf("  index brought up to date at the first search: %.0f ms\n", msSince(clock));
        for (const char *word : {kRareWord, kOnePercentWord, kCommonWord}) {
            const QString keyword = QString::fromLatin1(word);
            qint64 candidateRows = 0;
            qint64 scanRows = 0;
            const double candidateMs = plainSearchMs(path, keyword, true, candidateRows);
            const double scanMs = plainSearchMs(path, keyword, false, scanRows);
            clock.restart();
            const qint64 found = DBMessage::searchMessages(kOwn, keyword, 0).size();
            const double storeMs = msSince(clock);
            // The three counts stand side by side so that a difference in what was found shows
            // before the times are compared.
            std::printf("  search \"%s\": %lld rows (candidate query %lld, scan %lld)\n", word, found,
                        candidateRows, scanRows);
            printRatio("    searchMessages vs trigram candidate query", storeMs, candidateMs, "ms");
            printRatio("    searchMessages vs plain LIKE scan", storeMs, scanMs, "ms");
        }
    }
    DBManager::closeLocalDatabase();
    return 0;
}
