#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "store/DBMessage.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestStore.h"

#include <QtTest>

#include <memory>

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kBob = QStringLiteral("bob@im.example.invalid");

} // namespace

// Without a conversation view to answer the summary query (4257), as in the
// demo host, every kind's summary is still plain text on one line: XML
// texts and service messages as much as the JSON kinds.
class TestUnansweredSummaries : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void summaries_data();
    void summaries();

private:
    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    QList<MessageData> m_handedOn;
};

void TestUnansweredSummaries::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    ChatDataMgr::setInstance(nullptr);
    m_handedOn.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4248, PushedMessages::collectInto(m_handedOn));
}

void TestUnansweredSummaries::cleanup()
{
    m_receiver.reset();
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

void TestUnansweredSummaries::summaries_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("mobile");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("serviceTitle");
    QTest::addColumn<QString>("serviceContent");
    QTest::addColumn<QString>("summary");

    QTest::newRow("desktop text")
        << 0 << false << QStringLiteral("<p><span style=\"color:#ff0000\">desktop <b>bold</b></span></p><p>next</p>")
        << QString() << QString() << QStringLiteral("desktop bold next");
    QTest::newRow("mobile text with markup typed")
        << 0 << true << QStringLiteral("mobile <b>text</b> & more") << QString() << QString()
        << QStringLiteral("mobile <b>text</b> & more");
    QTest::newRow("service message content")
        << DisplayType::kServiceMessage << false << QStringLiteral("{}") << QString()
        << QStringLiteral("<p>Service <b>content</b></p>") << QStringLiteral("Service content");
    QTest::newRow("service message title wins")
        << DisplayType::kServiceMessage << false << QStringLiteral("{}") << QStringLiteral("Title")
        << QStringLiteral("<p>ignored</p>") << QStringLiteral("Title");
    QTest::newRow("service link card content")
        << DisplayType::kServiceLinkCard << false << QStringLiteral("{}") << QString()
        << QStringLiteral("<p>Card &amp; <i>text</i></p>") << QStringLiteral("Card & text");
}

void TestUnansweredSummaries::summaries()
{
    QFETCH(int, type);
    QFETCH(bool, mobile);
    QFETCH(QString, body);
    QFETCH(QString, serviceTitle);
    QFETCH(QString, serviceContent);
    MessageData message;
    message.msgId = QStringLiteral("m-summary");
    message.chatKind = ChatKind::kSingle;
    message.bodyKind = BodyKind::kXml;
    message.type = type;
    message.mobile = mobile;
    message.body = body;
    message.fromJid = kBob;
    message.toJid = kMe;
    message.peerJid = kBob;
    message.senderNickName = QStringLiteral("Bob");
    message.sessionId = QStringLiteral("alice_bob");
    message.sequenceId = QStringLiteral("3");
    message.time = QStringLiteral("2024-05-06 07:08:09");
    message.ztime = QStringLiteral("2024-05-06 07:08:09.123");
    message.serviceBusiness.title = serviceTitle;
    message.serviceBusiness.content = serviceContent;
    PushedMessages::send(message);

    QCOMPARE(m_handedOn.size(), 1);
    QTEST(m_handedOn.first().summary, "summary");
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(DBMessage::getSessionMessages(kMe, kBob).size(), 1);
}

QTEST_GUILESS_MAIN(TestUnansweredSummaries)
#include "tst_unansweredsummaries.moc"
