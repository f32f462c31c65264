/*
 * Exercises how the group-chat manager releases messages held for a room, adds rooms to the local
 * list, keeps message settings in an ini file and saves member rows in a delayed batch. init()
 * gives each test a new setup whose manager reports its sounds to m_sounds and has a short save
 * delay. Posted events are mostly read after settle(), whereas the batch tests poll the database
 * until the rows appear, which also keeps the event loop running for the save timer. Tests of
 * loading write the ini file first and then build another manager.
 */
#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/FriendData.h"
#include "store/DBManager.h"
#include "store/DBMuc.h"
#include "tests/support/PeerIds.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/SoundCountingRooms.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <memory>

// The group-chat manager's announcing of rooms with the release of held
// messages, the local room list, the per-room message settings and the
// batch writer of member rows.
class TestMuParlixSaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void heldMessagesReleased_data();
    void heldMessagesReleased();
    void heldMessagesReleasedOnce();
    void resetDropsHeldMessages();
    void silentAnnounceWithoutMessages();
    void saveLocalMuc_data();
    void saveLocalMuc();
    void messageSetting_data();
    void messageSetting();
    void storedSettings_data();
    void storedSettings();
    void settingsWithoutUserSettings();
    void oneBatchForTwoRooms();
    void queueingAgainDelaysTheBatch();
    void updateOfUncachedMember();

private:
    std::unique_ptr<RoomTestSetup> m_setup;
    MUParlix *m_manager = nullptr;
    int m_sounds = 0;
};

namespace {
// The save delay of the tests: batches are written soon after queueing.
constexpr int kTestSaveDelayMs = 100;
} // namespace

namespace {

const QString kRoomA = QStringLiteral("room-a@c.im.example.invalid");
const QString kRoomB = QStringLiteral("room-b@c.im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");

// Counts the posted events delivered to it.
class EventCounter : public QObject
{
public:
    int delivered = 0;

protected:
    // Qt routes events of type QEvent::User and above to customEvent(), so the markers of
    // heldMessagesReleased() are counted on delivery and not when posted.
    void customEvent(QEvent *) override { ++delivered; }
};

MessageData message(int index)
{
    MessageData m;
    m.setMsgId(QStringLiteral("m%1").arg(index));
    return m;
}


// The batch writer takes member names from the contacts, so the nickname given here is the name
// expected in the database.
void addContact(const QString &jid, const QString &nickName)
{
    FriendData contact(jid);
    VcardInfo card;
    card.setNickName(nickName);
    contact.setVcardInfo(card);
    RoomTestSetup::addContact(contact);
}


// The column name goes into the SQL text because a bound value cannot stand for an identifier, so
// pass a fixed column name; the jids are bound.
QVariant memberColumn(const QString &roomJid, const QString &memberJid, const QString &column)
{
    return TestStore::scalar(DBManager::localDatabase(),
                             QStringLiteral("SELECT %1 FROM mucmembers WHERE roomJid = ? AND memberJid = ?").arg(column),
                             {roomJid, memberJid});
}

int memberRows(const QString &roomJid)
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM mucmembers WHERE roomJid = ?"),
                             {roomJid})
        .toInt();
}

} // namespace

void TestMuParlixSaving::init()
{
    // One test object runs every test, so the count has to start again from zero.
    m_sounds = 0;
    m_setup = std::make_unique<RoomTestSetup>(std::make_unique<SoundCountingRooms>(m_sounds));
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
    m_manager->setSaveDelay(kTestSaveDelayMs);
}

void TestMuParlixSaving::cleanup()
{
    m_manager = nullptr;
    m_setup.reset();
}

void TestMuParlixSaving::heldMessagesReleased_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("twenty") << 20;
    QTest::newRow("forty-five") << 45;
}

