// Shell actions and system information of CommonFun.
#include "common/CommonFun.h"

#include "common/CUrlInfo.h"
#include "platform/PlatformShell.h"
#include "platform/PlatformSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>
#include <QUrl>
#include <QUuid>

namespace {

constexpr quint64 kBytesPerMiB = 1048576;
constexpr quint64 kDiskFreeFallbackMB = 20000;
// Negative so that it cannot be confused with a real reading of 0 percent.
constexpr int kNoReading = -1;

// Process-wide state of the CPU readings.
QMutex g_cpuMutex;               // guards the three values below
int g_processorCount = -1;
// Zero in either of the two previous values means that no baseline has been taken yet.
qint64 g_previousWallTime = 0;   // 100-ns units
qint64 g_previousCpuTime = 0;    // 100-ns units, over the processor count

const char kFileManagerService[] = "--dest=org.freedesktop.FileManager1";
const char kFileManagerPath[] = "/org/freedesktop/FileManager1";
const char kFileManagerShowItems[] = "org.freedesktop.FileManager1.ShowItems";

QString localFileUrlText(const QString &path)
{
    // A comma would split the item list of the file-manager call.
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).replace(QLatin1Char(','),
                                                                          QLatin1String("%2C"));
}

} // namespace

quint64 CommonFun::getDiskFreeBytes(const QString &path)
{
    if (path.isEmpty())
        return 0;
    // The path is taken as that of a file and its parent folder is measured: "/data/a.txt" asks
    // about "/data". A failed query gives 0, the same as a full disk.
    const QString folder = QFileInfo(path).absolutePath();
    quint64 bytes = 0;
    return PlatformSystem::diskFreeBytes(folder, &bytes) ? bytes : 0;
}

// Measures the given folder itself. A failed query reports 20000, so that callers do not mistake
// it for a lack of space; this is the opposite of getDiskFreeBytes.
quint64 CommonFun::getDiskFreeMB(const QString &folder)
{
    quint64 bytes = 0;
    if (!PlatformSystem::diskFreeBytes(folder, &bytes))
        return kDiskFreeFallbackMB;
    return bytes / kBytesPerMiB;
}

bool CommonFun::showInExplorer(const QString &path)
{
    const QString fileName = QFileInfo(path).fileName();
    // Everything before the file name, "/data/" for "/data/a.txt". A bare file name or a path
    // ending in a slash leaves nothing, and the call returns false.
    const QString folder = path.left(qMax(0, path.indexOf(fileName)));
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    if (QFileInfo(path).isFile()) {
        // Ask the file manager to show the folder with the file selected.
        const QStringList arguments {QStringLiteral("--session"), QString::fromLatin1(kFileManagerService),
                                     QStringLiteral("--type=method_call"), QString::fromLatin1(kFileManagerPath),
                                     QString::fromLatin1(kFileManagerShowItems),
                                     QStringLiteral("array:string:") + localFileUrlText(QFileInfo(path).absoluteFilePath()),
                                     QStringLiteral("string:")};
        if (PlatformShell::startProgram(QStringLiteral("dbus-send"), arguments))
            return true;
    }
    // Reached for anything that is not a file, and when dbus-send could not be started; then just
    // the folder is opened. The outcome of that is not checked, so true means that a request was
    // made.
    PlatformShell::openUrl(QUrl::fromLocalFile(QFileInfo(folder).absoluteFilePath()));
    return true;
}

bool CommonFun::openWith(const QString &path)
{
    QFile file(path);
    // Opened only to find out whether the file can be read; from here on the result is true, even
    // if no program takes the file.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.close();
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (!PlatformShell::openUrl(QUrl::fromLocalFile(absolute))) {
        // The desktop services refused (no desktop session in this
        // process): hand the file to the desktop's opener program.
        PlatformShell::startProgram(QStringLiteral("xdg-open"), QStringList {absolute});
    }
    return true;
}

// Gives 0 when the path is empty or does not exist, 1 when the desktop refused to open it and 2
// when it accepted.
int CommonFun::openLocalFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return 0;
    return PlatformShell::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())) ? 2 : 1;
}

