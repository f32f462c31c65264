#ifndef PARLIX_FILECONTENT_H
#define PARLIX_FILECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// A file of a file message: the shared, offline and cloud file kinds have the
// same body.
class FileContent
{
    PARLIX_FIELD(QString, id, Id)        // server file id
    PARLIX_FIELD(QString, name, Name)    // file name
    PARLIX_FIELD(qint64, size, Size, 0)  // bytes

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
