// XML-bodied messages pushed through the endpoint (event 4248): routing by
// the body's tag, what each kind stores and hands on, hostile values, texts
// and automatic replies.
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/MapService.h"
#include "common/ProductTeamAccount.h"
#include "common/UserSettings.h"
#include "content/RoomMemberNames.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/PresenceData.h"
#include "core/SelfContactData.h"
#include "platform/PlatformSettings.h"
#include "store/DBManager.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "transfer/CMediaMsgMgr.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDomElement>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using namespace PeerIds;

namespace {

// The part before the @ of kMe is the user name "alice" that init() reads the settings for. Bob is
// in the contact map that init() fills, while Carol is not, so her name has to come from the
// contact request.
const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kCarol = QStringLiteral("carol@im.example.invalid");
const QString kTeam = QStringLiteral("pelmoteam@im.example.invalid");
const QString kRoom = QStringLiteral("room1@c.im.example.invalid");
const QString kCustomer = QStringLiteral("KFCNL77@im.example.invalid");
// Title colours expected for own messages and for the one-to-one peer. kMemberColor is different:
// the stub for event 4272 hands it out for kRoom, so seeing it in a message shows that the room's
// colour was asked for.
const QString kOwnColor = QStringLiteral("#368760");
const QString kPeerColor = QStringLiteral("#446B87");
const QString kMemberColor = QStringLiteral("#c0ffee");
// Passed along with each event that push() and postToEndpoint() post to the endpoint.
const QString kPusher = QStringLiteral("{00000000-0000-0000-0000-000000000001}");

// Takes the place of the room singleton through MUParlix::setInstance(), so a room message ends in
// this list instead of a room.
class RoomProbe : public MUParlix
{
public:
    QList<MessageData> delivered;
    void deliverRoomMessage(const MessageData &message) override { delivered << message; }
};

// Takes the place of the media singleton and keeps the message id of each requested download, so
// nothing is fetched and the tests can count the requests.
class MediaProbe : public CMediaMsgMgr
{
public:
    QStringList downloads;
    void downloadMessageMedia(const MessageData &message) override { downloads << message.msgId; }
};

// Builds a message to kMe with fixed time and sequence number, which lets payload comparisons
// spell them out. Kind 2, the default, comes from Bob; kinds 1 and 3 come from Carol in kRoom.
// Another kind, such as 4 in routing_data(), keeps Bob's one-to-one addressing.
MessageData pushed(const QString &id, const QString &body, int chatKind = 2)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = chatKind;
    m.bodyKind = 0;
    m.body = body;
    m.time = QStringLiteral("2024-05-06 07:08:09");
    m.sequenceId = QStringLiteral("7");
    m.toJid = kMe;
    m.fromJid = kBob;
    m.peerJid = kBob;
    m.sessionId = QStringLiteral("alice_bob");
    // In a room the sender and the peer differ: fromJid is the member, while peerJid and the
    // session belong to the room.
    if (chatKind == 1 || chatKind == 3) {
        m.fromJid = kCarol;
        m.roomJid = kRoom;
        m.peerJid = kRoom;
        m.sessionId = QStringLiteral("room1");
    }
    return m;
}

// Works on a copy, so a message shared by several rows stays as it was. The session id is left
// alone: from(pushed("c1", ...), kCarol) has Carol as peer but still carries "alice_bob", and a
// test that needs another session sets it itself.
MessageData from(MessageData m, const QString &jid)
{
    m.fromJid = jid;
    // An own message keeps Bob as its peer, since the peer is the other side of the conversation
    // and not the sender.
    if (m.chatKind == 2 && jid != kMe)
        m.peerJid = jid;
    return m;
}

// An XML body: the root tag with one child element per name=value pair.
QString xml(const QString &tag, const QList<QPair<QString, QString>> &children)
{
    return PushedMessages::xmlBody(tag, children);
}

// The fields the tests look at, by name.
const QMap<QString, std::function<QString(const MessageData &)>> &fieldReaders()
{
    // Built once, at the first call. Fields that are not text go through QString::number, so
    // expectations write them as digits, such as "mentionsMe=1". A name used in an expectation has
    // to be listed here: looking up an unlisted one gives an empty std::function, and calling that
    // throws.
    static const QMap<QString, std::function<QString(const MessageData &)>> readers = {
        {"type", [](const MessageData &m) { return QString::number(m.type); }},
        {"msgId", [](const MessageData &m) { return m.msgId; }},
        {"body", [](const MessageData &m) { return m.body; }},
        {"summary", [](const MessageData &m) { return m.summary; }},
        {"sender", [](const MessageData &m) { return m.sender; }},
        {"titleColor", [](const MessageData &m) { return m.titleColor; }},
        {"cardAvatar", [](const MessageData &m) { return m.cardAvatar; }},
        {"cardSystemAvatar", [](const MessageData &m) { return QString::number(m.cardSystemAvatar); }},
        {"cardJid", [](const MessageData &m) { return m.cardJid; }},
        {"cardName", [](const MessageData &m) { return m.cardName; }},
        {"cardEc", [](const MessageData &m) { return m.cardEc; }},
        {"latitude", [](const MessageData &m) { return m.latitude; }},
        {"longitude", [](const MessageData &m) { return m.longitude; }},
        {"address", [](const MessageData &m) { return m.address; }},
        {"mapUrl", [](const MessageData &m) { return m.mapUrl; }},
        {"fileName", [](const MessageData &m) { return m.fileName; }},
        {"fileSize", [](const MessageData &m) { return m.fileSize; }},
        {"fileTime", [](const MessageData &m) { return m.fileTime; }},
        {"fileId", [](const MessageData &m) { return m.fileId; }},
        {"cloudFileId", [](const MessageData &m) { return m.cloudFileId; }},
        {"receiveStatus", [](const MessageData &m) { return m.receiveStatus; }},
        {"mediaDuration", [](const MessageData &m) { return m.mediaDuration; }},
        {"mediaName", [](const MessageData &m) { return m.mediaName; }},
        {"mediaId", [](const MessageData &m) { return m.mediaId; }},
        {"mediaSize", [](const MessageData &m) { return m.mediaSize; }},
        {"mediaRotate", [](const MessageData &m) { return m.mediaRotate; }},
        {"localFilePath", [](const MessageData &m) { return m.localFilePath; }},
        {"picName", [](const MessageData &m) { return m.picName; }},
        {"picId", [](const MessageData &m) { return m.picId; }},
        {"localPicPath", [](const MessageData &m) { return m.localPicPath; }},
        {"mentionsMe", [](const MessageData &m) { return QString::number(m.mentionsMe); }},
    };
    return readers;
}

// "name=value" of each named field, for comparisons whose failures name the field.
QStringList fieldsOf(const MessageData &m, const QStringList &expected)
{
    // Takes just the names from the expected entries and reads the values from the message, so
    // comparing the result with the expected list fails on the entry that differs. Fields that a
    // row does not name go unchecked.
    QStringList shown;
    for (const QString &entry : expected) {
        // Cuts at the first equals sign, so the value may hold more of them: for
        // "mapUrl=...?location=31.000000" the name is still "mapUrl".
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        shown << name + QLatin1Char('=') + fieldReaders().value(name)(m);
    }
    return shown;
}

// The whole body expected for a card or shared file, with the kind's label, such as "cardcase",
// put into the fixed sentence. Font, size and colour are compared literally too.
QString tipOf(const QString &kind)
{
    return QStringLiteral("<span style=\" font-family:'微软雅黑'; font-size:9pt; color:#7d7d7d;\">给您发送了一个") + kind
        + QStringLiteral("！</span>");
}

} // namespace

