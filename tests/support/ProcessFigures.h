#ifndef PARLIX_TESTS_PROCESSFIGURES_H
#define PARLIX_TESTS_PROCESSFIGURES_H

#include <QByteArray>
#include <QtGlobal>

// What the test process holds and uses, for tests that measure a bound.
class ProcessFigures
{
public:
    ProcessFigures() = delete;

    // A value of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when the
    // system has none.
    static qint64 statusBytes(const QByteArray &key);
    static qint64 residentBytes() { return statusBytes("VmRSS"); }
    // Starts a new peak of the resident size; false where the system keeps
    // none.
    static bool resetResidentPeak();
    // Processor time the process has used, all threads, in seconds.
    static double cpuSeconds();
};

#endif
