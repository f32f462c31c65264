#ifndef PARLIX_PLATFORMSHELL_H
#define PARLIX_PLATFORMSHELL_H

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Opens URLs through the desktop services and starts helper programs with
// an argument list (never a command line). Tests install hooks that record
// the calls instead, so nothing is launched.
class PlatformShell
{
public:
    using UrlHook = std::function<bool(const QUrl &url)>;
    using ProgramHook = std::function<bool(const QString &program, const QStringList &arguments)>;

    PlatformShell() = delete;

    // True when the desktop accepted the URL.
    static bool openUrl(const QUrl &url);
    // True when the program was started; it runs detached.
    static bool startProgram(const QString &program, const QStringList &arguments);

    // While a hook is set, the calls go to it and its answer is returned.
    // An empty hook restores the real desktop.
    static void setUrlHook(UrlHook hook);
    static void setProgramHook(ProgramHook hook);
};

#endif
