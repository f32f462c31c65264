#ifndef PARLIX_HTMLSAFETY_H
#define PARLIX_HTMLSAFETY_H

#include <QString>
#include <QStringList>

// Finds what a browser would run in chat HTML: script elements and event
// handler attributes (names starting with "on"), except the handlers the
// plug-in's own builders write (onfocus='this.blur()' on a link, the resize
// and placeholder handlers of a picture tag).
// Tags are read the way an HTML parser reads them: a name, then attributes
// with quoted or unquoted values; comments and declarations are skipped.
class HtmlSafety
{
public:
    HtmlSafety() = delete;
    // One line per finding ("script element", "handler NAME on <TAG>");
    // empty when the html holds nothing that runs.
    static QStringList findings(const QString &html);
    // True when output holds no finding that input does not hold as well.
    static bool addsNothing(const QString &input, const QString &output);
};

#endif
