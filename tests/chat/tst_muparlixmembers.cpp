/*
 * Checks how MUParlix fills and refreshes its member records and rooms, and which events it raises
 * on the way. Tests put contacts into the shared context or rows into the store, call the manager,
 * let RoomTestSetup::settle() run the pending events, and compare the recorded payloads with the
 * text built by memberList() and textPair(). The order of preparation matters: records and
 * signatures are cached on first lookup, so data meant to be seen has to be there before that
 * lookup. Where persistence is the point, the store is closed and reopened or a second manager is
 * created, so that cached values cannot hide a missing write.
 */
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/FriendData.h"
#include "core/VcardInfo.h"
#include "store/DBManager.h"
#include "store/DBMuc.h"
#include "tests/support/RoomTestSetup.h"

#include <QSettings>
#include <QtTest>

#include <functional>
#include <memory>

using MemberChange = std::function<void(MUParlix &)>;
// Lets a std::function travel in a QVariant, which addColumn and QFETCH need for the "change"
// column. The macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(MemberChange)

// Rooms and members loaded from the store or asked of the server side, the
// member records built from the contact data, and display names.
class TestMuParlixMembers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void displayName_data();
    void displayName();
    void memberDisplayName_data();
    void memberDisplayName();
    void memberBuiltFromContactOnce();
    void signatureOnlyInTheRoom();
    void missingSignatureIsCached();
    void membersInMemory_data();
    void membersInMemory();
    void membersFromStoreAreMerged();
    void localRoomsLoadedSilently();
    void contactChanges_data();
    void contactChanges();
    void cardUpdatesStoredMembers();
    void ownCardChangesNothing();
    void signatureStored();

private:

    // Owns the manager behind m_manager, which is therefore valid only from init() to cleanup().
    std::unique_ptr<RoomTestSetup> m_setup;
    MUParlix *m_manager = nullptr;
};

namespace {

const QString kRoomA = QStringLiteral("room-a@c.im.example.invalid");
const QString kRoomB = QStringLiteral("room-b@c.im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");

FriendData contact(const QString &jid, const QString &remark, const QString &nickName)
{
    FriendData data(jid);
    data.setRemark(remark);
    VcardInfo card;
    card.setNickName(nickName);
    card.setName(QStringLiteral("acc-") + jid.section(QLatin1Char('@'), 0, 0));
    card.setHeadName(QStringLiteral("photo1"));
    card.setCardValue1(7);
    card.setCardFlag3(false);
    card.memberText = QStringLiteral("CC1");
    data.setVcardInfo(card);
    data.friendFlags = {true, true, false, false};
    return data;
}



// Expected payload of event 4617, for example [true, "room", MucMemberList[2]["a","b"], same]. The
// order of the jids counts. Chained arg() calls fill the lowest marker left, so an argument
// containing %2 or %3 would break the text; the jids used here have none.
QString memberList(const QString &roomJid, const QStringList &jids)
{
    QStringList quotedJids;
    for (const QString &jid : jids)
        quotedJids << RoomTestSetup::quoted(jid);
    return QStringLiteral("[true, %1, MucMemberList[%2][%3], same]")
        .arg(RoomTestSetup::quoted(roomJid))
        .arg(jids.size())
        .arg(quotedJids.join(QLatin1Char(',')));
}

// Expected payload of event 4456: the member's jid and the name now shown for them.
QString textPair(const QString &a, const QString &b)
{
    return QStringLiteral("[%1, %2]").arg(RoomTestSetup::quoted(a), RoomTestSetup::quoted(b));
}

// Gives m0, m1 and so on, and an empty list for 0, so a test can fill a room to a chosen size.
QStringList jidsOf(int count)
{
    QStringList jids;
    for (int i = 0; i < count; ++i)
        jids << QStringLiteral("m%1@im.example.invalid").arg(i);
    return jids;
}

} // namespace

void TestMuParlixMembers::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
}

void TestMuParlixMembers::cleanup()
{
    // Cleared before the setup is destroyed, so the pointer does not outlive the manager.
    m_manager = nullptr;
    m_setup.reset();
}


