/*
 * Builds log lines piece by piece and passes the finished ones to the log thread. The unfinished
 * line lives in thread-local storage, so the << operators take no lock until the closing "\n"
 * reaches queueLine(). m_mutex guards only the writer and thread pointers that useContext()
 * replaces. Until both are set, finished lines are dropped.
 */
#include "core/CLogManger.h"

#include "core/CLogThread.h"
#include "core/CLogWriter.h"

#include <QMutexLocker>

namespace {

// The statement a thread is composing.
struct Composer
{
    int level = 2;
    QString location;
    QString buffer;
};

thread_local Composer t_composer;

} // namespace

QString ParlixLog::makeLocation(const char *tail, int line)
{
    QString location = QString::fromUtf8(tail);
    location.replace(QLatin1Char('/'), QLatin1Char('\\'));
    location += QLatin1Char(':') + QString::number(line);
    return location;
}

CLogManger::CLogManger()
    : QObject(nullptr)
{
}

CLogManger *CLogManger::instance()
{
    static CLogManger *manager = new CLogManger; // lives until the process ends
    return manager;
}

void CLogManger::useContext(CLogWriter *writer, CLogThread *thread)
{
    CLogManger *self = instance();
    QMutexLocker lock(&self->m_mutex);
    self->m_writer = writer;
    self->m_thread = thread;
    if (thread && writer)
        thread->setWriter(writer);
}

void CLogManger::setLevel(int level)
{
    t_composer.level = level;
}

void CLogManger::setLocation(const QString &location)
{
    t_composer.location = location;
}

CLogManger *CLogManger::begin(int level, const QString &location)
{
    // The buffer is not cleared here, so a statement that lacks its closing "\n" piece runs into
    // the next one on the same thread.
    t_composer.level = level;
    t_composer.location = location;
    return this;
}

CLogManger &CLogManger::operator<<(const char *text)
{
    if (!text)
        return *this;
    // Only a piece that is exactly "\n" ends the line; "done\n" is appended as text, and so is a
    // QString holding a newline. Level 3 with the pieces "n=", 5 and "\n" queues "n=5" at level 3.
    if (text[0] == '\n' && text[1] == '\0') {
        Composer &c = t_composer;
        queueLine(c.level, c.location, c.buffer);
        c.buffer.clear();
        return *this;
    }
    t_composer.buffer += QString::fromUtf8(text);
    return *this;
}

CLogManger &CLogManger::operator<<(const QString &text)
{
    t_composer.buffer += text;
    return *this;
}

CLogManger &CLogManger::operator<<(int value)
{
    t_composer.buffer += QString::number(value);
    return *this;
}

CLogManger &CLogManger::operator<<(qint64 value)
{
    t_composer.buffer += QString::number(value);
    return *this;
}

CLogManger &CLogManger::operator<<(bool value)
{
    t_composer.buffer += value ? QLatin1Char('1') : QLatin1Char('0');
    return *this;
}

void CLogManger::writeLog(int level, const QString &location, const QString &text)
{
    queueLine(level, location, text);
}

void CLogManger::queueLine(int level, const QString &location, const QString &text)
{
    QMutexLocker lock(&m_mutex);
    // The lock is held through addLog() so that useContext() cannot swap the pointers in between.
    // m_thread turns null by itself when the thread object is destroyed.
    if (m_thread && m_writer)
        m_thread->addLog(level, location, text);
}

void CLogManger::clearLog()
{
    QMutexLocker lock(&m_mutex);
    // Reaches only what is already in the file; lines still queued in the thread are written
    // afterwards.
    if (m_writer)
        m_writer->clear();
}

void CLogManger::flushLog()
{
    QMutexLocker lock(&m_mutex);
    if (m_writer)
        m_writer->flush();
}

CLogWriter *CLogManger::writer()
{
    QMutexLocker lock(&m_mutex);
    return m_writer;
}
