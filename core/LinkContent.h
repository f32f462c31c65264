#ifndef PARLIX_LINKCONTENT_H
#define PARLIX_LINKCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Link content (body kind 37).
class LinkContent
{
    PARLIX_FIELD(QString, title, Title)   // "t"
    PARLIX_FIELD(QString, image, Image)   // "img"
    PARLIX_FIELD(QString, link, Link)     // "hlk"

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
