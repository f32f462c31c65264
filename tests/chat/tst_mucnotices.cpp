/*
 * Checks group notices in two ways: the wording alone through ChatDataMgr::mucNoticeText, and
 * whole messages delivered as event 4248. After a delivery the tests look at three places: the
 * rooms held by the manager, the msgrecord table and the events the receiver recorded. notice()
 * and withNotice() build the messages, while fields() and q() build the text form in which
 * recorded payloads are compared. init() must run first, since it installs the manager as the
 * global instance and registers the payload layouts, and cleanup() takes the instance away again
 * before the setup dies.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "core/MucInviteItem.h"
#include "core/MucNoticeData.h"
#include "store/DBManager.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/TestStore.h"

#include <QDataStream>
#include <QtTest>

#include <memory>

// Group system notices: their texts, and pushed through the endpoint what
// they change in the rooms, what is stored and what is handed on.
class TestMucNotices : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() before and cleanup() after every data row, so rooms, layouts and
    // recorded events do not carry over from one row to the next.
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void ownDepartureOnline();
    void removingAnotherMemberOnline();
    void anotherMemberLeftOffline();
    void ownDepartureOffline();
    void invitedIntoUnknownRoom_data();
    void invitedIntoUnknownRoom();
    void ownInvitationWithMixedResults();
    void ownInvitationWithoutSuccess();
    void subjectAndSettings();
    void dissolvedOnline();
    void unknownCodeIsStoredAndHandedOn();

private:
    // Pushes the notice through the endpoint (event 4248).
    void push(const MessageData &message);
    QString storedBody(const QString &msgId);
    // Counts recorded 4248 payloads that equal the rendered message exactly. Only the message id
    // appears in that rendering, so a match proves which notice was handed on, not what its body
    // was.
    int handedOn(const QString &msgId) const;

    // Owns the manager that m_manager points to. The raw pointer is valid only between init() and
    // cleanup().
    std::unique_ptr<RoomTestSetup> m_setup;
    MUParlix *m_manager = nullptr;
};

namespace {

using namespace RoomIds;

// The bare user id, as the notices carry it in quitId, trId and the invitee list. The sender is
// given as a full address instead, so the tested code has to match both forms to recognise the
// user.
const QString kMyId = QStringLiteral("alice");
// Reappears in the stored body, which has the form "::" + time + blank + text + "::".
const QString kTime = QStringLiteral("2024-05-06 07:08:09");
constexpr int kRoomChat = 1;
constexpr int kNoticeType = 29;

QString q(const QString &text)
{
    return RoomTestSetup::quoted(text);
}

// Renders the expected payload of one event: fields({"a", "true"}) gives [a, true]. Text values
// must go through q() first, while flags and lists are passed as they are.
QString fields(const QStringList &parts)
{
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Without an account number the id takes its place. In the expectations below status 1 counts as
// added, 0 and -1 as failures that are named, and -3 as a failure the text leaves out.
MucInviteItem invitee(const QString &id, const QString &name, int status, const QString &accountNo = QString())
{
    MucInviteItem item;
    item.setId(id);
    item.setName(name);
    item.setStatus(status);
    item.setAccountNo(accountNo.isEmpty() ? id : accountNo);
    return item;
}

// Builds an online notice in kRoomA. The notice data holds nothing but the code, so flags, subject
// and ids keep their defaults until withNotice() sets them. Tests for the offline case set
// noAutoReply afterwards.
MessageData notice(const QString &id, const QString &code, const QString &from, const QString &nick)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = kRoomChat;
    m.type = kNoticeType;
    m.time = kTime;
    m.ztime = kTime + QStringLiteral(".000");
    m.sequenceId = QStringLiteral("9");
    m.roomJid = kRoomA;
    m.peerJid = kRoomA;
    m.sessionId = QStringLiteral("room-a");
    m.fromJid = from;
    m.senderNickName = nick;
    MucNoticeData data;
    data.setCode(code);
    m.setMucNotice(data);
    return m;
}

// Changes the notice data inside a message. The data is edited in a local copy and has to be
// written back with setMucNotice(). The message comes by value, so the caller's own one stays as
// it was.
MessageData withNotice(MessageData m, const std::function<void(MucNoticeData &)> &change)
{
    MucNoticeData data = m.getMucNotice();
    change(data);
    m.setMucNotice(data);
    return m;
}

} // namespace

void TestMucNotices::init()
{
    m_setup = std::make_unique<RoomTestSetup>();
    // A failed check in init() makes Qt Test skip the test function, so no test runs on a setup
    // that is not usable.
    QVERIFY(m_setup->isValid());
    m_manager = &m_setup->manager();
    MUParlix::setInstance(m_manager);
    ChatDataMgr::setInstance(nullptr);
    // The reference matters: the layouts have to land in the receiver itself. Each one names the
    // arguments of an event in order, which is how a payload becomes text that fields() can match.
    QMap<int, QString> &layouts = m_setup->receiver().layouts;
    layouts.insert(4149, "text text text");
    layouts.insert(4441, "text &TextList");
    layouts.insert(4438, "text");
    layouts.insert(4467, "text text");
    layouts.insert(4586, "text &TextList bool");
    layouts.insert(4799, "text text bool");
    // Event 4161 gets a single serialised true as its answer. The stream writes into the byte
    // array and ends with the statement, so the bytes are complete before they are set as payload.
    m_setup->receiver().answers.insert(4161, [](BaseEvent &event) {
        QByteArray answer;
        QDataStream(&answer, QIODevice::WriteOnly) << true;
        event.setPayload(answer);
    });
}

void TestMucNotices::cleanup()
{
    // The global pointer goes first. Resetting the setup destroys the manager, and an instance
    // still registered then would dangle.
    MUParlix::setInstance(nullptr);
    m_manager = nullptr;
    m_setup.reset();
}

void TestMucNotices::push(const MessageData &message)
{
    // The payload is a copy of the message made by the event, so the caller's message can be a
    // temporary. The tests check results directly after this returns, without waiting for the
    // event loop.
    RoomTestSetup::deliver(4248, [&](BaseEvent &event, QDataStream &out) { out << event.ownCopy(message); });
}

QString TestMucNotices::storedBody(const QString &msgId)
{
    return TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT content FROM msgrecord WHERE messageid = ?"),
                             {msgId})
        .toString();
}

int TestMucNotices::handedOn(const QString &msgId) const
{
    return m_setup->once(4248).count(fields({"MessageData{msgId=" + q(msgId) + "}"}));
}

void TestMucNotices::texts_data()
{
    const QString me = QStringLiteral("alice@im.example.invalid");
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QString>("text");

    // The nickname is Bob even when the user is the sender. The expected "you" therefore shows
    // that the sender's address decides, not the nickname.
    auto invite = [&](const QString &from, const QList<MucInviteItem> &items, bool inner = true) {
        return withNotice(notice("t", "101", from, "Bob"), [&](MucNoticeData &n) {
            n.setInvitees(items);
            n.setIsInnerMuc(inner);
        });
    };
    // The expected texts are untranslated keys run together with the names: "you" + "invite" +
    // "Carol" + "intomuc". One success is enough to drop the failures, so Dave does not appear.
    QTest::newRow("101 own, added") << invite(me, {invitee("c", "Carol", 1), invitee("d", "Dave", 0)})
                                    << "youinviteCarolintomuc";
    QTest::newRow("101 own, outside room") << invite(me, {invitee("c", "Carol", 1)}, false)
                                           << "youinviteCarolintomucjoinOutsideMuc";
    // With no status 1 in the list the text switches to the failure form. Carol (-1) and Dave (0)
    // are named in quotes, Eve (-3) is left out.
    QTest::newRow("101 own, failures only")
        << invite(me, {invitee("c", "Carol", -1), invitee("d", "Dave", 0), invitee("e", "Eve", -3)})
        << "youinvite\"Carol、Dave\"intomucfail";
    // Seven failures give seven names followed by "...", whereas the two names in the row above
    // end without it.
    QList<MucInviteItem> seven;
    for (int i = 1; i <= 7; ++i)
        seven << invitee(QString::number(i), QStringLiteral("N%1").arg(i), 0);
    QTest::newRow("101 own, seven failures") << invite(me, seven)
                                             << "youinvite\"N1、N2、N3、N4、N5、N6、N7...\"intomucfail";
    // If -3 is the only result, neither the success nor the failure form applies and the text
    // stays empty.
    QTest::newRow("101 own, nothing") << invite(me, {invitee("e", "Eve", -3)}) << "";
    QTest::newRow("101 only me") << invite(kBob, {invitee(kMyId, "Alice", 0)}, false)
                                 << "BobinviteyouinmucjoinOutsideMuc";
    // The user is named first although listed second, and appears despite status 0.
    QTest::newRow("101 me and others") << invite(kBob, {invitee("c", "Carol", 1), invitee(kMyId, "Alice", 0)})
                                       << "Bobinviteyou、Carolintomuc";
    QTest::newRow("101 others failed") << invite(kBob, {invitee("c", "Carol", 0)})
                                       << "Bobinvite\"Carol\"intomucfail";

    // Who left is told by quitId, who caused it by the sender. If both are the same person it is a
    // departure, otherwise a removal. Without a sender nickname the removal cannot name anyone, so
    // the text falls back to the departure form.
    auto quit = [&](const QString &from, const QString &nick, const QString &quitId) {
        return withNotice(notice("t", "102", from, nick), [&](MucNoticeData &n) {
            n.setQuitId(quitId);
            n.setQuitNick("Carol");
        });
    };
    QTest::newRow("102 I left") << quit(me, "Alice", kMyId) << "youhadexitmuc";
    QTest::newRow("102 I was removed") << quit(kBob, "Bob", kMyId) << "youhasBobmoveoutmuc";
    QTest::newRow("102 I was removed, no nick") << quit(kBob, "", kMyId) << "youhadexitmuc";
    QTest::newRow("102 Carol left") << quit(kCarol, "Carol", "carol") << "Carolexitmuc";
    QTest::newRow("102 I removed Carol") << quit(me, "Alice", "carol") << "youwillCarolmoveoutmuc";
    QTest::newRow("102 Bob removed Carol") << quit(kBob, "Bob", "carol") << "BoboperateCarolmoveoutmuc";
    QTest::newRow("102 no nick") << quit(kBob, "", "carol") << "Carolexitmuc";

    QTest::newRow("103 mine") << notice("t", "103", me, "A") << "youdismissmuc";
    QTest::newRow("103 Bob") << notice("t", "103", kBob, "Bob") << "BobhasDismissedMuc";
    auto subject = [&](const QString &from, const QString &nick) {
        return withNotice(notice("t", "104", from, nick), [](MucNoticeData &n) { n.setSubject("Plans"); });
    };
    QTest::newRow("104 mine") << subject(me, "A") << "youchangmuctopicPlans";
    QTest::newRow("104 Bob") << subject(kBob, "Bob") << "BobchangmuctopicPlans";
    // With no nickname to show, an impersonal sentence is used instead of one with an empty
    // subject.
    QTest::newRow("104 no nick") << subject(kBob, "") << "muctopicchangedPlans";
    auto manager = [&](const QString &from, const QString &trId) {
        return withNotice(notice("t", "105", from, "Bob"), [&](MucNoticeData &n) {
            n.setTrId(trId);
            n.setTrNick("Carol");
        });
    };
    QTest::newRow("105 mine") << manager(me, "carol") << "youmoveadmintoCarol";
    QTest::newRow("105 to me") << manager(kBob, kMyId) << "Bobmoveadmintoyou";
    QTest::newRow("105 Bob to Carol") << manager(kBob, "carol") << "BobmoveadmintoCarol";
    auto barCode = [&](const QString &from, const QString &shareId) {
        return withNotice(notice("t", "106", from, "Bob"), [&](MucNoticeData &n) {
            n.setShareId(shareId);
            n.setShareNick("Carol");
        });
    };
    // Without a translation the key has no "%1" to fill.
    QTest::newRow("106 Bob via Carol") << barCode(kBob, "carol") << "BobscanMucBarCodeJoin";
    QTest::newRow("107 on, mine")
        << withNotice(notice("t", "107", me, "A"), [](MucNoticeData &n) { n.setIsOpenBarCode(true); })
        << "youopenMucBarCodeJoinType";
    // The flag is left unset and reads as off. For settings, a sender other than the user shows as
    // "administrator", so nickname B does not appear.
    QTest::newRow("107 off") << notice("t", "107", kBob, "B") << "administratorcloseMucBarCodeJoinType";
    QTest::newRow("108 on")
        << withNotice(notice("t", "108", kBob, "B"), [](MucNoticeData &n) { n.setIsOpenJoinValidate(true); })
        << "administratoropenMucJoinValidateType";
    QTest::newRow("109 off, mine") << notice("t", "109", me, "A") << "youcloseWaterMark";
    QTest::newRow("110") << notice("t", "110", kBob, "B") << "";
}

void TestMucNotices::texts()
{
    QFETCH(MessageData, message);
    QFETCH(QString, text);
    QCOMPARE(ChatDataMgr::mucNoticeText(message), text);
}

void TestMucNotices::ownDepartureOnline()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    MessageData m = withNotice(notice("n1", "102", m_setup->ownJid(), "Alice"),
                               [](MucNoticeData &n) { n.setQuitId(kMyId); });
    push(m);

    // The user's own departure drops the room, but the notice is still stored. Nothing is handed
    // on, since the room it belongs to is gone.
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    QCOMPARE(storedBody("n1"), QString("::" + kTime + " youhadexitmuc::"));
    QCOMPARE(handedOn("n1"), 0);
}

void TestMucNotices::removingAnotherMemberOnline()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    // The count is one more than the two listed members. It is kept as text, and after the removal
    // it must read "2".
    room.setMemberCount("3");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    push(withNotice(notice("n2", "102", m_setup->ownJid(), "Alice"), [](MucNoticeData &n) {
        n.setQuitId("carol");
        n.setQuitNick("Carol");
    }));

    // The user's own removal of Carol is a departure, not a kick.
    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("2"));
    QVERIFY(!m_manager->isExistRoomFriend(kRoomA, kCarol));
    QCOMPARE(handedOn("n2"), 1);
    QCOMPARE(storedBody("n2"), QString("::" + kTime + " youwillCarolmoveoutmuc::"));
}

void TestMucNotices::anotherMemberLeftOffline()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("3");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob, kCarol});
    MessageData m = withNotice(notice("n3", "102", kCarol, "Carol"), [](MucNoticeData &n) { n.setQuitId("carol"); });
    // Marks the notice as coming from the offline store. Compare the online removal above: here
    // the count stays at 3 and Carol stays listed, yet the notice is still handed on.
    m.noAutoReply = true;
    push(m);

    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("3"));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, kCarol));
    QCOMPARE(handedOn("n3"), 1);
}

void TestMucNotices::ownDepartureOffline()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    MessageData m = withNotice(notice("n4", "102", m_setup->ownJid(), "Alice"),
                               [](MucNoticeData &n) { n.setQuitId(kMyId); });
    m.noAutoReply = true;
    push(m);

    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    // Handed on after the room is gone: it waits for the room, and a notice
    // from the offline store never asks for it.
    QCOMPARE(handedOn("n4"), 0);
    QVERIFY(m_setup->once(4438).isEmpty());
    QVERIFY(storedBody("n4").contains("youhadexitmuc"));
}

void TestMucNotices::invitedIntoUnknownRoom_data()
{
    QTest::addColumn<int>("myStatus");
    QTest::addColumn<int>("handed");
    // The user's own status decides only the hand-on. The room, the events and the stored body are
    // expected to be the same in both rows.
    QTest::newRow("added") << 1 << 1;
    QTest::newRow("not added") << 0 << 0;
}

void TestMucNotices::invitedIntoUnknownRoom()
{
    QFETCH(int, myStatus);
    QFETCH(int, handed);
    // No room is added beforehand, so the notice arrives for a room the manager does not have.
    push(withNotice(notice("n5", "101", kBob, "Bob"),
                    [&](MucNoticeData &n) { n.setInvitees({invitee(kMyId, "Alice", myStatus)}); }));

    // The list holds inviter, time and inviter's nickname, in that order.
    QCOMPARE(m_setup->once(4441), QStringList{fields({q(kRoomA), "TextList[3][" + q(kBob) + "," + q(kTime) + "," + q("Bob") + "]"})});
    const QList<int> ids = m_setup->ids();
    // The first check is needed because a missing 4441 gives index -1, which would pass the
    // comparison if 4438 was there. A missing 4438 fails by itself.
    QVERIFY(ids.indexOf(4441) >= 0 && ids.indexOf(4441) < ids.indexOf(4438));
    QVERIFY(m_manager->isExistedRoom(kRoomA)); // the placeholder
    QCOMPARE(storedBody("n5"), QString("::" + kTime + " BobinviteyouinmucjoinOutsideMuc::"));
    // Handed on (to the placeholder's room) only when the user was added.
    QCOMPARE(handedOn("n5"), handed);
}

void TestMucNotices::ownInvitationWithMixedResults()
{
    MucRoomData room = RoomTestSetup::liveRoom(kRoomA);
    room.setMemberCount("2");
    m_setup->addRoom(room);
    m_manager->setRoomMemberJids(kRoomA, {kBob});
    push(withNotice(notice("n6", "101", m_setup->ownJid(), "Alice"), [](MucNoticeData &n) {
        // One invitee per outcome. Only Carol (1) joins, so the count goes from 2 to 3 and her
        // bare id becomes a full address in the member list.
        n.setInvitees({invitee("carol", "Carol", 1), invitee("dave", "Dave", 0), invitee("eve", "Eve", -3),
                       invitee("fay", "Fay", -1)});
        n.setIsInnerMuc(true);
        n.setSubject("Team");
    }));

    QCOMPARE(storedBody("n6"), QString("::" + kTime + " youinviteCarolintomuc::"));
    QCOMPARE(m_manager->getRoom(kRoomA).getMemberCount(), QStringLiteral("3"));
    QVERIFY(m_manager->isExistRoomFriend(kRoomA, "carol@im.example.invalid"));
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QStringLiteral("Team"));
    QCOMPARE(handedOn("n6"), 1);
    // Dave (0) and Eve (-3) are reported in separate events that differ in the last flag. Fay (-1)
    // appears in neither.
    QCOMPARE(m_setup->once(4586),
             (QStringList{fields({q(kRoomA), "TextList[1][" + q("dave@im.example.invalid") + "]", "false"}),
                          fields({q(kRoomA), "TextList[1][" + q("eve@im.example.invalid") + "]", "true"})}));
    // The lists follow the hand-on.
    const QList<int> ids = m_setup->ids();
    // Compares the last 4248 with the first 4586, so no hand-on may come after either list. A
    // missing 4586 gives -1 and fails too.
    QVERIFY(ids.lastIndexOf(4248) < ids.indexOf(4586));
}

void TestMucNotices::ownInvitationWithoutSuccess()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    push(withNotice(notice("n7", "101", m_setup->ownJid(), "Alice"),
                    [](MucNoticeData &n) { n.setInvitees({invitee("dave", "Dave", 0)}); }));

    // With no invitee added, the room gets a failure text in place of the notice, but Dave is
    // still reported through 4586.
    QCOMPARE(m_setup->once(4467), QStringList{fields({q(kRoomA), q("inviteFriendToGroupFail")})});
    QCOMPARE(handedOn("n7"), 0);
    QCOMPARE(m_setup->once(4586).size(), 1);
}

void TestMucNotices::subjectAndSettings()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA, "old"));
    // The notice has no subject, and its nickname contains markup to show what happens to it in
    // the stored body.
    push(notice("n8", "104", kBob, "<b>Bob</b>"));
    // An empty subject renames the room all the same.
    QCOMPARE(m_manager->getRoom(kRoomA).getRoomName(), QString());
    QCOMPARE(m_setup->once(4149), QStringList{fields({q(kRoomA), q(""), q(kBob)})});
    // The body is the notice escaped as a whole; the summary stays plain.
    QCOMPARE(storedBody("n8"), QString("::" + kTime + " &lt;b&gt;Bob&lt;/b&gt;changmuctopic::"));

    push(withNotice(notice("n9", "108", kBob, "Bob"), [](MucNoticeData &n) { n.setIsOpenJoinValidate(true); }));
    QVERIFY(m_manager->getRoom(kRoomA).getIsOpenJoinValidate());
    // The last value is false although the notice switches validation on, so it must not be read
    // as a copy of that flag.
    QCOMPARE(m_setup->once(4799), QStringList{fields({q(kRoomA), q(kBob), "false"})});
    QCOMPARE(handedOn("n9"), 1);
}

void TestMucNotices::dissolvedOnline()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA, "Team"));
    push(notice("n10", "103", kBob, "Bob"));
    QVERIFY(!m_manager->isExistedRoom(kRoomA));
    QCOMPARE(handedOn("n10"), 0);
    QCOMPARE(m_setup->once(4446).size(), 1);
    QVERIFY(storedBody("n10").contains("BobhasDismissedMuc"));
}

void TestMucNotices::unknownCodeIsStoredAndHandedOn()
{
    m_setup->addRoom(RoomTestSetup::liveRoom(kRoomA));
    push(notice("n11", "110", kBob, "Bob"));
    // The text for code 110 is empty, so the body keeps just the time and the blank after it. Such
    // a notice is neither dropped nor held back.
    QCOMPARE(storedBody("n11"), QString("::" + kTime + " ::"));
    QCOMPARE(handedOn("n11"), 1);
    // Reading again after reopening shows that the row reached the database and does not depend on
    // the open connection.
    m_setup->store().close();
    QVERIFY(m_setup->store().open());
    QCOMPARE(storedBody("n11"), QString("::" + kTime + " ::"));
}

// The Q_OBJECT class is declared in a .cpp, so its moc output has to be included here. Without it
// the meta-object code would be missing at link time.
QTEST_MAIN(TestMucNotices)
#include "tst_mucnotices.moc"
