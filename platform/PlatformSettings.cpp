#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>

namespace {

QMutex g_mutex;          // guards g_overridePath and every file access
QString g_overridePath;

// Defaults lie under ".invalid" so that an installation that sets nothing
// never reaches a real host by accident.
const char kDefaultSipDomain[] = "sip.tavrin.invalid";
const char kDefaultModuleList[] =
    "libParlix.so,libParlixContacts.so,libParlixLogin.so,libParlixChatWindow.so,"
    "libParlixMainWindow.so,libParlixGroupChat.so,libParlixSettings.so,"
    "libParlixScreenshot.so,libParlixUpgrade.so";
const char kDefaultOldConferenceHost[] = "tavrin.invalid";

QString defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Tavrin/IM.ini");
}

QString currentPathLocked()
{
    return g_overridePath.isEmpty() ? defaultFilePath() : g_overridePath;
}

} // namespace

QString PlatformSettings::textValue(const QString &key, const char *defaultValue)
{
    const QString text = value(key).toString();
    return text.isEmpty() ? QString::fromUtf8(defaultValue) : text;
}

QString PlatformSettings::filePath()
{
    QMutexLocker lock(&g_mutex);
    return currentPathLocked();
}

void PlatformSettings::setFilePath(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_overridePath = path;
}

QVariant PlatformSettings::value(const QString &key, const QVariant &defaultValue)
{
    QMutexLocker lock(&g_mutex);
    QSettings settings(currentPathLocked(), QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    const QVariant result = settings.value(key, defaultValue);
    // A value with commas comes back as a list; callers of this file want
    // the text as written.
    if (result.type() == QVariant::StringList)
        return result.toStringList().join(QLatin1Char(','));
    return result;
}

void PlatformSettings::setValue(const QString &key, const QVariant &value)
{
    QMutexLocker lock(&g_mutex);
    const QString path = currentPathLocked();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("UTF-8");
    settings.setValue(key, value);
    settings.sync();
}

QString PlatformSettings::defaultSipDomain()
{
    return textValue(QStringLiteral("Sip/defaultDomain"), kDefaultSipDomain);
}

QString PlatformSettings::moduleList()
{
    return textValue(QStringLiteral("Modules/dlls"), kDefaultModuleList);
}

QString PlatformSettings::importTemplateUrl()
{
    return value(QStringLiteral("ImportTemp/importTemplateUrl")).toString();
}

QString PlatformSettings::monitorSigningKey()
{
    return value(QStringLiteral("Monitor/signKey")).toString();
}

QString PlatformSettings::oldConferenceHost()
{
    return textValue(QStringLiteral("Migration/oldConferenceHost"), kDefaultOldConferenceHost);
}

QString PlatformSettings::registryKey(const QString &keyPath, const QString &name)
{
    // QSettings treats "/" as the group separator and "\" as an ordinary
    // character in an INI key; keep the key path as one flat entry name.
    QString path = keyPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path.replace(QLatin1Char('/'), QLatin1Char('.'));
    return QStringLiteral("Registry/") + path + QLatin1Char('.') + name;
}

QString PlatformSettings::registryValue(const QString &keyPath, const QString &name)
{
    return value(registryKey(keyPath, name)).toString();
}

void PlatformSettings::setRegistryValue(const QString &keyPath, const QString &name,
                                        const QString &value)
{
    setValue(registryKey(keyPath, name), value);
}
