/*
 * Chooses the file path for a user picture, checks whether received picture data can be shown, and
 * offers SHA-1 and hexadecimal helpers. Paths come from the built-in pictures or from a folder
 * derived from the host's settings. The path lookup does not promise that the file exists.
 */
#include "common/HeadImages.h"
#include "common/MessageFileName.h"

#include "common/CommonFun.h"
#include "common/ImageKind.h"
#include "common/UserSettings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

const char kDefaultHeadImage[] = "Resources/images/FriendDetail/defaultHead.png";

namespace {

constexpr qint64 kFirstSystemHead = 1;
constexpr qint64 kLastSystemHead = 20;
constexpr int kPictureHeadBytes = 4;
const char kSystemHeadFolder[] = "Resources/SystemAvatar";
const char kHeadImageFolder[] = "/designHeadImage";

// The head-image folder of the host's settings record.
QString headImageFolder()
{
    // Without a host record, a default-constructed one supplies the folder names.
    const UserSettings *host = CommonFun::getUserSettings();
    const UserSettings settings = host ? *host : UserSettings();
    const QString msgFilePath = settings.getAbsoluteMsgFilePath();
    if (!msgFilePath.isEmpty() && QFileInfo::exists(msgFilePath))
        return settings.getMsgFileFolder() + QLatin1String(kHeadImageFolder);
    // Used when the message file path is empty or does not exist on disk.
    return CommonFun::getImFilesFolder() + QLatin1Char('/') + settings.getUserFolderName()
           + QLatin1String(kHeadImageFolder);
}

} // namespace

QString getHeadImagePath(QString fileName, int kind, QString owner)
{
    // The name comes from peers and servers: the local file it names stays
    // inside the head-image folder.
    fileName = MessageFileName::localName(fileName);
    if (fileName.isEmpty() || owner.isEmpty())
        return QLatin1String(kDefaultHeadImage);
    if (!fileName.contains(QLatin1Char('.')))
        fileName += QLatin1String(".jpg");

    if (kind == 0) {
        // The part before the first dot decides: "7.jpg" gives 7 and is taken as a system picture
        // without looking at the disk. A name that is no number gives 0, outside the range, and
        // counts only if the file exists beside the program.
        const qint64 number = fileName.left(fileName.indexOf(QLatin1Char('.'))).toLongLong();
        const QString systemHead = QLatin1String(kSystemHeadFolder) + QLatin1Char('/') + fileName;
        if ((number >= kFirstSystemHead && number <= kLastSystemHead)
            || QFileInfo::exists(QCoreApplication::applicationDirPath() + QLatin1Char('/') + systemHead))
            return systemHead;
    }
    static const char *const prefixes[] = {"/", "/hf", "/hs"};
    // Must come before the lookup below, which uses kind as an index.
    if (kind < 0 || kind > 2)
        return QString();
    // For kind 1, the name "abc" ends up as "/hfabc.jpg" in the head-image folder.
    return headImageFolder() + QLatin1String(prefixes[kind]) + fileName;
}

QString getHeadImageFallback(QByteArray data, QString name)
{
    if (data.size() < kPictureHeadBytes || name.isEmpty())
        return QLatin1String(kDefaultHeadImage);
    const QString filesFolder = CommonFun::getImFilesFolder();
    // A side effect of the check: the files folder is created if needed, one level only, and a
    // failure is ignored.
    if (!QFileInfo::exists(filesFolder))
        QDir().mkdir(filesFolder);
    return getImageKind(data) != 0 ? QString() : QLatin1String(kDefaultHeadImage);
}

void sha1Digest(const char *data, int length, unsigned char digest[kSha1DigestBytes])
{
    // fromRawData() does not copy, so data must stay valid during the call; a negative length
    // hashes as empty input.
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromRawData(data, qMax(0, length)), QCryptographicHash::Sha1);
    for (int i = 0; i < kSha1DigestBytes; ++i)
        digest[i] = static_cast<unsigned char>(hash.at(i));
}

QChar hexDigit(int value)
{
    // The mask keeps the index within the 16 digits for any value, which lets toHexString() pass a
    // whole byte for its low digit.
    return QLatin1Char("0123456789abcdef"[value & 0xF]);
}

QString toHexString(const unsigned char *data, int length)
{
    QString text;
    text.reserve(2 * qMax(0, length));
    for (int i = 0; i < length; ++i) {
        text += hexDigit(data[i] >> 4);
        text += hexDigit(data[i]);
    }
    return text;
}
