#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "core/MucInviteItem.h"
#include "core/MucNoticeData.h"
#include "store/DBManager.h"
#include "store/DBMuc.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/SoundCountingRooms.h"
#include "tests/support/TestStore.h"

#include <QDataStream>
#include <QtTest>

#include <functional>
#include <memory>

using namespace PeerIds;
using namespace RoomIds;

// Room information (4415) and the room list (4447) through the endpoint, on
// store files that are closed and opened again. A room is prepared, held,
// stored and handed to the context before its held messages go out, so
// what the event loop handles during the release stands; a room that waits
// for its information is neither stored nor handed to the context without
// its jid; a release plays the new-message sound once.
class TestRoomInformation : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void departureDuringReleaseStands_data();
    void departureDuringReleaseStands();
    void informationWithoutJidChangesNothing_data();
    void informationWithoutJidChangesNothing();
    void storedQuietSettingOnEveryRoad_data();
    void storedQuietSettingOnEveryRoad();
    void changedPlaceholderNotHandedOn_data();
    void changedPlaceholderNotHandedOn();
    void oneSoundPerRelease_data();
    void oneSoundPerRelease();
    void roomListAfterDepartureDuringRelease_data();
    void roomListAfterDepartureDuringRelease();
    void goneAndBackDuringOwnRelease_data();
    void goneAndBackDuringOwnRelease();

private:
    // Holds count messages of the room the way the road needs them, then
    // lets the room arrive by the road.
    void holdFor(int road, const QString &roomJid, int count);
    void arrive(int road, const MucRoomData &room);
    // The handed-on messages whose ids start with prefix, in order.
    QStringList handedOn(const QString &prefix) const;
    void reopenStore();
    void newManager();
    // Forgets the events so far; post runs while the 25th held message is
    // handed on, so the event loop handles what it posts before the 41st.
    void duringRelease(const std::function<void()> &post);

    std::unique_ptr<RoomTestSetup> m_setup;
    int m_sounds = 0;
};

namespace {

// How a room becomes known: its information for a room never seen (its
// messages came from the offline store, so nothing stands in for it), its
// information for a room that waits as a placeholder, or the room list.
constexpr int kNewRoomInformation = 0;
constexpr int kPlaceholderInformation = 1;
constexpr int kRoomList = 2;

constexpr int kRoomInfoEvent = 4415;
constexpr int kRoomListEvent = 4447;
constexpr int kDissolvedEvent = 4442;
constexpr int kMemberLeftEvent = 4414;
constexpr int kMemberRemovedEvent = 4444;

// A release long enough to let the event loop run three times.
constexpr int kHeldCount = 45;

constexpr int kRoomChat = 1;
constexpr int kNoticeType = 29;

// Changes a placeholder can go through before its information comes.
constexpr int kRename = 0;
constexpr int kInvitationResult = 1;
constexpr int kBarCodeSwitch = 2;
constexpr int kJoinValidation = 3;
constexpr int kWaterMark = 4;
constexpr int kManager = 5;
constexpr int kHeadImage = 6;
constexpr int kMessageSetting = 7;

QString prefixOf(const QString &roomJid)
{
    return roomJid.left(6); // "room-a" / "room-b"
}

QString messageId(const QString &roomJid, int i)
{
    return prefixOf(roomJid) + QStringLiteral("-m%1").arg(i);
}

QString shown(const QString &id)
{
    return QStringLiteral("[MessageData{msgId=\"%1\"}]").arg(id);
}

QStringList shownRange(const QString &roomJid, int count)
{
    QStringList ids;
    for (int i = 0; i < count; ++i)
        ids << shown(messageId(roomJid, i));
    return ids;
}

void writeRoomEvent(int msgId, const MucRoomData &room, BaseEvent &event, QDataStream &out)
{
    if (msgId == kRoomListEvent)
        out << event.ownCopy(QList<MucRoomData>{room});
    else
        out << event.ownCopy(room);
}

void deliverRoomList(const QList<MucRoomData> &rooms)
{
    RoomTestSetup::deliver(kRoomListEvent, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(rooms); });
}

void postRoomEvent(int msgId, const MucRoomData &room)
{
    EndpointEvents::post(msgId, [=](BaseEvent &event, QDataStream &out) { writeRoomEvent(msgId, room, event, out); });
}

