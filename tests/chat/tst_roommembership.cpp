/*
 * Drives a MUParlix manager in two ways, by streaming numbered events to it through
 * RoomTestSetup::deliver and by calling its methods directly. Each test sets up a room, triggers
 * one or more changes, and then compares the recorded events, the room as the manager holds it,
 * and in many cases the rows in the store. Recorded events are compared as text, so the helpers in
 * the unnamed namespace build strings in the format the receiver produces from its layouts. Some
 * member rows are queued, so tests call slot_saveTimeout() before expecting them in DBMuc. Where
 * setup itself raises events, they are settled and cleared first, so that the comparison sees just
 * the change under test.
 */
#include "bridge/BaseEvent.h"
#include "chat/MUParlix.h"
#include "core/MucMemberInfo.h"
#include "common/CommonFun.h"
#include "store/DBMuc.h"
#include "tests/support/RoomTestSetup.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

// Invitation results, the server's member lists with room signatures,
// joins, departures, removals and dissolution, delivered through the
// plug-in's endpoint where an event carries them.
class TestRoomMembership : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function, and for a function with a _data
    // partner around each row, so no room, event or stored row is meant to carry over from one
    // case to the next.
    void init();
    void cleanup();

    void memberListForUnknownRoomMarksItApplied();
    void memberListReplacesMembersAndSignatures();
    void memberListOfOnlyTheUser();
    void emptySignatureMapClearsSignatures();
    void storedMembersNotListedAreDeleted();
    void invitationResultForRoomWithoutMemberList();
    void invitationResultWithoutSubjectEmptiesName();
    void invitationResultWithoutAcceptedInvitee();
    void roomNoticeText_data();
    void roomNoticeText();
    void joins_data();
    void joins();
    void departures();
    void ownDepartureClearsTheRoomSilently();
    void removals();
    void dissolution_data();
    void dissolution();

private:
    static QMap<QString, MucMemberInfo> infoMap(const QStringList &jids);
    void deliverMemberList(const QString &roomJid, const QStringList &jids, const QMap<QString, QString> &signatures);

    // Has to outlive m_manager, which is taken from it by reference in init().
    std::unique_ptr<RoomTestSetup> m_setup;
    // Borrowed from m_setup and valid only between init() and cleanup(); never delete it here.
    MUParlix *m_manager = nullptr;
};

namespace {

using namespace RoomIds;

const QString kDave = QStringLiteral("dave@im.example.invalid");

QString q(const QString &text)
{
    return RoomTestSetup::quoted(text);
}

// Joins the already rendered fields of one event. The parts are taken as they are, so text values
// must go through q() first: fields({q(kRoomA), q("3")}) is the expected form of a 4432 event
// whose count is 3.
QString fields(const QStringList &parts)
{
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Expected text of a 4370 event. The three parts follow the layout set in init(): the flag is true
// for a join and false when a member is gone, then come the room and the member.
QString memberEvent(bool joined, const QString &roomJid, const QString &memberJid)
{
    return fields({joined ? "true" : "false", q(roomJid), "MucMemberData{memberJid=" + q(memberJid) + "}"});
}

// Expected text of a 4617 event. For Bob and Carol the third field is MucMemberList[2] followed by
// both quoted jids in brackets, joined by a comma without a space, unlike the ", " between fields.
// The order of jids matters, because the whole string is compared.
QString memberList(const QString &roomJid, const QStringList &jids)
{
    return fields({"true", q(roomJid), QStringLiteral("MucMemberList[%1]").arg(jids.size()) + "[" +
                                           [&] {
                                               QStringList quotedJids;
                                               for (const QString &jid : jids)
                                                   quotedJids << q(jid);
                                               return quotedJids.join(',');
                                           }() + "]",
                   "same"});
}

} // namespace

void TestRoomMembership::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    // QVERIFY returns from init() on failure, so m_manager is not set from a setup that could not
    // be built, and Qt Test skips the test function.
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
    MUParlix::setInstance(m_manager);
    // A layout names the kinds of an event's fields in order, and the expected strings must have
    // the same shape. For example, "text text" for 4432 matches a quoted room jid and a quoted
    // count, and the five texts of 4446 match the five fields of a notice.
    QMap<int, QString> &layouts = m_setup->receiver().layouts;
    layouts.insert(4158, "text");
    layouts.insert(4370, "bool text &MucMemberData");
    layouts.insert(4432, "text text");
    layouts.insert(4446, "text text text text text");
    layouts.insert(4689, "text text");
    layouts.insert(4737, "text &TextMap");
}

