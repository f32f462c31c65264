#ifndef PARLIX_PEERMARKUP_H
#define PARLIX_PEERMARKUP_H

#include <QString>

// Texts from peers on their way into chat HTML. Every value that a renderer
// writes into markup goes through one of these, chosen by where it stands.
class PeerMarkup
{
public:
    PeerMarkup() = delete;

    // Text between tags: <, >, &, " and ' as entities.
    static QString escapeText(const QString &text);
    // A value inside a quoted attribute, single or double quotes alike.
    static QString escapeAttribute(const QString &value);
    // A peer's HTML that the chat window shows as HTML (a styled automatic
    // reply that is no JSON, service content): kept only as far as the
    // allow-list of HtmlSanitizer keeps it.
    static QString peerHtml(const QString &body);
};

#endif
