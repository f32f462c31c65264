// The group-chat manager's membership: invitation results, the server's
// member lists with the room signatures, members joining, leaving and
// removed, dissolved rooms and room notices.

#include "chat/MUParlix.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "core/MucMemberInfo.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/ContentJson.h"
#include "core/FriendData.h"
#include "store/DBMuc.h"


namespace {

// An invitee or listed member that is in the room.
const QString kMemberCodeInRoom = QStringLiteral("1");

// The notice text of a room dissolved for lack of conversation.
const QString kAutoReleaseText = QStringLiteral("群组超过1年无人会话，自动解散");

QString quotedRoomName(const QString &name)
{
    return QStringLiteral("“") + name + QStringLiteral("”");
}

// The string member key of a JSON object; false when the text is no JSON
// object or the member is missing or no string.
bool stringMember(const QString &text, const char *key, QString &value)
{
    // value is written only on the success path, so a caller that ignores the result keeps
    // whatever it put there before.
    Json::Value root;
    if (!ContentJson::parse(text, root) || !root.isObject())
        return false;
    // A missing key yields the null default, which fails the string test below; absent and wrongly
    // typed members therefore take the same exit.
    const Json::Value member = root.get(key, Json::Value());
    if (!member.isString())
        return false;
    value = QString::fromStdString(member.asString());
    return true;
}

} // namespace

// --- Invitation results and member lists ---

void MUParlix::checkRoomOwner(const MucRoomData &room, const QStringList &memberJids)
{
    // Both callers pass their list before taking the user's own jid out of it, so a user who owns
    // the room and is listed ends the check here.
    const QString owner = room.getOwnerJid();
    if (memberJids.contains(owner))
        return;
    if (!queryJidFlag4337Event(owner) && !m_members.contains(owner))
        sendRoomInviteEvent4158(owner);
}

// Works in the order count, owner, member list, member records, rows. Only invitees with the
// in-room code count; with none of them the room stays untouched.
void MUParlix::notifyInviteMembersResultReceived(const QString &roomJid, const QString &roomName,
                                                 const QMap<QString, MucMemberInfo> &mapSuccessFrd,
                                                 bool isInnerMuc)
{
    LOG_DEBUG << "enter MUParlix::notifyInviteMembersResultReceived-------roomJid:" << roomJid << "-------" << "\n";
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd()) {
        LOG_ERROR << "enter MUParlix::notifyInviteMembersResultReceived：!isExistedRoom(roomjid)-------roomJid:"
                  << roomJid << "-------" << "\n";
        return;
    }
    QMap<QString, MucMemberInfo> accepted;
    for (auto entry = mapSuccessFrd.constBegin(); entry != mapSuccessFrd.constEnd(); ++entry) {
        if (entry->getCode() == kMemberCodeInRoom)
            accepted.insert(entry.key(), entry.value());
    }
    if (accepted.isEmpty()) {
        LOG_DEBUG << "enter MUParlix::notifyInviteMembersResultReceived-------mapSuccessFrd.size()=0" << "\n";
        return;
    }
    QStringList newJids = accepted.keys();

    // A copy is changed and stored as a whole, because storeRoom also has to hand the new record
    // to the host context.
    MucRoomData room = it.value();
    // The count is kept as text: "12" with three accepted invitees becomes "15". A text that is no
    // number counts as 0, giving "3".
    room.setMemberCount(QString::number(memberCountOf(room) + newJids.size()));
    room.setRoomName(roomName);
    room.setIsInnerMuc(isInnerMuc);
    storeRoom(roomJid, room);
    sendRoomMemberListChangedEvent(roomJid, room.getMemberCount());

    checkRoomOwner(room, newJids);

    const QStringList oldJids = m_memberJids.value(roomJid);
    // The member list leaves the user out although the count above includes every accepted jid, so
    // the two need not agree in size.
    newJids.removeOne(CommonFun::getMyJid());
    // Builds the union without duplicates, invitees first: old [a, b] and new [b, c] give [b, c,
    // a].
    QStringList memberJids = newJids;
    for (const QString &jid : oldJids) {
        if (!memberJids.contains(jid))
            memberJids.append(jid);
    }
    m_memberJids.insert(roomJid, memberJids);

    // The members to fetch and save. Once the room's member list has been applied, those held
    // before are dropped: with old [a, b] and new [b, c] only c remains. Before that, the whole
    // union goes through, so members known only from earlier get a record and a row too.
    QStringList remaining = memberJids;
    if (m_GetMembersed.value(roomJid)) {
        for (const QString &jid : oldJids)
            remaining.removeAll(jid);
    }

    QList<MucMemberData> added;
    for (const QString &jid : remaining) {
        // A jid that comes only from the old list has no entry in accepted and gets a
        // default-constructed info here.
        const MucMemberInfo info = accepted.value(jid);
        updateMemberInfo(jid, info);
        // Fetched for every jid, not just the announced ones, because the call also caches a
        // record for a member not known yet.
        const MucMemberData member = getRoomMember(roomJid, jid);
        if (info.getCode() == kMemberCodeInRoom)
            added.append(member);
    }
    if (!added.isEmpty())
        postRoomMembersLoadedEvent(true, roomJid, added);
    // Only queues the rows; they are written together when the save timer fires.
    queueMembersForSave(roomJid, remaining);
    LOG_DEBUG << "exist MUParlix::notifyInviteMembersResultReceived-------roomJid:" << roomJid << "-------" << "\n";
}