// The user's own departure from the room, as the server side reports it.
void postDeparture(int msgId, const QString &roomJid)
{
    const QString me = CommonFun::getMyJid();
    EndpointEvents::post(msgId, [=](BaseEvent &, QDataStream &out) {
        if (msgId == kDissolvedEvent)
            out << roomJid;
        else if (msgId == kMemberLeftEvent)
            out << roomJid << me;
        else
            out << roomJid << me << kBob << QStringLiteral("Bob");
    });
}

MessageData notice(const QString &id, const QString &roomJid, const QString &code,
                   const std::function<void(MucNoticeData &)> &fill)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = kRoomChat;
    m.type = kNoticeType;
    m.time = QStringLiteral("2024-05-06 07:08:09");
    m.ztime = m.time + QStringLiteral(".000");
    m.sequenceId = QStringLiteral("90");
    m.roomJid = roomJid;
    m.peerJid = roomJid;
    m.sessionId = CommonFun::getSessionId(roomJid);
    m.fromJid = CommonFun::getMyJid();
    m.senderNickName = QStringLiteral("Alice");
    MucNoticeData data;
    data.setCode(code);
    fill(data);
    m.setMucNotice(data);
    return m;
}

void applyChange(int change, const QString &roomJid)
{
    switch (change) {
    case kRename:
        PushedMessages::send(notice("n1", roomJid, "104", [](MucNoticeData &n) { n.setSubject("Renamed"); }));
        break;
    case kInvitationResult:
        PushedMessages::send(notice("n1", roomJid, "101", [](MucNoticeData &n) {
            MucInviteItem carol;
            carol.setId("carol");
            carol.setName("Carol");
            carol.setAccountNo("carol");
            carol.setStatus(1);
            n.setInvitees({carol});
            n.setSubject("Team");
        }));
        break;
    case kBarCodeSwitch:
        PushedMessages::send(notice("n1", roomJid, "107", [](MucNoticeData &n) { n.setIsOpenBarCode(true); }));
        break;
    case kJoinValidation:
        PushedMessages::send(notice("n1", roomJid, "108", [](MucNoticeData &n) { n.setIsOpenJoinValidate(true); }));
        break;
    case kWaterMark:
        PushedMessages::send(notice("n1", roomJid, "109", [](MucNoticeData &n) { n.setIsOpenWaterMark(true); }));
        break;
    case kManager:
        PushedMessages::send(notice("n1", roomJid, "105", [](MucNoticeData &n) { n.setTrId("bob"); }));
        break;
    case kHeadImage:
        RoomTestSetup::deliver(4150, [&](BaseEvent &, QDataStream &out) { out << roomJid << QStringLiteral("head.png"); });
        break;
    case kMessageSetting:
        RoomTestSetup::deliver(4430, [&](BaseEvent &, QDataStream &out) { out << roomJid << MUParlix::kQuietSetting; });
        break;
    default:
        QFAIL("unknown change");
    }
}

int roomRows(const QString &where, const QVariantList &values = QVariantList())
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT COUNT(*) FROM mucrecord") + where,
                             values)
        .toInt();
}

} // namespace

void TestRoomInformation::init()
{
    m_sounds = 0;
    m_setup = std::make_unique<RoomTestSetup>(std::make_unique<SoundCountingRooms>(m_sounds));
    QVERIFY(m_setup->isValid());
    m_setup->acceptPushedRoomMessages();
    m_setup->receiver().layouts.insert(4149, QStringLiteral("text text text"));
}

void TestRoomInformation::cleanup()
{
    MUParlix::setInstance(nullptr);
    m_setup.reset();
}

void TestRoomInformation::holdFor(int road, const QString &roomJid, int count)
{
    for (int i = 0; i < count; ++i) {
        MessageData message = RoomTestSetup::pushedRoomMessage(messageId(roomJid, i), roomJid, QString::number(i + 1));
        // From the offline store: held without a placeholder.
        message.noAutoReply = road == kNewRoomInformation;
        PushedMessages::send(message);
    }
    RoomTestSetup::settle();
    QCOMPARE(m_setup->manager().isExistedRoom(roomJid), road != kNewRoomInformation);
    QVERIFY(handedOn(prefixOf(roomJid)).isEmpty());
}

void TestRoomInformation::arrive(int road, const MucRoomData &room)
{
    const int msgId = road == kRoomList ? kRoomListEvent : kRoomInfoEvent;
    RoomTestSetup::deliver(msgId, [&](BaseEvent &event, QDataStream &out) { writeRoomEvent(msgId, room, event, out); });
}

