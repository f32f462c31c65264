/*
 * Queries the group-chat manager for rooms and members and compares the returned records, and the
 * messages it posts, with expected values. init() builds a fresh RoomTestSetup for each test, and
 * m_manager points at the manager inside it. Tests that look at posted messages act first, then
 * call settle(), then read what was recorded. Member queries have two sources, the lists applied
 * in memory and the stored rows; where both are filled their contents differ, so the answer shows
 * which one was used.
 */
#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "store/DBMuc.h"
#include "tests/support/RoomTestSetup.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

// The group-chat manager's room state and its synchronous room queries.
class TestMuParlixRooms : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function and every data row, so the
    // rows of a test do not share a setup.
    void init();
    void cleanup();

    void roomsInJidOrder();
    void unknownRoomsGiveDefaultRecords();
    void placeholderIsHeldButNotHandedOn();
    void classifiedRooms_data();
    void classifiedRooms();
    void roomWithoutSettingAlerts();
    void memberJidLists();
    void roomOwners();
    void membersFromMemory();
    void membersFromStoreAskTheServer_data();
    void membersFromStoreAskTheServer();
    void resetForgetsAppliedMemberLists();
    void reloadWaitsForTheRoomList_data();
    void reloadWaitsForTheRoomList();

private:
    void addRooms(const QList<MucRoomData> &rooms);

    std::unique_ptr<RoomTestSetup> m_setup;
    MUParlix *m_manager = nullptr;
};

namespace {

const QString kRoomA = QStringLiteral("room-a@c.im.example.invalid");
const QString kRoomB = QStringLiteral("room-b@c.im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");


} // namespace

void TestMuParlixRooms::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    // A failed QVERIFY returns here, before m_manager is set, and Qt Test then skips the test
    // function.
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
}

void TestMuParlixRooms::cleanup()
{
    m_manager = nullptr;
    m_setup.reset();
}

void TestMuParlixRooms::addRooms(const QList<MucRoomData> &rooms)
{
    for (const MucRoomData &room : rooms)
        m_setup->addRoom(room);
}

void TestMuParlixRooms::roomsInJidOrder()
{
    // Room B goes in first, so the ascending order expected below cannot come from the order of
    // adding.
    addRooms({RoomTestSetup::room(kRoomB), RoomTestSetup::room(kRoomA)});

    QCOMPARE(m_manager->getRoomList(), (QStringList {kRoomA, kRoomB}));
    const QList<MucRoomData> rooms = m_manager->getRoomJids();
    QCOMPARE(rooms.size(), 2);
    QCOMPARE(rooms.at(0).getRoomJid(), kRoomA);
    QCOMPARE(rooms.at(1).getRoomJid(), kRoomB);
    QCOMPARE(m_manager->getRoom(kRoomB).getRoomName(), QStringLiteral("name of ") + kRoomB);
    QVERIFY(m_manager->isExistedRoom(kRoomA));
    QCOMPARE(CommonFun::getRoomMap().keys(), (QStringList {kRoomA, kRoomB}));
}

void TestMuParlixRooms::unknownRoomsGiveDefaultRecords()
{
    addRooms({RoomTestSetup::room(kRoomA)});

    // getRooms() answers by position: an unknown jid gets a default record instead of being left
    // out, so two jids give two records.
    const QList<MucRoomData> rooms = m_manager->getRooms({QStringLiteral("missing@c.x"), kRoomA});
    QCOMPARE(rooms.size(), 2);
    QVERIFY(rooms.at(0).getRoomJid().isEmpty());
    QCOMPARE(rooms.at(0).getRoomValue(), 1500);
    QCOMPARE(rooms.at(0).getVersion(), QStringLiteral("-1"));
    QCOMPARE(rooms.at(0).getHeadImage(), MucRoomData::defaultHeadImage());
    QCOMPARE(rooms.at(1).getRoomJid(), kRoomA);
    QVERIFY(!m_manager->isExistedRoom(QStringLiteral("missing@c.x")));
    QVERIFY(m_manager->getRoom(QStringLiteral("missing@c.x")).getRoomJid().isEmpty());
}

