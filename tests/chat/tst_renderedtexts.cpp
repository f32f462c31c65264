// Texts the renderers hand on and store, through the endpoint onto real
// store files: the content of service messages (pushed and roamed), the
// summaries of virtual-team notices, the file-received notices of the XML
// and history roads, a stored business status read back by a status reply,
// and the format-error summary of an unreadable service item on the unread
// road.
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "common/UserSettings.h"
#include "content/ServiceBodyReader.h"
#include "core/DBMessageSave.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MessageSessionData.h"
#include "core/SelfContactData.h"
#include "core/ServerMessageData.h"
#include "core/ServiceBusinessData.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PeerAddresses.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/RoomTestSetup.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kService = QStringLiteral("svc1@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kServiceSession = QStringLiteral("alice_svc1");
const QString kBobSession = QStringLiteral("alice_bob");
// init makes this the login user's company. The virtual-team bodies carry either this code or "C2"
// in ccc.
const QString kMyCompany = QStringLiteral("C1");
// The summary expected for an item whose body cannot be read. It has to match the wording of the
// renderers letter for letter.
const QString kMalformed = QStringLiteral("消息格式有误");
// The requester's name on a page decides its road: with this one the rows come back through 4531
// and nothing is handed on by 4248.
const QString kViewer = QStringLiteral("HistoryView");
// With this requester the page answers an earlier request for unread messages, and its items reach
// the view through 4248, the newest through 4681 as well.
const QString kUnreadRequester = QStringLiteral("ChatDataMgr");
// Put in front of each non-empty text that the 4257 answer returns. A summary taken from that
// answer would begin with it, so an exact comparison also tells where the summary came from.
const QString kViewPrefix = QStringLiteral("shown:");
// What the peer's file-received notice says on the history road.
const QString kHistoryFileReceived = QStringLiteral("对方已成功接收了您发送的文件:");
const QChar kQuote = QLatin1Char('"');

// A service message of the account svc1 as the delivering plug-in pushes it.
MessageData pushedService(const QString &id, int type, const ServiceBusinessData &service)
{
    MessageData m;
    m.msgId = id;
    m.chatKind = 2;
    m.type = type;
    m.bodyKind = 5;
    m.time = QStringLiteral("2024-05-06 07:08:09");
    // One fixed number, well above those that the roamed items use, so a pushed and a roamed
    // message can lie in the same session without sharing a sequence.
    m.sequenceId = QStringLiteral("70");
    m.fromJid = kService;
    m.peerJid = kService;
    m.toJid = kMe;
    m.sessionId = kServiceSession;
    m.senderNickName = QStringLiteral("Service One");
    m.serviceBusiness = service;
    // Set after the copy above, so it replaces whatever code the given service part carried.
    m.serviceBusiness.srvCode = QStringLiteral("svc1");
    return m;
}

// A service part filled from a JSON body, as the sending plug-in fills it.
ServiceBusinessData serviceOf(const QString &json)
{
    // Runs the real reader, so links and escapes are already in place in the result. cardPart, by
    // contrast, copies its texts raw.
    ServiceBusinessData service;
    ServiceBodyReader::parseServiceJson(service, json);
    return service;
}

// A roamed item of the session: a service message with a JSON body
// (envelope type "3", body kind 5) or a one-to-one XML body.
ServerMessageData roamedService(const QString &sessionId, qint64 seq, const QString &json)
{
    ServerMessageData data;
    data.sid = sessionId;
    data.tp = QStringLiteral("3");
    data.subtp = 5;
    data.ctr = QStringLiteral("svc1");
    data.ctrNn = QStringLiteral("Service One");
    data.seq = seq;
    // Session id and sequence make the message id, for example "alice_svc1-1". Tests look up
    // handed-on messages and rows under that text.
    data.mid = QStringLiteral("%1-%2").arg(sessionId).arg(seq);
    data.bd = json;
    // Adding the sequence gives the items of a page rising times in the same order as their
    // numbers.
    data.ct = 1714979289000 + seq;
    return data;
}

ServerMessageData roamedXml(qint64 seq, const QString &body)
{
    // Starts from the service item and overwrites what differs: envelope type, body kind and
    // sender. Fields added to roamedService therefore apply here too, unless they are reset below.
    ServerMessageData data = roamedService(kBobSession, seq, body);
    data.tp = QStringLiteral("1");
    data.subtp = 0;
    data.ctr = QStringLiteral("bob");
    data.ctrNn = QString();
    return data;
}

QString json(const QJsonObject &object)
{
    // QJsonObject keeps its members sorted by name, so the text does not depend on the order in
    // which a test lists them, and the compact form adds no blanks.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString storedText(const QString &column, const QString &msgId)
{
    // The column name is pasted into the SQL and has to be a real column; the id is bound. The
    // search covers the whole table, not one conversation, so a test must keep its message ids
    // distinct.
    return TestStore::scalar(DBManager::localDatabase(),
                             "SELECT " + column + " FROM msgrecord WHERE messageid = ?", {msgId})
        .toString();
}

// One card or article of a type "2" service body: title, content, img and
// the three links.
struct CardTexts
{
    // The order counts: cards are written as plain brace lists, and since all members are QString,
    // swapping two of them would still compile and put titles, pictures and links in each other's
    // place.
    QString title, content, img, hlink, plink, mlink;
};

// A card and its articles as the server writes them, JSON or XML.
QString cardJson(const CardTexts &card, const QList<CardTexts> &articles)
{
    const auto object = [](const CardTexts &texts, bool withType) {
        QJsonObject o;
        // Only the card carries the type. The articles go through the same lambda without it.
        if (withType)
            o.insert("tp", 2);
        const QList<QPair<const char *, QString>> members = {{"t", texts.title},    {"c", texts.content},
                                                             {"img", texts.img},    {"hlk", texts.hlink},
                                                             {"plk", texts.plink},  {"mlk", texts.mlink}};
        for (const auto &member : members) {
            // Empty texts are left out, not written as "". An article without texts thus becomes
            // {} and still takes its place in the items array, which lets cardArticles check count
            // and order.
            if (!member.second.isEmpty())
                o.insert(member.first, member.second);
        }
        return o;
    };
    QJsonObject root = object(card, true);
    QJsonArray items;
    for (const CardTexts &article : articles)
        items.append(object(article, false));
    root.insert("items", items);
    return json(root);
}

QString cardXml(const CardTexts &card, const QList<CardTexts> &articles)
{
    const auto elements = [](const CardTexts &texts) {
        QString xml;
        // The same six texts as in cardJson, but under the long element names of the XML form.
        const QList<QPair<const char *, QString>> children = {{"title", texts.title}, {"content", texts.content},
                                                              {"img", texts.img},     {"hlink", texts.hlink},
                                                              {"plink", texts.plink}, {"mlink", texts.mlink}};
        for (const auto &child : children) {
            // Escaping keeps the document well-formed when a text holds markup: the tags in it
            // travel as character data and turn into tags again only after parsing.
            if (!child.second.isEmpty())
                xml += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(child.first), child.second.toHtmlEscaped());
        }
        return xml;
    };
    QString xml = QStringLiteral("<service><type>2</type>") + elements(card) + QStringLiteral("<sub>");
    for (const CardTexts &article : articles)
        xml += QStringLiteral("<item>") + elements(article) + QStringLiteral("</item>");
    return xml + QStringLiteral("</sub></service>");
}

// The card and the article records share the six texts.
template <typename Record>
Record withTexts(Record record, const CardTexts &texts)
{
    // Works on its own copy of the record and returns it. Both record types need members with
    // these six names; otherwise the template does not compile.
    record.title = texts.title;
    record.content = texts.content;
    record.img = texts.img;
    record.hlink = texts.hlink;
    record.plink = texts.plink;
    record.mlink = texts.mlink;
    return record;
}