void TestMuParlixSaving::heldMessagesReleased()
{
    QFETCH(int, count);
    for (int i = 0; i < count; ++i)
        m_manager->holdRoomMessage(kRoomA, message(i));
    // Each released message posts a marker; the markers delivered by the
    // time a message is sent tell when the event loop last ran.
    EventCounter markers;
    QList<int> deliveredAtSend;
    m_setup->receiver().answers.insert(4248, [&](BaseEvent &) {
        // A marker is delivered when the event loop runs, so messages sent without a break between
        // them note the same count.
        deliveredAtSend << markers.delivered;
        QCoreApplication::postEvent(&markers, new QEvent(QEvent::User));
    });

    // addRoom() has to run the event loop itself, since the whole release is checked before
    // settle() is called.
    m_manager->addRoom(kRoomA, RoomTestSetup::room(kRoomA), false);

    QList<int> expected;
    QStringList sent;
    for (int i = 0; i < count; ++i) {
        // Integer division rounds i down to the start of its batch. If kReleaseBatch were 20,
        // messages 0 to 19 would expect 0 markers, 20 to 39 would expect 20 and 40 to 44 would
        // expect 40: the markers of earlier batches have been delivered, those of the current
        // batch have not.
        expected << i / MUParlix::kReleaseBatch * MUParlix::kReleaseBatch;
        sent << QStringLiteral("[MessageData{msgId=\"m%1\"}]").arg(i);
    }
    QCOMPARE(deliveredAtSend, expected);
    QCOMPARE(m_setup->payloads(4248), sent);
    QCOMPARE(m_sounds, 1);
    RoomTestSetup::settle();
    const QString announced = "[MucRoomData{roomJid=" + RoomTestSetup::quoted(kRoomA) + "}, true]";
    QCOMPARE(m_setup->payloads(4433), (QStringList {announced, announced, announced}));
    // Three events come before the first message, so the messages fill indexes 3 to count + 2;
    // with 45 messages that is 3 to 47.
    QCOMPARE(m_setup->msgIds().mid(3, count), QVector<int>(count, 4248).toList());
    QCOMPARE(m_setup->msgIds().last(), 4516);
    QVERIFY(m_setup->payloads(4594).isEmpty()); // the room is held already
}

void TestMuParlixSaving::heldMessagesReleasedOnce()
{
    m_manager->holdRoomMessage(kRoomA, message(0));
    m_manager->holdRoomMessage(kRoomA, message(1));
    m_manager->holdRoomMessage(kRoomB, message(2));
    m_setup->addRoom(RoomTestSetup::room(kRoomA));
    QCOMPARE(m_sounds, 1);

    // Nothing is held for room A any more, so announcing it again posts no event and makes no
    // sound.
    m_manager->announceRoom(m_manager->getRoom(kRoomA), true);
    RoomTestSetup::settle();
    QVERIFY(m_setup->receiver().events.isEmpty());
    QCOMPARE(m_sounds, 1);

    // The other room's message still waits for it.
    m_manager->announceRoom(RoomTestSetup::room(kRoomB), true);
    RoomTestSetup::settle();
    QCOMPARE(m_setup->payloads(4248), QStringList {"[MessageData{msgId=\"m2\"}]"});
    // The room was not held: it is kept in the local room list now.
    QCOMPARE(m_setup->payloads(4594), QStringList {"[" + RoomTestSetup::quoted(kRoomB) + ", \"auto_save\"]"});
    // announceRoom() added the room itself because a message was waiting;
    // silentAnnounceWithoutMessages() shows that without one the room is not added.
    QVERIFY(m_manager->isExistedRoom(kRoomB));
}

void TestMuParlixSaving::resetDropsHeldMessages()
{
    m_manager->holdRoomMessage(kRoomA, message(0));
    m_manager->reset();
    m_setup->addRoom(RoomTestSetup::room(kRoomA));
    // Releasing held messages makes a sound, so a count of 0 shows that reset() dropped the
    // message, while the room is still added.
    QCOMPARE(m_sounds, 0);
    QVERIFY(m_manager->isExistedRoom(kRoomA));
}

void TestMuParlixSaving::silentAnnounceWithoutMessages()
{
    m_manager->announceRoom(RoomTestSetup::room(kRoomA), true);
    RoomTestSetup::settle();
    QVERIFY(m_setup->receiver().events.isEmpty());
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    QCOMPARE(m_sounds, 0);
}