void TestRoomMembership::cleanup()
{
    // The global instance is cleared before the setup is destroyed; in the other order it would
    // point to a dead manager for a moment.
    MUParlix::setInstance(nullptr);
    m_manager = nullptr;
    m_setup.reset();
}

// Builds member records keyed by jid, so a repeated jid yields one entry and the order is that of
// the keys, not of the argument. Code "1" makes an entry count as accepted in an invitation
// result; tests that need a refusal overwrite it with "0" or "-1".
QMap<QString, MucMemberInfo> TestRoomMembership::infoMap(const QStringList &jids)
{
    QMap<QString, MucMemberInfo> map;
    for (const QString &jid : jids) {
        MucMemberInfo info;
        info.setJid(jid);
        info.setName(QStringLiteral("name of ") + jid);
        info.setCode(QStringLiteral("1"));
        map.insert(jid, info);
    }
    return map;
}

// Sends a 4416 event. QDataStream carries no field names, so room jid, member map and signature
// map must be written in the order in which the endpoint reads them. Callers check results
// directly afterwards, without settling.
void TestRoomMembership::deliverMemberList(const QString &roomJid, const QStringList &jids,
                                           const QMap<QString, QString> &signatures)
{
    RoomTestSetup::deliver(4416, [&](BaseEvent &event, QDataStream &out) {
        out << roomJid << event.ownCopy(infoMap(jids)) << event.ownCopy(signatures);
    });
}

void TestRoomMembership::memberListForUnknownRoomMarksItApplied()
{
    deliverMemberList(kRoomA, {kBob}, {});
    QVERIFY(m_setup->store().log().contains("exit MUParlix::notifyMembersResultReceived:!isExistedRoom(roomjid:" + kRoomA));

    // The room arrives later with Bob and Carol known; an accepted invitation
    // of Dave counts only Dave as new, because the member list was applied.
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("3");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    // The second argument becomes the room's name and the last one its inner flag, as the two
    // checks on getRoom() below show.
    m_manager->notifyInviteMembersResultReceived(kRoomA, "room", infoMap({kDave}), true);
    RoomTestSetup::settle();

    // The count starts at 3 and Dave adds one, giving 4.
    QCOMPARE(m_setup->once(4432), QStringList{fields({q(kRoomA), q("4")})});
    QCOMPARE(m_setup->once(4617), QStringList{memberList(kRoomA, {kDave})});
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QStringLiteral("room"));
    QVERIFY(m_manager->getRoom(kRoomA).getIsInnerMuc());
    m_manager->slot_saveTimeout();
    // Bob and Carol were known already and get no row from the invitation; just the new member is
    // queued. Without an applied list the known members are written as well, see
    // invitationResultForRoomWithoutMemberList().
    QCOMPARE(DBMuc::getMucMemberJids(kRoomA), QStringList{kDave});
}

// The held list goes from Bob and Dave to Bob and Carol. The difference yields one departure event
// for Dave, while the user's own jid is counted but neither held nor announced as a member.
void TestRoomMembership::memberListReplacesMembersAndSignatures()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setOwnerJid(kBob);
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kDave});
    // Gives Carol an earlier signature, so that the list has to replace a value and not just fill
    // an empty one.
    m_manager->setMemberSignature(kRoomA, kCarol, "old");
    RoomTestSetup::settle();
    m_setup->clearEvents();

    deliverMemberList(kRoomA, {kBob, kCarol, m_setup->ownJid()}, {{kCarol, "Carol here"}, {kBob, ""}});

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("3")); // the user counts too
    QCOMPARE(m_setup->once(4432), QStringList{fields({q(kRoomA), q("3")})});
    QCOMPARE(m_setup->once(4370), QStringList{memberEvent(false, kRoomA, kDave)}); // Dave is gone
    QCOMPARE(m_setup->once(4617), QStringList{memberList(kRoomA, {kBob, kCarol})});
    // Carol's signature changed from "old" to "Carol here". Bob's was empty and stays empty, so
    // the map has one entry although the list carried two signatures.
    QCOMPARE(m_setup->once(4737), QStringList{fields({q(kRoomA), "TextMap[1]{" + q(kCarol) + "=Carol here}"})});
    QVERIFY(m_setup->once(4158).isEmpty()); // the owner is listed
    QCOMPARE(m_manager->getRoomMember(kRoomA, kCarol).getMucSignature(), QStringLiteral("Carol here"));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kDave));
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, m_setup->ownJid()));

    // Flushes the queue, then closes and reopens the store, so that the values below are read from
    // what was really written.
    m_manager->slot_saveTimeout();
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(DBMuc::getMucSignature(kRoomA, kCarol), QStringLiteral("Carol here"));
    QStringList stored = DBMuc::getMucMemberJids(kRoomA);
    // The order of the returned rows is not part of what is tested, so they are sorted before
    // comparing.
    stored.sort();
    QCOMPARE(stored, (QStringList{kBob, kCarol}));
}

