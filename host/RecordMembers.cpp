/*
 * Turns a JSON object from a scenario into setter calls on a record, with the object's keys
 * choosing the setters. For each record type a members() specialisation holds a hash from member
 * name to closure; helpers such as text and number build closures that check the JSON type,
 * convert the value and call the setter, while nested builds one that goes back into fill() for
 * the inner record. fill() walks the object, looks up each key and runs its closure, stopping at
 * the first failure, and each level of nesting puts its member name in front of the error. The
 * explicit instantiations at the end give other source files the versions of fill() they link
 * against.
 */
#include "host/RecordMembers.h"

#include "core/ApplyContent.h"
#include "core/ChatRecordContent.h"
#include "core/CustomerServiceNotice.h"
#include "core/DingAudioData.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/JoinValidationContent.h"
#include "core/LinkContent.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberInfo.h"
#include "core/MucNoticeData.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"
#include "core/VideoConferenceContent.h"
#include "core/VoteContent.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <functional>

namespace {

// Sets one member from a scenario value; false with the reason in error.
template <typename T>
using Member = std::function<bool(T &, const QJsonValue &, QString *)>;
// Keyed by the exact, case-sensitive member name. Looking up an absent name yields an empty
// Member, and fill() takes that as the sign of an unknown key, so an entry holding an empty
// function would be reported as unknown too.
template <typename T>
using Members = QHash<QString, Member<T>>;

// Has no general body: each record type supplies a specialisation below, and fill() cannot be
// built for a type without one. The specialisations write plain members(), and the compiler finds
// T by matching their return type, so the record named in Members<...> decides which table it is.
template <typename T>
const Members<T> &members();

// Joins a setter, a type check and a conversion into one Member. The check has to come first
// because Qt's toString(), toInt() and toBool() do not fail on another JSON type but return a
// default, so a number given to a text member would otherwise set an empty string. V must match
// the setter's parameter exactly: a pointer to a setter taking const int & does not convert to one
// taking const qint64 &.
template <typename T, typename V>
Member<T> member(void (T::*set)(const V &), bool (*accepts)(const QJsonValue &), V (*convert)(const QJsonValue &))
{
    // Captured by value because the closure is stored in a static table and outlives this call;
    // references to the parameters would dangle.
    return [set, accepts, convert](T &record, const QJsonValue &value, QString *error) {
        // A refused value reaches neither convert nor the setter, so the member keeps what it had.
        if (!accepts(value)) {
            *error = QStringLiteral("wrong kind of value");
            // The reason names no member, since the closure does not know the key it is stored
            // under; fill() adds the name.
            return false;
        }
        (record.*set)(convert(value));
        return true;
    };
}

// T is deduced from the setter, but T and V are spelled out in the call to member because a lambda
// turns into a function pointer only by conversion, which template deduction does not consider.
// For the same reason the lambdas must capture nothing. The helpers below use the same form.
template <typename T>
Member<T> text(void (T::*set)(const QString &))
{
    // An empty string passes and is set. Null and numbers are refused, so a size of 10 for a text
    // member has to be written as "10".
    return member<T, QString>(set, [](const QJsonValue &v) { return v.isString(); },
                              [](const QJsonValue &v) { return v.toString(); });
}
// For setters that take an int; one that takes a qint64 does not compile here and needs number64.
template <typename T>
Member<T> number(void (T::*set)(const int &))
{
    // JSON has a single number type, which Qt reports as double, so isDouble() accepts 3 as well
    // as 2.5. toInt() returns its default of 0 for a number that is not whole or does not fit an
    // int, so 3 is set as 3, while 2.5 is set as 0.
    return member<T, int>(set, [](const QJsonValue &v) { return v.isDouble(); },
                          [](const QJsonValue &v) { return v.toInt(); });
}
// For setters that take a qint64, such as those of sequence numbers and file sizes.
template <typename T>
Member<T> number64(void (T::*set)(const qint64 &))
{
    // Goes through QVariant because toInt() would give 0 for a number beyond the int range:
    // 3000000000 arrives here as 3000000000.
    return member<T, qint64>(set, [](const QJsonValue &v) { return v.isDouble(); },
                             [](const QJsonValue &v) { return qint64(v.toVariant().toLongLong()); });
}
template <typename T>
Member<T> real(void (T::*set)(const double &))
{
    return member<T, double>(set, [](const QJsonValue &v) { return v.isDouble(); },
                             [](const QJsonValue &v) { return v.toDouble(); });
}
// Takes JSON true and false only.
template <typename T>
Member<T> flag(void (T::*set)(const bool &))
{
    // The numbers 0 and 1 and the string "true" are not of the bool type and are refused, so a
    // flag is not switched by a loosely written value.
    return member<T, bool>(set, [](const QJsonValue &v) { return v.isBool(); },
                           [](const QJsonValue &v) { return v.toBool(); });
}
// Replaces the whole list rather than adding to it, so an empty array sets an empty list.
template <typename T>
Member<T> texts(void (T::*set)(const QStringList &))
{
    // Only the outer type is checked here; a single string in place of a one-item array is
    // refused.
    return member<T, QStringList>(set, [](const QJsonValue &v) { return v.isArray(); }, [](const QJsonValue &v) {
        // Items keep their order and count. toString() gives an empty string for an item that is
        // not text, so ["a", 5] becomes "a" followed by an empty entry.
        QStringList list;
        // The temporary array lives until the loop ends, because a range-based for binds its range
        // expression for the whole loop.
        for (const QJsonValue &item : v.toArray())
            list << item.toString();
        return list;
    });
}
// A record inside a record: an object naming its members.
template <typename T, typename N>
Member<T> nested(void (T::*set)(const N &), N (T::*get)() const)
{
    // Only the two member pointers are captured, so building a table does not touch the inner
    // record's table. That one is built when a nested member is first filled.
    return [set, get](T &record, const QJsonValue &value, QString *error) {
        // Starts from the record's present value rather than a fresh N, so members the inner
        // object leaves out survive. With a link whose title is "A" and image is "B", the object
        // {"title": "C"} gives title "C" and image still "B".
        N inner = (record.*get)();
        // inner is a separate object, so a failure halfway through it leaves the record's own
        // nested value as it was. The error already names the inner member and is passed up
        // unchanged for the outer fill() to put its own name in front.
        if (!RecordMembers::fill(inner, value, error))
            return false;
        (record.*set)(inner);
        // An empty inner object also gets here: the setter then runs with the value the getter
        // returned.
        return true;
    };
}

// Every member of the records an incoming event carries, by member name;
// members of other kinds (maps, pictures, dates) are not set here.
template <>
const Members<MessageData> &members()
{
    // Built once, on the first call, and shared by later ones, so filling many messages does not
    // rebuild the hash. The key and the setter are paired by hand, and nothing checks that they
    // agree. The helper fixes the JSON type: chatKind and type take numbers, while fileSize and
    // mediaDuration take strings.
    static const Members<MessageData> table = {
        {"toJid", text(&MessageData::setToJid)},
        {"fromJid", text(&MessageData::setFromJid)},
        {"body", text(&MessageData::setBody)},
        {"time", text(&MessageData::setTime)},
        {"chatKind", number(&MessageData::setChatKind)},
        {"isAutoReply", flag(&MessageData::setIsAutoReply)},
        {"roomJid", text(&MessageData::setRoomJid)},
        {"ztime", text(&MessageData::setZtime)},
        {"noAutoReply", flag(&MessageData::setNoAutoReply)},
        {"titleColor", text(&MessageData::setTitleColor)},
        {"senderNickName", text(&MessageData::setSenderNickName)},
        {"sender", text(&MessageData::setSender)},
        {"alertOnly", flag(&MessageData::setAlertOnly)},
        {"msgId", text(&MessageData::setMsgId)},
        {"mobile", flag(&MessageData::setMobile)},
        {"mediaDuration", text(&MessageData::setMediaDuration)},
        {"mediaName", text(&MessageData::setMediaName)},
        {"mediaSize", text(&MessageData::setMediaSize)},
        {"localFilePath", text(&MessageData::setLocalFilePath)},
        {"mediaId", text(&MessageData::setMediaId)},
        {"picId", text(&MessageData::setPicId)},
        {"localPicPath", text(&MessageData::setLocalPicPath)},
        {"picName", text(&MessageData::setPicName)},
        {"mediaRotate", text(&MessageData::setMediaRotate)},
        {"voicePlayed", flag(&MessageData::setVoicePlayed)},
        {"auxFlag1", flag(&MessageData::setAuxFlag1)},
        {"auxFlag2", flag(&MessageData::setAuxFlag2)},
        {"auxFlag3", flag(&MessageData::setAuxFlag3)},
        {"type", number(&MessageData::setType)},
        {"latitude", text(&MessageData::setLatitude)},
        {"longitude", text(&MessageData::setLongitude)},
        {"address", text(&MessageData::setAddress)},
        {"mapUrl", text(&MessageData::setMapUrl)},
        {"cardAvatar", text(&MessageData::setCardAvatar)},
        {"cardSystemAvatar", flag(&MessageData::setCardSystemAvatar)},
        {"cardEc", text(&MessageData::setCardEc)},
        {"cardJid", text(&MessageData::setCardJid)},
        {"cardName", text(&MessageData::setCardName)},
        {"auxText1", text(&MessageData::setAuxText1)},
        {"auxText2", text(&MessageData::setAuxText2)},
        {"fileName", text(&MessageData::setFileName)},
        {"fileSize", text(&MessageData::setFileSize)},
        {"fileTime", text(&MessageData::setFileTime)},
        {"fileId", text(&MessageData::setFileId)},
        {"cloudFileId", text(&MessageData::setCloudFileId)},
        {"auxText3", text(&MessageData::setAuxText3)},
        {"fileTransfer", nested(&MessageData::setFileTransfer, &MessageData::getFileTransfer)},
        {"mentionsMe", flag(&MessageData::setMentionsMe)},
        {"auxNumber", number(&MessageData::setAuxNumber)},
        {"summary", text(&MessageData::setSummary)},
        {"auxText4", text(&MessageData::setAuxText4)},
        {"peerJid", text(&MessageData::setPeerJid)},
        {"receiveStatus", text(&MessageData::setReceiveStatus)},
        {"content", text(&MessageData::setContent)},
        {"burnAfterRead", flag(&MessageData::setBurnAfterRead)},
        {"picFileList", text(&MessageData::setPicFileList)},
        {"atList", text(&MessageData::setAtList)},
        {"sequenceId", text(&MessageData::setSequenceId)},
        {"mucNotice", nested(&MessageData::setMucNotice, &MessageData::getMucNotice)},
        {"serviceBusiness", nested(&MessageData::setServiceBusiness, &MessageData::getServiceBusiness)},
        {"vote", nested(&MessageData::setVote, &MessageData::getVote)},
        {"csNotice", nested(&MessageData::setCsNotice, &MessageData::getCsNotice)},
        {"archiveCount", number(&MessageData::setArchiveCount)},
        {"atUserList", texts(&MessageData::setAtUserList)},
        {"extension2Text", text(&MessageData::setExtension2Text)},
        {"serviceAlertFolded", flag(&MessageData::setServiceAlertFolded)},
        {"tid", text(&MessageData::setTid)},
        {"tn", text(&MessageData::setTn)},
        {"bodyKind", number(&MessageData::setBodyKind)},
        {"sessionId", text(&MessageData::setSessionId)},
        {"isAgentSession", flag(&MessageData::setIsAgentSession)},
        {"link", nested(&MessageData::setLink, &MessageData::getLink)},
        {"chatRecord", nested(&MessageData::setChatRecord, &MessageData::getChatRecord)},
        {"joinValidation", nested(&MessageData::setJoinValidation, &MessageData::getJoinValidation)},
        {"videoConference", nested(&MessageData::setVideoConference, &MessageData::getVideoConference)},
        {"apply", nested(&MessageData::setApply, &MessageData::getApply)},
    };
    // A reference to the static table stays valid after the return, so callers need no copy of the
    // hash.
    return table;
}

// Here fileSize is a 64-bit number, while the member of the same name in MessageData is text. One
// message object may therefore hold "fileSize": "10" at the top and "fileSize": 10 inside
// fileTransfer; swapping the two forms is refused as a wrong kind of value.
template <>
const Members<FileTransferData> &members()
{
    static const Members<FileTransferData> table = {
        {"senderId", text(&FileTransferData::setSenderId)},
        {"filePath", text(&FileTransferData::setFilePath)},
        {"fileSize", number64(&FileTransferData::setFileSize)},
        {"id", text(&FileTransferData::setId)},
        {"fileName", text(&FileTransferData::setFileName)},
        {"transferValue2", number(&FileTransferData::setTransferValue2)},
        {"transferValue3", number(&FileTransferData::setTransferValue3)},
        {"transferText2", text(&FileTransferData::setTransferText2)},
        {"transferText3", text(&FileTransferData::setTransferText3)},
    };
    return table;
}

// Reached through the mucNotice member of both MessageData and ServerMessageData, so a change to a
// key here alters what scenario objects for both may contain. code is text, so a numeric code has
// to be quoted.
template <>
const Members<MucNoticeData> &members()
{
    static const Members<MucNoticeData> table = {
        {"code", text(&MucNoticeData::setCode)},
        {"isSys", flag(&MucNoticeData::setIsSys)},
        {"quitId", text(&MucNoticeData::setQuitId)},
        {"quitNick", text(&MucNoticeData::setQuitNick)},
        {"subject", text(&MucNoticeData::setSubject)},
        {"trId", text(&MucNoticeData::setTrId)},
        {"trNick", text(&MucNoticeData::setTrNick)},
        {"isOpenBarCode", flag(&MucNoticeData::setIsOpenBarCode)},
        {"shareId", text(&MucNoticeData::setShareId)},
        {"shareNick", text(&MucNoticeData::setShareNick)},
        {"isOpenJoinValidate", flag(&MucNoticeData::setIsOpenJoinValidate)},
        {"isOpenWaterMark", flag(&MucNoticeData::setIsOpenWaterMark)},
        {"isInnerMuc", flag(&MucNoticeData::setIsInnerMuc)},
    };
    return table;
}

// Shared by MessageData and ServerMessageData through serviceBusiness. type is text here, unlike
// the numeric type of a message, while srvType, status, forwardMode and duration are numbers and
// fold is a boolean.
template <>
const Members<ServiceBusinessData> &members()
{
    static const Members<ServiceBusinessData> table = {
        {"srvCode", text(&ServiceBusinessData::setSrvCode)},
        {"title", text(&ServiceBusinessData::setTitle)},
        {"type", text(&ServiceBusinessData::setType)},
        {"content", text(&ServiceBusinessData::setContent)},
        {"img", text(&ServiceBusinessData::setImg)},
        {"label", text(&ServiceBusinessData::setLabel)},
        {"hlink", text(&ServiceBusinessData::setHlink)},
        {"plink", text(&ServiceBusinessData::setPlink)},
        {"mlink", text(&ServiceBusinessData::setMlink)},
        {"srvType", number(&ServiceBusinessData::setSrvType)},
        {"businessCode", text(&ServiceBusinessData::setBusinessCode)},
        {"status", number(&ServiceBusinessData::setStatus)},
        {"fold", flag(&ServiceBusinessData::setFold)},
        {"forwardMode", number(&ServiceBusinessData::setForwardMode)},
        {"atText", text(&ServiceBusinessData::setAtText)},
        {"fileName", text(&ServiceBusinessData::setFileName)},
        {"objectId", text(&ServiceBusinessData::setObjectId)},
        {"duration", number(&ServiceBusinessData::setDuration)},
        {"rId", text(&ServiceBusinessData::setRId)},
        {"ak", text(&ServiceBusinessData::setAk)},
        {"s", text(&ServiceBusinessData::setS)},
        {"r", text(&ServiceBusinessData::setR)},
        {"uid", text(&ServiceBusinessData::setUid)},
        {"nn", text(&ServiceBusinessData::setNn)},
        {"cc", text(&ServiceBusinessData::setCc)},
        {"cn", text(&ServiceBusinessData::setCn)},
        {"vti", text(&ServiceBusinessData::setVti)},
        {"vtn", text(&ServiceBusinessData::setVtn)},
        {"cuid", text(&ServiceBusinessData::setCuid)},
        {"cec", text(&ServiceBusinessData::setCec)},
        {"cr", text(&ServiceBusinessData::setCr)},
        {"ccc", text(&ServiceBusinessData::setCcc)},
        {"ccn", text(&ServiceBusinessData::setCcn)},
    };
    return table;
}

// Filled only as the vote member of a message; ServerMessageData has no such entry, so the same
// object placed there fails as an unknown member.
template <>
const Members<VoteContent> &members()
{
    static const Members<VoteContent> table = {
        {"uid", text(&VoteContent::setUid)},
        {"n", text(&VoteContent::setN)},
        {"t", text(&VoteContent::setT)},
        {"vid", text(&VoteContent::setVid)},
        {"sm", flag(&VoteContent::setSm)},
    };
    return table;
}

// Used for csNotice in both MessageData and ServerMessageData. agtId and agentId are separate
// entries with separate setters, so naming one does not call the setter of the other.
template <>
const Members<CustomerServiceNotice> &members()
{
    static const Members<CustomerServiceNotice> table = {
        {"agtId", text(&CustomerServiceNotice::setAgtId)},
        {"wgN", text(&CustomerServiceNotice::setWgN)},
        {"userId", text(&CustomerServiceNotice::setUserId)},
        {"userName", text(&CustomerServiceNotice::setUserName)},
        {"agentId", text(&CustomerServiceNotice::setAgentId)},
        {"agentName", text(&CustomerServiceNotice::setAgentName)},
        {"clt", number(&CustomerServiceNotice::setClt)},
        {"noticeType", number(&CustomerServiceNotice::setNoticeType)},
        {"noticeText", text(&CustomerServiceNotice::setNoticeText)},
        {"cdown", number(&CustomerServiceNotice::setCdown)},
        {"idle", number(&CustomerServiceNotice::setIdle)},
        {"noticeValue", number(&CustomerServiceNotice::setNoticeValue)},
    };
    return table;
}

// Reached through a message's link member. The address itself sits under a second link key, so a
// scenario writes {"link": {"link": "..."}}; a plain string for the outer one fails with "member
// link: not an object".
template <>
const Members<LinkContent> &members()
{
    static const Members<LinkContent> table = {
        {"title", text(&LinkContent::setTitle)},
        {"image", text(&LinkContent::setImage)},
        {"link", text(&LinkContent::setLink)},
    };
    return table;
}

// pictureIds is a list even for a single picture, and naming it replaces the earlier list, while a
// title left out stays as it was.
template <>
const Members<ChatRecordContent> &members()
{
    static const Members<ChatRecordContent> table = {
        {"title", text(&ChatRecordContent::setTitle)},
        {"pictureIds", texts(&ChatRecordContent::setPictureIds)},
    };
    return table;
}

// usNames and usIds are single strings here, not arrays: a JSON array for either is refused,
// unlike the atUserList member of a message.
template <>
const Members<JoinValidationContent> &members()
{
    static const Members<JoinValidationContent> table = {
        {"s", text(&JoinValidationContent::setS)},
        {"sid", text(&JoinValidationContent::setSid)},
        {"rs", text(&JoinValidationContent::setRs)},
        {"rn", text(&JoinValidationContent::setRn)},
        {"rid", text(&JoinValidationContent::setRid)},
        {"info", text(&JoinValidationContent::setInfo)},
        {"usNames", text(&JoinValidationContent::setUsNames)},
        {"st", number(&JoinValidationContent::setSt)},
        {"hsy", flag(&JoinValidationContent::setHsy)},
        {"usIds", text(&JoinValidationContent::setUsIds)},
    };
    return table;
}

// Keys are matched by case, so rId is known here and rid is not, while the join validation table
// has it the other way round.
template <>
const Members<VideoConferenceContent> &members()
{
    static const Members<VideoConferenceContent> table = {
        {"rId", text(&VideoConferenceContent::setRId)},
        {"rN", text(&VideoConferenceContent::setRN)},
        {"s", text(&VideoConferenceContent::setS)},
        {"r", text(&VideoConferenceContent::setR)},
    };
    return table;
}

// The key number goes with the helper of the same name, so it takes 5 and refuses "5".
template <>
const Members<ApplyContent> &members()
{
    static const Members<ApplyContent> table = {
        {"reqid", text(&ApplyContent::setReqid)},
        {"p", text(&ApplyContent::setP)},
        {"uid", text(&ApplyContent::setUid)},
        {"n", text(&ApplyContent::setN)},
        {"cpn", text(&ApplyContent::setCpn)},
        {"rs", text(&ApplyContent::setRs)},
        {"number", number(&ApplyContent::setNumber)},
    };
    return table;
}

// Filled directly and also as the vcard member of FriendData and SelfContactData. The numbered
// names have gaps: there is no cardText5, cardText6, cardText11 or cardFlag1, and using one of
// them fails as an unknown member.
template <>
const Members<VcardInfo> &members()
{
    static const Members<VcardInfo> table = {
        {"cardText1", text(&VcardInfo::setCardText1)},
        {"nickName", text(&VcardInfo::setNickName)},
        {"cardText2", text(&VcardInfo::setCardText2)},
        {"cardText3", text(&VcardInfo::setCardText3)},
        {"cardText4", text(&VcardInfo::setCardText4)},
        {"isSystemHead", flag(&VcardInfo::setIsSystemHead)},
        {"headName", text(&VcardInfo::setHeadName)},
        {"headPath", text(&VcardInfo::setHeadPath)},
        {"cardText7", text(&VcardInfo::setCardText7)},
        {"cardValue1", number(&VcardInfo::setCardValue1)},
        {"cardValue2", number(&VcardInfo::setCardValue2)},
        {"cardText8", text(&VcardInfo::setCardText8)},
        {"cardText9", text(&VcardInfo::setCardText9)},
        {"cardText10", text(&VcardInfo::setCardText10)},
        {"cardText12", text(&VcardInfo::setCardText12)},
        {"cardText13", text(&VcardInfo::setCardText13)},
        {"cardText14", text(&VcardInfo::setCardText14)},
        {"cardText15", text(&VcardInfo::setCardText15)},
        {"cardText16", text(&VcardInfo::setCardText16)},
        {"cardFlag3", flag(&VcardInfo::setCardFlag3)},
        {"name", text(&VcardInfo::setName)},
        {"cardFlag2", flag(&VcardInfo::setCardFlag2)},
        {"memberText", text(&VcardInfo::setMemberText)},
    };
    return table;
}

// Several keys carry a prefix that their setters lack: strId goes to setId, strFilePath to
// setFilePath and iSaveToCloud to setSaveToCloud. The key is what a scenario must use, so "id" or
// "filePath" is unknown here although FileTransferData accepts both. iSaveToCloud takes a number,
// isGroupShare a boolean.
template <>
const Members<OfflineFileData> &members()
{
    static const Members<OfflineFileData> table = {
        {"strId", text(&OfflineFileData::setId)},
        {"offlineText2", text(&OfflineFileData::setOfflineText2)},
        {"offlineText3", text(&OfflineFileData::setOfflineText3)},
        {"offlineText4", text(&OfflineFileData::setOfflineText4)},
        {"offlineText5", text(&OfflineFileData::setOfflineText5)},
        {"strReceiverJid", text(&OfflineFileData::setReceiverJid)},
        {"offlineText7", text(&OfflineFileData::setOfflineText7)},
        {"offlineText8", text(&OfflineFileData::setOfflineText8)},
        {"offlineText9", text(&OfflineFileData::setOfflineText9)},
        {"offlineText10", text(&OfflineFileData::setOfflineText10)},
        {"strFilePath", text(&OfflineFileData::setFilePath)},
        {"offlineText12", text(&OfflineFileData::setOfflineText12)},
        {"offlineText13", text(&OfflineFileData::setOfflineText13)},
        {"offlineFlag1", flag(&OfflineFileData::setOfflineFlag1)},
        {"strFileName", text(&OfflineFileData::setFileName)},
        {"offlineText15", text(&OfflineFileData::setOfflineText15)},
        {"isGroupShare", flag(&OfflineFileData::setIsGroupShare)},
        {"offlineText16", text(&OfflineFileData::setOfflineText16)},
        {"offlineFlag3", flag(&OfflineFileData::setOfflineFlag3)},
        {"iSaveToCloud", number(&OfflineFileData::setSaveToCloud)},
        {"strChatSessionId", text(&OfflineFileData::setChatSessionId)},
    };
    return table;
}

// memberCount and createTime are text, so a room of 12 members is written as "memberCount": "12";
// classify and roomValue are plain numbers. localExist and isExist are set independently of each
// other.
template <>
const Members<MucRoomData> &members()
{
    static const Members<MucRoomData> table = {
        {"roomName", text(&MucRoomData::setRoomName)},
        {"roomJid", text(&MucRoomData::setRoomJid)},
        {"memberCount", text(&MucRoomData::setMemberCount)},
        {"createTime", text(&MucRoomData::setCreateTime)},
        {"roomText1", text(&MucRoomData::setRoomText1)},
        {"roomText2", text(&MucRoomData::setRoomText2)},
        {"ownerJid", text(&MucRoomData::setOwnerJid)},
        {"roomFlag1", flag(&MucRoomData::setRoomFlag1)},
        {"roomFlag2", flag(&MucRoomData::setRoomFlag2)},
        {"roomValue", number(&MucRoomData::setRoomValue)},
        {"version", text(&MucRoomData::setVersion)},
        {"roomText3", text(&MucRoomData::setRoomText3)},
        {"classify", number(&MucRoomData::setClassify)},
        {"noticeSubject", text(&MucRoomData::setNoticeSubject)},
        {"noticeContent", text(&MucRoomData::setNoticeContent)},
        {"localExist", flag(&MucRoomData::setLocalExist)},
        {"isExist", flag(&MucRoomData::setIsExist)},
        {"headImage", text(&MucRoomData::setHeadImage)},
        {"roomText4", text(&MucRoomData::setRoomText4)},
        {"isOpenBarCode", flag(&MucRoomData::setIsOpenBarCode)},
        {"isOpenJoinValidate", flag(&MucRoomData::setIsOpenJoinValidate)},
        {"isAutoRelease", flag(&MucRoomData::setIsAutoRelease)},
        {"isOpenWaterMark", flag(&MucRoomData::setIsOpenWaterMark)},
        {"isInnerMuc", flag(&MucRoomData::setIsInnerMuc)},
        {"companyCode", text(&MucRoomData::setCompanyCode)},
    };
    return table;
}

// Every entry is text, so even a numeric accountNo or code must be given as a string.
template <>
const Members<MucMemberInfo> &members()
{
    static const Members<MucMemberInfo> table = {
        {"jid", text(&MucMemberInfo::setJid)},
        {"name", text(&MucMemberInfo::setName)},
        {"accountNo", text(&MucMemberInfo::setAccountNo)},
        {"photo", text(&MucMemberInfo::setPhoto)},
        {"code", text(&MucMemberInfo::setCode)},
        {"extraText", text(&MucMemberInfo::setExtraText)},
    };
    return table;
}

// lastMessage is a complete MessageData with nested records of its own, so a wrong title in its
// link is reported as "member lastMessage: member link: member title: wrong kind of value". The
// Seq members are 64-bit numbers, whereas the Region members are text.
template <>
const Members<MySessionData> &members()
{
    static const Members<MySessionData> table = {
        {"sessionId", text(&MySessionData::setSessionId)},
        {"sessionText", text(&MySessionData::setSessionText)},
        {"itemValue1", number(&MySessionData::setItemValue1)},
        {"itemValue2", number(&MySessionData::setItemValue2)},
        {"lastMessage", nested(&MySessionData::setLastMessage, &MySessionData::getLastMessage)},
        {"maxSeq", number64(&MySessionData::setMaxSeq)},
        {"archSeq", number64(&MySessionData::setArchSeq)},
        {"deleteRegion", text(&MySessionData::setDeleteRegion)},
        {"readRegion", text(&MySessionData::setReadRegion)},
        {"recallRegion", text(&MySessionData::setRecallRegion)},
        {"startSeq", number64(&MySessionData::setStartSeq)},
        {"endSeq", number64(&MySessionData::setEndSeq)},
        {"serverText", text(&MySessionData::setServerText)},
        {"itemFlag", flag(&MySessionData::setItemFlag)},
        {"noticeId", text(&MySessionData::setNoticeId)},
        {"noticeStatus", flag(&MySessionData::setNoticeStatus)},
    };
    return table;
}

// Has its own short keys and shares just the mucNotice, serviceBusiness and csNotice records with
// MessageData. Nested members such as link or chatRecord are unknown here, and so are message keys
// such as body and msgId.
template <>
const Members<ServerMessageData> &members()
{
    static const Members<ServerMessageData> table = {
        {"sid", text(&ServerMessageData::setSid)},
        {"ctr", text(&ServerMessageData::setCtr)},
        {"ctrRsc", text(&ServerMessageData::setCtrRsc)},
        {"ct", number64(&ServerMessageData::setCt)},
        {"seq", number64(&ServerMessageData::setSeq)},
        {"mid", text(&ServerMessageData::setMid)},
        {"bar", flag(&ServerMessageData::setBar)},
        {"bd", text(&ServerMessageData::setBd)},
        {"ats", text(&ServerMessageData::setAts)},
        {"ctrNn", text(&ServerMessageData::setCtrNn)},
        {"subtp", number(&ServerMessageData::setSubtp)},
        {"arc", number64(&ServerMessageData::setArc)},
        {"tp", text(&ServerMessageData::setTp)},
        {"mucNotice", nested(&ServerMessageData::setMucNotice, &ServerMessageData::getMucNotice)},
        {"serviceBusiness", nested(&ServerMessageData::setServiceBusiness, &ServerMessageData::getServiceBusiness)},
        {"csNotice", nested(&ServerMessageData::setCsNotice, &ServerMessageData::getCsNotice)},
        {"fw", flag(&ServerMessageData::setFw)},
        {"tid", text(&ServerMessageData::setTid)},
        {"tn", text(&ServerMessageData::setTn)},
        {"sc", text(&ServerMessageData::setSc)},
        {"fm", number(&ServerMessageData::setFm)},
    };
    return table;
}

// readSeq and maxSeq go through number64, while value1 to value5 are int members, where a number
// too large for an int is set as 0.
template <>
const Members<SessionNoticeData> &members()
{
    static const Members<SessionNoticeData> table = {
        {"text1", text(&SessionNoticeData::setText1)},
        {"accountId", text(&SessionNoticeData::setAccountId)},
        {"text2", text(&SessionNoticeData::setText2)},
        {"sessionId", text(&SessionNoticeData::setSessionId)},
        {"readSeq", number64(&SessionNoticeData::setReadSeq)},
        {"maxSeq", number64(&SessionNoticeData::setMaxSeq)},
        {"value1", number(&SessionNoticeData::setValue1)},
        {"value2", number(&SessionNoticeData::setValue2)},
        {"value3", number(&SessionNoticeData::setValue3)},
        {"value4", number(&SessionNoticeData::setValue4)},
        {"value5", number(&SessionNoticeData::setValue5)},
        {"text3", text(&SessionNoticeData::setText3)},
        {"text4", text(&SessionNoticeData::setText4)},
    };
    return table;
}

// Every entry is text, including atSeqs and seqRegion: a bare number or an array of sequence
// numbers is refused.
template <>
const Members<MessageReceiptData> &members()
{
    static const Members<MessageReceiptData> table = {
        {"sessionId", text(&MessageReceiptData::setSessionId)},
        {"msgId", text(&MessageReceiptData::setMsgId)},
        {"fromResource", text(&MessageReceiptData::setFromResource)},
        {"atSeqs", text(&MessageReceiptData::setAtSeqs)},
        {"seqRegion", text(&MessageReceiptData::setSeqRegion)},
        {"receiptText", text(&MessageReceiptData::setReceiptText)},
        {"receiptType", text(&MessageReceiptData::setReceiptType)},
    };
    return table;
}

// ackUserIds, unAckUserIdList and operatorIds are arrays of strings. Naming one of the two
// acknowledgement lists leaves the other alone, so a scenario that moves a user between them has
// to give both. newReplyTime and newReplyTimeText likewise have separate entries, one a 64-bit
// number and the other text.
template <>
const Members<DingMsgData> &members()
{
    static const Members<DingMsgData> table = {
        {"dingText1", text(&DingMsgData::setDingText1)},
        {"sessionId", text(&DingMsgData::setSessionId)},
        {"createrJid", text(&DingMsgData::setCreaterJid)},
        {"type", number(&DingMsgData::setType)},
        {"maxSeq", number64(&DingMsgData::setMaxSeq)},
        {"readSeq", number64(&DingMsgData::setReadSeq)},
        {"msgContent", text(&DingMsgData::setMsgContent)},
        {"createrNickName", text(&DingMsgData::setCreaterNickName)},
        {"dingText2", text(&DingMsgData::setDingText2)},
        {"time", text(&DingMsgData::setTime)},
        {"dingValue1", number(&DingMsgData::setDingValue1)},
        {"dingValue2", number(&DingMsgData::setDingValue2)},
        {"isRecv", flag(&DingMsgData::setIsRecv)},
        {"isMyAckFlag", flag(&DingMsgData::setIsMyAckFlag)},
        {"ackUserIds", texts(&DingMsgData::setAckUserIds)},
        {"unAckUserIdList", texts(&DingMsgData::setUnAckUserIdList)},
        {"newReplyTimeText", text(&DingMsgData::setNewReplyTimeText)},
        {"newReplyTime", number64(&DingMsgData::setNewReplyTime)},
        {"dingValue3", number(&DingMsgData::setDingValue3)},
        {"dingValue4", number(&DingMsgData::setDingValue4)},
        {"audio", nested(&DingMsgData::setAudio, &DingMsgData::getAudio)},
        {"operatorIds", texts(&DingMsgData::setOperatorIds)},
        {"pcLink", text(&DingMsgData::setPcLink)},
        {"isAtMyFlag", flag(&DingMsgData::setIsAtMyFlag)},
    };
    return table;
}

// Reached through the audio member of DingMsgData and DingReplyData. size may exceed the int
// range, duration may not.
template <>
const Members<DingAudioData> &members()
{
    static const Members<DingAudioData> table = {
        {"id", text(&DingAudioData::setId)},
        {"name", text(&DingAudioData::setName)},
        {"size", number64(&DingAudioData::setSize)},
        {"duration", number(&DingAudioData::setDuration)},
    };
    return table;
}

// type takes a number and text a string. The numbered names skip replyText2, and replyValue starts
// at 3, so the absent ones fail as unknown members.
template <>
const Members<DingReplyData> &members()
{
    static const Members<DingReplyData> table = {
        {"replyText1", text(&DingReplyData::setReplyText1)},
        {"sessionId", text(&DingReplyData::setSessionId)},
        {"text", text(&DingReplyData::setText)},
        {"seq", number64(&DingReplyData::setSeq)},
        {"fromJid", text(&DingReplyData::setFromJid)},
        {"replyText3", text(&DingReplyData::setReplyText3)},
        {"replyText4", text(&DingReplyData::setReplyText4)},
        {"replyText5", text(&DingReplyData::setReplyText5)},
        {"replyText6", text(&DingReplyData::setReplyText6)},
        {"type", number(&DingReplyData::setType)},
        {"replyValue3", number(&DingReplyData::setReplyValue3)},
        {"replyValue4", number(&DingReplyData::setReplyValue4)},
        {"audio", nested(&DingReplyData::setAudio, &DingReplyData::getAudio)},
        {"replyTextList", texts(&DingReplyData::setReplyTextList)},
    };
    return table;
}

// The key vcard stands for setVcardInfo and getVcardInfo, so "vcardInfo" is unknown. Naming only
// some vcard members keeps the rest, since nested starts from the current card.
template <>
const Members<FriendData> &members()
{
    static const Members<FriendData> table = {
        {"contactText", text(&FriendData::setContactText)},
        {"vcard", nested(&FriendData::setVcardInfo, &FriendData::getVcardInfo)},
        {"jid", text(&FriendData::setJid)},
        {"contactText2", text(&FriendData::setContactText2)},
        {"contactText3", text(&FriendData::setContactText3)},
        {"remark", text(&FriendData::setRemark)},
        {"friendText1", text(&FriendData::setFriendText1)},
        {"friendText2", text(&FriendData::setFriendText2)},
        {"friendValue", number(&FriendData::setFriendValue)},
        {"friendText3", text(&FriendData::setFriendText3)},
        {"friendText4", text(&FriendData::setFriendText4)},
        {"friendText5", text(&FriendData::setFriendText5)},
        {"friendText6", text(&FriendData::setFriendText6)},
    };
    return table;
}

// Accepts the same shared contact keys as FriendData, but the friendText and friendValue keys are
// unknown here, so an object written for a friend can fail when it is used for this record.
template <>
const Members<SelfContactData> &members()
{
    static const Members<SelfContactData> table = {
        {"contactText", text(&SelfContactData::setContactText)},
        {"vcard", nested(&SelfContactData::setVcardInfo, &SelfContactData::getVcardInfo)},
        {"jid", text(&SelfContactData::setJid)},
        {"contactText2", text(&SelfContactData::setContactText2)},
        {"contactText3", text(&SelfContactData::setContactText3)},
        {"remark", text(&SelfContactData::setRemark)},
        {"selfText1", text(&SelfContactData::setSelfText1)},
        {"selfText2", text(&SelfContactData::setSelfText2)},
    };
    return table;
}

} // namespace

