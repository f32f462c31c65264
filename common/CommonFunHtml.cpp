#include "common/CommonFun.h"
#include "common/HtmlSanitizer.h"
#include "common/MessageFileName.h"

#include "common/StyleConstants.h"
#include "common/ThemeInfo.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "platform/GbkCodec.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFileInfo>
#include <QFontMetrics>
#include <QRegExp>
#include <QRegularExpression>
#include <QTextDocument>
#include <QThreadStorage>
#include <QWidget>

#include <functional>

namespace {

const char kAnchorTemplate[] =
    "<a onfocus='this.blur()' href='web://urllink//@URL@' target='_blank' @STYLE@>@URL@</a>";
const char kUrlPattern[] = "((http|https|ftp)://|(www)\\.)(\\w+)(\\.?[\\.a-z0-9/:?%&=\\-_+#;]*)";
const char kLinkColorStyle[] = "color: @UINT_COLOR@;";
const char kDoubleSpace[] = "  ";
const char kDoubleNbsp[] = "&nbsp;&nbsp;";

// Width units of a name shown whole by elideNameText.
constexpr int kNameWidthUnits = 8;
// Pixels kept free at the right of a label by fitTextToLabel.
constexpr int kLabelRightMargin = 5;
// Extra pixels of a label's fixed height.
constexpr int kLabelExtraHeight = 2;

const char kBodyPattern[] = "<body(.*)*</body>";
const char kPictureByFilePattern[] =
    "<img([^>]*)(src|name|fileid){1,1}=\"([^>]*)\"([^>]*)(src|name|fileid){1,1}=\"([^>]*)\"([^>]*)"
    "(src|name|fileid){1,1}=\"([^>]*)\"[^>]*>";
const char kPictureBySourcePattern[] =
    "<img([^>]*)(src|type|style){1,1}=\"([^>]*)\"([^>]*)(src|type|style){1,1}=\"([^>]*)\"([^>]*)"
    "(src|type|style){1,1}=\"([^>]*)\"[^>]*>";

int widthUnits(QChar ch)
{
    const ushort code = ch.unicode();
    return code >= 0x4E00 && code <= 0x9FA5 ? 2 : 1;
}

int widthUnits(const QString &text)
{
    int units = 0;
    for (const QChar ch : text)
        units += widthUnits(ch);
    return units;
}

// A style text made safe to stand inside a double-quoted HTML attribute.
QString escapeAttribute(const QString &text)
{
    return text.toHtmlEscaped()
        .replace(QLatin1Char('\''), QLatin1String("&#39;"))
        .replace(QLatin1Char('\n'), QLatin1String("&#10;"))
        .replace(QLatin1Char('\r'), QLatin1String("&#13;"));
}

// Link colour of message HTML in the current theme.
QString themeLinkColor()
{
    ThemeInfo *theme = CommonFun::getThemeInfo();
    const QString name = theme->getDisplayName();
    if (name == QLatin1String("ThemeGreen") || name == QLatin1String("ThemeGrey"))
        return StyleConstants::colorThemeGreen();
    return theme->getAccentColor();
}

// The document of a text; an empty one when the text is not well-formed
// (a failed parse may leave a partial tree behind).
QDomDocument parseXml(const QString &text)
{
    QDomDocument doc;
    if (!doc.setContent(text))
        return QDomDocument();
    return doc;
}

bool isHtmlSpace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
           || ch == QLatin1Char('\f');
}

bool isAsciiLetter(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'));
}

