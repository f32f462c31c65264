/*
 * Reads the test process's own memory figures from Linux's /proc and its processor time from
 * getrusage.
 */
#include "tests/support/ProcessFigures.h"

#include <QFile>
#include <QList>

#include <sys/resource.h>

namespace {
constexpr qint64 kBytesPerKiB = 1024;
constexpr double kMicrosecondsPerSecond = 1e6;
} // namespace

qint64 ProcessFigures::statusBytes(const QByteArray &key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon makes the key match whole, so "VmR" does not find "VmRSS". A line "VmRSS:
        // 5120 kB" gives 5120 * 1024 = 5242880 bytes.
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').value(0).toLongLong() * kBytesPerKiB;
    }
    return -1;
}

bool ProcessFigures::resetResidentPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    // Writing 5 to clear_refs makes Linux set VmHWM back to the current resident size.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

double ProcessFigures::cpuSeconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / kMicrosecondsPerSecond;
}
