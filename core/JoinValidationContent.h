#ifndef PARLIX_JOINVALIDATIONCONTENT_H
#define PARLIX_JOINVALIDATIONCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/JoinValidationMember.h"
#include "core/RecordField.h"

#include <QList>
#include <QString>

// Room-join validation request (body kind 38).
class JoinValidationContent
{
    PARLIX_FIELD(QString, s, S)          // the inviting member's name
    PARLIX_FIELD(QString, sid, Sid)
    PARLIX_FIELD(QString, rs, Rs)
    PARLIX_FIELD(QString, rn, Rn)        // room name
    PARLIX_FIELD(QString, rid, Rid)      // room id
    PARLIX_FIELD(QString, info, Info)
    PARLIX_FIELD(QList<JoinValidationMember>, us, Us)
    PARLIX_FIELD(QString, usNames, UsNames)  // member names joined by U+3001
    PARLIX_FIELD(int, st, St, 0)
    PARLIX_FIELD(bool, hsy, Hsy, false)
    PARLIX_FIELD(QString, usIds, UsIds)      // member ids joined by ","

public:
    // The stored search text: s, "valiteWentInvite", usNames,
    // "valiteJoinMuc", rn (the two words translated).
    QString validationSentence() const;

    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged. The member
    // names and ids are collected from "us". There is no written form.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
};

#endif
