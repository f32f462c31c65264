/*
 * Walks a peer's HTML once from left to right and writes a new string from it. Text between tags
 * is copied, while each tag is cut out, sorted by two patterns and either written again, dropped,
 * or escaped so that it shows as text. A start tag is never copied: it is rebuilt from its
 * lower-case name and the attributes that pass the name list and the value check. The name lists
 * are in lower case, so names are lowered before each lookup. No state is kept between calls.
 */
#include "content/ChatHtmlSanitizer.h"

#include "common/CommonFun.h"
#include "content/PeerMarkup.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Elements kept with their allowed attributes.
const QSet<QString> kElements = {
    QStringLiteral("html"),  QStringLiteral("head"),  QStringLiteral("body"),  QStringLiteral("p"),
    QStringLiteral("span"),  QStringLiteral("br"),    QStringLiteral("img"),   QStringLiteral("b"),
    QStringLiteral("i"),     QStringLiteral("u"),     QStringLiteral("s"),     QStringLiteral("strong"),
    QStringLiteral("em"),    QStringLiteral("font"),  QStringLiteral("div"),   QStringLiteral("table"),
    QStringLiteral("thead"), QStringLiteral("tbody"), QStringLiteral("tr"),    QStringLiteral("td"),
    QStringLiteral("th"),    QStringLiteral("ul"),    QStringLiteral("ol"),    QStringLiteral("li"),
    QStringLiteral("hr"),    QStringLiteral("sub"),   QStringLiteral("sup"),   QStringLiteral("pre"),
    QStringLiteral("code"),  QStringLiteral("blockquote"), QStringLiteral("h1"), QStringLiteral("h2"),
    QStringLiteral("h3"),    QStringLiteral("h4"),    QStringLiteral("h5"),    QStringLiteral("h6"),
};

// Elements dropped together with everything up to their end tag.
const QSet<QString> kDroppedWithContent = {
    QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("title"), QStringLiteral("textarea"),
    QStringLiteral("iframe"), QStringLiteral("noscript"), QStringLiteral("xmp"), QStringLiteral("template"),
};

// One list serves all kept elements, so a name added here is allowed on each of them. An attribute
// that holds an address must also go into kAddressAttributes, else isSafeValue() accepts whatever
// it contains.
const QSet<QString> kAttributes = {
    QStringLiteral("style"),  QStringLiteral("src"),     QStringLiteral("name"),        QStringLiteral("fileid"),
    QStringLiteral("id"),     QStringLiteral("width"),   QStringLiteral("height"),      QStringLiteral("align"),
    QStringLiteral("valign"), QStringLiteral("class"),   QStringLiteral("color"),       QStringLiteral("face"),
    QStringLiteral("size"),   QStringLiteral("type"),    QStringLiteral("dir"),         QStringLiteral("border"),
    QStringLiteral("cellspacing"), QStringLiteral("cellpadding"), QStringLiteral("colspan"),
    QStringLiteral("rowspan"), QStringLiteral("bgcolor"), QStringLiteral("sequence"),
};

// Address attributes, checked for script schemes.
const QSet<QString> kAddressAttributes = {QStringLiteral("src")};

// Undoes the references that matter for the value check. "&amp;" comes last so that only one level
// is decoded: "&amp;lt;" becomes "&lt;" and not "<". Other references stay, and escapeAttribute()
// later escapes their ampersand, so a browser reads them as literal characters.
QString decodeEntities(QString value)
{
    value.replace(QLatin1String("&lt;"), QLatin1String("<"));
    value.replace(QLatin1String("&gt;"), QLatin1String(">"));
    value.replace(QLatin1String("&quot;"), QLatin1String("\""));
    value.replace(QLatin1String("&#39;"), QLatin1String("'"));
    value.replace(QLatin1String("&apos;"), QLatin1String("'"));
    value.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return value;
}

// What a browser would see of a value once blanks and control characters
// are gone, in lower case.
QString squeezed(const QString &value)
{
    // "Java", a tab and "Script:" give "javascript:", so the checks need to know only one
    // spelling.
    QString result;
    for (const QChar c : value) {
        if (!c.isSpace() && c.category() != QChar::Other_Control)
            result += c.toLower();
    }
    return result;
}

// Tests the squeezed form only; the caller writes the value itself with its blanks and case. A
// style is refused wherever a listed word stands in it, and at any backslash, since CSS escapes
// could spell such a word differently. An address is tested only at its start, so "data:image"
// passes and "data:text" does not.
bool isSafeValue(const QString &name, const QString &value)
{
    const QString plain = squeezed(value);
    if (name == QLatin1String("style"))
        return !plain.contains(QLatin1String("url(")) && !plain.contains(QLatin1String("expression("))
            && !plain.contains(QLatin1String("javascript:")) && !plain.contains(QLatin1String("@import"))
            && !plain.contains(QLatin1Char('\\')) && !plain.contains(QLatin1String("behavior:"))
            && !plain.contains(QLatin1String("-moz-binding"));
    if (kAddressAttributes.contains(name))
        return !plain.startsWith(QLatin1String("javascript:")) && !plain.startsWith(QLatin1String("vbscript:"))
            && !plain.startsWith(QLatin1String("data:text"));
    return true;
}

