/*
 * Checks who frees the heap records whose addresses an event carries as plain 64-bit numbers. Each
 * ownership test builds a BaseEvent in an inner scope or on the stack, hands it addresses through
 * ownCopy, setOwnedObjects or the constructor, and lets the destructor run. A static destruction
 * counter, shared by the tests, then shows how many records were really released.
 */
#include "bridge/BaseEvent.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A record that counts its destructions.
struct CountedRecord
{
    static int destroyed;
    QString text = QStringLiteral("a text long enough to live on the heap");
    ~CountedRecord() { ++destroyed; }
};
int CountedRecord::destroyed = 0;

} // namespace

class TestBaseEvent : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function, so the destruction counts expected below start
    // from zero.
    void init() { CountedRecord::destroyed = 0; }
    void fields();
    void releasesOwnedCopiesOnce();
    void releasesNothingWhenEmpty();
    void adoptsAnswer();
    void adoptRefusesUnlisted();
    void unknownAddressIsLoggedNotFreed();
    void setOwnedObjectsReplaces();
    void answeredFlag();
};

void TestBaseEvent::fields()
{
    // The two trailing flags get different values, so swapping them between getFlag and isAsync
    // would fail the test.
    BaseEvent event(4248, QByteArray("abc"), QStringLiteral("receiver"), QStringLiteral("sender"),
                    QList<qint64>(), true, false);
    // 1000 is QEvent::User, the first type number Qt leaves to applications.
    QCOMPARE(int(event.type()), 1000);
    QCOMPARE(event.getMsgId(), 4248);
    QCOMPARE(event.getPayload(), QByteArray("abc"));
    QCOMPARE(event.getReceiverId(), QStringLiteral("receiver"));
    QCOMPARE(event.getSenderId(), QStringLiteral("sender"));
    QVERIFY(event.getFlag());
    QVERIFY(!event.isAsync());
}

void TestBaseEvent::releasesOwnedCopiesOnce()
{
    {
        BaseEvent event(1, QByteArray(), QString(), QString(), QList<qint64>(), true, true);
        const qint64 first = event.ownCopy(CountedRecord());
        const qint64 second = event.ownCopy(CountedRecord());
        QCOMPARE(CountedRecord::destroyed, 2); // the two temporaries
        QVERIFY(first != second);
        QCOMPARE(event.getOwnedObjects(), (QList<qint64>{first, second}));
        QCOMPARE(BaseEvent::fromAddress<CountedRecord>(first)->text.size(), 38);
        // An address listed twice is still released once.
        QList<qint64> owned = event.getOwnedObjects();
        owned.append(first);
        // The list is now first, second, first; freeing by position instead of by distinct address
        // would delete the first record twice.
        event.setOwnedObjects(owned);
    }
    // Two temporaries plus two heap copies make 4.
    QCOMPARE(CountedRecord::destroyed, 4);
}

void TestBaseEvent::releasesNothingWhenEmpty()
{
    { BaseEvent event(1, QByteArray(), QString(), QString(), QList<qint64>(), true, true); }
    QCOMPARE(CountedRecord::destroyed, 0);
}

void TestBaseEvent::adoptsAnswer()
{
    {
        BaseEvent event(1, QByteArray(), QString(), QString(), QList<qint64>(), true, false);
        // The answering plug-in appends its heap record to the owned list.
        auto *answer = new CountedRecord;
        const qint64 address = BaseEvent::toAddress(answer);
        QList<qint64> owned = event.getOwnedObjects();
        owned.append(address);
        event.setOwnedObjects(owned);
        // The asker knows the type from the message id.
        QVERIFY(event.adopt<CountedRecord>(address));
    }
    QCOMPARE(CountedRecord::destroyed, 1);
}

void TestBaseEvent::adoptRefusesUnlisted()
{
    // This address has the right type and a live object behind it, and is refused only because the
    // event's list is empty.
    CountedRecord local;
    BaseEvent event(1, QByteArray(), QString(), QString(), QList<qint64>(), true, false);
    QVERIFY(!event.adopt<CountedRecord>(0));
    QVERIFY(!event.adopt<CountedRecord>(BaseEvent::toAddress(&local)));
}

void TestBaseEvent::unknownAddressIsLoggedNotFreed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString logPath = dir.filePath(QStringLiteral("log.txt"));
    TestContext context(logPath);
    CountedRecord local; // freeing this would be caught by the sanitizer
    {
        // Neither address went through ownCopy or adopt, so the event has no type for them when it
        // is destroyed.
        BaseEvent event(77, QByteArray(), QString(), QString(),
                        QList<qint64>{BaseEvent::toAddress(&local), 0}, true, true);
    }
    QCOMPARE(CountedRecord::destroyed, 0);
    // Must come before the file is read, so that the log line has reached it.
    context.drainLog();
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    QVERIFY(text.contains(QStringLiteral("owned object of unknown type not released,msgId=77")));
    QCOMPARE(text.count(QStringLiteral("unknown type")), 1); // the 0 address is skipped
}

void TestBaseEvent::setOwnedObjectsReplaces()
{
    BaseEvent event(1, QByteArray(), QString(), QString(), QList<qint64>(), true, true);
    const qint64 address = event.ownCopy(CountedRecord());
    const QList<qint64> same = event.getOwnedObjects();
    // Appending instead of replacing would leave the same address in the list twice.
    event.setOwnedObjects(same);
    QCOMPARE(event.getOwnedObjects(), QList<qint64>{address});
}

void TestBaseEvent::answeredFlag()
{
    BaseEvent event(1, QByteArray("request"), QString(), QString(), QList<qint64>(), true, false);
    QVERIFY(event.payloadUnanswered());
    // The flag follows the call to setPayload, not a comparison of old and new bytes.
    event.setPayload(QByteArray("request")); // an answer may equal its request
    QVERIFY(!event.payloadUnanswered());
}

QTEST_GUILESS_MAIN(TestBaseEvent)
#include "tst_baseevent.moc"
