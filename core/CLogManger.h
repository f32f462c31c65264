#ifndef PARLIX_CLOGMANGER_H
#define PARLIX_CLOGMANGER_H

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <type_traits>

class CLogWriter;
class CLogThread;

// The log front end. A statement sets a level and a location, appends text
// pieces and ends with the piece "\n", which queues the line to the log
// thread handed over with the context object. Each thread composes its own statement,
// so statements of the event thread and the transfer worker never mix.
class CLogManger : public QObject
{
    Q_OBJECT
public:
    static CLogManger *instance();

    // Called when the host hands over a context: lines go to the context's
    // writer through its log thread from then on (none while either is null).
    static void useContext(CLogWriter *writer, CLogThread *thread);

    void setLevel(int level);
    void setLocation(const QString &location);
    // Sets level and location in one call; the log macros use it.
    CLogManger *begin(int level, const QString &location);

    CLogManger &operator<<(const char *text);
    CLogManger &operator<<(const QString &text);
    CLogManger &operator<<(int value);
    CLogManger &operator<<(qint64 value);
    CLogManger &operator<<(bool value);
    template <typename T,
              typename = std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>
                                          && !std::is_same_v<T, int> && !std::is_same_v<T, qint64>>>
    CLogManger &operator<<(T value)
    {
        return *this << QString::number(value);
    }

    void writeLog(int level, const QString &location, const QString &text);
    void clearLog();
    void flushLog();
    CLogWriter *writer();

private:
    CLogManger();
    void queueLine(int level, const QString &location, const QString &text);

    QMutex m_mutex;                 // guards the members below
    CLogWriter *m_writer = nullptr;
    QPointer<CLogThread> m_thread;
};

// Location of a statement: the folder and file name as the build names them,
// joined by a backslash, then ":" and the line.
namespace ParlixLog {
constexpr const char *sourceTail(const char *path)
{
    const char *last = path;
    const char *prev = path;
    for (const char *p = path; *p; ++p) {
        if (*p == '/' || *p == '\\') {
            prev = last;
            last = p + 1;
        }
    }
    return prev;
}
QString makeLocation(const char *tail, int line);
} // namespace ParlixLog

#define PARLIX_LOG_LOCATION                                                                       \
    ([]() -> const QString & {                                                                    \
        static const QString location = ParlixLog::makeLocation(ParlixLog::sourceTail(__FILE__), \
                                                                __LINE__);                        \
        return location;                                                                          \
    }())

#define PARLIX_LOG(level) (*CLogManger::instance()->begin((level), PARLIX_LOG_LOCATION))
#define LOG_TRACE PARLIX_LOG(1)
#define LOG_DEBUG PARLIX_LOG(2)
#define LOG_INFO PARLIX_LOG(3)
#define LOG_WARN PARLIX_LOG(4)
#define LOG_ERROR PARLIX_LOG(5)
#define LOG_FATAL PARLIX_LOG(6)

#endif
