/*
 * Finds icons for files by type and for cloud entries, and gives picture files the suffix of their
 * content. Icons are kept as PNG files under the local data folder, named by suffix, so one file
 * serves all names with that suffix and is looked for before the system is asked. For a name with
 * no file behind it, an empty temporary file with the same ending is made for the system to judge.
 * The two repair methods share repairSuffix and differ in how they report its outcome.
 */
#include "common/CommonFun.h"
#include "common/MessageFileName.h"

#include "common/ImageKind.h"
#include "core/CLogManger.h"
#include "platform/SystemFileIcons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <functional>

namespace {

constexpr int kFileTypeIconSize = 32;
// Bytes read to tell a picture's format.
constexpr qint64 kImageHeadBytes = 8;

const char kIconCacheFolder[] = "/icon";
const char kCloudIconFolder[] = "/CloudIcon";
const char kIconResourceFolder[] = "/Resources/Html/messageTemplate/images/";
const char kProgramSuffix[] = "exe";
// Probe files are named "<random>_<file name>", so they keep the suffix.
const char kProbeTemplate[] = "/XXXXXX_";

QString dataLocation()
{
    return QFileInfo(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation))
        .absoluteFilePath();
}

QString iconResource(const char *fileName)
{
    return QCoreApplication::applicationDirPath() + QLatin1String(kIconResourceFolder)
           + QLatin1String(fileName);
}

QString iconCachePath(const QString &key)
{
    return dataLocation() + QLatin1String(kIconCacheFolder) + QLatin1Char('/') + key
           + QLatin1String(".png");
}

// The provider's icon of an empty file of the given name, made in `folder`
// for the question and removed again.
QIcon probeIcon(const QString &folder, const QString &fileName)
{
    // The random part stands before the name, so "report.pdf" becomes something like
    // "aB12cd_report.pdf" and still ends in its suffix.
    QTemporaryFile probe(folder + QLatin1String(kProbeTemplate) + fileName);
    if (!probe.open())
        return QIcon();
    // Closing releases the handle but keeps the file on disk; it goes when probe leaves scope,
    // after the provider has answered.
    probe.close();
    return SystemFileIcons::providerIcon(QFileInfo(probe.fileName()));
}

QPixmap probeShellIcon(const QString &folder, const QString &fileName, bool large)
{
    QTemporaryFile probe(folder + QLatin1String(kProbeTemplate) + fileName);
    if (!probe.open())
        return QPixmap();
    probe.close();
    return SystemFileIcons::shellIcon(probe.fileName(), large);
}

// The existence of the file alone decides: once it is there, make is not run again, even if the
// system's icon has changed since.
QPixmap loadOrMake(const QString &iconPath, const std::function<QPixmap()> &make)
{
    if (QFileInfo::exists(iconPath))
        return QPixmap(iconPath);
    const QPixmap icon = make();
    // A null icon is not stored, so the next call asks again.
    if (!icon.isNull())
        icon.save(iconPath, "PNG");
    return icon;
}

// newPath names an existing file only after Moved and NewNameTaken. CopyFailed sets it too, so
// callers must not use it then.
enum class SuffixRepair { Unreadable, Matches, Moved, NewNameTaken, CopyFailed };

// Gives a picture file the suffix of its content. newPath receives the name
// with that suffix: the part up to the last "." of the file name, or the whole
// path and "." when the file name has none.
SuffixRepair repairSuffix(const QString &path, QString &newPath)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SuffixRepair::Unreadable;
    // A file shorter than this gives fewer bytes; an empty one gives none and counts as
    // unreadable.
    const QByteArray head = file.peek(kImageHeadBytes);
    file.close();
    if (head.isEmpty())
        return SuffixRepair::Unreadable;

    const QFileInfo info(path);
    const int kind = getImageKind(head);
    // Content of no known kind keeps the suffix it has, so it ends as Matches and the file is left
    // alone.
    const QString suffix = kind > 0 ? imageKindSuffix(kind) : info.suffix();
    if (info.suffix() == suffix)
        return SuffixRepair::Matches;

    const QString fileName = info.fileName();
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // For "/a/photo.dat" and suffix "png", the name has 9 characters and its dot is at 5, so 9 - 5
    // - 1 = 3 are cut, giving "/a/photo.png". The dot is sought in the file name, so one in a
    // folder name does not count.
    newPath = dot >= 0 ? path.left(path.size() - (fileName.size() - dot - 1)) + suffix
                       : path + QLatin1Char('.') + suffix;
    // Nothing is overwritten: both files stay, and the callers switch to the one already there.
    if (QFileInfo::exists(newPath))
        return SuffixRepair::NewNameTaken;
    if (!QFile::copy(path, newPath)) {
        LOG_WARN << "CommonFun::repairImageSuffix(),ERROR,cannot copy " << path << " to " << newPath
                 << "\n";
        return SuffixRepair::CopyFailed;
    }
    // The old file goes only after the copy has succeeded, so a failed copy loses nothing.
    QFile::remove(path);
    return SuffixRepair::Moved;
}

} // namespace

QStringList CommonFun::getImageSuffixList()
{
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
            QStringLiteral("bmp"), QStringLiteral("gif")};
}

QPixmap CommonFun::getSystemFileIcon(QString path, bool large)
{
    return SystemFileIcons::shellIcon(path, large);
}