QStringList TestRoomInformation::handedOn(const QString &prefix) const
{
    QStringList ids;
    for (const RecordedEvent &event : m_setup->receiver().events) {
        if (event.msgId == 4248 && event.receiverId == kFE98 && event.payload.contains("\"" + prefix))
            ids << event.payload;
    }
    return ids;
}

void TestRoomInformation::reopenStore()
{
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
}

void TestRoomInformation::duringRelease(const std::function<void()> &post)
{
    m_setup->clearEvents();
    constexpr int kPostAt = 25;
    auto released = std::make_shared<int>(0);
    m_setup->receiver().answers.insert(4248, [released, post](BaseEvent &) {
        if (++*released == kPostAt)
            post();
    });
}

void TestRoomInformation::newManager()
{
    m_setup->replaceManager(std::make_unique<SoundCountingRooms>(m_sounds));
}

void TestRoomInformation::departureDuringReleaseStands_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<int>("departure");
    QTest::addColumn<int>("departAt");
    // The departure comes in while the 25th message is handed on; the event
    // loop handles it before the 41st. Posted before the room arrives, it is
    // handled before the first one.
    constexpr int kDuringRelease = 25;
    constexpr int kBeforeRelease = 0;
    const QList<QPair<const char *, int>> roads = {{"information, new room", kNewRoomInformation},
                                                   {"information, placeholder", kPlaceholderInformation},
                                                   {"room list", kRoomList}};
    const QList<QPair<const char *, int>> departures = {{"dissolved", kDissolvedEvent},
                                                        {"left", kMemberLeftEvent},
                                                        {"removed", kMemberRemovedEvent}};
    for (const auto &road : roads) {
        for (const auto &departure : departures) {
            QTest::addRow("%s: %s", road.first, departure.first)
                << road.second << departure.second << kDuringRelease;
        }
        QTest::addRow("%s: dissolved before the first message", road.first)
            << road.second << kDissolvedEvent << kBeforeRelease;
    }
}

// The room stays gone everywhere; the messages handed on before the
// departure went in their order, the rest stay stored only.
void TestRoomInformation::departureDuringReleaseStands()
{
    QFETCH(int, road);
    QFETCH(int, departure);
    QFETCH(int, departAt);
    const int shownBefore = departAt == 0 ? 0 : (departAt / MUParlix::kReleaseBatch + 1) * MUParlix::kReleaseBatch;
    holdFor(road, kRoomB, kHeldCount);

    int released = 0;
    m_setup->receiver().answers.insert(4248, [&](BaseEvent &) {
        if (++released == departAt)
            postDeparture(departure, kRoomB);
    });
    if (departAt == 0)
        postDeparture(departure, kRoomB);
    arrive(road, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Team")));
    RoomTestSetup::settle();

    QCOMPARE(handedOn(prefixOf(kRoomB)), shownRange(kRoomB, shownBefore));
    // The sound goes with messages handed on.
    QCOMPARE(m_sounds, shownBefore > 0 ? 1 : 0);
    QVERIFY(!m_setup->manager().isExistedRoom(kRoomB));
    QVERIFY(m_setup->payloads(4516).isEmpty());
    QVERIFY(CommonFun::getRoomMap().contains(kRoomB));
    const MucRoomData inContext = CommonFun::getRoomMap().value(kRoomB);
    QVERIFY(!inContext.getRoomFlag1());
    QVERIFY(!inContext.getIsExist());

    reopenStore();
    QVERIFY(!DBMuc::getMucRoomList(m_setup->ownJid()).contains(kRoomB));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), "SELECT isExist FROM mucrecord WHERE roomJid = ?", {kRoomB})
                 .toString(),
             QStringLiteral("F"));
    QCOMPARE(RoomTestSetup::storedRoomRows(kRoomB), kHeldCount);

    // The next start does not bring it back, nor the messages not shown.
    newManager();
    RoomTestSetup::deliver(4209, [](BaseEvent &, QDataStream &) {});
    QVERIFY(!m_setup->manager().isExistedRoom(kRoomB));
    QCOMPARE(handedOn(prefixOf(kRoomB)).size(), shownBefore);
}

void TestRoomInformation::informationWithoutJidChangesNothing_data()
{
    QTest::addColumn<bool>("alive");
    QTest::newRow("live") << true;
    QTest::newRow("dissolved") << false;
}

