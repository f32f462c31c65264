// The open of an account's localData.db at 10,000 and 1,000,000 stored
// rows (warm: the file in the page cache), and what each part of the open
// adds: the read-only check, the session marker, the schema step in one
// transaction with the completion of indexes, and the whole-file probe that
// now runs only after a session that did not end with the close. Run as
// root, it also times the ordinary open and the probe cold (the page cache
// dropped before each run).

#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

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
const char *const kDropCaches = "/proc/sys/vm/drop_caches";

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

struct Figures
{
    double open = 0;        // openLocalDatabase with its full schema
    double readOnly = 0;    // the read-only check of file and folder
    double marker = 0;      // the session marker made and removed
    double schema = 0;      // the schema step (one transaction, completion)
    double probe = 0;       // PRAGMA quick_check over the whole file
    double uncleanOpen = 0; // an open after a session without the close
    double coldOpen = -1;   // the ordinary open with the file out of the cache; -1: not measured
    double coldProbe = -1;  // the probe likewise
    qint64 bytes = 0;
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

Figures measure(const QString &folder, const QString &account)
{
    Figures figures;
    const QString path = QFileInfo(folder + QLatin1Char('/') + account + QLatin1Char('/') + DBManager::kLocalFileName)
                             .absoluteFilePath();
    const QString marker = path + DBManager::kSessionMarkerSuffix;
    figures.bytes = QFileInfo(path).size();
    // Warm: read once before timing.
    DBManager::checkLocalDatabaseIntegrity(QFileInfo(path).absolutePath(), true);
    figures.open = timed(kRepeats, [&] {
        DBManager::openLocalDatabase(account, folder, true);
        DBManager::closeLocalDatabase();
    });
    figures.readOnly = timed(kRepeats, [&] {
        const QFileInfo file(path);
        const QFileInfo dir(file.absolutePath());
        volatile bool writable = file.isWritable() && file.permissions() && dir.isWritable() && dir.permissions();
        (void)writable;
    });
    figures.marker = timed(kRepeats, [&] {
        QFile made(marker);
        made.open(QIODevice::WriteOnly);
        made.close();
        QFile::remove(marker);
    });
    DBManager::openLocalDatabase(account, folder, true);
    figures.schema = timed(kRepeats, [] { DBManager::createLocalTables(); });
    DBManager::closeLocalDatabase();
    figures.probe = timed(kProbeRepeats, [&] { DBManager::checkLocalDatabaseIntegrity(QFileInfo(path).absolutePath(), true); });
    figures.uncleanOpen = timed(kProbeRepeats, [&] {
        QFile made(marker);
        made.open(QIODevice::WriteOnly);
        made.close();
        DBManager::openLocalDatabase(account, folder, true);
        DBManager::closeLocalDatabase();
    });
    figures.coldOpen = timedCold([&] {
        DBManager::openLocalDatabase(account, folder, true);
        DBManager::closeLocalDatabase();
    });
    figures.coldProbe =
        timedCold([&] { DBManager::checkLocalDatabaseIntegrity(QFileInfo(path).absolutePath(), true); });
    return figures;
}

void printRow(const char *what, double small, double large)
{
    std::printf("  %-44s %10.3f ms %10.3f ms %8.2f\n", what, small, large, small > 0 ? large / small : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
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
    std::printf("open of localData.db, warm, median of %d (%d for the whole-file probe)\n", kRepeats, kProbeRepeats);
    std::printf("  %-44s %13s %13s %8s\n", "", "10k rows", "1M rows", "ratio");
    std::printf("  %-44s %10.1f MB %10.1f MB\n", "file size", double(small.bytes) / 1e6, double(large.bytes) / 1e6);
    printRow("open and close (the ordinary open)", small.open, large.open);
    printRow("  of it: read-only check of file and folder", small.readOnly, large.readOnly);
    printRow("  of it: session marker made and removed", small.marker, large.marker);
    printRow("  of it: schema step, one transaction", small.schema, large.schema);
    printRow("whole-file probe (no longer at an open)", small.probe, large.probe);
    printRow("open after a session without the close", small.uncleanOpen, large.uncleanOpen);
    printRow("ordinary open as it was (open + probe)", small.open + small.probe, large.open + large.probe);
    if (small.coldOpen < 0 || large.coldOpen < 0) {
        std::printf("cold: not measured (dropping the page cache needs root)\n");
        return 0;
    }
    std::printf("open of localData.db, cold (page cache dropped before each run), median of %d\n", kColdRepeats);
    printRow("open and close (the ordinary open)", small.coldOpen, large.coldOpen);
    printRow("whole-file probe", small.coldProbe, large.coldProbe);
    printRow("ordinary open as it was (open + probe)", small.coldOpen + small.coldProbe,
             large.coldOpen + large.coldProbe);
    return 0;
}
