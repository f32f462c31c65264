#ifndef PARLIX_CLOGWRITER_H
#define PARLIX_CLOGWRITER_H

#include <QMutex>
#include <QString>

class QFile;
class QTextStream;

// Writes log items as lines of a UTF-8 file and rotates the file through
// numbered backups (path.1 newest .. path.N oldest) when it grows too large.
class CLogWriter
{
public:
    static constexpr qint64 kDefaultMaxSize = 10 * 1024 * 1024;
    static constexpr unsigned int kDefaultBackupCount = 10;

    explicit CLogWriter(const QString &path);
    ~CLogWriter();
    CLogWriter(const CLogWriter &) = delete;
    CLogWriter &operator=(const CLogWriter &) = delete;

    void write(int level, const QString &location, const QString &text);
    bool isEnabled(int level) const;
    static QString levelName(int level);
    QString fileName() const;
    QString path() const;

    void setMaxSizeKB(qint64 kilobytes);
    void setBackupCount(unsigned int count);
    void setMinimumLevel(int level);

    void flush();
    void close();
    void open();
    void clear();
    void rotate();

private:
    QString backupPath(unsigned int n) const;

    QString m_path;
    int m_minLevel = 0;
    qint64 m_maxSize = kDefaultMaxSize;
    unsigned int m_backupCount = kDefaultBackupCount;
    QFile *m_file = nullptr;
    QTextStream *m_stream = nullptr;
    bool m_open = false;
    mutable QMutex m_mutex;
};

#endif
