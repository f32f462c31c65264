/*
 * Checks that rows already handled survive an exit() in the middle of a page, using this one
 * program as both parent and child. The parent opens a store, closes it and starts the program
 * again with a switch, the data folder and the account; main() sends that run to exitDuringPage()
 * instead of the test. The child feeds itself a page of eight items and ends the process at the
 * sixth query. The parent then reopens the store and compares the message ids it finds with those
 * of the first five items.
 */
#include "bridge/BaseEvent.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/MessageSessionData.h"
#include "core/SeqRange.h"
#include "core/ServerMessageData.h"
#include "store/DBManager.h"
#include "store/DBSession.h"
#include "store/ThreadManager.h"
#include "tests/support/EndpointEvents.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestStore.h"
#include "tests/support/UnreadProbes.h"

#include <QProcess>
#include <QtTest>

#include <cstdlib>

namespace {

const QString kIdleArgument = QStringLiteral("--exit-during-page");
const QString kStartedArgument = QStringLiteral("--exit-during-page-worker-started");
const QString kRequester = QStringLiteral("ChatDataMgr");
const QString kOwnUid = QStringLiteral("10001");
const QString kSession = QStringLiteral("alice_bob");
constexpr int kPageItems = 8;
constexpr int kHandledItems = 5;  // handled before the process exits
constexpr int kChildLimitMs = 20000;

// Builds ids such as alice_bob-3 for sequence 3; handledRowsStored() rebuilds the same form to
// look the rows up, so both must change together.
ServerMessageData pageItem(qint64 seq)
{
    ServerMessageData data = PushedMessages::pageText(QStringLiteral("%1-%2").arg(kSession).arg(seq), kSession, seq,
                                                      QStringLiteral("hello %1").arg(seq));
    data.tp = QStringLiteral("0");
    return data;
}

// Fetches the conversation's unread page and delivers it to the endpoint.
void fetchPage(UnreadProbe &chat)
{
    MessageSessionData session;
    session.sessionId = kSession;
    session.maxSeq = kPageItems;
    DBSession::saveSession(session);
    chat.getUnreadMessage(kSession);
    QList<ServerMessageData> page;
    for (int seq = 1; seq <= kPageItems; ++seq)
        page << pageItem(seq);
    EndpointEvents::deliver(4530, [&](BaseEvent &e, QDataStream &out) {
        out << true << kSession << kRequester << e.ownCopy(page);
    });
}

// The child: handles an unread page through the endpoint and calls exit()
// from the host's answer to the query before the sixth item, while the
// page's rows are held on the event thread. With startWorker a message is
// stored through the save worker first.
int exitDuringPage(const QStringList &arguments, bool startWorker)
{
    TestContext context(arguments.value(0) + QStringLiteral("/child.log"));
    // The arguments are the data folder, then the account, in the order the parent passes them. A
    // failed open returns 2, which fails the parent's exit code check.
    if (!DBManager::openLocalDatabase(arguments.value(1), arguments.value(0), true))
        return 2;
    // These objects are locals whose addresses are installed for the whole process. std::exit()
    // does not unwind the stack, so they are not destroyed before static destructors and exit
    // handlers run.
    SessionManager sessions;
    CommonFun::getCommonData()->setSessionManager(&sessions);
    CommonFun::setMyUid(kOwnUid);
    UnreadProbe chat;
    chat.lastSessionReceived() = true;
    ChatDataMgr::setInstance(&chat);
    RoomsProbe rooms;
    MUParlix::setInstance(&rooms);
    RecordingReceiver receiver;
    receiver.install();
    receiver.layouts.insert(4529, QStringLiteral("text &RangeList text"));
    int queries = 0;
    receiver.answers.insert(4161, [&queries](BaseEvent &event) {
        // The counter rises before the comparison: queries one to five are answered with true, and
        // the sixth makes 6 > 5 and ends the process unanswered.
        if (++queries > kHandledItems)
            std::exit(0);
        PushedMessages::answerFlag(event, true);
    });
    ThreadManager *worker = ThreadManager::instance();
    if (startWorker) {
        // The page is fetched only when the worker reports a message stored, so the worker has
        // already done a save when exit() comes.
        QObject::connect(worker, &ThreadManager::messageStored, worker,
                         [&chat](const ThreadManager::SaveReport &) { fetchPage(chat); });
        worker->messagesSaved(QString(), MessageRecords::common(QStringLiteral("first"), 0, 1,
                                                                   QStringLiteral("alice@im.example.invalid"),
                                                                   QStringLiteral("carol@im.example.invalid")));
    } else {
        QMetaObject::invokeMethod(worker, [&chat] { fetchPage(chat); }, Qt::QueuedConnection);
    }
    return QCoreApplication::exec();
}

} // namespace

// exit() while an unread page is handled, the save worker started or not:
// the process ends with status 0 and the rows of the items handled are
// stored.
class TestExitDuringPage : public QObject
{
    Q_OBJECT
private slots:
    void handledRowsStored_data();
    void handledRowsStored();
};

void TestExitDuringPage::handledRowsStored_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("firstRows");
    QTest::newRow("save worker never started") << kIdleArgument << 0;
    QTest::newRow("save worker running") << kStartedArgument << 1;
}

void TestExitDuringPage::handledRowsStored()
{
    QFETCH(QString, road);
    QFETCH(int, firstRows);
    TestStore store;
    QVERIFY(store.open());
    // The child opens the same store, so the parent closes it first and reopens it only after the
    // child has ended.
    store.close();
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {road, store.dataFolder(), store.account()});
    QVERIFY(child.waitForFinished(kChildLimitMs));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QVERIFY(store.open());
    QStringList stored;
    // All eight ids are looked up, not just five, so a row stored for items six to eight also
    // makes the lists differ. An id counts only with exactly one row, so a duplicate fails as
    // well.
    for (int seq = 1; seq <= kPageItems; ++seq) {
        const QString id = QStringLiteral("%1-%2").arg(kSession).arg(seq);
        if (TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE messageid = ?"),
                              {id})
                .toInt()
            == 1)
            stored << id;
    }
    QStringList handled;
    for (int seq = 1; seq <= kHandledItems; ++seq)
        handled << QStringLiteral("%1-%2").arg(kSession).arg(seq);
    QCOMPARE(stored, handled);
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE id = ?"),
                               {QStringLiteral("first")})
                 .toInt(),
             firstRows);
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int idle = int(arguments.indexOf(kIdleArgument));
    // indexOf gives -1 without the switch, and index 0 is the program itself, so only a positive
    // index selects the child. mid() then leaves folder and account as items 0 and 1.
    if (idle > 0)
        return exitDuringPage(arguments.mid(idle + 1), false);
    const int started = int(arguments.indexOf(kStartedArgument));
    if (started > 0)
        return exitDuringPage(arguments.mid(started + 1), true);
    TestExitDuringPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_exitduringpage.moc"
