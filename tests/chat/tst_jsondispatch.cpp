/*
 * Checks how ChatDataMgr turns a JSON message into a displayable one. handleJsonMessage picks a
 * kind handler by bodyKind, which settles type and a first summary, and then passes the message to
 * deliverJsonMessage, which fills titleColor and sender and finishes the summary; a body with a
 * member of the wrong kind stops before delivery. RecordingReceiver answers the queries raised on
 * the way with canned records, so initTestCase has to install those answers, the contact map and
 * the room name lookup first. The tests share one KindProbe, which init resets before each row.
 * buildParagraphHtml and ProductTeamAccount are tested by direct calls.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "common/ProductTeamAccount.h"
#include "common/ThemeInfo.h"
#include "content/RoomMemberNames.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/SelfContactData.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");
const QString kDave = QStringLiteral("dave@im.example.invalid");
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
// ProductTeamAccount::isAccountJid accepts this jid while the default account is set, so messages
// from it get the fixed name "Pelmo团队" instead of their sender nick name.
const QString kTeam = QStringLiteral("pelmoteam@im.example.invalid");
const QString kServiceSession = QStringLiteral("KFCNL0001_alice");
// Expected title colour of own messages, and of messages another agent wrote in an agent session.
const QString kOwnColor = QStringLiteral("#368760");
const QString kPeerColor = QStringLiteral("#446B87");
const QString kBurn = QStringLiteral("[阅后即焚消息]");



// The kind handlers as they are, except one that can be told how its body
// reads; delivery runs as built.
class KindProbe : public ChatDataMgr
{
public:
    // What handleVoteMessage reports to handleJsonMessage. WrongType ends the handling before
    // delivery; Parsed and NotJson both go on to it.
    ContentReadStatus voteStatus = ContentReadStatus::Parsed;
    QString voteSummary;
    ContentReadStatus handleVoteMessage(MessageData &message) override
    {
        // The base handler runs first so that its other effects on the message stay. Its status is
        // dropped and its summary overwritten; in the opposite order it could replace voteSummary.
        ChatDataMgr::handleVoteMessage(message);
        message.summary = voteSummary;
        return voteStatus;
    }
};

// Builds a message whose jids fit together. chatKind 3 is a group, where both peerJid and roomJid
// are the room. Otherwise peerJid is the other side: kCarol for a message from Carol, kBob for one
// from kMe.
MessageData message(const QString &id, const QString &from, int chatKind)
{
    MessageData m;
    m.msgId = id;
    m.fromJid = from;
    m.chatKind = chatKind;
    m.peerJid = chatKind == 3 ? kRoom : (from == kMe ? kBob : from);
    m.roomJid = chatKind == 3 ? kRoom : QString();
    return m;
}

} // namespace

// QtTest calls initTestCase once, init before each data row, and takes a slot's rows from the slot
// of the same name with _data added. A failed QCOMPARE or QVERIFY returns from the slot at once,
// so whatever follows it, resets included, is skipped for that row.
class JsonDispatchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void dispatch_data();
    void dispatch();
    void malformedBody_data();
    void malformedBody();
    void delivery_data();
    void delivery();
    void unsupportedMessage();
    void paragraphHtml_data();
    void paragraphHtml();
    void paragraphMentions();
    void productTeamAccount();

private:
    // Declared before m_context, and members are destroyed in reverse order, so the folder holding
    // test.log outlives the context that was given its path.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    RecordingReceiver m_receiver;
    KindProbe m_chat;
};

void JsonDispatchTest::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_receiver.install();
    SelfContactData me;
    me.jid = kMe;
    me.vcard.nickName = QStringLiteral("Alice A.");
    // The record is captured by value: the answer is called during later tests, when the local
    // variable is gone.
    m_receiver.answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    // Query 4272 has a colour for kRoom alone. Another room gets an empty text, which the row
    // "empty colour used as it is" depends on.
    m_receiver.answers.insert(4272, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, RecordingReceiver::requestText(event) == kRoom ? QStringLiteral("#c0ffee") : QString());
    });
    // Carol is not in the contact map: the contact provider answers for her.
    m_receiver.answers.insert(4157, [](BaseEvent &event) {
        // The request is not looked at, so the answer is Carol's card whoever is asked for. A new
        // peer used in the rows needs an entry in the contact map, or may turn up as "Carrie".
        FriendData carol(kCarol);
        carol.vcard.nickName = QStringLiteral("Carrie");
        RecordingReceiver::answerRecord(event, carol);
    });
    FriendData bob(kBob);
    // Bob has both a remark and a card nick name, so the expected "Bob (work)" shows that the
    // remark wins over "Bobby".
    bob.remark = QStringLiteral("Bob (work)");
    bob.vcard.nickName = QStringLiteral("Bobby");
    // This contact and Dave are in the map with neither remark nor nick name, which makes the name
    // fall back to the sender nick name of the message.
    FriendData nobody(kTeam);
    FriendData dave(kDave);
    CommonFun::setUserInfoMap({{kBob, bob}, {kTeam, nobody}, {kDave, dave}});
    CommonFun::getThemeInfo()->setMentionColor(QStringLiteral("#1a2b3c"));
    // Marks a name each time it is looked up, so the expected texts show how often that happened.
    // For "B" in kRoom the sender becomes "member B", and the summary's prefix, "member member
    // B：", has been through the lookup twice. Own messages give "me in room", or nothing when the
    // name is empty.
    RoomMemberNames::setLookup([](const QString &memberJid, const QString &name, const QString &roomJid) {
        if (roomJid != kRoom)
            return QString();
        if (memberJid == kMe)
            return name.isEmpty() ? QString() : QStringLiteral("me in room");
        return QStringLiteral("member ") + name;
    });
}

void JsonDispatchTest::cleanupTestCase()
{
    // The lookup and the contact map are set through static calls and would outlive this object,
    // so they are emptied before the context goes.
    RoomMemberNames::setLookup({});
    CommonFun::setUserInfoMap({});
    m_context.reset();
}

void JsonDispatchTest::init()
{
    // m_chat is shared and malformedBody leaves its row's values in it. A leftover WrongType would
    // keep the next vote message from being delivered.
    m_chat.voteStatus = ContentReadStatus::Parsed;
    m_chat.voteSummary.clear();
    // Two null strings bring back the default account. This also covers a productTeamAccount run
    // that failed before reaching its own reset.
    ProductTeamAccount::setAccount(QString(), QString());
}

// An empty handler column means that no kind handler may run. typeIn is the type the message has
// on arrival, type the one it must have afterwards.
void JsonDispatchTest::dispatch_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<int>("typeIn");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("type");

    const struct
    {
        int kind;
        const char *handler;
        int type;
    } kinds[] = {
        {1, "handleJsonTextMessage", 0},          {2, "handleRichTextMessage", 0},
        {3, "handlePictureMessage", 0},           {4, "handleTextImageMessage", 0},
        {12, "handleJsonLocationMessage", 2},     {13, "handleJsonVideoMessage", 4},
        {14, "handleJsonVoiceMessage", 3},        {21, "handleJsonShareFileMessage", 17},
        {22, "handleOfflineFileMessage", 1},      {23, "handleCloudFileMessage", 14},
        {25, "handleOfflineFileReceivedMessage", 21}, {31, "handleJsonPersonCardMessage", 5},
        {32, "handleJsonServiceCardMessage", 40}, {33, "handleVoteMessage", 42},
        {34, "handleTopicMessage", 44},           {35, "handleRedPacketMessage", 20},
        {36, "handleChatRecordMessage", 49},      {37, "handleLinkCardMessage", 50},
        {38, "handleJoinValidationMessage", 51},  {39, "handleApplyMessage", 54},
        {51, "handleVideoConferenceMessage", 52}, {1001, "handleTopicTextMessage", 45},
    };
    // 7 is none of the expected types, so a matching type must have been written during the
    // handling and cannot be left over from the input.
    for (const auto &kind : kinds)
        QTest::addRow("kind %d", kind.kind) << kind.kind << 7 << QString::fromLatin1(kind.handler) << kind.type;
    // An arriving type of 53 survives for kind 1, while the same input becomes 0 for kind 2 and 45
    // for kind 1001.
    QTest::newRow("kind 1 arriving as 53 keeps it") << 1 << 53 << "handleJsonTextMessage" << 53;
    QTest::newRow("kind 2 arriving as 53 gets 0") << 2 << 53 << "handleRichTextMessage" << 0;
    QTest::newRow("kind 1001 arriving as 53 gets 45") << 1001 << 53 << "handleTopicTextMessage" << 45;
    // Mostly neighbours of supported kinds: 5 follows 4, 24 lies in the gap between 23 and 25, and
    // 1000 and 1002 surround 1001. A handler chosen by range instead of exact value would show up
    // here.
    for (int kind : {0, -1, 5, 24, 1000, 1002, 99999})
        QTest::addRow("unsupported %d", kind) << kind << 7 << QString() << 43;
}

void JsonDispatchTest::dispatch()
{
    QFETCH(int, bodyKind);
    QFETCH(int, typeIn);
    QFETCH(QString, handler);
    // The log grows over all rows, and its entries are told apart by message id. A number of its
    // own for each row keeps the counts below from including earlier rows.
    static int serial = 0;
    MessageData m = message(QStringLiteral("dispatch-%1").arg(++serial), kBob, 2);
    m.bodyKind = bodyKind;
    m.type = typeIn;
    m_chat.handleJsonMessage(m);
    QTEST(m.type, "type");
    // Delivery ran in every case.
    QCOMPARE(m.titleColor, kPeerColor);
    QCOMPARE(m.sender, QStringLiteral("Bob (work)"));

    const QString log = m_context->logText();
    const QString idPart = QStringLiteral("(),msgId=") + m.msgId;
    if (handler.isEmpty()) {
        QCOMPARE(m.summary, QStringLiteral("unsupportedMessage"));
        // The pattern fits the entry of any handle...Message method, handleJsonMessage included,
        // so a count of 0 also says that the dispatcher writes no entry of that form for this
        // message.
        QCOMPARE(log.count(QRegularExpression(QStringLiteral("entry fun ChatDataMgr::handle\\w+Message\\(\\),msgId=")
                                              + m.msgId + QStringLiteral("\\n"))),
                 0);
    } else {
        // The closing line feed is part of the match. Without it the id "dispatch-1" would also be
        // found in the entries of "dispatch-10" to "dispatch-19".
        QCOMPARE(log.count(QStringLiteral("entry fun ChatDataMgr::") + handler + idPart + QLatin1Char('\n')), 1);
    }
    // Exactly one delivery, for supported and unsupported kinds alike; a handler that delivered by
    // itself would make it two.
    QCOMPARE(log.count(QStringLiteral("entry fun ChatDataMgr::deliverJsonMessage") + idPart + QLatin1Char('\n')), 1);
}

void JsonDispatchTest::malformedBody_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("handlerSummary");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("delivered");

    // With WrongType the handler's own summary is kept if it has one, and the general format error
    // text is used if it is empty. Neither gets the sender prefix or the brackets, since both are
    // added by delivery.
    QTest::newRow("wrong member kind") << int(ContentReadStatus::WrongType) << QString()
                                       << QStringLiteral("消息格式有误") << false;
    QTest::newRow("wrong member kind after the handler's summary")
        << int(ContentReadStatus::WrongType) << "vote text" << "vote text" << false;
    // A body that is no JSON at all is still delivered, with the same result as a parsed one:
    // "vote text" gets its brackets and then the group prefix.
    QTest::newRow("not json: rendered from defaults")
        << int(ContentReadStatus::NotJson) << "vote text" << "member member B：[vote text]" << true;
    QTest::newRow("parsed") << int(ContentReadStatus::Parsed) << "vote text" << "member member B：[vote text]" << true;
}

void JsonDispatchTest::malformedBody()
{
    QFETCH(int, status);
    QFETCH(QString, handlerSummary);
    QFETCH(bool, delivered);
    m_chat.voteStatus = ContentReadStatus(status);
    m_chat.voteSummary = handlerSummary;
    MessageData m = message(QStringLiteral("malformed"), kBob, 3);
    m.senderNickName = QStringLiteral("B");
    m.bodyKind = 33;
    // The body is 14 characters long, and the error entry must give that length in place of the
    // text. The word "secret" is there to be searched for in the log.
    m.body = QStringLiteral("{\"secret\":[1]}");
    m_chat.handleJsonMessage(m);
    // The type is 42 even in the rows that are not delivered, so it does not depend on a readable
    // body.
    QCOMPARE(m.type, 42);
    QTEST(m.summary, "summary");
    // Both sender and titleColor start empty and are filled by delivery, which makes them the sign
    // of whether it ran.
    QCOMPARE(!m.sender.isEmpty(), delivered);
    QCOMPARE(!m.titleColor.isEmpty(), delivered);
    const QString log = m_context->logText();
    QVERIFY(!log.contains(QStringLiteral("secret")));
    if (!delivered)
        QVERIFY(log.contains(QStringLiteral("ChatDataMgr::handleJsonMessage(),ERROR,消息格式有误,content=<14 "
                                            "characters>,msgid=malformed")));
}

void JsonDispatchTest::delivery_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QString>("titleColor");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("fromJid");

    // Body kind 2 is the default because its summary "hi" passes without brackets; with kind 3 the
    // same text becomes "[hi]".
    auto make = [](const QString &from, int chatKind, const QString &nick, int bodyKind = 2) {
        MessageData m = message(QStringLiteral("d"), from, chatKind);
        m.senderNickName = nick;
        m.bodyKind = bodyKind;
        m.summary = QStringLiteral("hi");
        return m;
    };

    MessageData agentPeer = make(kCarol, 2, "carol nick");
    agentPeer.isAgentSession = true;
    QTest::newRow("agent: the customer, card nick name") << agentPeer << kPeerColor << "Carrie" << "hi" << kCarol;
    MessageData agentPeerNoCard = make(kTeam, 2, "team nick");
    agentPeerNoCard.isAgentSession = true;
    QTest::newRow("agent: the customer without card nick name")
        << agentPeerNoCard << kPeerColor << "team nick" << "hi" << kTeam;
    // In an agent session the peer is the customer. Here Bob sends but Carol is the peer, so Bob
    // counts as another agent: own colour, and the sender nick name instead of his remark.
    MessageData agentOther = make(kBob, 2, "agent bob");
    agentOther.isAgentSession = true;
    agentOther.peerJid = kCarol;
    QTest::newRow("agent: another agent's message") << agentOther << kOwnColor << "agent bob" << "hi" << kBob;

    QTest::newRow("own one-to-one") << make(kMe, 2, "Al") << kOwnColor << "Alice A." << "hi" << kMe;
    QTest::newRow("own group, member name") << make(kMe, 3, "Al") << kOwnColor << "me in room" << "hi" << kMe;
    QTest::newRow("own group, no member name: own name")
        << make(kMe, 3, "") << kOwnColor << "Alice A." << "hi" << kMe;

    QTest::newRow("team account one-to-one") << make(kTeam, 2, "x") << kPeerColor << "Pelmo团队" << "hi" << kTeam;
    QTest::newRow("team account in a group")
        << make(kTeam, 3, "x") << kPeerColor << "Pelmo团队" << "member Pelmo团队：hi" << kTeam;
    QTest::newRow("group member: colour of query 4272")
        << make(kBob, 3, "B") << "#c0ffee" << "member B" << "member member B：hi" << kBob;
    // Changes roomJid but leaves peerJid at kRoom. The colour query is asked for the other room
    // and gets an empty answer, while names still come out with "member ", so the two lookups go
    // by different members.
    MessageData otherRoom = make(kBob, 3, "B");
    otherRoom.roomJid = QStringLiteral("room2@c.im.example.invalid");
    QTest::newRow("group member: empty colour used as it is")
        << otherRoom << QString() << "member B" << "member member B：hi" << kBob;

    MessageData serviceTimeout = make(kCarol, 2, "carol");
    serviceTimeout.sessionId = kServiceSession;
    serviceTimeout.peerJid = QStringLiteral("KFCNL0001@im.example.invalid");
    // Notice type 3 replaces both the sender and fromJid, which becomes the peer's jid. The copy
    // below with type 1 keeps Carol in both. Its name is the message's "carol", not the card's
    // "Carrie", and its summary is prefixed although the chat is one-to-one.
    serviceTimeout.csNotice.noticeType = 3;
    QTest::newRow("customer service: timeout notice")
        << serviceTimeout << kPeerColor << "systemNoticeTip" << "systemNoticeTip：hi"
        << "KFCNL0001@im.example.invalid";
    MessageData serviceText = serviceTimeout;
    serviceText.csNotice.noticeType = 1;
    QTest::newRow("customer service: other message") << serviceText << kPeerColor << "carol" << "carol：hi" << kCarol;

    // These three rows show the order of the names of a one-to-one peer: remark, then card nick
    // name, then the nick name sent with the message.
    QTest::newRow("peer: remark") << make(kBob, 2, "b") << kPeerColor << "Bob (work)" << "hi" << kBob;
    QTest::newRow("peer: card nick name") << make(kCarol, 2, "c") << kPeerColor << "Carrie" << "hi" << kCarol;
    QTest::newRow("peer: sender nick name") << make(kDave, 2, "t") << kPeerColor << "t" << "hi" << kDave;

    MessageData burn = make(kBob, 3, "B", 3);
    // The burn text replaces the whole summary: no "member member B：" in front, and no brackets
    // although the kind is 3.
    burn.burnAfterRead = true;
    QTest::newRow("burn after reading") << burn << "#c0ffee" << "member B" << kBurn << kBob;
    QTest::newRow("picture summary in brackets") << make(kBob, 2, "b", 3) << kPeerColor << "Bob (work)" << "[hi]"
                                                 << kBob;
}

void JsonDispatchTest::delivery()
{
    QFETCH(MessageData, message);
    // Called without a handler before it, so the summary "hi" set by make is what delivery starts
    // from.
    m_chat.deliverJsonMessage(message);
    QTEST(message.titleColor, "titleColor");
    QTEST(message.sender, "sender");
    QTEST(message.summary, "summary");
    QTEST(message.fromJid, "fromJid");
}

void JsonDispatchTest::unsupportedMessage()
{
    MessageData m = message(QStringLiteral("u"), kBob, 3);
    m.senderNickName = QStringLiteral("B");
    m.bodyKind = 1002;
    m_chat.handleJsonMessage(m);
    QCOMPARE(m.type, 43);
    QCOMPARE(m.summary, QStringLiteral("member member B：unsupportedMessage"));

    // A direct call shows what setUnsupportedMessage does alone: it sets type 43 and overwrites an
    // old summary, with no prefix because nothing is delivered.
    MessageData direct;
    direct.summary = QStringLiteral("old");
    m_chat.setUnsupportedMessage(direct);
    QCOMPARE(direct.type, 43);
    QCOMPARE(direct.summary, QStringLiteral("unsupportedMessage"));

    // Delivery replaces the unsupported text by the burn text, but the type stays 43.
    MessageData burn = message(QStringLiteral("ub"), kBob, 2);
    burn.bodyKind = -1;
    burn.burnAfterRead = true;
    m_chat.handleJsonMessage(burn);
    QCOMPARE(burn.type, 43);
    QCOMPARE(burn.summary, kBurn);
}

void JsonDispatchTest::paragraphHtml_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("css");
    QTest::addColumn<QString>("html");

    QTest::newRow("empty") << "" << "" << "<p><br/></p>\n";
    QTest::newRow("blank") << "  \n " << "" << "<p><br/></p>\n";
    QTest::newRow("one line") << "hello" << "" << "<p><span>hello</span></p>\n";
    QTest::newRow("two lines with an empty one between")
        << "one\n\ntwo" << "" << "<p><span>one</span></p>\n<p><br/></p>\n<p><span>two</span></p>\n";
    QTest::newRow("trimmed ends") << "\n  a  \n" << "" << "<p><span>a</span></p>\n";
    // Spaces are replaced in pairs from the left. Three in a row therefore become one pair of
    // &nbsp; and a plain space.
    QTest::newRow("double spaces") << "a  b   c" << "" << "<p><span>a&nbsp;&nbsp;b&nbsp;&nbsp; c</span></p>\n";
    QTest::newRow("typed tag shown as text")
        << "<b>x</b> & \"q\"" << "" << "<p><span>&lt;b&gt;x&lt;/b&gt; &amp; &quot;q&quot;</span></p>\n";
    QTest::newRow("styled") << "a\nb" << " color:#ff0000;"
                            << "<p><span style=\" color:#ff0000;\">a</span></p>\n"
                               "<p><span style=\" color:#ff0000;\">b</span></p>\n";
    QTest::newRow("link") << "see http://example.invalid/x" << ""
                          << "<p><span>see <a onfocus='this.blur()' href='web://urllink//http://example.invalid/x' "
                             "target='_blank' style=\"\">http://example.invalid/x</a></span></p>\n";
    QTest::newRow("styled link") << "www.example.invalid" << "font-family:'Sans';"
                                 << "<p><span style=\"font-family:'Sans';\"><a onfocus='this.blur()' "
                                    "href='web://urllink//www.example.invalid' target='_blank' "
                                    "style=\"font-family:'Sans';\">www.example.invalid</a></span></p>\n";
    // The body must be split into paragraphs before the CSS goes in; otherwise the line feed
    // inside the style would break a tag in two.
    QTest::newRow("line feed in the css stays inside its tags")
        << "see www.example.invalid" << "a:b;\nc:d"
        << "<p><span style=\"a:b;\nc:d\">see <a onfocus='this.blur()' href='web://urllink//www.example.invalid' "
           "target='_blank' style=\"a:b;\nc:d\">www.example.invalid</a></span></p>\n";
    QTest::newRow("css cannot end its attribute")
        << "x" << " color:red\" onmouseover=\"alert(1)"
        << "<p><span style=\" color:red&quot; onmouseover=&quot;alert(1)\">x</span></p>\n";
}

void JsonDispatchTest::paragraphHtml()
{
    QFETCH(QString, body);
    QFETCH(QString, css);
    MessageData m = message(QStringLiteral("p"), kBob, 2);
    m.body = body;
    m_chat.buildParagraphHtml(m, css);
    QTEST(m.body, "html");
    // body and content both receive the finished HTML.
    QTEST(m.content, "html");
    QVERIFY(!m.mentionsMe);
}

void JsonDispatchTest::paragraphMentions()
{
    // A token is {{@id|name}}. The id "alice" is the part of kMe before the @, so the mention is
    // recognised as one of this user, and the link carries the full jid.
    MessageData group = message(QStringLiteral("g"), kBob, 3);
    group.body = QStringLiteral("hi {{@alice|Al}}");
    m_chat.buildParagraphHtml(group, QString());
    QVERIFY(group.mentionsMe);
    QVERIFY(group.body.contains(QStringLiteral("metion://urllink//") + kMe));
    QVERIFY(group.body.startsWith(QStringLiteral("<p><span>hi <a href=")));

    MessageData other = message(QStringLiteral("g2"), kBob, 3);
    other.body = QStringLiteral("hi {{@carol|C}}");
    m_chat.buildParagraphHtml(other, QString());
    QVERIFY(!other.mentionsMe);
    QVERIFY(other.body.contains(QStringLiteral("metion://urllink//") + kCarol));

    // A line feed in a mention splits the token, never the link's tag.
    MessageData split = message(QStringLiteral("g3"), kBob, 3);
    // The line feed divides the body into two paragraphs first. Neither half is a whole token any
    // more, so both stay plain text.
    split.body = QStringLiteral("hi {{@ali\nce|Al}}");
    m_chat.buildParagraphHtml(split, QString());
    QVERIFY(!split.mentionsMe);
    QCOMPARE(split.body, QStringLiteral("<p><span>hi {{@ali</span></p>\n<p><span>ce|Al}}</span></p>\n"));

    // A token start in the peer's CSS stays in the link's style, and a link
    // in a mention's target stays in the mention.
    MessageData css = message(QStringLiteral("g4"), kBob, 3);
    css.body = QStringLiteral("see www.example.invalid |Al}}");
    m_chat.buildParagraphHtml(css, QStringLiteral("font-{{@x;"));
    QCOMPARE(css.body, QStringLiteral("<p><span style=\"font-{{@x;\">see <a onfocus='this.blur()' "
                                      "href='web://urllink//www.example.invalid' target='_blank' "
                                      "style=\"font-{{@x;\">www.example.invalid</a> |Al}}</span></p>\n"));
    MessageData target = message(QStringLiteral("g5"), kBob, 3);
    // The token's target looks like a web address. It must be taken as a mention before links are
    // sought, or a second link would be placed inside the href.
    target.body = QStringLiteral("{{@www.example.invalid|E}}");
    m_chat.buildParagraphHtml(target, QString());
    QVERIFY(target.body.contains(QStringLiteral("href='metion://urllink//www.example.invalid")));
    QVERIFY(!target.body.contains(QStringLiteral("web://urllink")));

    // One-to-one texts keep their tokens as typed.
    MessageData single = message(QStringLiteral("s"), kBob, 2);
    single.body = QStringLiteral("hi {{@alice|Al}}");
    m_chat.buildParagraphHtml(single, QString());
    QVERIFY(!single.mentionsMe);
    QCOMPARE(single.body, QStringLiteral("<p><span>hi {{@alice|Al}}</span></p>\n"));
}

void JsonDispatchTest::productTeamAccount()
{
    QCOMPARE(ProductTeamAccount::displayName(), QStringLiteral("Pelmo团队"));
    QVERIFY(ProductTeamAccount::isAccountJid(kTeam));
    QVERIFY(!ProductTeamAccount::isAccountJid(kBob));

    // The account can be changed at run time. With the id "bob", the jid bob@... counts as the
    // team, and "Team B" takes precedence over Bob's remark.
    ProductTeamAccount::setAccount(QStringLiteral("bob"), QStringLiteral("Team B"));
    MessageData m = message(QStringLiteral("t"), kBob, 2);
    m.bodyKind = 2;
    m_chat.deliverJsonMessage(m);
    QCOMPARE(m.sender, QStringLiteral("Team B"));
    QCOMPARE(m.titleColor, kPeerColor);

    ProductTeamAccount::setAccount(QString(), QString());
    QCOMPARE(ProductTeamAccount::accountId(), ProductTeamAccount::kDefaultAccountId);
    QVERIFY(!ProductTeamAccount::isAccountJid(kBob));
}

// Runs the tests under a QCoreApplication, without a display. The moc include after it is needed
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(JsonDispatchTest)
#include "tst_jsondispatch.moc"