// The tag written again with its allowed attributes; empty when the
// element is not kept.
QString rebuiltStartTag(const QString &name, const QString &attributes, bool selfClosing)
{
    // Group 1 is the name; groups 2, 3 and 4 hold a double-quoted, single-quoted or bare value, at
    // most one of them per match.
    static const QRegularExpression attribute(
        QStringLiteral("([^\\s\"'>/=]+)(?:\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'=<>`]+)))?"));
    QString tag = QLatin1Char('<') + name;
    QSet<QString> seen;
    for (QRegularExpressionMatchIterator it = attribute.globalMatch(attributes); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString attributeName = match.captured(1).toLower();
        // The first accepted value of a repeated attribute wins. A refused value is not entered in
        // seen, so a later duplicate still gets its chance.
        if (!kAttributes.contains(attributeName) || seen.contains(attributeName))
            continue;
        // The start position tells an empty quoted value from a group that took no part, as both
        // capture an empty string. An attribute without a value ends up with an empty one.
        const QString raw = match.capturedStart(2) >= 0 ? match.captured(2)
                            : match.capturedStart(3) >= 0 ? match.captured(3)
                                                           : match.captured(4);
        // Decoding first keeps the later escaping from doubling: "a&amp;b" is checked as "a&b" and
        // written as "a&amp;b" again.
        const QString value = decodeEntities(raw);
        if (!isSafeValue(attributeName, value))
            continue;
        seen.insert(attributeName);
        tag += QLatin1Char(' ') + attributeName + QStringLiteral("=\"") + PeerMarkup::escapeAttribute(value) + QLatin1Char('"');
    }
    return tag + (selfClosing ? QStringLiteral("/>") : QStringLiteral(">"));
}

} // namespace

// For example, a DIV tag with onclick="a()" and align=left comes out as a div with align="left"
// alone, and a link inside it leaves just its text.
QString ChatHtmlSanitizer::sanitize(const QString &html)
{
    // The lazy second group leaves a closing slash to the third, which so tells a self-closed tag.
    // The dot matches line breaks too, because attributes may run over several lines.
    static const QRegularExpression startTag(
        QStringLiteral("^<([A-Za-z][A-Za-z0-9]*)(.*?)(/?)>$"), QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression endTag(QStringLiteral("^</([A-Za-z][A-Za-z0-9]*)\\s*>$"));

    QString result;
    int at = 0;
    while (at < html.size()) {
        const int open = html.indexOf(QLatin1Char('<'), at);
        if (open < 0) {
            result += html.midRef(at);
            break;
        }
        result += html.midRef(at, open - at);
        const int close = CommonFun::htmlTagEnd(html, open);
        // An end right behind the "<" means that no tag starts here; scanning goes on with the
        // next character.
        if (close == open + 1) {
            result += QLatin1String("&lt;");
            at = close;
            continue;
        }
        const QString tag = html.mid(open, close - open);
        if (!tag.endsWith(QLatin1Char('>'))) {
            // An unclosed tag to the end of the text shows as text.
            result += PeerMarkup::escapeText(tag);
            break;
        }
        // Set before the branches below, so that each continue has already moved past the tag.
        at = close;
        // Comments, declarations and processing instructions.
        if (tag.startsWith(QLatin1String("<!")) || tag.startsWith(QLatin1String("<?")))
            continue;
        const QRegularExpressionMatch end = endTag.match(tag);
        if (end.hasMatch()) {
            const QString name = end.captured(1).toLower();
            if (kElements.contains(name))
                result += QStringLiteral("</") + name + QLatin1Char('>');
            continue;
        }
        const QRegularExpressionMatch start = startTag.match(tag);
        // Neither pattern fits, as with an end tag that carries attributes.
        if (!start.hasMatch()) {
            result += PeerMarkup::escapeText(tag);
            continue;
        }
        const QString name = start.captured(1).toLower();
        if (kDroppedWithContent.contains(name)) {
            // A self-closed element loses only its tag. Otherwise scanning resumes behind the end
            // tag, and without an end tag the rest of the text is dropped.
            if (start.captured(3).isEmpty()) {
                static const QString closePattern = QStringLiteral("</%1");
                const int contentEnd = html.indexOf(closePattern.arg(name), at, Qt::CaseInsensitive);
                at = contentEnd < 0 ? html.size() : CommonFun::htmlTagEnd(html, contentEnd);
            }
            continue;
        }
        // An element in neither list loses its tag here, while its text is copied by the next
        // rounds.
        if (kElements.contains(name))
            result += rebuiltStartTag(name, start.captured(2), !start.captured(3).isEmpty());
    }
    return result;
}
