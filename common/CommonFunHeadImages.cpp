/*
 * Stores a user's picture as one file named by the user id, and makes a hash that tells when a
 * file has changed.
 */
#include "common/CommonFun.h"
#include "common/MessageFileName.h"

#include "common/HeadImages.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

namespace {
constexpr int kHeadImageQuality = 100;
} // namespace

// A jid without "@" is used whole, since left(-1) returns the entire string. An empty result means
// only that no file name could be made.
QString CommonFun::saveHeadImage(const QString &jid, const QPixmap &picture, const QSize &size,
                                 const QString &suffix)
{
    // The proportions are not kept: a 200x100 picture asked for at 50x50 is squeezed.
    const QImage image = picture.toImage().scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // Both parts come from the peer: the file stays inside the folder.
    const QString userId = MessageFileName::localName(jid.left(jid.indexOf(QLatin1Char('@'))));
    const QString ending = MessageFileName::localName(suffix);
    if (userId.isEmpty() || ending.isEmpty()) {
        LOG_WARN << "CommonFun::saveHeadImage(),ERROR,no file name for jid=" << jid << ",suffix=" << suffix
                 << "\n";
        return QString();
    }

    const UserSettings *own = UserSettings::instance();
    // The user id is appended directly, so either folder must end with a separator.
    const QString folder = !own->getAbsoluteMsgFilePath().isEmpty()
                               ? own->getHeadImageFolder()
                               : getImFilesFolder() + QLatin1Char('/') + own->getUserFolderName()
                                     + QStringLiteral("/designHeadImage/");
    const QString target = folder + userId + QLatin1Char('.') + ending;

    // At most one picture of the user stays in the folder.
    for (const char *other : {".jpg", ".png", ".jpeg"}) {
        const QString path = folder + userId + QLatin1String(other);
        // The target is spared because save overwrites it; a new "png" removes an older "jpg".
        if (path != target && QFileInfo::exists(path))
            QFile::remove(path);
    }
    if (!image.save(target, nullptr, kHeadImageQuality))
        LOG_WARN << "CommonFun::saveHeadImage(),ERROR,cannot save " << target << "\n";
    return target;
}

QString CommonFun::getFileStampHash(const QString &path)
{
    // The content is not read: the hash changes with the path or the modified time.
    const QByteArray text = (path + getFileModifiedText(path)).toUtf8();
    unsigned char digest[kSha1DigestBytes];
    sha1Digest(text.constData(), text.size(), digest);
    return toHexString(digest, kSha1DigestBytes);
}
