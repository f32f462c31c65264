#ifndef PARLIX_JID_H
#define PARLIX_JID_H

#include <QByteArray>

// An XMPP address node@domain/resource, held as UTF-8 byte strings. Every
// constructor that takes parts prepares them; when any part breaks its rule
// the whole address is empty.
class Jid
{
public:
    // Longest node, domain or resource (the XMPP address limit).
    static constexpr int kMaxPartLength = 1023;
    // Longest label of a domain (the DNS label limit).
    static constexpr int kMaxLabelLength = 63;

    Jid() = default;
    explicit Jid(const QByteArray &text);
    Jid(const QByteArray &node, const QByteArray &domain, const QByteArray &resource);

    QByteArray node() const { return m_node; }
    QByteArray domain() const { return m_domain; }
    QByteArray resource() const { return m_resource; }

    QByteArray str() const;
    Jid bareJid() const;

    bool isEmpty() const { return m_node.isEmpty() && m_domain.isEmpty() && m_resource.isEmpty(); }
    bool isValid() const { return !m_domain.isEmpty(); }
    bool isBare() const { return isEmpty() || (!m_domain.isEmpty() && m_resource.isEmpty()); }
    bool isFull() const { return !m_domain.isEmpty() && !m_resource.isEmpty(); }

    bool operator==(const Jid &other) const
    {
        return m_node == other.m_node && m_domain == other.m_domain
            && m_resource == other.m_resource;
    }
    bool operator!=(const Jid &other) const { return !(*this == other); }
    bool bareEquals(const Jid &other) const
    {
        return m_node == other.m_node && m_domain == other.m_domain;
    }
    // Node, then domain, then resource, each compared byte by byte (a prefix
    // first); negative, zero or positive.
    int compare(const Jid &other) const;

private:
    void prepare();

    QByteArray m_node;
    QByteArray m_domain;
    QByteArray m_resource;
};

#endif