// The service part as the delivering plug-in fills it from the body.
ServiceBusinessData cardPart(const CardTexts &card, const QList<CardTexts> &articles)
{
    // Takes the texts over without the reader, so script and local addresses arrive at the
    // pushed-message intake unchanged and it is the intake that has to deal with them.
    ServiceBusinessData service = withTexts(ServiceBusinessData(), card);
    service.type = QStringLiteral("2");
    for (const CardTexts &texts : articles)
        service.items << withTexts(ServiceItemData(), texts);
    return service;
}

QStringList addressesOf(const ServiceBusinessData &service)
{
    // The card's four addresses first, then four for each article, empty ones included. The fixed
    // order makes two lists comparable, and a lost article shows up as a shorter list.
    QStringList addresses{service.img, service.hlink, service.plink, service.mlink};
    for (const ServiceItemData &item : service.items)
        addresses << item.img << item.hlink << item.plink << item.mlink;
    return addresses;
}

} // namespace

// Messages take three roads here: pushed, they come back through 4248; on an unread page, through
// 4248 and for the newest item 4681; on a history page, as rows of 4531. Most tests compare that
// copy with the row read after reopen(), so both ends of a road are held to the same text.
class TestRenderedTexts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pushedServiceContent_data();
    void pushedServiceContent();
    void serviceContentPushedAndRoamedAlike();
    void unreadServiceContentSanitisedOnce();
    void virtualTeamSummary_data();
    void virtualTeamSummary();
    void fileReceivedNotice_data();
    void fileReceivedNotice();
    void storedStatusConversions_data();
    void storedStatusConversions();
    void unreadServiceItemKeepsFormatError_data();
    void unreadServiceItemKeepsFormatError();
    void cardArticles_data();
    void cardArticles();
    void virtualTeamLinkKept_data();
    void virtualTeamLinkKept();
    void addressRuleOnEveryRoad_data();
    void addressRuleOnEveryRoad();
    void roamedMentionsEscaped();
    void strictBodiesOnEveryRoad_data();
    void strictBodiesOnEveryRoad();

private:
    void reopen();
    void deliverPage(const QString &sessionId, const QString &requester, const QList<ServerMessageData> &page);
    // Asks for the unread messages of the session and delivers their page.
    void deliverUnread(const QString &sessionId, const QList<ServerMessageData> &page);
    MessageData handedOn(const QString &msgId) const;
    // The item on the unread road (msgId becomes its id), else pushed
    // pushed: the copies the view got (4248, and 4681 on the unread road).
    QList<MessageData> deliverToView(bool unread, const QString &sessionId, const ServerMessageData &item,
                                     const MessageData &pushed, QString &msgId);

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    std::unique_ptr<UnreadProbe> m_chat;
    // The context holds the address of this object, so it has to live until cleanup has reset the
    // pointer; init gives it fresh values for each test.
    UserSettings m_settings;
    // Not rebuilt in init: a room added by one test is still there for the tests after it.
    RoomsProbe m_rooms;
    QList<MessageData> m_handedOn;       // 4248
    QList<MessageData> m_newest;         // 4681
    QList<DBMessageSave> m_historyRows;  // 4531
};

void TestRenderedTexts::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    // Done before any message is delivered, since the wording of virtual-team notices can depend
    // on the user's own company.
    m_store->context().loginUser()->setCompanyCode(kMyCompany);
    m_sessions = std::make_unique<SessionManager>();
    CommonData *context = m_store->context().data();
    context->setSessionManager(m_sessions.get());
    // The object outlives a single test, so it is first set back to defaults. The path to the
    // test's own data folder is then in place before the settings are read.
    m_settings = UserSettings();
    m_settings.msgfilepath = m_store->dataFolder();
    m_settings.readUserSettings(QStringLiteral("alice"));
    context->setUserSettings(&m_settings);
    CommonFun::setUserInfoMap({{kBob, FriendData(kBob)}});

    m_chat = std::make_unique<UnreadProbe>();
    m_chat->lastSessionReceived() = true;
    // Both instances are plain global pointers to objects that this class owns; cleanup sets them
    // back to null before m_chat is destroyed.
    ChatDataMgr::setInstance(m_chat.get());
    MUParlix::setInstance(&m_rooms);
    m_handedOn.clear();
    m_newest.clear();
    m_historyRows.clear();

    m_receiver = std::make_unique<RecordingReceiver>();
    // From here on events are captured. The answers added below are all in place before a test
    // delivers its first message.
    m_receiver->install();
    m_receiver->layouts.insert(4529, QStringLiteral("text &RangeList text"));
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    SelfContactData me;
    me.jid = kMe;
    me.vcard.nickName = QStringLiteral("Alice A.");
    // The record is captured by value, because the lambda is called long after init has returned
    // and its local variable is gone.
    m_receiver->answers.insert(4323, [me](BaseEvent &event) { RecordingReceiver::answerRecord(event, me); });
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        // The contact is built from whatever address the request names, so each address asked for
        // is answered with the nickname "Bobby".
        FriendData contact(RecordingReceiver::requestText(event));
        contact.vcard.nickName = QStringLiteral("Bobby");
        RecordingReceiver::answerRecord(event, contact);
    });
    // The view's display text of some HTML: the HTML itself, marked.
    m_receiver->answers.insert(4257, [](BaseEvent &event) {
        const QString text = RecordingReceiver::requestText(event);
        // An empty text gets an empty answer without the mark, so that no text and converted text
        // stay distinguishable.
        RecordingReceiver::answerText(event, text.isEmpty() ? QString() : kViewPrefix + text);
    });
    m_receiver->answers.insert(4248, PushedMessages::collectInto(m_handedOn));
    m_receiver->observers.insert(4681, [this](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        QString peer;
        // The peer's name precedes the address in the stream and has to be read first, although it
        // is not used. The message is copied at once, because the payload holds only its address.
        qint64 address = 0;
        in >> peer >> address;
        if (const auto *message = BaseEvent::fromAddress<const MessageData>(address))
            m_newest << *message;
    });
    m_receiver->observers.insert(4531,
                                 [this](BaseEvent &event) { m_historyRows << PushedMessages::pageRowsOf(event).rows; });
}

