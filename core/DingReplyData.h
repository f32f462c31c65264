#ifndef PARLIX_DINGREPLYDATA_H
#define PARLIX_DINGREPLYDATA_H

#include "core/DingAudioData.h"
#include "core/DingFileData.h"
#include "core/RecordField.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One reply to an urgent message.
class DingReplyData
{
public:
    // Type of a reply that carries an audio attachment.
    static constexpr int kAudioType = 1;

    PARLIX_FIELD(QString, replyText1, ReplyText1)
    PARLIX_FIELD(QString, sessionId, SessionId)      // the urgent message
    PARLIX_FIELD(QString, text, Text)                // the reply text
    PARLIX_FIELD(qint64, seq, Seq, 0)                // the reply's sequence number
    PARLIX_FIELD(QString, fromJid, FromJid)          // the reply's sender
    PARLIX_FIELD(QString, replyText3, ReplyText3)
    PARLIX_FIELD(QString, replyText4, ReplyText4)
    PARLIX_FIELD(QString, replyText5, ReplyText5)
    PARLIX_FIELD(QString, replyText6, ReplyText6)
    PARLIX_FIELD(int, type, Type, 0)
    PARLIX_FIELD(int, replyValue3, ReplyValue3, 0)
    PARLIX_FIELD(int, replyValue4, ReplyValue4, 0)
    PARLIX_FIELD(QList<DingFileData>, replyAttachments, ReplyAttachments)
    PARLIX_FIELD(DingAudioData, audio, Audio)
    PARLIX_FIELD(QStringList, replyTextList, ReplyTextList)
};

Q_DECLARE_METATYPE(DingReplyData)

#endif
