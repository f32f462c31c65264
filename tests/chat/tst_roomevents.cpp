/*
 * Feeds numbered events with serialized payloads to a MUParlix room manager and checks four
 * results: the events a recording receiver got, the rooms the manager holds, the map from
 * CommonFun::getRoomMap() and the rows in the store. A typical test prepares a held room, and
 * where needed a stored one, delivers an event and compares the recorded payloads as text. That
 * text follows the layouts registered in init(), so expected values are built with q() and
 * fields(). Stored values are read after the store has been closed and opened again. Tests that
 * call the manager directly must run RoomTestSetup::settle() before looking at events, because
 * some are posted rather than sent.
 */
#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "store/DBLatestFriend.h"
#include "store/DBMuc.h"
#include "tests/support/RoomTestSetup.h"

#include <QDataStream>
#include <QtTest>

#include <functional>
#include <memory>

// The room list, room information, single room changes, room flags and
// classification, delivered through the plug-in's endpoint.
class TestRoomEvents : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for each data
    // row, so no row sees rooms or events of another.
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills the
    // table, then the test runs once per row. Renaming one means renaming both.
    void dissolvedOrLeftRoomInListIsCleared_data();
    void dissolvedOrLeftRoomInListIsCleared();
    void listAddsLiveRoomsAndStoresChangedOnes();
    void classifiedRoomMissingFromListIsReported();
    void roomInfoUpdatesHeldRoom();
    void roomInfoKeepsCountedMembers();
    void roomInfoWithLocalHeadImageAsksNothing();
    void roomInfoAddsNewRoomAndReleasesHeld();
    void roomInfoForPlaceholderReleasesHeldMessages();
    void roomInfoLeftOrDissolved_data();
    void roomInfoLeftOrDissolved();
    void headImageNameAndManager();
    void changesOfRoomsNotHeldDoNothing();
    void roomFlags();
    void classifyRequests_data();
    void classifyRequests();
    void classifyConfirmation();
    void clearRoomNotHeldStillSendsEverything();
    void updateRoomCountAndMembers_data();
    void updateRoomCountAndMembers();

private:
    // Not a plain getter: it closes and reopens the store before reading the name.
    QString dbName(const QString &roomJid);

    // Owns the manager; m_manager is a plain pointer into it and is valid only between init() and
    // cleanup().
    std::unique_ptr<RoomTestSetup> m_setup;
    MUParlix *m_manager = nullptr;
};

namespace {

using namespace RoomIds;

QString q(const QString &text)
{
    return RoomTestSetup::quoted(text);
}

// Builds the text of a whole payload. Texts go through q(), numbers and booleans are passed bare:
// fields({q(kRoomA), "2"}) gives the quoted jid, a comma and 2 inside square brackets.
QString fields(const QStringList &parts)
{
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// The six events of a room leaving the manager, in order.
QList<int> clearEvents()
{
    // Tests compare this with the recorded ids in order, so an added, missing or moved event fails
    // them. Not to be confused with m_setup->clearEvents(), which forgets the events recorded so
    // far.
    return {4433, 4443, 4686, 4253, 4452, 4454};
}

// The smallest message that can be held for a room: the id is what the 4248 payload shows later,
// and chat kind 1 is a room chat.
MessageData roomMessage(const QString &id, const QString &roomJid)
{
    MessageData message;
    message.setMsgId(id);
    message.setRoomJid(roomJid);
    message.setChatKind(1);
    return message;
}

} // namespace

void TestRoomEvents::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    // A failure here returns from init() at once, leaving m_manager null; Qt Test then does not
    // run the test function.
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
    // The static instance refers to the manager inside m_setup, so cleanup() has to withdraw it
    // before m_setup goes.
    MUParlix::setInstance(m_manager);
    // A layout names the types in a payload in stream order. It must match what the manager
    // writes, or the recorded text compared below comes out wrong.
    m_setup->receiver().layouts.insert(4149, "text text text");
    m_setup->receiver().layouts.insert(4262, "text text text");
    m_setup->receiver().layouts.insert(4432, "text text");
    m_setup->receiver().layouts.insert(4446, "text text text text text");
    m_setup->receiver().layouts.insert(4537, "text text");
    m_setup->receiver().layouts.insert(4538, "text int");
    // A list of texts is shown in brackets of its own, so a payload with one list has two pairs of
    // brackets.
    m_setup->receiver().layouts.insert(4611, "texts");
    m_setup->receiver().layouts.insert(4637, "text text text int text");
    m_setup->receiver().layouts.insert(4799, "text text bool");
    m_setup->receiver().layouts.insert(4835, "text text bool");
    // The third value is an object, shown by its type and identifying field, as in
    // MucMemberData{memberJid="..."}.
    m_setup->receiver().layouts.insert(4370, "bool text &MucMemberData");
}