void TestMuParlixMembers::displayName_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("signature");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accountNo");
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("shown");
    // Each row empties one more field than the row before, so the rows together fix the order of
    // precedence: remark, signature, name, account number, user part of the jid.
    QTest::newRow("remark first") << "R" << "S" << "N" << "A" << kBob << "R";
    QTest::newRow("signature before name") << "" << "S" << "N" << "A" << kBob << "S";
    QTest::newRow("name") << "" << "" << "N" << "A" << kBob << "N";
    QTest::newRow("account number") << "" << "" << "" << "A" << kBob << "A";
    // Both the domain and the resource "/pc" are cut. A jid without an at sign is shown whole, as
    // the next row expects.
    QTest::newRow("user part of the jid") << "" << "" << "" << "" << "bob@im.example.invalid/pc" << "bob";
    QTest::newRow("jid without at sign") << "" << "" << "" << "" << "bob" << "bob";
    QTest::newRow("nothing at all") << "" << "" << "" << "" << "" << "";
}

void TestMuParlixMembers::displayName()
{
    QFETCH(QString, remark);
    QFETCH(QString, signature);
    QFETCH(QString, name);
    QFETCH(QString, accountNo);
    QFETCH(QString, jid);
    QFETCH(QString, shown);
    // Works on the record alone. No manager or store is involved, so this fixes the rule that the
    // manager's own lookup builds on.
    MucMemberData member(jid);
    member.setMySetName(remark);
    member.setMucSignature(signature);
    member.setMemberName(name);
    member.setAccountNo(accountNo);
    QCOMPARE(member.getDisplayName(), shown);
}

void TestMuParlixMembers::memberDisplayName_data()
{
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("nickName");
    QTest::addColumn<QString>("storedSignature");
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("shown");
    // The given name fills only the gap of a missing nickname. Remark and signature still win over
    // it, and the account number comes last, read from the contact as acc-bob.
    QTest::newRow("given name stands in for a missing nickname") << "" << "" << "" << "Given" << "Given";
    QTest::newRow("nickname before the given name") << "" << "Nick" << "" << "Given" << "Nick";
    QTest::newRow("remark before the given name") << "Remark" << "" << "" << "Given" << "Remark";
    QTest::newRow("signature before the given name") << "" << "" << "Sig" << "Given" << "Sig";
    QTest::newRow("account number without names") << "" << "" << "" << "" << "acc-bob";
}

void TestMuParlixMembers::memberDisplayName()
{
    QFETCH(QString, remark);
    QFETCH(QString, nickName);
    QFETCH(QString, storedSignature);
    QFETCH(QString, given);
    QFETCH(QString, shown);
    RoomTestSetup::addContact(contact(kBob, remark, nickName));
    // Has to be stored before the first lookup, because a signature found missing is cached as
    // missing.
    if (!storedSignature.isEmpty())
        DBMuc::saveMucSignature(kRoomA, kBob, storedSignature);

    QCOMPARE(m_manager->getMemberDisplayName(kBob, given, kRoomA), shown);
    // The given name is not kept in the cached record.
    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMemberName(), nickName);
}

void TestMuParlixMembers::memberBuiltFromContactOnce()
{
    RoomTestSetup::addContact(contact(kBob, QStringLiteral("Remark"), QStringLiteral("Nick")));

    // An empty room jid asks for the member without any room, so no signature comes into play.
    const MucMemberData member = m_manager->getRoomMember(QString(), kBob);
    // A second record derives the head name and path from the same picture name. The expectation
    // thus follows the class's own rule and does not spell out a path.
    MucMemberData head;
    head.setHeadImage(QStringLiteral("photo1"));
    QCOMPARE(member.getMemberJid(), kBob);
    QCOMPARE(member.getMySetName(), QStringLiteral("Remark"));
    QCOMPARE(member.getMemberName(), QStringLiteral("Nick"));
    QCOMPARE(member.getAccountNo(), QStringLiteral("acc-bob"));
    QCOMPARE(member.getHeadName(), head.getHeadName());
    QCOMPARE(member.getHeadPath(), head.getHeadPath());
    QCOMPARE(member.getMemberValue(), 7);
    QCOMPARE(member.getMemberFlag1(), true);  // friend
    QCOMPARE(member.getMemberFlag2(), false); // employee
    QCOMPARE(member.getMemberFlag(), true);   // cooperating
    QCOMPARE(member.getCompanyCode(), QStringLiteral("CC1"));

    // A member the context does not know is asked of the contact plug-in,
    // once: the record is cached.
    m_manager->getRoomMember(kRoomA, kCarol);
    m_manager->getRoomMember(kRoomB, kCarol);
    RoomTestSetup::settle();
    // The list covers the whole test, so it also shows that Bob, found in the context, caused no
    // request. Two lookups of Carol through different rooms give one request, which means records
    // are cached per member and not per room.
    QCOMPARE(m_setup->msgIds(), QList<int> {4157});
    QCOMPARE(m_manager->getRoomMember(kRoomA, kCarol).getMemberJid(), kCarol);
}

