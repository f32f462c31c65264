/*
 * Copies the parts of a parsed XML body into a MessageData and works out the values the body does
 * not hold directly, such as local paths and degrees. The read methods fetch each part through
 * child(), where a missing element gives empty text, so an incomplete body still fills the record.
 * They set only the members of their own kind and reset no others. Voice and video take their
 * local paths from messageFilePath(), which depends on the current user settings.
 */
#include "content/XmlKindFields.h"

#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/XmlMessageBody.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"

#include <QCoreApplication>
#include <QDomElement>
#include <QFileInfo>

namespace {

// Millionths of a degree in the coordinates of a location body.
constexpr float kCoordinateScale = 1000000.0f;
constexpr int kCoordinateDecimals = 6;

// Starts with a slash because applicationDirPath() ends without one.
const QString kSystemAvatarFolder = QStringLiteral("/Resources/SystemAvatar/");
const QString kLocationTitleSuffix = QStringLiteral("的位置");
// The video's rotation when the body gives none.
const QString kDefaultRotation = QStringLiteral("90");

} // namespace

const QString XmlKindFields::kAudioFolder = QStringLiteral("/AudioMsgRec/");
const QString XmlKindFields::kVideoFolder = QStringLiteral("/VideoMsgRec/");

QString XmlKindFields::child(const QDomElement &root, const char *name)
{
    return XmlMessageBody::childText(root, QLatin1String(name));
}

QString XmlKindFields::messageFilePath(const QString &subfolder, const QString &name)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    // Without the empty check, the path would start at "/AudioMsgRec/" in the root of the file
    // system.
    if (!settings || settings->getMsgFileFolder().isEmpty())
        return QString();
    const QString path = MessageFileName::localPath(settings->getMsgFileFolder() + subfolder, name);
    // An empty result means there is no usable path and is passed on as it is, not made absolute.
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString XmlKindFields::coordinateText(const QString &millionths)
{
    // "39500000" becomes "39.500000". Text that is no number converts to 0 and gives "0.000000".
    const float degrees = millionths.toFloat() / kCoordinateScale;
    return QString::number(degrees, 'f', kCoordinateDecimals);
}

QString XmlKindFields::placeTitle(const QString &senderName)
{
    return senderName + kLocationTitleSuffix;
}

QString XmlKindFields::cardAvatarPath(const QString &photo, bool systemPhoto)
{
    // System avatars lie beside the program, so this branch works without user settings; the other
    // one returns "" when there are none.
    if (systemPhoto)
        return MessageFileName::localPath(QCoreApplication::applicationDirPath() + kSystemAvatarFolder, photo);
    const UserSettings *settings = CommonFun::getUserSettings();
    return settings ? MessageFileName::localPath(settings->getHeadImageFolder(), photo) : QString();
}

void XmlKindFields::readFile(MessageData &message, const QDomElement &root)
{
    message.fileName = child(root, "filename");
    message.fileSize = child(root, "filesize");
    message.fileTime = child(root, "timestamp");
    message.fileId = child(root, "url");
    const QString tag = root.tagName();
    if (tag == QLatin1String("sharefile")) {
        message.type = DisplayType::kShareFile;
    } else if (tag == QLatin1String("cloudfile")) {
        message.cloudFileId = child(root, "fileId");
        // Replaces the id taken from "url" above: with url "a" and fileId "7", both fileId and
        // cloudFileId end as "7".
        message.fileId = message.cloudFileId;
        message.type = DisplayType::kCloudFile;
    } else {
        message.type = DisplayType::kOfflineFile;
    }
}

void XmlKindFields::readVoice(MessageData &message, const QDomElement &root)
{
    const QString name = child(root, "filename");
    message.type = DisplayType::kVoice;
    message.mediaDuration = child(root, "duration");
    message.mediaId = child(root, "url");
    message.mediaName = name;
    // toInt() gives 0 for missing text, for text that is no number and for sizes beyond the int
    // range, so those are formatted as size 0.
    message.mediaSize = CommonFun::formatFileSize(child(root, "filesize").toInt());
    message.localFilePath = messageFilePath(kAudioFolder, name);
}

void XmlKindFields::readVideo(MessageData &message, const QDomElement &root)
{
    const QString name = child(root, "filename");
    const QString pictureName = child(root, "picfilename");
    const QString rotation = child(root, "rotate");
    message.type = DisplayType::kVideo;
    message.mediaDuration = child(root, "duration");
    message.mediaName = name;
    message.mediaId = child(root, "url");
    message.mediaSize = CommonFun::formatFileSize(child(root, "filesize").toInt());
    // Only a missing or empty element takes the default; an explicit "0" stays "0".
    message.mediaRotate = rotation.isEmpty() ? kDefaultRotation : rotation;
    message.picName = pictureName;
    message.picId = child(root, "picurl");
    message.localFilePath = messageFilePath(kVideoFolder, name);
    // The preview picture shares the video's folder, so the two differ by file name alone.
    message.localPicPath = messageFilePath(kVideoFolder, pictureName);
}