void TestRenderedTexts::cleanup()
{
    // Saves still under way need the store, so they are waited for before anything is taken down.
    // After that the receiver goes, then the global and context pointers, and only then the
    // objects they pointed to.
    SaveWorker::settle();
    m_receiver.reset();
    ChatDataMgr::setInstance(nullptr);
    MUParlix::setInstance(nullptr);
    m_chat.reset();
    CommonFun::setUserInfoMap({});
    m_store->context().data()->setUserSettings(nullptr);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

// Makes sure that later reads come from the files: pending saves are finished first, then the
// store is closed, and a new SessionManager replaces the one that may still hold sessions in
// memory. Calling it before the saves have settled would lose the rows a test is about to read.
void TestRenderedTexts::reopen()
{
    SaveWorker::settle();
    m_store->close();
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    // A failure here leaves only this function; the calling test continues with a store that is
    // not open and reports further failures.
    QVERIFY(m_store->open());
}

// Hands over a page as the answer to the given requester and returns when its effects are in
// place: first the posted events run, then the saves that they may have started are waited for.
// Tests can therefore look at the collected copies right after the call.
void TestRenderedTexts::deliverPage(const QString &sessionId, const QString &requester,
                                    const QList<ServerMessageData> &page)
{
    EndpointEvents::deliver(4530, [&](BaseEvent &event, QDataStream &out) {
        out << true << sessionId << requester << event.ownCopy(page);
    });
    QCoreApplication::sendPostedEvents();
    SaveWorker::settle();
}

// Prepares what an unread page needs before it is accepted: a stored session whose maximum is the
// page's last number, and a request made through getUnreadMessage. The page must not be empty, and
// its newest item has to come last.
void TestRenderedTexts::deliverUnread(const QString &sessionId, const QList<ServerMessageData> &page)
{
    MessageSessionData session;
    session.sessionId = sessionId;
    session.maxSeq = page.last().seq;
    DBSession::saveSession(session);
    // If no request is made the test stops here, before the page is delivered; the caller's checks
    // then fail for want of messages.
    QVERIFY(m_chat->getUnreadMessage(sessionId));
    deliverPage(sessionId, kUnreadRequester, page);
}

MessageData TestRenderedTexts::handedOn(const QString &msgId) const
{
    // Returns the first copy with this id. If there is none, the caller gets a default message, so
    // a lost message appears as a failed comparison of its type or text.
    for (const MessageData &message : m_handedOn) {
        if (message.msgId == msgId)
            return message;
    }
    return MessageData();
}

QList<MessageData> TestRenderedTexts::deliverToView(bool unread, const QString &sessionId,
                                                    const ServerMessageData &item, const MessageData &pushed,
                                                    QString &msgId)
{
    if (unread) {
        // msgId is also a result: on the unread road it changes from the caller's "p1" to the
        // item's own id, which the caller then uses to find the row.
        msgId = item.mid;
        deliverUnread(sessionId, {item});
        // value(0) returns a default message if no 4681 arrived, so a missing copy fails the
        // caller's comparisons instead of reading past the end of the list.
        return {handedOn(msgId), m_newest.value(0)};
    }
    msgId = pushed.msgId;
    PushedMessages::send(pushed);
    return {handedOn(msgId)};
}

void TestRenderedTexts::pushedServiceContent_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::addColumn<int>("anchors");   // links of the plug-in's own in the content

    // A picture with a handler, a script element and plain text in one content. The last part has
    // to survive, which shows that the content is filtered and not simply dropped.
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)><script>alert(2)</script>hi");
    const QStringList handlers{"onerror", "<script", "alert"};
    QTest::newRow("handler and script go") << 38 << hostile << QStringList{"hi"} << handlers << 0;
    QTest::newRow("link card: handler and script go") << 39 << hostile << QStringList{"hi"} << handlers << 0;
    const QString ownLink = QStringLiteral("href='web://urllink//http://example.com/a'");
    QTest::newRow("web address becomes the own link")
        << 38 << "see http://example.com/a now" << QStringList{ownLink, ">http://example.com/a</a>", " now"}
        << QStringList{} << 1;
    QTest::newRow("link card: web address becomes the own link")
        << 39 << "see http://example.com/a" << QStringList{ownLink} << QStringList{} << 1;
    // The first anchor leaves just "click". The second shows one address and points to another:
    // the shown one becomes the single link, and the address in its href disappears.
    QTest::newRow("peer's anchors become their text")
        << 38
        << "<a href=\"javascript:alert(1)\" onclick=\"x()\">click</a> <a href=\"http://evil.example/\">"
           "http://good.example/</a>"
        << QStringList{"click", "href='web://urllink//http://good.example/'"}
        << QStringList{"javascript", "onclick", "evil.example"} << 1;
    // This content already has the link in its final form. Linking it again would raise the count
    // to 2 or nest one anchor in the other.
    QTest::newRow("content as the sender linked it: one link")
        << 38
        << "<a onfocus='this.blur()' href='web://urllink//http://example.com/a' target='_blank' >"
           "http://example.com/a</a><br/>\nnext"
        << QStringList{ownLink, "<br", "next"} << QStringList{} << 1;
    QTest::newRow("styled text kept, handler gone")
        << 38 << "<p onmouseover=\"x()\"><b>bold</b> &amp; plain</p>" << QStringList{"<b>bold</b>", "&amp; plain"}
        << QStringList{"onmouseover"} << 0;
}

void TestRenderedTexts::pushedServiceContent()
{
    QFETCH(int, type);
    QFETCH(QString, content);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    QFETCH(int, anchors);
    ServiceBusinessData service;
    service.type = QStringLiteral("1");
    service.content = content;
    PushedMessages::send(pushedService(QStringLiteral("p1"), type, service));

    QCOMPARE(m_handedOn.size(), 1);
    const MessageData handed = m_handedOn.first();
    QCOMPARE(handed.type, type);
    reopen();
    // Read after reopen(), so this is the text in the file; the comparison below ties the copy
    // handed on earlier to it.
    const QString stored = storedText(QStringLiteral("true_content"), QStringLiteral("p1"));
    // The view gets what the row keeps.
    QCOMPARE(handed.serviceBusiness.content, stored);
    for (const QString &piece : present)
        QVERIFY2(stored.contains(piece), qPrintable(piece + " in " + stored));
    // Searched without regard to case, so a tag or handler in capitals is found too, and in the
    // summary as well as in the content.
    for (const QString &piece : absent) {
        QVERIFY2(!stored.contains(piece, Qt::CaseInsensitive), qPrintable(piece + " in " + stored));
        QVERIFY2(!handed.summary.contains(piece, Qt::CaseInsensitive), qPrintable(piece + " in " + handed.summary));
    }
    // The two counts together show that each anchor is one of the plug-in's own: a foreign anchor
    // would raise the first count only, and a doubled prefix the second only.
    QCOMPARE(int(stored.count(QStringLiteral("<a "))), anchors);
    QCOMPARE(int(stored.count(QStringLiteral("web://urllink//"))), anchors);
}

// One content pushed and the same content roamed on the history road:
// the same allow-list, the same pictures and links.
void TestRenderedTexts::serviceContentPushedAndRoamedAlike()
{
    // Holds something to keep, something to rewrite and something to remove: a paragraph and
    // picture, a bare web address, and a handler, a script and a frame. The equality further down
    // would say little for a content without all three.
    const QString content = QStringLiteral("<p>pic <img src=\"a.png\" id=\"a.png\" onerror=\"x()\"/> and "
                                           "http://example.com/b</p><script>y()</script><iframe src=\"z\"></iframe>");
    ServiceBusinessData service;
    service.type = QStringLiteral("1");
    service.content = content;
    PushedMessages::send(pushedService(QStringLiteral("p1"), 38, service));
    deliverPage(kServiceSession, kViewer,
                {roamedService(kServiceSession, 3, json({{"tp", 1}, {"c", content}}))});

    QCOMPARE(m_historyRows.size(), 1);
    reopen();
    const QString pushed = storedText(QStringLiteral("true_content"), QStringLiteral("p1"));
    // The id is taken from the row that the view received, so the lookup does not assume how the
    // history road names its messages.
    const QString roamed = storedText(QStringLiteral("true_content"), m_historyRows.first().messageid);
    // The whole texts are compared, so a difference in a blank or in the order of attributes
    // between the two roads is enough to fail.
    QCOMPARE(pushed, roamed);
    QCOMPARE(m_historyRows.first().true_content, roamed);
    for (const char *gone : {"onerror", "<script", "<iframe", "y()"})
        QVERIFY2(!pushed.contains(QLatin1String(gone)), qPrintable(pushed));
    QVERIFY2(pushed.contains(QStringLiteral("href='web://urllink//http://example.com/b'")), qPrintable(pushed));
}

