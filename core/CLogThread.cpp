/*
 * Moves log writing off the calling threads. addLog() appends under m_mutex and wakes run(), which
 * takes one item at a time and writes it. The mutex also guards the writer pointer and the stop
 * flag, while the two counters are atomic and read without it. stop() is final, because nothing
 * resets m_stop, and at most one more item is finished after it; the rest of the queue stays
 * unwritten.
 */
#include "core/CLogThread.h"

#include "core/CLogWriter.h"

#include <QMutexLocker>

CLogThread::CLogThread()
    : QThread(nullptr)
{
}

CLogThread::~CLogThread()
{
    // A queue destroyed while its thread runs would leave the thread on freed
    // members: stop it, wake a wait on an empty queue and wait for the end.
    stop();
    wait();
}

void CLogThread::addLog(int level, const QString &location, const QString &text)
{
    addLog(LogItem{level, location, text});
}

void CLogThread::addLog(const LogItem &item)
{
    QMutexLocker lock(&m_mutex);
    m_queue.append(item);
    // Counted under the lock, so run() cannot take the item before it is counted.
    m_added.fetchAndAddRelaxed(1);
    m_wait.wakeAll();
}

void CLogThread::setWriter(CLogWriter *writer)
{
    QMutexLocker lock(&m_mutex);
    m_writer = writer;
}

CLogWriter *CLogThread::writer() const
{
    QMutexLocker lock(&m_mutex);
    return m_writer;
}

void CLogThread::stop()
{
    QMutexLocker lock(&m_mutex);
    m_stop = true;
    m_wait.wakeAll();
}

quint64 CLogThread::addedCount() const
{
    return m_added.loadRelaxed();
}

quint64 CLogThread::takenCount() const
{
    return m_taken.loadRelaxed();
}

void CLogThread::run()
{
    {
        QMutexLocker lock(&m_mutex);
        // Covers a stop() that came before the thread got to run.
        if (m_stop)
            return;
    }
    int sincePause = 0;
    for (;;) {
        LogItem item;
        CLogWriter *writer = nullptr;
        {
            QMutexLocker lock(&m_mutex);
            // A loop, since a wait can wake without a new item.
            while (m_queue.isEmpty() && !m_stop)
                m_wait.wait(&m_mutex);
            if (m_queue.isEmpty())
                return; // stopped while idle
            item = m_queue.takeFirst();
            writer = m_writer;
        }
        // Written without the lock so that slow file access does not hold up addLog(). The writer
        // must therefore outlive this call, even if setWriter() has replaced it meanwhile.
        if (writer)
            writer->write(item.level, item.location, item.text);
        // Items without a writer count too, otherwise the two counts would never meet again.
        m_taken.fetchAndAddRelaxed(1);
        // 100 items per 10 ms pause cap the output at 10,000 lines a second.
        if (++sincePause >= kItemsPerPause) {
            sincePause = 0;
            QThread::msleep(kPauseMs);
        }
        QMutexLocker lock(&m_mutex);
        if (m_stop)
            return;
    }
}
