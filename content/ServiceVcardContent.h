#ifndef PARLIX_SERVICEVCARDCONTENT_H
#define PARLIX_SERVICEVCARDCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Service-account card (body kind 32).
class ServiceVcardContent
{
    PARLIX_FIELD(QString, fileId, FileId)            // head picture
    PARLIX_FIELD(QString, serviceCode, ServiceCode)  // the account's id
    PARLIX_FIELD(QString, title, Title)              // the account's name

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
