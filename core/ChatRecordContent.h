#ifndef PARLIX_CHATRECORDCONTENT_H
#define PARLIX_CHATRECORDCONTENT_H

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
};

#endif
