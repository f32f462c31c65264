// Figures of the store foundation: opening both files (fresh and again) and
// a batch of inserts through the statement runner.
#include "common/CServerSettings.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {
constexpr int kBatchRows = 20000;
constexpr int kReopens = 20;
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // These objects are handed over by address, so they live in main until the store is closed.
    CommonData context;
    LoginUserInfo login;
    CServerSettings settings;
    context.setLoginUserInfo(&login);
    context.setServerSettings(&settings);
    CommonFun::setCommonData(&context);

    QElapsedTimer timer;
    timer.start();
    // The agent file is opened only if the local one succeeded, and the time covers both. The
    // temporary folder starts empty, so this open has to create the files.
    const bool opened = DBManager::openLocalDatabase(QStringLiteral("bench"), dir.path(), true)
        && DBManager::openAgentDatabase(QStringLiteral("bench"), dir.path());
    out << "fresh open of both files (create 52 tables): " << timer.nsecsElapsed() / 1000 << " us"
        << (opened ? "" : " FAILED") << '\n';

    timer.restart();
    // The files now exist with their tables, so these rounds measure opening without creation; the
    // total is divided by the rounds to give one pair.
    for (int i = 0; i < kReopens; ++i) {
        DBManager::openLocalDatabase(QStringLiteral("bench"), dir.path(), true);
        DBManager::openAgentDatabase(QStringLiteral("bench"), dir.path());
    }
    out << "open of current files (probes only): " << timer.nsecsElapsed() / 1000 / kReopens << " us per pair\n";

    // The rows are built before the clock restarts, which keeps string formatting out of the
    // insert figure.
    QList<QVariantList> rows;
    for (int i = 0; i < kBatchRows; ++i)
        rows.append(QVariantList {QString::number(i), QStringLiteral("alice@x/bob@x"), QStringLiteral("text %1").arg(i),
                                  qint64(i)});
    timer.restart();
    bool committed = false;
    {
        // The inner block ends the life of db before the clock is read and before the databases
        // are closed below.
        DBAccess db;
        committed = db.execBatch(QStringLiteral("INSERT INTO msgrecord(id, unique_jid, content, sequenceId) VALUES(?, ?, ?, ?)"),
                                 rows, DB_ERROR_LOG("bench::batch(),ERROR:"));
    }
    const qint64 us = timer.nsecsElapsed() / 1000;
    // The qint64 cast is needed because 20000 * 1000000 exceeds 32 bits. A batch of 400000 us
    // gives 50000 rows/s, and a time of 0 us prints 0 instead of dividing by zero.
    out << "batch insert of " << kBatchRows << " message rows in one transaction: " << us << " us ("
        << (us > 0 ? qint64(kBatchRows) * 1000000 / us : 0) << " rows/s)" << (committed ? "" : " FAILED") << '\n';

    DBManager::closeLocalDatabase();
    DBManager::closeAgentDatabase();
    // Clears the global pointer before context goes out of scope.
    CommonFun::setCommonData(nullptr);
    return opened && committed ? 0 : 1;
}
