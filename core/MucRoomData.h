#ifndef PARLIX_MUCROOMDATA_H
#define PARLIX_MUCROOMDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One group-chat room: a mucrecord row and the group-chat manager's record.
class MucRoomData
{
public:
    // The room picture of a record that has none of its own.
    static QString defaultHeadImage()
    {
        return QStringLiteral("Resources/images/CommonCtrls/tvim_muchead_max.png");
    }

    PARLIX_FIELD(QString, roomName, RoomName)
    PARLIX_FIELD(QString, roomJid, RoomJid)          // the row's key
    PARLIX_FIELD(QString, memberCount, MemberCount)  // as text
    PARLIX_FIELD(QString, createTime, CreateTime)
    PARLIX_FIELD(QString, roomText1, RoomText1)
    PARLIX_FIELD(QString, roomText2, RoomText2)
    PARLIX_FIELD(QString, ownerJid, OwnerJid)
    PARLIX_FIELD(bool, roomFlag1, RoomFlag1, false)
    PARLIX_FIELD(bool, roomFlag2, RoomFlag2, false)

public:
    QString managerJid;
    // The effective manager: managerJid, or ownerJid when it is empty.
    QString getManagerJid() const { return managerJid.isEmpty() ? ownerJid : managerJid; }
    void setManagerJid(const QString &jid) { managerJid = jid; }

    PARLIX_FIELD(int, roomValue, RoomValue, 1500)
    PARLIX_FIELD(QString, version, Version, QStringLiteral("-1"))
    PARLIX_FIELD(QString, roomText3, RoomText3)
    PARLIX_FIELD(int, classify, Classify, 0)
    PARLIX_FIELD(QString, noticeSubject, NoticeSubject)
    PARLIX_FIELD(QString, noticeContent, NoticeContent)
    PARLIX_FIELD(bool, localExist, LocalExist, true)
    PARLIX_FIELD(bool, isExist, IsExist, true)
    PARLIX_FIELD(QString, headImage, HeadImage, defaultHeadImage())
    PARLIX_FIELD(QString, roomText4, RoomText4)
    PARLIX_FIELD(bool, isOpenBarCode, IsOpenBarCode, false)
    PARLIX_FIELD(bool, isOpenJoinValidate, IsOpenJoinValidate, false)
    PARLIX_FIELD(bool, isAutoRelease, IsAutoRelease, false)
    PARLIX_FIELD(bool, isOpenWaterMark, IsOpenWaterMark, false)
    PARLIX_FIELD(bool, isInnerMuc, IsInnerMuc, false)
    PARLIX_FIELD(QString, companyCode, CompanyCode)

public:
    // The same room: equal room JIDs.
    bool isSameRoom(const MucRoomData &other) const { return roomJid == other.roomJid; }
    // The same content: name, effective manager, category, member count,
    // picture, creation time, owner, roomText4 and the five switches.
    bool hasSameContent(const MucRoomData &other) const;
    bool operator==(const MucRoomData &other) const { return hasSameContent(other); }
    bool operator!=(const MucRoomData &other) const { return !hasSameContent(other); }
};

Q_DECLARE_METATYPE(MucRoomData)

#endif
