/*
 * Checks the helpers that tell who the local user is and that build, split and classify user ids,
 * JIDs and session ids, plus three small text helpers. Qt Test runs the slots in the order of
 * their declaration and wraps each data row in init() and cleanup(), so a row starts with a newly
 * built context for alice. The _data functions only fill tables and run outside that pair, so they
 * must not use m_context. The sequence counter isn't reset between tests, which is why the test
 * that reads it has to stay first.
 */
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Many rows rely on this id sorting after "aaron" and before "bob". A different id could swap the
// halves of the expected session ids.
const QString kOwnId = QStringLiteral("alice");
// The tables spell this domain out in their expected values, so a change here has to be repeated
// there.
const QString kDomain = QStringLiteral("im.example.invalid");

} // namespace

class TestCommonFunIdentity : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the counter is untouched until then.
    void sequenceCounterStartsAtZero();
    void init();
    void cleanup();
    void ownIdentity();
    void ownIdentityWithoutContext();
    void userIdFromJid_data();
    void userIdFromJid();
    void fullJid_data();
    void fullJid();
    void sessionId_data();
    void sessionId();
    void sessionIdWith_data();
    void sessionIdWith();
    void sessionIdOf_data();
    void sessionIdOf();
    void peerJid_data();
    void peerJid();
    void customerAndChannel_data();
    void customerAndChannel();
    void idKinds_data();
    void idKinds();
    void sessionKinds_data();
    void sessionKinds();
    void allDigits_data();
    void allDigits();
    void listContains_data();
    void listContains();
    void widthIndex_data();
    void widthIndex();

private:
    // Declared before m_context so that it is destroyed after it: the context was given a log path
    // inside this directory. One directory serves the whole run.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

// init() has already built a context when this runs, so the expected "0" also shows that building
// one draws no number.
void TestCommonFunIdentity::sequenceCounterStartsAtZero()
{
    QCOMPARE(CommonFun::nextSequenceNumber(), QStringLiteral("0"));
    QCOMPARE(CommonFun::nextSequenceNumber(), QStringLiteral("1"));
    // Takes number 2 from the same counter as the plain numbers, which is why the next call
    // returns 3.
    QCOMPARE(CommonFun::nextImpcId(), QStringLiteral("impc2"));
    QCOMPARE(CommonFun::nextSequenceNumber(), QStringLiteral("3"));
}

void TestCommonFunIdentity::init()
{
    // A failed check here makes Qt Test skip the test function, so no test runs against a missing
    // directory.
    QVERIFY(m_dir.isValid());
    // The assignment builds the new context before it would release an old one. cleanup() has
    // emptied the pointer by then, so two contexts don't overlap.
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("client.log")), kOwnId,
                                              kDomain);
}

// Also runs after ownIdentityWithoutContext(), which has dropped the context itself. Resetting an
// empty pointer does nothing.
void TestCommonFunIdentity::cleanup()
{
    m_context.reset();
}

void TestCommonFunIdentity::ownIdentity()
{
    m_context->loginUser()->setCompanyCode(QStringLiteral("C042"));
    QCOMPARE(CommonFun::getMyDomain(), kDomain);
    QCOMPARE(CommonFun::getMyUserId(), kOwnId);
    QCOMPARE(CommonFun::getMyJid(), QStringLiteral("alice@im.example.invalid"));
    QCOMPARE(CommonFun::getMyCompanyCode(), QStringLiteral("C042"));
    // A new login record has no uid. QCOMPARE treats a null and an empty QString as equal, here
    // and in the tables, so the two aren't told apart.
    QCOMPARE(CommonFun::getMyUid(), QString());
    CommonFun::setMyUid(QStringLiteral("u-77"));
    // Reads the record directly to show that the setter writes through to it; the next line checks
    // the getter on the same value.
    QCOMPARE(m_context->loginUser()->getUid(), QStringLiteral("u-77"));
    QCOMPARE(CommonFun::getMyUid(), QStringLiteral("u-77"));

    // Read at every call: a change of the record shows at once.
    m_context->loginUser()->setUserId(QString());
    m_context->loginUser()->setDomain(QString());
    // The "@" is written even when both halves are empty, so an empty-string check on the JID
    // doesn't detect a missing login.
    QCOMPARE(CommonFun::getMyJid(), QStringLiteral("@"));
}

