#ifndef PARLIX_VOTECONTENT_H
#define PARLIX_VOTECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Vote content (body kind 33).
class VoteContent
{
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, n, N)
    PARLIX_FIELD(QString, t, T)       // title
    PARLIX_FIELD(QString, vid, Vid)
    PARLIX_FIELD(bool, sm, Sm, false)

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
