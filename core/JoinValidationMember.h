#ifndef PARLIX_JOINVALIDATIONMEMBER_H
#define PARLIX_JOINVALIDATIONMEMBER_H

#include "core/RecordField.h"

#include <QString>

// One member of a room-join validation request.
class JoinValidationMember
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, n, N)
};

#endif
