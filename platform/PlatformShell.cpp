/*
 * Sends each request to an installed hook or, without one, to the real desktop. The setters and
 * the two calls share the hooks under one mutex.
 */
#include "platform/PlatformShell.h"

#include <QDesktopServices>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>

namespace {
QMutex g_mutex;                        // guards the two hooks
PlatformShell::UrlHook g_urlHook;
PlatformShell::ProgramHook g_programHook;
} // namespace

bool PlatformShell::openUrl(const QUrl &url)
{
    UrlHook hook;
    {
        QMutexLocker lock(&g_mutex);
        // Copied so that the hook runs after the lock is released: the mutex is not recursive, and
        // a hook that sets another hook would deadlock.
        hook = g_urlHook;
    }
    if (hook)
        return hook(url);
    return QDesktopServices::openUrl(url);
}

bool PlatformShell::startProgram(const QString &program, const QStringList &arguments)
{
    ProgramHook hook;
    {
        QMutexLocker lock(&g_mutex);
        hook = g_programHook;
    }
    if (hook)
        return hook(program, arguments);
    return QProcess::startDetached(program, arguments);
}

void PlatformShell::setUrlHook(UrlHook hook)
{
    QMutexLocker lock(&g_mutex);
    g_urlHook = std::move(hook);
}

void PlatformShell::setProgramHook(ProgramHook hook)
{
    QMutexLocker lock(&g_mutex);
    g_programHook = std::move(hook);
}
