/*
 * Maps a received photo name to a picture path. The resolver tries the fixed pictures first, then
 * the avatars shipped beside the application, then the user's folder, which it asks for through
 * one process-wide function pointer on each such lookup.
 */
#include "core/HeadImagePath.h"

#include <atomic>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kSystemAvatarFolder = QStringLiteral("Resources/SystemAvatar/");

std::atomic<HeadImagePath::FolderSource> g_folderSource {nullptr};

HeadImagePath::Choice fixedPicture(const QString &picture)
{
    HeadImagePath::Choice choice;
    choice.headName = picture;
    choice.isSystemHead = true;
    choice.headPath = picture;
    return choice;
}
} // namespace

void HeadImagePath::setHeadImageFolderSource(FolderSource source)
{
    g_folderSource.store(source);
}

QString HeadImagePath::lastComponent(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Section -1 is the text after the last separator: "a/b\c.png" gives "c.png", and "a/" gives
    // "".
    return name.section(separators, -1);
}

HeadImagePath::Choice HeadImagePath::resolve(const QString &name, const QStringList &fixedPictures)
{
    if (name.isEmpty() || name == defaultHead())
        return fixedPicture(defaultHead());
    // Compared before the name is cut, so a fixed picture keeps its folders.
    if (fixedPictures.contains(name))
        return fixedPicture(name);

    const QString component = lastComponent(name);
    if (component.isEmpty() || component == QLatin1String(".") || component == QLatin1String(".."))
        return fixedPicture(defaultHead());
    QString file = component;
    if (!file.contains(QLatin1Char('.')))
        file += QStringLiteral(".jpg");

    Choice choice;
    choice.headName = component;
    // The absolute path serves only the existence check; headPath stays relative, like the default
    // picture's.
    const QString systemAvatar = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kSystemAvatarFolder + file;
    if (QFileInfo::exists(systemAvatar)) {
        choice.isSystemHead = true;
        choice.headPath = kSystemAvatarFolder + file;
    } else {
        const FolderSource source = g_folderSource.load();
        choice.isSystemHead = false;
        // Joined without a separator, so the source's text must end with one.
        choice.headPath = (source ? source() : QString()) + file;
    }
    return choice;
}