void TestRoomEvents::cleanup()
{
    // Order matters: the instance is withdrawn while the manager still exists, and m_setup, which
    // owns the manager, is destroyed last.
    MUParlix::setInstance(nullptr);
    m_manager = nullptr;
    m_setup.reset();
}

QString TestRoomEvents::dbName(const QString &roomJid)
{
    // Closing and reopening makes the answer come from what was really written to the store files.
    m_setup->store().close();
    // QVERIFY leaves its function with a bare return, which does not compile in one returning
    // QString; hence the void lambda. If opening fails, the test is marked as failed but the read
    // below still runs.
    [&] { QVERIFY(m_setup->store().open()); }();
    return DBMuc::getMucRoom(roomJid).getRoomName();
}

void TestRoomEvents::dissolvedOrLeftRoomInListIsCleared_data()
{
    // Goes into roomFlag1, while isExist is false in both rows. The flag alone therefore decides
    // which log line is expected: false means dissolved, true means left.
    QTest::addColumn<bool>("alive");
    QTest::addColumn<QString>("logText");
    QTest::newRow("dissolved") << false << "服务器通讯录讨论组列表中含有已解散的讨论组.roomJid=" + kRoomA;
    QTest::newRow("left") << true << "服务器通讯录讨论组列表中含有已退出的讨论组.roomJid=" + kRoomA;
}

void TestRoomEvents::dissolvedOrLeftRoomInListIsCleared()
{
    QFETCH(bool, alive);
    QFETCH(QString, logText);
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    // Without a saved contact the last check of this test would hold even if the clearing deleted
    // nothing.
    LatestFriendData contact;
    contact.setJid(kRoomA);
    contact.setDisplayName(QStringLiteral("old"));
    QVERIFY(DBLatestFriend::saveLatestFriendInfo(m_setup->ownJid(), contact));

    // The new name matters: the list entry brings a rename for a contact that the clearing has
    // just deleted, and the rename must not create the row again.
    MucRoomData gone = RoomTestSetup::liveRoom(kRoomA, QStringLiteral("new name"));
    gone.roomFlag1 = alive;
    gone.isExist = false;
    RoomTestSetup::deliver(4447, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(QList<MucRoomData>{gone}); });

    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    // 4537 comes after the six clearing events; its payload asks for classification 0, normal.
    QCOMPARE(m_setup->ids(), clearEvents() << 4537);
    QCOMPARE(m_setup->once(4537), QStringList{fields({q(kRoomA), q("0")})});
    QVERIFY(m_setup->store().log().contains(logText));
    // The room's recent-contact row is deleted by the clearing, then renamed:
    // nothing is left of it.
    QVERIFY(DBLatestFriend::getLatestFriend(m_setup->ownJid(), kRoomA).getJid().isEmpty());
}

