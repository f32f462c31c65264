// The group-chat manager's room list, room information, single room changes,
// room flags, classification and the removal of rooms and members.

#include "chat/MUParlix.h"

#include "bridge/ParlixEventSenders.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "store/DBLatestFriend.h"
#include "store/DBMuc.h"
#include "store/DBSession.h"
#include "store/DBUncloseSession.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Head-image kinds of the download request: a room's picture named by its
// room information, and one changed by its own event.
constexpr int kHeadImageKindRoomInfo = 1;
constexpr int kHeadImageKindChanged = 2;

// The classification the server side is told for a room that leaves the list.
const QString kNormalClassifyText = QStringLiteral("0");

// A received room record: false when the room was dissolved.
bool isAlive(const MucRoomData &room)
{
    return room.roomFlag1;
}

// A received room record: false when the user has left the room.
bool isJoined(const MucRoomData &room)
{
    return room.isExist;
}

// One allowed change of classification: target, the classifications it may
// come from, and the refusal line of the target.
struct ClassifyRule
{
    int target;
    QList<int> from;
    const char *refusal;
};

const ClassifyRule *classifyRule(int target)
{
    static const ClassifyRule rules[] = {
        {MUParlix::kClassifyNormal,
         {MUParlix::kClassifyFrequentlyUsed, MUParlix::kClassifyStarTarget},
         "MUParlix::changeMucClassify error：the illegal operation to 'Normal'"},
        {MUParlix::kClassifyFrequentlyUsed,
         {MUParlix::kClassifyNormal, MUParlix::kClassifyStarTarget},
         "MUParlix::changeMucClassify error：the illegal operation to 'FrequentlyUsed'"},
        {MUParlix::kClassifyStarTarget,
         {MUParlix::kClassifyFrequentlyUsed},
         "MUParlix::changeMucClassify error：the illegal operation to 'StarTarget'"},
    };
    for (const ClassifyRule &rule : rules) {
        if (rule.target == target)
            return &rule;
    }
    return nullptr;
}

} // namespace

// --- Room list and room information ---

void MUParlix::notifyRoomListReceived(const QList<MucRoomData> *rooms)
{
    const QList<MucRoomData> received = rooms ? *rooms : QList<MucRoomData>();
    LOG_DEBUG << "enter MUParlix::notifyRoomListReceived(),获取到讨论组列表,size=" << received.size() << "\n";

    QStringList classified;
    for (auto it = m_rooms.constBegin(); it != m_rooms.constEnd(); ++it) {
        const int classify = it->getClassify();
        if (classify == kClassifyFrequentlyUsed || classify == kClassifyStarTarget)
            classified << it.key();
    }

    // Releases run the event loop, so each room is handled with what is true
    // when its turn comes: a room that came or went meanwhile (its presence
    // mark is later than the list's start) is handled as the room map holds
    // it now, not by the list's older record.
    const quint64 listStart = m_lastPresenceMark;
    QSet<QString> live;
    for (const MucRoomData &room : received) {
        const QString roomJid = room.getRoomJid();
        MucRoomData current = room;
        if (!roomJid.isEmpty()) {
            const bool moved = m_presenceMarks.value(roomJid) > listStart;
            if (moved && holdsRoom(roomJid)) {
                // Back (or new) since the list came: live, as the map holds it.
                current = m_rooms.value(roomJid);
                live.insert(roomJid);
                addRoom(roomJid, current, true);
            } else if (!isAlive(room) || !isJoined(room)) {
                if (m_rooms.contains(roomJid))
                    clearRoom(roomJid);
                sendChangeMucClassifyEvent(roomJid, kNormalClassifyText);
                if (!isAlive(room))
                    LOG_ERROR << "MUParlix::notifyRoomListReceived(),ERROR,服务器通讯录讨论组列表中含有已解散的讨论组.roomJid="
                              << roomJid << "\n";
                else
                    LOG_ERROR << "MUParlix::notifyRoomListReceived(),ERROR,服务器通讯录讨论组列表中含有已退出的讨论组.roomJid="
                              << roomJid << "\n";
            } else if (moved) {
                // Dissolved, left or removed since the list came: it stays so.
                LOG_INFO << "MUParlix::notifyRoomListReceived(),room gone while the list was handled,roomJid="
                         << roomJid << "\n";
                continue;
            } else {
                live.insert(roomJid);
                const auto held = m_rooms.constFind(roomJid);
                const bool changed = held == m_rooms.constEnd() || held.value() != room;
                addRoom(roomJid, room, true, changed);
            }
        }
        DBLatestFriend::updateNameAndIcon(roomJid, current.getRoomName(), current.getHeadImage());
    }

    QStringList gone;
    for (const QString &roomJid : classified) {
        if (!live.contains(roomJid))
            gone << CommonFun::getUserIdFromJid(roomJid);
    }
    if (!gone.isEmpty())
        sendJidListEvent(gone);

    m_bRoomListReceived = true;
    LOG_DEBUG << "exit MUParlix::notifyRoomListReceived---------" << "\n";
}

