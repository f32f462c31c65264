/*
 * Builds the HTML and CSS for chat messages: picture tags, mention links and font styles. Pictures
 * have a stored form with its own address and a display form that points to the local file or,
 * while that is missing, to a placeholder. buildImageHtml() writes both forms into one message and
 * records the files still to be fetched; the two picture tag functions return a single tag for a
 * JSON picture. Font values from a peer must pass a form test before they enter a style. Functions
 * that need the user settings log an error when there are none and leave the message or text as it
 * was, or return empty CSS.
 */
#include "content/ChatHtmlFragments.h"

#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "content/PeerMarkup.h"
#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "content/RoomMemberNames.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Has to equal the fallback of UserSettings::getChatFontFamily(); otherwise buildUserFontCss()
// would write a font-family for users who never chose one.
const QString kDefaultFontFamily = QStringLiteral("微软雅黑");
// Stands in for a size of zero or less. It differs from kPlainFontSize, so buildUserFontCss()
// writes 12px for an unset size.
constexpr double kDefaultFontSize = 12;
// This size and the colour below need no declaration in buildUserFontCss(). They are compared as
// text, so they must keep the form that fontSizeText() and QColor::name() produce.
const QString kPlainFontSize = QStringLiteral("14");
const QString kPlainColor = QStringLiteral("#000000");
const QString kBurnPrefix = QStringLiteral("burn_");
const QString kPictureFolder = QStringLiteral("/picRec/");
const QString kLoadingPicture = QStringLiteral("Resources/Image/loading.gif");
const QString kTransparentPicture = QStringLiteral("Resources/Image/transPic.png");
// Relative to the page, unlike the two Resources pictures, which absoluteFileUrl() resolves
// against the current folder.
const QString kPageLoadingPicture = QStringLiteral("./images/picloading.gif");
// The handlers are finished attributes and bypass attribute(), which would escape their quotes.
const QString kOnLoad = QStringLiteral("onload=\"javascript:resizeImg(this);\"");
const QString kOnErrorStored = QStringLiteral("onerror = \"javascript:replaceErrImg(this);\"");
const QString kOnErrorDisplay = QStringLiteral("onerror=\"javascript:replaceErrImg(this);\"");
constexpr float kFitSide = 256.0f;
constexpr float kMinSide = 30.0f;

// Selects the sizing rules in displaySize(): a GIF keeps its true size in the two display forms
// only, and fractions survive only in DisplayMissing.
enum class TagForm { Stored, DisplayPresent, DisplayMissing };

// Escapes the value itself, so callers pass raw text such as a sender's file name.
QString attribute(const char *key, const QString &value)
{
    return QLatin1String(key) + QLatin1String("=\"") + PeerMarkup::escapeAttribute(value) + QLatin1Char('"');
}

// The plain forms of a peer's font style, the only ones written into a style
// attribute: a family name without the characters that could end the value
// or the declaration, a size of one to three digits, a colour as #rgb,
// #rrggbb or a colour word.
constexpr int kMaxFontFamilyLength = 50;

bool isPlainFontFamily(const QString &family)
{
    // An empty name passes this test; the caller checks for that separately.
    if (family.size() > kMaxFontFamilyLength)
        return false;
    static const QString forbidden = QStringLiteral("'\"<>;\\(){}");
    return std::none_of(family.cbegin(), family.cend(),
                        [](QChar ch) { return forbidden.contains(ch) || ch.category() == QChar::Other_Control; });
}

bool isPlainFontSize(const QString &size)
{
    // The anchors make the whole value count: "12" passes, "12px" and empty text fail.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    return digits.match(size).hasMatch();
}

bool isPlainColor(const QString &color)
{
    // "#abc", "#a1b2c3" and "red" pass; "#abcd" and "rgb(1,2,3)" fail. A word is tested for its
    // letters only, not for being a known colour.
    static const QRegularExpression plain(QStringLiteral("^(#[0-9A-Fa-f]{3}|#[0-9A-Fa-f]{6}|[A-Za-z]{1,32})$"));
    return plain.match(color).hasMatch();
}