// Index just past the markup that starts with the '<' at start, read the
// way a browser reads it: a tag ends at the first '>' outside its attribute
// values (a quote opens a value only right after "="), a comment at "-->",
// a declaration at '>'; the end of html when the markup is not closed.
// start + 1 when the '<' starts no markup and is text.
int markupEnd(const QString &html, int start)
{
    const int size = html.size();
    const auto at = [&html, size](int i) { return i < size ? html.at(i) : QChar(); };
    static const QLatin1String commentOpen("<!--");
    static const QLatin1String commentClose("-->");
    if (html.midRef(start, commentOpen.size()) == commentOpen) {
        const int close = html.indexOf(commentClose, start + commentOpen.size());
        return close < 0 ? size : close + commentClose.size();
    }
    const bool endTag = at(start + 1) == QLatin1Char('/') && isAsciiLetter(at(start + 2));
    if (!endTag && !isAsciiLetter(at(start + 1))) {
        const QChar next = at(start + 1);
        if (next != QLatin1Char('!') && next != QLatin1Char('?') && next != QLatin1Char('/'))
            return start + 1;
        const int close = html.indexOf(QLatin1Char('>'), start + 1);
        return close < 0 ? size : close + 1;
    }
    const auto endsName = [](QChar ch) {
        return isHtmlSpace(ch) || ch == QLatin1Char('/') || ch == QLatin1Char('>');
    };
    int i = start + (endTag ? 2 : 1);
    while (i < size && !endsName(html.at(i)))
        ++i; // the tag name
    while (i < size) {
        if (html.at(i) == QLatin1Char('>'))
            return i + 1;
        if (endsName(html.at(i))) {
            ++i;
            continue;
        }
        // An attribute: its name (the first character may be anything,
        // "=" too), then "=" and a quoted or an unquoted value.
        ++i;
        while (i < size && !endsName(html.at(i)) && html.at(i) != QLatin1Char('='))
            ++i;
        while (i < size && isHtmlSpace(html.at(i)))
            ++i;
        if (at(i) != QLatin1Char('='))
            continue;
        ++i;
        while (i < size && isHtmlSpace(html.at(i)))
            ++i;
        const QChar quote = at(i);
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const int close = html.indexOf(quote, i + 1);
            if (close < 0)
                return size;
            i = close + 1;
        } else {
            while (i < size && !isHtmlSpace(html.at(i)) && html.at(i) != QLatin1Char('>'))
                ++i;
        }
    }
    return size;
}

// Runs onTag for every picture tag that `picturePattern` finds inside the
// <body> parts of the html, in order, with the tag parsed on its own.
void forEachPictureTag(const QString &html, const char *picturePattern,
                       const std::function<void(const QDomElement &)> &onTag)
{
    QRegExp body(QLatin1String(kBodyPattern), Qt::CaseSensitive, QRegExp::RegExp);
    QRegExp picture(QLatin1String(picturePattern), Qt::CaseSensitive, QRegExp::RegExp);
    picture.setMinimal(true);

    QString copy = html;
    while (body.indexIn(copy) != -1) {
        QString bodyText = body.cap(0);
        while (picture.indexIn(bodyText) != -1) {
            const QString tag = picture.cap(0);
            const QDomDocument doc = parseXml(tag);
            onTag(doc.firstChildElement(QStringLiteral("img")));
            bodyText = bodyText.mid(bodyText.indexOf(tag) + tag.size());
        }
        // What is left of the body always ends the body; an empty rest (a
        // broken last tag swallowed "</body>") would find nothing new.
        if (bodyText.isEmpty())
            break;
        copy = copy.mid(copy.indexOf(bodyText) + bodyText.size());
    }
}

} // namespace

int CommonFun::htmlTagEnd(const QString &html, int start)
{
    return markupEnd(html, start);
}

