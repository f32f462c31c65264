#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/IntakeHandOvers.h"
#include "chat/MUParlix.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/ServerMessageData.h"
#include "store/DBSession.h"
#include "tests/support/IntakeSession.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/UnreadProbes.h"

#include <QtTest>

#include <memory>

namespace {

const QString kBob = QStringLiteral("bob@im.example.invalid");
const QString kSession = QStringLiteral("alice_bob");
const QString kQueuedSession = QStringLiteral("alice_dave");
const QString kUnreadRequester = QStringLiteral("ChatDataMgr");
constexpr int kPageSize = 10;
// The page's state query before message 4 (IntakeSession::kInterleaveBefore)
// posts the interleaved event; it runs at the event-loop pass before message 6.
constexpr int kShortPage = 5;

QString idOf(qint64 seq)
{
    return QStringLiteral("m-%1").arg(seq);
}

ServerMessageData serverItem(qint64 seq, bool burn)
{
    ServerMessageData data = PushedMessages::pageText(idOf(seq), kSession, seq, QStringLiteral("page text %1").arg(seq));
    data.bar = burn;
    return data;
}

// Items first..last; the last one burn-after-reading when asked.
QList<ServerMessageData> pageOf(qint64 first, qint64 last, bool lastBurns = false)
{
    QList<ServerMessageData> page;
    for (qint64 seq = first; seq <= last; ++seq)
        page << serverItem(seq, lastBurns && seq == last);
    return page;
}

MessageReceiptData peerReceipt(const QString &kind, const QString &region)
{
    return IntakeSession::receiptOf(kSession, QStringLiteral("bob"), kind, region);
}

void postReceipt(const MessageReceiptData &receipt)
{
    IntakeSession::postReceipt(receipt);
}

void postUnreadPage(const QList<ServerMessageData> &page)
{
    IntakeSession::postUnreadPage(kSession, page);
}

QStringList rowsInFile(const QString &path)
{
    return IntakeSession::rowsInFile(path);
}

// Rows first..last as a received text is stored; those listed in changed
// carry that readed:status instead.
QStringList rowsOf(const QString &account, qint64 first, qint64 last, const QMap<qint64, QString> &changed = {})
{
    QStringList rows;
    for (qint64 seq = first; seq <= last; ++seq)
        rows << QStringLiteral("%1:%2:%3").arg(account).arg(seq).arg(changed.value(seq, QStringLiteral("0:")));
    return rows;
}

QStringList handOvers(qint64 first, qint64 last)
{
    QStringList seen;
    for (qint64 seq = first; seq <= last; ++seq)
        seen << QStringLiteral("4248:") + idOf(seq);
    return seen;
}

} // namespace

// Where the intake meets the other events, through the endpoint on real
// files: nothing the chat window is told about a message, its conversation
// or its page goes out before the message's hand-over (receipts, the burn
// notice, the sound, the next unread request), and nothing of one account's
// intake is stored or handed on under the account signed in after it.
class TestIntakeJoints : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void joints_data();
    void joints();
    void placeOfABatch_data();
    void placeOfABatch();

private:
    QString alicePath() const { return m_session->store().localPath(); }
    QString carolPath() const { return m_session->localPathOf(QStringLiteral("carol")); }
    void switchTo(const QString &account) { m_switched = m_session->switchTo(account); }

    std::unique_ptr<IntakeSession> m_session;
    RoomsProbe m_rooms;
    bool m_switched = false;
};

void TestIntakeJoints::init()
{
    m_session = std::make_unique<IntakeSession>();
    QVERIFY(m_session->isValid());
    MUParlix::setInstance(&m_rooms);
    m_switched = false;
}

void TestIntakeJoints::cleanup()
{
    MUParlix::setInstance(nullptr);
    m_session.reset();
}

