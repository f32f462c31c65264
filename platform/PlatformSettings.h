#ifndef PARLIX_PLATFORMSETTINGS_H
#define PARLIX_PLATFORMSETTINGS_H

#include <QString>
#include <QVariant>

// The installation's own settings file. It holds what the client keeps in
// the Windows registry and the values of this installation that are not
// server-address keys of "allurl.ini": the base addresses of the servers
// (group "Servers", read by CUrlInfo), the default SIP domain, the module list, the pre-signed template address,
// the monitoring signing key and the old conference host name.
//
// The file is "Tavrin/IM.ini" under the user's writable configuration
// location unless setFilePath() points it elsewhere. Every call opens its
// own settings object under one process-wide lock, so any thread may call.
class PlatformSettings
{
public:
    PlatformSettings() = delete;

    static QString filePath();
    // Points every later call at another file; an empty path restores the
    // default location.
    static void setFilePath(const QString &path);

    static QVariant value(const QString &key, const QVariant &defaultValue = QVariant());
    static void setValue(const QString &key, const QVariant &value);
    // The text of a key, or the default when it is empty or absent.
    static QString textValue(const QString &key, const char *defaultValue);

    static QString defaultSipDomain();
    // Comma-separated module files of the client, this module's own first.
    static QString moduleList();
    // Pre-signed object-storage address of the import template; empty
    // unless the installation sets it.
    static QString importTemplateUrl();
    // Key mixed into the signed text of monitoring uploads. A secret of the
    // installation: empty unless set, and never written to a log.
    static QString monitorSigningKey();
    // Host name of the old conference service that settings migration
    // rewrites to the short room domain.
    static QString oldConferenceHost();

    // Registry stand-in: a value under a registry key path such as
    // "HKEY_LOCAL_MACHINE\SOFTWARE\Tavrin\IM".
    static QString registryValue(const QString &keyPath, const QString &name);
    static void setRegistryValue(const QString &keyPath, const QString &name, const QString &value);

private:
    static QString registryKey(const QString &keyPath, const QString &name);
};

#endif