QString CommonFun::formatMessageHtml(QString html, bool plainText)
{
    QString result = html;
    QString linkStyle;
    if (plainText) {
        // A plain text holds no markup of its own; whatever looks like it is
        // read as a browser would and made safe all the same.
        result = HtmlSanitizer::sanitize(result);
        replaceDoubleSpaces(result);
        linkifyTextNodes(result, linkStyle);
        return result;
    }

    const int first = html.indexOf(QLatin1String("<p"));
    const int last = html.lastIndexOf(QLatin1String("</p>"));
    if (first >= 0 && last >= 0)
        result = html.mid(first, last + 4 - first);
    // The peer's markup is cut to its paragraphs, then made safe; the links
    // take the style of its first styled span as it stands after that.
    QString spanStyle;
    result = HtmlSanitizer::sanitize(result, &spanStyle);
    if (!spanStyle.isEmpty()) {
        // The colour is a declaration of its own, also after a style whose
        // last declaration has no ";" (else both would be lost).
        QString style = spanStyle;
        if (!style.trimmed().endsWith(QLatin1Char(';')))
            style += QLatin1Char(';');
        style += QLatin1String(kLinkColorStyle);
        style.replace(QLatin1String("@UINT_COLOR@"), themeLinkColor());
        linkStyle = QStringLiteral("style=\"") + escapeAttribute(style) + QStringLiteral("\" class=\"UNITECLASS\"");
    }

    const QDomDocument doc = parseXml(html); // owns the nodes visited below
    const QDomElement paragraph = doc.documentElement()
                                      .firstChildElement(QStringLiteral("body"))
                                      .firstChildElement(QStringLiteral("p"));
    for (QDomElement element = paragraph; !element.isNull(); element = element.nextSiblingElement()) {
        for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
            if (child.nodeName() != QLatin1String("span"))
                continue;
            const QDomNode textNode = child.firstChild();
            const QString text = textNode.isText() ? textNode.toText().data() : QString();
            if (text.isEmpty())
                continue;
            QString spaced = text;
            replaceDoubleSpaces(spaced);
            // In text only: an attribute that holds the same words keeps them.
            rewriteTextNodes(result, [&text, &spaced](QString &piece) { piece.replace(text, spaced); });
        }
    }
    linkifyTextNodes(result, linkStyle);
    return result;
}

void CommonFun::linkifyUrls(QString &text, QString linkStyle)
{
    if (text.isEmpty())
        return;
    QString work = text;
    work.replace(QLatin1String(kDoubleNbsp), QLatin1String(kDoubleSpace));
    QRegExp url(QLatin1String(kUrlPattern), Qt::CaseInsensitive, QRegExp::RegExp);

    QString output;
    while (url.indexIn(work) != -1) {
        const QString link = url.cap(0);
        const int pos = work.indexOf(link);
        QString anchor = QLatin1String(kAnchorTemplate);
        anchor.replace(QLatin1String("@URL@"), link);
        anchor.replace(QLatin1String("@STYLE@"), linkStyle);
        output += work.left(pos) + anchor;
        work = work.mid(pos + link.size());
    }
    if (output.isEmpty())
        return;
    output += work;
    output.replace(QLatin1String(kDoubleSpace), QLatin1String(kDoubleNbsp));
    text = output;
}

