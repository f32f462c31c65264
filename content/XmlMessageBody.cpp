/*
 * Wraps QDomDocument so that callers can read a body without handling parse errors themselves.
 */
#include "content/XmlMessageBody.h"

#include <QDomElement>

QDomDocument XmlMessageBody::parse(const QString &body, bool namespaces)
{
    QDomDocument document;
    if (!document.setContent(body, namespaces))
        return QDomDocument();
    return document;
}

bool XmlMessageBody::isDocument(const QString &body)
{
    QDomDocument document;
    return document.setContent(body);
}

QString XmlMessageBody::childText(const QDomElement &root, const QString &name)
{
    // A missing child is a null element, whose text() is empty. Only direct children are searched,
    // not deeper ones.
    return root.firstChildElement(name).text();
}