void TestRoomEvents::listAddsLiveRoomsAndStoresChangedOnes()
{
    const MucRoomData same = RoomTestSetup::liveRoom(kRoomA, QStringLiteral("same"));
    m_setup->addRoom(same);
    // The stored name differs from the held one as a marker. If the manager wrote the unchanged
    // room again, the row would read "same" instead of "stored before".
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::liveRoom(kRoomA, QStringLiteral("stored before")));

    RoomTestSetup::deliver(4447, [&](BaseEvent &event, QDataStream &out) {
        out << event.ownCopy(QList<MucRoomData>{same, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("new"))});
    });

    QVERIFY(m_manager->isExistedRoom(kRoomA));
    QVERIFY(m_manager->isExistedRoom(kRoomB));
    // Both are added silently: 4516 each, no room events.
    QCOMPARE(m_setup->ids(), (QList<int>{4516, 4516}));
    // The map is a QMap, so its keys come sorted by jid, whatever the order in the delivered list.
    QCOMPARE(CommonFun::getRoomMap().keys(), (QStringList{kRoomA, kRoomB}));
    // The unchanged room is not written again, the new one is.
    QCOMPARE(dbName(kRoomA), QStringLiteral("stored before"));
    QCOMPARE(dbName(kRoomB), QStringLiteral("new"));
}

void TestRoomEvents::classifiedRoomMissingFromListIsReported()
{
    MucRoomData classified = RoomTestSetup::liveRoom(kRoomA);
    // The classification is what this case depends on: the list below names only room B, yet the
    // classified room A is kept and reported.
    classified.setClassify(MUParlix::kClassifyFrequentlyUsed);
    m_setup->addRoom(classified);

    RoomTestSetup::deliver(4447, [&](BaseEvent &event, QDataStream &out) {
        out << event.ownCopy(QList<MucRoomData>{RoomTestSetup::liveRoom(kRoomB)});
    });

    QVERIFY(m_manager->isExistedRoom(kRoomA)); // not cleared
    // The report carries the leading "room-a" of the jid, as an entry in a list of texts, hence
    // the double brackets.
    QCOMPARE(m_setup->once(4611), QStringList{fields({"[" + q("room-a") + "]"})});
}

void TestRoomEvents::roomInfoUpdatesHeldRoom()
{
    // The old and new room differ in name, member count, classification, manager and head image,
    // and each difference has its own event below. The owner is the same in both. The notice
    // subject is set only here, to show that information without one does not erase it.
    MucRoomData old = RoomTestSetup::liveRoom(kRoomA, QStringLiteral("old"));
    old.setMemberCount(QStringLiteral("3"));
    old.setOwnerJid(kBob);
    old.setNoticeSubject(QStringLiteral("subject"));
    m_setup->addRoom(old);

    MucRoomData info = RoomTestSetup::liveRoom(kRoomA, QStringLiteral("renamed"));
    info.setMemberCount(QStringLiteral("4"));
    info.setClassify(MUParlix::kClassifyStarTarget);
    info.setOwnerJid(kBob);
    info.setManagerJid(kCarol);
    // No file exists at this path, so the manager sends 4637 for the image;
    // roomInfoWithLocalHeadImageAsksNothing() is the opposite case.
    info.setHeadImage(QStringLiteral("/no/such/head.png"));
    RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(info); });

    // Sent events arrive at once, posted ones (4149, 4538) when the loop runs.
    QCOMPARE(m_setup->ids(), (QList<int>{4432, 4262, 4637, 4149, 4538}));
    // The third text is empty when the new name comes with room information. A delivered 4149 has
    // a third text of its own, which is passed on; see headImageNameAndManager().
    QCOMPARE(m_setup->once(4149), QStringList{fields({q(kRoomA), q("renamed"), q("")})});
    QCOMPARE(m_setup->once(4432), QStringList{fields({q(kRoomA), q("4")})});
    QCOMPARE(m_setup->once(4538), QStringList{fields({q(kRoomA), "2"})});
    // The order is room, manager, owner: Carol is the new manager, Bob the unchanged owner.
    QCOMPARE(m_setup->once(4262), QStringList{fields({q(kRoomA), q(kCarol), q(kBob)})});
    QCOMPARE(m_setup->once(4637).size(), 1);
    // The number in 4637 depends on the cause: 1 after room information, 2 after a head image
    // change (4150).
    QVERIFY(m_setup->once(4637).first().contains(", 1, "));
    const MucRoomData held = m_manager->getRoom(kRoomA);
    QCOMPARE(held.getRoomName(), QStringLiteral("renamed"));
    QCOMPARE(held.getNoticeSubject(), QStringLiteral("subject")); // the notice stays
    QCOMPARE(dbName(kRoomA), QStringLiteral("renamed"));
}