void TestMuParlixMembers::signatureOnlyInTheRoom()
{
    RoomTestSetup::addContact(contact(kBob, QString(), QStringLiteral("Nick")));
    // Only kRoomA gets a signature. It must show up in records asked for that room and nowhere
    // else, so it cannot be kept in the record that the rooms share.
    m_manager->setMemberSignature(kRoomA, kBob, QStringLiteral("Sig A"));

    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMucSignature(), QStringLiteral("Sig A"));
    QCOMPARE(m_manager->getRoomMember(QString(), kBob).getMucSignature(), QString());
    QCOMPARE(m_manager->getRoomMember(kRoomB, kBob).getMucSignature(), QString());
    QCOMPARE(m_manager->getMemberDisplayName(kBob, QString(), kRoomA), QStringLiteral("Sig A"));
    // Without a signature in kRoomB the name falls through to the nickname, while kRoomA shows
    // "Sig A" for the same person.
    QCOMPARE(m_manager->getMemberDisplayName(kBob, QString(), kRoomB), QStringLiteral("Nick"));
}

void TestMuParlixMembers::missingSignatureIsCached()
{
    RoomTestSetup::addContact(contact(kBob, QString(), QStringLiteral("Nick")));
    // This first lookup is what caches the empty result, so it must come before the row is
    // written.
    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMucSignature(), QString());

    // A row written behind the manager's back is not read again.
    DBMuc::saveMucSignature(kRoomA, kBob, QStringLiteral("Late"));
    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMucSignature(), QString());

    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    // A new manager starts with an empty cache and reads the row, which proves that the earlier
    // empty answer came from the cache and not from a failed write.
    MUParlix fresh;
    QCOMPARE(fresh.getRoomMember(kRoomA, kBob).getMucSignature(), QStringLiteral("Late"));
}

void TestMuParlixMembers::membersInMemory_data()
{
    QTest::addColumn<QString>("memberCount");
    QTest::addColumn<int>("listed");
    QTest::addColumn<bool>("asked");
    // The list counts as complete when the room's count is exactly one higher: 5 against 4 listed.
    // Both 7 and 3 miss that, so the server side is asked whether the list is too short or too
    // long.
    QTest::newRow("list complete") << "5" << 4 << false;
    QTest::newRow("list short") << "7" << 4 << true;
    QTest::newRow("list long") << "3" << 4 << true;
    // A count that is no number cannot confirm the list, and an empty list is not announced as
    // loaded.
    QTest::newRow("empty list, count no number") << "many" << 0 << true;
}

void TestMuParlixMembers::membersInMemory()
{
    QFETCH(QString, memberCount);
    QFETCH(int, listed);
    QFETCH(bool, asked);
    m_setup->addRoom(RoomTestSetup::room(kRoomA, QString(), memberCount));
    m_manager->setRoomMemberJids(kRoomA, jidsOf(listed));

    m_manager->loadRoomMembers(kRoomA);
    RoomTestSetup::settle();

    // Event 4617 is expected whenever something is listed, even if the list is then found to be
    // incomplete: callers get what is known first.
    const QStringList loaded = listed ? QStringList {memberList(kRoomA, jidsOf(listed))} : QStringList();
    QCOMPARE(m_setup->payloads(4617), loaded);
    QCOMPARE(m_setup->payloads(4434), asked ? QStringList {"[" + RoomTestSetup::quoted(kRoomA) + "]"} : QStringList());
    // Event 4636 goes with members read from the store, as the next test shows. With a list in
    // memory that path is not taken.
    QVERIFY(m_setup->payloads(4636).isEmpty());
}