// A roamed service message of an unread page passes the reader and then the
// pushed-message intake: its content is the reader's, its links not doubled.
void TestRenderedTexts::unreadServiceContentSanitisedOnce()
{
    // Contains what a second pass could change again: a double space, a web address, a handler and
    // a line break.
    const QString body = json({{"tp", 1}, {"c", "x  http://example.com/c <b onclick=\"1\">b</b>\nend"}});
    deliverUnread(kServiceSession, {roamedService(kServiceSession, 1, body)});

    // The expected text comes from the reader itself. Every later station, the two copies for the
    // view and the stored row, has to repeat it exactly, so anything that the intake adds or
    // escapes once more is noticed.
    const QString expected = serviceOf(body).content;
    QVERIFY2(!expected.contains(QStringLiteral("onclick")), qPrintable(expected));
    const MessageData handed = handedOn(QStringLiteral("alice_svc1-1"));
    QCOMPARE(handed.type, 38);
    QCOMPARE(handed.serviceBusiness.content, expected);
    QCOMPARE(m_newest.size(), 1);
    QCOMPARE(m_newest.first().serviceBusiness.content, expected);
    QCOMPARE(int(expected.count(QStringLiteral("<a "))), 1);
    reopen();
    QCOMPARE(storedText(QStringLiteral("true_content"), QStringLiteral("alice_svc1-1")), expected);
}

void TestRenderedTexts::virtualTeamSummary_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("summary");   // plain text
    QTest::addColumn<QString>("content");   // as the view shows it

    // The names are chosen to need escaping: "Li<" and "V&" stay as they are in the summary and
    // become "Li&lt;" and "V&amp;" in the content.
    QTest::newRow("20 application")
        << json({{"tp", 20}, {"cr", "Li<"}, {"vtn", "V&"}, {"ccc", kMyCompany}, {"vti", "t1"}})
        << QStringLiteral("Li<申请创建V&。") << QStringLiteral("Li&lt;申请创建V&amp;。");
    // A creator's code in cec appears in brackets directly after the name; in the row above,
    // without cec, the brackets are missing too.
    QTest::newRow("20 application with the creator's code")
        << json({{"tp", 20}, {"cr", "Li"}, {"cec", "E\"7"}, {"vtn", "V"}, {"ccc", kMyCompany}})
        << QStringLiteral("Li(E\"7)申请创建V。") << QStringLiteral("Li(E&quot;7)申请创建V。");
    // Here ccc differs from the user's own company code, and the notice names company, person and
    // team.
    QTest::newRow("21 refused by the peer's administrator")
        << json({{"tp", 21}, {"cn", "A&B"}, {"nn", "N'1"}, {"vtn", "V"}, {"ccc", "C2"}})
        << QStringLiteral("您邀请A&B的N'1加入V的申请已经被该企业管理员拒绝。")
        << QStringLiteral("您邀请A&amp;B的N&#39;1加入V的申请已经被该企业管理员拒绝。");
    QTest::newRow("24 invitation")
        << json({{"tp", 24}, {"nn", "<i>Li</i>"}, {"cc", "C2"}, {"cn", "Co"}, {"vtn", "V"}})
        << QStringLiteral("Co的<i>Li</i>邀请您加入V") << QStringLiteral("Co的&lt;i&gt;Li&lt;/i&gt;邀请您加入V");
    // The team's name looks like markup. The summary shows it literally, while the content carries
    // it as entities, so the view does not print it in bold.
    QTest::newRow("26 removal, markup as the team's name")
        << json({{"tp", 26}, {"vtn", "<b>T</b>"}}) << QStringLiteral("您已被移出<b>T</b>")
        << QStringLiteral("您已被移出&lt;b&gt;T&lt;/b&gt;");
    // Each of the two blanks becomes &nbsp; in the content, since HTML would otherwise fold them
    // into one; the summary keeps ordinary blanks.
    QTest::newRow("27 departure, double space")
        << json({{"tp", 27}, {"cn", "A  B"}, {"nn", "N"}, {"vtn", "V"}}) << QStringLiteral("A  B的N退出了V")
        << QStringLiteral("A&nbsp;&nbsp;B的N退出了V");
    // The content turns the name into a link, so the closing tag stands between the address and
    // the rest of the sentence. The summary must show no trace of that link.
    QTest::newRow("28 dissolved, a web address as the name")
        << json({{"tp", 28}, {"vtn", "www.example.com"}}) << QStringLiteral("www.example.com已解散！")
        << QStringLiteral("www.example.com</a>已解散！");
}

// Pushed (the service part as the sending plug-in fills it) and roamed on
// the unread road: the summary is plain text, the content stays escaped.
void TestRenderedTexts::virtualTeamSummary()
{
    QFETCH(QString, body);
    QFETCH(QString, summary);
    QFETCH(QString, content);
    const ServiceBusinessData service = serviceOf(body);
    // Checks the reader's own result first. If this fails, the fault lies in the rendering and not
    // in one of the roads tested below.
    QVERIFY2(service.content.contains(content), qPrintable(service.content));
    PushedMessages::send(pushedService(QStringLiteral("p1"), 38, service));
    // Both roads run in one test and one session; the ids "p1" and "alice_svc1-1" keep their
    // copies and rows apart.
    deliverUnread(kServiceSession, {roamedService(kServiceSession, 1, body)});

    const MessageData pushed = handedOn(QStringLiteral("p1"));
    const MessageData roamed = handedOn(QStringLiteral("alice_svc1-1"));
    QCOMPARE(pushed.summary, summary);
    QCOMPARE(roamed.summary, summary);
    QCOMPARE(m_newest.size(), 1);
    // The single item is also the page's newest, so its 4681 copy has to carry the same plain
    // summary.
    QCOMPARE(m_newest.first().summary, summary);
    QVERIFY2(pushed.serviceBusiness.content.contains(content), qPrintable(pushed.serviceBusiness.content));
    QVERIFY2(roamed.serviceBusiness.content.contains(content), qPrintable(roamed.serviceBusiness.content));
    reopen();
    for (const QString &id : {QStringLiteral("p1"), QStringLiteral("alice_svc1-1")}) {
        const QString stored = storedText(QStringLiteral("true_content"), id);
        QVERIFY2(stored.contains(content), qPrintable(id + ": " + stored));
    }
}

void TestRenderedTexts::fileReceivedNotice_data()
{
    QTest::addColumn<bool>("roamed");       // history road, else pushed (XML road)
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("shownName"); // the name in the body and the stored text

    QTest::newRow("pushed") << false << "f.txt" << "f.txt";
    // The name holds all the characters that matter: both kinds of quotes and angle brackets. The
    // expected text shows the double quote as &quot; and the single one as &#39;.
    QTest::newRow("pushed, markup and quotes in the name")
        << false << "a\"<b>'.txt" << "a&quot;&lt;b&gt;&#39;.txt";
    QTest::newRow("roamed") << true << "f.txt" << "f.txt";
    QTest::newRow("roamed, markup and quotes in the name")
        << true << "a\"<b>'.txt" << "a&quot;&lt;b&gt;&#39;.txt";
}

// The notice's own double quotes stay quotes; only the inserted file name
// is escaped in the body and the stored text; the summary is plain.
void TestRenderedTexts::fileReceivedNotice()
{
    QFETCH(bool, roamed);
    QFETCH(QString, fileName);
    QFETCH(QString, shownName);
    const QString body = PushedMessages::xmlBody(
        QStringLiteral("fileReceive"),
        {{"filename", fileName}, {"timestamp", "t1"}, {"size", "1536"}, {"flag", "0"}, {"fileid", "f1"}});
    // Uses the program's own formatter, so the test does not fix how 1536 bytes are worded or
    // rounded.
    const QString size = QStringLiteral("(") + CommonFun::formatFileSize(1536) + QLatin1Char(')');
    QString msgId;
    QString lead;
    if (roamed) {
        deliverPage(kBobSession, kViewer, {roamedXml(4, body)});
        QCOMPARE(m_historyRows.size(), 1);
        msgId = m_historyRows.first().messageid;
        // The two roads open the notice with different texts; what follows, the quoted name and
        // the size, is built alike.
        lead = kHistoryFileReceived;
    } else {
        MessageData message = PushedMessages::text(QStringLiteral("p1"), kBob, kBobSession, 4);
        message.bodyKind = 0;
        message.body = body;
        PushedMessages::send(message);
        QCOMPARE(m_handedOn.size(), 1);
        msgId = QStringLiteral("p1");
        lead = QStringLiteral("otherGetYourFileSuccess:");
        // The same notice in two forms: the summary takes the file name as it is, the body takes
        // the escaped one. The quotes around the name are literal in both.
        QCOMPARE(m_handedOn.first().summary, lead + kQuote + fileName + kQuote + size);
        QCOMPARE(m_handedOn.first().body, lead + kQuote + shownName + kQuote + size);
    }
    const QString expected = lead + kQuote + shownName + kQuote + size;
    if (roamed)
        QCOMPARE(m_historyRows.first().true_content, expected);
    reopen();
    QCOMPARE(storedText(QStringLiteral("true_content"), msgId), expected);
    // Both roads have to store the notice under the same message type, whatever their opening
    // text.
    QCOMPARE(storedText(QStringLiteral("message_type"), msgId), QStringLiteral("21"));
}

