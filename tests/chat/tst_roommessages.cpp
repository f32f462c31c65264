#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "store/DBMuc.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RoomTestSetup.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

using namespace PeerIds;

// Group messages pushed through the endpoint: a known room's message reaches
// the chat window at once; those of a room not known yet are held, the room
// is asked for once, and all are shown in arrival order when it is added.
class TestRoomMessages : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void knownRoomHandedOn();
    void unknownRoomHeldInArrivalOrder();
    void offlineMessageAsksNothing();
    void arrivalsDuringReleaseKeepOrder();

private:
    QStringList handedOn() const;

    std::unique_ptr<RoomTestSetup> m_setup;
};

namespace {

const QString kRoomA = QStringLiteral("room-a@c.im.example.invalid");
const QString kRoomB = QStringLiteral("room-b@c.im.example.invalid");

class QuietRooms : public MUParlix
{
protected:
    void playNewMessageSound() override {}
};

MessageData roomMessage(const QString &id, const QString &roomJid)
{
    return RoomTestSetup::pushedRoomMessage(id, roomJid);
}

int storedRows(const QString &roomJid)
{
    return RoomTestSetup::storedRoomRows(roomJid);
}

} // namespace

void TestRoomMessages::init()
{
    m_setup = std::make_unique<RoomTestSetup>(std::make_unique<QuietRooms>());
    QVERIFY(m_setup->isValid());
    m_setup->acceptPushedRoomMessages();
}

void TestRoomMessages::cleanup()
{
    MUParlix::setInstance(nullptr);
    m_setup.reset();
}

QStringList TestRoomMessages::handedOn() const
{
    QStringList ids;
    for (const RecordedEvent &event : m_setup->receiver().events) {
        if (event.msgId == 4248)
            ids << event.receiverId.left(9) + event.payload;
    }
    return ids;
}

QString shown(const QString &id)
{
    return kFE98.left(9) + QStringLiteral("[MessageData{msgId=\"%1\"}]").arg(id);
}

void TestRoomMessages::knownRoomHandedOn()
{
    m_setup->addRoom(RoomTestSetup::room(kRoomA));
    PushedMessages::send(roomMessage("a1", kRoomA));
    QCOMPARE(handedOn(), QStringList{shown("a1")});
    QVERIFY(m_setup->payloads(4438).isEmpty());
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(storedRows(kRoomA), 1);
}

void TestRoomMessages::unknownRoomHeldInArrivalOrder()
{
    for (const char *id : {"b1", "b2", "b3"})
        PushedMessages::send(roomMessage(id, kRoomB));
    RoomTestSetup::settle();
    // Stored at once, shown once the room is known; the room asked for once.
    QVERIFY(handedOn().isEmpty());
    QCOMPARE(storedRows(kRoomB), 3);
    QCOMPARE(m_setup->payloads(4438), QStringList{"[" + RoomTestSetup::quoted(kRoomB) + "]"});
    QCOMPARE(m_setup->payloads(4614),
             QStringList{"[" + RoomTestSetup::quoted(CommonFun::getSessionId(kRoomB)) + "]"});

    // The room arrives with the stored room list.
    QVERIFY(DBMuc::saveMucRoom(CommonFun::getMyJid(), RoomTestSetup::room(kRoomB)));
    BaseEvent load(4209, QByteArray(), QString(), k5EE3, QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &load);
    QCOMPARE(handedOn(), (QStringList{shown("b1"), shown("b2"), shown("b3")}));

    PushedMessages::send(roomMessage("b4", kRoomB));
    QCOMPARE(handedOn().last(), shown("b4"));
    QCOMPARE(m_setup->payloads(4438).size(), 1);
}

void TestRoomMessages::offlineMessageAsksNothing()
{
    MessageData offline = roomMessage("o1", kRoomB);
    offline.noAutoReply = true;
    PushedMessages::send(offline);
    RoomTestSetup::settle();
    QVERIFY(m_setup->payloads(4438).isEmpty());
    QVERIFY(m_setup->payloads(4614).isEmpty());
    QVERIFY(!m_setup->manager().isExistedRoom(kRoomB));
    // A live one after it asks for the room and waits behind it.
    PushedMessages::send(roomMessage("o2", kRoomB));
    QCOMPARE(m_setup->payloads(4438).size(), 1);
    m_setup->manager().addRoom(kRoomB, RoomTestSetup::room(kRoomB), true);
    QCOMPARE(handedOn(), (QStringList{shown("o1"), shown("o2")}));
}

// The release runs the event loop; a message of the room that arrives then
// is shown after the ones held before it.
void TestRoomMessages::arrivalsDuringReleaseKeepOrder()
{
    MUParlix &rooms = m_setup->manager();
    for (int i = 0; i < MUParlix::kReleaseBatch + 5; ++i)
        rooms.deliverRoomMessage(roomMessage(QStringLiteral("h%1").arg(i), kRoomB));
    bool pushedLate = false;
    m_setup->receiver().answers.insert(4248, [&](BaseEvent &) {
        if (pushedLate)
            return;
        pushedLate = true;
        rooms.deliverRoomMessage(roomMessage("late", kRoomB));
    });
    rooms.addRoom(kRoomB, RoomTestSetup::room(kRoomB), true);
    QStringList expected;
    for (int i = 0; i < MUParlix::kReleaseBatch + 5; ++i)
        expected << shown(QStringLiteral("h%1").arg(i));
    expected << shown("late");
    QCOMPARE(handedOn(), expected);
    // Nothing waits any more: the next one goes straight on.
    rooms.deliverRoomMessage(roomMessage("next", kRoomB));
    QCOMPARE(handedOn().last(), shown("next"));
}

QTEST_MAIN(TestRoomMessages)
#include "tst_roommessages.moc"
