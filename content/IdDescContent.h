#ifndef PARLIX_IDDESCCONTENT_H
#define PARLIX_IDDESCCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// An id with its description.
class IdDescContent
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, desc, Desc)  // description

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