QString imgTag(const QStringList &attributes)
{
    return QLatin1String("<img ") + attributes.join(QLatin1Char(' ')) + QLatin1String("/>");
}

QString absoluteFileUrl(const QString &relativePath)
{
    // A relative path is resolved against the process's current folder, so the result changes if
    // that folder does.
    return CommonFun::toFileUrl(QFileInfo(relativePath).absoluteFilePath());
}

bool isGif(const QString &path)
{
    // Goes by the last suffix of the name, not by the content: "a.GIF" counts, "a.gif.png" does
    // not.
    return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

QString sideText(float side)
{
    return QString::number(double(side), 'g', 6);
}

// The shown width and height of a JSON picture in the given tag form.
QPair<QString, QString> displaySize(const PictureContent &picture, const QString &path, TagForm form)
{
    const bool gif = isGif(path);
    // A displayed GIF skips both the fitting and the minimum side.
    if (gif && form != TagForm::Stored)
        return {QString::number(picture.width), QString::number(picture.height)};

    float width = float(picture.width);
    float height = float(picture.height);
    if (!gif) {
        const bool keepFraction = form == TagForm::DisplayMissing;
        // The fitted short side loses its fraction except in DisplayMissing, and never drops below
        // 1.
        const auto fitted = [keepFraction](float side) {
            return std::max(keepFraction ? side : std::trunc(side), 1.0f);
        };
        // Portrait pictures: 300 x 1000 is scaled by 1000 / 256 = 3.90625, so the width becomes
        // 76.8, cut to 76 unless fractions are kept, and the height 256.
        if (height > width && height > kFitSide) {
            width = fitted(width / (height / kFitSide));
            height = kFitSide;
        } else if (width > kFitSide) {
            // Landscape and square pictures: 512 x 512 comes here and gives 256 x 256. A picture
            // with both sides at 256 or less keeps its size.
            height = fitted(height / (width / kFitSide));
            width = kFitSide;
        }
    }
    // The minimum is applied last and to each side alone, so a very narrow picture loses its
    // proportions: 10 x 5000 ends as 30 x 256.
    return {sideText(std::max(width, kMinSide)), sideText(std::max(height, kMinSide))};
}

QString sizeStyle(const QPair<QString, QString> &size)
{
    return QStringLiteral("width:%1px;height:%2px;").arg(size.first, size.second);
}

QStringList pictureHead(const QString &src, const QString &name, const QString &fileid, const QString &sequence)
{
    return {attribute("src", src), attribute("name", name), attribute("fileid", fileid),
            attribute("sequence", sequence)};
}

QStringList trueSize(const PictureContent &picture, const char *widthKey, const char *heightKey)
{
    // The keys are parameters because the missing-picture tag spells them trueWidth and
    // trueHeight, the other two tags in lower case.
    return {attribute(widthKey, QString::number(picture.width)), attribute(heightKey, QString::number(picture.height)),
            attribute("size", QString::number(picture.size))};
}

// The id and fileid attributes of a picture tag read as an XML element; both
// empty when the tag is not a well-formed img element.
QPair<QString, QString> pictureTagIds(const QString &tag)
{
    QDomDocument document;
    // XML is stricter than HTML: a tag without the closing slash, such as <img src="a">, fails to
    // parse and yields two empty ids.
    if (!document.setContent(tag) || document.documentElement().tagName() != QLatin1String("img"))
        return {};
    const QDomElement img = document.documentElement();
    return {img.attribute(QStringLiteral("id")), img.attribute(QStringLiteral("fileid"))};
}

QString fontSizeText(double size)
{
    // 13.9 becomes "13"; 0 and negative sizes become "12".
    const double shown = size > 0 ? size : kDefaultFontSize;
    return QString::number(std::trunc(shown), 'f', 0);
}

QString fontFlagsCss(bool bold, bool italic, bool underline)
{
    // Each part starts with a space and ends with a semicolon, so the result can be appended to
    // other declarations.
    QString css;
    if (bold)
        css += QLatin1String(" font-weight:600;");
    if (italic)
        css += QLatin1String(" font-style:italic;");
    if (underline)
        css += QLatin1String(" text-decoration: underline;");
    return css;
}

// The mention tokens of one run of text made links; true when the own user
// (or everybody) is mentioned.
bool mentionLinks(QString &text, const QString &link, const QString &myJid, const QString &roomJid)
{
    // Inverted greediness makes both groups take as little as possible, so two tokens in one text
    // stay two matches. The dot also matches line breaks, so a name may contain one.
    static const QRegularExpression token(QStringLiteral("\\{\\{@(.*)\\|(.*)\\}\\}"),
                                          QRegularExpression::InvertedGreedinessOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    QString result = text;
    // Matches are searched in scan, and replacements are made in result, so inserted links are not
    // searched for tokens again.
    QString scan = text;
    bool mentioned = false;
    for (QRegularExpressionMatch match = token.match(scan); match.hasMatch(); match = token.match(scan)) {
        const QString whole = match.captured(0);
        const QString id = match.captured(1);
        const QString name = match.captured(2);
        QString replacement;
        // A token without an id, such as {{@|Bob}}, becomes the plain text "@Bob" and does not
        // count as a mention.
        if (id.isEmpty()) {
            replacement = QLatin1Char('@') + name;
        } else {
            QString target;
            QString shown;
            if (id == QLatin1String("all")) {
                target = id;
                shown = QStringLiteral("全体成员");
                mentioned = true;
            } else {
                // The id is brought to its full form first, because both the comparison with myJid
                // and the name lookup use that form.
                target = CommonFun::toFullJid(id);
                if (target == myJid)
                    mentioned = true;
                shown = RoomMemberNames::getMemberDisplayName(target, name, roomJid);
            }
            // The target stands in single quotes; a quote from the sender
            // must not end the attribute.
            replacement = link.arg(PeerMarkup::escapeAttribute(target), PeerMarkup::escapeText(shown));
        }
        // When the same token occurs twice, each round replaces the first one left; the earlier
        // one is a link by then.
        const int at = result.indexOf(whole);
        if (at >= 0)
            result.replace(at, whole.length(), replacement);
        scan = scan.mid(match.capturedEnd(0));
    }
    text = result;
    return mentioned;
}

} // namespace

void ChatHtmlFragments::buildImageHtml(MessageData &message)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    // Leaves before anything is assigned, so the message keeps its body, content and picture list.
    if (!settings) {
        LOG_ERROR << "ChatHtmlFragments::buildImageHtml(),ERROR,no user settings,msgId=" << message.msgId << "\n";
        return;
    }
    static const QRegularExpression pictureTag(
        QStringLiteral("<img[^>]+src\\s*=\\s*['\"][^'\"]*['\"][^>]*>"));

    QString display = message.body;
    // Both versions start from the same body and have the same tags replaced, each with its own
    // address.
    QString stored = message.body;
    QString scan = message.body;
    QStringList names;
    MessageData::ImageMap pending;
    const QString storedFolder = QLatin1String("../") + settings->getUserFolderName() + kPictureFolder;
    const QString localFolder = settings->getMsgFileFolder() + kPictureFolder;

    for (QRegularExpressionMatch match = pictureTag.match(scan); match.hasMatch(); match = pictureTag.match(scan)) {
        const QString tag = match.captured(0);
        const QPair<QString, QString> ids = pictureTagIds(tag);
        QString name = ids.first;
        const QString &fileId = ids.second;
        // The test keeps the prefix from being doubled: "a.png" becomes "burn_a.png", while
        // "burn_a.png" stays. The prefixed name is used for the tags, the local file and the
        // download list alike.
        if (message.burnAfterRead && !name.startsWith(kBurnPrefix))
            name = kBurnPrefix + name;
        names << name;
        // The name comes from the sender: the tags keep it, the file it
        // names locally stays inside the picture folder.
        const QString fileName = MessageFileName::localName(name);
        const QString localPath = MessageFileName::localPath(localFolder, name);

        // Replaces every identical copy of the tag at once, so a picture repeated with the same
        // tag appears once in the name list.
        stored.replace(tag, imgTag({attribute("src", storedFolder + fileName), attribute("name", name),
                                    attribute("fileid", fileId), kOnLoad, kOnErrorStored}));

        // An empty local path stays empty; such a picture is shown as loading and is not queued.
        const QString localFile = localPath.isEmpty() ? QString() : QFileInfo(localPath).absoluteFilePath();
        if (!localFile.isEmpty() && QFileInfo::exists(localFile)) {
            display.replace(tag, imgTag({attribute("src", CommonFun::toFileUrl(localFile)), attribute("name", name),
                                         attribute("fileid", fileId), kOnLoad, kOnErrorDisplay}));
        } else {
            display.replace(tag, imgTag({attribute("src", absoluteFileUrl(kLoadingPicture)), attribute("name", name)}));
            // Keyed by file id: if two tags share an id, it is queued once, under the first name.
            if (!localFile.isEmpty() && !fileId.isEmpty() && !pending.contains(fileId))
                pending.insert(fileId, name);
        }
        // Removing all copies of the tag shortens scan on each round, which is what ends the loop.
        scan.remove(tag);
    }

    message.body = display;
    message.content = stored;
    // Lists the pictures already present as well as the missing ones.
    message.picFileList = names.join(QLatin1Char(','));
    // With nothing missing, imageMap keeps whatever it held before.
    if (!pending.isEmpty())
        message.imageMap = pending;
}