void TestRoomInformation::informationWithoutJidChangesNothing()
{
    QFETCH(bool, alive);
    MucRoomData room = RoomTestSetup::liveRoom(QString(), QStringLiteral("No jid"));
    room.roomFlag1 = alive;
    arrive(kNewRoomInformation, room);

    QVERIFY(m_setup->manager().getRoomList().isEmpty());
    QVERIFY(CommonFun::getRoomMap().isEmpty());
    QVERIFY(m_setup->receiver().events.isEmpty());
    reopenStore();
    QCOMPARE(roomRows(QString()), 0);
}

void TestRoomInformation::storedQuietSettingOnEveryRoad_data()
{
    QTest::addColumn<int>("road");
    QTest::newRow("information, new room") << kNewRoomInformation;
    QTest::newRow("information, placeholder") << kPlaceholderInformation;
    QTest::newRow("room list") << kRoomList;
}

void TestRoomInformation::storedQuietSettingOnEveryRoad()
{
    QFETCH(int, road);
    CommonFun::writeIniValue(m_setup->settingsFile(), MUParlix::kRoomMsgSetGroup + "/" + kRoomB,
                             MUParlix::kQuietSetting);
    newManager();
    m_setup->acceptPushedRoomMessages();
    holdFor(road, kRoomB, 3);

    QList<bool> announcedQuiet;
    m_setup->receiver().observers.insert(4433, [&](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        if (const MucRoomData *room = BaseEvent::fromAddress<const MucRoomData>(address))
            announcedQuiet << room->getRoomFlag2();
    });
    // What is in place when the first held message goes out.
    QList<bool> atRelease;
    m_setup->receiver().answers.insert(4248, [&](BaseEvent &) {
        if (!atRelease.isEmpty())
            return;
        atRelease << m_setup->manager().getRoom(kRoomB).getRoomFlag2()
                  << CommonFun::getRoomMap().value(kRoomB).getRoomFlag2()
                  << (DBMuc::getMucRoom(kRoomB).getRoomJid() == kRoomB);
    });
    arrive(road, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Quiet room")));
    RoomTestSetup::settle();

    QVERIFY(m_setup->manager().getRoom(kRoomB).getRoomFlag2());
    QVERIFY(CommonFun::getRoomMap().value(kRoomB).getRoomFlag2());
    QCOMPARE(atRelease, (QList<bool>{true, true, true}));
    if (road == kNewRoomInformation) {
        QVERIFY(!announcedQuiet.isEmpty());
        QVERIFY(!announcedQuiet.contains(false));
        const QList<int> ids = m_setup->ids();
        QVERIFY(ids.indexOf(4433) < ids.indexOf(4248));
    } else {
        QVERIFY(announcedQuiet.isEmpty());
    }
    // Released all the same, with the sound.
    QCOMPARE(handedOn(prefixOf(kRoomB)), shownRange(kRoomB, 3));
    QCOMPARE(m_sounds, 1);

    reopenStore();
    QCOMPARE(DBMuc::getMucRoom(kRoomB).getRoomName(), QStringLiteral("Quiet room"));
}

void TestRoomInformation::changedPlaceholderNotHandedOn_data()
{
    QTest::addColumn<int>("change");
    QTest::newRow("renamed (104)") << kRename;
    QTest::newRow("invitation result (101)") << kInvitationResult;
    QTest::newRow("bar-code join (107)") << kBarCodeSwitch;
    QTest::newRow("join validation (108)") << kJoinValidation;
    QTest::newRow("watermark (109)") << kWaterMark;
    QTest::newRow("manager (105)") << kManager;
    QTest::newRow("head image (4150)") << kHeadImage;
    QTest::newRow("message setting (4430)") << kMessageSetting;
}

void TestRoomInformation::changedPlaceholderNotHandedOn()
{
    QFETCH(int, change);
    holdFor(kPlaceholderInformation, kRoomB, 1);
    applyChange(change, kRoomB);
    RoomTestSetup::settle();

    QVERIFY(m_setup->manager().isExistedRoom(kRoomB));
    QVERIFY(!CommonFun::getRoomMap().contains(kRoomB));
    const QMap<QString, MucRoomData> context = CommonFun::getRoomMap();
    for (const MucRoomData &room : context)
        QVERIFY(!room.getRoomJid().isEmpty());
    reopenStore();
    QCOMPARE(roomRows(QString()), 0);

    // The room's information makes it real: handed to the context alive,
    // stored under its jid, its messages released.
    arrive(kPlaceholderInformation, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Real name")));
    const MucRoomData inContext = CommonFun::getRoomMap().value(kRoomB);
    QCOMPARE(inContext.getRoomJid(), kRoomB);
    QVERIFY(inContext.getRoomFlag1());
    QCOMPARE(handedOn(prefixOf(kRoomB)).value(0), shown(messageId(kRoomB, 0)));
    reopenStore();
    QCOMPARE(roomRows(QStringLiteral(" WHERE roomJid IS NULL OR roomJid = ''")), 0);
    QCOMPARE(roomRows(QStringLiteral(" WHERE roomJid = ? AND roomName = ?"), {kRoomB, QStringLiteral("Real name")}), 1);
}

void TestRoomInformation::oneSoundPerRelease_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("nested");
    QTest::addColumn<bool>("otherRoom");
    QTest::addColumn<int>("times");
    QTest::addColumn<int>("sounds");
    QTest::newRow("room list during information") << kRoomInfoEvent << kRoomListEvent << false << 1 << 1;
    QTest::newRow("information during room list") << kRoomListEvent << kRoomInfoEvent << false << 1 << 1;
    QTest::newRow("room list during room list") << kRoomListEvent << kRoomListEvent << false << 1 << 1;
    QTest::newRow("room list three times during information") << kRoomInfoEvent << kRoomListEvent << false << 3 << 1;
    // Another room's release is a release of its own.
    QTest::newRow("another room's information during a release")
        << kRoomInfoEvent << kRoomInfoEvent << true << 1 << 2;
}

void TestRoomInformation::oneSoundPerRelease()
{
    QFETCH(int, outer);
    QFETCH(int, nested);
    QFETCH(bool, otherRoom);
    QFETCH(int, times);
    QFETCH(int, sounds);
    holdFor(kPlaceholderInformation, kRoomB, kHeldCount);
    if (otherRoom)
        holdFor(kPlaceholderInformation, kRoomA, 3);
    const QString nestedRoom = otherRoom ? kRoomA : kRoomB;

    // The nested event comes in while the 5th message is handed on, again
    // with the 25th and the 41st when it comes three times.
    const QList<int> nestedAt = QList<int>{5, 25, 41}.mid(0, times);
    int released = 0;
    m_setup->receiver().answers.insert(4248, [&](BaseEvent &) {
        if (nestedAt.contains(++released))
            postRoomEvent(nested, RoomTestSetup::liveRoom(nestedRoom));
    });
    arrive(outer == kRoomListEvent ? kRoomList : kPlaceholderInformation, RoomTestSetup::liveRoom(kRoomB));
    RoomTestSetup::settle();

    QCOMPARE(handedOn(prefixOf(kRoomB)), shownRange(kRoomB, kHeldCount));
    if (otherRoom)
        QCOMPARE(handedOn(prefixOf(kRoomA)), shownRange(kRoomA, 3));
    QCOMPARE(m_sounds, sounds);

    // Nothing waits any more: the next message goes straight on, silently.
    PushedMessages::send(RoomTestSetup::pushedRoomMessage(messageId(kRoomB, kHeldCount), kRoomB, "100"));
    QCOMPARE(handedOn(prefixOf(kRoomB)).value(kHeldCount), shown(messageId(kRoomB, kHeldCount)));
    QCOMPARE(m_sounds, sounds);
    reopenStore();
    QCOMPARE(RoomTestSetup::storedRoomRows(kRoomB), kHeldCount + 1);
}

void TestRoomInformation::roomListAfterDepartureDuringRelease_data()
{
    QTest::addColumn<bool>("knownBefore");
    QTest::addColumn<int>("departure");
    QTest::addColumn<bool>("comesBack");
    const QList<QPair<const char *, int>> departures = {{"dissolved", kDissolvedEvent},
                                                        {"left", kMemberLeftEvent},
                                                        {"removed", kMemberRemovedEvent}};
    for (const bool known : {true, false}) {
        const char *which = known ? "known before" : "new in the list";
        for (const auto &departure : departures)
            QTest::addRow("%s: %s", which, departure.first) << known << departure.second << false;
        QTest::addRow("%s: dissolved and back by its information", which) << known << kDissolvedEvent << true;
    }
}

// The list [A, B]: B departs while A's held messages go out (the release
// runs the event loop). The list goes on with what is true then: B stays
// gone in the map, the context and the store, also at the next start; a B
// that came back meanwhile is kept as its information gave it.
void TestRoomInformation::roomListAfterDepartureDuringRelease()
{
    QFETCH(bool, knownBefore);
    QFETCH(int, departure);
    QFETCH(bool, comesBack);
    if (knownBefore) {
        deliverRoomList({RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Old"))});
        QVERIFY(m_setup->manager().isExistedRoom(kRoomB));
        reopenStore();
        QCOMPARE(roomRows(QStringLiteral(" WHERE roomJid = ? AND isExist = 'T'"), {kRoomB}), 1);
    }
    holdFor(kPlaceholderInformation, kRoomA, kHeldCount);
    duringRelease([=] {
        postDeparture(departure, kRoomB);
        if (comesBack)
            postRoomEvent(kRoomInfoEvent, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Back")));
    });
    deliverRoomList({RoomTestSetup::liveRoom(kRoomA, QStringLiteral("Team")),
                     RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Listed"))});
    RoomTestSetup::settle();

    QCOMPARE(handedOn(prefixOf(kRoomA)), shownRange(kRoomA, kHeldCount));
    QCOMPARE(m_setup->manager().isExistedRoom(kRoomB), comesBack);
    // In the context only as a room gone, if at all.
    const MucRoomData inContext = CommonFun::getRoomMap().value(kRoomB);
    if (knownBefore || comesBack) {
        QCOMPARE(inContext.getRoomFlag1(), comesBack);
        QCOMPARE(inContext.getIsExist(), comesBack);
    } else if (CommonFun::getRoomMap().contains(kRoomB)) {
        QVERIFY(!inContext.getRoomFlag1());
        QVERIFY(!inContext.getIsExist());
    }
    const QStringList added = m_setup->once(4516);
    QVERIFY(added.contains("[" + RoomTestSetup::quoted(kRoomA) + "]"));
    if (comesBack) {
        QCOMPARE(m_setup->manager().getRoom(kRoomB).getRoomName(), QStringLiteral("Back"));
        QCOMPARE(inContext.getRoomName(), QStringLiteral("Back"));
    } else {
        QVERIFY(!added.contains("[" + RoomTestSetup::quoted(kRoomB) + "]"));
    }

    reopenStore();
    QCOMPARE(DBMuc::getMucRoomList(m_setup->ownJid()).contains(kRoomB), comesBack);
    QCOMPARE(roomRows(QStringLiteral(" WHERE roomJid = ? AND isExist = 'T'"), {kRoomB}), comesBack ? 1 : 0);
    if (comesBack)
        QCOMPARE(DBMuc::getMucRoom(kRoomB).getRoomName(), QStringLiteral("Back"));

    newManager();
    RoomTestSetup::deliver(4209, [](BaseEvent &, QDataStream &) {});
    QCOMPARE(m_setup->manager().isExistedRoom(kRoomB), comesBack);
    QVERIFY(m_setup->manager().isExistedRoom(kRoomA));
}

void TestRoomInformation::goneAndBackDuringOwnRelease_data()
{
    QTest::addColumn<int>("comeback");
    QTest::newRow("back by its information") << kRoomInfoEvent;
    QTest::newRow("back by another room list") << kRoomListEvent;
}

// A room of the list dissolved and joined again while its own held
// messages go out: held as it came back, and the server side learns of it
// by one 4516, none twice.
void TestRoomInformation::goneAndBackDuringOwnRelease()
{
    QFETCH(int, comeback);
    holdFor(kPlaceholderInformation, kRoomB, kHeldCount);
    duringRelease([=] {
        postDeparture(kDissolvedEvent, kRoomB);
        postRoomEvent(comeback, RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Back")));
    });
    deliverRoomList({RoomTestSetup::liveRoom(kRoomB, QStringLiteral("Team"))});
    RoomTestSetup::settle();

    QVERIFY(m_setup->manager().isExistedRoom(kRoomB));
    QCOMPARE(m_setup->manager().getRoom(kRoomB).getRoomName(), QStringLiteral("Back"));
    QVERIFY(CommonFun::getRoomMap().value(kRoomB).getRoomFlag1());
    QCOMPARE(m_setup->once(4516), QStringList{"[" + RoomTestSetup::quoted(kRoomB) + "]"});
    const QList<int> ids = m_setup->ids();
    // After the dissolution took it out (4454: off the room list).
    QVERIFY(ids.indexOf(4454) >= 0);
    QVERIFY(ids.indexOf(4516) > ids.indexOf(4454));
    reopenStore();
    QCOMPARE(roomRows(QStringLiteral(" WHERE roomJid = ? AND isExist = 'T'"), {kRoomB}), 1);
}

QTEST_MAIN(TestRoomInformation)
#include "tst_roominformation.moc"