// Replaces what is held about the room's members with the server's list. Signatures are settled
// before any member record is fetched, because getRoomMember puts the signature held for the room
// into the record that the events below carry.
void MUParlix::notifyMembersResultReceived(const QString &roomJid, const QMap<QString, MucMemberInfo> &infoMap,
                                           const QMap<QString, QString> &signatures)
{
    LOG_DEBUG << "enter MUParlix::notifyMembersResultReceived-------roomJid:" << roomJid << "\n";
    // Set before the checks below, so an empty list or one for a room not held also marks the
    // member list as applied. Invitation results and joins decide by this flag whether they work
    // incrementally.
    m_GetMembersed.insert(roomJid, true);
    if (infoMap.isEmpty()) {
        LOG_ERROR << "exit MUParlix::notifyMembersResultReceived:!infoMap.size() == 0,roomjid:" << roomJid << "\n";
        return;
    }
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd()) {
        LOG_ERROR << "exit MUParlix::notifyMembersResultReceived:!isExistedRoom(roomjid:" << roomJid << "\n";
        return;
    }

    QStringList listed = infoMap.keys();
    MucRoomData room = it.value();
    // Counted while the user's own jid is still in the list: the user and four others give "5",
    // while the member list stored further down holds four jids.
    room.setMemberCount(QString::number(listed.size()));
    storeRoom(roomJid, room);
    sendRoomMemberListChangedEvent(roomJid, room.getMemberCount());

    // Signatures: those the list gives, then the listed members without one
    // lose the signature they had.
    QMap<QString, QString> changed;
    // Starts with everyone listed and loses each jid that has a signature entry. Held {a: "x", b:
    // "y"}, listed a, b, c and received {a: "x", c: "z"}: a is unchanged, c is recorded as "z",
    // and b is left over and recorded as empty, so changed ends as {b: "", c: "z"}.
    QStringList unsigned_ = listed;
    if (!signatures.isEmpty()) {
        QMap<QString, QString> entry = m_signatures.value(roomJid);
        for (auto sig = signatures.constBegin(); sig != signatures.constEnd(); ++sig) {
            if (!entry.contains(sig.key()))
                entry.insert(sig.key(), QString());
            // A member without a held signature compares as empty, so receiving an empty one for
            // such a member is not reported as a change.
            if (entry.value(sig.key()) != sig.value()) {
                entry.insert(sig.key(), sig.value());
                changed.insert(sig.key(), sig.value());
            }
            unsigned_.removeOne(sig.key());
        }
        m_signatures.insert(roomJid, entry);
    }
    if (!unsigned_.isEmpty()) {
        QMap<QString, QString> entry = m_signatures.value(roomJid);
        for (const QString &jid : unsigned_) {
            // Only a signature that was really there is cleared, which keeps members who never had
            // one out of changed.
            if (!entry.value(jid).isEmpty()) {
                entry.insert(jid, QString());
                changed.insert(jid, QString());
            }
        }
        m_signatures.insert(roomJid, entry);
    }

    checkRoomOwner(room, listed);

    // Taken before the held list is replaced; the comparison for members who are gone needs the
    // former one.
    const QStringList oldJids = m_memberJids.value(roomJid);
    listed.removeOne(CommonFun::getMyJid());
    // A list naming nobody but the user is empty by now; the held jids and the stored rows are
    // then left as they are.
    if (!listed.isEmpty()) {
        m_memberJids.insert(roomJid, listed);
        syncStoredMembers(roomJid, listed);
    }
    for (const QString &jid : oldJids) {
        if (!listed.contains(jid))
            postRoomMemberUpdatedEvent(false, roomJid, getRoomMember(roomJid, jid));
    }

    QList<MucMemberData> members;
    for (const QString &jid : listed) {
        // Must come before getRoomMember: that call caches an unknown member from the contact data
        // alone, and updateMemberInfo skips cached members, so in the reverse order the name,
        // photo and account number from the list would be lost.
        updateMemberInfo(jid, infoMap.value(jid));
        // Fetching the record also keeps it in the member map.
        members.append(getRoomMember(roomJid, jid));
    }
    if (!members.isEmpty())
        postRoomMembersLoadedEvent(true, roomJid, members);

    // Listeners and the database get just the differences; an empty value in changed stands for a
    // signature that was removed.
    postRoomMembersResultEvent(roomJid, changed);
    DBMuc::saveMucSignatureList(roomJid, changed);
    LOG_DEBUG << "exit MUParlix::notifyMembersResultReceived-------roomJid:" << roomJid << "\n";
}

