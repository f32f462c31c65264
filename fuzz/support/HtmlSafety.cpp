/*
 * Scans chat HTML from one '<' to the next and collects a line of text for each construct a
 * browser would run or load. HtmlSafety::findings drives the scan: a '<' before an ASCII letter
 * goes to a TagReader, other markup is skipped, and both return the index where the scan goes on.
 * TagReader judges each attribute as soon as it has read it. Handlers and stray markup are judged
 * on the raw value, styles and picture sources on the value with its character references decoded,
 * as a browser would see them.
 */
#include "fuzz/support/HtmlSafety.h"

#include <QMap>
#include <QRegularExpression>

namespace {

// The references a value may spell its characters with; the ones that
// matter for what a style or an address does, numeric ones all.
QString decodeReferences(const QString &value)
{
    // Names are case-sensitive, as in HTML: "Tab" and "NewLine" match only with these capitals.
    static const QMap<QString, QString> named = {
        {QStringLiteral("lpar"), QStringLiteral("(")},  {QStringLiteral("rpar"), QStringLiteral(")")},
        {QStringLiteral("bsol"), QStringLiteral("\\")}, {QStringLiteral("sol"), QStringLiteral("/")},
        {QStringLiteral("ast"), QStringLiteral("*")},   {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("commat"), QStringLiteral("@")}, {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},  {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},    {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("Tab"), QStringLiteral("\t")},  {QStringLiteral("NewLine"), QStringLiteral("\n")},
    };
    // The semicolon is optional, so "&#40" and "&#40;" both give "(".
    static const QRegularExpression reference(QStringLiteral("&(#[xX][0-9a-fA-F]+|#[0-9]+|[A-Za-z]+);?"));
    QString out;
    // End of the last replaced reference; the text from here on has not been copied to out yet.
    int done = 0;
    for (QRegularExpressionMatchIterator it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString body = match.captured(1);
        QString decoded;
        if (body.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body.at(1) == QLatin1Char('x') || body.at(1) == QLatin1Char('X'));
            const uint code = hex ? body.mid(2).toUInt(&ok, 16) : body.mid(1).toUInt(&ok, 10);
            // "&#40;" arrives as "#40" and "&#x28;" as "#x28"; both give code 40, "(". Zero,
            // numbers beyond Unicode and numbers too large for a uint become U+FFFD, so the
            // reference still leaves a character behind.
            decoded = ok && code > 0 && code < 0x110000 ? QString::fromUcs4(&code, 1) : QStringLiteral("\uFFFD");
        } else if (named.contains(body)) {
            decoded = named.value(body);
        } else {
            // An unknown name stays as written: done does not move, so the next copy, or the one
            // at the end, takes the reference along as plain text.
            continue;
        }
        out += value.mid(done, match.capturedStart() - done) + decoded;
        done = match.capturedEnd();
    }
    return out + value.mid(done);
}

// The plug-in's own background of a picture still loading.
const char kOwnLoadingBackground[] = "url(./images/picloading.gif)";

