#ifndef PARLIX_VIDEOCONTENT_H
#define PARLIX_VIDEOCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Video message (body kind 13).
class VideoContent
{
    PARLIX_FIELD(QString, id, Id)                // server id of the video file
    PARLIX_FIELD(QString, name, Name)            // video file name
    PARLIX_FIELD(qint64, size, Size, 0)          // bytes
    PARLIX_FIELD(qint32, duration, Duration, 0)
    PARLIX_FIELD(qint32, rotation, Rotation, 0)
    PARLIX_FIELD(QString, picId, PicId)          // server id of the preview picture
    PARLIX_FIELD(QString, picName, PicName)
    PARLIX_FIELD(qint64, picSize, PicSize, 0)    // bytes

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
