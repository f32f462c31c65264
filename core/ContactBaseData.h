#ifndef PARLIX_CONTACTBASEDATA_H
#define PARLIX_CONTACTBASEDATA_H

#include "core/RecordField.h"
#include "core/VcardInfo.h"

#include <QString>

// The common first part of a contact record and of the user's own record.
class ContactBaseData
{
    PARLIX_FIELD(QString, contactText, ContactText)
    PARLIX_FIELD(VcardInfo, vcard, VcardInfo)
    PARLIX_FIELD(QString, jid, Jid)           // bare JID
    PARLIX_FIELD(QString, contactText2, ContactText2)
    PARLIX_FIELD(QString, contactText3, ContactText3)
    PARLIX_FIELD(QString, remark, Remark)     // the name the user gave the contact

public:
    // Remark, else the card's nick name, else the card's name, else the user
    // part of the JID, else the empty text.
    QString getSenderDisplayName() const;
};

#endif
