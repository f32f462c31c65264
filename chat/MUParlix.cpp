/*
 * Keeps the user's group-chat rooms in memory with their members, per-room signatures and message
 * settings, and passes changes on to the shared context, the local database and the other
 * plug-ins. A message for an unknown room is held while the room's information is requested and a
 * placeholder record stands in for it; when addRoom later brings the real record, the room is
 * stored, announced and its held messages are released in order. The event loop runs during that
 * release, so rooms may come, go or get new messages meanwhile, and the release set and presence
 * marks track this. Member writes are collected and done by a timer.
 */
#include "chat/MUParlix.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "chat/ChatDataMgr.h"
#include "core/MucMemberInfo.h"
#include "common/CommonFun.h"
#include "common/LazyInstance.h"
#include "common/UserSettings.h"
#include "content/RoomMemberNames.h"
#include "core/CLogManger.h"
#include "core/FriendData.h"
#include "core/VcardInfo.h"
#include "store/DBMuc.h"

#include <QCoreApplication>
#include <QSettings>

namespace {

// The two reasons saveLocalMuc acts on specially; the reason text is also handed on in the event
// it posts.
const QString kAutoSave = QStringLiteral("auto_save");
const QString kUserRemove = QStringLiteral("user_remove");

// The room record's quiet flag (roomFlag2): set while the room's message
// setting is not the alerting one.
void setQuiet(MucRoomData &room, bool quiet)
{
    room.roomFlag2 = quiet;
}

} // namespace

// A count that does not parse as an integer, such as an empty one, is taken as 0. loadRoomMembers
// then always finds a difference, because its own figure is at least 1, and asks the server.
int MUParlix::memberCountOf(const MucRoomData &room)
{
    bool ok = false;
    const int count = room.getMemberCount().toInt(&ok);
    return ok ? count : 0;
}

// The member record of a contact as the contact plug-in gives it: remark,
// the card's nickname, head image, account number, version, employee flag
// and company code, and the contact's friend and cooperation flags (its
// first two flag bytes).
MucMemberData MUParlix::memberFromContact(const QString &memberJid, const FriendData &contact)
{
    const VcardInfo card = contact.getVcardInfo();
    MucMemberData member(memberJid);
    member.mysetname = contact.getRemark();
    member.memberName = card.getNickName();
    member.setHeadImage(card.getHeadName());
    member.accountno = card.getName();
    member.memberValue = card.getCardValue1();
    // The same flag that notifyRoomMemberInfo sets and notifyMessageRoomMember clears, so a cached
    // record follows the contact without being rebuilt.
    member.memberFlag1 = contact.friendFlags[0];
    member.memberFlag2 = card.getCardFlag3();
    member.companyCode = card.getField92();
    member.memberFlag = contact.friendFlags[1];
    return member;
}

namespace {

// The user's settings file; empty while the host has handed over no user
// settings.
QString userSettingsFile()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    return settings ? settings->getUserConfigPath() : QString();
}

// The renderers ask this manager for the display names of room members.
const bool g_memberNamesInstalled = (RoomMemberNames::setDefaultLookup([](const QString &memberJid, const QString &name,
                                                                          const QString &roomJid) {
                                         // The instance is fetched at call time rather than
                                         // captured during static initialisation, so the lookup
                                         // reaches whichever manager is current.
                                         return MUParlix::instance()->getMemberDisplayName(memberJid, name, roomJid);
                                     }),
                                     true);

} // namespace

const QString MUParlix::kRoomMsgSetGroup = QStringLiteral("RoomMsgSet");

MUParlix *MUParlix::instance()
{
    return LazyInstance<MUParlix>::get();
}

void MUParlix::setInstance(MUParlix *replacement)
{
    LazyInstance<MUParlix>::replace(replacement);
}

MUParlix::MUParlix(QObject *parent)
    : QObject(parent)
    , m_saveTimer(this)
{
    // Queueing a member restarts this single-shot timer, so a burst of changes is written in one
    // go once kSaveDelayMs has passed without a new one.
    m_saveTimer.setInterval(kSaveDelayMs);
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, &MUParlix::slot_saveTimeout);
    // Read before any room is added, because prepareRoom takes a room's quiet flag from this map.
    loadRoomMsgSettings();
}

MUParlix::~MUParlix() = default;

// --- State and room queries ---

