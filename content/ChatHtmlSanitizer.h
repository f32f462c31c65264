#ifndef PARLIX_CHATHTMLSANITIZER_H
#define PARLIX_CHATHTMLSANITIZER_H

#include <QString>

// The HTML of a peer's text message, made safe to show in the chat. Desktop
// clients send their rich text as an HTML document; the chat keeps its
// paragraphs, spans, fonts, tables, lists and pictures. Every other element
// is dropped (scripts, style sheets and frames with their content, links and
// the rest keeping their text), as are comments, declarations and every
// attribute outside the formatting and picture attributes; event handlers
// never pass. Kept attributes are written again in double quotes, escaped;
// a style that could load or run something and an address with a script
// scheme are dropped. A "<" that starts no tag is escaped.
class ChatHtmlSanitizer
{
public:
    ChatHtmlSanitizer() = delete;

    static QString sanitize(const QString &html);
};

#endif
