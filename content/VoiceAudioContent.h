#ifndef PARLIX_VOICEAUDIOCONTENT_H
#define PARLIX_VOICEAUDIOCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Voice message (body kind 14).
class VoiceAudioContent
{
    PARLIX_FIELD(QString, id, Id)                // server id of the voice file
    PARLIX_FIELD(QString, name, Name)            // voice file name
    PARLIX_FIELD(qint64, size, Size, 0)          // bytes
    PARLIX_FIELD(qint32, duration, Duration, 0)

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
