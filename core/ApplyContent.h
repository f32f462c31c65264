#ifndef PARLIX_APPLYCONTENT_H
#define PARLIX_APPLYCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Request notice (body kind 39).
class ApplyContent
{
    PARLIX_FIELD(QString, reqid, Reqid)
    PARLIX_FIELD(QString, p, P)
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, n, N)
    PARLIX_FIELD(QString, cpn, Cpn)
    PARLIX_FIELD(QString, rs, Rs)      // the notice text
    PARLIX_FIELD(int, number, Number, 0)

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged. There is no
    // written form.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
};

#endif