// Qt Test runs each slot with the rows of its _data slot, and init() and cleanup() around each
// row. The fixture replaces the process-wide singletons and answers the requests that message
// handling sends, so a test pushes a message and then looks at the recorded events, the probes and
// the database.
class XmlMessagesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void routing_data();
    void routing();
    void renderedFields_data();
    void renderedFields();
    void fileReceivedOnce();
    void fileReceivedAgentSession();
    void labelOnlyTypeAndText();
    void onlineFileCancel_data();
    void onlineFileCancel();
    void malformedBodyLoggedWithoutText();
    void oneToOneText_data();
    void oneToOneText();
    void oneToOneSenderName_data();
    void oneToOneSenderName();
    void groupText_data();
    void groupText();
    void desktopRichTextAsSent_data();
    void desktopRichTextAsSent();
    void alertOnly_data();
    void alertOnly();
    void messageDataProcess();

    void autoReplyConditions_data();
    void autoReplyConditions();
    void autoReplyOncePerInterval();
    void autoReplyEmptyTextStartsThrottle();
    void rejectAutoReplyBlocksUntilReset();
    void autoReplyEvents();

private:
    void push(const MessageData &message);
    void postToEndpoint(int msgId, const QString &text = QString(), bool withText = false);
    // Has to run after anything is posted and before results are read, because delivery and saving
    // are both asynchronous. push() and postToEndpoint() call it themselves; tests that call the
    // chat manager directly do so on their own.
    static void settle();
    QList<RecordedEvent> eventsOf(int msgId) const;
    // Returns the number of rows with this message id; with value set, it also reads the given
    // column of the matching row.
    int localRows(const QString &msgId, const QString &column = QString(), QVariant *value = nullptr);
    int agentRows(const QString &msgId);
    // Every message handed on: one-to-one to the plug-ins, room ones to the rooms.
    QList<MessageData> handedOn() const { return m_handedOn + m_rooms.delivered; }
    ChatDataMgr *chat() const { return ChatDataMgr::instance(); }

    QTemporaryDir m_settingsDir;
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    // The context holds the address of this object, so a test changes a setting by assigning to
    // its field before it pushes.
    UserSettings m_settings;
    RoomProbe m_rooms;
    MediaProbe m_media;
    QList<MessageData> m_handedOn;
    // Answer of the stub for event 4337. It is read when the event arrives, so a test can still
    // change it after init().
    bool m_peerKnown = true;
};

// Sets up what holds for the whole run. The settings file lies in a temporary folder, so the
// installation's own file is neither read nor changed.
void XmlMessagesTest::initTestCase()
{
    // The installation settings of the test's own (map service not set).
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    // Stands in for the member lists. Names come out as "member " plus the name passed in, so a
    // member without a nick name becomes "member " with a trailing space, which several
    // expectations contain.
    RoomMemberNames::setLookup([](const QString &memberJid, const QString &name, const QString &roomJid) {
        if (roomJid != kRoom)
            return QString();
        // The own user without a name gets no room name, so the display name must come from
        // elsewhere; the own group text in groupText_data() expects "Alice A.".
        if (memberJid == kMe)
            return name.isEmpty() ? QString() : QStringLiteral("me in room");
        return QStringLiteral("member ") + name;
    });
}

void XmlMessagesTest::cleanupTestCase()
{
    // Both settings are process-wide and would outlast this object, whose temporary folder goes
    // with it.
    PlatformSettings::setFilePath(QString());
    RoomMemberNames::setLookup({});
}

// Runs before each data row, not just once per test function, so every row starts with its own
// store, default settings and empty records.
void XmlMessagesTest::init()
{
    // The store comes first because the context, the data folder and the databases used below all
    // belong to it.
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    CommonData *context = m_store->context().data();
    context->setSessionManager(m_sessions.get());
    // Starts from fresh settings, since tests overwrite fields such as allowShaked and
    // AutoReplyStr and the object lives as long as the fixture.
    m_settings = UserSettings();
    m_settings.msgfilepath = m_store->dataFolder();
    m_settings.readUserSettings(QStringLiteral("alice"));
    // Set after readUserSettings(), so whatever that call loads cannot replace the two values the
    // reply tests count on.
    m_settings.IsAutoReply = QStringLiteral("1");
    m_settings.AutoReplyStr = QStringLiteral("I am away");
    context->setUserSettings(&m_settings);

    // The remark is the name expected for Bob as sender. Its space and brackets are useful in the
    // map links, where they must appear percent-encoded as "Bob%20%28work%29". The team account is
    // in the contacts without a remark.
    FriendData bob(kBob);
    bob.remark = QStringLiteral("Bob (work)");
    CommonFun::setUserInfoMap({{kBob, bob}, {kTeam, FriendData(kTeam)}});
    // Away is a state in which automatic replies go out. One-to-one texts may therefore cause a
    // reply in any test; those that are not about replies do not look at event 4250.
    PresenceData away;
    away.jid = kMe;
    away.showType = PresenceData::ePcAway;
    CommonFun::updatePresenceMap({{kMe, away}});
    ProductTeamAccount::setAccount(QString(), QString());

    // Chat manager and throttle outlive a single test. Blocked peers, running timers, a shortened
    // interval or a timer factory left from the test before would change the replies counted in
    // the next.
    ChatDataMgr::setInstance(nullptr);
    chat()->reset();
    // With -1 set here the throttle runs for 600000 ms, which autoReplyOncePerInterval() checks on
    // the timer.
    chat()->autoReplyThrottle().setInterval(-1);
    chat()->autoReplyThrottle().setTimerFactory({});
    // The probes are fixture members that are reused, so the lists they filled in the previous row
    // are emptied below.
    MUParlix::setInstance(&m_rooms);
    CMediaMsgMgr::setInstance(&m_media);
    m_rooms.delivered.clear();
    m_media.downloads.clear();
    m_handedOn.clear();
    m_peerKnown = true;

    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4598, QStringLiteral("&MessageReceiptData"));
    for (int id : {4250, 4390, 4504})
        m_receiver->layouts.insert(id, QStringLiteral("text text"));
    m_receiver->layouts.insert(4146, QStringLiteral("text text text text text"));
    // Makes a handler that answers a request by replacing the event's payload with one streamed
    // bool, which the sender reads back from the same event. The flag is captured by value, as the
    // handler is called long after this line.
    auto answerFlag = [](bool flag) {
        return [flag](BaseEvent &event) {
            QByteArray answer;
            QDataStream out(&answer, QIODevice::WriteOnly);
            out << flag;
            event.setPayload(answer);
        };
    };
    m_receiver->answers.insert(4161, answerFlag(true));
    // Captures the fixture instead of a value, unlike the handler above, so that m_peerKnown can
    // differ from row to row.
    m_receiver->answers.insert(4337, [this](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << m_peerKnown;
        event.setPayload(answer);
    });
    SelfContactData me;
    me.jid = kMe;
    me.vcard.nickName = QStringLiteral("Alice A.");
    // The own contact record, whose nick name "Alice A." is expected as the sender of own
    // messages. The record is copied into the handler because the local variable ends with init().
    m_receiver->answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    // Contact records by user: Carol has the nick name "Carrie", anyone else just the requested
    // id. That is why the sender "xpelmoteam" is expected to show as its bare user id.
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        const QString jid = RecordingReceiver::requestText(event);
        FriendData contact(jid);
        if (jid == kCarol)
            contact.vcard.nickName = QStringLiteral("Carrie");
        RecordingReceiver::answerRecord(event, contact);
    });
    // Only kRoom has a colour; a request for another room gets an empty text, so a wrong room id
    // would show up as a wrong title colour.
    m_receiver->answers.insert(4272, [](BaseEvent &event) {
        RecordingReceiver::answerText(event, RecordingReceiver::requestText(event) == kRoom ? kMemberColor : QString());
    });
    // Answers the summary request with the length of the text it was given instead of a real
    // summary: "hello" gives "S(5)". An expectation thus proves both that the request was made and
    // that it carried the text without added markup.
    m_receiver->answers.insert(4257, [](BaseEvent &event) {
        const int length = RecordingReceiver::requestText(event).size();
        RecordingReceiver::answerText(event, QStringLiteral("S(%1)").arg(length));
    });
    // Records one-to-one messages handed on. The payload holds the address of a message and not
    // the message itself, so it is copied while the event is being handled; an address that yields
    // no message is skipped. The same event number brings messages in, but push() posts those
    // straight to the endpoint and they are not counted here.
    m_receiver->answers.insert(4248, [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        if (const MessageData *message = BaseEvent::fromAddress<const MessageData>(address))
            m_handedOn << *message;
    });
}

