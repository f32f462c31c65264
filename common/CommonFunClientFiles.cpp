// Client files, folders and ini helpers of CommonFun.
#include "common/CommonFun.h"
#include "core/ClientTexts.h"

#include "platform/PlatformPaths.h"
#include "platform/PlatformSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const char kClientVersion[] = "4.5.1.0";
const char kFilesFolderName[] = "/TavrinImFiles";
const char kInfoFolderName[] = "/TavrinIm";
const char kInfoIniName[] = "newIMInfo.ini";
const char kVersionIniName[] = "Version.ini";
const char kVersionRegistryKey[] = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavrin\\IM";
const char kVersionRegistryValue[] = "ThisVersion";
const char kShellFoldersKey[] =
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const char kAccountSeparator[] = "^^";

// Opens an INI file of the client in UTF-8.
class Utf8Ini
{
public:
    // The codec is set before any key is read or written, so non-ASCII text is decoded and encoded
    // the same way throughout. Pending changes are written to disk when the QSettings member is
    // destroyed.
    explicit Utf8Ini(const QString &path)
        : settings(path, QSettings::IniFormat)
    {
        settings.setIniCodec("UTF-8");
    }
    QSettings settings;
};

QString rewriteOldRoomAddress(QString text, const QString &oldHost)
{
    if (!oldHost.isEmpty())
        text.replace(oldHost, QStringLiteral("im"));
    text.replace(QStringLiteral("conference"), QStringLiteral("c"));
    return text;
}

} // namespace

// Tries the platform's location, then the registry value, then "Documents" under the home folder,
// taking the first that is not empty.
QString CommonFun::documentsFolder()
{
    QString folder = PlatformPaths::documentsLocation();
    if (folder.isEmpty())
        folder = PlatformSettings::registryValue(QString::fromLatin1(kShellFoldersKey),
                                                 QStringLiteral("Personal"));
    if (folder.isEmpty())
        folder = QDir::homePath() + QStringLiteral("/Documents");
    // Backslashes are converted first so that doubled ones turn into "//" and are caught by the
    // next step: "D:\\Docs" with two backslashes ends as "D:/Docs".
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.contains(QLatin1String("//")))
        folder.replace(QLatin1String("//"), QLatin1String("/"));
    return folder;
}

QString CommonFun::getImFilesFolder()
{
    return documentsFolder() + QLatin1String(kFilesFolderName);
}

QString CommonFun::getImInfoFolder()
{
    return documentsFolder() + QLatin1String(kInfoFolderName);
}

QString CommonFun::getImInfoIniPath()
{
    return getImInfoFolder() + QLatin1Char('/') + QLatin1String(kInfoIniName);
}

QString CommonFun::getVersionIniPath()
{
    return getImInfoFolder() + QLatin1Char('/') + QLatin1String(kVersionIniName);
}

// The value reaches the file when ini is destroyed on return, so each call is a complete open,
// change and write.
void CommonFun::writeIniValue(const QString &path, const QString &key, const QVariant &value)
{
    Utf8Ini ini(path);
    ini.settings.setValue(key, value);
}

QVariant CommonFun::readIniValue(const QString &path, const QString &key, const QVariant &defaultValue)
{
    Utf8Ini ini(path);
    return ini.settings.value(key, defaultValue);
}

// A language stored in the INI file wins over the system locale, which is consulted only when the
// entry is missing or empty.
QString CommonFun::getLanguageSetting()
{
    const QString language = readIniValue(getImInfoIniPath(), QStringLiteral("/languageSetting/language")).toString();
    if (!language.isEmpty())
        return language;
    const QLocale locale = QLocale::system();
    return languageCodeForLocale(locale.language(), locale.country());
}

QString CommonFun::languageCodeForLocale(QLocale::Language language, QLocale::Country country)
{
    // Both conditions must hold for zh_TW. Chinese with Hong Kong gives zh_TW, while Chinese with
    // any other country, or a non-Chinese language such as English, gives zh_CN.
    if (language == QLocale::Chinese && (country == QLocale::HongKong || country == QLocale::Taiwan))
        return QStringLiteral("zh_TW");
    return QStringLiteral("zh_CN");
}

QString CommonFun::getClientVersion()
{
    return QString::fromLatin1(kClientVersion);
}

QString CommonFun::getProductTitle()
{
    // QSettings ignores the leading slash, so this reads from the same "ThisVersion" group that
    // setThisVersion writes to.
    const QString title = readIniValue(getVersionIniPath(), QStringLiteral("/ThisVersion/title")).toString();
    if (!title.isEmpty())
        return title;
    return ClientTexts::tr("pelmoShowName");
}

void CommonFun::setThisVersion(const QString &version)
{
    {
        // The inner block ends the life of ini, so the INI file is written before the registry
        // value is set.
        Utf8Ini ini(getVersionIniPath());
        ini.settings.beginGroup(QStringLiteral("ThisVersion"));
        ini.settings.setValue(QStringLiteral("thisversion"), version);
        ini.settings.endGroup();
    }
    PlatformSettings::setRegistryValue(QString::fromLatin1(kVersionRegistryKey),
                                       QString::fromLatin1(kVersionRegistryValue), version);
}

QString CommonFun::getAccountUid(const QString &accountsFile, const QString &account)
{
    // With the mapping switched off the account serves as its own uid, and the file is not read.
    if (!isAccountUidMapEnabled())
        return account;
    if (account.isEmpty())
        return QString();
    const QStringList entries =
        readIniValue(accountsFile, QStringLiteral("/accounts/accountuidmap")).toStringList();
    QString uid;
    for (const QString &entry : entries) {
        // An entry is "account^^uid"; only the account part is compared,
        // so "12" never takes the uid of "123".
        const QStringList parts = entry.split(QLatin1String(kAccountSeparator));
        // The loop does not stop at a match, so the last entry for an account wins: "12^^7"
        // followed by "12^^9" gives "9". Entries without a separator are skipped, and no match
        // leaves the uid empty.
        if (parts.size() >= 2 && parts.at(0) == account)
            uid = parts.at(1);
    }
    return uid;
}

// Copies the direct keys of each top-level group and rewrites old room addresses on the way. Keys
// outside a group and nested groups are not visited, and destination keys absent from the source
// stay as they are.
void CommonFun::migrateSettingsFile(const QString &source, const QString &destination)
{
    QSettings from(source, QSettings::IniFormat);
    Utf8Ini to(destination);
    const QString oldHost = PlatformSettings::oldConferenceHost();
    const QStringList groups = from.childGroups();
    for (const QString &group : groups) {
        from.beginGroup(group);
        // Both files enter and leave the group together. Without the matching endGroup calls the
        // next group would be nested inside this one.
        to.settings.beginGroup(group);
        const QStringList keys = from.childKeys();
        for (const QString &key : keys) {
            // This group holds addresses in its values, as lists, so the items are rewritten and
            // the key is kept.
            if (group == QLatin1String("DialogOpen")) {
                QStringList items = from.value(key).toStringList();
                for (QString &item : items)
                    item = rewriteOldRoomAddress(item, oldHost);
                to.settings.setValue(key, items);
            } else if (group == QLatin1String("RoomMsgSet")) {
                // Here the address is the key, so the key is rewritten. The value is stored as an
                // integer, and text that is not a number becomes 0.
                to.settings.setValue(rewriteOldRoomAddress(key, oldHost), from.value(key).toInt());
            } else {
                to.settings.setValue(key, from.value(key));
            }
        }
        to.settings.endGroup();
        from.endGroup();
    }
}
