// The open of an account's localData.db at 10,000 and 1,000,000 stored
// rows (warm: the file in the page cache), and what each part of the open
// adds: the read-only check and the schema step in one transaction with the
// completion of indexes; then the open after an unclean end: a child
// process that has both files open is killed with SIGKILL (idle, and in the
// middle of a write that has spilled into the file, which leaves a hot
// journal to roll back), and the next open is timed; beside them the
// whole-file probe, which no open runs any more. Run as root, it also
// times the opens and the probe cold (the page cache dropped before each
// run).

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <unistd.h>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QString kSmall = QStringLiteral("small");
const QString kLarge = QStringLiteral("large");
constexpr int kSmallRows = 10000;
constexpr int kLargeRows = 1000000;
constexpr int kConversations = 100;
constexpr int kRepeats = 21;      // timed runs per figure; the median is printed
constexpr int kProbeRepeats = 3;  // of the whole-file probe (it reads the file)
constexpr int kColdRepeats = 3;   // of each cold figure
constexpr int kUncleanRepeats = 7; // kills per figure of an open after an unclean end
constexpr int kChildLimitMs = 60000;
// Rows the killed writer inserts without committing: more than its page
// cache holds, so that changed pages reach the file before the kill.
constexpr int kUncommittedRows = 20000;
constexpr int kChildCacheKiB = 1024;
const char *const kDropCaches = "/proc/sys/vm/drop_caches";
const QString kHolderArgument = QStringLiteral("--hold-open");
const QString kIdle = QStringLiteral("idle");
const QString kWriting = QStringLiteral("writing");
const char kReady[] = "ready\n";

