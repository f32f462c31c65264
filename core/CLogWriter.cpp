/*
 * Appends formatted lines to a file that stays open between writes and renames it to a numbered
 * backup once it reaches the size limit. The methods that touch shared state lock m_mutex
 * themselves, and the mutex is not recursive, so clear() and rotate() hold it only between their
 * calls to close() and open(). Lines that other threads write in that gap are dropped, because
 * m_open is then false.
 */
#include "core/CLogWriter.h"

#include "core/Constants.h"
#include "core/LocalClock.h"
#include "core/LogFormat.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTextStream>

CLogWriter::CLogWriter(const QString &path)
    : m_path(path)
{
    open();
}

CLogWriter::~CLogWriter()
{
    close();
}

void CLogWriter::write(int level, const QString &location, const QString &text)
{
    {
        QMutexLocker lock(&m_mutex);
        if (!m_open || level < m_minLevel)
            return;
    }
    const QString stamp = LocalClock::nowText(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    const QString word = levelName(level);
    bool full = false;
    {
        QMutexLocker lock(&m_mutex);
        // Checked again because another thread may have closed the file while the stamp was made
        // without the lock.
        if (!m_file || !m_stream)
            return;
        *m_stream << formatLogLine(stamp, word, location, text);
        // Tested after writing, so the line that reaches the limit stays in the old file. rotate()
        // has to wait until this lock is released, since it locks again.
        full = m_file->size() >= m_maxSize;
    }
    if (full)
        rotate();
}

bool CLogWriter::isEnabled(int level) const
{
    QMutexLocker lock(&m_mutex);
    return m_minLevel <= level;
}

QString CLogWriter::levelName(int level)
{
    switch (level) {
    case 1: return ParlixConst::kLevelTrace;
    case 2: return ParlixConst::kLevelDebug;
    case 3: return ParlixConst::kLevelInfo;
    case 4: return ParlixConst::kLevelWarn;
    case 5: return ParlixConst::kLevelError;
    case 6: return ParlixConst::kLevelFatal;
    default: return QString();
    }
}

QString CLogWriter::fileName() const
{
    QMutexLocker lock(&m_mutex);
    return QFileInfo(m_path).fileName();
}

QString CLogWriter::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

void CLogWriter::setMaxSizeKB(qint64 kilobytes)
{
    QMutexLocker lock(&m_mutex);
    // 2 becomes 2048 bytes; the new limit applies from the next written line.
    m_maxSize = kilobytes * 1024;
}

void CLogWriter::setBackupCount(unsigned int count)
{
    QMutexLocker lock(&m_mutex);
    // Lowering the count leaves backups with higher numbers on disk, as rotate() only looks at 1
    // to n.
    m_backupCount = count;
}

void CLogWriter::setMinimumLevel(int level)
{
    QMutexLocker lock(&m_mutex);
    m_minLevel = level;
}

void CLogWriter::flush()
{
    QMutexLocker lock(&m_mutex);
    if (m_open && m_stream)
        m_stream->flush();
}

void CLogWriter::close()
{
    QMutexLocker lock(&m_mutex);
    // Makes a second close harmless, as when the destructor follows an explicit close().
    if (!m_open && !m_file)
        return;
    m_open = false;
    if (m_stream)
        m_stream->flush();
    if (m_file)
        m_file->close();
    // The stream goes first because it still refers to the file.
    delete m_stream;
    m_stream = nullptr;
    delete m_file;
    m_file = nullptr;
}

void CLogWriter::open()
{
    QMutexLocker lock(&m_mutex);
    if (m_open)
        return;
    delete m_stream;
    m_stream = nullptr;
    delete m_file;
    m_file = new QFile(m_path);
    // ReadWrite keeps the existing content, and the seek below puts new lines after it. If opening
    // fails, write() drops lines until a later open() succeeds.
    m_open = m_file->open(QIODevice::ReadWrite | QIODevice::Text);
    if (!m_open) {
        delete m_file;
        m_file = nullptr;
        return;
    }
    m_stream = new QTextStream(m_file);
    m_stream->setCodec("UTF-8");
    m_stream->setGenerateByteOrderMark(false);
    m_stream->seek(m_file->size());
}

void CLogWriter::clear()
{
    close();
    {
        QMutexLocker lock(&m_mutex);
        QFile::remove(m_path);
    }
    open();
}

QString CLogWriter::backupPath(unsigned int n) const
{
    return m_path + QLatin1Char('.') + QString::number(n);
}

void CLogWriter::rotate()
{
    close();
    {
        QMutexLocker lock(&m_mutex);
        const unsigned int n = m_backupCount;
        if (n > 0) {
            if (QFile::exists(backupPath(n)))
                QFile::remove(backupPath(n));
            // Runs from the highest number down because QFile::rename() does not overwrite. With n
            // = 3: .3 is removed, .2 becomes .3, .1 becomes .2, then the log becomes .1. With n =
            // 1 the loop does not run.
            for (unsigned int i = n - 1; i >= 1; --i) {
                if (QFile::exists(backupPath(i)))
                    QFile::rename(backupPath(i), backupPath(i + 1));
            }
            QFile::rename(m_path, backupPath(1));
        }
        // Still there when no backups are kept or the rename failed; removing it lets open() start
        // with an empty file.
        if (QFile::exists(m_path))
            QFile::remove(m_path);
    }
    open();
}
