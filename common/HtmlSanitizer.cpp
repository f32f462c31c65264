#include "common/HtmlSanitizer.h"

#include "common/CommonFun.h"
#include "common/CssStyleReader.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gumbo.h>

#include <algorithm>

namespace {

const QSet<QString> &keptElements()
{
    static const QSet<QString> names = {QStringLiteral("p"), QStringLiteral("span"), QStringLiteral("br"),
                                        QStringLiteral("b"), QStringLiteral("i"),    QStringLiteral("u"),
                                        QStringLiteral("font"), QStringLiteral("img")};
    return names;
}

// Elements whose content is no text to show (or would run): gone whole.
const QSet<QString> &droppedElements()
{
    static const QSet<QString> names = {
        QStringLiteral("script"),   QStringLiteral("style"),    QStringLiteral("head"),   QStringLiteral("title"),
        QStringLiteral("iframe"),   QStringLiteral("object"),   QStringLiteral("embed"),  QStringLiteral("template"),
        QStringLiteral("svg"),      QStringLiteral("math"),     QStringLiteral("noscript"), QStringLiteral("noembed"),
        QStringLiteral("noframes"), QStringLiteral("applet"),   QStringLiteral("frameset"), QStringLiteral("frame"),
        QStringLiteral("base"),     QStringLiteral("link"),     QStringLiteral("meta"),   QStringLiteral("xmp")};
    return names;
}

// The comments of Qt's own rich text; any other comment is left out.
const QSet<QString> &keptComments()
{
    static const QSet<QString> comments = {QStringLiteral("<!--StartFragment-->"),
                                           QStringLiteral("<!--EndFragment-->")};
    return comments;
}

const QStringList &imageAttributes()
{
    static const QStringList names = {QStringLiteral("src"), QStringLiteral("id"), QStringLiteral("fileid"),
                                      QStringLiteral("name")};
    return names;
}

const QStringList &fontAttributes()
{
    static const QStringList names = {QStringLiteral("color"), QStringLiteral("face"), QStringLiteral("size")};
    return names;
}

bool isAllowedProperty(const QString &property)
{
    static const QSet<QString> exact = {QStringLiteral("color"),       QStringLiteral("background-color"),
                                        QStringLiteral("text-decoration"), QStringLiteral("text-indent"),
                                        QStringLiteral("text-align"),  QStringLiteral("line-height")};
    return exact.contains(property) || property.startsWith(QLatin1String("font-"))
           || property.startsWith(QLatin1String("margin-")) || property.startsWith(QLatin1String("-qt-"));
}

QString escapeAttribute(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Line breaks as references: what later turns line breaks of the
        // text into markup leaves attribute values alone.
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: out += ch;
        }
    }
    return out;
}

QString piece(const GumboStringPiece &text)
{
    return QString::fromUtf8(text.data, int(text.length));
}

// True when source holds a "<" that a browser reads as the start of markup.
bool holdsMarkup(const QString &source)
{
    for (int i = source.indexOf(QLatin1Char('<')); i >= 0 && i + 1 < source.size();
         i = source.indexOf(QLatin1Char('<'), i + 1)) {
        const QChar next = source.at(i + 1);
        if ((next.unicode() < 0x80 && next.isLetter()) || next == QLatin1Char('/') || next == QLatin1Char('!')
            || next == QLatin1Char('?'))
            return true;
    }
    return false;
}

