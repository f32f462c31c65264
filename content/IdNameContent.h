#ifndef PARLIX_IDNAMECONTENT_H
#define PARLIX_IDNAMECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Topic card (body kind 34).
class IdNameContent
{
    PARLIX_FIELD(QString, id, Id)      // topic id
    PARLIX_FIELD(QString, name, Name)  // topic name

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