QString ChatHtmlFragments::buildStoredPictureTag(const PictureContent &picture, QString src, QString name,
                                                 QString fileid, QString sequence)
{
    // The suffix of src decides whether the picture is sized as a GIF.
    const QString style = sizeStyle(displaySize(picture, src, TagForm::Stored));
    return imgTag(pictureHead(src, name, fileid, sequence)
                  << kOnLoad << kOnErrorStored << QLatin1String("style='") + style + QLatin1Char('\'')
                  << trueSize(picture, "truewidth", "trueheight"));
}

QString ChatHtmlFragments::buildDisplayPictureTag(const PictureContent &picture, QString localPath, QString name,
                                                  QString fileid, QString sequence)
{
    // The file is checked at the moment of the call; a picture that arrives later needs a new tag.
    if (QFileInfo::exists(localPath)) {
        const QString style = sizeStyle(displaySize(picture, localPath, TagForm::DisplayPresent));
        return imgTag(pictureHead(CommonFun::toFileUrl(localPath), name, fileid, sequence)
                      << kOnLoad << kOnErrorDisplay << QLatin1String("style='") + style + QLatin1Char('\'')
                      << trueSize(picture, "truewidth", "trueheight"));
    }
    // The picture itself is transparent, so the loading image shows through as its background. The
    // url() has no quotes, as a single quote would end the style attribute.
    QString background =
        QStringLiteral("background:url(@BACKGROUND@) no-repeat center;background-color:#f2f3f5;");
    background.replace(QLatin1String("@BACKGROUND@"), kPageLoadingPicture);
    const QString style = sizeStyle(displaySize(picture, localPath, TagForm::DisplayMissing)) + background;
    return imgTag(pictureHead(absoluteFileUrl(kTransparentPicture), name, fileid, sequence)
                  << QLatin1String("style='") + style + QLatin1Char('\'')
                  << trueSize(picture, "trueWidth", "trueHeight"));
}

