#ifndef PARLIX_CMONITORDEVICEINFO_H
#define PARLIX_CMONITORDEVICEINFO_H

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The machine facts of the monitoring system block: the system version
// name, the local IPv4 address and the MAC address. The rules work on the
// lists the system gives, so that they can be checked on any machine.
class CMonitorDeviceInfo
{
public:
    CMonitorDeviceInfo() = delete;

    // One network interface as the rules see it.
    struct Interface
    {
        QString humanReadableName;
        bool valid = false;
        QString hardwareAddress;
    };

    // The name of a Windows version value; "Unknown Windows" for any value
    // without a name (later versions and other systems).
    static QString windowsVersionName(int windowsVersion);
    // When an interface is named "Local Area Connection" or "本地连接", the
    // first address of the whole machine that is IPv4 and not 127.0.0.1;
    // else empty.
    static QString localIPv4(const QList<Interface> &interfaces, const QList<QHostAddress> &allAddresses);
    // The hardware address of the first valid interface; empty when none.
    static QString macAddress(const QList<Interface> &interfaces);

    // The interfaces of this machine in the system's order.
    static QList<Interface> systemInterfaces();
    // The Windows version value of this machine; 0 on other systems.
    static int systemWindowsVersion();
};

// The facts of this machine.
QString getWindowsVersionName();
QString getLocalIPv4();
QString getMacAddress();

#endif