void MUParlix::notifyRoomInfoReceived(const MucRoomData *received)
{
    if (!received) {
        LOG_ERROR << "MUParlix::notifyRoomInfoReceived(),ERROR,no room record" << "\n";
        return;
    }
    MucRoomData room = *received;
    const QString roomJid = room.getRoomJid();
    if (roomJid.isEmpty()) {
        LOG_ERROR << "MUParlix::notifyRoomInfoReceived(),ERROR,room record without room jid,name="
                  << room.getRoomName() << "\n";
        return;
    }
    m_infoRequested.remove(roomJid);

    if (isAlive(room) && isJoined(room)) {
        // Everything the room needs is in place before its held messages go
        // out: the release runs the event loop, and what is handled then (a
        // dissolution, say) must not be undone afterwards.
        const auto heldIt = m_rooms.constFind(roomJid);
        const bool update = heldIt != m_rooms.constEnd();
        if (update) {
            const MucRoomData old = heldIt.value();
            if (m_GetMembersed.value(roomJid))
                room.setMemberCount(old.getMemberCount());
            room.setNoticeSubject(old.getNoticeSubject());
            room.setNoticeContent(old.getNoticeContent());
            prepareRoom(room);
            storeRoom(roomJid, room);
            if (old.getRoomName() != room.getRoomName())
                postRoomInfoChangedEvent(roomJid, room.getRoomName(), QString());
            if (old.getMemberCount() != room.getMemberCount())
                sendRoomMemberListChangedEvent(roomJid, room.getMemberCount());
            if (old.getClassify() != room.getClassify())
                postMucClassifyChangedEvent(roomJid, room.getClassify());
            if (old.getManagerJid() != room.getManagerJid())
                sendRoomSubjectEvent(roomJid, room.getManagerJid(), old.getManagerJid());
            if (old.getHeadImage() != room.getHeadImage() && !QFileInfo::exists(room.getHeadImage()))
                sendRoomHeadImageEvents(roomJid, room.getHeadImage(), kHeadImageKindRoomInfo, QString());
        } else {
            prepareRoom(room);
            storeRoom(roomJid, room);
        }
        m_departedRooms.remove(roomJid);
        DBLatestFriend::updateNameAndIcon(roomJid, room.getRoomName(), room.getHeadImage());
        saveRoomRow(room);
        // A new room is announced (4433, 4443); a room that was only a
        // placeholder has its messages waiting too: now that it is real they
        // go to the chat window, in their order.
        announceRoom(room, update);
        return;
    }

    const bool dissolved = !isAlive(room);
    if (dissolved)
        LOG_DEBUG << "MUParlix::notifyRoomInfoReceived(),已解散讨论组,roomJid=" << roomJid
                  << ",name=" << room.getRoomName() << "\n";
    else
        LOG_DEBUG << "MUParlix::notifyRoomInfoReceived(),已退出讨论组,roomJid=" << roomJid
                  << ",name=" << room.getRoomName() << "\n";
    m_departedRooms.insert(roomJid);
    m_departedRecords.insert(roomJid, room);
    clearRoom(roomJid);
    if (!m_removedRooms.remove(roomJid))
        return;
    if (dissolved)
        postRoomNoticeEvent(ClientTexts::tr("dismissmuc"),
                            ClientTexts::tr("muc") + QStringLiteral("“") + room.getRoomName() + QStringLiteral("”")
                                + ClientTexts::tr("hasdismiss"),
                            ClientTexts::tr("sure"), ClientTexts::tr("showhistory"), roomJid);
    else
        postRoomNoticeEvent(ClientTexts::tr("quitmuc"), ClientTexts::tr("leaveMuc") + room.getRoomName(), QString(), QString(), QString());
}

// --- Single changes of a held room ---

void MUParlix::notifyRoomHeadImageChanged(const QString &roomJid, const QString &image)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return;
    sendRoomHeadImageEvents(roomJid, image, kHeadImageKindChanged, QString());
    MucRoomData room = it.value();
    room.setHeadImage(image);
    storeRoom(roomJid, room);
    DBMuc::updateMucHeadImage(roomJid, image);
    DBLatestFriend::updateLatestFriendIcon(roomJid, image);
    DBUncloseSession::updateSessionIcon(roomJid, image);
}

void MUParlix::notifyRoomManagerChanged(const QString &roomJid, const QString &managerJid)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return;
    MucRoomData room = it.value();
    const QString previous = room.getManagerJid();
    room.setManagerJid(managerJid);
    storeRoom(roomJid, room);
    DBMuc::updateMucManagerJid(roomJid, managerJid);
    sendRoomSubjectEvent(roomJid, managerJid, previous);
}

void MUParlix::notifyRoomNameChanged(const QString &roomJid, const QString &roomName, const QString &from)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return;
    MucRoomData room = it.value();
    room.setRoomName(roomName);
    storeRoom(roomJid, room);
    postRoomInfoChangedEvent(roomJid, roomName, from);
    saveRoomRow(room);
    DBLatestFriend::updateLatestFriendName(roomJid, roomName);
    DBUncloseSession::updateSessionName(roomJid, roomName);
}

