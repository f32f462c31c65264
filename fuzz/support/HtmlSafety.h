#ifndef PARLIX_HTMLSAFETY_H
#define PARLIX_HTMLSAFETY_H

#include <QString>
#include <QStringList>

// Finds what a browser would run or load in chat HTML: script elements and
// event handler attributes (names starting with "on"), except the handlers
// the plug-in's own builders write (onfocus='this.blur()' on a link, the
// resize and placeholder handlers of a picture tag); markup inside an
// attribute value (a "<", which only a builder that rewrote text across a
// tag puts there); a style that could load (a function other than rgb() and
// rgba(), an escape, a comment, an at-rule; the plug-in's own loading
// background excepted); a picture source with a host, a scheme other
// than file or a drive letter written with "|" (the plug-in's own pictures
// are local files).
// Tags are read the way an HTML parser reads them: a name, then attributes
// with quoted or unquoted values; comments and declarations are skipped.
class HtmlSafety
{
public:
    HtmlSafety() = delete;
    // One line per finding ("script element", "handler NAME on <TAG>",
    // "markup in NAME on <TAG>", "loading style on <TAG>", "remote source
    // on <img>");
    // empty when the html holds nothing that runs.
    static QStringList findings(const QString &html);
};

#endif