void MUParlix::updateMemberInfo(const QString &memberJid, const MucMemberInfo &info)
{
    // Also stops the default-constructed info that a caller's map lookup returns for a jid without
    // an entry.
    if (info.getJid() != memberJid)
        return;
    // A cached record is left as it is; list data fills in new members only.
    if (!m_members.contains(memberJid)) {
        MucMemberData member = memberFromContact(memberJid, queryFriendData(memberJid));
        // Name, photo and account number are taken together or not at all: without a name the
        // record keeps what the contact data gave.
        if (!info.getName().isEmpty()) {
            member.memberName = info.getName();
            member.setHeadImage(info.getPhoto());
            member.accountno = info.getAccountNo();
        }
        m_members.insert(memberJid, member);
        queueMemberUpdate(member);
    }
    // Runs for members cached earlier as well, and uses the name from the cache rather than the
    // one in info.
    if (isRoomOwner(memberJid))
        postRoomMemberChangedEvent(memberJid, m_members.value(memberJid).getDisplayName());
}

// Compares the stored rows with the list. Stored [me, a, b] against listed [b, c]: c is queued, a
// is reported and deleted, b and the user's own row stay. Deletions are issued at once, while
// additions wait for the save timer.
void MUParlix::syncStoredMembers(const QString &roomJid, const QStringList &memberJids)
{
    bool read = false;
    // The flag tells a failed read from a room without rows; taken as empty, a failure would queue
    // every listed member again.
    const QStringList stored = DBMuc::getMucMemberJids(roomJid, &read);
    if (!read) {
        // Which members are stored is not known: none is added or removed.
        LOG_ERROR << "MUParlix::syncStoredMembers(),ERROR,读取群成员失败,未同步.roomJid=" << roomJid << "\n";
        return;
    }
    for (const QString &jid : memberJids) {
        if (!stored.contains(jid))
            queueMembersForSave(roomJid, {jid});
    }
    // The caller has removed the user from memberJids, so without this exception the user's own
    // row would be deleted as no longer listed.
    const QString myJid = CommonFun::getMyJid();
    for (const QString &jid : stored) {
        // The user's own row is kept; other members are compared as whole jids.
        if (memberJids.contains(jid) || jid == myJid)
            continue;
        postRoomMemberUpdatedEvent(false, roomJid, getRoomMember(roomJid, jid));
        DBMuc::deleteMucMember(roomJid, jid);
    }
}