void TestMuParlixRooms::placeholderIsHeldButNotHandedOn()
{
    addRooms({RoomTestSetup::room(kRoomA)});

    m_manager->addRoomPlaceholder(kRoomB);
    m_manager->addRoomPlaceholder(kRoomA);
    RoomTestSetup::settle();

    QVERIFY(m_manager->isExistedRoom(kRoomB));
    // The room counts as held although its record has an empty jid, so getRoom() alone cannot tell
    // a placeholder from an unknown room.
    QVERIFY(m_manager->getRoom(kRoomB).getRoomJid().isEmpty());
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomJid(), kRoomA); // a held room stays as it is
    QCOMPARE(m_manager->getRoomList(), (QStringList {kRoomA, kRoomB}));
    QVERIFY(!CommonFun::getRoomMap().contains(kRoomB));
    QVERIFY(m_setup->receiver().events.isEmpty());
}

void TestMuParlixRooms::classifiedRooms_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("classify");
    QTest::addColumn<bool>("answer");
    QTest::newRow("not held") << false << 0 << false;
    QTest::newRow("normal") << true << 0 << false;
    QTest::newRow("frequently used") << true << 1 << true;
    QTest::newRow("starred") << true << 2 << true;
}

// getRoomInfo() answers yes or no from the room's classification: 0 gives false, 1 and 2 give
// true, and a room that is not held gives false.
void TestMuParlixRooms::classifiedRooms()
{
    QFETCH(bool, held);
    QFETCH(int, classify);
    QFETCH(bool, answer);
    if (held)
        addRooms({RoomTestSetup::room(kRoomA, QString(), QString(), classify)});
    QCOMPARE(m_manager->getRoomInfo(kRoomA), answer);
}

void TestMuParlixRooms::roomWithoutSettingAlerts()
{
    addRooms({RoomTestSetup::room(kRoomA)});
    // A held room and an unknown one both fall back to 1, and reading the fallback must not record
    // it as a setting.
    QCOMPARE(m_manager->getRoomMsgSetting(kRoomA), 1);
    QCOMPARE(m_manager->getRoomMsgSetting(QStringLiteral("missing@c.x")), 1);
    QVERIFY(m_manager->getRoomMsgSettings().isEmpty());
}

void TestMuParlixRooms::memberJidLists()
{
    m_manager->setRoomMemberJids(kRoomA, {kBob});
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kBob)); // not held: nothing kept

    addRooms({RoomTestSetup::room(kRoomA)});
    // Adding the room later does not bring back the dropped list, so a list has to be set after
    // its room is held.
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kBob));
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kBob));
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kBob.toUpper()));
    QVERIFY(!m_manager->isExistRoomFriend(kRoomB, kBob));

    m_manager->setRoomMemberJids(kRoomA, {kCarol}); // replaces the list
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kBob));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
}

// isRoomOwner() takes no room: it is true when the jid owns at least one held room, and false
// while no room is held.
void TestMuParlixRooms::roomOwners()
{
    QVERIFY(!m_manager->isRoomOwner(kBob));
    addRooms({RoomTestSetup::room(kRoomA, kBob), RoomTestSetup::room(kRoomB, kCarol)});
    QVERIFY(m_manager->isRoomOwner(kBob));
    QVERIFY(m_manager->isRoomOwner(kCarol));
    QVERIFY(!m_manager->isRoomOwner(QStringLiteral("dave@im.example.invalid")));
}

void TestMuParlixRooms::membersFromMemory()
{
    addRooms({RoomTestSetup::room(kRoomA)});
    // The stored name and signature differ from the values in memory; if either turned up below,
    // the answer would have come from the store.
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Bob"), QStringLiteral("sig Bob"))});
    m_manager->setRoomMemberJids(kRoomA, {kCarol, kBob});
    // Cached member records and their signature in this room.
    const MucMemberData carol = m_manager->getRoomMember(kRoomA, kCarol);
    QCOMPARE(carol.getMemberJid(), kCarol);
    m_manager->setMemberSignature(kRoomA, kBob, QStringLiteral("Bobby"));
    RoomTestSetup::settle();
    // Forget what the preparation posted, so that the last check sees requests from
    // getRoomMembers() alone.
    m_setup->clearEvents();

    const QList<MucMemberData> members = m_manager->getRoomMembers(kRoomA);
    RoomTestSetup::settle();

    QCOMPARE(members.size(), 2);
    QCOMPARE(members.at(0).getMemberJid(), kCarol);
    QCOMPARE(members.at(0).getMucSignature(), QString()); // no signature row for Carol
    // Bob was never cached: a record of his jid alone, with the room's signature.
    QCOMPARE(members.at(1).getMemberJid(), kBob);
    QVERIFY(members.at(1).getMemberName().isEmpty());
    QCOMPARE(members.at(1).getMucSignature(), QStringLiteral("Bobby"));
    QVERIFY(m_setup->payloads(4434).isEmpty());
}

