/*
 * Splits an inline CSS style into its declarations and marks which of them have a value of a
 * simple form. The Tokenizer first cuts the text into tokens with positions; read() then walks
 * them, closes a declaration at each semicolon and at the end, and asks isPlainValue() about the
 * tokens after the colon. Refusal has two levels: a style whose structure cannot be read makes
 * read() return false, while an unlisted value form only leaves that one declaration not plain.
 * Names are lower-cased while tokenizing, so later comparisons need no case handling.
 */
#include "common/CssStyleReader.h"

#include <QSet>

namespace {

// Delim is also the kind a token starts with, and it stays for characters such as "!" or "/" that
// have no kind of their own.
enum class Kind {
    Whitespace,
    Ident,
    Function, // a name and its "("
    Url,      // url(...) without quotes
    Hash,
    String,
    Number,
    Percentage,
    Dimension,
    Colon,
    Semicolon,
    Comma,
    OpenParen,
    CloseParen,
    Delim,
};

// The range includes start and excludes end, both as indexes into the style. Number values and
// string contents are not kept, only their range.
struct Token
{
    Kind kind;
    int start;
    int end;
    QString name; // lower case: an ident's, a function's, a dimension's unit
};

bool isNewline(QChar ch)
{
    return ch == QLatin1Char('\n') || ch == QLatin1Char('\r') || ch == QLatin1Char('\f');
}

bool isWhitespace(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || isNewline(ch);
}

bool isDigit(QChar ch)
{
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

// Characters from 0x80 up count as letters, as CSS defines names.
bool isNameStart(QChar ch)
{
    return (ch >= QLatin1Char('a') && ch <= QLatin1Char('z')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z'))
           || ch == QLatin1Char('_') || ch.unicode() >= 0x80;
}

bool isNameChar(QChar ch)
{
    return isNameStart(ch) || isDigit(ch) || ch == QLatin1Char('-');
}

// Splits a style into tokens as CSS does; false at the first thing that a
// plain style never holds (see the class comment).
class Tokenizer
{
public:
    explicit Tokenizer(const QString &text) : m_text(text) {}

    // Tokens cover the text without gaps: "a: 1" gives an ident 0-1, a colon 1-2, whitespace 2-3
    // and a number 3-4. Each successful next() must move m_at forward, or this loop would not end.
    bool run(QList<Token> &tokens)
    {
        while (m_at < m_text.size()) {
            const int start = m_at;
            Token token{Kind::Delim, start, start, QString()};
            if (!next(token))
                return false;
            token.end = m_at;
            tokens.append(token);
        }
        return true;
    }

private:
    // Past the end this gives a null character, which belongs to no class tested here, so
    // look-ahead and the skipping loops need no bounds check of their own.
    QChar at(int i) const { return i < m_text.size() ? m_text.at(i) : QChar(); }

    // A leading hyphen needs a letter or a second hyphen after it, so "-qt-x" starts a name and
    // "-5" does not.
    bool startsIdent(int i) const
    {
        if (at(i) == QLatin1Char('-'))
            return isNameStart(at(i + 1)) || at(i + 1) == QLatin1Char('-');
        return isNameStart(at(i));
    }

    bool startsNumber(int i) const
    {
        if (at(i) == QLatin1Char('+') || at(i) == QLatin1Char('-'))
            ++i;
        return isDigit(at(i)) || (at(i) == QLatin1Char('.') && isDigit(at(i + 1)));
    }

    QString name()
    {
        const int from = m_at;
        while (m_at < m_text.size() && isNameChar(m_text.at(m_at)))
            ++m_at;
        return m_text.mid(from, m_at - from).toLower();
    }

    void digits()
    {
        while (isDigit(at(m_at)))
            ++m_at;
    }

    // Reads one token at m_at and sets its kind, while run() fills in the end. Only the first
    // character and a little look-ahead decide which reader takes over.
    bool next(Token &token)
    {
        const QChar ch = m_text.at(m_at);
        if (ch == QLatin1Char('\\'))
            return false; // an escape
        if (ch == QLatin1Char('/') && at(m_at + 1) == QLatin1Char('*'))
            return false; // a comment
        if (isWhitespace(ch)) {
            while (isWhitespace(at(m_at)))
                ++m_at;
            token.kind = Kind::Whitespace;
            return true;
        }
        if (ch == QLatin1Char('"') || ch == QLatin1Char('\''))
            return string(ch, token);
        if (startsNumber(m_at)) {
            number(token);
            return true;
        }
        if (startsIdent(m_at))
            return identLike(token);
        ++m_at;
        switch (ch.unicode()) {
        // The name is consumed but not stored. A lone "#" stays a Delim, which isPlainValue()
        // refuses.
        case '#':
            if (isNameChar(at(m_at))) {
                name();
                token.kind = Kind::Hash;
            }
            return true;
        case ':': token.kind = Kind::Colon; return true;
        case ';': token.kind = Kind::Semicolon; return true;
        case ',': token.kind = Kind::Comma; return true;
        case '(': token.kind = Kind::OpenParen; return true;
        case ')': token.kind = Kind::CloseParen; return true;
        case '[':
        case ']':
        case '{':
        case '}':
            return false; // blocks: no declaration value needs them
        case '@':
            return !startsIdent(m_at); // an at-rule
        // m_at is already past the "<", so this compares the rest of "<!--".
        case '<':
            return m_text.midRef(m_at, 3) != QLatin1String("!--");
        case '-':
            return m_text.midRef(m_at, 2) != QLatin1String("->");
        default:
            return true; // a delimiter
        }
    }

    // A string ends at its quote; a line break or the end of the text
    // first makes it a broken string.
    bool string(QChar quote, Token &token)
    {
        ++m_at;
        while (m_at < m_text.size()) {
            const QChar ch = m_text.at(m_at++);
            if (ch == quote) {
                token.kind = Kind::String;
                return true;
            }
            if (isNewline(ch) || ch == QLatin1Char('\\'))
                return false;
        }
        return false;
    }

    void number(Token &token)
    {
        if (at(m_at) == QLatin1Char('+') || at(m_at) == QLatin1Char('-'))
            ++m_at;
        digits();
        if (at(m_at) == QLatin1Char('.') && isDigit(at(m_at + 1))) {
            ++m_at;
            digits();
        }
        // An "e" begins an exponent only if a digit follows, with or without a sign between. In
        // "1e3" it does; in "1em" it does not, and the "e" is left for the unit.
        if (at(m_at) == QLatin1Char('e') || at(m_at) == QLatin1Char('E')) {
            const int sign = at(m_at + 1) == QLatin1Char('+') || at(m_at + 1) == QLatin1Char('-') ? 1 : 0;
            if (isDigit(at(m_at + 1 + sign))) {
                m_at += 1 + sign;
                digits();
            }
        }
        if (startsIdent(m_at)) {
            token.kind = Kind::Dimension;
            token.name = name();
        } else if (at(m_at) == QLatin1Char('%')) {
            ++m_at;
            token.kind = Kind::Percentage;
        } else {
            token.kind = Kind::Number;
        }
    }

    // A "(" directly after a name belongs to the Function token, so read() has to count a Function
    // as an opening parenthesis. An unquoted url(...) is one token including its ")" and leaves
    // that count alone.
    bool identLike(Token &token)
    {
        token.name = name();
        if (at(m_at) != QLatin1Char('(')) {
            token.kind = Kind::Ident;
            return true;
        }
        ++m_at;
        token.kind = Kind::Function;
        if (token.name != QLatin1String("url"))
            return true;
        // Looks ahead with a separate index: if a quote follows, m_at still stands right after the
        // "(", and the whitespace and the string become tokens of their own.
        int i = m_at;
        while (isWhitespace(at(i)))
            ++i;
        if (at(i) == QLatin1Char('"') || at(i) == QLatin1Char('\''))
            return true; // url( with a string: a function
        // An unquoted address up to ")"; anything a browser would read as
        // a broken address makes the style unclean.
        m_at = i;
        while (m_at < m_text.size()) {
            const QChar ch = m_text.at(m_at++);
            if (ch == QLatin1Char(')')) {
                token.kind = Kind::Url;
                return true;
            }
            // Whitespace after the address may only lead up to the ")", which the next round then
            // reads.
            if (isWhitespace(ch)) {
                while (isWhitespace(at(m_at)))
                    ++m_at;
                if (at(m_at) != QLatin1Char(')'))
                    return false;
                continue;
            }
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\'') || ch == QLatin1Char('(')
                || ch == QLatin1Char('\\') || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
                return false;
        }
        return false;
    }

    // Only a reference, so the text must outlive the tokenizer, as it does in read().
    const QString &m_text;
    int m_at = 0;
};

// Expects the unit in lower case. Times and angles are not listed, so a value such as "3s" is not
// plain.
bool isLengthUnit(const QString &unit)
{
    static const QSet<QString> units = {
        QStringLiteral("px"), QStringLiteral("pt"), QStringLiteral("pc"), QStringLiteral("em"),
        QStringLiteral("rem"), QStringLiteral("ex"), QStringLiteral("ch"), QStringLiteral("mm"),
        QStringLiteral("cm"), QStringLiteral("in"), QStringLiteral("q"), QStringLiteral("vw"),
        QStringLiteral("vh"), QStringLiteral("vmin"), QStringLiteral("vmax")};
    return units.contains(unit);
}

// Decides where quoted strings may appear in a plain value, as in a font family name. Expects the
// property in lower case.
bool allowsNames(const QString &property)
{
    return property.startsWith(QLatin1String("font")) || property.startsWith(QLatin1String("-qt-"));
}

// The value tokens (after the colon) are all of a plain form.
bool isPlainValue(const QString &property, const QList<Token> &tokens, int from, int to)
{
    // Stays false when there is nothing but whitespace, so an empty value as in "color:" is not
    // plain.
    bool any = false;
    for (int i = from; i < to; ++i) {
        const Token &token = tokens.at(i);
        switch (token.kind) {
        case Kind::Whitespace:
            continue;
        case Kind::Ident:
        case Kind::Number:
        case Kind::Percentage:
        case Kind::Hash:
        case Kind::Comma:
            break;
        case Kind::Dimension:
            if (!isLengthUnit(token.name))
                return false;
            break;
        case Kind::String:
            if (!allowsNames(property))
                return false;
            break;
        // The inner loop stops on the ")" token and the outer ++i steps past it. A nested function
        // or parenthesis is refused, but the number and order of the arguments are not checked.
        case Kind::Function: {
            if (token.name != QLatin1String("rgb") && token.name != QLatin1String("rgba"))
                return false;
            // Numbers, percentages and commas up to its ")".
            for (++i; i < to && tokens.at(i).kind != Kind::CloseParen; ++i) {
                const Kind kind = tokens.at(i).kind;
                if (kind != Kind::Whitespace && kind != Kind::Number && kind != Kind::Percentage
                    && kind != Kind::Comma)
                    return false;
            }
            if (i >= to)
                return false;
            break;
        }
        default:
            return false;
        }
        any = true;
    }
    return any;
}

} // namespace

// Appends one declaration per semicolon and one for the rest, so "color:red;" gives "color:red"
// and an empty one, and the texts joined with ";" restore the style. The list is not cleared
// first, and after a false return it may hold the declarations read before the failure.
bool CssStyleReader::read(const QString &style, QList<Declaration> &declarations)
{
    QList<Token> tokens;
    if (!Tokenizer(style).run(tokens))
        return false;

    int from = 0;       // first token of the declaration
    int textStart = 0;  // its first character
    int depth = 0;      // open parentheses and functions
    // The extra round, with i equal to the token count, closes the last declaration, which needs
    // no ";" after it.
    for (int i = 0; i <= tokens.size(); ++i) {
        const bool end = i == tokens.size();
        if (!end) {
            // A ";" inside a string or an unquoted url(...) is part of that token, so it never
            // ends a declaration here.
            const Kind kind = tokens.at(i).kind;
            if (kind == Kind::OpenParen || kind == Kind::Function)
                ++depth;
            else if (kind == Kind::CloseParen && --depth < 0)
                return false;
            if (kind != Kind::Semicolon)
                continue;
            if (depth != 0)
                return false; // a ";" inside parentheses
        } else if (depth != 0) {
            return false; // parentheses left open
        }
        const int textEnd = end ? style.size() : tokens.at(i).start;
        Declaration declaration;
        declaration.text = style.mid(textStart, textEnd - textStart);
        int at = from;
        while (at < i && tokens.at(at).kind == Kind::Whitespace)
            ++at;
        // An empty stretch, as between two semicolons, is kept without a property name. Anything
        // else must be a name, optional whitespace and a colon, or the whole style is refused.
        if (at < i) {
            if (tokens.at(at).kind != Kind::Ident)
                return false;
            declaration.property = tokens.at(at).name;
            ++at;
            while (at < i && tokens.at(at).kind == Kind::Whitespace)
                ++at;
            if (at >= i || tokens.at(at).kind != Kind::Colon)
                return false;
            declaration.plain = isPlainValue(declaration.property, tokens, at + 1, i);
        }
        declarations.append(declaration);
        // Both positions move past the ";", so it belongs to neither neighbour's text.
        from = i + 1;
        textStart = end ? style.size() : tokens.at(i).end;
    }
    return true;
}