bool CommonFun::rewriteTextNodes(QString &html, const std::function<void(QString &)> &rewrite)
{
    QString out;
    bool changed = false;
    int linkDepth = 0; // inside <a>...</a>: the text of a link stays as it is
    const auto addText = [&](int from, int to) {
        if (from >= to)
            return;
        QString text = html.mid(from, to - from);
        if (linkDepth == 0) {
            const QString before = text;
            rewrite(text);
            changed = changed || text != before;
        }
        out += text;
    };
    static const QRegularExpression linkOpen(QStringLiteral("^<a[\\s/>]"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression linkClose(QStringLiteral("^</a[\\s/>]"),
                                              QRegularExpression::CaseInsensitiveOption);
    int textStart = 0;
    int at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        const int end = markupEnd(html, at);
        if (end == at + 1) {
            ++at; // a '<' that starts no markup is text
            continue;
        }
        addText(textStart, at);
        const QString markup = html.mid(at, end - at);
        if (linkOpen.match(markup).hasMatch())
            ++linkDepth;
        else if (linkClose.match(markup).hasMatch() && linkDepth > 0)
            --linkDepth;
        out += markup;
        at = textStart = end;
    }
    addText(textStart, html.size());
    if (changed)
        html = out;
    return changed;
}

// linkifyUrls on the text between the tags of html only: a link added inside
// a tag would end an attribute value with its own quotes. When any link was
// added, double spaces become "&nbsp;&nbsp;" in all of that text, as
// linkifyUrls does for a whole text.
void CommonFun::linkifyTextNodes(QString &html, const QString &linkStyle)
{
    if (rewriteTextNodes(html, [&linkStyle](QString &text) { linkifyUrls(text, linkStyle); }))
        rewriteTextNodes(html, [](QString &text) { replaceDoubleSpaces(text); });
}

void CommonFun::replaceDoubleSpaces(QString &text)
{
    text.replace(QLatin1String(kDoubleSpace), QLatin1String(kDoubleNbsp));
}

void CommonFun::newlineToBr(QString &text)
{
    text.replace(QLatin1Char('\n'), QLatin1String("<br/>"));
}

namespace {

// True when a document reads the text back unchanged: no markup, no
// entity, no white space the parser would fold or trim (only single
// spaces between other characters) and no character that toPlainText
// writes differently. Most chat lines are such texts, and they need no
// document.
bool readsBackUnchanged(const QString &text)
{
    QChar previous = QLatin1Char(' ');
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '<' || u == '&' || u < 0x20 || u == 0x7f || u == QChar::Nbsp || u == QChar::LineSeparator
            || u == QChar::ParagraphSeparator || u == QChar::ObjectReplacementCharacter || u == 0xfeff
            || c.isSurrogate() || (c.isSpace() && u != ' ') || (u == ' ' && previous == QLatin1Char(' ')))
            return false;
        previous = c;
    }
    return previous != QLatin1Char(' ') || text.isEmpty();
}

} // namespace

void CommonFun::htmlToPlainText(QString &html)
{
    if (readsBackUnchanged(html))
        return;
    // One document per thread, reused: setHtml starts it afresh each time.
    // A message's summary and its stored text are read from the same HTML,
    // so the last result is kept beside it.
    struct Reader
    {
        QTextDocument document;
        QString html;
        QString plain;
    };
    static QThreadStorage<Reader *> readers;
    if (!readers.hasLocalData()) {
        auto *created = new Reader;
        created->document.setUndoRedoEnabled(false);
        readers.setLocalData(created);
    }
    Reader *reader = readers.localData();
    if (reader->html == html) {
        html = reader->plain;
        return;
    }
    reader->html = html;
    replaceDoubleSpaces(html);
    reader->document.setHtml(html);
    html = reader->document.toPlainText();
    html.replace(QLatin1String("\n\n"), QLatin1String("\n"));
    reader->plain = html;
}

void CommonFun::textToParagraphs(QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    text.clear();
    for (const QString &line : lines) {
        text += line.isEmpty() ? QStringLiteral("<p><br/></p>") : QStringLiteral("<p>%1</p>").arg(line);
        text += QLatin1Char('\n');
    }
}

QString CommonFun::escapeLessThan(QString text)
{
    return text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
}

QString CommonFun::unescapeHtml(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    return text;
}

QString CommonFun::encodeQueryText(QString &text)
{
    // "%" first, so the codes of the later rows are not encoded again.
    static const char *const codes[][2] = {
        {"%", "%25"}, {"&", "%26"}, {"+", "%2B"}, {" ", "%20"},
        {"/", "%2F"}, {"?", "%3F"}, {"#", "%23"}, {"=", "%3D"},
    };
    for (const auto &row : codes) {
        if (text.contains(QLatin1String(row[0])))
            text.replace(QLatin1String(row[0]), QLatin1String(row[1]));
    }
    return text;
}

