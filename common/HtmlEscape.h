#ifndef PARLIX_HTMLESCAPE_H
#define PARLIX_HTMLESCAPE_H

#include <QString>

// Escaping of values that go into the chat HTML this system builds. One form
// serves element text and attribute values in either kind of quotes.
class HtmlEscape
{
public:
    HtmlEscape() = delete;

    // & < > " and ' as entities.
    static QString escaped(const QString &text);
    // The text back from escaped() or QString::toHtmlEscaped(): the entities
    // those write become their characters again, everything else stays.
    static QString plain(const QString &escapedText);
};

#endif
