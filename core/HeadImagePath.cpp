#include "core/HeadImagePath.h"

#include "common/CommonFun.h"
#include "common/UserSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace {
const QString kSystemAvatarFolder = QStringLiteral("Resources/SystemAvatar/");

HeadImagePath::Choice fixedPicture(const QString &picture)
{
    HeadImagePath::Choice choice;
    choice.headName = picture;
    choice.isSystemHead = true;
    choice.headPath = picture;
    return choice;
}
} // namespace

QString HeadImagePath::lastComponent(const QString &name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    return name.section(separators, -1);
}

HeadImagePath::Choice HeadImagePath::resolve(const QString &name, const QStringList &fixedPictures)
{
    if (name.isEmpty() || name == defaultHead())
        return fixedPicture(defaultHead());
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
    const QString systemAvatar = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kSystemAvatarFolder + file;
    if (QFileInfo::exists(systemAvatar)) {
        choice.isSystemHead = true;
        choice.headPath = kSystemAvatarFolder + file;
    } else {
        const UserSettings *settings = CommonFun::getUserSettings();
        choice.isSystemHead = false;
        choice.headPath = (settings ? settings->getHeadImageFolder() : QString()) + file;
    }
    return choice;
}