void TestMuParlixSaving::saveLocalMuc_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("posted");
    QTest::addColumn<QString>("logged");
    const QString name = QStringLiteral("name of ") + kRoomA;
    QTest::newRow("auto save, held") << true << "auto_save" << false
                                     << "MUParlix::saveLocalMuc,本地已经存在，不用再更新" + kRoomA;
    QTest::newRow("auto save, not held") << false << "auto_save" << true
                                         << QStringLiteral("MUParlix::saveLocalMuc,程序自动保存到本地,需要刷新界面!roomName=");
    // A removal by the user is posted even though the room is held, whereas an automatic save of a
    // held room posts nothing.
    QTest::newRow("user remove, held") << true << "user_remove" << true
                                       << "MUParlix::saveLocalMuc，用户从通讯录移除，需要刷新界面!roomName=" + name;
    // Reasons are matched with case, so this one is unknown: no event is posted, and the empty
    // text means that no log line is looked for.
    QTest::newRow("other reason") << false << "AUTO_SAVE" << false << QString();
}

void TestMuParlixSaving::saveLocalMuc()
{
    QFETCH(bool, held);
    QFETCH(QString, reason);
    QFETCH(bool, posted);
    QFETCH(QString, logged);
    if (held)
        m_setup->addRoom(RoomTestSetup::room(kRoomA));

    m_manager->saveLocalMuc(kRoomA, reason);
    RoomTestSetup::settle();

    const QString saved = "[" + RoomTestSetup::quoted(kRoomA) + ", " + RoomTestSetup::quoted(reason) + "]";
    QCOMPARE(m_setup->payloads(4594), posted ? QStringList {saved} : QStringList());
    const QString log = m_setup->store().log();
    if (!logged.isEmpty())
        QVERIFY2(log.contains(logged), qPrintable(log));
    // Reads as an implication: if the log says that the view needs a refresh, the event must have
    // been posted.
    QVERIFY(!log.contains(QStringLiteral("需要刷新界面")) || posted);
    // The room is held now; a room that was not held has a default record.
    QVERIFY(m_manager->isExistedRoom(kRoomA));
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomJid(), held ? kRoomA : QString());
    // The default record also reaches the shared room map, unlike one made by
    // addRoomPlaceholder(), and does so even for the unknown reason.
    QVERIFY(CommonFun::getRoomMap().contains(kRoomA));
}

void TestMuParlixSaving::messageSetting_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<int>("setting");
    QTest::addColumn<QStringList>("listTold");
    const QString room = "[" + RoomTestSetup::quoted(kRoomA);
    // The 4455 event goes out for held rooms alone, and its flag is true for a setting other than
    // 1. The setting itself is kept and posted with 4672 in either case.
    QTest::newRow("quiet, not held") << false << 2 << QStringList();
    QTest::newRow("quiet, held") << true << 2 << QStringList {room + ", true]"};
    QTest::newRow("alert, held") << true << 1 << QStringList {room + ", false]"};
    QTest::newRow("any other value, held") << true << 5 << QStringList {room + ", true]"};
}

void TestMuParlixSaving::messageSetting()
{
    QFETCH(bool, held);
    QFETCH(int, setting);
    QFETCH(QStringList, listTold);
    if (held)
        m_setup->addRoom(RoomTestSetup::room(kRoomA));

    m_manager->setRoomMsgSetting(kRoomA, setting);
    RoomTestSetup::settle();

    QCOMPARE(m_setup->payloads(4455), listTold);
    QCOMPARE(m_setup->payloads(4672), QStringList {QStringLiteral("[%1, %2]").arg(RoomTestSetup::quoted(kRoomA)).arg(setting)});
    QCOMPARE(m_manager->getRoomMsgSetting(kRoomA), setting);
    QCOMPARE(m_manager->getRoomMsgSettings(), (QMap<QString, int> {{kRoomA, setting}}));
    // Storing a setting does not make a room held, so a setting may exist for a room that has no
    // record.
    QCOMPARE(m_manager->isExistedRoom(kRoomA), held);
    if (held) {
        QCOMPARE(m_manager->getRoom(kRoomA).getRoomFlag2(), setting != 1); // quiet
        QCOMPARE(CommonFun::getRoomMap().value(kRoomA).getRoomFlag2(), setting != 1);
    }
    QSettings ini(m_setup->settingsFile(), QSettings::IniFormat);
    QCOMPARE(ini.value(MUParlix::kRoomMsgSetGroup + QLatin1Char('/') + kRoomA).toInt(), setting);
}

