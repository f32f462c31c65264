#ifndef PARLIX_XMLMESSAGEBODY_H
#define PARLIX_XMLMESSAGEBODY_H

#include <QDomDocument>
#include <QString>

class QDomElement;

// Reading the small XML documents that some message kinds carry as their
// body. A body that is not a well-formed document reads as an empty one, so
// its document element is null and its tag empty; a failed parse never
// leaves a partial tree behind.
class XmlMessageBody
{
public:
    XmlMessageBody() = delete;

    // The parsed body; namespaces: with namespace processing.
    static QDomDocument parse(const QString &body, bool namespaces = false);
    // False when parse() would give the empty document.
    static bool isDocument(const QString &body);
    // The text of the first child element of root called name; the empty
    // text when there is none.
    static QString childText(const QDomElement &root, const QString &name);
};

#endif