// Read as CSS reads it: a string ends at its quote or at a line break (and
// what follows is CSS again); outside strings a comment, an at-rule or a
// function other than rgb()/rgba() could load something. Any backslash is
// taken for an escape that could hide one.
bool isLoadingStyle(const QString &style)
{
    QString lower = style.toLower();
    // Must come after lower-casing and before the scan, which would otherwise stop at the "url("
    // of the plug-in's own background. Only this exact spelling is excepted; the same picture in
    // quotes is reported.
    lower.replace(QLatin1String(kOwnLoadingBackground), QLatin1String("none"));
    if (lower.contains(QLatin1Char('\\')))
        return true;
    const auto isNewline = [](QChar ch) { return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\f'); };
    // The characters that make up a function name: "xrgb(" has to read as "xrgb" and must not pass
    // as "rgb".
    const auto isNameChar = [](QChar ch) {
        return ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_') || ch.unicode() >= 0x80;
    };
    for (int i = 0; i < lower.size(); ++i) {
        const QChar ch = lower.at(i);
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < lower.size() && lower.at(j) != ch && !isNewline(lower.at(j)))
                ++j;
            // Leaves i on the closing quote or line break, and the loop's own step moves past it.
            // For an unclosed string i reaches the end and the scan is over.
            i = j;
            continue;
        }
        if (ch == QLatin1Char('@') || (ch == QLatin1Char('/') && i + 1 < lower.size() && lower.at(i + 1) == QLatin1Char('*')))
            return true;
        if (ch == QLatin1Char('(')) {
            // Walks back from the parenthesis to find the name: in "color:rgb(1,2,3)" it stops
            // after the colon and yields "rgb". A parenthesis without a name yields an empty
            // string and counts as loading.
            int start = i;
            while (start > 0 && isNameChar(lower.at(start - 1)))
                --start;
            const QString name = lower.mid(start, i - start);
            if (name != QLatin1String("rgb") && name != QLatin1String("rgba"))
                return true;
        }
    }
    return false;
}

// Brings the address into the form a browser resolves before testing it: "\\host\a.png" becomes
// "//host/a.png" and is remote, while "images/a.png" has neither host nor scheme and is local.
bool isRemoteSource(const QString &source)
{
    QString url = source.trimmed();
    url.remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    url = url.toLower();
    url.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (url.startsWith(QLatin1String("//")))
        return true;
    // A drive letter written with "|": the view reads "c|/x" as file:///c:/x.
    if (url.size() >= 2 && url.at(0) >= QLatin1Char('a') && url.at(0) <= QLatin1Char('z') && url.at(1) == QLatin1Char('|'))
        return true;
    static const QRegularExpression scheme(QStringLiteral("^([a-z][a-z0-9+.-]*):"));
    const QRegularExpressionMatch match = scheme.match(url);
    if (!match.hasMatch())
        return false;
    // A local file (no host) is the plug-in's own picture.
    return match.captured(1) != QLatin1String("file") || !url.startsWith(QLatin1String("file:///"));
}

// The whitespace of HTML itself. QChar::isSpace() would also accept characters such as the
// no-break space, which HTML keeps as part of a name or value.
bool isSpace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
           || ch == QLatin1Char('\f');
}

// Only an ASCII letter after '<' opens a tag in HTML; QChar::isLetter() would accept letters of
// other scripts too.
bool isAsciiLetter(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'));
}

// The handlers the plug-in's builders write: the link template's and the
// picture tags' (resize on load, placeholder on error).
bool isOwnHandler(const QString &tag, const QString &name, const QString &value)
{
    // The comparison is exact and on the undecoded value, so a handler with one extra space is
    // reported. Tag and name must arrive in lower case.
    if (tag == QLatin1String("a"))
        return name == QLatin1String("onfocus") && value == QLatin1String("this.blur()");
    if (tag == QLatin1String("img")) {
        return (name == QLatin1String("onload") && value == QLatin1String("javascript:resizeImg(this);"))
               || (name == QLatin1String("onerror") && value == QLatin1String("javascript:replaceErrImg(this);"));
    }
    return false;
}

// Reads a single start tag, moving m_at only forwards. It keeps a reference to the html, so the
// string must outlive the reader.
class TagReader
{
public:
    TagReader(const QString &html, int at)
        : m_html(html)
        , m_at(at)
    {
    }

