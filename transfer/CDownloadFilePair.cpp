/*
 * Names, writes, reads and removes the files that make a download resumable. No state is kept
 * between calls: each path is derived from the target, so a resume finds its files only when given
 * the same target path.
 */
#include "transfer/CDownloadFilePair.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

namespace {
const QString kDataSuffix = QStringLiteral(".tmp");
// Appended to the data file's path, not the target's: "a.zip" gives "a.zip.tmp" and
// "a.zip.tmp.cfg".
const QString kSideSuffix = QStringLiteral(".cfg");
const QString kFileKey = QStringLiteral("FileInfo/file");
const QString kFileNameKey = QStringLiteral("FileInfo/fileName");
const QString kSizeKey = QStringLiteral("FileInfo/size");
const QString kTransferedSizeKey = QStringLiteral("FileInfo/TransferedSize");
} // namespace

QString CDownloadFilePair::dataFilePath(const QString &target)
{
    return target + kDataSuffix;
}

QString CDownloadFilePair::sideFilePath(const QString &target)
{
    return dataFilePath(target) + kSideSuffix;
}

void CDownloadFilePair::writeSideFile(const QString &target, const QString &fileName, qint64 size,
                                      qint64 transferred)
{
    QSettings side(sideFilePath(target), QSettings::IniFormat);
    side.setValue(kFileKey, target);
    side.setValue(kFileNameKey, fileName);
    side.setValue(kSizeKey, QString::number(size));
    // A negative count leaves a stored TransferedSize as it is, so rewriting the other keys at the
    // start of a resume does not lose it.
    if (transferred >= 0)
        side.setValue(kTransferedSizeKey, QString::number(transferred));
    side.sync();
}

qint64 CDownloadFilePair::sideFileTransferedSize(const QString &target)
{
    const QString path = sideFilePath(target);
    if (!QFile::exists(path))
        return -1;
    const QSettings side(path, QSettings::IniFormat);
    bool ok = false;
    // A missing key gives an empty string, which fails the conversion and so ends as -1, distinct
    // from a stored 0.
    const qint64 value = side.value(kTransferedSizeKey).toString().toLongLong(&ok);
    return ok ? value : -1;
}

bool CDownloadFilePair::putInPlace(const QString &target)
{
    const QString data = dataFilePath(target);
    // Checked before anything is touched: without a data file, the removal below would cost the
    // old target for nothing.
    if (!QFileInfo(data).isFile() || QFileInfo(target).isDir())
        return false;
    // A replacing rename first: the target is never missing in between.
    if (std::rename(QFile::encodeName(data).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    // Where a rename never replaces, the old file goes first.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    // QFile::rename() refuses an existing target, hence the removal before it.
    return QFile::rename(data, target);
}

void CDownloadFilePair::removeFiles(const QString &target)
{
    QFile::remove(dataFilePath(target));
    removeSideFile(target);
}

void CDownloadFilePair::removeSideFile(const QString &target)
{
    QFile::remove(sideFilePath(target));
}
