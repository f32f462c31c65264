#ifndef PARLIX_JOINVALIDATIONMEMBER_H
#define PARLIX_JOINVALIDATIONMEMBER_H

#include "core/RecordField.h"

#include <QString>

class ContentJsonReader;

// One member of a room-join validation request.
class JoinValidationMember
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, n, N)

public:
    // The members of one element of a join validation's "us".
    void readJson(ContentJsonReader &reader);
};

#endif