template <typename Change>
bool MUParlix::changeHeldRoom(const QString &roomJid, Change change)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return false;
    MucRoomData room = it.value();
    change(room);
    storeRoom(roomJid, room);
    return true;
}

void MUParlix::setRoomBarCodeJoin(const QString &roomJid, const QString &operatorJid, bool open)
{
    if (!changeHeldRoom(roomJid, [open](MucRoomData &room) { room.setIsOpenBarCode(open); }))
        return;
    postRoomEvent4799(roomJid, operatorJid, open);
    DBMuc::updateMucIsOpenBarCode(roomJid, open);
}

void MUParlix::setRoomJoinValidate(const QString &roomJid, const QString &operatorJid, bool open)
{
    if (!changeHeldRoom(roomJid, [open](MucRoomData &room) { room.setIsOpenJoinValidate(open); }))
        return;
    DBMuc::updateMucIsOpenJoinValidate(roomJid, open);
    // Join validation and joining by bar code exclude each other.
    if (open)
        setRoomBarCodeJoin(roomJid, operatorJid, false);
}

void MUParlix::setRoomWaterMark(const QString &roomJid, const QString &operatorJid, bool open)
{
    if (!changeHeldRoom(roomJid, [open](MucRoomData &room) { room.setIsOpenWaterMark(open); }))
        return;
    postRoomEvent4835(roomJid, operatorJid, open);
    DBMuc::updateMucIsOpenWaterMark(roomJid, open);
}

// --- Classification ---

void MUParlix::changeMucClassify(const QString &roomJid, int classify)
{
    LOG_INFO << "enter MUParlix::changeMucClassify" << "\n";
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd()) {
        LOG_INFO << "MUParlix::changeMucClassify error: the room is not exist!" << "\n";
        return;
    }
    if (const ClassifyRule *rule = classifyRule(classify)) {
        if (rule->from.contains(it->getClassify()))
            sendChangeMucClassifyEvent(roomJid, QString::number(classify));
        else
            LOG_INFO << rule->refusal << "\n";
    }
    LOG_INFO << "exit MUParlix::changeMucClassify" << "\n";
}

void MUParlix::mucClassifyChanged(const QString &roomJid, int classify)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd()) {
        LOG_INFO << "MUParlix::mucClassifyChanged error：the room is not exist!" << "\n";
        return;
    }
    if (it->getClassify() == classify)
        return;
    MucRoomData room = it.value();
    room.setClassify(classify);
    storeRoom(roomJid, room);
    DBMuc::updateMucClassify(roomJid, classify);
    postMucClassifyChangedEvent(roomJid, classify);
}

// --- Rooms and members taken out ---

void MUParlix::clearRoom(const QString &roomJid)
{
    LOG_DEBUG << "enter clearRoom--------------,roomJid=" << roomJid << "\n";
    sendRoomDataEvents(m_rooms.value(roomJid), false);
    sendRoomClosedEvent(roomJid);
    sendRoomRemovedEvent(roomJid);
    sendRoomClearedEvent(roomJid);
    sendRoomRemovedFromListEvent(roomJid);

    m_rooms.remove(roomJid);
    markPresence(roomJid);
    // A release of the room's held messages that is running ends here.
    m_releasing.remove(roomJid);
    CommonFun::resetRoomFlags(roomJid);
    m_memberJids.remove(roomJid);
    m_msgSettings.remove(roomJid);
    m_GetMembersed.remove(roomJid);
    m_heldMessages.remove(roomJid);

    DBMuc::deleteMucMembers(roomJid);
    DBSession::deleteSession(CommonFun::getSessionId(roomJid));
    DBMuc::updateMucIsExist(roomJid, QStringLiteral("F"));
    DBLatestFriend::deleteLatestFriend(CommonFun::getMyJid(), roomJid);
    // Its held messages are not handed on: what waited for them goes on.
    runAfterHeld(roomJid);
    LOG_DEBUG << "exist clearRoom--------------" << "\n";
}

void MUParlix::updateRoom(const QString &roomJid, const QString &memberJid)
{
    LOG_DEBUG << "enter updateRoom------roomjid:" << roomJid << "----frdJid:" << memberJid << "-------" << "\n";
    const auto it = m_rooms.constFind(roomJid);
    if (it != m_rooms.constEnd()) {
        LOG_DEBUG << "enter updateRoom::isExistedRoom-------------" << "\n";
        const int count = memberCountOf(it.value()) - 1;
        if (count >= 1) {
            MucRoomData room = it.value();
            room.setMemberCount(QString::number(count));
            storeRoom(roomJid, room);
            sendRoomMemberListChangedEvent(roomJid, room.getMemberCount());
        }
    }
    const auto members = m_memberJids.find(roomJid);
    if (members != m_memberJids.end() && members->contains(memberJid)) {
        LOG_DEBUG << "enter updateRoom::isExistRoomFriend-------------" << "\n";
        members->removeOne(memberJid);
        postRoomMemberUpdatedEvent(false, roomJid, MucMemberData(memberJid));
    }
    DBMuc::deleteMucMember(roomJid, memberJid);
    LOG_DEBUG << "exist updateRoom------roomjid:" << roomJid << "----frdJid:" << memberJid << "-------" << "\n";
}
