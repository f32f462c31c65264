/*
 * Turns kernel and Qt figures into fixed units: times into counts of 100 ns, memory and disk space
 * into bytes. A figure that cannot be read comes back as false, 0 or a usable default, depending
 * on the method. Process times take two paths, getrusage for this process and a parse of /proc for
 * another, and both add user and kernel time. The only state is two atomics, the clock and DPI
 * overrides, which are looked up on each call.
 */
#include "platform/PlatformSystem.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>

#include <atomic>
#include <ctime>

#include <sys/resource.h>
#include <sys/types.h>
#include <ucontext.h>
#include <unistd.h>

namespace {

constexpr int kDefaultDpi = 96;
constexpr qint64 kNanosPerTick = 100;
constexpr qint64 kTicksPerMicro = 10;
constexpr qint64 kTicksPerSecond = 10000000;
// Fields 14 and 15 of /proc/<pid>/stat, counted after the command name.
constexpr int kStatUtimeIndex = 11;
constexpr int kStatStimeIndex = 12;

// Atomics let a setter run while other threads read; null and 0 mean no override.
std::atomic<PlatformSystem::WallClock> g_wallClock {nullptr};
std::atomic<int> g_dpiOverride {0};

qint64 systemWallTime()
{
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    // Counts from the Unix epoch and drops what is below 100 ns: 2 s and 350 ns give 20000000 + 3
    // = 20000003.
    return qint64(now.tv_sec) * kTicksPerSecond + now.tv_nsec / kNanosPerTick;
}

qint64 timevalTicks(const timeval &tv)
{
    return qint64(tv.tv_sec) * kTicksPerSecond + qint64(tv.tv_usec) * kTicksPerMicro;
}

bool otherProcessTimes(qint64 processId, qint64 *total)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(processId));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name is in parentheses and may hold blanks.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return false;
    // The text after the last parenthesis begins with field 3, so field 14 lands at index 14 - 3 =
    // 11 and field 15 at index 12.
    const QList<QByteArray> fields = line.mid(close + 1).simplified().split(' ');
    if (fields.size() <= kStatStimeIndex)
        return false;
    bool okUser = false;
    bool okSystem = false;
    const qint64 ticks = fields.at(kStatUtimeIndex).toLongLong(&okUser)
                         + fields.at(kStatStimeIndex).toLongLong(&okSystem);
    // With 100 clock ticks a second, one tick is 10000000 / 100 = 100000 units, so 250 ticks give
    // 25000000, which is 2.5 s.
    const long clockTicks = sysconf(_SC_CLK_TCK);
    if (!okUser || !okSystem || clockTicks <= 0)
        return false;
    *total = ticks * (kTicksPerSecond / clockTicks);
    return true;
}

} // namespace

qint64 PlatformSystem::wallTime100ns()
{
    const WallClock clock = g_wallClock.load();
    return clock ? clock() : systemWallTime();
}

void PlatformSystem::setWallClock(WallClock clock)
{
    g_wallClock.store(clock);
}

qint64 PlatformSystem::currentProcessId()
{
    return qint64(getpid());
}

bool PlatformSystem::processTimes100ns(qint64 processId, qint64 *total)
{
    if (!total)
        return false;
    // For the own process getrusage needs no file and reports microseconds, finer than the clock
    // ticks of /proc.
    if (processId == currentProcessId()) {
        rusage usage {};
        if (getrusage(RUSAGE_SELF, &usage) != 0)
            return false;
        *total = timevalTicks(usage.ru_utime) + timevalTicks(usage.ru_stime);
        return true;
    }
    // An id of 0 or below fails here, before a path is built from it.
    return processId > 0 && otherProcessTimes(processId, total);
}

quint64 PlatformSystem::processResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Files of /proc report a size of 0: read them whole, never by atEnd().
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:    12345 kB"
        const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
        bool ok = false;
        // For "12345 kB" this is 12345, and the result 12345 * 1024 = 12641280 bytes. With nothing
        // after the colon, value(0) is empty, the conversion fails and the result is 0.
        const quint64 kib = parts.value(0).toULongLong(&ok);
        return ok ? kib * 1024 : 0;
    }
    return 0;
}

quint64 PlatformSystem::totalPhysicalBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return quint64(pages) * quint64(pageSize);
}

int PlatformSystem::processorCount()
{
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    // A failed query gives -1 and counts as one processor, so callers can divide by the result.
    return count > 0 ? int(count) : 1;
}

bool PlatformSystem::diskFreeBytes(const QString &folder, quint64 *bytes)
{
    if (folder.isEmpty() || !bytes)
        return false;
    const QStorageInfo storage(folder);
    if (!storage.isValid() || !storage.isReady())
        return false;
    // A negative figure means unknown; the caller's variable is written only on success.
    const qint64 free = storage.bytesFree();
    if (free < 0)
        return false;
    *bytes = quint64(free);
    return true;
}

int PlatformSystem::screenDpi()
{
    const int dpiOverride = g_dpiOverride.load();
    if (dpiOverride > 0)
        return dpiOverride;
    // The cast fails both without an application and with a console-only one, where there is no
    // screen to ask.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return kDefaultDpi;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return kDefaultDpi;
    const int dpi = qRound(screen->logicalDotsPerInchX());
    return dpi > 0 ? dpi : kDefaultDpi;
}

void PlatformSystem::setScreenDpiOverride(int dpi)
{
    g_dpiOverride.store(dpi > 0 ? dpi : 0);
}

void PlatformSystem::contextAddresses(const void *context, quint64 *instruction, quint64 *frame)
{
    quint64 pc = 0;
    quint64 fp = 0;
    if (context) {
        const auto *uc = static_cast<const ucontext_t *>(context);
#if defined(__x86_64__)
        pc = quint64(uc->uc_mcontext.gregs[REG_RIP]);
        fp = quint64(uc->uc_mcontext.gregs[REG_RBP]);
#elif defined(__i386__)
        // The registers are signed 32-bit values here; going through quint32 keeps an address from
        // 0x80000000 up from being sign-extended to 64 bits.
        pc = quint64(quint32(uc->uc_mcontext.gregs[REG_EIP]));
        fp = quint64(quint32(uc->uc_mcontext.gregs[REG_EBP]));
#elif defined(__aarch64__)
        pc = quint64(uc->uc_mcontext.pc);
        fp = quint64(uc->uc_mcontext.regs[29]);
#else
        Q_UNUSED(uc);
#endif
    }
    if (instruction)
        *instruction = pc;
    if (frame)
        *frame = fp;
}