void MUParlix::handRoomToContext(const QString &roomJid, const MucRoomData &room)
{
    QMap<QString, MucRoomData> entry;
    entry.insert(roomJid, room);
    CommonFun::updateRoomMap(entry);
}

// Stricter than isExistedRoom: a placeholder is in the map but has no jid of its own, so it is
// known without being held.
bool MUParlix::holdsRoom(const QString &roomJid) const
{
    const auto it = m_rooms.constFind(roomJid);
    return it != m_rooms.constEnd() && !it->getRoomJid().isEmpty();
}

// Gives the room's current stay a fresh number from one growing counter. Comparing it with
// m_addedAtMark tells whether this stay, and not an earlier one, has been reported.
void MUParlix::markPresence(const QString &roomJid)
{
    m_presenceMarks.insert(roomJid, ++m_lastPresenceMark);
}

void MUParlix::sendRoomAdded(const QString &roomJid)
{
    // Noted before the event goes out, so code that runs inside the send already finds this stay
    // reported.
    m_addedAtMark.insert(roomJid, m_presenceMarks.value(roomJid));
    sendRoomJidEvent4516(roomJid);
}

void MUParlix::storeRoom(const QString &roomJid, const MucRoomData &room)
{
    // Has to be tested before the insert below, after which the room would count as held. A
    // placeholder turning into a real record gets a mark; storing a held room again keeps the one
    // it has.
    if (!room.getRoomJid().isEmpty() && !holdsRoom(roomJid))
        markPresence(roomJid);
    m_rooms.insert(roomJid, room);
    // The context learns of a room waiting for its information once the
    // information is there; a jid-less record would read as dissolved.
    if (room.getRoomJid().isEmpty()) {
        LOG_DEBUG << "MUParlix::storeRoom,placeholder kept in the room map only,roomJid=" << roomJid << "\n";
        return;
    }
    handRoomToContext(roomJid, room);
}

void MUParlix::saveRoomRow(const MucRoomData &room)
{
    if (room.getRoomJid().isEmpty()) {
        LOG_WARN << "MUParlix::saveRoomRow,no room jid,row not written,roomName=" << room.getRoomName() << "\n";
        return;
    }
    // A failed write is only logged; the room stays in memory and in the context.
    if (!DBMuc::saveMucRoom(CommonFun::getMyJid(), room))
        LOG_ERROR << "MUParlix::saveRoomRow,ERROR,room row not written,roomJid=" << room.getRoomJid() << "\n";
}

void MUParlix::reset()
{
    LOG_DEBUG << "entry fun MUParlix::reset()" << "\n";
    // A release under way finds its list gone on its next turn and ends there as a completed one.
    m_heldMessages.clear();
    // Members now count as not fetched, so the next getRoomMembers or loadRoomMembers asks the
    // server again. The rooms, member lists and signatures stay.
    m_GetMembersed.clear();
    // Nothing is held any longer: what waited for a release goes on.
    const QStringList waiting = m_afterHeld.keys();
    // Runs over a copy of the keys, since runAfterHeld takes entries out of the map and the
    // actions may add new ones.
    for (const QString &roomJid : waiting)
        runAfterHeld(roomJid);
}

void MUParlix::reloadRooms()
{
    LOG_DEBUG << "entry fun MUParlix::reloadRooms()" << "\n";
    // Once the room list has been received, loadLocalRooms skips the stored rooms, so this only
    // requests the list again.
    if (queryFlag4161Event() && m_bRoomListReceived)
        loadLocalRooms();
}

bool MUParlix::isExistedRoom(const QString &roomJid)
{
    return m_rooms.contains(roomJid);
}

bool MUParlix::isExistRoomFriend(const QString &roomJid, const QString &memberJid)
{
    return m_memberJids.value(roomJid).contains(memberJid);
}

// Answers whether the room's information is there, with a nonzero classify as the sign of it; the
// record itself comes from getRoom.
bool MUParlix::getRoomInfo(const QString &roomJid)
{
    const auto it = m_rooms.constFind(roomJid);
    return it != m_rooms.constEnd() && it->getClassify() != 0;
}

// True when the jid owns at least one room in the map, whichever it is. The member change events
// are posted on this test.
bool MUParlix::isRoomOwner(const QString &jid) const
{
    for (const MucRoomData &room : m_rooms) {
        if (room.getOwnerJid() == jid)
            return true;
    }
    return false;
}