void TestMuParlixMembers::membersFromStoreAreMerged()
{
    // Nothing stored: only the server side is asked; no room jid: nothing.
    m_manager->loadRoomMembers(QString());
    m_manager->loadRoomMembers(kRoomA);
    RoomTestSetup::settle();
    // Exactly one event for two calls: the one without a room jid leaves no trace. The events are
    // then cleared so that the next comparison starts from nothing.
    QCOMPARE(m_setup->msgIds(), QList<int> {4434});
    m_setup->clearEvents();

    RoomTestSetup::addContact(contact(kCarol, QString(), QStringLiteral("Carol cached")));
    // Puts Carol's contact record into the cache before the store is read. Her stored row carries
    // another name, so the outcome shows which of the two wins.
    m_manager->getRoomMember(QString(), kCarol);
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Bob stored"), QStringLiteral("sig Bob")),
                                  RoomTestSetup::member(kCarol, QStringLiteral("Carol stored"), QString())});

    m_manager->loadRoomMembers(kRoomA);
    RoomTestSetup::settle();

    // The order is part of the check: stored members are announced first, and the server side is
    // asked only after that. Finding rows in the store does not make the request unnecessary.
    QCOMPARE(m_setup->msgIds(), (QList<int> {4617, 4636, 4434}));
    QCOMPARE(m_setup->payloads(4617), QStringList {memberList(kRoomA, {kBob, kCarol})});
    QCOMPARE(m_setup->payloads(4636),
             QStringList {"[MucMemberList[2][" + RoomTestSetup::quoted(kBob) + "," + RoomTestSetup::quoted(kCarol)
                          + "], same]"});
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kBob));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
    // Bob's row went into the cache; Carol's cached record stays.
    const MucMemberData bob = m_manager->getRoomMember(kRoomA, kBob);
    QCOMPARE(bob.getMemberName(), QStringLiteral("Bob stored"));
    QCOMPARE(bob.getMucSignature(), QStringLiteral("sig Bob"));
    QCOMPARE(m_manager->getRoomMember(kRoomA, kCarol).getMemberName(), QStringLiteral("Carol cached"));
}

void TestMuParlixMembers::localRoomsLoadedSilently()
{
    const QString other = QStringLiteral("bob@im.example.invalid");
    // Saved as B, then A, while the expected list is A, B, so the result does not depend on the
    // order of writing. The third room is stored under another account and must not be loaded.
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::room(kRoomB, kBob, QStringLiteral("3")));
    DBMuc::saveMucRoom(m_setup->ownJid(), RoomTestSetup::room(kRoomA, kBob, QStringLiteral("4")));
    DBMuc::saveMucRoom(other, RoomTestSetup::room(QStringLiteral("room-c@c.im.example.invalid")));
    {
        // The block ends the QSettings object, which writes its values on destruction, before the
        // manager under test is created. Only kRoomA gets a value, so kRoomB shows the default.
        QSettings ini(m_setup->settingsFile(), QSettings::IniFormat);
        ini.setValue(MUParlix::kRoomMsgSetGroup + QLatin1Char('/') + kRoomA, 2);
    }
    MUParlix manager;

    manager.loadLocalRooms();
    RoomTestSetup::settle();

    QCOMPARE(manager.getRoomList(), (QStringList {kRoomA, kRoomB}));
    // One 4516 for each room loaded, then a single 4435 after the last of them.
    QCOMPARE(m_setup->msgIds(), (QList<int> {4516, 4516, 4435}));
    QCOMPARE(m_setup->payloads(4516),
             (QStringList {"[" + RoomTestSetup::quoted(kRoomA) + "]", "[" + RoomTestSetup::quoted(kRoomB) + "]"}));
    QCOMPARE(manager.getRoom(kRoomA).getMemberCount(), QStringLiteral("4"));
    QCOMPARE(manager.getRoom(kRoomA).getRoomFlag2(), true); // quiet
    QCOMPARE(manager.getRoom(kRoomB).getRoomFlag2(), false);
    // The rooms also have to reach the shared map in CommonFun, with the flag from the settings
    // already applied.
    QCOMPARE(CommonFun::getRoomMap().keys(), (QStringList {kRoomA, kRoomB}));
    QCOMPARE(CommonFun::getRoomMap().value(kRoomA).getRoomFlag2(), true);
    // The rooms' member lists are not applied yet.
    manager.loadRoomMembers(kRoomA);
    RoomTestSetup::settle();
    QCOMPARE(m_setup->payloads(4434), QStringList {"[" + RoomTestSetup::quoted(kRoomA) + "]"});
}