void CommonFun::sendMail(const QStringList &addresses)
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(addresses.join(QLatin1Char(';')), QUrl::TolerantMode);
    if (PlatformShell::openUrl(mail))
        return;
    // No mail program took the address list, so the web page is tried instead; the addresses are
    // not passed on to it.
    const QString webMail = CUrlInfo::getOaUrl(getOaUrlArgument());
    if (!webMail.isEmpty())
        PlatformShell::openUrl(QUrl(webMail, QUrl::TolerantMode));
}

QString CommonFun::getLocalIpAddress()
{
    const QNetworkInterface::InterfaceFlags wanted = QNetworkInterface::IsUp | QNetworkInterface::IsRunning
                                                     | QNetworkInterface::CanBroadcast
                                                     | QNetworkInterface::CanMulticast;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        // All four flags must be set, so an interface that is up but cannot broadcast is passed
        // over. The first IPv4 address in the system's interface order wins; without one the
        // result is empty.
        if ((flags & wanted) != wanted || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
        }
    }
    return QString();
}

QString CommonFun::createShortUuid()
{
    // The 16 bytes of the id make 24 Base64 characters, of which two are padding, so the text has
    // 22. The URL alphabet uses "-" and "_" in place of "+" and "/". Upper and lower case matter
    // when comparing.
    return QString::fromLatin1(QUuid::createUuid().toRfc4122().toBase64(
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Gives the share of processor time used since the previous successful call, in percent. There is
// a single baseline, not one per process, so successive calls must ask about the same processId
// for the difference to mean anything.
int CommonFun::getCpuUsage(qint64 processId)
{
    QMutexLocker lock(&g_cpuMutex);
    if (g_processorCount < 0)
        g_processorCount = PlatformSystem::processorCount();
    qint64 processTime = 0;
    if (!PlatformSystem::processTimes100ns(processId, &processTime))
        return kNoReading;
    const qint64 wallTime = PlatformSystem::wallTime100ns();
    // Dividing by the processor count makes 100 stand for all processors being busy, not one.
    const qint64 cpuTime = processTime / qMax(1, g_processorCount);
    if (g_previousWallTime == 0 || g_previousCpuTime == 0) {
        g_previousWallTime = wallTime;
        g_previousCpuTime = cpuTime;
        return kNoReading;
    }
    const qint64 wallDelta = wallTime - g_previousWallTime;
    // No time has passed on the clock: there is nothing to divide by, and the baseline stays for
    // the next call.
    if (wallDelta == 0)
        return kNoReading;
    const qint64 cpuDelta = cpuTime - g_previousCpuTime;
    g_previousWallTime = wallTime;
    g_previousCpuTime = cpuTime;
    // Adding half the divisor rounds to the nearest percent: 156 units of processor time in 1000
    // of wall time give (15600 + 500) / 1000 = 16.
    return int((cpuDelta * 100 + wallDelta / 2) / wallDelta);
}

int CommonFun::getProcessCpuUsage()
{
    const int usage = getCpuUsage(PlatformSystem::currentProcessId());
    // For display a missing reading counts as 0, so the first call gives 0 whatever the load.
    return usage == kNoReading ? 0 : usage;
}

quint64 CommonFun::getProcessMemoryKB()
{
    return PlatformSystem::processResidentBytes() >> 10;
}

quint64 CommonFun::getTotalPhysicalMemoryKB()
{
    return PlatformSystem::totalPhysicalBytes() >> 10;
}

int CommonFun::getProcessorCount()
{
    return PlatformSystem::processorCount();
}

int CommonFun::screenDpi()
{
    return PlatformSystem::screenDpi();
}

QString CommonFun::crashFrameText(const void *context)
{
    // Zeroed beforehand so that the text is well defined even if an address is not filled in.
    quint64 instruction = 0;
    quint64 frame = 0;
    PlatformSystem::contextAddresses(context, &instruction, &frame);
    return crashFrameText(instruction, frame);
}

QString CommonFun::crashFrameText(quint64 instructionAddress, quint64 frameAddress)
{
    // Addresses are written in decimal, so 0x10 appears as 16.
    return QStringLiteral("程序崩溃，AddrPC_Offset=") + QString::number(instructionAddress)
           + QStringLiteral("AddrFrame.Offset=") + QString::number(frameAddress);
}
