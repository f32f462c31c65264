/*
 * Exercises the process-wide ParlixMessageProcess in both directions. BaseEvents that Qt delivers
 * to it go to an exchangeable dispatcher, subject to a check of the receiver id; events given to
 * its own sendEvent go on to the registered receiver. The async flag decides ownership there: an
 * async event is posted and destroyed for the caller, any other is handled before the call returns
 * and stays the caller's to delete. Receiver and dispatcher outlive a single test, so changes to
 * them must be undone.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/plugin/IncomingEventTable.h"

#include <QCoreApplication>
#include <QPointer>
#include <QtTest>

namespace {

const QString kOwnId = QStringLiteral("{2172813C-E314-727B-CD3B-E3A469DA945C}");

// Remembers what reached it, and whether the events still lived afterwards.
class Receiver : public QObject
{
public:
    QList<int> msgIds;
    QList<bool> async;
    // Stays null unless a test sets it, and a null answer leaves the payload of the event as it
    // came.
    QByteArray answer;

protected:
    void customEvent(QEvent *event) override
    {
        auto *baseEvent = dynamic_cast<BaseEvent *>(event);
        if (!baseEvent)
            return;
        msgIds << baseEvent->getMsgId();
        async << baseEvent->isAsync();
        if (!answer.isNull())
            baseEvent->setPayload(answer);
    }
};

// An event that tells when it is destroyed.
class TrackedEvent : public BaseEvent
{
public:
    TrackedEvent(int msgId, bool async, bool *destroyed)
        : BaseEvent(msgId, QByteArray("payload"), QStringLiteral("{00000000-0000-0000-0000-000000000001}"),
                    kOwnId, QList<qint64>(), true, async)
        , m_destroyed(destroyed)
    {
    }
    // Writes through the pointer, so the caller's flag has to outlive the event.
    ~TrackedEvent() override { *m_destroyed = true; }

private:
    bool *m_destroyed;
};

} // namespace

class TestMessageProcess : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function and data row, even when a failed check has
    // returned early, so the next one starts without a receiver.
    void cleanup() { ParlixMessageProcess::instance()->setReceiver(nullptr); }
    void singleton();
    void acceptance_data();
    void acceptance();
    void ignoredEventKeepsPayload();
    void otherEventTypesIgnored();
    void postedEventDeliveredThenDestroyed();
    void sentEventStaysWithSender();
    void postedWithoutReceiverIsDestroyed();
    void sentWithoutReceiverReturnsUnanswered();
    void receiverGoneIsNoReceiver();
};

void TestMessageProcess::singleton()
{
    QCOMPARE(ParlixMessageProcess::instance(), ParlixMessageProcess::instance());
    QCOMPARE(ParlixMessageProcess::instance()->metaObject()->className(), "ParlixMessageProcess");
    QCOMPARE(ParlixMessageProcess::instance()->objectHook(this), nullptr);
}

void TestMessageProcess::acceptance_data()
{
    QTest::addColumn<QString>("receiverId");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("own id") << kOwnId << true;
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("empty text") << QStringLiteral("") << true;
    // Ids must match exactly: this one differs from the own id only in letter case, the last row
    // only by a trailing blank.
    QTest::newRow("own id lower case") << kOwnId.toLower() << false;
    QTest::newRow("other plug-in") << QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}") << false;
    QTest::newRow("own id with blank") << kOwnId + QLatin1Char(' ') << false;
}

void TestMessageProcess::acceptance()
{
    QFETCH(QString, receiverId);
    QFETCH(bool, accepted);
    QCOMPARE(ParlixMessageProcess::acceptsReceiver(receiverId), accepted);
}

void TestMessageProcess::ignoredEventKeepsPayload()
{
    // Carries an id that the acceptance rule rejects. It can sit on the stack because
    // QCoreApplication::sendEvent() delivers at once and takes no ownership.
    BaseEvent event(4248, QByteArray("untouched"), QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}"),
                    QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    QCOMPARE(event.getPayload(), QByteArray("untouched"));
    QVERIFY(event.payloadUnanswered());
    QVERIFY(event.getOwnedObjects().isEmpty());
}

namespace {
int g_dispatched = 0;
bool countDispatch(BaseEvent &)
{
    ++g_dispatched;
    return true;
}
} // namespace

void TestMessageProcess::otherEventTypesIgnored()
{
    g_dispatched = 0;
    ParlixMessageProcess::setDispatcher(&countDispatch);
    // 1000 is QEvent::User, where custom types begin, so both plain events look like custom ones
    // and still must not be dispatched.
    QEvent plain(static_cast<QEvent::Type>(1000));
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &plain); // not a BaseEvent
    QEvent other(static_cast<QEvent::Type>(1001));
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &other);
    const int ignored = g_dispatched;
    BaseEvent event(4999, QByteArray(), QString(), QString(), QList<qint64>(), true, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    // Put back before the checks: a failing QCOMPARE returns from the function at once, cleanup()
    // resets only the receiver, and later tests would be left with the counting dispatcher.
    ParlixMessageProcess::setDispatcher(&IncomingEventTable::dispatch);
    QCOMPARE(ignored, 0);
    QCOMPARE(g_dispatched, 1); // the same endpoint dispatches a BaseEvent
}

void TestMessageProcess::postedEventDeliveredThenDestroyed()
{
    Receiver receiver;
    ParlixMessageProcess::instance()->setReceiver(&receiver);
    bool destroyed = false;
    ParlixMessageProcess::instance()->sendEvent(new TrackedEvent(4300, true, &destroyed));
    QVERIFY(receiver.msgIds.isEmpty()); // delivered later by the event loop
    QVERIFY(!destroyed);
    // Runs the event loop until the id arrives or 5000 ms pass. Qt deletes a posted event right
    // after its delivery, so the flag can be checked without further waiting.
    QTRY_COMPARE_WITH_TIMEOUT(receiver.msgIds, QList<int>{4300}, 5000);
    QVERIFY(destroyed);
    QCOMPARE(receiver.async, QList<bool>{true});
}

void TestMessageProcess::sentEventStaysWithSender()
{
    Receiver receiver;
    receiver.answer = QByteArray("answer");
    ParlixMessageProcess::instance()->setReceiver(&receiver);
    bool destroyed = false;
    auto *event = new TrackedEvent(4161, false, &destroyed);
    ParlixMessageProcess::instance()->sendEvent(event);
    QCOMPARE(receiver.msgIds, QList<int>{4161});
    QVERIFY(!destroyed);
    QCOMPARE(event->getPayload(), QByteArray("answer"));
    QVERIFY(!event->payloadUnanswered());
    delete event;
    QVERIFY(destroyed);
}

void TestMessageProcess::postedWithoutReceiverIsDestroyed()
{
    bool destroyed = false;
    // With nobody to post to, the endpoint must destroy the event itself; no event loop runs here
    // that could do it later.
    ParlixMessageProcess::instance()->sendEvent(new TrackedEvent(4300, true, &destroyed));
    QVERIFY(destroyed);
}

void TestMessageProcess::sentWithoutReceiverReturnsUnanswered()
{
    bool destroyed = false;
    auto *event = new TrackedEvent(4161, false, &destroyed);
    ParlixMessageProcess::instance()->sendEvent(event);
    QVERIFY(!destroyed);
    QVERIFY(event->payloadUnanswered());
    QCOMPARE(event->getPayload(), QByteArray("payload"));
    delete event;
}

void TestMessageProcess::receiverGoneIsNoReceiver()
{
    auto *receiver = new Receiver;
    ParlixMessageProcess::instance()->setReceiver(receiver);
    delete receiver;
    // Deleting a registered receiver has to clear it here too, so the async event below is
    // destroyed as if none had been set.
    QCOMPARE(ParlixMessageProcess::instance()->receiver(), nullptr);
    bool destroyed = false;
    ParlixMessageProcess::instance()->sendEvent(new TrackedEvent(4300, true, &destroyed));
    QVERIFY(destroyed);
}

QTEST_GUILESS_MAIN(TestMessageProcess)
#include "tst_messageprocess.moc"