MucRoomData MUParlix::getRoom(const QString &roomJid)
{
    return m_rooms.value(roomJid);
}

// Gives one record per requested jid in the same order; an unknown jid yields a default record, so
// the result lines up with the input.
QList<MucRoomData> MUParlix::getRooms(const QStringList &roomJids)
{
    QList<MucRoomData> rooms;
    for (const QString &roomJid : roomJids)
        rooms.append(getRoom(roomJid));
    return rooms;
}

// Returns the records, placeholders included; the jids come from getRoomList.
QList<MucRoomData> MUParlix::getRoomJids()
{
    return m_rooms.values();
}

QStringList MUParlix::getRoomList()
{
    return m_rooms.keys();
}

QList<MucMemberData> MUParlix::getRoomMembers(const QString &roomJid)
{
    if (roomJid.isEmpty())
        return QList<MucMemberData>();
    // Only a list applied by setRoomMemberJids is answered from memory. A missing entry reads as
    // false and takes the database path below.
    if (m_GetMembersed.value(roomJid)) {
        const auto signatures = m_signatures.constFind(roomJid);
        QList<MucMemberData> members;
        for (const QString &memberJid : m_memberJids.value(roomJid)) {
            // A member not cached yet is named by its jid at least.
            MucMemberData member = m_members.value(memberJid, MucMemberData(memberJid));
            // The member record is shared by all rooms while signatures belong to one room, so the
            // cached text is replaced, by an empty one if this room has none for the member.
            if (signatures != m_signatures.constEnd())
                member.mucsignature = signatures->value(memberJid);
            members.append(member);
        }
        return members;
    }
    QList<MucMemberData> members;
    if (DBMuc::isMucMembersExist(roomJid))
        members = DBMuc::getMucMembers(roomJid);
    // Asked even when stored rows are returned, as they may lag behind the server. While the
    // fetched flag is false, another call posts another request.
    postGetRoomMembersRequestEvent(roomJid);
    return members;
}

// A room without an entry has the alerting setting.
int MUParlix::getRoomMsgSetting(const QString &roomJid)
{
    return m_msgSettings.value(roomJid, kAlertSetting);
}

QMap<QString, int> MUParlix::getRoomMsgSettings()
{
    return m_msgSettings;
}

void MUParlix::setRoomMemberJids(const QString &roomJid, const QStringList &memberJids)
{
    LOG_DEBUG << "entry fun MUParlix::setRoomMemberJids()" << ",roomJid=" << roomJid << ",size=" << memberJids.size()
              << "\n";
    // A list for a room outside the map is dropped; a placeholder is enough for it to be kept.
    if (!m_rooms.contains(roomJid))
        return;
    m_memberJids.insert(roomJid, memberJids);
    // From here on getRoomMembers answers from memory, and loadRoomMembers asks the server only
    // when the member counts differ.
    m_GetMembersed.insert(roomJid, true);
}

void MUParlix::addRoomPlaceholder(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::addRoomPlaceholder()" << ",roomJid=" << roomJid << "\n";
    // An existing record is never overwritten. The default record has no jid and goes into the map
    // only, not to the context.
    if (!m_rooms.contains(roomJid))
        m_rooms.insert(roomJid, MucRoomData());
}

// --- Loading rooms and members ---

void MUParlix::prepareRoom(MucRoomData &room)
{
    const QString roomJid = room.getRoomJid();
    // An existing entry is kept, so a room that is added again does not lose its fetched state.
    if (!m_GetMembersed.contains(roomJid))
        m_GetMembersed.insert(roomJid, false);
    // The flag follows the settings map and overrides whatever the incoming record carried.
    setQuiet(room, m_msgSettings.value(roomJid, kAlertSetting) != kAlertSetting);
}

void MUParlix::addRoom(const QString &roomJid, MucRoomData room, bool silent, bool saveRow)
{
    prepareRoom(room);
    // The room has to be in the map before it is announced, since the release of its held messages
    // runs the event loop and code reached from there looks the room up.
    storeRoom(roomJid, room);
    if (saveRow)
        saveRoomRow(room);
    // False means the room left while its messages were being released, so this stay is not
    // reported as added.
    if (announceRoom(room, silent)) {
        sendRoomAdded(roomJid);
        return;
    }
    // Gone during its release and back before its end (its information came
    // after a dissolution): the server side learns of its return once.
    if (holdsRoom(roomJid) && m_addedAtMark.value(roomJid) != m_presenceMarks.value(roomJid)) {
        LOG_INFO << "MUParlix::addRoom,room back after leaving during its release,roomJid=" << roomJid << "\n";
        sendRoomAdded(roomJid);
    }
}