void TestRoomEvents::roomInfoKeepsCountedMembers()
{
    MucRoomData old = RoomTestSetup::liveRoom(kRoomA);
    old.setMemberCount(QStringLiteral("3"));
    m_setup->addRoom(old);
    // Once member jids are held, the count in room information is not taken over. The held "3"
    // stays: it becomes neither the delivered 9 nor 2, the length of this list.
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});

    MucRoomData info = old;
    info.setMemberCount(QStringLiteral("9"));
    RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(info); });

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("3"));
    QVERIFY(m_setup->once(4432).isEmpty());
}

void TestRoomEvents::roomInfoWithLocalHeadImageAsksNothing()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    const QString image = m_setup->store().accountFolder() + QStringLiteral("/room.png");
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // An empty file is enough, since its presence on disk is what counts here.
    file.close();

    MucRoomData info = RoomTestSetup::liveRoom(kRoomA);
    info.setHeadImage(image);
    RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(info); });

    QCOMPARE(m_manager->getRoom(kRoomA).getHeadImage(), image);
    // Apart from the image the information equals the held room, so with the image already local
    // there is nothing to send.
    QVERIFY(m_setup->ids().isEmpty());
}

void TestRoomEvents::roomInfoAddsNewRoomAndReleasesHeld()
{
    // Held before the room is known at all, without a placeholder. The room is announced by 4433
    // first, then the messages go out in the order they were held.
    m_manager->holdRoomMessage(kRoomA, roomMessage("m1", kRoomA));
    m_manager->holdRoomMessage(kRoomA, roomMessage("m2", kRoomA));

    RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(RoomTestSetup::liveRoom(kRoomA)); });

    QVERIFY(m_manager->isExistedRoom(kRoomA));
    QCOMPARE(m_setup->ids(), (QList<int>{4433, 4248, 4248}));
    QCOMPARE(m_setup->once(4248),
             (QStringList{"[MessageData{msgId=\"m1\"}]", "[MessageData{msgId=\"m2\"}]"}));
    QCOMPARE(dbName(kRoomA), QStringLiteral("name of ") + kRoomA);
}

void TestRoomEvents::roomInfoForPlaceholderReleasesHeldMessages()
{
    // A room asked for by its first message: a placeholder holds its place.
    m_manager->addRoomPlaceholder(kRoomA);
    // With the placeholder in place the room already counts as existing, so its information
    // updates it instead of adding it. The held messages must be released on that path too.
    m_manager->holdRoomMessage(kRoomA, roomMessage("m1", kRoomA));
    m_manager->holdRoomMessage(kRoomA, roomMessage("m2", kRoomA));

    RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(RoomTestSetup::liveRoom(kRoomA, "real")); });

    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QStringLiteral("real"));
    QCOMPARE(m_setup->once(4248),
             (QStringList{"[MessageData{msgId=\"m1\"}]", "[MessageData{msgId=\"m2\"}]"}));
    // Handed on once: a later room list adds the room without releasing again.
    m_setup->clearEvents();
    RoomTestSetup::deliver(4447, [&](BaseEvent &event, QDataStream &out) {
        out << event.ownCopy(QList<MucRoomData>{RoomTestSetup::liveRoom(kRoomA, "real")});
    });
    QVERIFY(m_setup->once(4248).isEmpty());
}

