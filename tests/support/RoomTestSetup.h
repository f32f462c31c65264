#ifndef PARLIX_TESTS_ROOMTESTSETUP_H
#define PARLIX_TESTS_ROOMTESTSETUP_H

#include "chat/MUParlix.h"
#include "common/UserSettings.h"
#include "core/MessageData.h"
#include "core/MucRoomData.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BaseEvent;
class FriendData;
class QDataStream;

// Rooms and members the group-chat tests use.
namespace RoomIds {
inline const QString kRoomA = QStringLiteral("room-a@c.im.example.invalid");
inline const QString kRoomB = QStringLiteral("room-b@c.im.example.invalid");
inline const QString kBob = QStringLiteral("bob@im.example.invalid");
inline const QString kCarol = QStringLiteral("carol@im.example.invalid");
} // namespace RoomIds

// What the group-chat tests run on: a store with both databases open
// (TestStore, account "alice"), user settings whose settings file lies in
// the account folder, and a RecordingReceiver installed as the endpoint's
// receiver that shows the payloads of the group-chat events, and a
// group-chat manager of its own (the given one, else a plain MUParlix) built
// once the settings are in place.
class RoomTestSetup
{
public:
    explicit RoomTestSetup(std::unique_ptr<MUParlix> manager = nullptr);
    ~RoomTestSetup();

    MUParlix &manager() { return *m_manager; }
    // Puts a new manager in place of the current one, as the next start of
    // the client builds it (it reads the settings file as it is now), and
    // makes it the process-wide one.
    void replaceManager(std::unique_ptr<MUParlix> manager);
    // Adds the room silently to the manager and forgets the events it raised.
    void addRoom(const MucRoomData &room);

    bool isValid() const { return m_valid; }
    TestStore &store() { return m_store; }
    RecordingReceiver &receiver() { return m_receiver; }
    QString settingsFile() const { return m_settings.userConfigPath; }
    QString ownJid() const;

    // Makes the manager the process-wide one behind a plain conversation
    // manager, shows the room requests (4438, 4614) and answers the state
    // query 4161 true, so that pushed group messages reach the manager.
    void acceptPushedRoomMessages();

    // Delivers every event posted so far.
    static void settle();
    // Payload texts of the recorded events of msgId, in order.
    QStringList payloads(int msgId) const;
    // Message ids of the recorded events, in order.
    QList<int> msgIds() const;
    void clearEvents() { m_receiver.events.clear(); }
    // The recorded ids and payloads, with the copies of one event to its
    // several receivers counted once.
    QList<int> ids() const;
    QStringList once(int msgId) const;

    // Delivers one event to the plug-in's endpoint as the host does, then
    // every posted event; write fills the payload and may hand records to
    // the event.
    static void deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write);
    // A room record as the server side sends it for a room the user is in.
    static MucRoomData liveRoom(const QString &jid, const QString &name = QString());

    // Puts the contact into the context's contact map.
    static void addContact(const FriendData &contact);
    // A member row as the store keeps it: name and room signature.
    static MucMemberData member(const QString &jid, const QString &name, const QString &signature);
    // The text in double quotes, as payload texts show it.
    static QString quoted(const QString &text);
    static MucRoomData room(const QString &jid, const QString &ownerJid = QString(),
                            const QString &memberCount = QString(), int classify = 0);
    // A plain text of carol's in the room, as a pushed message carries it.
    static MessageData pushedRoomMessage(const QString &id, const QString &roomJid,
                                         const QString &sequence = QStringLiteral("3"));
    // The stored group-message rows of the room.
    static int storedRoomRows(const QString &roomJid);

private:
    TestStore m_store;
    UserSettings m_settings;
    RecordingReceiver m_receiver;
    bool m_valid = false;
    std::unique_ptr<MUParlix> m_manager;
};

#endif
