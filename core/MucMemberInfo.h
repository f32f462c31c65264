#ifndef PARLIX_MUCMEMBERINFO_H
#define PARLIX_MUCMEMBERINFO_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One member's entry in an invitation result or in a server member list.
class MucMemberInfo
{
    PARLIX_FIELD(QString, jid, Jid)              // full JID
    PARLIX_FIELD(QString, name, Name)            // as the server gives it; may be empty
    PARLIX_FIELD(QString, accountNo, AccountNo)
    PARLIX_FIELD(QString, photo, Photo)          // photo name, turned into a head-image path
    PARLIX_FIELD(QString, code, Code)            // "1": the member is in the room
    PARLIX_FIELD(QString, extraText, ExtraText)
};

Q_DECLARE_METATYPE(MucMemberInfo)

#endif