void MUParlix::loadLocalRooms()
{
    LOG_DEBUG << "entry fun MUParlix::loadLocalRooms()" << "\n";
    // Stored rooms only bridge the time until the server's list arrives; afterwards they are not
    // read again, so they cannot replace newer records.
    if (!m_bRoomListReceived) {
        // Tells a failed read from an empty list. The room list is requested in both cases.
        bool read = false;
        const QMap<QString, MucRoomData> stored = DBMuc::getMucRoomList(CommonFun::getMyJid(), &read);
        if (!read)
            LOG_ERROR << "MUParlix::loadLocalRooms(),ERROR,读取本地群列表失败,未加载群." << "\n";
        for (const MucRoomData &room : stored) {
            // Silent: the room data events are left out, but held messages are still released and
            // the added event is still sent.
            if (!room.getRoomJid().isEmpty())
                addRoom(room.getRoomJid(), room, true);
        }
    }
    postRoomListRequestEvent();
}

QList<MucMemberData> MUParlix::membersOf(const QString &roomJid, const QStringList &memberJids)
{
    QList<MucMemberData> members;
    for (const QString &memberJid : memberJids)
        members.append(getRoomMember(roomJid, memberJid));
    return members;
}

// Only adds: with a and b listed and rows for b and c, the list becomes a, b, c. A member record
// already cached wins over the stored row.
void MUParlix::mergeStoredMembers(const QString &roomJid, const QList<MucMemberData> &rows)
{
    QStringList memberJids = m_memberJids.value(roomJid);
    QMap<QString, QString> signatures = m_signatures.value(roomJid);
    for (const MucMemberData &row : rows) {
        if (row.memberJid.isEmpty())
            continue;
        if (!memberJids.contains(row.memberJid)) {
            memberJids.append(row.memberJid);
            if (!m_members.contains(row.memberJid))
                m_members.insert(row.memberJid, row);
        }
        // An empty stored signature is skipped so that it does not wipe out one already known.
        if (!row.mucsignature.isEmpty())
            signatures.insert(row.memberJid, row.mucsignature);
    }
    m_memberJids.insert(roomJid, memberJids);
    if (!signatures.isEmpty())
        m_signatures.insert(roomJid, signatures);
}

void MUParlix::loadRoomMembers(const QString &roomJid)
{
    LOG_DEBUG << "enter MUParlix::loadRoomMembers--roomjid:" << roomJid << "\n";
    if (roomJid.isEmpty()) {
        LOG_DEBUG << "exit MUParlix::loadRoomMembers--roomjid is empty" << "\n";
        return;
    }
    // Taken once, so that both halves below decide alike. Merging stored rows does not set the
    // flag, so those rows are never taken for the server's list.
    const bool membersApplied = m_GetMembersed.value(roomJid);
    if (membersApplied) {
        LOG_DEBUG << "MUParlix::loadRoomMembers_GetMembersed--roomjid:" << roomJid << "\n";
        const QList<MucMemberData> members = membersOf(roomJid, m_memberJids.value(roomJid));
        if (!members.isEmpty())
            postRoomMembersLoadedEvent(true, roomJid, members);
    } else if (DBMuc::isMucMembersExist(roomJid)) {
        LOG_DEBUG << "MUParlix::loadRoomMembers_loadLocal--roomjid:" << roomJid << "\n";
        const QList<MucMemberData> rows = DBMuc::getMucMembers(roomJid);
        if (!rows.isEmpty()) {
            postRoomMembersLoadedEvent(true, roomJid, rows);
            mergeStoredMembers(roomJid, rows);
            postRoomMembersRequestEvent(rows);
        }
    }
    if (membersApplied) {
        // The list leaves out the user, while the room's count includes them: 11 listed jids give
        // 12, which matches a count of 12 and asks nothing, whereas a count of 13 leads to a
        // request.
        const int known = m_memberJids.value(roomJid).size() + 1; // and the user
        if (known != memberCountOf(m_rooms.value(roomJid))) {
            LOG_DEBUG << "MUParlix::loadRoomMembers_getMembersToServer(m_GetMembersed.value(roomjid))--roomjid:"
                      << roomJid << "\n";
            postGetRoomMembersRequestEvent(roomJid);
        }
    } else {
        LOG_DEBUG << "MUParlix::loadRoomMembers_getMembersToServer(!m_GetMembersed.value(roomjid))--roomjid:"
                  << roomJid << "\n";
        // Stored rows do not spare the request; they only give something to show until the answer
        // comes.
        postGetRoomMembersRequestEvent(roomJid);
    }
    LOG_DEBUG << "exit MUParlix::loadRoomMembers--roomjid:" << roomJid << "\n";
}