void TestMuParlixMembers::contactChanges_data()
{
    QTest::addColumn<MemberChange>("change");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("owner");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<bool>("isFriend");
    QTest::addColumn<QStringList>("announced");

    // The three changes differ in where the remark comes from: rename brings its own, befriend
    // reads the contact again, and unfriend clears it.
    const MemberChange rename = [](MUParlix &m) { m.notifyRoomMemberName(kBob, QStringLiteral("New remark")); };
    const MemberChange befriend = [](MUParlix &m) { m.notifyRoomMemberInfo(kBob); };
    const MemberChange unfriend = [](MUParlix &m) { m.notifyMessageRoomMember(kBob); };
    const QStringList none;
    QTest::newRow("remark, no owned room") << rename << true << false << "New remark" << false << none;
    // A change is announced only if the member owns a room the manager holds. The record itself is
    // updated either way, as the row before shows.
    QTest::newRow("remark, owner") << rename << true << true << "New remark" << false
                                   << QStringList {textPair(kBob, "New remark")};
    QTest::newRow("friend again, owner") << befriend << true << true << "Contact remark" << true
                                         << QStringList {textPair(kBob, "Contact remark")};
    QTest::newRow("friend again, no owned room") << befriend << true << false << "Contact remark" << true << none;
    // With the remark gone the announced name falls back to the nickname, so the expected text is
    // Nick and not an empty string.
    QTest::newRow("no longer friend, owner") << unfriend << true << true << "" << false
                                             << QStringList {textPair(kBob, "Nick")};
    // A member nobody has looked up yet is not created by the change, and nothing is announced
    // even though Bob owns the room.
    QTest::newRow("not cached") << rename << false << true << "" << false << none;
}

void TestMuParlixMembers::contactChanges()
{
    QFETCH(MemberChange, change);
    QFETCH(bool, cached);
    QFETCH(bool, owner);
    QFETCH(QString, remark);
    QFETCH(bool, isFriend);
    QFETCH(QStringList, announced);
    m_setup->addRoom(RoomTestSetup::room(kRoomA, owner ? kBob : kCarol));
    FriendData bob = contact(kBob, QString(), QStringLiteral("Nick"));
    // Starts as no friend, so that a true in the "isFriend" column can only come from the change
    // being tested.
    bob.friendFlags = {false, false, false, false};
    RoomTestSetup::addContact(bob);
    // The record is cached while the contact has no remark; the contact gets one only afterwards.
    // A cached remark of "Contact remark" therefore means the change went back to the contact.
    if (cached)
        m_manager->getRoomMember(QString(), kBob);
    bob.setRemark(QStringLiteral("Contact remark"));
    RoomTestSetup::addContact(bob);

    change(*m_manager);
    RoomTestSetup::settle();

    QCOMPARE(m_setup->payloads(4456), announced);
    // Skipped for the uncached row, since this lookup would build the record from the contact. The
    // "remark" and "isFriend" values of that row are not used.
    if (cached) {
        const MucMemberData member = m_manager->getRoomMember(QString(), kBob);
        QCOMPARE(member.getMySetName(), remark);
        QCOMPARE(member.getMemberFlag1(), isFriend);
    }
}

