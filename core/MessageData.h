#ifndef PARLIX_MESSAGEDATA_H
#define PARLIX_MESSAGEDATA_H

#include "core/ApplyContent.h"
#include "core/ChatRecordContent.h"
#include "core/CustomerServiceNotice.h"
#include "core/FileTransferData.h"
#include "core/JoinValidationContent.h"
#include "core/LinkContent.h"
#include "core/MucNoticeData.h"
#include "core/RecordField.h"
#include "core/ServiceBusinessData.h"
#include "core/VideoConferenceContent.h"
#include "core/VoteContent.h"

#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The in-memory record of one chat message. A plain value: member-wise copy,
// no virtual operations; it travels by value through queued signals and as
// a heap copy whose address an event carries.
class MessageData
{
public:
    using ImageMap = QMap<QString, QString>;

    PARLIX_FIELD(QString, toJid, ToJid)              // own JID for room traffic, peer for own one-to-one
    PARLIX_FIELD(QString, fromJid, FromJid)          // sender's full JID
    PARLIX_FIELD(QString, body, Body)                // XML (body kind 0), JSON or text
    PARLIX_FIELD(QString, time, Time)                // "yyyy-MM-dd hh:mm:ss"
    PARLIX_FIELD(int, chatKind, ChatKind, 2)         // 1 room notice, 2 one-to-one, 3 room, 4 system
    PARLIX_FIELD(bool, isAutoReply, IsAutoReply, false)
    PARLIX_FIELD(QString, roomJid, RoomJid)
    PARLIX_FIELD(QString, ztime, Ztime)              // "yyyy-MM-dd hh:mm:ss.zzz"
    PARLIX_FIELD(bool, noAutoReply, NoAutoReply, false)
    PARLIX_FIELD(QString, titleColor, TitleColor)
    PARLIX_FIELD(QString, senderNickName, SenderNickName)
    PARLIX_FIELD(QString, sender, Sender)
    PARLIX_FIELD(bool, alertOnly, AlertOnly, false)
    PARLIX_FIELD(QString, msgId, MsgId)
    PARLIX_FIELD(bool, mobile, Mobile, false)
    PARLIX_FIELD(QString, mediaDuration, MediaDuration)
    PARLIX_FIELD(QString, mediaName, MediaName)
    PARLIX_FIELD(QString, mediaSize, MediaSize)
    PARLIX_FIELD(QString, localFilePath, LocalFilePath)
    PARLIX_FIELD(QString, mediaId, MediaId)
    PARLIX_FIELD(QString, picId, PicId)
    PARLIX_FIELD(QString, localPicPath, LocalPicPath)
    PARLIX_FIELD(QString, picName, PicName)
    PARLIX_FIELD(QString, mediaRotate, MediaRotate)
    PARLIX_FIELD(bool, voicePlayed, VoicePlayed, false)
    PARLIX_FIELD(bool, auxFlag1, AuxFlag1, false)
    PARLIX_FIELD(bool, auxFlag2, AuxFlag2, false)
    PARLIX_FIELD(bool, auxFlag3, AuxFlag3, false)
    PARLIX_FIELD(int, type, Type, 0)                 // display type, the stored message_type
    PARLIX_FIELD(QString, latitude, Latitude)
    PARLIX_FIELD(QString, longitude, Longitude)
    PARLIX_FIELD(QString, address, Address)
    PARLIX_FIELD(QString, mapUrl, MapUrl)
    PARLIX_FIELD(QString, cardAvatar, CardAvatar)
    PARLIX_FIELD(bool, cardSystemAvatar, CardSystemAvatar, false)
    PARLIX_FIELD(QString, cardEc, CardEc)
    PARLIX_FIELD(QString, cardJid, CardJid)
    PARLIX_FIELD(QString, cardName, CardName)
    PARLIX_FIELD(QString, auxText1, AuxText1)
    PARLIX_FIELD(QString, auxText2, AuxText2)
    PARLIX_FIELD(QString, fileName, FileName)
    PARLIX_FIELD(QString, fileSize, FileSize)
    PARLIX_FIELD(QString, fileTime, FileTime)
    PARLIX_FIELD(QString, fileId, FileId)
    PARLIX_FIELD(QString, cloudFileId, CloudFileId)
    PARLIX_FIELD(QString, auxText3, AuxText3)
    PARLIX_FIELD(FileTransferData, fileTransfer, FileTransfer)
    PARLIX_FIELD(bool, mentionsMe, MentionsMe, false)
    PARLIX_FIELD(int, auxNumber, AuxNumber, 1)
    PARLIX_FIELD(QString, summary, Summary)
    PARLIX_FIELD(QString, auxText4, AuxText4)
    PARLIX_FIELD(QString, peerJid, PeerJid)
    PARLIX_FIELD(QString, receiveStatus, ReceiveStatus)
    PARLIX_FIELD(ImageMap, imageMap, ImageMap)
    PARLIX_FIELD(QString, content, Content)          // stored chat HTML
    PARLIX_FIELD(bool, burnAfterRead, BurnAfterRead, false)
    PARLIX_FIELD(QString, picFileList, PicFileList)  // picture names joined by ","
    PARLIX_FIELD(QString, atList, AtList)
    PARLIX_FIELD(QString, sequenceId, SequenceId)    // decimal text
    PARLIX_FIELD(MucNoticeData, mucNotice, MucNotice)
    PARLIX_FIELD(ServiceBusinessData, serviceBusiness, ServiceBusiness)
    PARLIX_FIELD(VoteContent, vote, Vote)
    PARLIX_FIELD(CustomerServiceNotice, csNotice, CsNotice)
    PARLIX_FIELD(int, archiveCount, ArchiveCount, 0) // the roamed "arc" of room messages
    PARLIX_FIELD(QStringList, atUserList, AtUserList)
    PARLIX_FIELD(QString, extension2Text, Extension2Text)
    PARLIX_FIELD(bool, serviceAlertFolded, ServiceAlertFolded, false)
    PARLIX_FIELD(QString, tid, Tid)
    PARLIX_FIELD(QString, tn, Tn)
    PARLIX_FIELD(int, bodyKind, BodyKind, 0)         // 0: XML body, else the JSON kind code
    PARLIX_FIELD(QString, sessionId, SessionId)
    PARLIX_FIELD(bool, isAgentSession, IsAgentSession, false)
    PARLIX_FIELD(LinkContent, link, Link)
    PARLIX_FIELD(ChatRecordContent, chatRecord, ChatRecord)
    PARLIX_FIELD(JoinValidationContent, joinValidation, JoinValidation)
    PARLIX_FIELD(VideoConferenceContent, videoConference, VideoConference)
    PARLIX_FIELD(ApplyContent, apply, Apply)

public:
    // Two messages are the same message when their sequence ids and message
    // ids are equal; nothing else is compared.
    bool operator==(const MessageData &other) const;
    bool operator!=(const MessageData &other) const { return !(*this == other); }

    // A one-to-one message with a service code that is not a link card.
    bool isServiceBusinessMessage() const;
};

Q_DECLARE_METATYPE(MessageData)

#endif