// The text as its source spelled it (entities stay), with no raw angle
// bracket left that a browser could take for markup. The parser's source
// of a text also spans the tags it ignored inside it (a stray end tag, a
// second <body>); such a text is written from what it reads as instead.
QString sourceText(const GumboNode *node)
{
    QString text = piece(node->v.text.original_text);
    if ((text.isEmpty() || holdsMarkup(text)) && node->v.text.text) {
        text = QString::fromUtf8(node->v.text.text).toHtmlEscaped();
        text.replace(QChar(0x00A0), QLatin1String("&nbsp;"));
        return text;
    }
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

// Text shown as it is: every character that could start markup, an entity
// or leave an attribute value as an entity.
QString escapeText(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

class Writer
{
public:
    QString out;
    QString firstSpanStyle;
    bool spanStyleTaken = false;

    void node(const GumboNode *node)
    {
        switch (node->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            out += sourceText(node);
            break;
        case GUMBO_NODE_CDATA:
            out += QString::fromUtf8(node->v.text.text).toHtmlEscaped();
            break;
        case GUMBO_NODE_COMMENT: {
            const QString comment = piece(node->v.text.original_text);
            if (keptComments().contains(comment))
                out += comment;
            break;
        }
        case GUMBO_NODE_ELEMENT:
            element(node);
            break;
        default: // documents and templates carry nothing to show
            break;
        }
    }

    void children(const GumboNode *node)
    {
        const GumboVector &list = node->v.element.children;
        for (unsigned i = 0; i < list.length; ++i)
            this->node(static_cast<const GumboNode *>(list.data[i]));
    }

    void element(const GumboNode *node)
    {
        const GumboElement &element = node->v.element;
        QString name = QString::fromLatin1(gumbo_normalized_tagname(element.tag));
        if (element.tag == GUMBO_TAG_UNKNOWN) {
            GumboStringPiece original = element.original_tag;
            gumbo_tag_from_original_text(&original);
            name = piece(original).toLower();
        }
        if (element.tag_namespace != GUMBO_NAMESPACE_HTML || droppedElements().contains(name))
            return;
        if (!keptElements().contains(name)) {
            children(node); // unwrapped to what it holds
            return;
        }
        const QString originalTag = piece(element.original_tag);
        if (name == QLatin1String("br")) {
            out += originalTag == QLatin1String("<br />") ? originalTag : QStringLiteral("<br/>");
            return;
        }
        out += QLatin1Char('<') + name + attributes(element, name);
        if (name == QLatin1String("img")) {
            out += originalTag.endsWith(QLatin1String(" />")) ? QStringLiteral(" />") : QStringLiteral("/>");
            return;
        }
        out += QLatin1Char('>');
        children(node);
        out += QStringLiteral("</") + name + QLatin1Char('>');
    }

private:
    QString attributes(const GumboElement &element, const QString &name)
    {
        QString written;
        for (unsigned i = 0; i < element.attributes.length; ++i) {
            const auto *attribute = static_cast<const GumboAttribute *>(element.attributes.data[i]);
            const QString key = QString::fromUtf8(attribute->name).toLower();
            QString value = QString::fromUtf8(attribute->value);
            if (name == QLatin1String("img")) {
                if (!imageAttributes().contains(key))
                    continue;
                // A source elsewhere is written empty, which loads nothing;
                // the tag stays a picture tag for the rewrite that follows.
                if (key == QLatin1String("src") && !HtmlSanitizer::isKeptPictureSource(value))
                    value.clear();
            } else if (key == QLatin1String("style")) {
                value = HtmlSanitizer::sanitizeStyle(value);
                if (value.trimmed().isEmpty() && !QString::fromUtf8(attribute->value).trimmed().isEmpty())
                    continue; // nothing of it was allowed
                if (name == QLatin1String("span") && !spanStyleTaken && !value.trimmed().isEmpty()) {
                    firstSpanStyle = value;
                    spanStyleTaken = true;
                }
            } else if (!(name == QLatin1String("font") && fontAttributes().contains(key))) {
                continue;
            }
            written += QLatin1Char(' ') + key + QStringLiteral("=\"") + escapeAttribute(value) + QLatin1Char('"');
        }
        return written;
    }
};

// The parse of a fragment as a browser reads it inside a page's body.
class Fragment
{
public:
    explicit Fragment(const QString &html) : m_bytes(html.toUtf8())
    {
        m_options.fragment_context = GUMBO_TAG_BODY;
        m_options.fragment_namespace = GUMBO_NAMESPACE_HTML;
        m_output = gumbo_parse_with_options(&m_options, m_bytes.constData(), size_t(m_bytes.size()));
    }
    ~Fragment()
    {
        if (m_output)
            gumbo_destroy_output(&m_options, m_output);
    }
    Fragment(const Fragment &) = delete;
    Fragment &operator=(const Fragment &) = delete;

    void write(Writer &writer) const
    {
        if (m_output && m_output->root)
            writer.children(m_output->root);
    }
    // The fragment's first node when it is an element; null otherwise.
    const GumboNode *firstElement() const
    {
        if (!m_output || !m_output->root || m_output->root->v.element.children.length == 0)
            return nullptr;
        const auto *node = static_cast<const GumboNode *>(m_output->root->v.element.children.data[0]);
        return node->type == GUMBO_NODE_ELEMENT ? node : nullptr;
    }
    // The one element the fragment is, read without a single parse error;
    // null for anything else.
    const GumboNode *soleElement() const
    {
        if (!m_output || !m_output->root || m_output->errors.length != 0)
            return nullptr;
        const GumboVector &list = m_output->root->v.element.children;
        if (list.length != 1)
            return nullptr;
        const auto *node = static_cast<const GumboNode *>(list.data[0]);
        return node->type == GUMBO_NODE_ELEMENT ? node : nullptr;
    }

private:
    QByteArray m_bytes; // the parse points into it
    GumboOptions m_options = kGumboDefaultOptions;
    GumboOutput *m_output = nullptr;
};

// A picture tag of a plain text written with the allow-list; empty unless
// the tag is one well-formed, self-closed img whose values are all quoted.
QString pictureTag(const QString &tag)
{
    if (!tag.endsWith(QLatin1String("/>")))
        return QString();
    const Fragment fragment(tag);
    const GumboNode *node = fragment.soleElement();
    if (!node || node->v.element.tag != GUMBO_TAG_IMG
        || int(node->v.element.original_tag.length) != tag.toUtf8().size())
        return QString();
    const GumboVector &attributes = node->v.element.attributes;
    for (unsigned i = 0; i < attributes.length; ++i) {
        const GumboStringPiece value = static_cast<const GumboAttribute *>(attributes.data[i])->original_value;
        if (value.length < 2 || (value.data[0] != '"' && value.data[0] != '\''))
            return QString();
    }
    Writer writer;
    writer.element(node);
    return writer.out;
}

const QString kPictureFolderName = QStringLiteral("picRec");
const QString kEmoticonMark = QStringLiteral("Emotion");
const QStringList &placeholderPictures()
{
    static const QStringList names = {QStringLiteral("failed.png"), QStringLiteral("downagain.png")};
    return names;
}

// The address as a browser's URL parser takes it: blanks and control
// characters at both ends dropped, tabs and line breaks inside removed.
QString urlAsParsed(const QString &value)
{
    int from = 0;
    int to = value.size();
    while (from < to && value.at(from).unicode() <= 0x20)
        ++from;
    while (to > from && value.at(to - 1).unicode() <= 0x20)
        --to;
    QString url = value.mid(from, to - from);
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return url;
}

// A first segment of one ASCII letter and ":" or "|": a browser reads it
// as a drive of the local disk, whatever follows.
bool startsWithDriveLetter(const QString &url)
{
    return url.size() >= 2 && url.at(0).unicode() < 0x80 && url.at(0).isLetter()
           && (url.at(1) == QLatin1Char(':') || url.at(1) == QLatin1Char('|'));
}

// A scheme in front of a ":" (letters, digits, "+", "." and "-" after a
// letter), as a URL parser finds it.
const QRegularExpression &schemePattern()
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.\\-]*:"));
    return scheme;
}

