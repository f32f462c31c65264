/*
 * Renders a picture, or a text with picture markers, as two parallel pieces of HTML: body for
 * display now and content for storage. Both renderers look up the folders, let pictureTags() work
 * out the names, paths and tags of each picture they place, and collect absent thumbnails through
 * addDownload() for imageMap. The name as sent and the local file name run side by side and must
 * not be swapped: tags, lists and downloads use the first, paths on disk the second.
 */
#include "content/TextPictureHtml.h"

#include "bridge/ParlixQueries.h"
#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RichTextImageContent.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"

#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <algorithm>

const QString TextPictureHtml::kBurnPrefix = QStringLiteral("burn_");

namespace {

const QString kPictureFolder = QStringLiteral("/picRec/");
const QString kThumbnailMark = QStringLiteral(".256x256_100");
const QString kDefaultThumbnailType = QStringLiteral(".jpg");
const QString kGifType = QStringLiteral(".gif");
const QString kPictureMarker = QStringLiteral("{@img}");

struct PictureFolders
{
    QString stored; // relative to the chat page
    QString local;  // the message-file folder's pictures
};

PictureFolders pictureFolders()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "TextPictureHtml,ERROR,no user settings: pictures have no local files" << "\n";
        // Without settings the local folder is empty, so no local path can be formed, no picture
        // counts as missing and nothing is queued for download.
        return {QLatin1String("..") + kPictureFolder, QString()};
    }
    // A user folder named "u1" gives the stored path "../u1/picRec/".
    return {QLatin1String("../") + settings->getUserFolderName() + kPictureFolder,
            settings->getMsgFileFolder() + kPictureFolder};
}

// The local thumbnail's file name; empty for a name without a local file.
QString localThumbnailName(const QString &name)
{
    const QString local = MessageFileName::localName(name);
    // The thumbnail suffix goes onto the local name, not the sent one, so the result matches the
    // file on disk.
    return local.isEmpty() ? QString() : TextPictureHtml::thumbnailName(local);
}

// Absolute path of the local thumbnail of name in folder; empty when the
// name has no local file.
QString localThumbnailFile(const QString &folder, const QString &name)
{
    const QString thumb = localThumbnailName(name);
    if (thumb.isEmpty() || folder.isEmpty())
        return QString();
    const QString path = MessageFileName::localPath(folder, thumb);
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// The two tags of one picture and whether it still has to be downloaded.
struct PictureTags
{
    QString name;
    QString fileId;
    QString stored;
    QString display;
    bool missing = false; // a local file is expected and not there yet
};

PictureTags pictureTags(const PictureContent &picture, const MessageData &message, const PictureFolders &folders)
{
    PictureTags tags;
    tags.name = TextPictureHtml::pictureName(picture.id, message.burnAfterRead);
    tags.fileId = picture.fileId;
    const QString localThumb = localThumbnailName(tags.name);
    // A name without a local file still needs something in the stored tag, so it falls back to the
    // thumbnail of the name as sent; the display tag gets an empty path then.
    const QString storedThumb = localThumb.isEmpty() ? TextPictureHtml::thumbnailName(tags.name) : localThumb;
    const QString absoluteLocal = localThumbnailFile(folders.local, tags.name);
    tags.stored = ChatHtmlFragments::buildStoredPictureTag(picture, folders.stored + storedThumb, tags.name,
                                                           tags.fileId, message.sequenceId);
    tags.display = ChatHtmlFragments::buildDisplayPictureTag(picture, absoluteLocal, tags.name, tags.fileId,
                                                             message.sequenceId);
    // An empty path means that no local file can ever appear, so it must not count as missing.
    tags.missing = !absoluteLocal.isEmpty() && !QFileInfo::exists(absoluteLocal);
    return tags;
}

void addDownload(MessageData::ImageMap &pending, const PictureTags &tags)
{
    // Keyed by file id: a picture that occurs twice in one text is queued once, under its first
    // name.
    if (tags.missing && !pending.contains(tags.fileId))
        pending.insert(tags.fileId, tags.name);
}

// One piece of the text of a text with pictures, as markup: mentions in
// group chats, links, line breaks. Mentions come first and links go into
// text only, so that neither lands inside the other's tag.
QString textPiece(MessageData &message, QString piece, const QString &linkStyle)
{
    // The flag is only set here, never cleared, so a mention in an earlier piece survives later
    // pieces without one. Outside rooms the mention step does not run at all.
    if (message.chatKind == ChatKind::kRoom && ChatHtmlFragments::buildMentionHtml(piece, message.peerJid))
        message.mentionsMe = true;
    CommonFun::linkifyTextNodes(piece, linkStyle);
    CommonFun::newlineToBr(piece);
    return piece;
}

} // namespace