void TestRenderedTexts::storedStatusConversions_data()
{
    QTest::addColumn<QString>("stored");    // extension3 of the row before
    QTest::addColumn<QString>("written");   // after the status reply with status 4

    // What the row should hold when the stored text gave a usable type: type and codes as read
    // before, and the reply's status 4.
    const auto business = [](int type, const QString &code, const QString &businessCode) {
        return json({{"srvType", type}, {"sc", code}, {"businessCode", businessCode}, {"status", 4}});
    };
    // What remains when no type could be read, or the type is 0: just the type and the code, with
    // neither businessCode nor status.
    const auto none = [](const QString &code) { return json({{"srvType", 0}, {"sc", code}}); };
    // A JSON true counts as the number 1, so the row is treated as a real business record; its old
    // status 1 gives way to 4.
    QTest::newRow("flag true as srvType") << "{\"srvType\":true,\"sc\":\"s1\",\"businessCode\":\"b1\",\"status\":1}"
                                          << business(1, "s1", "b1");
    QTest::newRow("flag false as srvType") << "{\"srvType\":false,\"sc\":\"s1\",\"businessCode\":\"b1\"}"
                                           << none("s1");
    // The fraction is cut off, not rounded: 2.7 becomes 2.
    QTest::newRow("real srvType cut") << "{\"srvType\":2.7,\"sc\":\"s1\",\"businessCode\":\"b1\"}"
                                      << business(2, "s1", "b1");
    QTest::newRow("numbers as texts") << "{\"srvType\":1,\"sc\":5,\"businessCode\":12}" << business(1, "5", "12");
    QTest::newRow("flag as text") << "{\"srvType\":1,\"sc\":true,\"businessCode\":false}"
                                  << business(1, "true", "false");
    QTest::newRow("integral srvType") << "{\"srvType\":3,\"sc\":\"s1\",\"businessCode\":\"b1\",\"status\":2}"
                                      << business(3, "s1", "b1");
    // A digit in quotes is not turned into a number. The type becomes 0, although the code "s1" is
    // still read.
    QTest::newRow("text srvType does not convert") << "{\"srvType\":\"1\",\"sc\":\"s1\"}" << none("s1");
    // 3000000000 does not fit a signed 32-bit int, so it is treated like a type that cannot be
    // read and is not wrapped to some other value.
    QTest::newRow("srvType out of range") << "{\"srvType\":3000000000,\"sc\":\"s1\"}" << none("s1");
    // One member of the wrong kind empties only itself; type, business code and the new status are
    // kept.
    QTest::newRow("array sc does not convert") << "{\"srvType\":1,\"sc\":[1],\"businessCode\":\"b1\"}"
                                               << business(1, "", "b1");
    QTest::newRow("object businessCode does not convert") << "{\"srvType\":1,\"sc\":\"s1\",\"businessCode\":{}}"
                                                          << business(1, "s1", "");
    QTest::newRow("no status yet") << QString() << none("");
}

// The status reply rewrites a stored service message's business status:
// the stored text is read with the JSON library's conversions.
void TestRenderedTexts::storedStatusConversions()
{
    QFETCH(QString, stored);
    QFETCH(QString, written);
    // Own address and service account form the conversation key; together with the sequence 7 it
    // finds the row in the calls below.
    const QString key = kMe + kService;
    const DBMessageSave row = MessageRecords::common(QStringLiteral("s7"), 38, 7, kMe, kService);
    QVERIFY(DBMessage::saveMessage(kMe, row));
    // Puts the old text straight into the column, so the test also covers forms that the program
    // itself might not write.
    DBMessage::updateMessageExtension3(key, 7, stored);
    ServerMessageData status = roamedService(kServiceSession, 7, QString());
    // The reply's own type is always 1, yet the table expects 2 or 3 where the stored text says
    // so: the type is taken from the row, and only the status comes from the reply.
    status.serviceBusiness.srvType = 1;
    status.serviceBusiness.status = 4;

    // The requester's name marks this page as a status reply, so it updates an existing row and is
    // not treated as new messages.
    deliverPage(kServiceSession, QStringLiteral("ServiceMsgStatus"), {status});

    QCOMPARE(m_receiver->eventsOf(4658).size(), 1);
    reopen();
    // Compared as objects, not as text, so the order of members and blanks do not matter.
    const QJsonObject after = QJsonDocument::fromJson(DBMessage::getMessageExtension3(key, 7).toUtf8()).object();
    QCOMPARE(after, QJsonDocument::fromJson(written.toUtf8()).object());
}

void TestRenderedTexts::unreadServiceItemKeepsFormatError_data()
{
    QTest::addColumn<bool>("linkCard");
    QTest::addColumn<bool>("newest");   // the unreadable item is the page's newest

    QTest::newRow("service message amid the page") << false << false;
    QTest::newRow("service message, newest") << false << true;
    QTest::newRow("link card amid the page") << true << false;
    QTest::newRow("link card, newest") << true << true;
}

// An item whose service body has a member of the wrong kind is stored and
// handed on with the format-error summary, as on the history road.
void TestRenderedTexts::unreadServiceItemKeepsFormatError()
{
    QFETCH(bool, linkCard);
    QFETCH(bool, newest);
    // The title is an array and the content an object where texts are expected. The JSON itself is
    // well-formed, so it is the kind of the members that makes the body unreadable.
    ServerMessageData broken = roamedService(kServiceSession, 2, QStringLiteral("{\"tp\":1,\"t\":[1],\"c\":{\"x\":1}}"));
    // The forward flag alone turns the same body from a service message (38) into a link card
    // (39).
    broken.fw = linkCard;
    QList<ServerMessageData> page{roamedService(kServiceSession, 1, json({{"tp", 1}, {"t", "first"}})), broken};
    // With a readable item after it, the broken one is no longer the newest, and 4681 has to carry
    // "last" in its place.
    if (!newest)
        page << roamedService(kServiceSession, 3, json({{"tp", 1}, {"t", "last"}}));
    deliverUnread(kServiceSession, page);

    const MessageData handed = handedOn(broken.mid);
    QCOMPARE(handed.type, linkCard ? 39 : 38);
    QCOMPARE(handed.summary, kMalformed);
    // The unreadable item must not affect its neighbours: the one before it keeps its own title as
    // summary.
    QCOMPARE(handedOn(QStringLiteral("alice_svc1-1")).summary, QStringLiteral("first"));
    QCOMPARE(m_newest.size(), 1);
    QCOMPARE(m_newest.first().summary, newest ? kMalformed : QStringLiteral("last"));
    reopen();
    QCOMPARE(storedText(QStringLiteral("message_type"), broken.mid), QString::number(linkCard ? 39 : 38));
}