// Undoes init() from the outside in: first the shared managers let go of timers and probes, then
// the context gives up its pointers, and last the objects behind them are destroyed.
void XmlMessagesTest::cleanup()
{
    chat()->reset();
    chat()->autoReplyThrottle().setInterval(-1);
    chat()->autoReplyThrottle().setTimerFactory({});
    MUParlix::setInstance(nullptr);
    CMediaMsgMgr::setInstance(nullptr);
    m_receiver.reset();
    CommonFun::setUserInfoMap({});
    // Puts a default presence over the away entry of the own user, so that state does not carry
    // over.
    CommonFun::updatePresenceMap({{kMe, PresenceData()}});
    // The context must drop both pointers before m_sessions is destroyed, and it has to be reached
    // through m_store, which is why the store goes last.
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// Each round first delivers what is posted and then lets the save worker finish, whose hand-overs
// are delivered by the following round. The number of rounds is fixed, so a longer chain of events
// would need more of them before its result can be seen.
void XmlMessagesTest::settle()
{
    // Events posted while one is handled are delivered by the next round;
    // hand-overs go out once the save worker has committed their rows.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        SaveWorker::settle();
    }
}

void XmlMessagesTest::push(const MessageData &message)
{
    // The event is made with an empty payload because the payload depends on it: ownCopy() is
    // called on the event and its result is streamed in afterwards. It is created with new since
    // postEvent() takes ownership and deletes it after delivery.
    auto *event = new BaseEvent(4248, QByteArray(), QString(), kPusher, QList<qint64>(), true, true);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << event->ownCopy(message);
    event->setPayload(payload);
    QCoreApplication::postEvent(ParlixMessageProcess::instance(), event);
    settle();
}

// Sends one of the endpoint's other events. Without withText the payload stays completely empty,
// which is not the same as a streamed empty string; 4356 is sent that way, 4587 and 4588 with the
// peer's id.
void XmlMessagesTest::postToEndpoint(int msgId, const QString &text, bool withText)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    if (withText)
        out << text;
    QCoreApplication::postEvent(ParlixMessageProcess::instance(),
                                new BaseEvent(msgId, payload, QString(), kPusher, QList<qint64>(), true, true));
    settle();
}

QList<RecordedEvent> XmlMessagesTest::eventsOf(int msgId) const
{
    QList<RecordedEvent> found;
    // Keeps the order of recording, so first() on the result is the earliest such event.
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            found << event;
    }
    return found;
}

// The column name becomes part of the SQL text because a name cannot be bound like the message id.
// It must be given whenever value is, or the SELECT has nothing to select.
int XmlMessagesTest::localRows(const QString &msgId, const QString &column, QVariant *value)
{
    const QSqlDatabase db = DBManager::localDatabase();
    if (value)
        *value = TestStore::scalar(db, "SELECT " + column + " FROM msgrecord WHERE messageid=?", {msgId});
    return TestStore::scalar(db, QStringLiteral("SELECT COUNT(*) FROM msgrecord WHERE messageid=?"), {msgId}).toInt();
}

// Agent sessions have a table and a database of their own, so a message found here should be
// missing from localRows(); fileReceivedAgentSession() checks both.
int XmlMessagesTest::agentRows(const QString &msgId)
{
    return TestStore::scalar(DBManager::agentDatabase(), QStringLiteral("SELECT COUNT(*) FROM agentMessage WHERE messageid=?"),
                             {msgId})
        .toInt();
}

// One row for each way a body can go. Three groups appear: messages stored and handed on, control
// messages that are just acknowledged with a receipt, and messages dropped without any trace.
void XmlMessagesTest::routing_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<int>("stored");     // rows of the message id; their message_type is type
    QTest::addColumn<int>("type");       // -1: not handed on
    QTest::addColumn<int>("receipts");
    QTest::addColumn<int>("downloads");

    const QString off = QStringLiteral("offlinefile");
    const QList<QPair<QString, QString>> file = {{"url", "u1"}, {"filename", "a.txt"}, {"filesize", "12"}};
    auto row = [](const char *name, const MessageData &m, int stored, int type, int receipts, int downloads) {
        QTest::newRow(name) << m << stored << type << receipts << downloads;
    };
    row("person card", pushed("card", xml("VCardfile", {{"jid", "dave"}})), 1, 5, 0, 0);
    row("location", pushed("loc", xml("Location", {{"latitude", "1"}})), 1, 2, 0, 0);
    row("share file", pushed("share", xml("sharefile", file)), 1, 17, 0, 0);
    row("cloud file", pushed("cloud", xml("cloudfile", file)), 1, 14, 0, 0);
    // The tag offlinefile stands for two kinds, told apart by the duration. A missing or empty one
    // gives a file of type 1 without a download; "5" gives a voice message of type 3, whose media
    // is requested at once.
    row("offline file", pushed("off", xml(off, file)), 1, 1, 0, 0);
    row("offline file, empty duration", pushed("off0", xml(off, file + QList<QPair<QString, QString>>{{"duration", ""}})),
        1, 1, 0, 0);
    row("voice", pushed("voice", xml(off, file + QList<QPair<QString, QString>>{{"duration", "5"}})), 1, 3, 0, 1);
    row("video", pushed("video", xml("Mediafile", {{"url", "v1"}, {"filename", "v.mp4"}})), 1, 4, 0, 1);
    row("file received", pushed("recv", xml("fileReceive", {{"fileid", "f1"}, {"flag", "1"}})), 1, 21, 0, 0);
    // A label pushed through the endpoint is neither stored nor acknowledged, unlike the three
    // control messages that follow, which each get one receipt.
    row("label", pushed("label", xml("label", {})), 0, -1, 0, 0);
    row("reject auto reply", pushed("reject", xml("rejectAutoReply", {})), 0, -1, 1, 0);
    row("take screen", pushed("screen", xml("takeScreen", {})), 0, -1, 1, 0);
    row("online file cancel", pushed("cancel", xml("CancelOnlinefile", {{"flag", "CancelSend"}})), 0, -1, 1, 0);
    // Tags are matched with their exact case. "location" is no known tag, so the body is kept as a
    // text of type 0 instead of being read as coordinates.
    row("tag in other case is text", pushed("lower", xml("location", {{"latitude", "1"}})), 1, 0, 0, 0);
    row("unknown tag is text", pushed("p", QStringLiteral("<p>hello</p>")), 1, 0, 0, 0);
    row("plain text", pushed("plain", QStringLiteral("hello")), 1, 0, 0, 0);
    // The latitude element is never closed, so parsing fails; the message must then survive as
    // text and not be lost.
    row("malformed XML is text", pushed("bad", QStringLiteral("<Location><latitude>1</Location>")), 1, 0, 0, 0);
    // An empty body is dropped in both kinds of chat, but the one-to-one message still gets a
    // receipt while the group message further down does not.
    row("empty one-to-one body", pushed("empty", QString()), 0, -1, 1, 0);
    row("group text", pushed("gtext", QStringLiteral("hello"), 3), 1, 0, 0, 0);
    row("group card", pushed("gcard", xml("VCardfile", {{"jid", "dave"}}), 3), 1, 5, 0, 0);
    row("empty group body", pushed("gempty", QString(), 3), 0, -1, 0, 0);
    // Kinds 1 and 4 do not fall back to text: with a body that is no known XML message nothing is
    // stored, handed on or acknowledged.
    row("room notice kind, unknown tag", pushed("k1", QStringLiteral("hello"), 1), 0, -1, 0, 0);
    row("system kind, unknown tag", pushed("k4", QStringLiteral("hello"), 4), 0, -1, 0, 0);
}