// A list holding just the user is a special case: the count drops to 1 and Bob is announced as
// gone, yet he stays in the held list and his row is kept. No 4617 event follows, while the
// signature event is still sent with an empty map.
void TestRoomMembership::memberListOfOnlyTheUser()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    m_manager->setRoomMemberJids(kRoomA, {kBob});
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(kBob, "Bob", QString())});

    deliverMemberList(kRoomA, {m_setup->ownJid()}, {});

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("1"));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kBob)); // the list stays
    QCOMPARE(DBMuc::getMucMemberJids(kRoomA), QStringList{kBob});
    QCOMPARE(m_setup->once(4370), QStringList{memberEvent(false, kRoomA, kBob)});
    QVERIFY(m_setup->once(4617).isEmpty());
    QCOMPARE(m_setup->once(4737), QStringList{fields({q(kRoomA), "TextMap[0]{}"})});
}

// A signature missing from the delivered map means it is now empty. Bob goes from "Bobby" to empty
// and is reported with an empty value; Carol had none before, so nothing changed for her and the
// event has one entry, not two.
void TestRoomMembership::emptySignatureMapClearsSignatures()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    m_manager->setMemberSignature(kRoomA, kBob, "Bobby");
    m_manager->setMemberSignature(kRoomA, kCarol, "");
    RoomTestSetup::settle();
    m_setup->clearEvents();

    deliverMemberList(kRoomA, {kBob, kCarol}, {});

    QCOMPARE(m_setup->once(4737), QStringList{fields({q(kRoomA), "TextMap[1]{" + q(kBob) + "=}"})});
    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMucSignature(), QString());
    QCOMPARE(DBMuc::getMucSignature(kRoomA, kBob), QString());
}

// No member list is set on the manager here, so who has gone must be worked out from the stored
// rows. Of the three, Carol is listed and stays, the user's own row stays though it is not listed,
// and the remaining one is deleted and announced.
void TestRoomMembership::storedMembersNotListedAreDeleted()
{
    // A jid holding the user's jid inside it is another member all the same.
    const QString lookalike = QStringLiteral("m") + m_setup->ownJid();
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    DBMuc::saveMucMember(kRoomA, {RoomTestSetup::member(lookalike, "M", QString()),
                                  RoomTestSetup::member(kCarol, "Carol", QString()),
                                  RoomTestSetup::member(m_setup->ownJid(), "me", QString())});

    deliverMemberList(kRoomA, {kBob, kCarol}, {});

    QCOMPARE(m_setup->once(4370), QStringList{memberEvent(false, kRoomA, lookalike)});
    // Checked before slot_saveTimeout(): deletion does not wait for the queue, whereas Bob's new
    // row below does.
    QVERIFY(!DBMuc::isMucMemberExist(kRoomA, lookalike));
    QVERIFY(DBMuc::isMucMemberExist(kRoomA, kCarol));
    QVERIFY(DBMuc::isMucMemberExist(kRoomA, m_setup->ownJid()));
    m_manager->slot_saveTimeout(); // Bob was not stored: queued and written now
    QVERIFY(DBMuc::isMucMemberExist(kRoomA, kBob));
}

