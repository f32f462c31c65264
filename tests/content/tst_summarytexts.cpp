/*
 * Checks the words a chat message is shown with: the sender's name, the tip HTML that takes the
 * place of a body such as a voice clip or a file, and the one-line summary made from a message, a
 * stored row or JSON text. initTestCase sets up the surroundings once for all tests: canned
 * answers to three numbered events, one friend, a room-name lookup and a probe in place of the
 * chat data manager. The answers and names differ from each other, so an expected string tells
 * which source supplied it. Except for kindTipText, each test takes its rows from its _data slot.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "common/CommonFun.h"
#include "common/MessageConversion.h"
#include "content/RoomMemberNames.h"
#include "content/NoticeTexts.h"
#include "content/SummaryTexts.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/SelfContactData.h"
#include "store/MessageDAO.h"
#include "store/MessageRows.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"

#include <QDataStream>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The self record given in answer to event 4323 carries this jid. Messages from it count as own:
// their tip says that the user sent something, and their summary has no name in front.
const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
// The single room the fixture knows: the name lookup returns nothing for another one, and a colour
// request with a different jid is answered with #bad.
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
// Tip bodies are compared as whole strings, so the space at the start of the style, the font name
// and the colour have to match what SummaryTexts writes, character for character.
const QString kTipStart = QStringLiteral("<span style=\" font-family:'微软雅黑'; font-size:9pt; color:#7d7d7d;\">");

// Records the messages the tip handler stores.
class SaveProbe : public ChatDataMgr
{
public:
    // Ids in the order of saving; a message saved twice would be listed twice.
    QStringList saved;
    // Does not call the base class, so a test sees that saving was asked for without the base
    // class storing anything.
    void saveReceivedMessage(const MessageData &message) override { saved << message.msgId; }
};

// Takes the fields in the order in which getSenderDisplayName falls back on them: remark, nick
// name, card name and last the jid.
ContactBaseData contact(const QString &remark, const QString &nick, const QString &name, const QString &jid)
{
    ContactBaseData c;
    c.remark = remark;
    c.vcard.nickName = nick;
    c.vcard.name = name;
    c.jid = jid;
    return c;
}



} // namespace

// QtTest carries row values by meta-type, so the contact column needs this. The macro has to stand
// outside any namespace and before the first addColumn or QFETCH with the type.
Q_DECLARE_METATYPE(ContactBaseData)

class SummaryTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void senderDisplayName_data();
    void senderDisplayName();
    void kindTip_data();
    void kindTip();
    void kindTipText();
    void storedRowSummary_data();
    void storedRowSummary();
    void storedNoticeSummary_data();
    void storedNoticeSummary();
    void jsonSummary_data();
    void jsonSummary();

private:
    // Declared before the context, whose log path lies in it, so that on destruction the directory
    // goes after the context.
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
    RecordingReceiver m_receiver;
    // Registered by pointer from initTestCase to cleanupTestCase, so it has to live as long as the
    // test object; a local would be gone before the first test.
    SaveProbe m_probe;
};

void SummaryTextsTest::initTestCase()
{
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("test.log")));
    m_receiver.install();
    SelfContactData me;
    me.jid = kMe;
    me.vcard.nickName = QStringLiteral("Alice A.");
    // The record is captured by value, because me ends with initTestCase while the answer is given
    // later.
    m_receiver.answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    // The colour depends on the jid asked for: #c0ffee in a result shows that the request carried
    // the room, and a request with the member's jid would bring #bad.
    m_receiver.answers.insert(4272, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, RecordingReceiver::requestText(event) == kRoom ? QStringLiteral("#c0ffee") : QStringLiteral("#bad"));
    });
    // Echoes the request, so the expected text also shows what was sent: a stored body comes back
    // with "summary of" in front, its paragraph tags still there.
    m_receiver.answers.insert(4257, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, QStringLiteral("summary of ") + RecordingReceiver::requestText(event));
    });

    // Bobby appears nowhere else, so a sender shown as Bobby was looked up in this map and not
    // taken from the message.
    FriendData bob(kBob);
    bob.vcard.nickName = QStringLiteral("Bobby");
    CommonFun::setUserInfoMap({{kBob, bob}});

    RoomMemberNames::setLookup([](const QString &memberJid, const QString &name, const QString &roomJid) {
        if (roomJid != kRoom)
            return QString();
        // An own message without a nick name gets no room name, which forces the fallback to the
        // nick name of the self record, Alice A.
        if (memberJid == kMe)
            return name.isEmpty() ? QString() : QStringLiteral("me in room");
        // Hands back the name it was given behind a marker: B gives "member B", Bob gives "member
        // Bob".
        return QStringLiteral("member ") + name;
    });
    ChatDataMgr::setInstance(&m_probe);
}

// The probe and the lookup are held through static setters, so they are withdrawn while the test
// object still exists; otherwise the manager pointer would dangle.
void SummaryTextsTest::cleanupTestCase()
{
    ChatDataMgr::setInstance(nullptr);
    RoomMemberNames::setLookup({});
    m_context.reset();
}

// QtTest calls this before each data row, not once per test function, so an id saved by one row of
// kindTip can't count for the next.
void SummaryTextsTest::init()
{
    m_probe.saved.clear();
}

// Each of the first four rows leaves one more field empty, so the expected letter is the first one
// still filled.
void SummaryTextsTest::senderDisplayName_data()
{
    QTest::addColumn<ContactBaseData>("contact");
    QTest::addColumn<QString>("expected");
    QTest::newRow("remark") << contact("R", "N", "C", "u@d") << QStringLiteral("R");
    QTest::newRow("nick name") << contact("", "N", "C", "u@d") << QStringLiteral("N");
    QTest::newRow("card name") << contact("", "", "C", "u@d") << QStringLiteral("C");
    QTest::newRow("user part of the jid") << contact("", "", "", "u@d") << QStringLiteral("u");
    // With no at sign to cut at, the whole jid is the name, whereas u@d is cut to u.
    QTest::newRow("jid without at sign") << contact("", "", "", "plain") << QStringLiteral("plain");
    QTest::newRow("nothing") << contact("", "", "", "") << QString();
}

void SummaryTextsTest::senderDisplayName()
{
    QFETCH(ContactBaseData, contact);
    QTEST(SummaryTexts::getSenderDisplayName(contact), "expected");
}

// The columns up to save are input, the later ones are what kindTip must find afterwards. chatKind
// 3 is a group, 2 a one-to-one chat. The tip names the kind of message by a key, such as
// voiceAudio for type 3.
void SummaryTextsTest::kindTip_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("chatKind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("burn");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("titleColor");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<bool>("saved");

    // The two wordings say "you sent a %1" and "sent you a %1". Neither holds the sender's name,
    // which goes into message.sender instead.
    const QString mine = kTipStart + QStringLiteral("您发送了一个%1！</span>");
    const QString theirs = kTipStart + QStringLiteral("给您发送了一个%1！</span>");
    // Marks a field that must keep the value kindTip put there before the call.
    const QString untouched = QStringLiteral("untouched");

    // Own messages have a title colour of their own, #368760, even in a group, where the answer
    // for the room would be #c0ffee.
    QTest::newRow("own voice in a group") << 3 << 3 << kMe << "Al" << false << true
                                          << mine.arg("voiceAudio") << "me in room" << "#368760" << "[voiceAudio]"
                                          << true;
    QTest::newRow("own voice in a group, no member name")
        << 3 << 3 << kMe << "" << false << false << mine.arg("voiceAudio") << "Alice A." << "#368760"
        << "[voiceAudio]" << false;
    QTest::newRow("own file one-to-one") << 1 << 2 << kMe << "Al" << false << false << mine.arg("offlineFile")
                                         << "Alice A." << "#368760" << "[offlineFile]" << false;
    // For another member the group colour comes from event 4272, and the summary gets the room
    // name and a full-width colon in front: nick B becomes "member B", placed before [video].
    QTest::newRow("member's video in a group")
        << 4 << 3 << kBob << "B" << false << true << theirs.arg("video") << "member B" << "#c0ffee"
        << QStringLiteral("member B：[video]") << true;
    QTest::newRow("peer's card") << 5 << 2 << kBob << "" << false << false << theirs.arg("cardcase") << "Bobby"
                                 << "#446B87" << "[cardcase]" << false;
    // Burning changes the summary only: the body still names the kind of message.
    QTest::newRow("burn after reading") << 2 << 2 << kBob << "" << true << false << theirs.arg("personlocation")
                                        << "Bobby" << "#446B87" << QStringLiteral("[阅后即焚消息]") << false;
    // The burn text stands alone here, although a normal video in the same group has "member B" in
    // front. Stored rows differ: there a burn message in a group keeps the name.
    QTest::newRow("burn after reading in a group")
        << 14 << 3 << kBob << "B" << true << false << theirs.arg("cloudFile") << "member B" << "#c0ffee"
        << QStringLiteral("[阅后即焚消息]") << false;
    QTest::newRow("share file") << 17 << 2 << kBob << "" << false << false << theirs.arg("shareFile") << "Bobby"
                                << "#446B87" << "[shareFile]" << false;
    QTest::newRow("service card") << 40 << 2 << kBob << "" << false << false << theirs.arg("serviceVcard")
                                  << "Bobby" << "#446B87" << "[serviceVcard]" << false;
    // save is true, yet nothing is saved: the handler reports false for a type without a tip, and
    // kindTip saves only after true.
    QTest::newRow("vote: no tip, not saved") << 42 << 2 << kBob << "" << false << true << untouched << untouched
                                             << untouched << untouched << false;
    QTest::newRow("text: no tip, not saved") << 0 << 3 << kBob << "" << false << true << untouched << untouched
                                             << untouched << untouched << false;
}

void SummaryTextsTest::kindTip()
{
    QFETCH(int, type);
    QFETCH(int, chatKind);
    QFETCH(QString, from);
    QFETCH(QString, nick);
    QFETCH(bool, burn);
    QFETCH(bool, save);
    MessageData message;
    message.msgId = QStringLiteral("m1");
    message.type = type;
    message.chatKind = chatKind;
    message.fromJid = from;
    message.senderNickName = nick;
    message.burnAfterRead = burn;
    // In a group the peer is the room itself, so both jids are kRoom. In a one-to-one chat roomJid
    // stays empty and the peer is Bob, even for an own message.
    message.roomJid = chatKind == 3 ? kRoom : QString();
    message.peerJid = chatKind == 3 ? kRoom : kBob;
    // All four outputs start with the same marker, so one that the handler leaves unset can't pass
    // for a right value.
    message.body = message.sender = message.titleColor = message.summary = QStringLiteral("untouched");

    // The handler has to be the first operand: it then runs for rows with save false too, which
    // still check the four texts. With the operands swapped, those rows would stay untouched.
    if (SummaryTexts::handleKindTipMessage(message) && save)
        ChatDataMgr::instance()->saveReceivedMessage(message);
    QTEST(message.body, "body");
    QTEST(message.sender, "sender");
    QTEST(message.titleColor, "titleColor");
    QTEST(message.summary, "summary");
    QFETCH(bool, saved);
    // Compares the whole list, so a second save or a wrong id fails just as a missing save does.
    QCOMPARE(m_probe.saved, saved ? QStringList{QStringLiteral("m1")} : QStringList());
}

// Only fromJid is set, as the sender alone decides the wording. The kind text is put in as given,
// here K.
void SummaryTextsTest::kindTipText()
{
    MessageData message;
    message.fromJid = kMe;
    QCOMPARE(SummaryTexts::buildKindTipText(message, QStringLiteral("K")),
             kTipStart + QStringLiteral("您发送了一个K！</span>"));
    message.fromJid = kBob;
    QCOMPARE(SummaryTexts::buildKindTipText(message, QStringLiteral("K")),
             kTipStart + QStringLiteral("给您发送了一个K！</span>"));
}

// Flag G gives chatKind 3 and flag F gives 2. The sender text Bob and the body are the same in all
// rows and are set in storedRowSummary.
void SummaryTextsTest::storedRowSummary_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("burnFlag");
    QTest::addColumn<QString>("senderJid");
    QTest::addColumn<QString>("trueContent");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<int>("chatKind");

    const QString g = QStringLiteral("G");
    const QString f = QStringLiteral("F");
    QTest::newRow("text asks the body summary") << 0 << f << "F" << kBob << "tc" << "summary of <p>c</p>" << 2;
    // The name in front is the row's own sender text, Bob, and neither "member Bob" from the room
    // lookup nor Bobby from the friend map.
    QTest::newRow("text in a group from a member")
        << 0 << g << "F" << kBob << "tc" << QStringLiteral("Bob：summary of <p>c</p>") << 3;
    QTest::newRow("own group text has no name") << 0 << g << "F" << kMe << "tc" << "summary of <p>c</p>" << 3;
    QTest::newRow("offline file with name") << 1 << f << "F" << kBob << "a.doc" << "a.doc" << 2;
    // For types 1 and 14 true_content is shown as the file name; when it is empty, the bracketed
    // kind takes its place.
    QTest::newRow("offline file without name") << 1 << f << "F" << kBob << "" << "[offlineFile]" << 2;
    QTest::newRow("location") << 2 << f << "F" << kBob << "tc" << "[personlocation]" << 2;
    QTest::newRow("voice") << 3 << f << "F" << kBob << "tc" << "[voiceAudio]" << 2;
    QTest::newRow("video") << 4 << f << "F" << kBob << "tc" << "[video]" << 2;
    QTest::newRow("card") << 5 << f << "F" << kBob << "tc" << "[cardcase]" << 2;
    QTest::newRow("file received") << 13 << f << "F" << kBob << "tc" << "tc" << 2;
    QTest::newRow("cloud file without name") << 14 << f << "F" << kBob << "" << "[cloudFile]" << 2;
    QTest::newRow("cloud file with name") << 14 << f << "F" << kBob << "c.pdf" << "c.pdf" << 2;
    QTest::newRow("share file") << 17 << f << "F" << kBob << "tc" << "[shareFile]" << 2;
    // Types 20 and 41 neither ask for a body summary nor name the sender: the content is reduced
    // to plain c, although a member wrote it in a group.
    QTest::newRow("type 20 in a group: content as text, no name") << 20 << g << "F" << kBob << "tc" << "c" << 3;
    QTest::newRow("type 21: true content as text") << 21 << f << "F" << kBob << "<p>tc</p>" << "tc" << 2;
    QTest::newRow("service card") << 40 << f << "F" << kBob << "tc" << "[serviceVcard]" << 2;
    QTest::newRow("type 41 in a group: content as text, no name") << 41 << g << "F" << kBob << "tc" << "c" << 3;
    QTest::newRow("vote") << 42 << f << "F" << kBob << "tc" << "[vote]" << 2;
    QTest::newRow("unsupported") << 43 << f << "F" << kBob << "tc" << "[unsupportedMessage]" << 2;
    QTest::newRow("other type: true content") << 50 << f << "F" << kBob << "tc" << "tc" << 2;
    // The burn flag outranks the type: a text with T is not summarised, so its content doesn't
    // show. In a group the sender's name still goes in front.
    QTest::newRow("burn after reading") << 0 << f << "T" << kBob << "tc" << QStringLiteral("[阅后即焚消息]") << 2;
    QTest::newRow("burn after reading in a group")
        << 3 << g << "T" << kBob << "tc" << QStringLiteral("Bob：[阅后即焚消息]") << 3;
    QTest::newRow("burn flag is case-sensitive") << 3 << f << "t" << kBob << "tc" << "[voiceAudio]" << 2;
}

void SummaryTextsTest::storedRowSummary()
{
    QFETCH(int, type);
    QFETCH(QString, flag);
    QFETCH(QString, burnFlag);
    QFETCH(QString, senderJid);
    QFETCH(QString, trueContent);
    MessageDAO row;
    row.message_type = type;
    row.message_flag = flag;
    row.burnFlag = burnFlag;
    row.senderJid = senderJid;
    row.sender = QStringLiteral("Bob");
    // content and true_content read differently, c against tc, so the summary shows which column
    // it came from.
    row.content = QStringLiteral("<p>c</p>");
    row.true_content = trueContent;
    row.time = QStringLiteral("2026-12-26 08:30:00");

    const MessageData message = SummaryTexts::getMessageSummary(row);
    QTEST(message.summary, "summary");
    QTEST(message.chatKind, "chatKind");
    QCOMPARE(message.time, QStringLiteral("2026-12-26 08:30:00"));
    // The returned message carries the summary but no body; code that needs the HTML has to take
    // it from the row.
    QVERIFY(message.body.isEmpty());
}

void SummaryTextsTest::storedNoticeSummary_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("chatKind");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("summary");

    // Names as peers write them; the bodies are the renderers' own.
    const QString tom = QStringLiteral("Tom & \"Jerry\"");
    // Looks like markup and like an already escaped ampersand, but is a literal name. It must be
    // escaped once and decoded once: a second decoding would turn the entity in it into a bare
    // ampersand.
    const QString tags = QStringLiteral("<b>x</b> 'y' a&amp;b");
    const QString file = QStringLiteral("a&b \"c\".doc");
    const int single = ChatKind::kSingle;
    const int room = ChatKind::kRoom;

    // The casts give the value the precise type of its column, which QtTest checks for each value
    // of a row.
    QTest::newRow("red packet") << int(DisplayType::kRedPacket) << single
                                << NoticeTexts::redPacket(false, tom).html << tom + "receiveRedPacket";
    // A notice gets no sender in front, even in a room: the message comes from Bob, yet the
    // summary starts with the name inside the notice.
    QTest::newRow("red packet in a room, no name in front")
        << int(DisplayType::kRedPacket) << room << NoticeTexts::redPacket(false, tags).html
        << tags + "receiveRedPacket";
    QTest::newRow("recall") << int(DisplayType::kRecallNotice) << single
                            << NoticeTexts::recallNotice(false, tom).html << "\"" + tom + "\"recallOneMsg";
    QTest::newRow("recall in a room") << int(DisplayType::kRecallNotice) << room
                                      << NoticeTexts::recallNotice(false, tags).html
                                      << "\"" + tags + "\"recallOneMsg";
    QTest::newRow("offline file received")
        << int(DisplayType::kOfflineFileReceived) << single
        << NoticeTexts::offlineFileReceived(false, file, QStringLiteral("2KB")).html
        << "otherGetYourFileSuccess:\"" + file + "\"(2KB)";
    QTest::newRow("own offline file received")
        << int(DisplayType::kOfflineFileReceived) << single
        << NoticeTexts::offlineFileReceived(true, file, QStringLiteral("2KB")).html << "succRecvOfflineFile";
    // No renderer makes this body, so it is escaped here; the ampersand and quotes in Tom's name
    // must come back as typed, with the colons around the text kept.
    QTest::newRow("room notice, stored as a red packet")
        << int(DisplayType::kRoomNotice) << room << QStringLiteral("::10:00 %1 joined::").arg(tom).toHtmlEscaped()
        << QStringLiteral("::10:00 %1 joined::").arg(tom);
}

// The stored row of a notice keeps the escaped HTML body; its summary is the
// plain text the user reads.
void SummaryTextsTest::storedNoticeSummary()
{
    QFETCH(int, type);
    QFETCH(int, chatKind);
    QFETCH(QString, body);
    MessageData message;
    message.msgId = QStringLiteral("n1");
    message.type = type;
    message.chatKind = chatKind;
    message.fromJid = kBob;
    message.sender = QStringLiteral("Bob");
    message.peerJid = chatKind == ChatKind::kRoom ? kRoom : kBob;
    message.body = body;
    message.time = QStringLiteral("2026-12-26 08:30:00");

    // The row comes from the store's own conversions and is not filled by hand, so its flag and
    // columns are the ones a saved notice gets.
    const MessageDAO row = messageDaoFromMessage(messageDataToMessageSave(message));
    // The offline-file notice keeps its body in true_content, the others in content. Checking the
    // column first tells a fault in storing from one in the summary.
    const QString stored = type == DisplayType::kOfflineFileReceived ? row.true_content : row.content;
    QCOMPARE(stored, body);
    QTEST(SummaryTexts::getMessageSummary(row).summary, "summary");
}

// The text is s in each row. The brackets depend on the body kind: with type 0, kind 3 gives [s]
// and kind 1 plain s. Chat kind, sender and session decide whether a name goes in front.
void SummaryTextsTest::jsonSummary_data()
{
    QTest::addColumn<int>("bodyKind");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("chatKind");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QString>("expected");

    const QString pair = QStringLiteral("alice_bob");
    // This session id makes a one-to-one chat count as customer service, so the other side's
    // messages get a name in front as in a group.
    const QString service = QStringLiteral("alice_KFCNL7");
    QTest::newRow("location") << 12 << 2 << 2 << kBob << pair << "[s]";
    // addRow formats the kind into the row name, so a failure tells which of the nine kinds broke.
    for (int kind : {3, 13, 14, 21, 22, 23, 31, 32, 33})
        QTest::addRow("bracketed kind %d", kind) << kind << 0 << 2 << kBob << pair << "[s]";
    QTest::newRow("topic card") << 34 << 44 << 2 << kBob << pair << "[topic]s";
    QTest::newRow("topic text") << 1001 << 45 << 2 << kMe << pair << "[topic]s";
    QTest::newRow("plain text") << 1 << 0 << 2 << kBob << pair << "s";
    QTest::newRow("member in a group") << 1 << 0 << 3 << kBob << "room1"
                                       << QStringLiteral("member Bob：s");
    // The brackets go around the text before the name is added, so the name stays outside them.
    QTest::newRow("member's picture in a group") << 3 << 0 << 3 << kBob << "room1"
                                                 << QStringLiteral("member Bob：[s]");
    QTest::newRow("own group message") << 1 << 0 << 3 << kMe << "room1" << "s";
    QTest::newRow("type 20 keeps the line") << 35 << 20 << 3 << kBob << "room1" << "s";
    QTest::newRow("customer service") << 1 << 0 << 2 << kBob << service << QStringLiteral("Bob：s");
    // Type 46 drops the name that the same session gives a message of type 0.
    QTest::newRow("customer-service notice type 46") << 1 << 46 << 2 << kBob << service << "s";
    QTest::newRow("own customer-service message") << 1 << 0 << 2 << kMe << service << "s";
}

void SummaryTextsTest::jsonSummary()
{
    QFETCH(int, bodyKind);
    QFETCH(int, type);
    QFETCH(int, chatKind);
    QFETCH(QString, from);
    QFETCH(QString, sessionId);
    MessageData message;
    message.bodyKind = bodyKind;
    message.type = type;
    message.chatKind = chatKind;
    message.fromJid = from;
    // In a group this is the name passed to the room lookup, hence "member Bob"; customer-service
    // rows show it bare.
    message.sender = QStringLiteral("Bob");
    message.sessionId = sessionId;
    message.peerJid = chatKind == 3 ? kRoom : kBob;
    QTEST(SummaryTexts::buildJsonSummaryText(message, QStringLiteral("s")), "expected");
}

// The moc include has to stay: the Q_OBJECT class is declared in this source file, so its
// meta-object code must be compiled with it.
QTEST_MAIN(SummaryTextsTest)
#include "tst_summarytexts.moc"