namespace {

// Roads of a service card: pushed as a service message (38) or as a card
// posted into a chat (39); roamed with a JSON or an XML body, on the
// unread road (handed on) or on the history road (rows only).
constexpr int kPushedMessage = 0;
constexpr int kPushedLink = 1;
constexpr int kUnreadJson = 2;
constexpr int kUnreadXml = 3;
constexpr int kHistoryJson = 4;
constexpr int kHistoryXml = 5;

// What no part of a hostile card may keep once it is handed on or stored.
const QStringList &hostileLeftovers()
{
    // Titles are deliberately not searched for these words: they are plain text and keep "onerror"
    // literally. Searches ignore case, so "SECRET" also matches in small letters.
    static const QStringList words = {"onerror", "onclick", "<script", "y()", "x()", "javascript", "vbscript",
                                      "data:", "file:", "c|", "\\\\host", "//evil", "c:\\", "SECRET"};
    return words;
}

} // namespace

void TestRenderedTexts::cardArticles_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<bool>("hostile");
    // Each of the six roads runs once with the hostile and once with the legitimate card, which
    // makes twelve rows.
    const QList<QPair<const char *, int>> roads = {{"pushed 38", kPushedMessage}, {"pushed 39", kPushedLink},
                                                   {"unread JSON", kUnreadJson},  {"unread XML", kUnreadXml},
                                                   {"history JSON", kHistoryJson}, {"history XML", kHistoryXml}};
    for (const auto &road : roads) {
        QTest::addRow("%s: hostile articles", road.first) << road.second << true;
        QTest::addRow("%s: legitimate card", road.first) << road.second << false;
    }
}

// A type "2" card whose articles carry handlers, script and script or local
// addresses: the hand-over and the row carry the articles' content as the
// card's (sanitised, the plug-in's links in the text) and none of those
// addresses; count and order of the articles stay, titles are the card's
// kind of text. A legitimate card keeps its http(s) pictures and links, and
// its body is stored as it came.
void TestRenderedTexts::cardArticles()
{
    QFETCH(int, road);
    QFETCH(bool, hostile);
    CardTexts card;
    QList<CardTexts> articles;
    if (hostile) {
        // The addresses try different disguises: capitals with a tab inside the scheme, a
        // character reference in place of the tab, a drive written with "|", a network share, and
        // a link without a scheme. All of them have to end up empty.
        card = {"<img src=x onerror=x()>Card", "card <script>y()</script>", "javascript:x()", " JaVa\tScRiPt:x()",
                "data:text/html,<script>y()</script>", "file:///C:/x?ticket=SECRET"};
        articles = {{"<img src=x onerror=x()>One", "<img src=x onerror=x()>see http://example.com/a<script>y()</script>",
                     "C|/x/Emotion.png", "\\\\host\\share\\a", "//evil.example/x", "vbscript:x()"},
                    {},
                    {"Three", "<p onclick=\"x()\">three</p>", "data:image/png;base64,AAAA", "java&#x09;script:x()",
                     "file:///etc/passwd", "c:\\x"}};
    } else {
        // The counterpart: ordinary http and https addresses in every place, so a rule that simply
        // emptied all addresses would fail here.
        card = {"News", "today", "https://example.com/p.png", "http://example.com/a", "https://example.com/p",
                "https://example.com/m"};
        articles = {{"A", "<b>bold</b> see http://example.com/b", "http://example.com/1.png", "https://example.com/1",
                     "http://example.com/p1", "https://example.com/m1"},
                    {}};
    }
    const bool xml = road == kUnreadXml || road == kHistoryXml;
    const QString body = xml ? cardXml(card, articles) : cardJson(card, articles);
    QString msgId = QStringLiteral("p1");
    if (road == kPushedMessage || road == kPushedLink) {
        // The pushed message gets its service part from cardPart, with raw texts, and the body
        // separately below. The intake therefore has to treat the record and the body text each on
        // its own.
        MessageData message = pushedService(msgId, road == kPushedMessage ? 38 : 39, cardPart(card, articles));
        message.body = body;
        PushedMessages::send(message);
    } else {
        ServerMessageData item = roamedService(kServiceSession, 1, body);
        // Kind 5 announces a JSON body and 0 an XML one, so the kind has to change together with
        // the body built above.
        item.subtp = xml ? 0 : 5;
        msgId = item.mid;
        if (road == kUnreadJson || road == kUnreadXml) {
            deliverUnread(kServiceSession, {item});
        } else {
            deliverPage(kServiceSession, kViewer, {item});
            QCOMPARE(m_historyRows.size(), 1);
        }
    }

    // The HTML of the card that reaches the view, and the bodies kept.
    QStringList shown;
    QStringList bodies;
    // History pages only fill rows, so there is no handed-on record to inspect; the HTML and body
    // of the 4531 row are checked in its place.
    const bool handedOver = road != kHistoryJson && road != kHistoryXml;
    if (handedOver) {
        const MessageData handed = handedOn(msgId);
        const ServiceBusinessData &service = handed.serviceBusiness;
        // Titles are text as the card's own title is.
        QCOMPARE(service.title, card.title);
        QCOMPARE(service.items.size(), articles.size());
        // The size was compared just before, so at(i) stays in range. Comparing title by title
        // shows that the articles kept their order and that the empty one was not dropped.
        for (int i = 0; i < articles.size(); ++i)
            QCOMPARE(service.items.at(i).title, articles.at(i).title);
        if (hostile) {
            for (const QString &address : addressesOf(service))
                QVERIFY2(address.isEmpty(), qPrintable(address));
            QVERIFY2(service.items.at(0).content.contains(QStringLiteral("href='web://urllink//http://example.com/a'")),
                     qPrintable(service.items.at(0).content));
            QVERIFY(service.items.at(1).content.isEmpty());
            QVERIFY2(service.items.at(2).content.contains(QStringLiteral("three")),
                     qPrintable(service.items.at(2).content));
        } else {
            // Compared with the untouched part, so each address has to return character for
            // character and in its own field.
            QCOMPARE(addressesOf(service), addressesOf(cardPart(card, articles)));
            QVERIFY(service.items.at(0).content.contains(QStringLiteral("<b>bold</b>")));
            QVERIFY(service.items.at(0).content.contains(QStringLiteral("href='web://urllink//http://example.com/b'")));
        }
        shown << service.content;
        for (const ServiceItemData &item : service.items)
            shown << item.content;
        bodies << handed.body;
    } else {
        shown << m_historyRows.first().true_content;
        bodies << m_historyRows.first().content;
    }
    reopen();
    // Read after reopen(), so the checks below cover the body in the file together with the one
    // handed on or listed.
    const QString storedBody = storedText(QStringLiteral("content"), msgId);
    shown << storedText(QStringLiteral("true_content"), msgId);
    bodies << storedBody;
    // A card with nothing to remove must not be rewritten at all: its body has to equal the sent
    // text exactly, and the checks for leftovers do not apply.
    if (!hostile) {
        for (const QString &kept : bodies)
            QCOMPARE(kept, body);
        return;
    }
    // A body keeps the articles' content sanitised and none of the
    // addresses; read again it is the same card with its articles.
    for (const QString &kept : bodies) {
        // The kept body is read with the program's own reader for its format. This shows that
        // removing the addresses left a document that still parses and still has the same
        // articles.
        ServiceBusinessData reread;
        if (xml)
            ServiceBodyReader::parseServiceXml(reread, kept);
        else
            ServiceBodyReader::parseServiceJson(reread, kept);
        QCOMPARE(reread.title, card.title);
        QCOMPARE(reread.items.size(), articles.size());
        QCOMPARE(reread.items.at(0).title, articles.at(0).title);
        for (const QString &address : addressesOf(reread))
            QVERIFY2(address.isEmpty(), qPrintable(address));
        shown << reread.content;
        for (const ServiceItemData &item : reread.items)
            shown << item.content;
        // A shorter list than hostileLeftovers: a body also contains the titles, which keep
        // "onerror" and "x()" as text, so these two words cannot be forbidden here. The rendered
        // contents in shown are searched for the full list.
        for (const char *word : {"javascript", "vbscript", "data:", "file:", "c|", "\\\\host", "//evil", "c:\\",
                                 "SECRET", "<script", "onclick", "y()"})
            QVERIFY2(!kept.contains(QLatin1String(word), Qt::CaseInsensitive), qPrintable(word + (" in " + kept)));
    }
    for (const QString &html : shown) {
        for (const QString &word : hostileLeftovers())
            QVERIFY2(!html.contains(word, Qt::CaseInsensitive), qPrintable(word + " in " + html));
    }
}