// Rows written by SQLite itself: about 400 bytes of text each, spread over
// the conversations, with message ids and sequence numbers.
bool fill(const QString &folder, const QString &account, int rows)
{
    if (!DBManager::openLocalDatabase(account, folder, true))
        return false;
    const bool filled = DBAccess().exec(
        QStringLiteral("INSERT INTO msgrecord(id, jid, unique_jid, sender, time, content, true_content, message_flag, "
                       "message_type, readed, senderJid, ztime, msgStatus, messageid, sequenceId) "
                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                       "SELECT 's' || i, 'alice@im.example.invalid', 'alice@im.example.invalid' || 'peer' || (i % ?), "
                       "'peer' || (i % ?), datetime(1577865600 + i, 'unixepoch'), "
                       "'<p><span>' || printf('%.300c', 'x') || ' message ' || i || '</span></p>', "
                       "'message ' || i, 'F', 0, 1, 'peer' || (i % ?), "
                       "strftime('%Y-%m-%d %H:%M:%f', 1577865600 + i, 'unixepoch'), 'receive', 's-msg-' || i, "
                       "i / ? + 1 FROM n"),
        {rows, kConversations, kConversations, kConversations, kConversations});
    DBManager::closeLocalDatabase();
    return filled;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

// The median time of one run of step, in milliseconds.
double timed(int repeats, const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        step();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

// Writes what is dirty and drops the page cache; false when this process
// may not (not root).
bool dropPageCache()
{
    ::sync();
    QFile drop(QString::fromLatin1(kDropCaches));
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

// The child: opens the account's two files (and, writing, inserts rows in
// a transaction it never commits), says it is ready and waits to be killed.
int holdOpen(const QStringList &arguments)
{
    const QString folder = arguments.value(0);
    const QString account = arguments.value(1);
    const bool writing = arguments.value(2) == kWriting;
    CommonData context;
    CommonFun::setCommonData(&context);
    if (!DBManager::openLocalDatabase(account, folder, true) || !DBManager::openAgentDatabase(account, folder))
        return 2;
    DBAccess db;
    if (writing) {
        db.exec(QStringLiteral("PRAGMA cache_size = -") + QString::number(kChildCacheKiB));
        if (!db.beginBatch()
            || !db.exec(QStringLiteral("INSERT INTO msgrecord(id, jid, unique_jid, content, messageid) "
                                       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                                       "SELECT 'u' || i, 'alice@im.example.invalid', 'uncommitted', "
                                       "printf('%.400c', 'u'), 'u-msg-' || i FROM n"),
                        {kUncommittedRows}))
            return 3;
    }
    std::fputs(kReady, stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1); // until the kill
}

// Starts a child holding the account's files open (writing or idle) and
// kills it with SIGKILL once it is ready; false when it did not get there.
bool killHolder(const QString &folder, const QString &account, const QString &mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kHolderArgument, folder, account, mode});
    QElapsedTimer clock;
    clock.start();
    while (!child.canReadLine() && child.state() != QProcess::NotRunning && clock.elapsed() < kChildLimitMs)
        child.waitForReadyRead(100);
    const bool ready = child.canReadLine() && child.readLine() == kReady;
    child.kill();
    child.waitForFinished(kChildLimitMs);
    return ready && child.exitStatus() == QProcess::CrashExit;
}

struct Figures
{
    double open = 0;          // openLocalDatabase with its full schema
    double readOnly = 0;      // the read-only check of file and folder
    double schema = 0;        // the schema step (one transaction, completion)
    double probe = 0;         // PRAGMA quick_check over the whole file
    double killedIdle = 0;    // the open after a holder of the files was killed
    double killedWriting = 0; // ... killed in the middle of a write
    double coldOpen = -1;     // the ordinary open with the file out of the cache; -1: not measured
    double coldKilledIdle = -1;
    double coldKilledWriting = -1;
    double coldProbe = -1;    // the probe likewise
    qint64 bytes = 0;
    qint64 rows = 0;          // rows after the unclean ends (the uncommitted ones rolled back)
    bool killed = true;       // every child was ready when it was killed
    bool reopened = true;     // every open after a kill succeeded
};

// The median of step's runs, each after the page cache was dropped
// (dropping is not timed); -1 when the cache cannot be dropped.
double timedCold(const std::function<void()> &step)
{
    std::vector<double> ms;
    for (int i = 0; i < kColdRepeats; ++i) {
        if (!dropPageCache())
            return -1;
        ms.push_back(timed(1, step));
    }
    return median(ms);
}

// The median open after a child holding the files (in mode) was killed;
// the kill and the cache drop of a cold run are not timed.
double timedAfterKill(const QString &folder, const QString &account, const QString &mode, bool cold,
                      Figures &figures)
{
    std::vector<double> ms;
    for (int i = 0; i < (cold ? kColdRepeats : kUncleanRepeats); ++i) {
        figures.killed = killHolder(folder, account, mode) && figures.killed;
        if (cold && !dropPageCache())
            return -1;
        QElapsedTimer clock;
        clock.start();
        figures.reopened = DBManager::openLocalDatabase(account, folder, true) && figures.reopened;
        DBManager::closeLocalDatabase();
        ms.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(ms);
}

Figures measure(const QString &folder, const QString &account)
{
    Figures figures;
    const QString path = QFileInfo(folder + QLatin1Char('/') + account + QLatin1Char('/') + DBManager::kLocalFileName)
                             .absoluteFilePath();
    const QString accountFolder = QFileInfo(path).absolutePath();
    const auto openAndClose = [&] {
        DBManager::openLocalDatabase(account, folder, true);
        DBManager::closeLocalDatabase();
    };
    figures.bytes = QFileInfo(path).size();
    // Warm: read once before timing.
    DBManager::checkLocalDatabaseIntegrity(accountFolder, true);
    figures.open = timed(kRepeats, openAndClose);
    figures.readOnly = timed(kRepeats, [&] {
        const QFileInfo file(path);
        const QFileInfo dir(file.absolutePath());
        volatile bool writable = file.isWritable() && file.permissions() && dir.isWritable() && dir.permissions();
        (void)writable;
    });
    DBManager::openLocalDatabase(account, folder, true);
    figures.schema = timed(kRepeats, [] { DBManager::createLocalTables(); });
    DBManager::closeLocalDatabase();
    figures.probe = timed(kProbeRepeats, [&] { DBManager::checkLocalDatabaseIntegrity(accountFolder, true); });
    DBManager::checkLocalDatabaseIntegrity(accountFolder, true);
    figures.killedIdle = timedAfterKill(folder, account, kIdle, false, figures);
    figures.killedWriting = timedAfterKill(folder, account, kWriting, false, figures);
    figures.coldOpen = timedCold(openAndClose);
    if (figures.coldOpen >= 0) {
        figures.coldKilledIdle = timedAfterKill(folder, account, kIdle, true, figures);
        figures.coldKilledWriting = timedAfterKill(folder, account, kWriting, true, figures);
        figures.coldProbe = timedCold([&] { DBManager::checkLocalDatabaseIntegrity(accountFolder, true); });
    }
    if (DBManager::openLocalDatabase(account, folder, true)) {
        DBAccess db;
        if (db.exec(QStringLiteral("SELECT count(*) AS n FROM msgrecord")) && db.next())
            figures.rows = db.int64(QStringLiteral("n"));
    }
    DBManager::closeLocalDatabase();
    return figures;
}

void printRow(const char *what, double small, double large)
{
    std::printf("  %-48s %10.3f ms %10.3f ms %8.2f\n", what, small, large, small > 0 ? large / small : 0.0);
}

void printHeader()
{
    std::printf("  %-48s %13s %13s %8s\n", "", "10k rows", "1M rows", "ratio");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int holder = int(arguments.indexOf(kHolderArgument));
    if (holder > 0)
        return holdOpen(arguments.mid(holder + 1));
    CommonData context;
    CommonFun::setCommonData(&context);
    QTemporaryDir dir;
    QElapsedTimer clock;
    clock.start();
    if (!fill(dir.path(), kSmall, kSmallRows) || !fill(dir.path(), kLarge, kLargeRows)) {
        std::fprintf(stderr, "cannot fill the stores\n");
        return 1;
    }
    std::printf("filled %d and %d rows in %.0f ms\n", kSmallRows, kLargeRows, double(clock.elapsed()));
    const Figures small = measure(dir.path(), kSmall);
    const Figures large = measure(dir.path(), kLarge);
    std::printf("open of localData.db, warm, median of %d (%d for the whole-file probe, %d kills per unclean end)\n",
                kRepeats, kProbeRepeats, kUncleanRepeats);
    printHeader();
    std::printf("  %-48s %10.1f MB %10.1f MB\n", "file size", double(small.bytes) / 1e6, double(large.bytes) / 1e6);
    printRow("open and close (the ordinary open)", small.open, large.open);
    printRow("  of it: read-only check of file and folder", small.readOnly, large.readOnly);
    printRow("  of it: schema step, one transaction", small.schema, large.schema);
    printRow("open after a kill -9 of an idle holder", small.killedIdle, large.killedIdle);
    printRow("open after a kill -9 in a write (hot journal)", small.killedWriting, large.killedWriting);
    printRow("whole-file probe (at no open any more)", small.probe, large.probe);
    printRow("open after an unclean end as it was (+ probe)", small.open + small.probe, large.open + large.probe);
    std::printf("  after a kill -9 / ordinary open: %.2f and %.2f (10k), %.2f and %.2f (1M)\n",
                small.killedIdle / small.open, small.killedWriting / small.open, large.killedIdle / large.open,
                large.killedWriting / large.open);
    std::printf("  rows after the kills: %lld and %lld (filled %d and %d)%s%s\n", qlonglong(small.rows),
                qlonglong(large.rows), kSmallRows, kLargeRows,
                small.killed && large.killed ? "" : "; a child was not ready when killed",
                small.reopened && large.reopened ? "" : "; an open after a kill FAILED");
    if (small.coldOpen < 0 || large.coldOpen < 0) {
        std::printf("cold: not measured (dropping the page cache needs root)\n");
        return 0;
    }
    std::printf("open of localData.db, cold (page cache dropped before each run), median of %d\n", kColdRepeats);
    printHeader();
    printRow("open and close (the ordinary open)", small.coldOpen, large.coldOpen);
    printRow("open after a kill -9 of an idle holder", small.coldKilledIdle, large.coldKilledIdle);
    printRow("open after a kill -9 in a write (hot journal)", small.coldKilledWriting, large.coldKilledWriting);
    printRow("whole-file probe", small.coldProbe, large.coldProbe);
    printRow("open after an unclean end as it was (+ probe)", small.coldOpen + small.coldProbe,
             large.coldOpen + large.coldProbe);
    return 0;
}