    // Reads the start tag at '<' + letter; returns the index after it.
    int readStartTag(QStringList &findings)
    {
        ++m_at; // '<'
        const QString tag = readWhile([](QChar ch) { return !isSpace(ch) && ch != '/' && ch != '>'; }).toLower();
        if (tag == QLatin1String("script"))
            findings << QStringLiteral("script element");
        while (m_at < m_html.size()) {
            readWhile([](QChar ch) { return isSpace(ch) || ch == '/'; });
            if (m_at >= m_html.size())
                break;
            if (m_html.at(m_at) == QLatin1Char('>'))
                return m_at + 1;
            // Taking one character unconditionally guarantees that each round of the loop
            // advances, whatever stands here.
            QString name = m_html.at(m_at++); // a leading '=' belongs to the name
            name += readWhile([](QChar ch) { return !isSpace(ch) && ch != '/' && ch != '>' && ch != '='; });
            name = name.toLower();
            readWhile(isSpace);
            // Stays empty for an attribute without '='; a bare "onload" is then still reported,
            // since no handler of the plug-in's own is empty.
            QString value;
            if (m_at < m_html.size() && m_html.at(m_at) == QLatin1Char('=')) {
                ++m_at;
                readWhile(isSpace);
                value = readValue();
            }
            if (name.startsWith(QLatin1String("on")) && !isOwnHandler(tag, name, value))
                findings << QStringLiteral("handler %1 on <%2>").arg(name, tag);
            // Looks at the raw value: text escaped as "&lt;" is no finding, only a literal '<' is.
            if (value.contains(QLatin1Char('<')))
                findings << QStringLiteral("markup in %1 on <%2>").arg(name, tag);
            // A browser decodes references before CSS sees the value: "url&#40;x)" is "url(x)" to
            // it.
            if (name == QLatin1String("style") && isLoadingStyle(decodeReferences(value)))
                findings << QStringLiteral("loading style on <%1>").arg(tag);
            if (tag == QLatin1String("img") && name == QLatin1String("src") && isRemoteSource(decodeReferences(value)))
                findings << QStringLiteral("remote source on <img>");
        }
        // The tag was never closed. What was found in it stays in the list, and the returned size
        // ends the caller's scan.
        return m_html.size();
    }

private:
    template <typename Test>
    QString readWhile(Test test)
    {
        const int from = m_at;
        while (m_at < m_html.size() && test(m_html.at(m_at)))
            ++m_at;
        return m_html.mid(from, m_at - from);
    }

    // Returns the value without its quotes and moves past the closing one. A missing closing quote
    // makes the rest of the document the value.
    QString readValue()
    {
        if (m_at >= m_html.size())
            return QString();
        const QChar quote = m_html.at(m_at);
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            const int close = m_html.indexOf(quote, m_at + 1);
            const int end = close < 0 ? m_html.size() : close;
            const QString value = m_html.mid(m_at + 1, end - m_at - 1);
            m_at = close < 0 ? m_html.size() : close + 1;
            return value;
        }
        // A slash does not end an unquoted value, so src=a/b.gif is read whole.
        return readWhile([](QChar ch) { return !isSpace(ch) && ch != '>'; });
    }

    const QString &m_html;
    int m_at;
};

// Index after the markup at '<' that is not a start tag.
int skipOtherMarkup(const QString &html, int at)
{
    // Within a comment a '>' is plain text and only "-->" ends it; end tags and declarations end
    // at the first '>'. Unclosed markup runs to the end of the html.
    if (html.midRef(at, 4) == QLatin1String("<!--")) {
        const int close = html.indexOf(QLatin1String("-->"), at + 4);
        return close < 0 ? html.size() : close + 3;
    }
    const int close = html.indexOf(QLatin1Char('>'), at + 1);
    return close < 0 ? html.size() : close + 1;
}

} // namespace

// Findings come in document order and repeat when a construct does. Every branch moves the index
// forwards, which is what ends the loop, and a '<' inside an attribute value is not taken for a
// new tag because the reader has already gone past it.
QStringList HtmlSafety::findings(const QString &html)
{
    QStringList found;
    int at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
        // A '<' as the last character gets a null QChar, which matches neither test and so counts
        // as text.
        const QChar next = at + 1 < html.size() ? html.at(at + 1) : QChar();
        if (isAsciiLetter(next))
            at = TagReader(html, at).readStartTag(found);
        else if (next == QLatin1Char('/') || next == QLatin1Char('!') || next == QLatin1Char('?'))
            at = skipOtherMarkup(html, at);
        else
            ++at; // a lone '<' is text
    }
    return found;
}