// 2 is loaded as it is, while 1, 3 and text that is not a number load as 1. Loading is stricter
// than setRoomMsgSetting(), which keeps a 5 in messageSetting().
void TestMuParlixSaving::storedSettings_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("loaded");
    QTest::newRow("2") << "2" << 2;
    QTest::newRow("1") << "1" << 1;
    QTest::newRow("3") << "3" << 1;
    QTest::newRow("text") << "quiet" << 1;
}

void TestMuParlixSaving::storedSettings()
{
    QFETCH(QString, stored);
    QFETCH(int, loaded);
    {
        // The inner block destroys this object before the next manager is built, and its
        // destructor writes the values to the file.
        QSettings ini(m_setup->settingsFile(), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        ini.setValue(MUParlix::kRoomMsgSetGroup + QLatin1Char('/') + kRoomA, stored);
        ini.setValue(QStringLiteral("other/") + kRoomB, QStringLiteral("2"));
    }
    // init() built its manager before the file held these values, so a new one is needed to test a
    // start with them.
    MUParlix manager;
    QCOMPARE(manager.getRoomMsgSettings(), (QMap<QString, int> {{kRoomA, loaded}}));
    QCOMPARE(manager.getRoomMsgSetting(kRoomB), 1);

    // A quiet room is loaded quiet; a new setting is there after a restart.
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::room(kRoomA));
    manager.loadLocalRooms();
    QCOMPARE(manager.getRoom(kRoomA).getRoomFlag2(), loaded != 1);
    manager.setRoomMsgSetting(kRoomB, 2);
    MUParlix restarted;
    QCOMPARE(restarted.getRoomMsgSettings(), (QMap<QString, int> {{kRoomA, loaded}, {kRoomB, 2}}));
}

void TestMuParlixSaving::settingsWithoutUserSettings()
{
    CommonFun::setUserSettings(nullptr);
    MUParlix manager;
    QVERIFY(manager.getRoomMsgSettings().isEmpty());

    manager.setRoomMsgSetting(kRoomA, 2);
    RoomTestSetup::settle();

    // Without a settings file the value is still kept in memory and posted, and the log notes the
    // missing file.
    QCOMPARE(manager.getRoomMsgSetting(kRoomA), 2);
    QCOMPARE(m_setup->payloads(4672), QStringList {"[" + RoomTestSetup::quoted(kRoomA) + ", 2]"});
    QVERIFY(m_setup->store().log().contains(QStringLiteral("MUParlix::setRoomMsgSetting,no user settings file")));
}

void TestMuParlixSaving::oneBatchForTwoRooms()
{
    addContact(kBob, QStringLiteral("Bob"));
    addContact(kCarol, QStringLiteral("Carol"));
    m_manager->setMemberSignature(kRoomA, kCarol, QStringLiteral("Carol in A"));

    // Room B is queued first, so finding room A written first proves sorting and not queue order.
    m_manager->queueMembersForSave(kRoomB, {kBob});
    m_manager->queueMembersForSave(kRoomA, {kBob, kCarol});
    // The same members again in another order: duplicates are merged, so room A ends with two rows
    // and not four.
    m_manager->queueMembersForSave(kRoomA, {kCarol, kBob});

    // Room B is written last, so once its row appears, room A's rows can be counted without a
    // further wait.
    QTRY_COMPARE_WITH_TIMEOUT(memberRows(kRoomB), 1, 5000);
    QCOMPARE(memberRows(kRoomA), 2);
    // Rooms in ascending order: room A's rows were written first.
    const QVariant firstRoom = TestStore::scalar(DBManager::localDatabase(),
                                                 QStringLiteral("SELECT roomJid FROM mucmembers ORDER BY rowid LIMIT 1"));
    QCOMPARE(firstRoom.toString(), kRoomA);
    const QString log = m_setup->store().log();
    QCOMPARE(log.count(QStringLiteral("enter MUParlix::slot_saveTimeout")), 1);
    QCOMPARE(log.count(QStringLiteral("enter MUParlix::DBMuc::saveMucMember")), 2);
    QCOMPARE(log.count(QStringLiteral("enter MUParlix::DBMuc::updateMucMember")), 0);

    // Reopening the store shows that the rows outlast the connection that wrote them.
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(memberColumn(kRoomB, kBob, QStringLiteral("memberName")).toString(), QStringLiteral("Bob"));
    QCOMPARE(memberColumn(kRoomA, kCarol, QStringLiteral("memberName")).toString(), QStringLiteral("Carol"));
    QCOMPARE(memberColumn(kRoomA, kCarol, QStringLiteral("mucsignature")).toString(), QStringLiteral("Carol in A"));
    QCOMPARE(memberRows(kRoomA), 2);
}