void TestRoomMembership::invitationResultForRoomWithoutMemberList()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("2");
    room.setOwnerJid(kCarol);
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob});
    // setRoomMemberJids marks the list applied; a fresh room has none.
    m_manager->reset();
    m_setup->receiver().layouts.insert(4337, "text");

    QMap<QString, MucMemberInfo> result = infoMap({kDave, m_setup->ownJid()});
    // Takes a complete record for Bob, so that the code set next is the one thing that sets him
    // apart from the accepted entries.
    result[kBob] = infoMap({kBob}).value(kBob);
    result[kBob].setCode("0"); // not accepted: dropped
    m_manager->notifyInviteMembersResultReceived(kRoomA, "room", result, false);
    RoomTestSetup::settle();

    // Of the three results Bob is dropped, leaving Dave and the user, so 2 + 2 gives 4. The user
    // adds to the count here but is left out of the 4617 list below.
    QCOMPARE(m_setup->once(4432), QStringList{fields({q(kRoomA), q("4")})});
    // The owner is asked about, and being unknown, requested.
    QCOMPARE(m_setup->once(4337), QStringList{fields({q(kCarol)})});
    QCOMPARE(m_setup->once(4158), QStringList{fields({q(kCarol)})});
    QCOMPARE(m_setup->once(4617), QStringList{memberList(kRoomA, {kDave})});
    m_manager->slot_saveTimeout();
    QStringList stored = DBMuc::getMucMemberJids(kRoomA);
    stored.sort();
    QCOMPARE(stored, (QStringList{kBob, kDave})); // the old member is saved again too
}

// With at least one accepted invitee the subject is taken over even when it is null, so "named" is
// lost. The next test shows the opposite case, where nobody accepted and the name survives.
void TestRoomMembership::invitationResultWithoutSubjectEmptiesName()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA, "named"));
    m_manager->notifyInviteMembersResultReceived(kRoomA, QString(), infoMap({kBob}), false);
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QString());
    // The room map reached through CommonFun has to follow the manager's own record.
    QCOMPARE(CommonFun::getRoomMap().value(kRoomA).getRoomName(), QString());
}

// Two early exits: code "-1" leaves no accepted invitee for the first room, and the second room is
// unknown. Neither may change anything or raise an event; the log lines tell which exit was taken.
void TestRoomMembership::invitationResultWithoutAcceptedInvitee()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA, "named"));
    QMap<QString, MucMemberInfo> result = infoMap({kBob});
    result[kBob].setCode("-1");
    m_manager->notifyInviteMembersResultReceived(kRoomA, QString(), result, false);
    m_manager->notifyInviteMembersResultReceived(kRoomB, QString(), infoMap({kBob}), false);
    // Events still pending would make the empty list below meaningless, so they are let through
    // first.
    RoomTestSetup::settle();

    QVERIFY(m_setup->ids().isEmpty());
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QStringLiteral("named"));
    const QString log = m_setup->store().log();
    QVERIFY(log.contains("enter MUParlix::notifyInviteMembersResultReceived-------mapSuccessFrd.size()=0"));
    QVERIFY(log.contains("!isExistedRoom(roomjid)-------roomJid:" + kRoomB));
}

void TestRoomMembership::roomNoticeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("content");
    // The outer "content" is a string that itself holds JSON, so the text is parsed twice before
    // "S" and "C" come out. The rows below fail at one step or the other, and each must give empty
    // fields.
    QTest::newRow("notice") << R"({"content":"{\"subject\":\"S\",\"content\":\"C\"}"})" << "S" << "C";
    QTest::newRow("inner text no json") << R"({"content":"plain"})" << "" << "";
    QTest::newRow("no json") << "plain" << "" << "";
    QTest::newRow("content of wrong kind") << R"({"content":5})" << "" << "";
    // 5000 opening brackets that are never closed: the text is invalid and far deeper than
    // ordinary input, and must end as empty fields like any other text that fails to parse.
    QTest::newRow("deeply nested") << QString(5000, '[') << "" << "";
}

