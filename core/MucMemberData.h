#ifndef PARLIX_MUCMEMBERDATA_H
#define PARLIX_MUCMEMBERDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One member of a room (mucmembers joined with the contact table).
class MucMemberData
{
public:
    MucMemberData() = default;
    explicit MucMemberData(const QString &jid) : memberJid(jid) {}

    PARLIX_FIELD(QString, memberName, MemberName)
    PARLIX_FIELD(QString, mucsignature, MucSignature)
    PARLIX_FIELD(QString, memberJid, MemberJid)
    PARLIX_FIELD(QString, mysetname, MySetName)
    PARLIX_FIELD(QString, accountno, AccountNo)
    PARLIX_FIELD(QString, headName, HeadName)
    PARLIX_FIELD(int, memberValue, MemberValue, -1)
    PARLIX_FIELD(bool, memberFlag1, MemberFlag1, false)
    PARLIX_FIELD(bool, memberFlag2, MemberFlag2, true)
    PARLIX_FIELD(bool, isSystemHead, IsSystemHead, true)
    PARLIX_FIELD(QString, headPath, HeadPath)
    PARLIX_FIELD(QString, companyCode, CompanyCode)
    PARLIX_FIELD(bool, memberFlag, MemberFlag, false)

public:
    // Resolves the head image as the card does (default picture, built-in
    // system avatar, else the user's head-image folder), from the last path
    // component of the name.
    void setHeadImage(const QString &name);
    // The name a room shows for the member: the first non-empty of the
    // remark, the room signature, the name, the account number and the part
    // of the member jid before its first "@", else the member jid itself.
    QString getDisplayName() const;

    bool operator==(const MucMemberData &other) const { return memberJid == other.memberJid; }
    bool operator!=(const MucMemberData &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(MucMemberData)

#endif
