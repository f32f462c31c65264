#ifndef PARLIX_SELFCONTACTDATA_H
#define PARLIX_SELFCONTACTDATA_H

#include "core/ContactBaseData.h"
#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// The user's own contact record (answer of the own-info query).
class SelfContactData : public ContactBaseData
{
    PARLIX_FIELD(QString, selfText1, SelfText1)
    PARLIX_FIELD(QString, selfText2, SelfText2)
};

Q_DECLARE_METATYPE(SelfContactData)

#endif