// Unpacks two layers of JSON: the outer "content" is a string that has to be parsed again for the
// subject and the text. Whatever cannot be read stays empty, and the empty value still replaces
// the former notice in the record and the database.
void MUParlix::setRoomNotice(const QString &roomJid, const QString &noticeText)
{
    const auto it = m_rooms.constFind(roomJid);
    if (it == m_rooms.constEnd())
        return;
    QString subject;
    QString content;
    QString inner;
    if (stringMember(noticeText, "content", inner)) {
        stringMember(inner, "subject", subject);
        stringMember(inner, "content", content);
    }
    MucRoomData room = it.value();
    room.setNoticeSubject(subject);
    room.setNoticeContent(content);
    storeRoom(roomJid, room);
    // Listeners receive the raw notice text, not the two parts extracted above.
    postRoomNoticeContentEvent(roomJid, noticeText);
    DBMuc::updateMucNotice(roomJid, subject, content);
}

// --- Joins, departures, removals and dissolution ---

void MUParlix::notifyRoomFriendAdd(const QString &roomJid, const QString &frdJid, const QStringList &jids,
                                   const QString &inviterJid, const QString &inviterNick)
{
    Q_UNUSED(jids)
    Q_UNUSED(inviterJid)
    Q_UNUSED(inviterNick)
    LOG_DEBUG << "enter MUParlix::notifyRoomFriendAdd-------roomJid:" << roomJid << "--frdjid:" << frdJid << "-----"
              << "\n";
    if (frdJid == CommonFun::getMyJid()) {
        LOG_DEBUG << "exit MUParlix::notifyRoomFriendAdd(),自己加入，不进行处理." << "\n";
        return;
    }
    // Queued before the room is looked at, so the row is also written for a room that is not held
    // or whose member list is still to come.
    queueMembersForSave(roomJid, {frdJid});
    const auto it = m_rooms.constFind(roomJid);
    // Until the member list has been applied, count and list stay alone;
    // notifyMembersResultReceived later sets both from the full list.
    if (it != m_rooms.constEnd() && m_GetMembersed.value(roomJid)) {
        LOG_DEBUG << "enter MUParlix::isExistedRoom(roomJid) && m_GetMembersed.value(roomJid)------roomJid:" << roomJid
                  << "--frdjid:" << frdJid << "-----" << "\n";
        // Keeps a repeated join notice from counting the member twice. A first one turns "8" into
        // "9".
        if (!isExistRoomFriend(roomJid, frdJid)) {
            LOG_DEBUG << "enter MUParlix::!isExistRoomFriend(roomJid, frdjid)-------roomJid:" << roomJid
                      << "--frdjid:" << frdJid << "-----" << "\n";
            MucRoomData room = it.value();
            room.setMemberCount(QString::number(memberCountOf(room) + 1));
            storeRoom(roomJid, room);
            sendRoomMemberListChangedEvent(roomJid, room.getMemberCount());
            // The index operator creates an empty list first when the room has none yet.
            m_memberJids[roomJid].append(frdJid);
            postRoomMemberUpdatedEvent(true, roomJid, getRoomMember(roomJid, frdJid));
        }
    }
    LOG_DEBUG << "exist MUParlix::notifyRoomFriendAdd-------roomJid:" << roomJid << "--frdjid:" << frdJid << "-----"
              << "\n";
}

