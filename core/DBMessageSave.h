#ifndef PARLIX_DBMESSAGESAVE_H
#define PARLIX_DBMESSAGESAVE_H

#include "core/MessageVocabulary.h"
#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One row of the message table (msgrecord / agentMessage) as this system
// writes and reads it. extension1 to extension3 and videoRotate change
// meaning with message_type: the record has one field per value that any
// type stores, and the type picks the fields for those columns
// (StoredColumnMap).
class DBMessageSave
{
    PARLIX_FIELD(QString, message_flag, MessageFlag)      // "G" room traffic, else "F"
    PARLIX_FIELD(QString, jid, Jid)                       // own full JID
    PARLIX_FIELD(QString, unique_jid, UniqueJid)          // own JID + peer JID
    PARLIX_FIELD(QString, content, Content)
    PARLIX_FIELD(QString, true_content, TrueContent)
    PARLIX_FIELD(QString, sender, Sender)
    PARLIX_FIELD(QString, time, Time)                     // "yyyy-MM-dd hh:mm:ss"
    PARLIX_FIELD(QString, ztime, Ztime)                   // "yyyy-MM-dd hh:mm:ss.zzz"
    PARLIX_FIELD(QString, title_color, TitleColor)
    PARLIX_FIELD(QString, id, Id)                         // row id
    PARLIX_FIELD(int, message_type, MessageType, 0)
    PARLIX_FIELD(QString, locationLink, LocationLink)     // type 2: extension1
    PARLIX_FIELD(QString, locationAddress, LocationAddress)  // type 2: extension2
    PARLIX_FIELD(QString, mediaPath, MediaPath)           // types 3, 4: extension1
    PARLIX_FIELD(QString, videoPicPath, VideoPicPath)     // type 4: extension2
    PARLIX_FIELD(QString, extension3Value, Extension3Value, QStringLiteral("1"))
    PARLIX_FIELD(QString, videoRotate, VideoRotate)       // videoRotate of all but 1, 14, 17
    PARLIX_FIELD(QString, mediaDuration, MediaDuration)   // type 3, 8-11, 30-37: extension2
    PARLIX_FIELD(QString, cardKey, CardKey)               // types 5, 40: extension3
    PARLIX_FIELD(QString, cardName, CardName)             // types 5, 40: extension2
    PARLIX_FIELD(QString, cardAvatar, CardAvatar)         // types 5, 40: extension1
    PARLIX_FIELD(QString, receiptFileName, ReceiptFileName)      // types 13, 21: extension1
    PARLIX_FIELD(QString, receiptExtension2, ReceiptExtension2)  // types 13, 21: extension2
    PARLIX_FIELD(QString, messageid, MessageId)
    PARLIX_FIELD(QString, receivetime, ReceiveTime)       // "yyyy-MM-dd hh:mm:ss.zzz"
    PARLIX_FIELD(QString, fileName, FileName)             // types 1, 14, 17: extension1
    PARLIX_FIELD(QString, fileSize, FileSize)             // types 1, 14, 17: extension2
    PARLIX_FIELD(int, readed, Readed, 0)                  // 1 and 3 count as read
    PARLIX_FIELD(QString, fileId, FileId)                 // types 1, 14, 17: videoRotate
    PARLIX_FIELD(QString, senderJid, SenderJid)
    PARLIX_FIELD(QString, emptyExtension1, EmptyExtension1)  // type 20: extension1
    PARLIX_FIELD(QString, msgStatus, MsgStatus)
    PARLIX_FIELD(QString, burnFlag, BurnFlag, RowFlag::kNoBurn)
    PARLIX_FIELD(QString, atlist, AtList)
    PARLIX_FIELD(QString, sequenceId, SequenceId)
    PARLIX_FIELD(int, bodyKind, BodyKind, 0)              // types 43, 52: extension1
    PARLIX_FIELD(QString, textExtension1, TextExtension1) // types 0, 38, 39: extension1
    PARLIX_FIELD(int, textExtension2, TextExtension2, 0)  // type 0: extension2
    PARLIX_FIELD(QString, textExtension3, TextExtension3) // types 0, 38, 39: extension3
    PARLIX_FIELD(QString, topicId, TopicId)               // types 44, 45: extension1
    PARLIX_FIELD(QString, topicName, TopicName)           // types 44, 45: extension2
    PARLIX_FIELD(QString, agentExtension, AgentExtension) // type 47: extension1; 54: extension2
    PARLIX_FIELD(int, applyValue, ApplyValue, 0)          // read from extension1 of 51, 54
    PARLIX_FIELD(int, forwardMark, ForwardMark, 0)        // types 38, 39: extension2

public:
    bool isBurn() const { return burnFlag == RowFlag::kBurn; }
    void setBurn(bool burn) { burnFlag = burn ? RowFlag::kBurn : RowFlag::kNoBurn; }
};

Q_DECLARE_METATYPE(DBMessageSave)

#endif
