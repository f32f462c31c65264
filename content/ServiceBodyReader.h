#ifndef PARLIX_SERVICEBODYREADER_H
#define PARLIX_SERVICEBODYREADER_H

#include "core/ContentReadStatus.h"

#include <QString>

class ServiceBusinessData;

// Reads the body of a service account's message (a JSON object or an XML
// document with the root element "service") into the service part of the
// message. The readers fill the record they are given and clear nothing
// first: a field the body's type does not read keeps its value. After
// reading, content is display HTML: the peer's text as peer markup, double
// spaces kept, links made clickable, line feeds as "<br/>".
//
// A body is JSON only when the whole of it is one JSON value, and service
// XML only when the whole of it is one "<service>" element, both read as
// strictly as the view reads them (StrictJson, ServiceCardSafety::readXmlCard:
// no text after the value, no comment, no byte-order mark); a JSON value
// that is no object is a body of the wrong kind.
// Any other body is a plain service text: type "1" and the whole body as
// content (sanitised as any content). A JSON member of a kind its conversion
// does not take leaves the record as it was; the reader logs where the body
// went wrong (never the body) and reports WrongType.
class ServiceBodyReader
{
public:
    ServiceBodyReader() = delete;

    static ContentReadStatus parseServiceJson(ServiceBusinessData &service, const QString &body);
    static ContentReadStatus parseServiceXml(ServiceBusinessData &service, const QString &body);
    // The JSON reader for a body starting with "{", the XML reader otherwise.
    static ContentReadStatus parseServiceBody(ServiceBusinessData &service, const QString &body);
    // A roamed body by its body kind; other kinds leave the record alone.
    static ContentReadStatus parseRoamedBody(ServiceBusinessData &service, const QString &body, int bodyKind);
};

#endif
