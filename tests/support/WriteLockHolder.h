#ifndef PARLIX_TESTS_WRITELOCKHOLDER_H
#define PARLIX_TESTS_WRITELOCKHOLDER_H

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

// Another writer of a database file, as the message-save worker is during
// its commit: on a thread and connection of its own it begins a write
// transaction, writes one row into last_time, holds the write lock until
// release() answers true (or a bound passes) and then commits.
class WriteLockHolder
{
public:
    // The row the holder writes.
    static const QString kSessionId; // "lock-holder"

    WriteLockHolder();
    ~WriteLockHolder(); // waits for the thread

    // Starts the thread; release is polled on it.
    void start(const QString &path, std::function<bool()> release);
    // True once the lock is held (stays true after the commit).
    bool locked() const { return m_locked.load(); }
    // Waits for the thread; true when its commit succeeded.
    bool finish();

private:
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_locked {false};
    std::atomic<bool> m_committed {false};
};

#endif