// The value of an attribute as the view's HTML parser reads it: every
// character reference decoded by the HTML5 table (named ones included, with
// the attribute rules for those without ";"), line breaks normalised.
QString attributeAsParsed(const QString &value)
{
    if (!value.contains(QLatin1Char('&')) && !value.contains(QLatin1Char('\r')))
        return value;
    const Fragment fragment(QStringLiteral("<img src=\"") + value + QStringLiteral("\">"));
    const GumboNode *node = fragment.firstElement();
    if (!node)
        return QString();
    const GumboAttribute *src = gumbo_get_attribute(&node->v.element.attributes, "src");
    return src ? QString::fromUtf8(src->value) : QString();
}

// An absolute http or https address with a host; schemeLength is that of
// the scheme before its ":".
bool isWebAddress(const QString &url, int schemeLength)
{
    const QString scheme = url.left(schemeLength).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    const QString rest = url.mid(schemeLength + 1);
    if (!rest.startsWith(QLatin1String("//")))
        return false;
    static const QRegularExpression authorityEnd(QStringLiteral("[/\\\\?#]"));
    QString authority = rest.mid(2);
    const int end = authority.indexOf(authorityEnd);
    if (end >= 0)
        authority.truncate(end);
    // The host: after the user part, before the port.
    const QString host = authority.mid(authority.lastIndexOf(QLatin1Char('@')) + 1);
    return !host.isEmpty() && !host.startsWith(QLatin1Char(':'));
}

// A run of dots (and blanks, which Windows drops at a name's end) that
// names a folder above: "..", "...", ". .".
bool climbs(const QString &segment)
{
    int dots = 0;
    for (const QChar ch : segment) {
        if (ch == QLatin1Char('.'))
            ++dots;
        else if (ch != QLatin1Char(' '))
            return false;
    }
    return dots >= 2;
}

bool isCurrentFolder(const QString &segment)
{
    return !segment.isEmpty() && segment.trimmed() == QLatin1String(".");
}