MucMemberData MUParlix::getRoomMember(const QString &roomJid, const QString &memberJid)
{
    MucMemberData member;
    const auto cached = m_members.constFind(memberJid);
    if (cached != m_members.constEnd()) {
        member = cached.value();
    } else {
        // The contact plug-in is asked once per jid. After that the cached record is kept current
        // by the notify methods and onRoomMessageReceived.
        member = memberFromContact(memberJid, queryFriendData(memberJid));
        m_members.insert(memberJid, member);
    }
    // Without a room there is no signature to choose, so any text left in the shared record is
    // removed from the copy.
    if (roomJid.isEmpty()) {
        member.mucsignature.clear();
        return member;
    }
    QMap<QString, QString> &signatures = m_signatures[roomJid];
    const auto known = signatures.constFind(memberJid);
    if (known != signatures.constEnd()) {
        member.mucsignature = known.value();
    } else {
        member.mucsignature = DBMuc::getMucSignature(roomJid, memberJid);
        // An empty answer is remembered as well, so a member without a signature does not cost a
        // database read on each call.
        signatures.insert(memberJid, member.mucsignature);
    }
    return member;
}

QString MUParlix::getMemberDisplayName(const QString &memberJid, const QString &nickName, const QString &roomJid)
{
    MucMemberData member = getRoomMember(roomJid, memberJid);
    // The caller's nickname only fills a gap. It goes into the local copy, so the cached record is
    // unchanged.
    if (!nickName.isEmpty() && member.memberName.isEmpty())
        member.memberName = nickName;
    return member.getDisplayName();
}

// Applies a change to the cached record in place and posts the new display name if the jid owns a
// room. An uncached member is ignored, as getRoomMember builds its record from the contact when
// first needed. The change must not add or remove cached members, because the iterator is used
// again after it.
template <typename Change>
void MUParlix::changeCachedMember(const QString &jid, Change change)
{
    const auto it = m_members.find(jid);
    if (it == m_members.end())
        return;
    change(it.value());
    if (isRoomOwner(jid))
        postRoomMemberChangedEvent(jid, it->getDisplayName());
}

void MUParlix::notifyRoomMemberInfo(const QString &jid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomMemberInfo()" << ",jid=" << jid << "\n";
    if (!m_members.contains(jid))
        return;
    // Asked before the record is touched: the contact plug-in answers inside
    // the query and may reach this manager meanwhile.
    const QString remark = queryFriendData(jid).getRemark();
    changeCachedMember(jid, [&remark](MucMemberData &member) {
        member.mysetname = remark;
        member.memberFlag1 = true;
    });
}

// The counterpart of notifyRoomMemberInfo: the remark is emptied and the friend flag taken off.
void MUParlix::notifyMessageRoomMember(const QString &jid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyMessageRoomMember()" << ",jid=" << jid << "\n";
    changeCachedMember(jid, [](MucMemberData &member) {
        member.mysetname.clear();
        member.memberFlag1 = false;
    });
}

void MUParlix::notifyRoomMemberName(const QString &memberJid, const QString &remark)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomMemberName()" << ",memberJid=" << memberJid << "\n";
    changeCachedMember(memberJid, [&remark](MucMemberData &member) { member.mysetname = remark; });
}

// Takes over a member's changed card, not a message. The remark and friend flag are left alone,
// since they come from the contact and not from the card.
void MUParlix::onRoomMessageReceived(const QString &jid, const VcardInfo &card)
{
    LOG_DEBUG << "entry fun MUParlix::onRoomMessageReceived()" << ",jid=" << jid << "\n";
    if (jid == CommonFun::getMyJid())
        return;
    changeCachedMember(jid, [this, &card](MucMemberData &member) {
        member.setHeadImage(card.getHeadName());
        member.memberName = card.getNickName();
        member.memberFlag2 = card.getCardFlag3();
        member.accountno = card.getName();
        member.companyCode = card.getField92();
        // Also queues the database update, which reads the record again when the timer fires.
        queueMemberUpdate(member);
    });
}

