#ifndef PARLIX_JSONKINDCONTENT_H
#define PARLIX_JSONKINDCONTENT_H

#include "core/RecordField.h"

#include <QString>

// Plain text (body kind 1). The body is the text itself, not JSON.
class JsonKindContent
{
    PARLIX_FIELD(QString, text, Text)

public:
    // Takes the body unchanged as the text.
    void fromJson(const QString &json) { text = json; }
    QString toJson() const { return text; }
};

#endif
