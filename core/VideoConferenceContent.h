#ifndef PARLIX_VIDEOCONFERENCECONTENT_H
#define PARLIX_VIDEOCONFERENCECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Video-conference notice (body kind 51, roamed type "302").
class VideoConferenceContent
{
    PARLIX_FIELD(QString, rId, RId)   // room id
    PARLIX_FIELD(QString, rN, RN)     // room name
    PARLIX_FIELD(QString, s, S)
    PARLIX_FIELD(QString, r, R)

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