void TestRenderedTexts::virtualTeamLinkKept_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("20 application") << 20;
    QTest::newRow("24 invitation") << 24;
}

// The virtual team's id and company code that a notice puts into hlink are
// no address: kept on the pushed and the roamed road.
void TestRenderedTexts::virtualTeamLinkKept()
{
    QFETCH(int, type);
    // Carries the company code under both ccc and cc, so one body serves the two notice types,
    // whichever member each of them reads.
    const QString body = json({{"tp", type}, {"cr", "Li"}, {"vtn", "V"}, {"vti", "vt1"}, {"ccc", "C2"}, {"cc", "C2"}});
    PushedMessages::send(pushedService(QStringLiteral("p1"), 38, serviceOf(body)));
    deliverUnread(kServiceSession, {roamedService(kServiceSession, 1, body)});

    // Team id and company code joined by "^". It has no http or https scheme, so an address rule
    // applied to this hlink would empty it.
    const QString link = QStringLiteral("vt1^C2");
    QCOMPARE(handedOn(QStringLiteral("p1")).serviceBusiness.hlink, link);
    QCOMPARE(handedOn(QStringLiteral("alice_svc1-1")).serviceBusiness.hlink, link);
    // On the unread road vti holds the same joined text, not just the bare "vt1" of the body.
    QCOMPARE(handedOn(QStringLiteral("alice_svc1-1")).serviceBusiness.vti, link);
}

namespace {

// Roads of a peer's address: a card's picture and link and its article's
// link, pushed (38) or on the unread road (JSON); a service account's
// business card photo, pushed or on the unread road (XML).
constexpr int kAddressPushedCard = 0;
constexpr int kAddressUnreadCard = 1;
constexpr int kAddressPushedVcard = 2;
constexpr int kAddressUnreadVcard = 3;
constexpr int kAddressPushedLink = 4;
constexpr int kAddressUnreadLink = 5;

QString businessCard(const QString &photo)
{
    return PushedMessages::xmlBody(QStringLiteral("VCardService"),
                                   {{"srvCode", "svc9"}, {"title", "News"}, {"photo", photo}});
}

// XML 1.0 holds no control character but tab and line breaks.
bool fitsXml(const QString &text)
{
    // Tells whether a text can stand in an XML body at all. An empty text passes.
    return std::none_of(text.cbegin(), text.cend(), [](QChar ch) {
        return ch.unicode() < 0x20 && ch != QLatin1Char('\t') && ch != QLatin1Char('\n') && ch != QLatin1Char('\r');
    });
}

} // namespace

void TestRenderedTexts::addressRuleOnEveryRoad_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("kept");
    const QList<QPair<const char *, int>> roads = {{"pushed card", kAddressPushedCard},
                                                   {"unread card", kAddressUnreadCard},
                                                   {"pushed business card", kAddressPushedVcard},
                                                   {"unread business card", kAddressUnreadVcard},
                                                   {"pushed link", kAddressPushedLink},
                                                   {"unread link", kAddressUnreadLink}};
    for (const auto &road : roads) {
        for (const PeerAddress &form : PeerAddresses::all()) {
            QString value = form.value;
            // The forms name their host as ORIGIN; it is replaced before the test, so the value
            // sent and the value expected are the same text.
            value.replace(QLatin1String("ORIGIN"), QLatin1String("evil.example.invalid"));
            // On the business card roads the address travels inside XML. A control character would
            // spoil the whole document, and the row would then test the parser and not the address
            // rule, so such forms are left out there.
            if ((road.second == kAddressPushedVcard || road.second == kAddressUnreadVcard) && !fitsXml(value))
                continue;
            QTest::addRow("%s: %s", road.first, form.name) << road.second << value << form.kept;
        }
    }
}

// The one address rule on every copy that reaches the view: the card's
// picture and link and its article's link in the hand-over (4248), the
// newest item of the unread page (4681) and the body the row keeps; the
// business card's photo in both hand-overs and its stored column; a link
// message's picture and address in its record and its kept body.
void TestRenderedTexts::addressRuleOnEveryRoad()
{
    QFETCH(int, road);
    QFETCH(QString, address);
    QFETCH(bool, kept);
    // There is no middle way: an address is either kept exactly as it came or emptied. A shortened
    // or repaired address fails.
    const QString expected = kept ? address : QString();
    QString msgId = QStringLiteral("p1");
    const bool unread = road == kAddressUnreadCard || road == kAddressUnreadVcard || road == kAddressUnreadLink;
    if (road == kAddressPushedLink || road == kAddressUnreadLink) {
        // The same address serves as picture and as link, so one row checks the rule for both
        // uses.
        const QString body = json({{"t", "T"}, {"img", address}, {"hlk", address}});
        MessageData pushed = PushedMessages::text(msgId, kBob, kBobSession, 1);
        pushed.bodyKind = 37;
        pushed.body = body;
        ServerMessageData item = PushedMessages::pageText(QStringLiteral("u1"), kBobSession, 1, body);
        // The item's kind has to match the pushed message's bodyKind 37; both roads then lead to
        // message type 50.
        item.subtp = 37;
        // The loop sees one copy on the pushed road and two on the unread road, so the newest-item
        // copy is held to the same rule without a check of its own.
        for (const MessageData &copy : deliverToView(unread, kBobSession, item, pushed, msgId)) {
            QCOMPARE(copy.type, 50);
            QCOMPARE(copy.link.image, expected);
            QCOMPARE(copy.link.link, expected);
            QCOMPARE(copy.body, copy.content);
            // The address is looked up inside the body as well: a record with an emptied picture
            // would be of little use if the body next to it still named the old one.
            QCOMPARE(QJsonDocument::fromJson(copy.body.toUtf8()).object().value("img").toString(), expected);
        }
        reopen();
        const QJsonObject stored = QJsonDocument::fromJson(storedText("content", msgId).toUtf8()).object();
        QCOMPARE(stored.value("img").toString(), expected);
        QCOMPARE(stored.value("hlk").toString(), expected);
        return;
    }
    if (road == kAddressPushedCard || road == kAddressUnreadCard) {
        // The address sits in three places: the card's picture, the card's link and the article's
        // plink. The remaining address fields are empty.
        const CardTexts card{"News", "today", address, address, QString(), QString()};
        const QList<CardTexts> articles{{"A", "a", QString(), QString(), address, QString()}};
        const QString body = cardJson(card, articles);
        MessageData pushed = pushedService(msgId, 38, cardPart(card, articles));
        pushed.body = body;
        const QList<MessageData> copies =
            deliverToView(unread, kServiceSession, roamedService(kServiceSession, 1, body), pushed, msgId);
        for (const MessageData &copy : copies) {
            QCOMPARE(copy.msgId, msgId);
            QCOMPARE(copy.serviceBusiness.img, expected);
            QCOMPARE(copy.serviceBusiness.hlink, expected);
            // value(0) and not at(0): if the article were lost this would give a default item and
            // an empty plink, which fails whenever the address should have been kept.
            QCOMPARE(copy.serviceBusiness.items.value(0).plink, expected);
        }
        reopen();
        // The body as the view reads it.
        const QJsonObject stored = QJsonDocument::fromJson(storedText("content", msgId).toUtf8()).object();
        QCOMPARE(stored.value("img").toString(), expected);
        QCOMPARE(stored.value("hlk").toString(), expected);
        // Goes down to the article inside the stored JSON, so an address removed from the record
        // but left in the nested body text is found.
        QCOMPARE(stored.value("items").toArray().at(0).toObject().value("plk").toString(), expected);
        return;
    }
    const QString body = businessCard(address);
    MessageData pushed = PushedMessages::text(msgId, kBob, kBobSession, 1);
    pushed.bodyKind = 0;
    pushed.body = body;
    const QList<MessageData> copies = deliverToView(unread, kBobSession, roamedXml(1, body), pushed, msgId);
    for (const MessageData &copy : copies) {
        // The type shows that the body was recognised as a business card, and cardJid comes from
        // its srvCode; without these checks an unread body could pass as an emptied photo.
        QCOMPARE(copy.type, 40);
        QCOMPARE(copy.cardJid, QStringLiteral("svc9"));
        QCOMPARE(copy.cardAvatar, expected);
    }
    reopen();
    // The photo has a column of its own in the row, apart from the body.
    QCOMPARE(storedText("extension1", msgId), expected);
}