// With no context the getters fall back to empty text instead of failing, and the setter drops its
// value.
void TestCommonFunIdentity::ownIdentityWithoutContext()
{
    m_context.reset();
    QCOMPARE(CommonFun::getMyUserId(), QString());
    QCOMPARE(CommonFun::getMyJid(), QStringLiteral("@"));
    CommonFun::setMyUid(QStringLiteral("ignored"));
    QCOMPARE(CommonFun::getMyUid(), QString());
    // The own id is empty here and sorts before "bob", which leaves the separator at the front.
    QCOMPARE(CommonFun::getSessionId(QStringLiteral("bob")), QStringLiteral("_bob"));
}

// The first "@" ends the user id: "a@b@c" gives "a", and a leading "@" gives empty text. Text
// without "@" comes back whole.
void TestCommonFunIdentity::userIdFromJid_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("userId");
    QTest::newRow("full") << "bob@im.example.invalid/pc" << "bob";
    QTest::newRow("no at") << "bob" << "bob";
    QTest::newRow("two at") << "a@b@c" << "a";
    QTest::newRow("leading at") << "@c" << "";
    QTest::newRow("empty") << "" << "";
}

void TestCommonFunIdentity::userIdFromJid()
{
    QFETCH(QString, jid);
    QFETCH(QString, userId);
    QCOMPARE(CommonFun::getUserIdFromJid(jid), userId);
}

// An id without "@" gets the domain appended, with "c." in front of it when the id begins with
// "room" or "of". The prefix is matched by case, so "Room123" is addressed like a user.
void TestCommonFunIdentity::fullJid_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("jid");
    QTest::newRow("room id") << "room123" << "room123@c.im.example.invalid";
    QTest::newRow("of room id") << "of88" << "of88@c.im.example.invalid";
    QTest::newRow("capital R is no room") << "Room123" << "Room123@im.example.invalid";
    QTest::newRow("user id") << "bob" << "bob@im.example.invalid";
    QTest::newRow("empty") << "" << "@im.example.invalid";
    // Any "@", even at either end, marks the text as already complete. This takes precedence over
    // the room prefix, as "room1@x" shows.
    QTest::newRow("holds at") << "bob@elsewhere" << "bob@elsewhere";
    QTest::newRow("at at the end") << "bob@" << "bob@";
    QTest::newRow("at at the start") << "@bob" << "@bob";
    QTest::newRow("room with at") << "room1@x" << "room1@x";
}

void TestCommonFunIdentity::fullJid()
{
    QFETCH(QString, id);
    QFETCH(QString, jid);
    QCOMPARE(CommonFun::toFullJid(id), jid);
}

// A room's session id is its bare id. For a user, the part before "@" is joined to the own id with
// "_", the smaller one first, so both sides of a chat arrive at the same id.
void TestCommonFunIdentity::sessionId_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("sessionId");
    QTest::newRow("room full jid") << "room9@c.im.example.invalid" << "room9";
    QTest::newRow("of room") << "of123@c.im.example.invalid/nick" << "of123";
    QTest::newRow("peer after own") << "bob@im.example.invalid" << "alice_bob";
    QTest::newRow("peer before own") << "aaron@im.example.invalid" << "aaron_alice";
    QTest::newRow("no at") << "bob" << "alice_bob";
    QTest::newRow("own jid") << "alice@im.example.invalid" << "alice_alice";
    // Order goes by character code, not by alphabet: "Z" is 90 and "a" is 97, so "Zed" comes
    // before "alice".
    QTest::newRow("capital sorts first") << "Zed" << "Zed_alice";
    QTest::newRow("prefix sorts first") << "alic" << "alic_alice";
    QTest::newRow("customer service") << "KFCNL0001@im.example.invalid" << "KFCNL0001_alice";
}