void XmlMessagesTest::routing()
{
    QFETCH(MessageData, message);
    QFETCH(int, stored);
    QFETCH(int, type);
    push(message);

    const QList<MessageData> handed = handedOn();
    if (type < 0) {
        QVERIFY(handed.isEmpty());
    } else {
        QCOMPARE(handed.size(), 1);
        QCOMPARE(handed.first().type, type);
        // One-to-one messages are handed on by event 4248, room messages by a direct call to the
        // room singleton, so a room message must leave no such event.
        const QString receiver = message.chatKind == 2 ? kFE98 : QString();
        QCOMPARE(eventsOf(4248).size(), receiver.isEmpty() ? 0 : 1);
    }
    QTEST(int(eventsOf(4598).size()), "receipts");
    QTEST(int(m_media.downloads.size()), "downloads");
    // Closing and reopening the store makes the count below depend on what was really written to
    // it.
    m_store->close();
    QVERIFY(m_store->open());
    QVariant storedType;
    QCOMPARE(localRows(message.msgId, QStringLiteral("message_type"), &storedType), stored);
    // Without a row there is no type to compare, so this is checked for stored messages alone.
    if (stored)
        QCOMPARE(storedType.toInt(), type);
}

void XmlMessagesTest::renderedFields_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QStringList>("fields");

    // The folders of each test's own store, filled in by the test.
    const QString heads = QStringLiteral("@HEADS@");
    // Placeholders are needed because Qt Test calls this function once, before init() has made the
    // store of the first row; the real folders are not known yet.
    const QString audio = QStringLiteral("@AUDIO@");
    const QString video = QStringLiteral("@VIDEO@");
    // This folder depends on the program's location and not on the store, so it needs no
    // placeholder.
    const QString systemAvatars = QCoreApplication::applicationDirPath() + "/Resources/SystemAvatar/";
    // Start of the expected map link. The settings file of the test names no map service, so the
    // default address applies.
    const QString map = MapService::kLinkPrefix + MapService::kDefaultBaseAddress + QStringLiteral("/marker?location=");

    QTest::newRow("card with a user id")
        << pushed("c1", xml("VCardfile", {{"photoUrl", "p.png"}, {"isSystemPhoto", "0"}, {"jid", "dave"},
                                          {"personName", "Dave D."}, {"personId", "E7"}, {"receiver", "x"}}))
        << QStringList{"type=5", "cardJid=dave@im.example.invalid", "cardName=Dave D.", "cardEc=E7",
                       "cardAvatar=" + heads + "p.png", "cardSystemAvatar=0", "sender=Bob (work)",
                       "titleColor=" + kPeerColor, "summary=[cardcase]", "body=" + tipOf("cardcase")};
    // The value "1" alone moves the picture to the folder of system avatars; "x" in the row below
    // counts as 0 and leads to the folder for head images.
    QTest::newRow("card with a system photo")
        << pushed("c2", xml("VCardfile", {{"photoUrl", "s3.png"}, {"isSystemPhoto", "1"}, {"jid", "dave@x.invalid"}}))
        << QStringList{"cardAvatar=" + systemAvatars + "s3.png", "cardSystemAvatar=1", "cardJid=dave@x.invalid"};
    // Just the last part of a sent path is used, so "../../../etc/evil.png" ends up as evil.png
    // inside the folder and cannot point out of it.
    QTest::newRow("card photo outside its folder")
        << pushed("c3", xml("VCardfile", {{"photoUrl", "../../../etc/evil.png"}, {"isSystemPhoto", "x"}}))
        << QStringList{"cardAvatar=" + heads + "evil.png", "cardSystemAvatar=0"};
    // Coordinates arrive in millionths of a degree: 31000000 is shown as 31.000000. The link's
    // title is the sender's display name with a fixed ending, and like the address it is
    // percent-encoded.
    QTest::newRow("location in whole degrees")
        << pushed("l1", xml("Location", {{"latitude", "31000000"}, {"longitude", "121000000"}, {"address", "Dock 5"}}))
        << QStringList{"type=2", "latitude=31.000000", "longitude=121.000000", "address=Dock 5",
                       "mapUrl=" + map + "31.000000,121.000000&title=Bob%20%28work%29%E7%9A%84%E4%BD%8D%E7%BD%AE"
                           "&content=Dock%205&output=html",
                       "summary=[personlocation]"};
    // The value is held as a float. Near 32 its steps are about 0.0000038, so 32.045678 lands on
    // the neighbour printed as 32.045677. A coordinate that is no number becomes 0.
    QTest::newRow("location in single precision")
        << pushed("l2", xml("Location", {{"latitude", "32045678"}, {"longitude", "x"}}))
        << QStringList{"latitude=32.045677", "longitude=0.000000"};
    // The address field keeps the text as sent, while in the link its ampersand and equals sign
    // become %26 and %3D. The address therefore stays a single value and cannot add an output
    // parameter of its own.
    QTest::newRow("location with a hostile address")
        << pushed("l3", xml("Location", {{"address", "a&output=js#\"><script>"}}))
        << QStringList{"address=a&output=js#\"><script>",
                       "mapUrl=" + map + "0.000000,0.000000&title=Bob%20%28work%29%E7%9A%84%E4%BD%8D%E7%BD%AE"
                           "&content=a%26output%3Djs%23%22%3E%3Cscript%3E&output=html"};
    // For an own location the title uses the own nick name, although the peer of the conversation
    // is Bob.
    QTest::newRow("own location")
        << from(pushed("l4", xml("Location", {})), kMe)
        << QStringList{"mapUrl=" + map + "0.000000,0.000000&title=Alice%20A.%E7%9A%84%E4%BD%8D%E7%BD%AE&content=&output=html",
                       "titleColor=" + kOwnColor};
    // The member has no nick name, so the lookup returns "member " and its trailing space appears
    // as %20 in the title. In a group the summary also starts with the sender, which a one-to-one
    // summary does not.
    QTest::newRow("group member's location")
        << pushed("l5", xml("Location", {}), 3)
        << QStringList{"mapUrl=" + map + "0.000000,0.000000&title=member%20%E7%9A%84%E4%BD%8D%E7%BD%AE&content=&output=html",
                       "summary=member ：[personlocation]", "titleColor=" + kMemberColor};
    // The name is kept unescaped in the field. The url child serves as the file id here, as it
    // does for an offline file.
    QTest::newRow("share file")
        << pushed("f1", xml("sharefile", {{"url", "u1"}, {"filename", "<b>a</b>.txt"}, {"timestamp", "t1"},
                                          {"filesize", "12 KB"}}))
        << QStringList{"type=17", "fileName=<b>a</b>.txt", "fileSize=12 KB", "fileTime=t1", "fileId=u1",
                       "summary=[shareFile]", "body=" + tipOf("shareFile")};
    // A cloud file brings an id of its own, which wins over the url: cf9 and not u1.
    QTest::newRow("cloud file")
        << pushed("f2", xml("cloudfile", {{"url", "u1"}, {"filename", "a.txt"}, {"fileId", "cf9"}}))
        << QStringList{"type=14", "fileId=cf9", "cloudFileId=cf9"};
    // The size stays the number that was sent, 2048, whereas voice and video messages store it
    // formatted for display.
    QTest::newRow("offline file")
        << pushed("f3", xml("offlinefile", {{"url", "u1"}, {"filesize", "2048"}}))
        << QStringList{"type=1", "fileId=u1", "fileSize=2048", "summary=[offlineFile]"};
    QTest::newRow("voice")
        << pushed("v1", xml("offlinefile", {{"url", "u7"}, {"filename", "a.amr"}, {"filesize", "2048"},
                                            {"duration", "5"}}))
        << QStringList{"type=3", "mediaDuration=5", "mediaId=u7", "mediaName=a.amr",
                       "mediaSize=" + CommonFun::formatFileSize(2048), "localFilePath=" + audio + "a.amr",
                       "summary=[voiceAudio]"};
    // Backslashes separate folders as well, so the local path ends in boot.ini within the audio
    // folder, while mediaName keeps what was sent.
    QTest::newRow("voice named outside its folder")
        << pushed("v2", xml("offlinefile", {{"filename", "..\\..\\boot.ini"}, {"duration", "5"}}))
        << QStringList{"mediaName=..\\..\\boot.ini", "localFilePath=" + audio + "boot.ini"};
    QTest::newRow("video")
        << pushed("m1", xml("Mediafile", {{"url", "u8"}, {"filename", "v.mp4"}, {"filesize", "4096"}, {"duration", "9"},
                                          {"rotate", "180"}, {"picurl", "p8"}, {"picfilename", "v.jpg"}}))
        << QStringList{"type=4", "msgId=m1", "mediaName=v.mp4", "mediaId=u8", "mediaSize=" + CommonFun::formatFileSize(4096),
                       "mediaDuration=9", "mediaRotate=180", "picName=v.jpg", "picId=p8",
                       "localFilePath=" + video + "v.mp4", "localPicPath=" + video + "v.jpg", "summary=[video]"};
    // Covers the fallbacks: without a message id the url is used, a missing rotation becomes 90,
    // and an empty picture name gives an empty path and not the bare folder.
    QTest::newRow("video without rotation or id")
        << pushed(QString(), xml("Mediafile", {{"url", "u9"}, {"filename", "../v.mp4"}, {"picfilename", ""}}))
        << QStringList{"msgId=u9", "mediaRotate=90", "localFilePath=" + video + "v.mp4", "localPicPath="};
    // The file name appears as sent in the field and in the summary but escaped in the body,
    // because the body is shown as HTML. The size is larger than 32 bits can hold, so it must be
    // read as a 64-bit number.
    QTest::newRow("file received by the peer")
        << pushed("r1", xml("fileReceive", {{"filename", "<img src=x onerror=alert(1)>.doc"}, {"timestamp", "t2"},
                                            {"size", "5000000000"}, {"flag", "0"}, {"fileid", "fr1"}}))
        << QStringList{"type=21", "fileName=<img src=x onerror=alert(1)>.doc",
                       "fileSize=" + CommonFun::formatFileSize(5000000000LL), "fileTime=t2", "receiveStatus=0",
                       "fileId=fr1", "sender=Bob (work)", "titleColor=",
                       "summary=otherGetYourFileSuccess:\"<img src=x onerror=alert(1)>.doc\"("
                           + CommonFun::formatFileSize(5000000000LL) + ")",
                       "body=otherGetYourFileSuccess:\"&lt;img src=x onerror=alert(1)&gt;.doc\"("
                           + CommonFun::formatFileSize(5000000000LL) + ")"};
    // With flag 1 there is no text at all, only the status. The sender is the nick name sent
    // along, here preferred to the contact's remark that the row above falls back to.
    MessageData nick = pushed("r2", xml("fileReceive", {{"fileid", "fr2"}, {"flag", "1"}}));
    nick.senderNickName = QStringLiteral("Bobby");
    QTest::newRow("file receive notice of another flag")
        << nick << QStringList{"body=", "summary=", "sender=Bobby", "receiveStatus=1"};
    QTest::newRow("file received in a group")
        << pushed("r3", xml("fileReceive", {{"fileid", "fr3"}, {"flag", "1"}}), 3) << QStringList{"sender=member "};
}