// Defined in the source file because it calls members<T>(), which has internal linkage here, and
// placed after the specialisations because each must be declared before a use that would
// instantiate it. On success error is left untouched; on failure it is written through, so it must
// point to a string.
template <typename T>
bool RecordMembers::fill(T &record, const QJsonValue &value, QString *error)
{
    // Null, arrays and an undefined value, which Qt returns for a missing key, all end here before
    // the record is touched.
    if (!value.isObject()) {
        *error = QStringLiteral("not an object");
        return false;
    }
    // Kept in a named object because both iterators must belong to the same container; two
    // toObject() calls would give two temporaries.
    const QJsonObject object = value.toObject();
    // QJsonObject iterates in sorted key order, so setters run in that order and not as the
    // scenario was written. Members set before a failure stay set: {"body": "hi", "colour": "x"}
    // on a message sets body, then fails on colour, leaving a partly filled record with the false
    // result.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // value() returns a default-constructed, empty function for an absent key and adds nothing
        // to the table.
        const Member<T> set = members<T>().value(it.key());
        QString problem;
        // Has to come before the call, since calling an empty std::function throws
        // std::bad_function_call.
        if (!set) {
            *error = QStringLiteral("unknown member %1").arg(it.key());
            return false;
        }
        // The inner reason goes to a string of its own so that the name can be put before it. For
        // {"link": {"title": 5}} the text closure reports "wrong kind of value", the inner fill()
        // makes it "member title: wrong kind of value", and this level makes it "member link:
        // member title: wrong kind of value".
        if (!set(record, it.value(), &problem)) {
            *error = QStringLiteral("member %1: %2").arg(it.key(), problem);
            // The two-argument arg() above replaces both places in one pass, so a key that itself
            // contains "%2" is not substituted again.
            return false;
        }
    }
    // An empty object succeeds without calling a setter.
    return true;
}