QString CommonFun::elideNameText(const QString &text)
{
    QString result;
    int units = 0;
    for (const QChar ch : text) {
        units += widthUnits(ch);
        if (units > kNameWidthUnits)
            break;
        result += ch;
    }
    if (result.size() < text.size())
        result += QLatin1String("...");
    return result;
}

QString CommonFun::wrapByWidthUnits(const QString &text, int unitsPerLine)
{
    // A line holds at least one character, whatever the caller asks.
    unitsPerLine = qMax(1, unitsPerLine);
    QString output;
    if (widthUnits(text) <= unitsPerLine) {
        output = text;
    } else {
        QString rest = text;
        while (widthUnits(rest) >= unitsPerLine) {
            int units = 0;
            int end = 0;
            while (end < rest.size()) {
                units += widthUnits(rest.at(end++));
                if (units >= unitsPerLine)
                    break;
            }
            output += rest.left(end);
            rest = rest.mid(end);
            if (!rest.isEmpty())
                output += QLatin1Char('\n');
        }
        output += rest;
    }
    // Escaped as the text of an XML element.
    output.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    output.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    output.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    output.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return output;
}

QString CommonFun::wrapTextToWidth(int maxWidth, const QString &text, const QFontMetrics &metrics,
                                   int maxLines)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text.at(0)) > maxWidth)
        return text;
    QString copy = text;
    int running = 0;
    int breaks = 0;
    const auto limitReached = [&](int index) {
        return maxLines != 0 && breaks >= maxLines ? copy.left(qMax(0, index - 1)) + QLatin1String("...")
                                                   : QString();
    };
    for (int i = 0; i < copy.size(); ++i) {
        const QChar ch = copy.at(i);
        const int charWidth = metrics.horizontalAdvance(ch);
        running += charWidth;
        if (ch == QLatin1Char('\n')) {
            running = 0;
            ++breaks;
            const QString cut = limitReached(i);
            if (!cut.isNull())
                return cut;
            continue;
        }
        if (running > maxWidth && charWidth < maxWidth) {
            copy.insert(i, QLatin1Char('\n'));
            ++breaks;
            const QString cut = limitReached(i);
            if (!cut.isNull())
                return cut;
            // The character begins the new line.
            ++i;
            running = charWidth;
        }
    }
    return copy;
}

bool CommonFun::fitTextToLabel(QString text, QWidget *label, QString *out, int maxLines)
{
    if (!label || !out) {
        LOG_WARN << "CommonFun::fitTextToLabel(),ERROR,no label or no output\n";
        return false;
    }
    const QFontMetrics metrics = label->fontMetrics();
    const int lineHeight = metrics.height();

    if (text.startsWith(QLatin1String("<p"))) {
        *out = text;
        int margin = 0;
        const int start = text.indexOf(QLatin1String("margin:"));
        if (start >= 0) {
            const int from = start + int(qstrlen("margin:"));
            const int px = text.indexOf(QLatin1String("px"));
            if (px > from)
                margin = text.mid(from, px - from).trimmed().toInt();
        }
        const int paragraphs = text.count(QLatin1String("</p>"));
        label->setFixedHeight(paragraphs * lineHeight + (paragraphs - 1) * margin);
        return true;
    }

    text.remove(QLatin1Char('\n'));
    if (metrics.horizontalAdvance(text) <= label->width()) {
        *out = text;
        label->setFixedHeight(lineHeight + kLabelExtraHeight);
        return false;
    }

    const int limit = label->width() - kLabelRightMargin;
    // One character always makes a line, however narrow the label.
    const auto fits = [&](const QString &prefix) {
        return prefix.size() == 1 || metrics.horizontalAdvance(prefix) < limit;
    };
    QString output;
    QString current;
    QString rest = text;
    int lines = 1;
    for (int k = 1; k <= rest.size(); ++k) {
        const QString prefix = rest.left(k);
        if (fits(prefix)) {
            current = prefix;
            if (k == rest.size()) {
                output += current;
                break;
            }
            continue;
        }
        output += current + QLatin1Char('\n');
        ++lines;
        rest = rest.mid(k - 1);
        k = 0;
        if (maxLines != 0 && lines > maxLines) {
            lines = maxLines;
            output.chop(2);
            output += QLatin1String("...");
            break;
        }
    }
    *out = output;
    label->setFixedHeight(lineHeight * lines + kLabelExtraHeight);
    return true;
}