void XmlMessagesTest::renderedFields()
{
    QFETCH(MessageData, message);
    QFETCH(QStringList, fields);
    // The media folders are expected as absolute paths, so the configured folder is made absolute
    // before it replaces the placeholders.
    const QString messageFolder = QFileInfo(m_settings.getMsgFileFolder()).absoluteFilePath();
    fields.replaceInStrings(QStringLiteral("@HEADS@"), m_settings.getHeadImageFolder());
    fields.replaceInStrings(QStringLiteral("@AUDIO@"), messageFolder + QStringLiteral("/AudioMsgRec/"));
    fields.replaceInStrings(QStringLiteral("@VIDEO@"), messageFolder + QStringLiteral("/VideoMsgRec/"));
    push(message);
    const QList<MessageData> handed = handedOn();
    QCOMPARE(handed.size(), 1);
    QCOMPARE(fieldsOf(handed.first(), fields), fields);
}

// A notice is identified by file id and flag together, not by its message id. The repeated one is
// neither stored nor handed on but still gets a receipt, which is the single receipt counted
// below.
void XmlMessagesTest::fileReceivedOnce()
{
    const QString body = xml("fileReceive", {{"fileid", "f1"}, {"flag", "0"}, {"filename", "a.txt"}});
    push(pushed("n1", body));
    push(pushed("n2", body));
    // The own notice is dropped without a receipt.
    push(from(pushed("n3", xml("fileReceive", {{"fileid", "f2"}, {"flag", "0"}})), kMe));
    QCOMPARE(handedOn().size(), 1);
    QCOMPARE(eventsOf(4598).size(), 1);
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(localRows("n1"), 1);
    QCOMPARE(localRows("n2"), 0);
    QCOMPARE(localRows("n3"), 0);
    // Another flag of the same file is another notice.
    push(pushed("n4", xml("fileReceive", {{"fileid", "f1"}, {"flag", "1"}})));
    QCOMPARE(localRows("n4"), 1);
}

// The rule against repeated notices holds for agent sessions too, with the other table being
// searched. The two pushes differ in nothing but their message id.
void XmlMessagesTest::fileReceivedAgentSession()
{
    MessageData message = pushed("a1", xml("fileReceive", {{"fileid", "fa"}, {"flag", "0"}}));
    message.isAgentSession = true;
    message.fromJid = message.peerJid = kCustomer;
    message.sessionId = QStringLiteral("KFCNL77_alice");
    push(message);
    message.msgId = QStringLiteral("a2");
    push(message);
    QCOMPARE(eventsOf(4248).size(), 1);
    // Messages of an agent session go to another receiver than ordinary one-to-one messages, which
    // go to kFE98.
    QCOMPARE(eventsOf(4248).first().receiverId, k8F0D);
    QCOMPARE(eventsOf(4598).size(), 1);
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(agentRows("a1"), 1);
    QCOMPARE(agentRows("a2"), 0);
    QCOMPARE(localRows("a1"), 0);
}

// Calls the handler directly, since a pushed label leaves nothing to look at. The element passed
// in is empty, so the text must come from the message body; entities are resolved, turning "&amp;"
// into "&".
void XmlMessagesTest::labelOnlyTypeAndText()
{
    MessageData message = pushed("lab", QStringLiteral("<label>Important &amp; new</label>"));
    const QDomElement unused;
    chat()->handleLabelMessage(message, unused);
    QCOMPARE(message.type, 25);
    QCOMPARE(message.body, QStringLiteral("Important & new"));
    // A body with another root tag yields an empty text, and the text from the call before does
    // not remain.
    message.body = QStringLiteral("<other>x</other>");
    chat()->handleLabelMessage(message, unused);
    QCOMPARE(message.body, QString());
    settle();
    QVERIFY(m_receiver->events.isEmpty() || eventsOf(4248).isEmpty());
    QCOMPARE(localRows("lab"), 0);
}

