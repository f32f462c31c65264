/*
 * Runs a second SQLite writer on its own thread: start() opens a named connection there, takes the
 * write lock with BEGIN IMMEDIATE, writes one row and polls the release callback before it
 * commits. Two atomic flags carry progress back to the test thread, m_locked once the row is
 * written and m_committed once COMMIT has succeeded. finish() joins the thread before it reads the
 * second flag.
 */
#include "tests/support/WriteLockHolder.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

namespace {

const QString kConnectionName = QStringLiteral("write-lock-holder");
// Long enough for any release a test waits for; the holder never blocks a
// test beyond it.
constexpr int kHoldBoundMs = 20000;
const QString kOptions = QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000");

} // namespace

const QString WriteLockHolder::kSessionId = QStringLiteral("lock-holder");

WriteLockHolder::WriteLockHolder() = default;

WriteLockHolder::~WriteLockHolder()
{
    finish();
}

void WriteLockHolder::start(const QString &path, std::function<bool()> release)
{
    m_thread.reset(QThread::create([this, path, release] {
        {
            // The inner scope destroys the query and the database handle first, because
            // removeDatabase needs a connection that nothing uses any more.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnectionName);
            database.setDatabaseName(path);
            database.setConnectOptions(kOptions);
            if (database.open()) {
                QSqlQuery query(database);
                if (query.exec(QStringLiteral("BEGIN IMMEDIATE"))
                    && query.exec(QStringLiteral("INSERT OR REPLACE INTO last_time(sessionId, lastTime) VALUES('")
                                  + kSessionId + QStringLiteral("', 'held')"))) {
                    m_locked = true;
                    const QDeadlineTimer bound(kHoldBoundMs);
                    while (!release() && !bound.hasExpired())
                        QThread::yieldCurrentThread();
                    m_committed = query.exec(QStringLiteral("COMMIT"));
                }
            }
            database.close();
        }
        QSqlDatabase::removeDatabase(kConnectionName);
    }));
    m_thread->start();
}

bool WriteLockHolder::finish()
{
    if (m_thread)
        m_thread->wait();
    return m_committed.load();
}
