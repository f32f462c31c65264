#ifndef PARLIX_MUCINVITEITEM_H
#define PARLIX_MUCINVITEITEM_H

#include "core/RecordField.h"

#include <QString>

// One invitee of a room notice.
class MucInviteItem
{
    PARLIX_FIELD(QString, id, Id)              // "id", user id without domain
    PARLIX_FIELD(QString, name, Name)          // "n"
    PARLIX_FIELD(QString, photo, Photo)        // "p"
    PARLIX_FIELD(QString, accountNo, AccountNo)
    PARLIX_FIELD(int, status, Status, 0)       // "s"
    PARLIX_FIELD(QString, extraText, ExtraText)
};

#endif