// Status "0" stands for either of the two known cancel flags; an unknown or empty flag gives "1".
void XmlMessagesTest::onlineFileCancel_data()
{
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("status");
    QTest::newRow("send cancelled") << "CancelSend" << "0";
    QTest::newRow("receive cancelled") << "CancelReceive" << "0";
    QTest::newRow("other flag") << "Refused" << "1";
    QTest::newRow("no flag") << "" << "1";
}

void XmlMessagesTest::onlineFileCancel()
{
    QFETCH(QString, flag);
    QFETCH(QString, status);
    push(pushed("oc", xml("CancelOnlinefile", {{"fileId", "of1"}, {"flag", flag}})));
    const QList<RecordedEvent> notices = eventsOf(4146);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().receiverId, kFE98);
    QCOMPARE(notices.first().senderId, QString());
    // The order in the payload is peer, file id, status, time and message id.
    QCOMPARE(notices.first().payload,
             QStringLiteral("[\"%1\", \"of1\", \"%2\", \"2024-05-06 07:08:09\", \"oc\"]").arg(kBob, status));
    // The cancel message is answered and reported at once, so it gets a receipt instead of a row
    // in the database.
    QCOMPARE(eventsOf(4598).size(), 1);
    QVERIFY(handedOn().isEmpty());
    QVERIFY(m_store->log().contains(QStringLiteral("ChatDataMgr::handleMessage(),在线文件取消,sendMessageReceipt,strSessionId=")));
}

void XmlMessagesTest::malformedBodyLoggedWithoutText()
{
    // The closing Location tag is missing. The address holds a made-up marker that can be searched
    // for in the log.
    const QString secret = QStringLiteral("<Location><address>secret-token-4711</address>");
    push(pushed("mal", secret));
    QCOMPARE(handedOn().size(), 1);
    QCOMPARE(handedOn().first().type, 0);
    QCOMPARE(localRows("mal"), 1);
    const QString log = m_store->log();
    // The log may name the message and the length of its body, which is enough to find it, but
    // must not repeat what the user wrote.
    QVERIFY(log.contains(QStringLiteral("ChatDataMgr::handleMessage(),body is no XML document,msgId=mal,length=%1")
                             .arg(secret.size())));
    QVERIFY(!log.contains(QStringLiteral("secret-token-4711")));
}

// Bodies are checked by fragments that must or must not occur, so the rows do not depend on the
// complete markup around them.
void XmlMessagesTest::oneToOneText_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("bodyHas");
    QTest::addColumn<QStringList>("bodyLacks");

    // A mobile client sends plain text, so markup in it is escaped and a line feed becomes <br/>.
    // The one exception is a properly closed picture tag, which is kept with a name attribute
    // added while onerror is gone.
    MessageData mobile = pushed("t1", QStringLiteral("<script>alert(1)</script>\n<b>x</b> & <img src=\"a.png\" id=\"a.png\" "
                                                     "fileid=\"fid\" onerror=\"evil()\"/>"));
    mobile.mobile = true;
    QTest::newRow("peer's mobile text")
        << mobile << QStringList{"sender=Bob (work)", "titleColor=" + kPeerColor}
        << QStringList{"<p><span>&lt;script&gt;alert(1)&lt;/script&gt;<br/>&lt;b&gt;x&lt;/b&gt; &amp; ", "name=\"a.png\""}
        << QStringList{"<script", "onerror", "<b>"};
    // Without the closing slash the tag is not taken as a picture and is shown as the typed
    // characters, quotes included.
    MessageData broken = pushed("t2", QStringLiteral("<img src=\"a.png\" onload=\"x()\">"));
    broken.mobile = true;
    QTest::newRow("mobile picture tag not closed")
        << broken << QStringList{} << QStringList{"&lt;img src=&quot;a.png&quot; onload=&quot;x()&quot;&gt;"}
        << QStringList{"<img"};
    // The span of an own text carries a style attribute, unlike the bare span around a peer's
    // text.
    MessageData ownMobile = from(pushed("t3", QStringLiteral("<i>mine</i>")), kMe);
    ownMobile.mobile = true;
    QTest::newRow("own mobile text")
        << ownMobile << QStringList{"sender=Alice A.", "titleColor=" + kOwnColor}
        << QStringList{"&lt;i&gt;mine&lt;/i&gt;</span></p>", "<p><span style=\""} << QStringList{"<i>"};
    // Desktop bodies are HTML and are filtered, not escaped. The script goes together with its
    // content, the event attribute is removed, and the link with a javascript address shrinks to
    // its text, which leaves "hithere".
    QTest::newRow("desktop HTML")
        << pushed("t6", QStringLiteral("<html><body><p onmouseover=\"x()\">hi<script>evil()</script>"
                                       "<a href=\"javascript:y()\">there</a></p></body></html>"))
        << QStringList{} << QStringList{"<p>hithere</p>"} << QStringList{"onmouseover", "script", "href"};
    // The summary gives way to a fixed notice so that the text does not show in it, while the body
    // itself is still handed on.
    MessageData burn = pushed("t4", QStringLiteral("<p>gone soon</p>"));
    burn.burnAfterRead = true;
    QTest::newRow("burn after reading") << burn << QStringList{"summary=[阅后即焚消息]"} << QStringList{"gone soon"}
                                        << QStringList{};
    QTest::newRow("summary of the body") << pushed("t5", QStringLiteral("hello")) << QStringList{"summary=S(5)"}
                                         << QStringList{"hello"} << QStringList{};
}

void XmlMessagesTest::oneToOneText()
{
    QFETCH(MessageData, message);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, bodyHas);
    QFETCH(QStringList, bodyLacks);
    push(message);
    QCOMPARE(handedOn().size(), 1);
    const MessageData handed = handedOn().first();
    QCOMPARE(fieldsOf(handed, fields), fields);
    for (const QString &part : bodyHas)
        QVERIFY2(handed.body.contains(part), qPrintable(handed.body));
    for (const QString &part : bodyLacks)
        QVERIFY2(!handed.body.contains(part), qPrintable(handed.body));
    QCOMPARE(localRows(message.msgId), 1);
}

// A 4504 notice goes out when the contact is unknown and the nick name is new, that is neither
// empty nor equal to the contact's name or the user id. For Carol, "Caz" is reported, "Carrie" and
// "carol" are not.
void XmlMessagesTest::oneToOneSenderName_data()
{
    QTest::addColumn<QString>("fromJid");
    QTest::addColumn<QString>("nick");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QStringList>("notices");   // payloads of 4504

    QTest::newRow("known contact") << kBob << "Bobby" << true << "Bob (work)" << QStringList{};
    QTest::newRow("unknown contact's nick name") << kCarol << "Caz" << false << "Caz"
                                                 << QStringList{"[\"" + kCarol + "\", \"Caz\"]"};
    QTest::newRow("nick name as the contact's name") << kCarol << "Carrie" << false << "Carrie" << QStringList{};
    QTest::newRow("nick name as the user id") << kCarol << "carol" << false << "carol" << QStringList{};
    QTest::newRow("unknown contact without nick name") << kCarol << "" << false << "Carrie" << QStringList{};
    // The team's fixed name depends on the sender's id alone and beats a nick name, though the
    // nick name is still reported. A nick name that spells the team id, or a user id that merely
    // contains it, changes nothing.
    QTest::newRow("product team") << kTeam << "" << true << "Pelmo团队" << QStringList{};
    QTest::newRow("product team with a nick name") << kTeam << "Team" << false << "Pelmo团队"
                                                   << QStringList{"[\"" + kTeam + "\", \"Team\"]"};
    QTest::newRow("team id in a display name") << kCarol << "pelmoteam" << false << "pelmoteam"
                                               << QStringList{"[\"" + kCarol + "\", \"pelmoteam\"]"};
    QTest::newRow("team id inside a user id") << QStringLiteral("xpelmoteam@im.example.invalid") << "" << true
                                              << "xpelmoteam" << QStringList{};
}

