#ifndef PARLIX_CLOGTHREAD_H
#define PARLIX_CLOGTHREAD_H

#include "core/LogItem.h"

#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

class CLogWriter;

// The log queue: a thread of its own takes the queued items in order and
// hands each to the log writer, outside the lock.
class CLogThread : public QThread
{
    Q_OBJECT
public:
    // After this many items the thread pauses, capping its share in a burst.
    static constexpr int kItemsPerPause = 100;
    static constexpr int kPauseMs = 10;

    CLogThread();
    ~CLogThread() override;

    void addLog(int level, const QString &location, const QString &text);
    void addLog(const LogItem &item);
    void setWriter(CLogWriter *writer);
    CLogWriter *writer() const;
    void stop();

    // Items queued and items written or dropped so far; equal once the queue
    // has caught up.
    quint64 addedCount() const;
    quint64 takenCount() const;

protected:
    void run() override;

private:
    bool m_stop = false;
    mutable QMutex m_mutex;
    QWaitCondition m_wait;
    QList<LogItem> m_queue;
    CLogWriter *m_writer = nullptr;
    QAtomicInteger<quint64> m_added {0};
    QAtomicInteger<quint64> m_taken {0};
};

#endif