void TestCommonFunIdentity::sessionId()
{
    QFETCH(QString, jid);
    QFETCH(QString, sessionId);
    QCOMPARE(CommonFun::getSessionId(jid), sessionId);
}

// Unlike getSessionId(), this takes the id as it is. An "@" isn't cut off, and "room1" is paired
// with the own id like a user. Callers must pass a bare user id to get matching session ids.
void TestCommonFunIdentity::sessionIdWith_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("sessionId");
    QTest::newRow("after own") << "bob" << "alice_bob";
    QTest::newRow("before own") << "aaron" << "aaron_alice";
    QTest::newRow("at kept") << "bob@x" << "alice_bob@x";
    QTest::newRow("no room test") << "room1" << "alice_room1";
}

void TestCommonFunIdentity::sessionIdWith()
{
    QFETCH(QString, userId);
    QFETCH(QString, sessionId);
    QCOMPARE(CommonFun::getSessionIdWith(userId), sessionId);
}

// The result doesn't depend on the order of the arguments. Empty text sorts before anything else,
// so an empty id on either side gives "_bob".
void TestCommonFunIdentity::sessionIdOf_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("sessionId");
    QTest::newRow("ordered") << "ann" << "bob" << "ann_bob";
    QTest::newRow("swapped") << "bob" << "ann" << "ann_bob";
    QTest::newRow("equal") << "bob" << "bob" << "bob_bob";
    QTest::newRow("empty first") << "" << "bob" << "_bob";
    QTest::newRow("empty second") << "bob" << "" << "_bob";
}

void TestCommonFunIdentity::sessionIdOf()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(QString, sessionId);
    QCOMPARE(CommonFun::getSessionIdOf(a, b), sessionId);
}

// Reverses the session id: of exactly two parts, the one that isn't the own id is returned as a
// full JID. If neither is the own id, the first is taken. One part or three give empty text.
void TestCommonFunIdentity::peerJid_data()
{
    QTest::addColumn<QString>("ownId");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("peer");
    QTest::newRow("own first") << kOwnId << "alice_bob" << "bob@im.example.invalid";
    QTest::newRow("own second") << kOwnId << "aaron_alice" << "aaron@im.example.invalid";
    QTest::newRow("neither is own") << kOwnId << "xena_yuri" << "xena@im.example.invalid";
    QTest::newRow("room") << kOwnId << "room7" << "room7@c.im.example.invalid";
    // The room prefix is tested before the split, otherwise this id would be taken for a pair of
    // users.
    QTest::newRow("room with underscore") << kOwnId << "room7_x" << "room7_x@c.im.example.invalid";
    QTest::newRow("two underscores") << kOwnId << "a_b_c" << "";
    QTest::newRow("no underscore") << kOwnId << "bob" << "";
    QTest::newRow("empty") << kOwnId << "" << "";
    // The empty first part equals the empty own id, so "bob" is the peer. In the next row the own
    // id is "alice", the empty part counts as the peer, and only "@" and the domain are left.
    QTest::newRow("leading underscore, no own id") << QString() << "_bob"
                                                   << "bob@im.example.invalid";
    QTest::newRow("leading underscore") << kOwnId << "_bob" << "@im.example.invalid";
    QTest::newRow("own with itself") << kOwnId << "alice_alice" << "alice@im.example.invalid";
}

void TestCommonFunIdentity::peerJid()
{
    QFETCH(QString, ownId);
    QFETCH(QString, sessionId);
    QFETCH(QString, peer);
    // Overrides the id set by init() for this row only, because the next row gets a new context.
    m_context->loginUser()->setUserId(ownId);
    QCOMPARE(CommonFun::getPeerJid(sessionId), peer);
}