bool ChatHtmlFragments::buildMentionHtml(QString &text, const QString &roomJid)
{
    QString link = QStringLiteral(
        "<a href='metion://urllink//%1' class='UNITECLASS' style='color:@UNITECOLOR@'>@%2 </a>");
    // The colour goes in by a named mark, which leaves %1 and %2 free for the target and name of
    // each mention.
    link.replace(QLatin1String("@UNITECOLOR@"), CommonFun::getThemeInfo()->getMentionColor());
    const QString myJid = CommonFun::getMyJid();
    bool mentioned = false;
    // Tokens count in the text between tags only, each inside one run of
    // text: a link made of a token that spans a tag or stands in an
    // attribute would end that attribute.
    CommonFun::rewriteTextNodes(text, [&](QString &piece) {
        // The call must run for every piece, even after a hit, because it also rewrites the
        // tokens.
        if (mentionLinks(piece, link, myJid, roomJid))
            mentioned = true;
    });
    return mentioned;
}

QString ChatHtmlFragments::buildRichTextCss(const RichTextData &style)
{
    // A value in any other form is left out.
    QString css;
    if (!style.fontFamily.isEmpty() && isPlainFontFamily(style.fontFamily))
        css += QLatin1String(" font-family:'") + style.fontFamily + QLatin1String("';");
    if (isPlainFontSize(style.fontSize))
        css += QLatin1String(" font-size:") + style.fontSize + QLatin1String("px;");
    if (isPlainColor(style.color))
        css += QLatin1String(" color:") + style.color + QLatin1Char(';');
    // Bold, italic and underline are on when their text is not empty, whatever it says.
    return css + fontFlagsCss(!style.bold.isEmpty(), !style.italic.isEmpty(), !style.underline.isEmpty());
}