void MUParlix::setMemberSignature(const QString &roomJid, const QString &memberJid, const QString &signature)
{
    LOG_DEBUG << "entry fun MUParlix::setMemberSignature()" << ",roomJid=" << roomJid << ",memberJid=" << memberJid
              << "\n";
    // Memory comes first, so getRoomMember returns the new text without going back to the
    // database.
    m_signatures[roomJid].insert(memberJid, signature);
    if (isRoomOwner(memberJid))
        postRoomMemberChangedEvent(memberJid, signature);
    DBMuc::saveMucSignature(roomJid, memberJid, signature);
}

// --- Announcing and saving rooms, message settings ---

bool MUParlix::announceRoom(MucRoomData room, bool silent)
{
    const QString roomJid = room.getRoomJid();
    // Silent leaves out only these events; the held messages below are released either way.
    if (!silent)
        sendRoomDataEvents(room, true);
    // With nothing held there is no release during which the room could leave, so the caller may
    // report it at once.
    if (!m_heldMessages.contains(roomJid))
        return true;
    // Announced again while its release runs (a room list handled between
    // two released messages): that release hands on what has joined since.
    if (m_releasing.contains(roomJid)) {
        LOG_DEBUG << "MUParlix::announceRoom,release already running,roomJid=" << roomJid << "\n";
        return true;
    }
    saveLocalMuc(roomJid, kAutoSave);
    return releaseHeldMessages(roomJid);
}

bool MUParlix::releaseHeldMessages(const QString &roomJid)
{
    LOG_DEBUG << "MUParlix::releaseHeldMessages,roomJid=" << roomJid
              << ",count=" << m_heldMessages.value(roomJid).size() << "\n";
    // Keeps isHoldingMessages true until the release ends, even while the list is briefly empty.
    // Taking the room out of this set from elsewhere is what stops the loop.
    m_releasing.insert(roomJid);
    // The event loop runs during the release; messages of the room that
    // arrive meanwhile join the list and are released after the earlier ones.
    int handedOn = 0;
    bool held = true;
    for (int i = 0;; ++i) {
        // Lets the event loop run before the first message and again after each batch, so a long
        // backlog does not freeze the interface.
        if (i % kReleaseBatch == 0)
            QCoreApplication::processEvents();
        // Tested on every turn and not just after a batch, because handing on a message can also
        // run code that drops the room.
        if (!m_releasing.contains(roomJid)) {
            held = false;
            break;
        }
        // Looked up anew each turn, since the events and sends in between may have changed the map
        // and made an older iterator invalid.
        const auto waiting = m_heldMessages.find(roomJid);
        if (waiting == m_heldMessages.end() || waiting->isEmpty())
            break;
        // Removed from the list before it is sent, so code reached from the send cannot hand it on
        // a second time.
        const MessageData next = waiting->takeFirst();
        sendMessageReceivedEventToFE98(next);
        ++handedOn;
    }
    if (held) {
        // Both entries go before the waiting actions run, so an action that asks isHoldingMessages
        // gets false and new messages are delivered directly.
        m_releasing.remove(roomJid);
        m_heldMessages.remove(roomJid);
        runAfterHeld(roomJid);
    } else {
        // Dissolved, left or removed meanwhile: what came for the room since
        // waits as it does for any departed room.
        LOG_INFO << "MUParlix::releaseHeldMessages,room left during the release,roomJid=" << roomJid
                 << ",handedOn=" << handedOn << "\n";
    }
    // One sound for the whole backlog, also when the release was cut short after some messages.
    if (handedOn > 0)
        playNewMessageSound();
    return held;
}

void MUParlix::holdRoomMessage(const QString &roomJid, const MessageData &message)
{
    m_heldMessages[roomJid].append(message);
}

// A running release counts even with an empty list, because the last message may have been taken
// out and still be on its way.
bool MUParlix::isHoldingMessages(const QString &roomJid) const
{
    return m_releasing.contains(roomJid) || !m_heldMessages.value(roomJid).isEmpty();
}