void TestIntakeJoints::joints_data()
{
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<QStringList>("seen");        // in order
    QTest::addColumn<QStringList>("aliceRows");   // alice's file
    QTest::addColumn<QStringList>("carolRows");   // carol's file
    QTest::addColumn<QStringList>("warnings");    // lines of the log; none: nothing dropped

    const QString alice = QStringLiteral("alice");
    const QStringList newest {QStringLiteral("4681:") + idOf(kPageSize)};
    const QStringList wholePage = newest + handOvers(1, kPageSize);

    // Delivered together after a reconnect: the recall follows the message.
    QTest::newRow("push, then its recall")
        << "push-recall" << QStringList {"4248:m-7", "4596:recall:7"} << rowsOf(alice, 7, 7) << QStringList()
        << QStringList();
    // During an unread page of 1-10, after item 5 was handled: what arrived
    // behind the page follows all of its hand-overs, for an item handed over
    // already and for one still to come.
    QTest::newRow("page, recall of a handled item")
        << "page-recall-2" << (wholePage + QStringList {"4596:recall:2"}) << rowsOf(alice, 1, kPageSize)
        << QStringList() << QStringList();
    QTest::newRow("page, recall of an item still to come")
        << "page-recall-8" << (wholePage + QStringList {"4596:recall:8"}) << rowsOf(alice, 1, kPageSize)
        << QStringList() << QStringList();
    QTest::newRow("page, burn receipt")
        << "page-burn" << (wholePage + QStringList {"4596:burn:1-3"})
        << rowsOf(alice, 1, kPageSize, {{1, "3:burn"}, {2, "3:burn"}, {3, "3:burn"}}) << QStringList()
        << QStringList();
    QTest::newRow("page, read receipt")
        << "page-read" << (wholePage + QStringList {"4596:read:1-3"})
        << rowsOf(alice, 1, kPageSize, {{1, "0:read"}, {2, "0:read"}, {3, "0:read"}}) << QStringList()
        << QStringList();
    // The page's end: burn notice, sound and the next queued request (the
    // sound plays at once, the two posted events arrive right after).
    QTest::newRow("page ending in burn-after-reading")
        << "page-burn-end"
        << (QStringList {QStringLiteral("4681:") + idOf(kShortPage)} + handOvers(1, kShortPage)
            + QStringList {"sound", "4612", QStringLiteral("4529:") + kQueuedSession})
        << rowsOf(alice, 1, kShortPage) << QStringList() << QStringList();
    // Carol signs in while alice's page is at item 5 and a push to alice
    // waits behind it: alice's handled items stay in her file, the rest and
    // the push are dropped with the line; carol's window gets nothing.
    QTest::newRow("account switch during a page")
        << "switch-page" << newest << rowsOf(alice, 1, kShortPage) << QStringList()
        << QStringList {"ChatDataMgr::receiveMessage(),WARN,account changed,messages dropped=5,"
                        "account=alice@im.example.invalid",
                        "ChatDataMgr::receiveMessage(),WARN,account changed,messages dropped=1,"
                        "account=alice@im.example.invalid"};
    // A push to alice posted before the switch and handled after it is
    // dropped; carol's own push is hers as always.
    QTest::newRow("account switch while a push waits")
        << "switch-push" << QStringList {"4248:m-2"} << QStringList() << rowsOf(QStringLiteral("carol"), 2, 2)
        << QStringList {"ChatDataMgr::receiveMessage(),WARN,posted before an account switch,messages dropped=1,"
                        "msgid=m-1"};
    // The same for alice's unread page.
    QTest::newRow("account switch while a page waits")
        << "switch-waiting-page" << QStringList() << QStringList() << QStringList()
        << QStringList {"ChatDataMgr::slot_getServerMessageFinished(),WARN,account changed,messages dropped=10,"
                        "strSessionId=alice_bob"};
}

