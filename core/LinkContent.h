#ifndef PARLIX_LINKCONTENT_H
#define PARLIX_LINKCONTENT_H

#include "core/RecordField.h"

#include <QString>

// Link content (body kind 37).
class LinkContent
{
    PARLIX_FIELD(QString, title, Title)   // "t"
    PARLIX_FIELD(QString, image, Image)   // "img"
    PARLIX_FIELD(QString, link, Link)     // "hlk"
};

#endif