// Runs the action at once, inside this call, when nothing is held; otherwise it waits behind the
// room's earlier actions.
void MUParlix::afterHeldMessages(const QString &roomJid, std::function<void()> action)
{
    if (!isHoldingMessages(roomJid)) {
        action();
        return;
    }
    m_afterHeld[roomJid].append(std::move(action));
}

void MUParlix::runAfterHeld(const QString &roomJid)
{
    // An action may hold or release messages again: the list is taken first.
    const QList<std::function<void()>> actions = m_afterHeld.take(roomJid);
    for (const std::function<void()> &action : actions)
        action();
}

// With auto_save a room already in the map is left alone and an absent one is entered and
// announced. With user_remove the record is put back and announced in any case. Another reason
// stores the record without an event.
void MUParlix::saveLocalMuc(const QString &roomJid, const QString &reason)
{
    LOG_DEBUG << "entry fun MUParlix::saveLocalMuc()" << ",roomJid=" << roomJid << ",reason=" << reason << "\n";
    const bool held = m_rooms.contains(roomJid);
    const MucRoomData room = m_rooms.value(roomJid);
    bool changed = false;
    if (reason == kAutoSave) {
        if (held) {
            LOG_INFO << "MUParlix::saveLocalMuc,本地已经存在，不用再更新" << roomJid << "\n";
            return;
        }
        LOG_INFO << "MUParlix::saveLocalMuc,程序自动保存到本地,需要刷新界面!roomName=" << room.getRoomName() << "\n";
        changed = true;
    } else if (reason == kUserRemove) {
        LOG_INFO << "MUParlix::saveLocalMuc，用户从通讯录移除，需要刷新界面!roomName=" << room.getRoomName() << "\n";
        changed = true;
    }
    // Kept in the local room list: the context gets the record also when it
    // is the default one of a room not held yet.
    m_rooms.insert(roomJid, room);
    handRoomToContext(roomJid, room);
    // Posted after the insert, so a receiver that looks the room up finds it.
    if (changed)
        postSaveLocalMucEvent(roomJid, reason);
}

void MUParlix::addRemovedRoom(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::addRemovedRoom()" << ",roomJid=" << roomJid << "\n";
    m_removedRooms.insert(roomJid);
}

void MUParlix::updateRoomNotice(const QString &roomJid, const QString &subject, const QString &content)
{
    LOG_DEBUG << "entry fun MUParlix::updateRoomNotice()" << ",roomJid=" << roomJid << "\n";
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return;
    // Edited as a copy and put back through storeRoom, so the context gets the notice too; a
    // placeholder's notice stays in the map.
    MucRoomData room = it.value();
    room.setNoticeSubject(subject);
    room.setNoticeContent(content);
    storeRoom(roomJid, room);
    DBMuc::updateMucNotice(roomJid, subject, content);
}