void TestIntakeJoints::joints()
{
    QFETCH(QString, scenario);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, aliceRows);
    QFETCH(QStringList, carolRows);
    QFETCH(QStringList, warnings);

    if (scenario == QLatin1String("push-recall")) {
        PushedMessages::post(PushedMessages::text(idOf(7), kBob, kSession, 7));
        postReceipt(peerReceipt(QStringLiteral("recall"), QStringLiteral("7")));
    } else if (scenario == QLatin1String("switch-push")) {
        PushedMessages::post(PushedMessages::text(idOf(1), kBob, kSession, 1));
        switchTo(QStringLiteral("carol"));
        QVERIFY(m_switched);
        PushedMessages::post(PushedMessages::text(idOf(2), kBob, QStringLiteral("carol_bob"), 2));
    } else {
        const bool shortPage = scenario == QLatin1String("page-burn-end");
        MessageSessionData session;
        session.sessionId = kSession;
        session.maxSeq = shortPage ? kShortPage : kPageSize;
        DBSession::saveSession(session);
        QVERIFY(m_session->chat().getUnreadMessage(kSession));
        PostedEvents::deliver();
        m_session->seen.clear();
        if (scenario == QLatin1String("page-recall-2"))
            m_session->interleave = [] { postReceipt(peerReceipt(QStringLiteral("recall"), QStringLiteral("2"))); };
        else if (scenario == QLatin1String("page-recall-8"))
            m_session->interleave = [] { postReceipt(peerReceipt(QStringLiteral("recall"), QStringLiteral("8"))); };
        else if (scenario == QLatin1String("page-burn"))
            m_session->interleave = [] { postReceipt(peerReceipt(QStringLiteral("burn"), QStringLiteral("1-3"))); };
        else if (scenario == QLatin1String("page-read"))
            m_session->interleave = [] { postReceipt(peerReceipt(QStringLiteral("read"), QStringLiteral("1-3"))); };
        else if (scenario == QLatin1String("switch-page"))
            m_session->interleave = [this] {
                PushedMessages::post(PushedMessages::text(idOf(kPageSize + 1), kBob, kSession, kPageSize + 1));
                QMetaObject::invokeMethod(
                    this, [this] { switchTo(QStringLiteral("carol")); }, Qt::QueuedConnection);
            };
        if (shortPage) {
            m_session->chat().playSound() = true;
            m_session->chat().pending() << ServerMessageRequest {kQueuedSession, {SeqRange(1, 2)}, kUnreadRequester};
        }
        postUnreadPage(shortPage ? pageOf(1, kShortPage, true) : pageOf(1, kPageSize));
        if (scenario == QLatin1String("switch-waiting-page")) {
            switchTo(QStringLiteral("carol"));
            QVERIFY(m_switched);
        }
    }
    IntakeSession::settle();
    if (scenario == QLatin1String("switch-page"))
        QVERIFY(m_switched);

    QCOMPARE(m_session->seen, seen);
    const QString log = m_session->store().log();
    if (warnings.isEmpty())
        QVERIFY2(!log.contains(QLatin1String("dropped")), qPrintable(log.right(2000)));
    for (const QString &warning : qAsConst(warnings))
        QVERIFY2(log.contains(warning), qPrintable(warning + QLatin1Char('\n') + log.right(2000)));

    // What a later reader of the files finds.
    m_session->closeFiles();
    QCOMPARE(rowsInFile(alicePath()), aliceRows);
    QCOMPARE(rowsInFile(carolPath()), carolRows);
    QVERIFY(m_session->reopenAsAlice());
}

void TestIntakeJoints::placeOfABatch_data()
{
    QTest::addColumn<bool>("switchBeforeClose");
    QTest::addColumn<QStringList>("order");

    // Its own go at once (nothing of theirs waits for a commit); what came
    // from outside follows the batch, in arrival order; other
    // conversations never wait.
    QTest::newRow("same account") << false
                                  << QStringList {"other", "own", "4248:m-1", "own after", "receipt", "status"};
    // Closed once another file is open: what waited behind it is dropped.
    QTest::newRow("account switched") << true << QStringList {"other", "own", "4248:m-1", "own after"};
}

void TestIntakeJoints::placeOfABatch()
{
    QFETCH(bool, switchBeforeClose);
    QFETCH(QStringList, order);

    QStringList seen;
    IntakeHandOvers handOvers([&seen](const MessageData &message) { seen << QStringLiteral("4248:") + message.msgId; });
    const QString conversation = CommonFun::getMyJid() + kBob;
    const quint64 batch = handOvers.openBatch({conversation, conversation});
    handOvers.after(conversation, [&seen] { seen << QStringLiteral("receipt"); });
    handOvers.after(CommonFun::getMyJid() + QStringLiteral("carl@im.example.invalid"), [&seen] { seen << QStringLiteral("other"); });
    handOvers.enterBatch(batch);
    handOvers.after(conversation, [&seen] { seen << QStringLiteral("own"); });
    handOvers.handOver(conversation, idOf(1), QStringLiteral("F"), PushedMessages::text(idOf(1), kBob, kSession, 1));
    handOvers.enterBatch(0);
    handOvers.after(conversation, [&seen] { seen << QStringLiteral("status"); });
    handOvers.enterBatch(batch);
    handOvers.after(conversation, [&seen] { seen << QStringLiteral("own after"); });
    handOvers.enterBatch(0);
    QCOMPARE(handOvers.waiting(), 2);
    if (switchBeforeClose) {
        switchTo(QStringLiteral("carol"));
        QVERIFY(m_switched);
    }
    handOvers.closeBatch(batch);
    QCOMPARE(seen, order);
    QCOMPARE(handOvers.waiting(), 0);
    m_session->closeFiles();
    QVERIFY(m_session->reopenAsAlice());
}

QTEST_GUILESS_MAIN(TestIntakeJoints)

#include "tst_intakejoints.moc"