QString ChatHtmlFragments::buildUserFontCss()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "ChatHtmlFragments::buildUserFontCss(),ERROR,no user settings" << "\n";
        return QString();
    }
    QString css;
    const QString family = settings->getChatFontFamily();
    // Writes only what differs from the plain style, so a user with the default family, size 14
    // and black gets empty CSS.
    if (family != kDefaultFontFamily)
        css += QLatin1String("font-family:'") + family + QLatin1String("';");
    const QString size = fontSizeText(settings->chatFontSize);
    if (size != kPlainFontSize)
        css += QLatin1String(" font-size:") + size + QLatin1String("px;");
    // An unset colour is named "#000000" as well and is left out like black.
    const QString color = settings->chatTextColor.name();
    if (color != kPlainColor)
        css += QLatin1String(" color:") + color + QLatin1Char(';');
    return css + fontFlagsCss(settings->chatFontBold, settings->chatFontItalic, settings->chatFontUnderline);
}

QString ChatHtmlFragments::buildStyledParagraphHtml(const QString &text)
{
    QTextDocument document;
    // The document serves only to find out whether there is visible text; its own HTML is not
    // used.
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    QString plain = document.toPlainText();
    // QTextDocument puts this character where a picture stands. Without the removal, a message
    // holding only pictures would count as text and be wrapped.
    plain.remove(QChar(QChar::ObjectReplacementCharacter));
    if (plain.isEmpty())
        return text;

    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "ChatHtmlFragments::buildStyledParagraphHtml(),ERROR,no user settings" << "\n";
        return text;
    }
    // Unlike buildUserFontCss(), this writes family and size even when they are the defaults.
    QString css = QLatin1String(" font-family:'") + settings->getChatFontFamily() + QLatin1String("'; font-size:")
        + fontSizeText(settings->chatFontSize) + QLatin1String("px;")
        + fontFlagsCss(settings->chatFontBold, settings->chatFontItalic, settings->chatFontUnderline);
    if (settings->chatTextColor.isValid())
        css += QLatin1String(" color:") + settings->chatTextColor.name() + QLatin1Char(';');
    // Both values are filled in by one arg() call, so a "%1" or "%2" within the message text is
    // not taken for a placeholder. A translation of the template has to keep both marks.
    return QCoreApplication::translate("ChatDataMgr", "<p><span style=\"%1\">%2</span></p>").arg(css, text);
}