void MUParlix::loadRoomMsgSettings()
{
    const QString path = userSettingsFile();
    if (path.isEmpty())
        return;
    QSettings ini(path, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    ini.beginGroup(kRoomMsgSetGroup);
    const QStringList roomJids = ini.childKeys();
    for (const QString &roomJid : roomJids) {
        if (roomJid.isEmpty())
            continue;
        // Compared as text, so anything but the quiet value, including an empty or damaged entry,
        // reads as alerting and no room goes silent by accident.
        const bool quiet = ini.value(roomJid).toString() == QString::number(kQuietSetting);
        m_msgSettings.insert(roomJid, quiet ? kQuietSetting : kAlertSetting);
    }
    ini.endGroup();
}

void MUParlix::setRoomMsgSetting(const QString &roomJid, int setting)
{
    LOG_DEBUG << "entry fun MUParlix::setRoomMsgSetting()" << ",roomJid=" << roomJid << ",setting=" << setting << "\n";
    const QString path = userSettingsFile();
    // Without a settings file the choice still takes effect, but only in memory.
    if (path.isEmpty())
        LOG_WARN << "MUParlix::setRoomMsgSetting,no user settings file,roomJid=" << roomJid << "\n";
    else
        CommonFun::writeIniValue(path, kRoomMsgSetGroup + QLatin1Char('/') + roomJid, setting);
    // Kept for a room outside the map as well; prepareRoom applies it when the room is added.
    m_msgSettings.insert(roomJid, setting);
    const auto it = m_rooms.constFind(roomJid);
    if (it != m_rooms.constEnd()) {
        const bool quiet = setting != kAlertSetting;
        postRoomMessageSettingEvent(roomJid, quiet);
        MucRoomData room = it.value();
        setQuiet(room, quiet);
        storeRoom(roomJid, room);
    }
    // Sent whether or not the room is in the map, unlike the posted event above, which needs a
    // record.
    sendRoomMessageSettingEvent(roomJid, setting);
}

// Only jids are queued, once per room. The records are read when the timer fires, so the rows
// carry the latest state.
void MUParlix::queueMembersForSave(const QString &roomJid, const QStringList &memberJids)
{
    QStringList &queued = m_pendingSaves[roomJid];
    for (const QString &memberJid : memberJids) {
        if (!queued.contains(memberJid))
            queued.append(memberJid);
    }
    m_saveTimer.start();
}

// Of the record only the jid is kept: three changes to one member before the timer fires end in a
// single update with the last values.
void MUParlix::queueMemberUpdate(MucMemberData member)
{
    if (!m_pendingUpdates.contains(member.memberJid))
        m_pendingUpdates.append(member.memberJid);
    m_saveTimer.start();
}

void MUParlix::slot_saveTimeout()
{
    LOG_DEBUG << "enter MUParlix::slot_saveTimeout" << "\n";
    // Both queues are copied and emptied before any work, because building the records can query
    // the contact plug-in, which may reach this manager and queue more. Those entries then wait
    // for the next timeout.
    const QStringList updates = m_pendingUpdates;
    const QMap<QString, QStringList> saves = m_pendingSaves;
    m_pendingUpdates.clear();
    m_pendingSaves.clear();
    // Stopped before the writes, so a restart caused by something queued during them stays in
    // force.
    m_saveTimer.stop();

    for (auto it = saves.constBegin(); it != saves.constEnd(); ++it) {
        const QList<MucMemberData> members = membersOf(it.key(), it.value());
        if (members.isEmpty())
            continue;
        LOG_DEBUG << "enter MUParlix::DBMuc::saveMucMember" << "\n";
        DBMuc::saveMucMember(it.key(), members);
        LOG_DEBUG << "exit MUParlix::DBMuc::saveMucMember" << "\n";
    }

    // These updates belong to no single room, so the records are built with an empty room jid and
    // carry no signature.
    const QList<MucMemberData> updated = membersOf(QString(), updates);
    if (!updated.isEmpty()) {
        LOG_DEBUG << "enter MUParlix::DBMuc::updateMucMember" << "\n";
        DBMuc::updateMucMember(updated);
        LOG_DEBUG << "exit MUParlix::DBMuc::updateMucMember" << "\n";
    }
    LOG_DEBUG << "exit MUParlix::slot_saveTimeout" << "\n";
}

void MUParlix::playNewMessageSound()
{
    ChatDataMgr::instance()->playNewMessageSound();
}

// --- Room messages ---

void MUParlix::deliverRoomMessage(const MessageData &message)
{
    LOG_DEBUG << "entry fun MUParlix::deliverRoomMessage()" << ",msgId=" << message.getMsgId()
              << ",roomJid=" << message.getRoomJid() << "\n";
    const QString roomJid = message.getRoomJid();
    // While a room has held messages, later ones join them so that all are
    // shown in the order they came, even once the placeholder makes the room
    // look known.
    const bool waiting = !m_heldMessages.value(roomJid).isEmpty();
    if (!waiting && m_rooms.contains(roomJid)) {
        sendMessageReceivedEventToFE98(message);
        return;
    }
    // Information is requested once per room. A message marked noAutoReply, or one for a departed
    // room, is held without a request. For an unknown room the first message asks and is held; the
    // second finds the placeholder but also the waiting list, and joins it.
    if (!m_rooms.contains(roomJid) && !message.noAutoReply && !m_infoRequested.contains(roomJid)
        && !m_departedRooms.contains(roomJid)) {
        // Noted before the events are sent, so another message arriving meanwhile does not ask
        // again.
        m_infoRequested.insert(roomJid);
        sendMucNoticeEvent(roomJid);
        postRoomEvent4614(CommonFun::getSessionId(roomJid));
        addRoomPlaceholder(roomJid);
    }
    // Also reached by messages that asked for nothing; they wait until the room is announced.
    holdRoomMessage(roomJid, message);
}
