#ifndef PARLIX_CARDCASECONTENT_H
#define PARLIX_CARDCASECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Person card (body kind 31).
class CardcaseContent
{
    PARLIX_FIELD(QString, fileId, FileId)                // head picture file name
    PARLIX_FIELD(qint32, systemAvatar, SystemAvatar, 0)  // 1: one of the system avatars
    PARLIX_FIELD(QString, userId, UserId)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(QString, ec, Ec)                        // the person's id

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