QMap<QString, ImageAttributes> CommonFun::collectImageAttributes(const QString &html)
{
    QMap<QString, ImageAttributes> result;
    forEachPictureTag(html, kPictureByFilePattern, [&result](const QDomElement &img) {
        ImageAttributes attributes;
        attributes.fileId = img.attribute(QStringLiteral("fileid"));
        attributes.sequence = img.attribute(QStringLiteral("sequence"));
        const QString height = img.attribute(QStringLiteral("trueheight"));
        const QString width = img.attribute(QStringLiteral("truewidth"));
        if (!height.isEmpty())
            attributes.height = height;
        if (!width.isEmpty())
            attributes.width = width;
        QString name = img.attribute(QStringLiteral("name"));
        if (name.contains(QLatin1String("downagain.png")))
            return;
        name.remove(QLatin1String("file:///"));
        result.insert(name, attributes);
    });
    return result;
}

QStringList CommonFun::collectReceivedPicturePaths(const QString &html)
{
    QStringList result;
    const UserSettings *settings = getUserSettings();
    if (!settings) {
        LOG_WARN << "CommonFun::collectReceivedPicturePaths(),ERROR,no user settings\n";
        return result;
    }
    const QString folder =
        QFileInfo(settings->getMsgFileFolder()).absoluteFilePath() + QLatin1String("/picRec/");
    forEachPictureTag(html, kPictureBySourcePattern, [&](const QDomElement &img) {
        const QString source = img.attribute(QStringLiteral("src"));
        if (source.isEmpty() || source.contains(QLatin1String("Emotion"))
            || source.contains(QLatin1String("failed.png"))
            || source.contains(QLatin1String("downagain.png")))
            return;
        // The local file a received source names, inside the picture folder.
        const QString path = MessageFileName::localPath(folder, source);
        if (!path.isEmpty())
            result.append(path);
    });
    return result;
}

bool CommonFun::isNewerVersion(const QString &current, const QString &candidate)
{
    const QStringList mine = current.split(QLatin1Char('.'));
    const QStringList theirs = candidate.split(QLatin1Char('.'));
    for (int i = 0; i < mine.size(); ++i) {
        if (i >= theirs.size())
            return false;
        const int a = mine.at(i).toInt();
        const int b = theirs.at(i).toInt();
        if (b != a)
            return b > a;
    }
    return false;
}

QString CommonFun::removeNumberSeparators(QString text)
{
    for (const char separator : {'+', '.', ':', '-'})
        text.remove(QLatin1Char(separator));
    return text;
}

QString CommonFun::removeNumberSeparatorsAndPrefix(QString text)
{
    text = removeNumberSeparators(text);
    if (text.startsWith(QLatin1String("90")))
        return text.mid(2);
    if (text.startsWith(QLatin1Char('9')))
        return text.mid(1);
    return text;
}

QString CommonFun::hexColorToRgbText(QString color)
{
    color.remove(QLatin1Char('#'));
    const auto part = [](const QString &hex) { return QString::number(hex.toInt(nullptr, 16)); };
    return part(color.left(2)) + QLatin1Char(',') + part(color.mid(2, 2)) + QLatin1Char(',')
           + part(color.right(2));
}

std::wstring CommonFun::localToWide(const std::string &text)
{
    return GbkCodec::toWide(text);
}

std::string CommonFun::wideToLocal(const std::wstring &text)
{
    return GbkCodec::fromWide(text);
}
