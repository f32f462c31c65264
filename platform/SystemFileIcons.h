#ifndef PARLIX_SYSTEMFILEICONS_H
#define PARLIX_SYSTEMFILEICONS_H

#include <QIcon>
#include <QPixmap>
#include <QString>

class QFileInfo;

// The desktop's icons of files and folders, standing in for the Windows
// shell's system image list: the icon theme's icon of the file's MIME type,
// else Qt's file icon provider, else the style's plain file or folder icon.
// GUI thread only.
class SystemFileIcons
{
public:
    SystemFileIcons() = delete;

    // Small and large icons of the shell (16 and 48 pixels).
    static constexpr int kSmallSize = 16;
    static constexpr int kLargeSize = 48;

    // The icon of an existing file or folder at the small or large size; a
    // null pixmap when there is nothing at the path.
    static QPixmap shellIcon(const QString &path, bool large);
    // The file icon provider's icon for a file; looks at the name (suffix)
    // and, when the file exists, at its content.
    static QIcon providerIcon(const QFileInfo &info);
};

#endif
