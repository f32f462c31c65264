#include "fuzz/support/HtmlSafety.h"

namespace {

bool isSpace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
           || ch == QLatin1Char('\f');
}

bool isAsciiLetter(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'));
}

// The handlers the plug-in's builders write: the link template's and the
// picture tags' (resize on load, placeholder on error).
bool isOwnHandler(const QString &tag, const QString &name, const QString &value)
{
    if (tag == QLatin1String("a"))
        return name == QLatin1String("onfocus") && value == QLatin1String("this.blur()");
    if (tag == QLatin1String("img")) {
        return (name == QLatin1String("onload") && value == QLatin1String("javascript:resizeImg(this);"))
               || (name == QLatin1String("onerror") && value == QLatin1String("javascript:replaceErrImg(this);"));
    }
    return false;
}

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
            QString name = m_html.at(m_at++); // a leading '=' belongs to the name
            name += readWhile([](QChar ch) { return !isSpace(ch) && ch != '/' && ch != '>' && ch != '='; });
            name = name.toLower();
            readWhile(isSpace);
            QString value;
            if (m_at < m_html.size() && m_html.at(m_at) == QLatin1Char('=')) {
                ++m_at;
                readWhile(isSpace);
                value = readValue();
            }
            if (name.startsWith(QLatin1String("on")) && !isOwnHandler(tag, name, value))
                findings << QStringLiteral("handler %1 on <%2>").arg(name, tag);
        }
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
        return readWhile([](QChar ch) { return !isSpace(ch) && ch != '>'; });
    }

    const QString &m_html;
    int m_at;
};

// Index after the markup at '<' that is not a start tag.
int skipOtherMarkup(const QString &html, int at)
{
    if (html.midRef(at, 4) == QLatin1String("<!--")) {
        const int close = html.indexOf(QLatin1String("-->"), at + 4);
        return close < 0 ? html.size() : close + 3;
    }
    const int close = html.indexOf(QLatin1Char('>'), at + 1);
    return close < 0 ? html.size() : close + 1;
}

} // namespace

bool HtmlSafety::addsNothing(const QString &input, const QString &output)
{
    QStringList left = findings(input);
    for (const QString &found : findings(output)) {
        if (!left.removeOne(found))
            return false;
    }
    return true;
}

QStringList HtmlSafety::findings(const QString &html)
{
    QStringList found;
    int at = 0;
    while ((at = html.indexOf(QLatin1Char('<'), at)) >= 0) {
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
