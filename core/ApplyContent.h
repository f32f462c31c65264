#ifndef PARLIX_APPLYCONTENT_H
#define PARLIX_APPLYCONTENT_H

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
};

#endif