QPixmap CommonFun::getFileTypeIcon(const QString &path)
{
    const QString fileName = MessageFileName::localName(path);
    const QString suffix = QFileInfo(fileName).suffix();
    // The program icon ships with the client; it is read, never written.
    const QString programIcon = iconResource("exe.png");
    if (suffix == QLatin1String(kProgramSuffix) && QFileInfo::exists(programIcon))
        return QPixmap(programIcon);

    const QString iconPath = iconCachePath(suffix);
    if (QFileInfo::exists(iconPath))
        return QPixmap(iconPath);

    const QFileInfo info(path);
    const QIcon icon = info.exists() ? SystemFileIcons::providerIcon(info)
                                     : probeIcon(QDir::tempPath(), fileName);
    // The fallback picture is not stored under the suffix, so a later call can still get the real
    // icon.
    if (icon.isNull()) {
        const QString unknown = iconResource("unknown.png");
        return QFileInfo::exists(unknown) ? QPixmap(unknown) : QPixmap();
    }
    const QPixmap pixmap = icon.pixmap(kFileTypeIconSize, kFileTypeIconSize, QIcon::Normal, QIcon::On);
    pixmap.save(iconPath);
    return pixmap;
}

QString CommonFun::getFileTypeIconPath(const QString &path, int size)
{
    const QString fileName = MessageFileName::localName(path);
    const QString suffix = QFileInfo(fileName).suffix();
    // The default size shares its file with getFileTypeIcon: "pdf" at 32 gives "pdf.png", at 48
    // "pdf_x48.png".
    const QString key =
        size == kFileTypeIconSize ? suffix : suffix + QLatin1String("_x") + QString::number(size);
    const QString programIcon = QFileInfo(iconResource("exe.png")).absoluteFilePath();
    // The key carries the size, so the shipped program icon serves size 32 only; "exe_x48" goes on
    // to the system's icon.
    if (key == QLatin1String(kProgramSuffix) && QFileInfo::exists(programIcon))
        return programIcon;

    const QString result = QFileInfo(iconCachePath(key)).absoluteFilePath();
    if (QFileInfo::exists(result))
        return result;

    QIcon icon = SystemFileIcons::providerIcon(QFileInfo(path));
    if (icon.isNull())
        icon = probeIcon(QDir::tempPath(), fileName);
    // Unlike getFileTypeIcon, this returns the path without testing that the picture is there.
    if (icon.isNull())
        return QFileInfo(iconResource("unknown.png")).absoluteFilePath();
    icon.pixmap(size, size, QIcon::Normal, QIcon::On).save(result);
    return result;
}

QPixmap CommonFun::getCloudIcon(QString name, bool large, bool isFolder)
{
    const QString folder = dataLocation() + QLatin1String(kCloudIconFolder);
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkdir(folder);

    if (isFolder) {
        const QString iconPath =
            folder + (large ? QLatin1String("/folderB.png") : QLatin1String("/folder.png"));
        // The cache folder itself serves as the sample folder, which is why it is created first.
        return loadOrMake(iconPath, [&] { return SystemFileIcons::shellIcon(folder, large); });
    }

    const QString fileName = MessageFileName::localName(name);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    // For "a.pdf" the small icon is "pdf.png" and the large one "pdfB.png", so the two sizes never
    // share a file.
    const QString iconName = dot < 0 ? (large ? QStringLiteral("unknownB.png") : QStringLiteral("unknown.png"))
                                     : fileName.mid(dot + 1) + (large ? QLatin1String("B.png") : QLatin1String(".png"));
    return loadOrMake(folder + QLatin1Char('/') + iconName,
                      [&] { return probeShellIcon(folder, fileName, large); });
}

QString CommonFun::getImageSuffix(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    // The bytes are examined only when Qt cannot load the picture; one that loads keeps its
    // suffix.
    if (!QPixmap(path).isNull())
        return suffix;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return suffix;
    const int kind = getImageKind(file.readAll());
    return kind > 0 ? imageKindSuffix(kind) : suffix;
}

// path changes only when the result is true. False also covers a suffix that was already right, so
// it does not by itself mean failure.
bool CommonFun::repairImageSuffix(QString &path)
{
    QString newPath;
    switch (repairSuffix(path, newPath)) {
    case SuffixRepair::Moved:
    case SuffixRepair::NewNameTaken:
        path = newPath;
        return true;
    default:
        return false;
    }
}

// The fallback is used only for a file that is empty or cannot be opened; after a failed copy the
// old path is still good and is returned.
QString CommonFun::getRepairedImagePath(const QString &path, const QString &fallback)
{
    QString newPath;
    switch (repairSuffix(path, newPath)) {
    case SuffixRepair::Unreadable:
        return fallback;
    case SuffixRepair::Moved:
    case SuffixRepair::NewNameTaken:
        return newPath;
    default:
        return path;
    }
}

QString CommonFun::getSaveImageFilter(QString name)
{
    static const char *const filters[][3] = {
        {"png", nullptr, "PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)"},
        {"jpg", "jpeg", "JPEG (*.jpg *.jpeg);;PNG (*.png);;BMP (*.bmp)"},
        {"bmp", nullptr, "BMP (*.bmp);;PNG (*.png);;JPEG (*.jpg *.jpeg)"},
        {"gif", nullptr, "GIF (*.gif);;PNG (*.png);;JPEG (*.jpg *.jpeg);;BMP (*.bmp)"},
    };
    name = name.toLower();
    // The name may be a bare suffix or a whole file name, since a row matches anywhere in it. The
    // first matching row wins: "jpg_copy.png" gets the PNG row.
    for (const auto &row : filters) {
        if (name.contains(QLatin1String(row[0])) || (row[1] && name.contains(QLatin1String(row[1]))))
            return QLatin1String(row[2]);
    }
    return QString();
}