void XmlMessagesTest::oneToOneSenderName()
{
    QFETCH(QString, fromJid);
    QFETCH(QString, nick);
    QFETCH(bool, known);
    // Must be set before the push, because the request for it is answered while the message is
    // being handled.
    m_peerKnown = known;
    MessageData message = from(pushed("n", QStringLiteral("hi")), fromJid);
    message.senderNickName = nick;
    push(message);
    QCOMPARE(handedOn().size(), 1);
    QTEST(handedOn().first().sender, "sender");
    QStringList notices;
    for (const RecordedEvent &event : eventsOf(4504)) {
        QCOMPARE(event.receiverId, k7123);
        notices << event.payload;
    }
    QTEST(notices, "notices");
}

void XmlMessagesTest::groupText_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("bodyHas");

    // The nick name goes through the room's lookup, so "Caz" becomes "member Caz", and the summary
    // puts that name before the answer for the five letters of "hello".
    MessageData member = pushed("g1", QStringLiteral("hello"), 3);
    member.senderNickName = QStringLiteral("Caz");
    QTest::newRow("member's text") << member
                                   << QStringList{"sender=member Caz", "titleColor=" + kMemberColor,
                                                  "summary=member Caz：S(5)", "mentionsMe=0"}
                                   << QStringList{"hello"};
    // A summary that is already set on an own message is not computed again.
    MessageData own = from(pushed("g2", QStringLiteral("mine"), 3), kMe);
    own.summary = QStringLiteral("kept");
    QTest::newRow("own text keeps its summary") << own
                                                << QStringList{"sender=Alice A.", "titleColor=" + kOwnColor,
                                                               "summary=kept"}
                                                << QStringList{"mine"};
    MessageData mobile = pushed("g3", QStringLiteral("<u>a</u>\nb"), 3);
    mobile.mobile = true;
    QTest::newRow("member's mobile text") << mobile << QStringList{}
                                          << QStringList{"<p><span>&lt;u&gt;a&lt;/u&gt;<br/>b</span></p>"};
    // A type set before the message arrives survives the handling as text.
    MessageData typed = pushed("g4", QStringLiteral("plain"), 3);
    typed.mobile = true;
    typed.type = 7;
    QTest::newRow("mobile text of another type is not wrapped") << typed << QStringList{"type=7"} << QStringList{"plain"};
    // The mention names the own user id, alice, which sets the flag. The link scheme is compared
    // exactly as it is spelled here.
    QTest::newRow("mention of the own user")
        << pushed("g5", QStringLiteral("hi {{@alice|Alice}}"), 3) << QStringList{"mentionsMe=1"}
        << QStringList{"metion://urllink//"};
}

void XmlMessagesTest::groupText()
{
    QFETCH(MessageData, message);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, bodyHas);
    push(message);
    QCOMPARE(m_rooms.delivered.size(), 1);
    QVERIFY(eventsOf(4248).isEmpty());
    const MessageData handed = m_rooms.delivered.first();
    QCOMPARE(fieldsOf(handed, fields), fields);
    for (const QString &part : bodyHas)
        QVERIFY2(handed.body.contains(part), qPrintable(handed.body));
    QCOMPARE(localRows(message.msgId), 1);
}

// The same document is sent in both kinds of chat because each has its own way to the rendered
// body.
void XmlMessagesTest::desktopRichTextAsSent_data()
{
    QTest::addColumn<int>("chatKind");
    QTest::newRow("one-to-one") << 2;
    QTest::newRow("group") << 3;
}

void XmlMessagesTest::desktopRichTextAsSent()
{
    // A desktop client's Qt rich text keeps its paragraphs as Qt wrote them:
    // only double spaces and links are added.
    const QString paragraphs = QStringLiteral(
        "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
        "text-indent:0px;\"><!--StartFragment--><span style=\" font-family:'Microsoft YaHei'; font-size:9pt; "
        "color:#000000;\">hello  world</span><span style=\" font-weight:600;\"> &amp; you</span><!--EndFragment--></p>\n"
        "<p style=\"-qt-paragraph-type:empty; margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
        "-qt-block-indent:0; text-indent:0px;\"><br /></p>");
    // The document around the paragraphs, with its head, style sheet and body tag, must not reach
    // the shown message.
    const QString document = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\np, li { white-space: "
        "pre-wrap; }\n</style></head><body style=\" font-family:'SimSun'; font-size:9pt; font-weight:400; "
        "font-style:normal;\">\n") + paragraphs + QStringLiteral("</body></html>");
    // The one expected difference is the double space, which HTML would show as one. Fragment
    // comments, the empty paragraph and the already escaped ampersand stay untouched.
    QString shown = paragraphs;
    shown.replace(QStringLiteral("hello  world"), QStringLiteral("hello&nbsp;&nbsp;world"));

    QFETCH(int, chatKind);
    push(pushed("qt", document, chatKind));
    QCOMPARE(handedOn().size(), 1);
    QCOMPARE(handedOn().first().body, shown);
    m_store->close();
    QVERIFY(m_store->open());
    // What is stored must equal what is shown, so that reopening a conversation gives the same
    // text.
    QVariant stored;
    QCOMPARE(localRows("qt", QStringLiteral("content"), &stored), 1);
    QCOMPARE(stored.toString(), shown);
}

// The notice needs both the flag on the message and the setting "1". With the setting off the
// message is treated like any other text.
void XmlMessagesTest::alertOnly_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("alertOnly");
    QTest::addColumn<bool>("notice");
    QTest::newRow("alert only, setting on") << "1" << true << true;
    QTest::newRow("alert only, setting off") << "0" << true << false;
    QTest::newRow("no alert only") << "1" << false << false;
}

void XmlMessagesTest::alertOnly()
{
    QFETCH(QString, setting);
    QFETCH(bool, alertOnly);
    QFETCH(bool, notice);
    m_settings.allowShaked = setting;
    MessageData message = pushed("al", QStringLiteral("hi"));
    message.alertOnly = alertOnly;
    message.senderNickName = QStringLiteral("Bobby");
    push(message);
    const QList<RecordedEvent> notices = eventsOf(4390);
    QCOMPARE(notices.size(), notice ? 1 : 0);
    if (notice) {
        QCOMPARE(notices.first().receiverId, kFE98);
        // The notice carries the nick name as it was sent, not the contact's remark that a
        // message's sender field would show.
        QCOMPARE(notices.first().payload, QStringLiteral("[\"%1\", \"Bobby\"]").arg(kBob));
    }
    // A message goes one way or the other: the notice replaces storing and handing on, and no
    // receipt is sent in either case.
    QCOMPARE(handedOn().size(), notice ? 0 : 1);
    QCOMPARE(localRows("al"), notice ? 0 : 1);
    QVERIFY(eventsOf(4598).isEmpty());
}

void XmlMessagesTest::messageDataProcess()
{
    // Stored and history messages are only rendered: nothing stored, handed on or receipted.
    MessageData json = pushed("h1", QStringLiteral("{\"text\":1}"));
    json.bodyKind = 2;
    // The message is passed by reference and filled in place, which is why the sender can be read
    // from it at the end. Calling this directly leaves out the steps that save and deliver.
    chat()->MessageDataProcess(json);
    MessageData xmlBody = pushed("h2", xml("VCardfile", {}));
    chat()->MessageDataProcess(xmlBody);
    settle();
    QVERIFY(handedOn().isEmpty());
    QVERIFY(eventsOf(4598).isEmpty());
    QCOMPARE(localRows("h1"), 0);
    QCOMPARE(localRows("h2"), 0);
    QCOMPARE(json.sender, QStringLiteral("Bob (work)"));
}