void TestRoomEvents::roomInfoLeftOrDissolved_data()
{
    // The notice is a 4446 with five texts. For a room left, the name directly follows "leaveMuc"
    // and the last three are empty; for a dissolved one, the name stands in quotation marks and
    // the last text is the room's jid.
    QTest::addColumn<bool>("dissolved");
    QTest::addColumn<QString>("notice");
    QTest::newRow("left") << false
                          << fields({q("quitmuc"), q("leaveMuc" + QStringLiteral("name of ") + kRoomA), q(""), q(""), q("")});
    QTest::newRow("dissolved") << true
                               << fields({q("dismissmuc"), q("muc“name of " + kRoomA + "”hasdismiss"), q("sure"),
                                          q("showhistory"), q(kRoomA)});
}

void TestRoomEvents::roomInfoLeftOrDissolved()
{
    QFETCH(bool, dissolved);
    QFETCH(QString, notice);
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    // The row must exist beforehand, because the last check expects it to be kept and listed as no
    // longer existing.
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::liveRoom(kRoomA));
    // This mark is what makes the manager show a notice. The first delivery uses it up, so the
    // second one must stay without a notice.
    m_manager->addRemovedRoom(kRoomA);
    MucRoomData info = RoomTestSetup::liveRoom(kRoomA);
    // One flag is changed per row: roomFlag1 for dissolved, isExist for left.
    if (dissolved)
        info.roomFlag1 = false;
    else
        info.isExist = false;

    for (int round = 0; round < 2; ++round)
        RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(info); });

    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    // Exactly one notice: the removed-room mark is used up by the first.
    QCOMPARE(m_setup->once(4446), QStringList{notice});
    // Only the first six ids are compared, because the 4446 notice and whatever the second round
    // sends come after them.
    QCOMPARE(m_setup->ids().mid(0, 6), clearEvents());
    QVERIFY(DBMuc::getNotExistMucRoomJids(m_setup->ownJid()).contains(kRoomA));
}

void TestRoomEvents::headImageNameAndManager()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    // The 4262 delivered below names only the manager; the owner in the outgoing event has to come
    // from this held room.
    room.setOwnerJid(kBob);
    m_setup->addRoom(room);

    RoomTestSetup::deliver(4150, [&](BaseEvent &, QDataStream &out) { out << kRoomA << QStringLiteral("/no/such/new.png"); });
    QCOMPARE(m_manager->getRoom(kRoomA).getHeadImage(), QStringLiteral("/no/such/new.png"));
    QCOMPARE(m_setup->ids(), QList<int>{4637});
    QVERIFY(m_setup->once(4637).first().contains(", 2, "));

    // Forgetting the earlier events keeps each step's comparison to what that step caused.
    m_setup->clearEvents();
    RoomTestSetup::deliver(4149, [&](BaseEvent &, QDataStream &out) { out << kRoomA << QStringLiteral("新名字") << kCarol; });
    QCOMPARE(m_setup->once(4149), QStringList{fields({q(kRoomA), q("新名字"), q(kCarol)})});
    QCOMPARE(CommonFun::getRoomMap().value(kRoomA).getRoomName(), QStringLiteral("新名字"));

    m_setup->clearEvents();
    RoomTestSetup::deliver(4262, [&](BaseEvent &, QDataStream &out) { out << kRoomA << kCarol; });
    QCOMPARE(m_setup->once(4262), QStringList{fields({q(kRoomA), q(kCarol), q(kBob)})});

    // One reopening at the end covers the three changes together, so a later change that overwrote
    // an earlier one in the store would show.
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    const MucRoomData stored = DBMuc::getMucRoom(kRoomA);
    QCOMPARE(stored.getRoomName(), QStringLiteral("新名字"));
    QCOMPARE(stored.getManagerJid(), kCarol);
    QCOMPARE(stored.getHeadImage(), QStringLiteral("/no/such/new.png"));
}

