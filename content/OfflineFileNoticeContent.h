#ifndef PARLIX_OFFLINEFILENOTICECONTENT_H
#define PARLIX_OFFLINEFILENOTICECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Notice that an offline file has been received (body kind 25).
class OfflineFileNoticeContent
{
    PARLIX_FIELD(QString, fileId, FileId)
    PARLIX_FIELD(QString, name, Name)      // file name
    PARLIX_FIELD(qint64, size, Size, 0)    // bytes

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
