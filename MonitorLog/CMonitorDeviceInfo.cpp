/*
 * Gathers the system name and the network addresses that the logger puts into its system block.
 * The free functions at the end read the real machine and feed the results to the static rules,
 * which work only on their arguments.
 */
#include "MonitorLog/CMonitorDeviceInfo.h"

#include <QNetworkInterface>
#include <QSysInfo>

namespace {

struct VersionName
{
    int value;
    const char *name;
};

// Windows version values as the system reports them.
const VersionName kVersionNames[] = {
    {0x10, "Windows NT"},
    {0x20, "Windows 2000"},
    {0x30, "Windows XP"},
    {0x40, "Windows Server 2003"},
    {0x80, "Windows Vista"},
    {0x90, "Windows 7"},
};
const char kUnknownWindows[] = "Unknown Windows";

// Compared as whole names with case, so "Local Area Connection 2" does not match.
const QString kLanNames[] = {QStringLiteral("Local Area Connection"), QStringLiteral("本地连接")};

bool isLanName(const QString &name)
{
    for (const QString &lan : kLanNames) {
        if (name == lan)
            return true;
    }
    return false;
}

} // namespace

// Looks for an exact match: 0x90 gives "Windows 7", while 0, the value used on other systems,
// falls through to the unknown name.
QString CMonitorDeviceInfo::windowsVersionName(int windowsVersion)
{
    for (const VersionName &entry : kVersionNames) {
        if (entry.value == windowsVersion)
            return QString::fromLatin1(entry.name);
    }
    return QString::fromLatin1(kUnknownWindows);
}

QString CMonitorDeviceInfo::localIPv4(const QList<Interface> &interfaces, const QList<QHostAddress> &allAddresses)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    for (const Interface &face : interfaces) {
        if (!isLanName(face.humanReadableName))
            continue;
        for (const QHostAddress &address : allAddresses) {
            // The named interface only opens the search; the address comes from the machine's full
            // list and may belong to another adapter.
            if (!address.isNull() && address.protocol() == QAbstractSocket::IPv4Protocol && address != loopback)
                return address.toString();
        }
    }
    return QString();
}

QString CMonitorDeviceInfo::macAddress(const QList<Interface> &interfaces)
{
    for (const Interface &face : interfaces) {
        // Validity is the only test, so the search ends here even if this interface has an empty
        // hardware address.
        if (face.valid)
            return face.hardwareAddress;
    }
    return QString();
}

QList<CMonitorDeviceInfo::Interface> CMonitorDeviceInfo::systemInterfaces()
{
    QList<Interface> result;
    for (const QNetworkInterface &face : QNetworkInterface::allInterfaces())
        result << Interface{face.humanReadableName(), face.isValid(), face.hardwareAddress()};
    return result;
}

int CMonitorDeviceInfo::systemWindowsVersion()
{
#ifdef Q_OS_WIN
    return int(QSysInfo::WindowsVersion);
#else
    return 0;
#endif
}

QString getWindowsVersionName()
{
    return CMonitorDeviceInfo::windowsVersionName(CMonitorDeviceInfo::systemWindowsVersion());
}

QString getLocalIPv4()
{
    return CMonitorDeviceInfo::localIPv4(CMonitorDeviceInfo::systemInterfaces(), QNetworkInterface::allAddresses());
}

QString getMacAddress()
{
    return CMonitorDeviceInfo::macAddress(CMonitorDeviceInfo::systemInterfaces());
}
