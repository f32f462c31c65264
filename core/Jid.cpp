/*
 * Splits an XMPP address into node, domain and resource and checks each part. Both constructors
 * that take input end in prepare(), which stores all three prepared parts or clears all three. As
 * an empty domain fails its check, an address that is not empty has a domain, and str() and
 * bareJid() can test the domain alone to recognise an empty one.
 */
#include "core/Jid.h"

#include <QList>

#include <cstring>

namespace {

bool isAscii(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass this test without the
    // cast.
    return static_cast<unsigned char>(c) <= 0x7F;
}

// Control bytes 0x00 to 0x17 and DEL; 0x18 to 0x1F are allowed.
bool isForbiddenControl(unsigned char c)
{
    return c <= 0x17 || c == 0x7F;
}

bool prepareNode(const QByteArray &in, QByteArray &out)
{
    if (in.size() > Jid::kMaxPartLength)
        return false;
    static const char kForbidden[] = " \"&'/:<>@";
    for (char c : in) {
        // Bytes of multi-byte UTF-8 characters are kept unchecked; the forbidden set is ASCII
        // only. Case is kept too, unlike in a domain.
        if (!isAscii(c))
            continue;
        const unsigned char u = static_cast<unsigned char>(c);
        if (isForbiddenControl(u) || std::strchr(kForbidden, c) != nullptr)
            return false;
    }
    out = in;
    return true;
}

// Lower-cases A to Z, so domains that differ only in ASCII case compare equal: "Ab-1" becomes
// "ab-1", while "-a" and "a_b" fail. The length limit counts bytes, not characters.
bool prepareLabel(const QByteArray &in, QByteArray &out)
{
    out.clear();
    out.reserve(in.size());
    for (char c : in) {
        if (!isAscii(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')
            out.append(c);
        else if (c >= 'A' && c <= 'Z')
            out.append(char(c - 'A' + 'a'));
        else
            return false;
    }
    return !out.isEmpty() && out.size() <= Jid::kMaxLabelLength
        && !out.startsWith('-') && !out.endsWith('-');
}

bool prepareDomain(const QByteArray &in, QByteArray &out)
{
    QByteArray result;
    result.reserve(in.size());
    QByteArray label;
    const QList<QByteArray> labels = in.split('.');
    for (int i = 0; i < labels.size(); ++i) {
        // An empty label fails, which rejects "", "a..b" and a domain with a trailing dot.
        if (!prepareLabel(labels.at(i), label))
            return false;
        if (i > 0)
            result.append('.');
        result.append(label);
    }
    if (result.size() > Jid::kMaxPartLength)
        return false;
    out = result;
    return true;
}

bool prepareResource(const QByteArray &in, QByteArray &out)
{
    if (in.size() > Jid::kMaxPartLength)
        return false;
    // Spaces, "/" and "@" are allowed here, unlike in a node.
    for (char c : in) {
        if (isAscii(c) && isForbiddenControl(static_cast<unsigned char>(c)))
            return false;
    }
    out = in;
    return true;
}

int compareBytes(const QByteArray &a, const QByteArray &b)
{
    const int common = qMin(a.size(), b.size());
    if (common > 0) {
        // memcmp compares bytes as unsigned, so non-ASCII text sorts after ASCII. When the common
        // bytes are equal the length decides: "ab" comes before "abc".
        const int r = std::memcmp(a.constData(), b.constData(), size_t(common));
        if (r != 0)
            return r < 0 ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

} // namespace

Jid::Jid(const QByteArray &text)
{
    if (text.isEmpty())
        return;
    const int slash = text.indexOf('/');
    const int at = text.indexOf('@');
    if (slash >= 0)
        m_resource = text.mid(slash + 1);
    int domainStart = 0;
    // An "@" after the first "/" belongs to the resource: "host/a@b" has no node and the resource
    // "a@b".
    if (at >= 0 && (slash < 0 || at < slash)) {
        m_node = text.left(at);
        domainStart = at + 1;
    }
    const int domainEnd = slash >= 0 ? slash : text.size();
    // For "n@host/r", at is 1 and slash is 6, so 4 bytes are taken from index 2: "host".
    m_domain = text.mid(domainStart, domainEnd - domainStart);
    prepare();
}

Jid::Jid(const QByteArray &node, const QByteArray &domain, const QByteArray &resource)
    : m_node(node)
    , m_domain(domain)
    , m_resource(resource)
{
    prepare();
}

void Jid::prepare()
{
    QByteArray node;
    QByteArray domain;
    QByteArray resource;
    if (prepareNode(m_node, node) && prepareDomain(m_domain, domain)
        && prepareResource(m_resource, resource)) {
        m_node = node;
        m_domain = domain;
        m_resource = resource;
    } else {
        m_node.clear();
        m_domain.clear();
        m_resource.clear();
    }
}

QByteArray Jid::str() const
{
    QByteArray text;
    if (m_domain.isEmpty())
        return text;
    if (!m_node.isEmpty())
        text += m_node + '@';
    text += m_domain;
    if (!m_resource.isEmpty())
        text += '/' + m_resource;
    return text;
}

Jid Jid::bareJid() const
{
    if (m_domain.isEmpty())
        return Jid();
    // The parts go through prepare() again, which leaves already prepared ones unchanged.
    if (!m_resource.isEmpty())
        return Jid(m_node, m_domain, QByteArray());
    return *this;
}

int Jid::compare(const Jid &other) const
{
    // A later part counts only when the earlier ones are equal, so zero agrees with operator==.
    int r = compareBytes(m_node, other.m_node);
    if (r == 0)
        r = compareBytes(m_domain, other.m_domain);
    if (r == 0)
        r = compareBytes(m_resource, other.m_resource);
    return r;
}
