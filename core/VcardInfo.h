#ifndef PARLIX_VCARDINFO_H
#define PARLIX_VCARDINFO_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// A contact's card, filled by the contacts plug-in; this system reads the
// names, the head image and the member company text.
class VcardInfo
{
    PARLIX_FIELD(QString, cardText1, CardText1)
    PARLIX_FIELD(QString, nickName, NickName)
    PARLIX_FIELD(QString, cardText2, CardText2)
    PARLIX_FIELD(QString, cardText3, CardText3)
    PARLIX_FIELD(QString, cardText4, CardText4)
    PARLIX_FIELD(bool, isSystemHead, IsSystemHead, true)
    PARLIX_FIELD(QString, headName, HeadName)
    PARLIX_FIELD(QString, headPath, HeadPath)
    PARLIX_FIELD(QString, cardText7, CardText7)
    PARLIX_FIELD(int, cardValue1, CardValue1, -1)
    PARLIX_FIELD(int, cardValue2, CardValue2, -1)
    PARLIX_FIELD(QString, cardText8, CardText8)
    PARLIX_FIELD(QString, cardText9, CardText9)
    PARLIX_FIELD(QString, cardText10, CardText10)

public:
    QString cardText11;    // set through setCardText11, which normalises it
    QString getCardText11() const { return cardText11; }
    // Keeps an empty text; otherwise starts from the last blank-separated
    // part and appends each further part not yet contained, then trims.
    void setCardText11(const QString &text);

    PARLIX_FIELD(QString, cardText12, CardText12)
    PARLIX_FIELD(QString, cardText13, CardText13)
    PARLIX_FIELD(QString, cardText14, CardText14)
    PARLIX_FIELD(QString, cardText15, CardText15)
    PARLIX_FIELD(QString, cardText16, CardText16)
    PARLIX_FIELD(bool, cardFlag3, CardFlag3, true)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(bool, cardFlag2, CardFlag2, false)
    PARLIX_FIELD(QString, memberText, MemberText)   // a room member's company code

public:
    // The last text of the card under the name the room-member code uses.
    QString getField92() const { return memberText; }

    // Resolves the head image: the default pictures stand as they are, a
    // built-in system avatar is taken from the application folder, any
    // other name from the user's head-image folder. Only the last path
    // component of the name is used.
    void setHeadImage(const QString &name);
};

Q_DECLARE_METATYPE(VcardInfo)

#endif
