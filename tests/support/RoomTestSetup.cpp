/*
 * Builds the surroundings a group-chat manager needs and reads back what it sent. The constructor
 * opens the store, publishes the settings, installs the receiver and only then takes or makes the
 * manager; the destructor takes this down with the manager going first. Tests act through the
 * manager or deliver(), and the results gather in the receiver's event list, which the query
 * methods filter. Settings, receiver and manager instance are process-wide, so two setups alive at
 * once would replace each other's.
 */
#include "tests/support/RoomTestSetup.h"

#include "tests/support/EndpointEvents.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/SaveWorker.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "core/FriendData.h"
#include "store/DBManager.h"

#include <QCoreApplication>

RoomTestSetup::RoomTestSetup(std::unique_ptr<MUParlix> manager)
{
    // A failed store does not stop the construction; a test has to ask isValid() before it relies
    // on the databases.
    m_valid = m_store.isValid() && m_store.open();
    m_settings.userConfigPath = m_store.accountFolder() + QStringLiteral("/newConfig.ini");
    CommonFun::setUserSettings(&m_settings);
    m_receiver.install();
    m_receiver.layouts = {
        {4248, QStringLiteral("&MessageData")},
        {4433, QStringLiteral("&MucRoomData bool")},
        {4434, QStringLiteral("text")},
        {4443, QStringLiteral("text")},
        {4455, QStringLiteral("text bool")},
        {4456, QStringLiteral("text text")},
        {4516, QStringLiteral("text")},
        {4594, QStringLiteral("text text")},
        {4617, QStringLiteral("bool text &MucMemberList &same")},
        {4636, QStringLiteral("&MucMemberList &same")},
        {4672, QStringLiteral("text int")},
    };
    m_manager = manager ? std::move(manager) : std::make_unique<MUParlix>();
}

void RoomTestSetup::addRoom(const MucRoomData &room)
{
    // clearEvents() empties the whole record, so events from before this call are lost as well and
    // must be checked first.
    m_manager->addRoom(room.getRoomJid(), room, true);
    settle();
    clearEvents();
}

void RoomTestSetup::replaceManager(std::unique_ptr<MUParlix> manager)
{
    // Events still queued are delivered while the old manager exists. The process-wide pointer
    // moves next, because the assignment below destroys the old manager.
    settle();
    MUParlix::setInstance(manager.get());
    m_manager = std::move(manager);
}

RoomTestSetup::~RoomTestSetup()
{
    // The manager goes while store, settings and receiver are still alive. The settings pointer is
    // cleared last, since m_settings dies with this object.
    settle();
    m_manager.reset();
    CommonFun::setUserSettings(nullptr);
}

void RoomTestSetup::acceptPushedRoomMessages()
{
    MUParlix::setInstance(m_manager.get());
    ChatDataMgr::setInstance(nullptr);
    m_receiver.layouts.insert(4438, QStringLiteral("text"));
    m_receiver.layouts.insert(4614, QStringLiteral("text"));
    // Observers and layouts do not answer; without this writer the query would come back with its
    // payload unchanged.
    m_receiver.answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
}

QString RoomTestSetup::ownJid() const
{
    return CommonFun::getMyJid();
}

void RoomTestSetup::settle()
{
    // The save worker's hand-overs can post further events, so the queue is emptied on both sides
    // of settling it.
    QCoreApplication::sendPostedEvents();
    // Then the hand-overs held back for the rows stored meanwhile, and what they posted.
    SaveWorker::settle();
    QCoreApplication::sendPostedEvents();
}

QStringList RoomTestSetup::payloads(int msgId) const
{
    QStringList texts;
    for (const RecordedEvent &event : m_receiver.events) {
        if (event.msgId == msgId)
            texts << event.payload;
    }
    return texts;
}

QList<int> RoomTestSetup::msgIds() const
{
    QList<int> ids;
    for (const RecordedEvent &event : m_receiver.events)
        ids << event.msgId;
    return ids;
}

void RoomTestSetup::addContact(const FriendData &contact)
{
    // The map is edited as a copy and put back whole; a contact with the same JID is replaced.
    QMap<QString, FriendData> contacts = CommonFun::getUserInfoMap();
    contacts.insert(contact.getJid(), contact);
    CommonFun::setUserInfoMap(contacts);
}

MucRoomData RoomTestSetup::room(const QString &jid, const QString &ownerJid, const QString &memberCount, int classify)
{
    MucRoomData room;
    room.setRoomJid(jid);
    room.setRoomName(QStringLiteral("name of ") + jid);
    room.setOwnerJid(ownerJid);
    room.setMemberCount(memberCount);
    room.setClassify(classify);
    return room;
}

MucMemberData RoomTestSetup::member(const QString &jid, const QString &name, const QString &signature)
{
    MucMemberData member(jid);
    member.setMemberName(name);
    member.setMucSignature(signature);
    return member;
}

QString RoomTestSetup::quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QList<int> RoomTestSetup::ids() const
{
    QList<int> result;
    QString previous;
    for (const RecordedEvent &event : m_receiver.events) {
        const QString key = QString::number(event.msgId) + event.payload;
        // Only neighbours are compared: events A, A, B, A give A, B, A. Two separate events in a
        // row with the same id and payload therefore count as one too.
        if (key != previous)
            result << event.msgId;
        previous = key;
    }
    return result;
}

QStringList RoomTestSetup::once(int msgId) const
{
    QStringList result;
    QString previous;
    for (const RecordedEvent &event : m_receiver.events) {
        const QString key = QString::number(event.msgId) + event.payload;
        if (event.msgId == msgId && key != previous)
            result << event.payload;
        // Events of other ids also move previous on, so the same payload before and after a
        // different event is listed twice.
        previous = key;
    }
    return result;
}

void RoomTestSetup::deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    EndpointEvents::deliver(msgId, write);
    settle();
}

MucRoomData RoomTestSetup::liveRoom(const QString &jid, const QString &name)
{
    MucRoomData record = room(jid);
    record.roomFlag1 = true; // alive
    record.isExist = true;   // joined
    // Without a name the record keeps the one room() made, "name of " and the JID.
    if (!name.isEmpty())
        record.setRoomName(name);
    return record;
}

MessageData RoomTestSetup::pushedRoomMessage(const QString &id, const QString &roomJid, const QString &sequence)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = 3;
    m.bodyKind = 1;
    m.body = QStringLiteral("hello ") + id;
    m.roomJid = roomJid;
    // In a room message the peer is the room itself and the sender stands in fromJid, unlike a
    // one-to-one message, where both are the same person.
    m.peerJid = roomJid;
    m.fromJid = RoomIds::kCarol;
    m.sessionId = CommonFun::getSessionId(roomJid);
    m.sequenceId = sequence;
    m.time = QStringLiteral("2024-05-06 07:08:09");
    return m;
}

int RoomTestSetup::storedRoomRows(const QString &roomJid)
{
    // The key is the user's own JID directly followed by the room's, so only rows of the current
    // account are counted.
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT COUNT(*) FROM msgrecord WHERE message_flag='G' AND unique_jid=?"),
                             {CommonFun::getMyJid() + roomJid})
        .toInt();
}
