#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "store/DBMuc.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/SoundCountingRooms.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

using namespace PeerIds;
using namespace RoomIds;

// Group messages of a room the plug-in does not know yet, pushed through the
// endpoint, wait for the room; whichever of the server's room list (4447) or
// the room's information (4415) makes the room live first hands them on,
// once, in arrival order, with one sound, and the other one later hands
// nothing on again. Checked on the store files after closing and reopening.
class TestHeldRoomRelease : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstLiveEventReleasesOnce_data();
    void firstLiveEventReleasesOnce();
    void departedRoomHandsNothingOn_data();
    void departedRoomHandsNothingOn();

private:
    QStringList handedOn() const;
    void makeLive(int msgId, const MucRoomData &room);

    std::unique_ptr<RoomTestSetup> m_setup;
    int m_sounds = 0;
};

namespace {

QString shown(const QString &id)
{
    return QStringLiteral("[MessageData{msgId=\"%1\"}]").arg(id);
}

} // namespace

void TestHeldRoomRelease::init()
{
    m_sounds = 0;
    m_setup = std::make_unique<RoomTestSetup>(std::make_unique<SoundCountingRooms>(m_sounds));
    QVERIFY(m_setup->isValid());
    m_setup->acceptPushedRoomMessages();
}

void TestHeldRoomRelease::cleanup()
{
    MUParlix::setInstance(nullptr);
    m_setup.reset();
}

QStringList TestHeldRoomRelease::handedOn() const
{
    QStringList shownIds;
    for (const RecordedEvent &event : m_setup->receiver().events) {
        if (event.msgId == 4248 && event.receiverId == kFE98)
            shownIds << event.payload;
    }
    return shownIds;
}

void TestHeldRoomRelease::makeLive(int msgId, const MucRoomData &room)
{
    if (msgId == 4447) {
        RoomTestSetup::deliver(4447, [&](BaseEvent &event, QDataStream &out) {
            out << event.ownCopy(QList<MucRoomData>{room});
        });
    } else {
        RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(room); });
    }
}

void TestHeldRoomRelease::firstLiveEventReleasesOnce_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::newRow("room list, then information") << 4447 << 4415;
    QTest::newRow("information, then room list") << 4415 << 4447;
    QTest::newRow("information twice") << 4415 << 4415;
    QTest::newRow("room list twice") << 4447 << 4447;
}

void TestHeldRoomRelease::firstLiveEventReleasesOnce()
{
    QFETCH(int, first);
    QFETCH(int, second);
    for (const char *id : {"m1", "m2", "m3"})
        PushedMessages::send(RoomTestSetup::pushedRoomMessage(QString::fromLatin1(id), kRoomB, QString::fromLatin1(id).mid(1)));
    RoomTestSetup::settle();
    QVERIFY(handedOn().isEmpty());
    QCOMPARE(m_setup->payloads(4438), QStringList{"[" + RoomTestSetup::quoted(kRoomB) + "]"});
    QCOMPARE(m_sounds, 0);

    const MucRoomData live = RoomTestSetup::liveRoom(kRoomB, QStringLiteral("real name"));
    makeLive(first, live);
    QCOMPARE(handedOn(), (QStringList{shown("m1"), shown("m2"), shown("m3")}));
    QCOMPARE(m_sounds, 1);
    QVERIFY(m_setup->manager().isExistedRoom(kRoomB));

    // Later messages go straight on, behind the released ones.
    PushedMessages::send(RoomTestSetup::pushedRoomMessage(QStringLiteral("m4"), kRoomB, QStringLiteral("4")));
    QCOMPARE(handedOn().size(), 4);
    QCOMPARE(handedOn().last(), shown("m4"));

    // The second event changes the room, never hands the messages on again.
    makeLive(second, live);
    QCOMPARE(handedOn(), (QStringList{shown("m1"), shown("m2"), shown("m3"), shown("m4")}));
    QCOMPARE(m_sounds, 1);
    QCOMPARE(m_setup->payloads(4438).size(), 1);

    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(DBMuc::getMucRoom(kRoomB).getRoomName(), QStringLiteral("real name"));
    QCOMPARE(RoomTestSetup::storedRoomRows(kRoomB), 4);
}

void TestHeldRoomRelease::departedRoomHandsNothingOn_data()
{
    QTest::addColumn<int>("msgId");
    QTest::addColumn<bool>("alive");
    QTest::newRow("information: dissolved") << 4415 << false;
    QTest::newRow("information: left") << 4415 << true;
    QTest::newRow("room list: dissolved") << 4447 << false;
    QTest::newRow("room list: left") << 4447 << true;
}

// A room that turns out to be dissolved or left never shows its held
// messages; they stay stored.
void TestHeldRoomRelease::departedRoomHandsNothingOn()
{
    QFETCH(int, msgId);
    QFETCH(bool, alive);
    for (const char *id : {"m1", "m2"})
        PushedMessages::send(RoomTestSetup::pushedRoomMessage(QString::fromLatin1(id), kRoomB, QString::fromLatin1(id).mid(1)));
    RoomTestSetup::settle();

    MucRoomData gone = RoomTestSetup::liveRoom(kRoomB, QStringLiteral("gone"));
    gone.roomFlag1 = alive;
    gone.isExist = false;
    makeLive(msgId, gone);

    QVERIFY(handedOn().isEmpty());
    QCOMPARE(m_sounds, 0);
    QVERIFY(!m_setup->manager().isExistedRoom(kRoomB));
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(RoomTestSetup::storedRoomRows(kRoomB), 2);
}

QTEST_MAIN(TestHeldRoomRelease)
#include "tst_heldroomrelease.moc"
