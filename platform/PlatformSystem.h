#ifndef PARLIX_PLATFORMSYSTEM_H
#define PARLIX_PLATFORMSYSTEM_H

#include <QString>
#include <QtGlobal>

// Process and machine figures from the kernel: process times (getrusage,
// /proc/<pid>/stat), resident memory (/proc/self/status), physical memory
// and processors (sysconf), free disk space (QStorageInfo) and the screen
// DPI (the primary QScreen when a GUI application exists).
class PlatformSystem
{
public:
    using WallClock = qint64 (*)();

    PlatformSystem() = delete;

    // Wall-clock time in 100-ns units.
    static qint64 wallTime100ns();
    // Replaces the wall clock (tests); null restores the system clock.
    static void setWallClock(WallClock clock);

    // Kernel plus user time of a process in 100-ns units; false when the
    // process's times cannot be read.
    static bool processTimes100ns(qint64 processId, qint64 *total);
    static qint64 currentProcessId();
    // Resident set size of this process in bytes; 0 when unknown.
    static quint64 processResidentBytes();
    static quint64 totalPhysicalBytes();
    static int processorCount();
    // Free bytes of the volume holding the folder; false when the folder is
    // on no mounted volume or the volume cannot be queried.
    static bool diskFreeBytes(const QString &folder, quint64 *bytes);

    // Horizontal logical DPI of the primary screen, 96 without a GUI
    // application, or the override when one is set.
    static int screenDpi();
    // 0 removes the override.
    static void setScreenDpiOverride(int dpi);

    // Instruction and frame addresses of a signal handler's ucontext_t;
    // both 0 for a null context or an unknown processor.
    static void contextAddresses(const void *context, quint64 *instruction, quint64 *frame);
};

#endif