void TestRoomEvents::changesOfRoomsNotHeldDoNothing()
{
    RoomTestSetup::deliver(4150, [&](BaseEvent &, QDataStream &out) { out << kRoomA << QStringLiteral("x.png"); });
    RoomTestSetup::deliver(4149, [&](BaseEvent &, QDataStream &out) { out << kRoomA << QStringLiteral("n") << kBob; });
    RoomTestSetup::deliver(4262, [&](BaseEvent &, QDataStream &out) { out << kRoomA << kBob; });
    m_manager->setRoomBarCodeJoin(kRoomA, kBob, true);
    m_manager->setRoomJoinValidate(kRoomA, kBob, true);
    m_manager->setRoomWaterMark(kRoomA, kBob, true);
    // The three calls above go straight to the manager. Without running the loop, a wrongly posted
    // event would arrive too late to be noticed.
    RoomTestSetup::settle();
    QVERIFY(m_setup->ids().isEmpty());
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
}

void TestRoomEvents::roomFlags()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    // Starts open both in the held room and in the stored row, so the false values checked later
    // must come from switching join validation on.
    room.setIsOpenBarCode(true);
    m_setup->addRoom(room);
    DBMuc::saveMucRoom(m_setup->ownJid(), room);

    m_manager->setRoomJoinValidate(kRoomA, kBob, true);
    m_manager->setRoomWaterMark(kRoomA, kBob, true);
    RoomTestSetup::settle();

    // Validation on switches joining by bar code off.
    QCOMPARE(m_setup->once(4799), QStringList{fields({q(kRoomA), q(kBob), "false"})});
    QCOMPARE(m_setup->once(4835), QStringList{fields({q(kRoomA), q(kBob), "true"})});
    const MucRoomData held = m_manager->getRoom(kRoomA);
    QVERIFY(held.getIsOpenJoinValidate());
    QVERIFY(!held.getIsOpenBarCode());
    QVERIFY(held.getIsOpenWaterMark());
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    const MucRoomData stored = DBMuc::getMucRoom(kRoomA);
    QVERIFY(stored.getIsOpenJoinValidate());
    QVERIFY(!stored.getIsOpenBarCode());
    QVERIFY(stored.getIsOpenWaterMark());
}

void TestRoomEvents::classifyRequests_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("target");
    // A text, because the outgoing 4537 carries the classification as text although the incoming
    // one carries a number.
    QTest::addColumn<QString>("sent");      // empty: refused
    QTest::addColumn<QString>("refusal");   // empty: none logged
    // Compared character by character with the log, including the full-width colon after "error".
    const QString refused = QStringLiteral("MUParlix::changeMucClassify error：the illegal operation to '%1'");
    // The rows use 0 for normal, 1 for frequently used and 2 for starred. A room becomes starred
    // only from frequently used: 1 to 2 is sent, 0 to 2 is refused. Asking for the current value
    // is refused for 0 and 1.
    QTest::newRow("normal to starred") << 0 << 2 << "" << refused.arg("StarTarget");
    QTest::newRow("frequent to starred") << 1 << 2 << "2" << "";
    QTest::newRow("normal to normal") << 0 << 0 << "" << refused.arg("Normal");
    QTest::newRow("starred to normal") << 2 << 0 << "0" << "";
    QTest::newRow("normal to frequent") << 0 << 1 << "1" << "";
    QTest::newRow("frequent to frequent") << 1 << 1 << "" << refused.arg("FrequentlyUsed");
    // A target outside the known values is dropped quietly: no event and no refusal in the log.
    QTest::newRow("unknown target") << 0 << 5 << "" << "";
}