// Only away and busy lead to a reply, and only if the second presence value is 0. The remaining
// rows start from the case that does reply and change one thing each, so a failure points at that
// condition.
void XmlMessagesTest::autoReplyConditions_data()
{
    QTest::addColumn<MessageData>("message");
    QTest::addColumn<int>("show");
    QTest::addColumn<int>("third");
    QTest::addColumn<QString>("switchText");
    QTest::addColumn<int>("replies");

    const MessageData text = pushed("ar", QStringLiteral("hi"));
    auto row = [](const char *name, const MessageData &m, int show, int third, const char *switchText, int replies) {
        QTest::newRow(name) << m << show << third << QString::fromLatin1(switchText) << replies;
    };
    row("away", text, PresenceData::ePcAway, 0, "1", 1);
    row("busy", text, PresenceData::ePcBusy, 0, "1", 1);
    row("online", text, PresenceData::ePcOnline, 0, "1", 0);
    row("chat", text, PresenceData::ePcChat, 0, "1", 0);
    row("away with a third number", text, PresenceData::ePcAway, 1, "1", 0);
    row("switch off", text, PresenceData::ePcAway, 0, "0", 0);
    row("own message", from(text, kMe), PresenceData::ePcAway, 0, "1", 0);
    MessageData reply = text;
    reply.isAutoReply = true;
    row("an automatic reply", reply, PresenceData::ePcAway, 0, "1", 0);
    MessageData noReply = text;
    noReply.noAutoReply = true;
    row("no automatic reply wanted", noReply, PresenceData::ePcAway, 0, "1", 0);
    MessageData agent = text;
    agent.isAgentSession = true;
    row("agent session", agent, PresenceData::ePcAway, 0, "1", 0);
    // Not marked as an agent session; the customer's id and the session id are what sets it apart
    // from Bob's message.
    MessageData service = from(text, kCustomer);
    service.sessionId = QStringLiteral("KFCNL77_alice");
    row("customer-service session", service, PresenceData::ePcAway, 0, "1", 0);
    row("group chat", pushed("ar", QStringLiteral("hi"), 3), PresenceData::ePcAway, 0, "1", 0);
}

void XmlMessagesTest::autoReplyConditions()
{
    QFETCH(MessageData, message);
    QFETCH(int, show);
    QFETCH(int, third);
    QFETCH(QString, switchText);
    QFETCH(int, replies);
    PresenceData presence;
    presence.jid = kMe;
    presence.showType = PresenceData::ePcShowType(show);
    presence.presenceValue2 = third;
    // Replaces the away state that init() has set, so it has to come before the push.
    CommonFun::updatePresenceMap({{kMe, presence}});
    m_settings.IsAutoReply = switchText;
    push(message);
    const QList<RecordedEvent> sent = eventsOf(4250);
    QCOMPARE(int(sent.size()), replies);
    if (replies) {
        QCOMPARE(sent.first().receiverId, kFE98);
        // The reply request is sent synchronously, and it names the session together with the
        // configured text.
        QVERIFY(!sent.first().async);
        QCOMPARE(sent.first().payload, QStringLiteral("[\"alice_bob\", \"I am away\"]"));
    }
}

void XmlMessagesTest::autoReplyOncePerInterval()
{
    QList<QPointer<QTimer>> timers;
    // Every timer made is recorded. QPointer turns null when its timer is deleted, and cleanup()
    // removes this factory before another test can use it with the list gone.
    chat()->autoReplyThrottle().setTimerFactory([&timers](QObject *owner) {
        auto *timer = new QTimer(owner);
        timers << timer;
        return timer;
    });
    push(pushed("a1", QStringLiteral("one")));
    push(pushed("a2", QStringLiteral("two")));
    // A card counts towards the same limit as text: three messages from Bob within the interval
    // give one reply and one timer.
    push(pushed("a3", xml("VCardfile", {})));
    QCOMPARE(eventsOf(4250).size(), 1);
    QCOMPARE(timers.size(), 1);
    QCOMPARE(timers.first()->interval(), 600000);
    QVERIFY(timers.first()->isSingleShot());
    QVERIFY(timers.first()->isActive());
    // Another peer has a throttle of its own.
    push(from(pushed("c1", QStringLiteral("hi")), kCarol));
    QCOMPARE(eventsOf(4250).size(), 2);
    QCOMPARE(timers.size(), 2);

    // Once the interval is over the same timer serves the next reply.
    chat()->autoReplyThrottle().setInterval(0);
    chat()->startAutoReplyTimer(kBob);
    QSignalSpy expired(timers.first().data(), &QTimer::timeout);
    QVERIFY(expired.wait(5000));
    push(pushed("a4", QStringLiteral("three")));
    // One more reply with still two timers shows that Bob's timer was reused and not created anew.
    QCOMPARE(eventsOf(4250).size(), 3);
    QCOMPARE(timers.size(), 2);
}

// The throttle starts even though an empty text sends nothing. A text entered shortly afterwards
// therefore waits for the interval to end, while other peers are not affected.
void XmlMessagesTest::autoReplyEmptyTextStartsThrottle()
{
    m_settings.AutoReplyStr.clear();
    push(pushed("e1", QStringLiteral("one")));
    QVERIFY(eventsOf(4250).isEmpty());
    QVERIFY(!chat()->canAutoReply(kBob));
    m_settings.AutoReplyStr = QStringLiteral("back soon");
    push(pushed("e2", QStringLiteral("two")));
    QVERIFY(eventsOf(4250).isEmpty());
    QVERIFY(chat()->canAutoReply(kCarol));
}

void XmlMessagesTest::rejectAutoReplyBlocksUntilReset()
{
    // A rejection that itself asks for no automatic reply is ignored, so the peer can still be
    // answered.
    MessageData quiet = pushed("r0", xml("rejectAutoReply", {}));
    quiet.noAutoReply = true;
    push(quiet);
    QVERIFY(chat()->canAutoReply(kBob));

    push(pushed("r1", xml("rejectAutoReply", {})));
    QVERIFY(!chat()->canAutoReply(kBob));
    push(pushed("r2", QStringLiteral("hi")));
    QVERIFY(eventsOf(4250).isEmpty());
    // Even once any interval is over.
    chat()->autoReplyThrottle().setInterval(0);
    // A rejection is a block and not a running interval, so shortening the interval does not lift
    // it.
    push(pushed("r3", QStringLiteral("hi")));
    QVERIFY(eventsOf(4250).isEmpty());

    // Event 4356 clears the blocks; the same peer is answered again with the next message.
    postToEndpoint(4356);
    push(pushed("r4", QStringLiteral("hi")));
    QCOMPARE(eventsOf(4250).size(), 1);
}

void XmlMessagesTest::autoReplyEvents()
{
    // Counting the timers shows what each event does: 4588 creates one, 4587 deletes it, and the
    // second 4588 must not create another. The final check on Carol makes sure the block belongs
    // to Bob alone.
    QList<QPointer<QTimer>> timers;
    chat()->autoReplyThrottle().setTimerFactory([&timers](QObject *owner) {
        auto *timer = new QTimer(owner);
        timers << timer;
        return timer;
    });
    // 4588 starts the throttle of a peer.
    postToEndpoint(4588, kBob, true);
    QCOMPARE(timers.size(), 1);
    QVERIFY(!chat()->canAutoReply(kBob));
    // 4587 blocks it and deletes its timer.
    postToEndpoint(4587, kBob, true);
    QVERIFY(timers.first().isNull());
    QVERIFY(!chat()->canAutoReply(kBob));
    // 4588 for a blocked peer does nothing.
    postToEndpoint(4588, kBob, true);
    QCOMPARE(timers.size(), 1);
    push(pushed("b1", QStringLiteral("hi")));
    QVERIFY(eventsOf(4250).isEmpty());
    QVERIFY(chat()->canAutoReply(kCarol));
}

// Supplies main() and runs the private slots. The include after it is needed because a class with
// Q_OBJECT is declared in a .cpp, so its generated code has to be compiled here.
QTEST_MAIN(XmlMessagesTest)
#include "tst_xmlmessages.moc"