void TestRoomMembership::roomNoticeText()
{
    QFETCH(QString, text);
    QFETCH(QString, subject);
    QFETCH(QString, content);
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    // A non-empty old subject lets the rows that expect "" prove that failed parsing overwrites
    // the notice instead of leaving it alone.
    room.setNoticeSubject("old");
    m_setup->addRoom(room);
    DBMuc::saveMucRoom(m_setup->ownJid(), room);

    m_manager->setRoomNotice(kRoomA, text);
    RoomTestSetup::settle();

    QCOMPARE(m_manager->getRoom(kRoomA).getNoticeSubject(), subject);
    QCOMPARE(m_manager->getRoom(kRoomA).getNoticeContent(), content);
    // The event carries the text exactly as received, even when it could not be parsed.
    QCOMPARE(m_setup->once(4689), QStringList{fields({q(kRoomA), q(text)})});
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    // No slot_saveTimeout() is called in this test: the notice must reach the store without the
    // member queue being flushed.
    QCOMPARE(DBMuc::getMucRoom(kRoomA).getNoticeSubject(), subject);
}

void TestRoomMembership::joins_data()
{
    QTest::addColumn<bool>("listApplied");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QString>("count");
    // Expected events with 4432 before 4370, because joins() concatenates the two in that order;
    // it says nothing about which arrived first.
    QTest::addColumn<QStringList>("events");
    QTest::newRow("list applied") << true << kCarol << "3"
                                  << QStringList{fields({q(kRoomA), q("3")}), memberEvent(true, kRoomA, kCarol)};
    QTest::newRow("member already listed") << true << kBob << "2" << QStringList();
    // Without an applied list the join changes neither the count nor the events, but joins() still
    // expects the member's row to be written.
    QTest::newRow("list never fetched") << false << kCarol << "2" << QStringList();
}

void TestRoomMembership::joins()
{
    QFETCH(bool, listApplied);
    QFETCH(QString, member);
    QFETCH(QString, count);
    QFETCH(QStringList, events);
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("2");
    m_setup->addRoom(room);
    // Setting the members is what marks the list as applied, so leaving the call out is enough to
    // create the "never fetched" case.
    if (listApplied)
        m_manager->setRoomMemberJids(kRoomA, {kBob});

    RoomTestSetup::deliver(4436, [&](BaseEvent &event, QDataStream &out) {
        out << kRoomA << member << event.ownCopy(QStringList()) << kBob << QStringLiteral("Bob");
    });

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), count);
    QStringList seen = m_setup->once(4432) + m_setup->once(4370);
    QCOMPARE(seen, events);
    m_manager->slot_saveTimeout(); // the row is queued in every case
    QVERIFY(DBMuc::isMucMemberExist(kRoomA, member));

    // The user's own join is ignored altogether.
    m_setup->clearEvents();
    RoomTestSetup::deliver(4436, [&](BaseEvent &event, QDataStream &out) {
        out << kRoomA << m_setup->ownJid() << event.ownCopy(QStringList()) << kBob << QStringLiteral("Bob");
    });
    m_manager->slot_saveTimeout();
    QVERIFY(!DBMuc::isMucMemberExist(kRoomA, m_setup->ownJid()));
    QVERIFY(m_setup->store().log().contains("exit MUParlix::notifyRoomFriendAdd(),自己加入，不进行处理."));
}

// Count and list lose one member (3 to 2) and a single departure event is sent. No 4446 notice
// appears, unlike when the user is removed from a room.
void TestRoomMembership::departures()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("3");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    m_manager->setMemberSignature(kRoomA, kBob, "Bobby");
    RoomTestSetup::settle();
    m_setup->clearEvents();

    RoomTestSetup::deliver(4414, [&](BaseEvent &, QDataStream &out) { out << kRoomA << kBob; });

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("2"));
    QCOMPARE(m_setup->once(4370), QStringList{memberEvent(false, kRoomA, kBob)});
    QVERIFY(m_setup->once(4446).isEmpty());
    // The departed member's signature is dropped, so it is read from the store again.
    DBMuc::saveMucSignature(kRoomA, kBob, "stored");
    // A held "Bobby" would hide the stored value, so getting "stored" back proves that the held
    // signature was dropped.
    QCOMPARE(m_manager->getRoomMember(kRoomA, kBob).getMucSignature(), QStringLiteral("stored"));
}