// The part that begins with "KFCNL" is the channel and the other is the customer, whichever comes
// first. If both begin with it, the first is the channel. Both results are empty unless there are
// exactly two parts and at least one matches.
void TestCommonFunIdentity::customerAndChannel_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("channel");
    QTest::newRow("two service ids") << "KFCNL01_KFCNL02" << "KFCNL02" << "KFCNL01";
    QTest::newRow("service first") << "KFCNL01_bob" << "bob" << "KFCNL01";
    QTest::newRow("service second") << "bob_KFCNL01" << "bob" << "KFCNL01";
    QTest::newRow("no service id") << "ann_bob" << "" << "";
    QTest::newRow("service id alone") << "KFCNL01" << "" << "";
    QTest::newRow("three parts") << "KFCNL01_bob_x" << "" << "";
    QTest::newRow("lower case is no service") << "kfcnl01_bob" << "" << "";
}

void TestCommonFunIdentity::customerAndChannel()
{
    QFETCH(QString, sessionId);
    QFETCH(QString, customer);
    QFETCH(QString, channel);
    QCOMPARE(CommonFun::getCustomerFromSessionId(sessionId), customer);
    QCOMPARE(CommonFun::getChannelFromSessionId(sessionId), channel);
}

// The tests accept bare ids as well as full JIDs, since they look at how the text begins. That is
// also why "vroom1" doesn't count as a room although it contains "room".
void TestCommonFunIdentity::idKinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("room");
    QTest::addColumn<bool>("vroom");
    QTest::addColumn<bool>("customerService");
    QTest::newRow("room") << "room12@c.x" << true << false << false;
    QTest::newRow("of") << "of12" << true << false << false;
    QTest::newRow("capital room") << "Room12" << false << false << false;
    QTest::newRow("vroom") << "vroom1" << false << true << false;
    // The vroom test ignores case, while the room and service tests don't.
    QTest::newRow("vroom any case") << "VRoom1" << false << true << false;
    QTest::newRow("service") << "KFCNL9@x" << false << false << true;
    QTest::newRow("service lower case") << "kfcnl9" << false << false << false;
    QTest::newRow("empty") << "" << false << false << false;
    QTest::newRow("user") << "bob" << false << false << false;
}

void TestCommonFunIdentity::idKinds()
{
    QFETCH(QString, text);
    QFETCH(bool, room);
    QFETCH(bool, vroom);
    QFETCH(bool, customerService);
    QCOMPARE(CommonFun::isRoomJid(text), room);
    QCOMPARE(CommonFun::isRoomId(text), room);
    QCOMPARE(CommonFun::isVroomJid(text), vroom);
    QCOMPARE(CommonFun::isCustomerServiceJid(text), customerService);
    QCOMPARE(CommonFun::isCustomerServiceId(text), customerService);
}

// A customer service session has exactly two parts, at least one of them a service id. It is an
// agent session if, in addition, neither part is the own id "alice".
void TestCommonFunIdentity::sessionKinds_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<bool>("customerServiceSession");
    QTest::addColumn<bool>("agentSession");
    QTest::newRow("service and own") << "KFCNL01_alice" << true << false;
    QTest::newRow("service and other") << "KFCNL01_bob" << true << true;
    QTest::newRow("other and service") << "bob_KFCNL01" << true << true;
    QTest::newRow("own and service") << "alice_KFCNL01" << true << false;
    QTest::newRow("two service ids") << "KFCNL01_KFCNL02" << true << true;
    QTest::newRow("service id alone") << "KFCNL01" << false << false;
    // Begins like a room, so the service id after the underscore isn't considered.
    QTest::newRow("room with service after underscore") << "room1_KFCNL01" << false << false;
    QTest::newRow("of room with service") << "of1_KFCNL01" << false << false;
    QTest::newRow("two users") << "alice_bob" << false << false;
    QTest::newRow("three parts") << "KFCNL01_bob_x" << false << false;
}

void TestCommonFunIdentity::sessionKinds()
{
    QFETCH(QString, sessionId);
    QFETCH(bool, customerServiceSession);
    QFETCH(bool, agentSession);
    QCOMPARE(CommonFun::isCustomerServiceSession(sessionId), customerServiceSession);
    QCOMPARE(CommonFun::isAgentSession(sessionId), agentSession);
}