void TestMuParlixMembers::cardUpdatesStoredMembers()
{
    m_setup->addRoom(RoomTestSetup::room(kRoomA, kBob));
    // The same member in two rooms with different signatures: the card must change the name in
    // both rows and leave each signature alone.
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, QStringLiteral("Old"), QStringLiteral("sig A"))});
    DBMuc::saveMucMember(kRoomB, {RoomTestSetup::member(kBob, QStringLiteral("Old"), QStringLiteral("sig B"))});
    RoomTestSetup::addContact(contact(kBob, QString(), QStringLiteral("Old")));
    // Caches the old data, so the card has something to replace. The checks below read the record
    // through the same cache.
    m_manager->getRoomMember(QString(), kBob);
    VcardInfo card;
    card.setNickName(QStringLiteral("New nick"));
    card.setName(QStringLiteral("acc-new"));
    card.setHeadName(QStringLiteral("photo2"));
    card.memberText = QStringLiteral("CC2");

    m_manager->onRoomMessageReceived(kBob, card);
    RoomTestSetup::settle();

    // Announced because Bob owns kRoomA. He has no remark, so the new nickname is the name shown.
    QCOMPARE(m_setup->payloads(4456), QStringList {textPair(kBob, "New nick")});
    const MucMemberData member = m_manager->getRoomMember(QString(), kBob);
    QCOMPARE(member.getMemberName(), QStringLiteral("New nick"));
    QCOMPARE(member.getAccountNo(), QStringLiteral("acc-new"));
    QCOMPARE(member.getCompanyCode(), QStringLiteral("CC2"));
    QCOMPARE(member.getMemberFlag2(), true);
    MucMemberData head;
    head.setHeadImage(QStringLiteral("photo2"));
    QCOMPARE(member.getHeadPath(), head.getHeadPath());

    // The stored rows of every room follow with the next batch.
    auto storedName = [](const QString &roomJid) {
        return TestStore::scalar(DBManager::localDatabase(),
                                 QStringLiteral("SELECT memberName FROM mucmembers WHERE roomJid = ? AND memberJid = ?"),
                                 {roomJid, kBob})
            .toString();
    };
    // Polls because the rows are written later than the cache. The store is closed only once the
    // change is visible, and the reads after reopening then show that both rooms' rows were kept.
    QTRY_COMPARE_WITH_TIMEOUT(storedName(kRoomB), QStringLiteral("New nick"), 5000);
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(storedName(kRoomA), QStringLiteral("New nick"));
    QCOMPARE(storedName(kRoomB), QStringLiteral("New nick"));
    // The update of the name must not overwrite the signature, which belongs to the room and is
    // not part of the card.
    QCOMPARE(DBMuc::getMucSignature(kRoomB, kBob), QStringLiteral("sig B"));
}

void TestMuParlixMembers::ownCardChangesNothing()
{
    const QString own = m_setup->ownJid();
    // The user owns the room and is cached, so for any other member this card would change the
    // record and raise 4456, as in the test before. Here the name must stay and no event of any
    // kind may appear.
    m_setup->addRoom(RoomTestSetup::room(kRoomA, own));
    RoomTestSetup::addContact(contact(own, QString(), QStringLiteral("Me")));
    m_manager->getRoomMember(QString(), own);
    VcardInfo card;
    card.setNickName(QStringLiteral("Changed"));

    m_manager->onRoomMessageReceived(own, card);
    RoomTestSetup::settle();

    QCOMPARE(m_manager->getRoomMember(QString(), own).getMemberName(), QStringLiteral("Me"));
    QVERIFY(m_setup->receiver().events.isEmpty());
}

void TestMuParlixMembers::signatureStored()
{
    m_setup->addRoom(RoomTestSetup::room(kRoomA, kBob));

    m_manager->setMemberSignature(kRoomA, kBob, QStringLiteral("Boss"));
    m_manager->setMemberSignature(kRoomA, kCarol, QStringLiteral("Carol in A"));
    m_manager->setMemberSignature(kRoomA, kCarol, QStringLiteral("Carol again"));
    RoomTestSetup::settle();

    // Three signatures are set but one event is expected: Bob owns the room, Carol does not. Bob
    // has no contact entry here, and the signature is the name announced for him.
    QCOMPARE(m_setup->payloads(4456), QStringList {textPair(kBob, "Boss")});
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(DBMuc::getMucSignature(kRoomA, kBob), QStringLiteral("Boss"));
    QCOMPARE(DBMuc::getMucSignature(kRoomA, kCarol), QStringLiteral("Carol again"));
    // Setting a signature creates the member's row if there is none. Setting Carol's twice
    // replaces the first text and leaves one row, hence 2 and not 3.
    QCOMPARE(DBMuc::getMucMemberJids(kRoomA).size(), 2);
}

QTEST_MAIN(TestMuParlixMembers)
#include "tst_muparlixmembers.moc"
