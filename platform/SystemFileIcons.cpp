/*
 * Tries ever more general icon sources until one answers: shellIcon() turns away paths that do not
 * exist, takes the icon from providerIcon() and renders it at one of two sizes.
 */
#include "platform/SystemFileIcons.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStyle>

QIcon SystemFileIcons::providerIcon(const QFileInfo &info)
{
    // Themes and styles need a QApplication; under a plain QCoreApplication, or none, the caller
    // gets a null icon.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return QIcon();
    const QMimeDatabase mimes;
    const QMimeType type = info.isDir() ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : mimes.mimeTypeForFile(info);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    if (icon.isNull())
        icon = QFileIconProvider().icon(info);
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    return icon;
}

QPixmap SystemFileIcons::shellIcon(const QString &path, bool large)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QPixmap();
    const QIcon icon = providerIcon(info);
    if (icon.isNull())
        return QPixmap();
    const int size = large ? kLargeSize : kSmallSize;
    // The size is an upper limit: an icon with only smaller pixmaps is not scaled up.
    return icon.pixmap(size, size);
}