void TestRoomEvents::classifyRequests()
{
    QFETCH(int, current);
    QFETCH(int, target);
    QFETCH(QString, sent);
    QFETCH(QString, refusal);
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setClassify(current);
    m_setup->addRoom(room);

    // 4537 is used in both directions: delivered here it is a request to the manager, recorded
    // below it is the request the manager sends on.
    RoomTestSetup::deliver(4537, [&](BaseEvent &, QDataStream &out) { out << kRoomA << target; });

    QCOMPARE(m_setup->once(4537), sent.isEmpty() ? QStringList() : QStringList{fields({q(kRoomA), q(sent)})});
    QCOMPARE(m_manager->getRoom(kRoomA).getClassify(), current); // only the confirmation changes it
    const QString log = m_setup->store().log();
    QVERIFY(log.contains("enter MUParlix::changeMucClassify"));
    QVERIFY(log.contains("exit MUParlix::changeMucClassify"));
    if (!refusal.isEmpty())
        QVERIFY(log.contains(refusal));
    // Rows without an expected refusal must not have logged one, which the check above alone would
    // not notice.
    QVERIFY(!log.contains("the illegal operation") || !refusal.isEmpty());
}

void TestRoomEvents::classifyConfirmation()
{
    // Room A is not held yet, so this request ends in a log line; it has to come before addRoom().
    RoomTestSetup::deliver(4537, [&](BaseEvent &, QDataStream &out) { out << kRoomA << 1; });
    QVERIFY(m_setup->store().log().contains("MUParlix::changeMucClassify error: the room is not exist!"));

    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::liveRoom(kRoomA));
    RoomTestSetup::deliver(4538, [&](BaseEvent &, QDataStream &out) { out << kRoomA << 0; });
    QVERIFY(m_setup->ids().isEmpty()); // the same value changes nothing

    // 4538 is the confirmation that really changes the room: 0 becomes 1 in the context map and
    // the store, and the event is passed on.
    RoomTestSetup::deliver(4538, [&](BaseEvent &, QDataStream &out) { out << kRoomA << 1; });
    QCOMPARE(m_setup->once(4538), QStringList{fields({q(kRoomA), "1"})});
    QCOMPARE(CommonFun::getRoomMap().value(kRoomA).getClassify(), 1);
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(DBMuc::getMucRoom(kRoomA).getClassify(), 1);
}

void TestRoomEvents::clearRoomNotHeldStillSendsEverything()
{
    m_manager->clearRoom(kRoomA);
    RoomTestSetup::settle();
    QCOMPARE(m_setup->ids(), clearEvents());
    // With no held room to describe, 4433 carries an empty room, so the jid is missing from this
    // payload.
    QCOMPARE(m_setup->once(4433), QStringList{"[MucRoomData{roomJid=\"\"}, false]"});
}

void TestRoomEvents::updateRoomCountAndMembers_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("countEvent");
    // The count drops by one but not below 1: "3" gives "2", "2" gives "1", "1" stays. Text that
    // is no number is left as it is. 4432 is expected only where the value changes.
    QTest::newRow("three") << "3" << "2" << true;
    QTest::newRow("two") << "2" << "1" << true;
    QTest::newRow("one") << "1" << "1" << false;
    QTest::newRow("no number") << "x" << "x" << false;
}

void TestRoomEvents::updateRoomCountAndMembers()
{
    QFETCH(QString, count);
    QFETCH(QString, after);
    QFETCH(bool, countEvent);
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount(count);
    m_setup->addRoom(room);
    // Two jids are held whatever the count says. In the row "three" the result is 2 although one
    // jid remains, so the new count comes from the old count and not from this list.
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    // Gives the store a member row for Bob, so that the last check proves a deletion.
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, "Bob", QString())});

    m_manager->updateRoom(kRoomA, kBob);
    RoomTestSetup::settle();

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), after);
    QCOMPARE(m_setup->once(4432).size(), countEvent ? 1 : 0);
    // Bob's removal is reported in each row, also where the count stays the same and no 4432 is
    // sent.
    QCOMPARE(m_setup->once(4370), QStringList{"[false, " + q(kRoomA) + ", MucMemberData{memberJid=\"" + kBob + "\"}]"});
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kBob));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
    QVERIFY(!DBMuc::isMucMemberExist(kRoomA, kBob));
}

// Supplies main() with the application object that the event loop needs. As the Q_OBJECT class is
// declared in this source file, the moc output has to be included after it.
QTEST_MAIN(TestRoomEvents)
#include "tst_roomevents.moc"
