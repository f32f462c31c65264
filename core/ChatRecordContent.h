#ifndef PARLIX_CHATRECORDCONTENT_H
#define PARLIX_CHATRECORDCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"
#include "core/SubMessageData.h"

#include <QList>
#include <QString>
#include <QStringList>

// Forwarded chat record (body kind 36).
class ChatRecordContent
{
    PARLIX_FIELD(QString, title, Title)                        // "tt"
    PARLIX_FIELD(QList<SubMessageData>, subMessages, SubMessages)  // "subMsgs"
    PARLIX_FIELD(QStringList, pictureIds, PictureIds)          // picture file ids of the sub-messages

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged. The picture file
    // ids are collected from the picture and text-with-picture sub-messages.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    // "subMsgs" is null without sub-messages; previews and picture ids are
    // not written.
    QString toJson() const;
    // Copies of the first four sub-messages with their preview texts.
    QList<SubMessageData> buildPreviews() const;
};

#endif