void TestMuParlixSaving::queueingAgainDelaysTheBatch()
{
    addContact(kBob, QStringLiteral("Bob"));
    const int delay = 1000;
    m_manager->setSaveDelay(delay);
    QElapsedTimer clock;
    clock.start();
    m_manager->queueMembersForSave(kRoomA, {kBob});
    // Queued again well before the delay runs out: the batch waits a whole
    // delay from then on.
    qint64 requeuedAt = -1;
    // The -1 means that the callback has not run, so the checks below fail in that case instead of
    // taking it for zero rows.
    int rowsWhenRequeued = -1;
    // Fires after 1000 / 20 = 50 ms. Capturing the locals by reference works because the callback
    // runs inside the polling below, while they still exist.
    QTimer::singleShot(delay / 20, m_manager, [&]() {
        rowsWhenRequeued = memberRows(kRoomA);
        m_manager->queueMembersForSave(kRoomA, {kBob});
        requeuedAt = clock.elapsed();
    });
    QTRY_COMPARE_WITH_TIMEOUT(memberRows(kRoomA), 1, 5000);
    QVERIFY(requeuedAt >= 0);
    QCOMPARE(rowsWhenRequeued, 0);
    // A coarse timer may fire up to 5 % early.
    QVERIFY(clock.elapsed() >= requeuedAt + delay * 95 / 100);
    // A single timer run shows that queueing again restarted the pending delay and did not add a
    // second batch.
    QCOMPARE(m_setup->store().log().count(QStringLiteral("enter MUParlix::slot_saveTimeout")), 1);
}

// The queued record has just a jid: the new name comes from the contact and reaches Bob's row in
// both rooms, while the signatures, which differ by room, stay as they were.
void TestMuParlixSaving::updateOfUncachedMember()
{
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Old"), QStringLiteral("sig A"))});
    DBMuc::saveMucMember(kRoomB, {RoomTestSetup::member(kBob, QStringLiteral("Old"), QStringLiteral("sig B"))});
    addContact(kBob, QStringLiteral("Nick"));

    // Queued twice, yet written by one update call, as the log count below checks.
    m_manager->queueMemberUpdate(MucMemberData(kBob));
    m_manager->queueMemberUpdate(MucMemberData(kBob));

    QTRY_COMPARE_WITH_TIMEOUT(memberColumn(kRoomA, kBob, QStringLiteral("memberName")).toString(), QStringLiteral("Nick"), 5000);
    const QString log = m_setup->store().log();
    QCOMPARE(log.count(QStringLiteral("enter MUParlix::DBMuc::updateMucMember")), 1);
    QCOMPARE(log.count(QStringLiteral("enter MUParlix::DBMuc::saveMucMember")), 0);
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(memberColumn(kRoomB, kBob, QStringLiteral("memberName")).toString(), QStringLiteral("Nick"));
    QCOMPARE(memberColumn(kRoomA, kBob, QStringLiteral("mucsignature")).toString(), QStringLiteral("sig A"));
    QCOMPARE(memberColumn(kRoomB, kBob, QStringLiteral("mucsignature")).toString(), QStringLiteral("sig B"));
}

QTEST_MAIN(TestMuParlixSaving)
#include "tst_muparlixsaving.moc"