void TestRoomMembership::ownDepartureClearsTheRoomSilently()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    RoomTestSetup::deliver(4414, [&](BaseEvent &, QDataStream &out) { out << kRoomA << m_setup->ownJid(); });
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    // The complete list of events, in order. 4446 is not among them, which is what makes the
    // user's own departure silent; a further event of any kind would fail the comparison.
    QCOMPARE(m_setup->ids(), (QList<int>{4433, 4443, 4686, 4253, 4452, 4454}));
}

void TestRoomMembership::removals()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA, "Team");
    room.setMemberCount("3");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    m_manager->setMemberSignature(kRoomA, kCarol, "Cee");
    RoomTestSetup::settle();
    m_setup->clearEvents();

    // Another member removed: only the count, the list and the row change;
    // the signature stays.
    RoomTestSetup::deliver(4444, [&](BaseEvent &, QDataStream &out) { out << kRoomA << kCarol << kBob << "Bob"; });
    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("2"));
    QVERIFY(m_setup->once(4446).isEmpty());
    DBMuc::saveMucSignature(kRoomA, kCarol, "stored");
    // The reverse of departures(): the held signature still wins over the stored one, so it was
    // not dropped.
    QCOMPARE(m_manager->getRoomMember(kRoomA, kCarol).getMucSignature(), QStringLiteral("Cee"));

    // The user removed: the room goes and one notice names the remover.
    m_setup->clearEvents();
    RoomTestSetup::deliver(4444, [&](BaseEvent &, QDataStream &out) {
        out << kRoomA << m_setup->ownJid() << kDave << QStringLiteral("Dave");
    });
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    // The notice text is composed around the remover's name and the room's name, here Dave and
    // Team, so the name must be taken before the room's record is cleared. The last field is the
    // room jid.
    QCOMPARE(m_setup->once(4446),
             QStringList{fields({q("removeFromMuc"), q("youhasDaveremoveFromMuc“Team”"), q("sure"), q("showhistory"),
                                 q(kRoomA)})});
}

void TestRoomMembership::dissolution_data()
{
    QTest::addColumn<int>("where"); // 0 held, 1 departed only, 2 unknown
    QTest::addColumn<bool>("autoRelease");
    QTest::addColumn<QString>("text"); // empty: no notice
    QTest::newRow("held") << 0 << false << "muc“Team”hasdismiss";
    // The automatic text replaces the usual one and says that the group was dissolved after more
    // than a year without conversation; it does not name the room.
    QTest::newRow("held, released automatically") << 0 << true << "群组超过1年无人会话，自动解散";
    QTest::newRow("departed only") << 1 << false << "muc“Team”hasdismiss";
    QTest::newRow("unknown") << 2 << false << "";
}

// The notice needs a record of the room, held or departed, to take its name from. An unknown room
// therefore gives no notice, yet the six clearing events are sent in all cases.
void TestRoomMembership::dissolution()
{
    QFETCH(int, where);
    QFETCH(bool, autoRelease);
    QFETCH(QString, text);
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA, "Team");
    room.setIsAutoRelease(autoRelease);
    if (where == 0) {
        m_setup->addRoom(room);
    } else if (where == 1) {
        room.isExist = false; // the user left: its record is kept as departed
        RoomTestSetup::deliver(4415, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(room); });
    }
    // Adding the room or delivering it as departed may raise events of its own, which would shift
    // the first six ids compared below.
    m_setup->clearEvents();

    RoomTestSetup::deliver(4442, [&](BaseEvent &, QDataStream &out) { out << kRoomA; });

    const QStringList expected = text.isEmpty() ? QStringList()
                                                : QStringList{fields({q("dismissmuc"), q(text), q("sure"),
                                                                      q("showhistory"), q(kRoomA)})};
    QCOMPARE(m_setup->once(4446), expected);
    // Compares just the first six ids, since in the cases with a notice the 4446 event follows
    // them.
    QCOMPARE(m_setup->ids().mid(0, 6), (QList<int>{4433, 4443, 4686, 4253, 4452, 4454}));
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
}

// Supplies main(). The class with Q_OBJECT is defined in this source file and not in a header, so
// the generated .moc has to be included after it, or its meta-object code would be missing at link
// time.
QTEST_MAIN(TestRoomMembership)
#include "tst_roommembership.moc"
