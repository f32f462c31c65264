#ifndef PARLIX_MUCINVITEITEM_H
#define PARLIX_MUCINVITEITEM_H

#include "core/RecordField.h"

#include <QString>

namespace Json {
class Value;
}
class ContentJsonReader;

// One invitee of a room notice.
class MucInviteItem
{
    PARLIX_FIELD(QString, id, Id)              // "id", user id without domain
    PARLIX_FIELD(QString, name, Name)          // "n"
    PARLIX_FIELD(QString, photo, Photo)        // "p"
    PARLIX_FIELD(QString, accountNo, AccountNo)
    PARLIX_FIELD(int, status, Status, 0)       // "s"
    PARLIX_FIELD(QString, extraText, ExtraText)

public:
    // One element of an envelope's "invitee" list: id, name and photo
    // through reader (object is the element itself); "s" sets status when
    // it is an integer, 1 or 0 when it is a flag, and nothing otherwise.
    void fromJson(ContentJsonReader &reader, const Json::Value &object);
};

#endif