// A relative address (no scheme) that resolves below the page's folder,
// judged on its path with percent escapes decoded (a browser reads "%2e"
// as "." in a dot segment; a backslash or drive letter there is refused as
// well, whatever the browser makes of it).
bool isBelowPageFolder(const QString &url)
{
    static const QRegularExpression pathEnd(QStringLiteral("[?#]"));
    QString path = url;
    const int end = path.indexOf(pathEnd);
    if (end >= 0)
        path.truncate(end);
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(path.toUtf8()));
    if (url.contains(QLatin1Char('\\')) || decoded.contains(QLatin1Char('\\')) || decoded.startsWith(QLatin1Char('/'))
        || startsWithDriveLetter(decoded) || schemePattern().match(decoded).hasMatch())
        return false;
    int depth = 0;
    for (const QString &segment : decoded.split(QLatin1Char('/'))) {
        if (climbs(segment)) {
            if (--depth < 0)
                return false;
        } else if (!segment.isEmpty() && !isCurrentFolder(segment)) {
            ++depth;
        }
    }
    return true;
}

bool isDotSegment(const QString &segment)
{
    return segment == QLatin1String(".") || segment == QLatin1String("..");
}

} // namespace

bool HtmlSanitizer::isKeptPictureSource(const QString &source)
{
    const QString url = urlAsParsed(source);
    // Read as the path it names: percent escapes decoded (a browser takes
    // "%2e%2e" for ".."), query and fragment left off.
    QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8()));
    const QRegularExpression &scheme = schemePattern();
    if (url.isEmpty() || scheme.match(url).hasMatch() || scheme.match(path).hasMatch()
        || startsWithDriveLetter(url) || startsWithDriveLetter(path))
        return false; // http, https, file, data, a drive letter ("C:", "C|")...
    const int end = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (end >= 0)
        path.truncate(end);
    // A host ("//host", "\\host"), an absolute path, a backslash that a
    // browser reads as "/".
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\'))
        || url.contains(QLatin1Char('\\')))
        return false;
    const QStringList segments = path.split(QLatin1Char('/'));
    // The stored form of a received picture: "../" folder "/picRec/" name.
    if (segments.size() == 4 && segments.at(0) == QLatin1String("..") && !segments.at(1).isEmpty()
        && !isDotSegment(segments.at(1)) && segments.at(2) == kPictureFolderName && !segments.at(3).isEmpty()
        && !isDotSegment(segments.at(3)))
        return true;
    // Emoticons and placeholders below the page's own folder.
    if (std::any_of(segments.cbegin(), segments.cend(), isDotSegment))
        return false;
    return path.contains(kEmoticonMark) || placeholderPictures().contains(segments.last());
}

bool HtmlSanitizer::isKeptAddress(const QString &address)
{
    if (address.isEmpty())
        return true;
    // What could end the attribute the view puts the value into.
    static const QRegularExpression breaksOut(QStringLiteral("[\"'<>`]"));
    if (address.contains(breaksOut))
        return false;
    const QString url = urlAsParsed(attributeAsParsed(address));
    const QRegularExpressionMatch named = schemePattern().match(url);
    if (named.hasMatch())
        return isWebAddress(url, named.capturedLength() - 1);
    return !url.isEmpty() && isBelowPageFolder(url);
}

QString HtmlSanitizer::sanitizeStyle(const QString &style)
{
    QList<CssStyleReader::Declaration> declarations;
    if (!CssStyleReader::read(style, declarations))
        return QString(); // not read cleanly: none of it is kept
    QStringList kept;
    for (const CssStyleReader::Declaration &declaration : declarations) {
        if (declaration.property.isEmpty())
            kept << declaration.text; // keeps the spelling of a closing ";"
        else if (isAllowedProperty(declaration.property) && declaration.plain)
            kept << declaration.text;
    }
    // Leading empty pieces of declarations left out would leave stray ";".
    while (kept.size() > 1 && kept.first().trimmed().isEmpty())
        kept.removeFirst();
    return kept.join(QLatin1Char(';'));
}

QString HtmlSanitizer::sanitize(const QString &html, QString *firstSpanStyle)
{
    Writer writer;
    Fragment(html).write(writer);
    if (firstSpanStyle)
        *firstSpanStyle = writer.firstSpanStyle;
    return writer.out;
}

QString HtmlSanitizer::textWithPictures(const QString &text)
{
    static const QLatin1String pictureStart("<img");
    QString html;
    int done = 0;
    for (int at = text.indexOf(pictureStart); at >= 0; at = text.indexOf(pictureStart, at + 1)) {
        if (at < done)
            continue;
        const int end = CommonFun::htmlTagEnd(text, at);
        const QString picture = pictureTag(text.mid(at, end - at));
        if (picture.isEmpty())
            continue;
        html += escapeText(text.mid(done, at - done)) + picture;
        done = end;
    }
    return html + escapeText(text.mid(done));
}
