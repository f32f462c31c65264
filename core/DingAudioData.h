#ifndef PARLIX_DINGAUDIODATA_H
#define PARLIX_DINGAUDIODATA_H

#include "core/RecordField.h"

#include <QString>

// The audio attachment of an urgent message or of a reply.
class DingAudioData
{
    PARLIX_FIELD(QString, id, Id)
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(qint64, size, Size, 0)   // bytes
    PARLIX_FIELD(int, duration, Duration, 0)

public:
    // Reads "id", "n" and "du" (not the size); false when the text does not parse.
    bool fromJson(const QString &json);
    // Writes "du", "id", "n", "sz".
    QString toJson() const;
};

#endif
