#ifndef PARLIX_DINGFILEDATA_H
#define PARLIX_DINGFILEDATA_H

#include "core/RecordField.h"

#include <QString>

// A file or picture attachment of an urgent message.
class DingFileData
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(qint64, size, Size, 0)   // bytes

public:
    // {"id", "n", "sz"}; false (and nothing changed) when the text does not parse.
    bool fromJson(const QString &json);
    QString toJson() const;
};

#endif
