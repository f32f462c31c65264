#ifndef PARLIX_STORE_MESSAGEDAO_H
#define PARLIX_STORE_MESSAGEDAO_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One row of the message table as it is inserted: one field per column, in
// the column order of the insert, each named after its column. The four
// type-dependent columns (extension1 to extension3, videoRotate) hold their
// texts as stored; MessageRows converts to and from DBMessageSave.
class MessageDAO
{
    PARLIX_FIELD(QString, id, Id)                  // the row key
    PARLIX_FIELD(QString, jid, Jid)
    PARLIX_FIELD(QString, unique_jid, UniqueJid)   // own JID followed by the peer's
    PARLIX_FIELD(QString, sender, Sender)
    PARLIX_FIELD(QString, time, Time)              // "yyyy-MM-dd hh:mm:ss"
    PARLIX_FIELD(QString, content, Content)
    PARLIX_FIELD(QString, true_content, TrueContent)
    PARLIX_FIELD(QString, message_flag, MessageFlag)
    PARLIX_FIELD(QString, title_color, TitleColor)
    PARLIX_FIELD(int, message_type, MessageType, 0)
    PARLIX_FIELD(QString, extension1, Extension1)
    PARLIX_FIELD(QString, extension2, Extension2)
    PARLIX_FIELD(QString, extension3, Extension3)
    PARLIX_FIELD(QString, videoRotate, VideoRotate)
    PARLIX_FIELD(QString, messageid, MessageId)
    PARLIX_FIELD(QString, receivetime, ReceiveTime)
    PARLIX_FIELD(int, readed, Readed, 0)
    PARLIX_FIELD(QString, senderJid, SenderJid)
    PARLIX_FIELD(QString, ztime, Ztime)            // "yyyy-MM-dd hh:mm:ss.zzz"
    PARLIX_FIELD(QString, msgStatus, MsgStatus)
    PARLIX_FIELD(QString, burnFlag, BurnFlag)
    PARLIX_FIELD(QString, atlist, AtList)
    PARLIX_FIELD(QString, sequenceId, SequenceId)  // decimal text
};

Q_DECLARE_METATYPE(MessageDAO)

#endif
