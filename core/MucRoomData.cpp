/*
 * Compares room records by content for the equality operators; the room JID takes no part, so two
 * different rooms can compare equal.
 */
#include "core/MucRoomData.h"

bool MucRoomData::hasSameContent(const MucRoomData &other) const
{
    // Going through getManagerJid() makes an empty managerJid equal to one that repeats the
    // owner's JID.
    return roomName == other.roomName && getManagerJid() == other.getManagerJid()
        && classify == other.classify && memberCount == other.memberCount
        && headImage == other.headImage && createTime == other.createTime
        && ownerJid == other.ownerJid && roomText4 == other.roomText4
        && isOpenBarCode == other.isOpenBarCode && isOpenJoinValidate == other.isOpenJoinValidate
        && isAutoRelease == other.isAutoRelease && isOpenWaterMark == other.isOpenWaterMark
        && isInnerMuc == other.isInnerMuc;
}
