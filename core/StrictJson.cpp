/*
 * Accepts a text as JSON in two passes, and writes strings out as JSON. A recursive-descent
 * checker first walks the bytes without building anything; only a text that passes goes to
 * jsoncpp, which builds the value tree and may still refuse it. The checker's methods share one
 * cursor and one depth count, and a failed value is final because the cursor is not put back. The
 * caller's root changes only when both passes succeed.
 */
#include "core/StrictJson.h"

#include <exception>
#include <memory>

namespace {

// A reader of the JSON grammar (RFC 8259) over the bytes of a text.
class Grammar
{
public:
    Grammar(const char *begin, const char *end) : m_at(begin), m_end(end) {}

    bool wholeText()
    {
        if (!value())
            return false;
        skipSpace();
        // Anything left over fails the text: "1 2" stops before the 2.
        return m_at == m_end;
    }

private:
    bool value()
    {
        skipSpace();
        if (m_at == m_end)
            return false;
        switch (*m_at) {
        case '{': return container('}');
        case '[': return container(']');
        case '"': return string();
        case 't': return literal("true");
        case 'f': return literal("false");
        case 'n': return literal("null");
        // Any other first byte must begin a number; a stray letter or "+" fails there for want of
        // a digit.
        default: return number();
        }
    }

    // An object (close is "}") or an array (close is "]").
    bool container(char close)
    {
        // Checked before going deeper, so the recursion is bounded: 1000 open containers pass, the
        // next one fails. The count is lowered only on success, since a failure ends the whole
        // check.
        if (++m_depth > StrictJson::kMaxDepth)
            return false;
        ++m_at;
        skipSpace();
        // The empty container is handled before the loop, because inside it a member must follow
        // each comma. In "[1,]" value() meets the bracket and fails.
        if (accept(close)) {
            --m_depth;
            return true;
        }
        for (;;) {
            if (close == '}') {
                skipSpace();
                if (!string())
                    return false;
                skipSpace();
                if (!accept(':'))
                    return false;
            }
            if (!value())
                return false;
            skipSpace();
            if (accept(','))
                continue;
            if (!accept(close))
                return false;
            --m_depth;
            return true;
        }
    }

    bool string()
    {
        if (!accept('"'))
            return false;
        while (m_at != m_end) {
            // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and look like
            // control characters.
            const auto ch = static_cast<unsigned char>(*m_at++);
            if (ch == '"')
                return true;
            if (ch < 0x20)
                return false;
            if (ch != '\\')
                continue;
            if (m_at == m_end)
                return false;
            const char escape = *m_at++;
            if (escape == 'u') {
                // Only the four hex digits are checked here; whether surrogates pair up is left to
                // the reader.
                for (int i = 0; i < 4; ++i) {
                    if (m_at == m_end || !isHexDigit(*m_at++))
                        return false;
                }
            } else if (escape != '"' && escape != '\\' && escape != '/' && escape != 'b' && escape != 'f'
                       && escape != 'n' && escape != 'r' && escape != 't') {
                return false;
            }
        }
        return false;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number()
    {
        accept('-');
        // After a leading zero the integer part is over. In "01" the number ends before the 1,
        // which the caller then refuses because it expects a comma, a close or the end.
        if (accept('0')) {
            // no digit may follow a leading zero
        } else if (!digits()) {
            return false;
        }
        if (accept('.') && !digits())
            return false;
        if (accept('e') || accept('E')) {
            if (!accept('+'))
                accept('-');
            if (!digits())
                return false;
        }
        return true;
    }

    bool digits()
    {
        const char *start = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    // Does not look at what follows the word: "truex" leaves the x for the caller to refuse.
    bool literal(const char *word)
    {
        for (; *word; ++word) {
            if (!accept(*word))
                return false;
        }
        return true;
    }

    // Moves the cursor only on a match, so it also serves to probe for optional characters.
    bool accept(char ch)
    {
        if (m_at == m_end || *m_at != ch)
            return false;
        ++m_at;
        return true;
    }

    void skipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
            ++m_at;
    }

    static bool isHexDigit(char ch)
    {
        return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
    }

    const char *m_at;
    const char *m_end;
    int m_depth = 0;
};

} // namespace

bool StrictJson::isJsonText(const QByteArray &text)
{
    return Grammar(text.constData(), text.constData() + text.size()).wholeText();
}

bool StrictJson::parse(const QByteArray &text, Json::Value &root)
{
    if (!isJsonText(text))
        return false;
    Json::CharReaderBuilder builder;
    // strictMode fills in the settings, so the overrides must come after it.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder.settings_["skipBom"] = false;
    // One more than the grammar's limit because jsoncpp counts the innermost scalar too: a number
    // inside 1000 arrays stands at level 1001.
    builder.settings_["stackLimit"] = kMaxDepth + 1;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    try {
        // Also refuses what the grammar allows and the reader cannot hold
        // (a lone surrogate escape, a number beyond a double).
        if (!reader->parse(text.constData(), text.constData() + text.size(), &parsed, nullptr))
            return false;
    } catch (const std::exception &) {
        return false;
    }
    // Reached only on success, so a failed parse leaves root untouched. swap carries the byte
    // offsets along with the contents.
    root.swap(parsed);
    return true;
}

QByteArray StrictJson::quoted(const QString &text)
{
    static const char kHex[] = "0123456789abcdef";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + 2);
    out += '"';
    // Going byte by byte is enough: the bytes of a multi-byte UTF-8 character are all 0x80 or
    // more, so they match no case and are copied as they are.
    for (const char byte : bytes) {
        const auto ch = static_cast<unsigned char>(byte);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (ch < 0x20) {
                // The two hex digits are the high and low half of the byte: 0x1f gives 1 and f,
                // written as 001f after the "u".
                out += "\\u00";
                out += kHex[ch >> 4];
                out += kHex[ch & 0xf];
            } else {
                out += byte;
            }
        }
    }
    out += '"';
    return out;
}