void TestCommonFunIdentity::allDigits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    QTest::newRow("digits then letter") << "12a" << false;
    // Empty text passes, since it holds no character that fails. Callers that need a number must
    // check for emptiness themselves.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("digits") << "0123456789" << true;
    QTest::newRow("blank") << " 1" << false;
    QTest::newRow("sign") << "-1" << false;
    // QChar::isDigit() accepts this character and the Arabic-Indic one below. Expecting false
    // limits the helper to 0 to 9.
    QTest::newRow("full-width digit") << QString(QChar(0xFF11)) << false;
    QTest::newRow("arabic-indic digit") << QString(QChar(0x0661)) << false;
    QTest::newRow("superscript two") << QString(QChar(0x00B2)) << false;
}

void TestCommonFunIdentity::allDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, digits);
    QCOMPARE(CommonFun::isAllDigits(text), digits);
}

// The list as a whole and the item are trimmed, but the parts after the split aren't. In "a, b"
// the second part is " b", so "b" doesn't match it.
void TestCommonFunIdentity::listContains_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("contained");
    QTest::newRow("blank before b") << "a, b" << "," << "b" << false;
    QTest::newRow("first item") << "a, b" << "," << "a" << true;
    // Fails as well: the item is trimmed to "b" before the comparison, so a part that keeps its
    // leading blank can't be found.
    QTest::newRow("blank-b itself") << "a, b" << "," << " b" << false;
    QTest::newRow("list and item trimmed") << "  a,b  " << "," << " b " << true;
    QTest::newRow("case counts") << "A,b" << "," << "a" << false;
    QTest::newRow("empty list") << "" << "," << "a" << false;
    QTest::newRow("blank list") << "   " << "," << "a" << false;
    // An empty item isn't found even though the split of "a,,b" has an empty part.
    QTest::newRow("empty item") << "a,,b" << "," << "" << false;
    QTest::newRow("blank item") << "a,,b" << "," << "  " << false;
    QTest::newRow("long separator") << "a;;b;;c" << ";;" << "b" << true;
    QTest::newRow("separator not trimmed") << "a | b" << " | " << "b" << true;
    QTest::newRow("no separator in list") << "abc" << "," << "abc" << true;
    QTest::newRow("part of an item") << "abc,d" << "," << "ab" << false;
}

void TestCommonFunIdentity::listContains()
{
    QFETCH(QString, list);
    QFETCH(QString, separator);
    QFETCH(QString, item);
    QFETCH(bool, contained);
    QCOMPARE(CommonFun::listTextContains(list, separator, item), contained);
}

// The index is the number of leading characters that fit into the width, with ideographs counting
// two and letters one. For the mixed text the running widths are 2, 4, 5 and 6, so width 3 stops
// after one character and width 5 after three.
void TestCommonFunIdentity::widthIndex_data()
{
    const QString twoIdeographsTwoLetters = QString::fromUtf8("中文ab");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("index");
    QTest::newRow("overrun by ideograph") << twoIdeographsTwoLetters << 3 << 1;
    QTest::newRow("two ideographs") << twoIdeographsTwoLetters << 4 << 2;
    QTest::newRow("after first letter") << twoIdeographsTwoLetters << 5 << 3;
    // A width beyond the text gives its length, so the index can be one past the last character.
    QTest::newRow("wider than text") << twoIdeographsTwoLetters << 10 << 4;
    QTest::newRow("empty") << QString() << 5 << 0;
    QTest::newRow("letters") << "abc" << 2 << 2;
    QTest::newRow("ideograph wider than limit") << QString::fromUtf8("中") << 1 << 0;
    QTest::newRow("full-width comma counts one") << QString::fromUtf8("，，") << 1 << 1;
}

void TestCommonFunIdentity::widthIndex()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, index);
    QCOMPARE(CommonFun::charIndexForWidth(text, width), index);
}

// Supplies a main() with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommonFunIdentity)
#include "tst_commonfunidentity.moc"