// A roamed card forwarded into a room, the newest item of its unread page:
// the copy the view gets with 4681 carries the mentions as escaped as the
// 4248 copy does.
void TestRenderedTexts::roamedMentionsEscaped()
{
    ServerMessageData item = roamedService(QStringLiteral("room1"), 1, json({{"tp", 1}, {"t", "T"}}));
    item.tp = QStringLiteral("2");
    // The forward flag makes the service body a card (39), and envelope type "2" with the room's
    // session id places it in a room.
    item.fw = true;
    item.ctr = QStringLiteral("bob");
    item.ctrNn = QStringLiteral("Bob");
    // Markup, the token for everybody and a plain mention in one text: the first has to be
    // escaped, while the second has to become a link.
    item.serviceBusiness.atText = QStringLiteral("<img src=x onerror=pwn()>{{@all|all}}@Bob");
    const QString room = QStringLiteral("room1@c.im.example.invalid");
    // The room has to be known before the page arrives, so it is added ahead of deliverUnread.
    m_rooms.addRoom(room, RoomTestSetup::liveRoom(room), true);
    deliverUnread(QStringLiteral("room1"), {item});

    const MessageData handed = handedOn(item.mid);
    QCOMPARE(handed.type, 39);
    QCOMPARE(m_newest.size(), 1);
    const MessageData newest = m_newest.first();
    QCOMPARE(newest.type, 39);
    // The two copies reach the view by different events, so equality here and the checks in the
    // loop cover both.
    QCOMPARE(newest.serviceBusiness.atText, handed.serviceBusiness.atText);
    for (const MessageData &copy : {handed, newest}) {
        const QString mentions = copy.serviceBusiness.atText;
        QVERIFY2(!mentions.contains(QStringLiteral("<img")), qPrintable(mentions));
        // The handler's name may remain as readable text; what counts is that the angle brackets
        // are entities and no tag is formed.
        QVERIFY2(mentions.contains(QStringLiteral("&lt;img src=x onerror=pwn()&gt;")), qPrintable(mentions));
        QVERIFY2(mentions.contains(QStringLiteral("metion://urllink//all")), qPrintable(mentions));
        // The token for everybody counts as a mention of the user, although the own name does not
        // occur in the text.
        QVERIFY(copy.mentionsMe);
    }
}

void TestRenderedTexts::strictBodiesOnEveryRoad_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("card");   // kept byte for byte, else service text
    const QString pwn = QStringLiteral("<img src=x onerror=pwn()>");
    // Contains non-Latin text and a fractional member n that no reader here asks for. If the body
    // were parsed and written out anew, such details would be the first to differ from the
    // original bytes.
    const QString legitimate =
        QString::fromUtf8(R"J({"tp":2,"t":"周报","c":"<b>本周</b>","n":2.7,"img":"https://example.com/p.png"})J");
    const QList<QPair<const char *, QString>> bodies = {
        {"legitimate JSON card", legitimate},
        {"legitimate XML card", QString::fromUtf8("<service><type>1</type><title>周报</title><content>x</content></service>")},
        {"text after JSON", QStringLiteral(R"J({"tp":1,"c":"hi"})J") + pwn},
        {"comment after JSON", QStringLiteral(R"J({"tp":1,"c":"hi"} // )J") + pwn},
        {"byte-order mark", QChar(0xFEFF) + QStringLiteral(R"J({"tp":1,"c":"\u003cimg src=x onerror=pwn()>"})J")},
        {"HTML after XML", QStringLiteral("<service><type>1</type><content>hi</content></service>") + pwn},
        {"raw HTML", pwn + QStringLiteral("<script>pwn()</script>hi")},
    };
    // Every body runs on every road listed, also where the format does not match, such as JSON on
    // a road that announces XML. The outcome must not depend on the announced kind being right.
    for (const int road : {kPushedMessage, kUnreadJson, kUnreadXml, kHistoryJson, kHistoryXml}) {
        // The expected result hangs on the row's name: a name that begins with "l" (legitimate)
        // means a kept card. A new row has to be named accordingly.
        for (const auto &body : bodies)
            QTest::addRow("road %d: %s", road, body.first) << road << body.second << (body.first[0] == 'l');
    }
}

// Every body a service message keeps (the row's content, the bodies of 4248,
// 4681 and the rows of 4531) is a card kept byte for byte, or service text
// that a view shows safely however it reads it.
void TestRenderedTexts::strictBodiesOnEveryRoad()
{
    QFETCH(int, road);
    QFETCH(QString, body);
    QFETCH(bool, card);
    QString msgId = QStringLiteral("p1");
    QStringList kept;
    if (road == kPushedMessage) {
        ServiceBusinessData service;
        // Fills the part from the raw text whatever its format, since the rows mix JSON, XML and
        // plain HTML.
        ServiceBodyReader::parseServiceBody(service, body);
        MessageData message = pushedService(msgId, 38, service);
        message.body = body;
        PushedMessages::send(message);
    } else {
        ServerMessageData item = roamedService(kServiceSession, 1, body);
        item.subtp = road == kUnreadXml || road == kHistoryXml ? 0 : 5;
        msgId = item.mid;
        if (road == kUnreadJson || road == kUnreadXml) {
            deliverUnread(kServiceSession, {item});
            QCOMPARE(m_newest.size(), 1);
            kept << m_newest.first().body;
        } else {
            deliverPage(kServiceSession, kViewer, {item});
            QCOMPARE(m_historyRows.size(), 1);
            kept << m_historyRows.first().content;
        }
    }
    // The history road hands nothing on. A pushed message therefore contributes two texts to kept,
    // an unread item three and a history item two, each counting the stored row.
    if (road != kHistoryJson && road != kHistoryXml)
        kept << handedOn(msgId).body;
    reopen();
    kept << storedText("content", msgId);
    for (const QString &text : kept) {
        if (card) {
            QCOMPARE(text, body);
            continue;
        }
        QJsonParseError error;
        QJsonDocument::fromJson(text.toUtf8(), &error);
        QVERIFY2(error.error != QJsonParseError::NoError, qPrintable(text));
        // The second reading: taken as HTML, the text must not contain the picture or script tag
        // in raw form.
        QVERIFY2(!text.contains(QStringLiteral("<img src=x")) && !text.contains(QStringLiteral("<script")),
                 qPrintable(text));
    }
}

// Creates an application object that fits the Qt modules in use, including a GUI one where Qt Gui
// is linked, unlike the guiless variant, which gives a QCoreApplication.
QTEST_MAIN(TestRenderedTexts)
#include "tst_renderedtexts.moc"