void MUParlix::notifyRoomFriendLeaved(const QString &roomJid, const QString &frdJid)
{
    LOG_DEBUG << "enter MUParlix::notifyRoomFriendLeaved-------roomJid:" << roomJid << "---frdJid:" << frdJid
              << "----" << "\n";
    if (m_rooms.contains(roomJid)) {
        if (frdJid == CommonFun::getMyJid())
            clearRoom(roomJid);
        else
            updateRoom(roomJid, frdJid);
        // Looked up only after clearRoom or updateRoom has run, so no iterator is held across
        // those calls. An entry that loses its last signature is erased, leaving no empty map
        // behind.
        const auto entry = m_signatures.find(roomJid);
        if (entry != m_signatures.end() && entry->contains(frdJid)) {
            entry->remove(frdJid);
            if (entry->isEmpty())
                m_signatures.erase(entry);
        }
    } else if (frdJid == CommonFun::getMyJid()) {
        // Not held (yet): a room list being handled, whose entry for the
        // room has not had its turn, leaves the room out.
        markPresence(roomJid);
    }
    LOG_DEBUG << "exit MUParlix::notifyRoomFriendLeaved-------roomJid:" << roomJid << "---frdJid:" << frdJid
              << "----" << "\n";
}

void MUParlix::notifyRoomMemberIsKicked(const QString &roomJid, const QString &frdJid, const QString &operatorJid,
                                        const QString &operatorNick)
{
    LOG_DEBUG << "enter notifyRoomMemberIsKicked(),roomJid:" << roomJid << ",frdjid:" << frdJid << "-----" << "\n";
    const bool me = frdJid == CommonFun::getMyJid();
    const bool held = m_rooms.contains(roomJid);
    // Removal of another member from a room that is not held matches none of the branches and
    // changes nothing.
    if (held && !me) {
        updateRoom(roomJid, frdJid);
    } else if (me && (held || m_departedRecords.contains(roomJid))) {
        // Read before clearRoom, since the notice needs the name afterwards. For a room no longer
        // held it comes from the record kept at departure, so the user is still told about the
        // removal.
        const QString roomName = held ? m_rooms.value(roomJid).getRoomName()
                                      : m_departedRecords.value(roomJid).getRoomName();
        clearRoom(roomJid);
        const QString remover = getMemberDisplayName(operatorJid, operatorNick, roomJid);
        postRoomNoticeEvent(ClientTexts::tr("removeFromMuc"),
                            ClientTexts::tr("youhas") + remover + ClientTexts::tr("removeFromMuc") + quotedRoomName(roomName), ClientTexts::tr("sure"),
                            ClientTexts::tr("showhistory"), roomJid);
    } else if (me) {
        markPresence(roomJid); // as for a departure from a room not held
    }
    LOG_DEBUG << "exit notifyRoomMemberIsKicked(),roomJid:" << roomJid << ",frdjid:" << frdJid << "-----" << "\n";
}

void MUParlix::notifyRoomDestroy(const QString &roomJid)
{
    LOG_DEBUG << "enter notifyRoomDestroy-------roomJid:" << roomJid << "-----" << "\n";
    const bool held = m_rooms.contains(roomJid);
    if (held || m_departedRecords.contains(roomJid)) {
        // Copied from the held or the departed record before clearRoom runs. With neither, no
        // notice is posted, as there is no room name to show.
        const MucRoomData room = held ? m_rooms.value(roomJid) : m_departedRecords.value(roomJid);
        // The automatic-release text is fixed and names no room; the other text quotes the room's
        // name.
        const QString text = room.getIsAutoRelease()
                                 ? kAutoReleaseText
                                 : ClientTexts::tr("muc") + quotedRoomName(room.getRoomName()) + ClientTexts::tr("hasdismiss");
        postRoomNoticeEvent(ClientTexts::tr("dismissmuc"), text, ClientTexts::tr("sure"), ClientTexts::tr("showhistory"), roomJid);
    }
    // Called even when the room is unknown: each clearRoom advances the room's presence mark, by
    // which a room list being handled notices that the room went meanwhile.
    clearRoom(roomJid);
    LOG_DEBUG << "exit notifyRoomDestroy-------roomJid:" << roomJid << "-----" << "\n";
}