QString TextPictureHtml::thumbnailName(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return name + kDefaultThumbnailType + kThumbnailMark + kDefaultThumbnailType;
    // The type starts at the last dot and includes it: "a.b.png" becomes
    // "a.b.png.256x256_100.png", while "a.GIF" stays as it is.
    const QString type = name.mid(dot);
    if (type.compare(kGifType, Qt::CaseInsensitive) == 0)
        return name;
    return name + kThumbnailMark + type;
}

QString TextPictureHtml::pictureName(const QString &id, bool burnAfterRead)
{
    return burnAfterRead && !id.startsWith(kBurnPrefix) ? kBurnPrefix + id : id;
}

QString TextPictureHtml::localThumbnailPath(const QString &name)
{
    return localThumbnailFile(pictureFolders().local, name);
}

void TextPictureHtml::renderPicture(MessageData &message, const PictureContent &picture)
{
    const PictureTags tags = pictureTags(picture, message, pictureFolders());
    message.body = tags.display;
    message.content = tags.stored;
    message.summary = QObject::tr("pic");
    // The list holds the thumbnail's name here, whereas renderTextWithPictures() lists the
    // pictures' own names.
    message.picFileList = thumbnailName(tags.name);
    MessageData::ImageMap pending;
    addDownload(pending, tags);
    // With nothing to download, a map the message already has is left in place.
    if (!pending.isEmpty())
        message.imageMap = pending;
}

void TextPictureHtml::renderTextWithPictures(MessageData &message, const RichTextImageContent &content)
{
    const QString css = ChatHtmlFragments::buildRichTextCss(content.style);
    // Escaped because the CSS goes into a quoted attribute, where a bare quote, as around a font
    // name, would end it early.
    const QString attributeCss = css.toHtmlEscaped();
    const QString linkStyle = QStringLiteral("style=\"") + attributeCss + QLatin1Char('"');
    const QString open = css.isEmpty() ? QStringLiteral("<span>")
                                       : QStringLiteral("<span style=\"") + attributeCss + QStringLiteral("\">");
    const QString close = QStringLiteral("</span>");

    // The text is escaped before any markup is added; done later, it would turn the tags built
    // below into visible text.
    QString text = PeerMarkup::escapeText(content.style.text.trimmed());
    CommonFun::replaceDoubleSpaces(text);
    // Pieces first, then their markup: a marker inside a link must not split
    // its tag.
    const QStringList parts = text.split(kPictureMarker, Qt::KeepEmptyParts);
    const QList<PictureContent> &pictures = content.pictures;
    const PictureFolders folders = pictureFolders();

    QString stored;
    QString display;
    QStringList names;
    MessageData::ImageMap pending;
    // Bounded by the shorter list, so neither index runs past its end. For "a{@img}b{@img}c" with
    // two pictures there are three parts: the loop writes a, picture 1, b, picture 2, and the step
    // after it adds c.
    const int placed = std::min(pictures.size(), parts.size());
    for (int i = 0; i < placed; ++i) {
        // An empty part adds no span, so pictures next to each other have no empty element between
        // them.
        const QString piece = parts.at(i).isEmpty() ? QString() : open + textPiece(message, parts.at(i), linkStyle) + close;
        const PictureTags tags = pictureTags(pictures.at(i), message, folders);
        stored += piece + tags.stored;
        display += piece + tags.display;
        names << tags.name;
        addDownload(pending, tags);
    }
    if (parts.size() > pictures.size() && !parts.last().isEmpty()) {
        const QString piece = open + textPiece(message, parts.last(), linkStyle) + close;
        stored += piece;
        display += piece;
    }

    message.body = display;
    message.content = stored;
    // Needs the finished display HTML, so it comes after the loop and the tail.
    message.summary = bodySummary(display);
    message.picFileList = names.join(QLatin1Char(','));
    if (!pending.isEmpty())
        message.imageMap = pending;
}

QString TextPictureHtml::bodySummary(const QString &html)
{
    const QString answer = queryText4257Event(html);
    // An answer equal to the input is taken to mean that nobody converted it.
    if (answer != html)
        return answer;
    QString plain = html;
    CommonFun::htmlToPlainText(plain);
    // Pictures leave object characters in the text.
    plain.replace(QChar(QChar::ObjectReplacementCharacter), QLatin1Char(' '));
    // Trims the ends and makes each run of white space one space, so the blanks left by pictures
    // do not pile up; a text of nothing but pictures ends up empty.
    return plain.simplified();
}