// Other source files see only the declaration of fill(), so a record type they fill directly needs
// a line here, or linking may fail. Types used just inside other records, such as LinkContent or
// DingAudioData, have none, because nested instantiates them within this source file.
template bool RecordMembers::fill<MessageData>(MessageData &, const QJsonValue &, QString *);
// Listed as well as used through vcard, so a card can also be filled by itself.
template bool RecordMembers::fill<VcardInfo>(VcardInfo &, const QJsonValue &, QString *);
template bool RecordMembers::fill<FileTransferData>(FileTransferData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<OfflineFileData>(OfflineFileData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<MucRoomData>(MucRoomData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<MucMemberInfo>(MucMemberInfo &, const QJsonValue &, QString *);
// Also brings in the message table, through lastMessage.
template bool RecordMembers::fill<MySessionData>(MySessionData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<SessionNoticeData>(SessionNoticeData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<ServerMessageData>(ServerMessageData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<MessageReceiptData>(MessageReceiptData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<DingMsgData>(DingMsgData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<DingReplyData>(DingReplyData &, const QJsonValue &, QString *);
template bool RecordMembers::fill<FriendData>(FriendData &, const QJsonValue &, QString *);
// A new record type needs both a members() specialisation above and, if it is filled from
// elsewhere, a line in this list.
template bool RecordMembers::fill<SelfContactData>(SelfContactData &, const QJsonValue &, QString *);