void TestMuParlixRooms::membersFromStoreAskTheServer_data()
{
    QTest::addColumn<QString>("roomJid");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QStringList>("memberJids");
    QTest::addColumn<QStringList>("requests");
    // Rows are stored in this case too, so the empty answer is due to the empty jid and not to an
    // empty table.
    QTest::newRow("empty room jid") << QString() << true << QStringList() << QStringList();
    QTest::newRow("nothing stored") << kRoomA << false << QStringList() << QStringList {"[\"" + kRoomA + "\"]"};
    QTest::newRow("stored rows") << kRoomA << true << QStringList {kBob, kCarol}
                                 << QStringList {"[\"" + kRoomA + "\"]"};
}

// With no member list applied, getRoomMembers() answers from the stored rows and also posts a 4434
// request for the room. The second call must do the same, since nothing here applies a list in
// between.
void TestMuParlixRooms::membersFromStoreAskTheServer()
{
    QFETCH(QString, roomJid);
    QFETCH(bool, stored);
    QFETCH(QStringList, memberJids);
    QFETCH(QStringList, requests);
    if (stored)
        DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Bob"), QStringLiteral("sig Bob")),
                                      RoomTestSetup::member(kCarol, QStringLiteral("Carol"), QStringLiteral("sig Carol"))});

    for (int call = 1; call <= 2; ++call) {
        const QList<MucMemberData> members = m_manager->getRoomMembers(roomJid);
        RoomTestSetup::settle();
        QStringList jids;
        for (const MucMemberData &member : members)
            jids << member.getMemberJid();
        jids.sort();
        QCOMPARE(jids, memberJids);
        // One request per call.
        QStringList expected;
        // Payloads pile up over the loop: a room jid expects one entry after the first call and
        // two after the second, while the empty jid expects none both times.
        for (int i = 0; i < call; ++i)
            expected += requests;
        QCOMPARE(m_setup->payloads(4434), expected);
    }
}

void TestMuParlixRooms::resetForgetsAppliedMemberLists()
{
    addRooms({RoomTestSetup::room(kRoomA)});
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Bob"), QStringLiteral("sig Bob"))});
    // Carol is in the applied list and Bob in the store, so the jid that comes back tells which
    // source answered.
    m_manager->setRoomMemberJids(kRoomA, {kCarol});
    m_manager->getRoomMembers(kRoomA);
    RoomTestSetup::settle();
    QVERIFY(m_setup->payloads(4434).isEmpty());

    // After reset() the list no longer counts as applied, so the same query goes back to the store
    // and asks the server.
    m_manager->reset();
    const QList<MucMemberData> members = m_manager->getRoomMembers(kRoomA);
    RoomTestSetup::settle();

    QCOMPARE(members.size(), 1);
    QCOMPARE(members.at(0).getMemberJid(), kBob);
    QCOMPARE(members.at(0).getMucSignature(), QStringLiteral("sig Bob"));
    QCOMPARE(m_setup->payloads(4434), QStringList {"[\"" + kRoomA + "\"]"});
    // The rooms and member lists themselves stay.
    QVERIFY(m_manager->isExistedRoom(kRoomA));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
}

void TestMuParlixRooms::reloadWaitsForTheRoomList_data()
{
    QTest::addColumn<bool>("connected");
    QTest::newRow("state query true") << true;
    QTest::newRow("state query false") << false;
}

void TestMuParlixRooms::reloadWaitsForTheRoomList()
{
    QFETCH(bool, connected);
    // The handler captures the flag by value because it stays in the setup after this function has
    // returned.
    m_setup->receiver().answers.insert(4161, [connected](BaseEvent &event) {
        QByteArray answer;
        QDataStream(&answer, QIODevice::WriteOnly) << connected;
        event.setPayload(answer);
    });
    // A stored room is needed so that loading too early would show up as a held room.
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::room(kRoomA));

    m_manager->reloadRooms();
    RoomTestSetup::settle();

    // The room list has not been applied yet: nothing is loaded or asked for.
    QCOMPARE(m_setup->msgIds(), QList<int> {4161});
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
}

QTEST_MAIN(TestMuParlixRooms)
#include "tst_muparlixrooms.moc"
