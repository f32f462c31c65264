// Pushed messages through the endpoint with their rows stored by the
// message-save worker: a message is handed over only once its row is
// committed, and a conversation's hand-overs keep their order.
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/ChatDataMgr.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "tests/support/PeerIds.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/SaveWorker.h"
#include "tests/support/TestStore.h"

#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

const QString kMe = QStringLiteral("alice@im.example.invalid");
const QString kObserver = QStringLiteral("observer");
constexpr int kWaitMs = 10000;

QString peer(int number)
{
    return QStringLiteral("peer%1@im.example.invalid").arg(number);
}

MessageData text(const QString &id, int conversation)
{
    return PushedMessages::text(id, peer(conversation), QStringLiteral("alice_peer%1").arg(conversation), 7);
}

// The endpoint handles the pushed events posted so far; the worker's
// reports are not handled by this.
void deliverPushed()
{
    QCoreApplication::sendPostedEvents(ParlixMessageProcess::instance());
}

} // namespace

class TestIntakeHandOvers : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void handedOverOnlyOnceCommitted();
    void heldBehindItsConversationOnly();
    void eventThreadReadsSeeQueuedRows();

private:
    int visibleRows(const QString &msgId) const;
    QStringList handedOnIds() const;
    QStringList receiversOf4248() const;

    std::unique_ptr<TestStore> m_store;
    std::unique_ptr<SessionManager> m_sessions;
    std::unique_ptr<RecordingReceiver> m_receiver;
    QSqlDatabase m_observer;
    QList<MessageData> m_handedOn;
    QStringList m_missingAtHandOver;
};

void TestIntakeHandOvers::init()
{
    m_store = std::make_unique<TestStore>();
    QVERIFY(m_store->open());
    m_sessions = std::make_unique<SessionManager>();
    m_store->context().data()->setSessionManager(m_sessions.get());
    ChatDataMgr::setInstance(nullptr);
    m_observer = m_store->openOtherConnection(kObserver);
    QVERIFY(m_observer.isOpen());
    m_handedOn.clear();
    m_missingAtHandOver.clear();
    m_receiver = std::make_unique<RecordingReceiver>();
    m_receiver->install();
    m_receiver->layouts.insert(4248, QStringLiteral("&MessageData"));
    m_receiver->answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    m_receiver->answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    const auto collect = PushedMessages::collectInto(m_handedOn);
    m_receiver->answers.insert(4248, [this, collect](BaseEvent &event) {
        collect(event);
        const MessageData &message = m_handedOn.last();
        // Another connection sees the row as the message is handed over.
        if (!message.isAgentSession && message.type != DisplayType::kForB488 && visibleRows(message.msgId) != 1)
            m_missingAtHandOver << message.msgId;
    });
}

void TestIntakeHandOvers::cleanup()
{
    SaveWorker::settle();
    m_receiver.reset();
    TestStore::closeConnection(m_observer);
    m_store->context().data()->setSessionManager(nullptr);
    m_sessions.reset();
    m_store.reset();
}

int TestIntakeHandOvers::visibleRows(const QString &msgId) const
{
    return TestStore::scalar(m_observer, QStringLiteral("SELECT COUNT(*) FROM msgrecord WHERE messageid = ?"), {msgId})
        .toInt();
}

QStringList TestIntakeHandOvers::handedOnIds() const
{
    QStringList ids;
    for (const MessageData &message : m_handedOn)
        ids << message.msgId;
    return ids;
}

QStringList TestIntakeHandOvers::receiversOf4248() const
{
    QStringList ids;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4248)
            ids << event.receiverId;
    }
    return ids;
}

void TestIntakeHandOvers::handedOverOnlyOnceCommitted()
{
    QStringList pushed;
    for (int i = 0; i < 60; ++i) {
        pushed << QStringLiteral("m%1").arg(i);
        PushedMessages::post(text(pushed.last(), i % 3));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOn.size(), pushed.size(), kWaitMs);
    QVERIFY2(m_missingAtHandOver.isEmpty(), qPrintable(m_missingAtHandOver.join(',')));
    // One conversation at a time they come in push order; here all of them do.
    QCOMPARE(handedOnIds(), pushed);
    QCOMPARE(receiversOf4248(), QVector<QString>(pushed.size(), kFE98).toList());
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT COUNT(*) FROM msgrecord")).toInt(),
             pushed.size());
}

void TestIntakeHandOvers::heldBehindItsConversationOnly()
{
    // Another part of the host writes: the worker's commit waits for it.
    QVERIFY(TestStore::exec(m_observer, QStringLiteral("BEGIN IMMEDIATE")));
    const MessageData first = text("a1", 1);
    MessageData notStored = text("a2", 1); // type 53: handed to its own receiver, never stored
    notStored.type = DisplayType::kForB488;
    MessageData agent = text("b1", 2);
    agent.isAgentSession = true; // the agent store: written at once
    PushedMessages::post(first);
    PushedMessages::post(notStored);
    PushedMessages::post(first); // delivered twice
    PushedMessages::post(agent);
    deliverPushed();
    QCoreApplication::processEvents();
    // Only the other conversation has gone out; a1 is not committed yet and
    // holds up what followed it in its conversation.
    QCOMPARE(handedOnIds(), QStringList{"b1"});
    QCOMPARE(visibleRows("a1"), 0);

    QVERIFY(TestStore::exec(m_observer, QStringLiteral("COMMIT")));
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOn.size(), 4, kWaitMs);
    QCOMPARE(handedOnIds(), (QStringList{"b1", "a1", "a2", "a1"}));
    QVERIFY2(m_missingAtHandOver.isEmpty(), qPrintable(m_missingAtHandOver.join(',')));
    QCOMPARE(receiversOf4248(), (QStringList{k8F0D, kFE98, kB488, kFE98}));
    m_store->close();
    QVERIFY(m_store->open());
    QCOMPARE(visibleRows("a1"), 1);
    QCOMPARE(visibleRows("a2"), 0);
}

void TestIntakeHandOvers::eventThreadReadsSeeQueuedRows()
{
    for (int i = 0; i < 20; ++i)
        PushedMessages::post(text(QStringLiteral("r%1").arg(i), 4));
    deliverPushed();
    // The rows may still be with the worker: a read of the event thread's
    // store waits for them.
    const QVector<DBMessageSave> rows = DBMessage::getSessionMessages(kMe, peer(4));
    QCOMPARE(rows.size(), 20);
    QTRY_COMPARE_WITH_TIMEOUT(m_handedOn.size(), 20, kWaitMs);
}

QTEST_MAIN(TestIntakeHandOvers)
#include "tst_intakehandovers.moc"
