#include "bridge/BaseEvent.h"
#include "chat/SessionManager.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "core/MessageData.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/ThreadManager.h"
#include "tests/support/MessageRecords.h"
#include "tests/support/PushedMessages.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestStore.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>

using namespace MessageRecords;

namespace {

const QString kWriterArgument = QStringLiteral("--writer");
const QString kWorkerWriterArgument = QStringLiteral("--worker-writer");
const QString kEndpointWriterArgument = QStringLiteral("--endpoint-writer");
const QString kWorkerExitArgument = QStringLiteral("--worker-exit");
const QString kEndpointExitArgument = QStringLiteral("--endpoint-exit");
const QString kPageExitArgument = QStringLiteral("--page-exit");
const QString kStartedPageExitArgument = QStringLiteral("--started-page-exit");
const QString kCreateArgument = QStringLiteral("--create");
const QString kHoldArgument = QStringLiteral("--hold");
const QString kHoldIdle = QStringLiteral("idle");
const QString kHoldWriting = QStringLiteral("writing");
constexpr int kHolderFillRows = 300;      // rows enough for the message tables to span many leaves
constexpr int kUncommittedRows = 5000;    // more than the holder's page cache keeps
constexpr int kHolderCacheKiB = 256;
constexpr int kPageRows = 5;         // rows of the page held when the process exits
constexpr int kCreationRounds = 20;  // kills during the first creation of an account's files
constexpr int kCreationLimitMs = 3000;
constexpr int kExitCode = 7; // what the exiting child ends with
const QString kOwn = QStringLiteral("alice@im.example.invalid");
constexpr int kPushedConversations = 7;
constexpr int kRounds = 6;
constexpr int kRoundLimitMs = 4000;   // a writer is killed by then at the latest
constexpr int kPageSize = 20;         // records of one roamed page
constexpr int kWriterLimit = 200000;  // a writer that is never killed stops by itself

// The record the writer stores under an id; the test expects it back whole.
DBMessageSave recordFor(const QString &id, int number)
{
    DBMessageSave record = common(id, 0, number);
    record.content = QString(200 + (number * 37) % 1800, QLatin1Char('a' + number % 26)) + id;
    record.textExtension1 = QStringLiteral("pictures of ") + id;
    record.textExtension2 = number % 7;
    record.textExtension3 = QStringLiteral("{\"n\":%1}").arg(number);
    return record;
}

void report(const QStringList &ids)
{
    for (const QString &id : ids)
        std::fputs(qPrintable(id + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The child: stores pushed messages (already-stored test, then the insert)
// and now and then a roamed page, and reports each id once its insert
// returned. It runs until it is killed.
int writeDirectly(const QString &prefix)
{
    report({QStringLiteral("ready")});
    for (int number = 0; number < kWriterLimit; ++number) {
        if (number % 10 == 9) {
            QList<DBMessageSave> page;
            QStringList ids;
            for (int i = 0; i < kPageSize; ++i) {
                ids.append(QStringLiteral("%1-%2-%3").arg(prefix).arg(number).arg(i));
                page.append(recordFor(ids.last(), number * kPageSize + i));
            }
            if (DBMessage::saveMessage(kOwn, page))
                report(ids);
            continue;
        }
        const QString id = QStringLiteral("%1-%2").arg(prefix).arg(number);
        const DBMessageSave record = recordFor(id, number);
        if (!DBMessage::getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag)
            && DBMessage::saveMessage(kOwn, record))
            report({id});
    }
    DBManager::closeLocalDatabase();
    return 0;
}

// The child on the road of pushed messages through the message-save worker:
// bursts of records are handed over from the event loop, and each id is
// reported once the worker reports it committed. It runs until it is killed.
int writeThroughWorker(const QString &prefix)
{
    ThreadManager *worker = ThreadManager::instance();
    QObject::connect(worker, &ThreadManager::messageStored, worker,
                     [](const ThreadManager::SaveReport &saved) {
                         if (saved.outcome == ThreadManager::SaveOutcome::Stored)
                             report({saved.record.id});
                     });
    report({QStringLiteral("ready")});
    int number = 0;
    QRandomGenerator random(prefix.size() * 7919u + quint32(QCoreApplication::applicationPid()));
    QTimer burst;
    QObject::connect(&burst, &QTimer::timeout, worker, [&] {
        for (int count = 1 + random.bounded(kPageSize * 2); count > 0 && number < kWriterLimit; --count, ++number) {
            const QString id = QStringLiteral("%1-%2").arg(prefix).arg(number);
            const DBMessageSave record = recordFor(id, number);
            if (!DBMessage::getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag))
                worker->messagesSaved(kOwn, record);
        }
    });
    burst.start(0);
    return QCoreApplication::exec();
}

// The pushed text message of an id, as the delivering plug-in builds it.
MessageData pushedFor(const QString &id, int number)
{
    const int conversation = number % kPushedConversations;
    return PushedMessages::text(id, QStringLiteral("peer%1@im.example.invalid").arg(conversation),
                                QStringLiteral("alice_peer%1").arg(conversation), number + 1);
}

// The answers of the queries the intake asks of other plug-ins.
void answerIntakeQueries(RecordingReceiver &receiver)
{
    receiver.install();
    receiver.answers.insert(4161, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
    receiver.answers.insert(4337, [](BaseEvent &event) { PushedMessages::answerFlag(event, true); });
}

// The child on the road of the plug-in: bursts of pushed messages are posted
// to the endpoint as event 4248, and each id is reported once its hand-over
// to the chat window arrives. It runs until it is killed.
int writeThroughEndpoint(const QString &prefix)
{
    SessionManager sessions;
    CommonFun::getCommonData()->setSessionManager(&sessions);
    RecordingReceiver receiver;
    answerIntakeQueries(receiver);
    QList<MessageData> handedOn;
    const auto collect = PushedMessages::collectInto(handedOn);
    receiver.answers.insert(4248, [&](BaseEvent &event) {
        collect(event);
        for (const MessageData &message : qAsConst(handedOn))
            report({message.msgId});
        handedOn.clear();
        receiver.events.clear(); // nothing is looked at again
    });
    report({QStringLiteral("ready")});
    int number = 0;
    QRandomGenerator random(prefix.size() * 7919u + quint32(QCoreApplication::applicationPid()));
    QTimer burst;
    QObject::connect(&burst, &QTimer::timeout, &receiver, [&] {
        for (int count = 1 + random.bounded(kPageSize * 2); count > 0 && number < kWriterLimit; --count, ++number)
            PushedMessages::post(pushedFor(QStringLiteral("%1-%2").arg(prefix).arg(number), number));
    });
    burst.start(0);
    return QCoreApplication::exec();
}

// The child that ends with exit() while its application object lives: one
// record is committed through the save worker, two more are handed over
// (one through a hand-over object, one through the intake's road) and the
// process exits at once.
int exitThroughWorker(const QString &prefix)
{
    ThreadManager *worker = ThreadManager::instance();
    QObject::connect(worker, &ThreadManager::messageStored, worker, [worker, prefix](const ThreadManager::SaveReport &) {
        worker->messagesSaved(kOwn, recordFor(prefix + QStringLiteral("-1"), 1));
        worker->queueMessage(kOwn, recordFor(prefix + QStringLiteral("-2"), 2));
        std::exit(kExitCode);
    });
    worker->messagesSaved(kOwn, recordFor(prefix + QStringLiteral("-0"), 0));
    return QCoreApplication::exec();
}

// The same through the endpoint: once the first pushed message is handed
// on, the next is pushed and the process exits at once.
int exitThroughEndpoint(const QString &prefix)
{
    SessionManager sessions;
    CommonFun::getCommonData()->setSessionManager(&sessions);
    RecordingReceiver receiver;
    answerIntakeQueries(receiver);
    bool pushed = false;
    receiver.answers.insert(4248, [prefix, &pushed](BaseEvent &) {
        if (pushed)
            return;
        pushed = true;
        // Posted in this order, handled in this order: the push, then the exit.
        PushedMessages::post(pushedFor(prefix + QStringLiteral("-1"), 1));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { std::exit(kExitCode); }, Qt::QueuedConnection);
    });
    PushedMessages::post(pushedFor(prefix + QStringLiteral("-0"), 0));
    return QCoreApplication::exec();
}

// The child that calls exit() while the rows of a page are held on the
// event thread (handed over, not yet sent to the worker), as the intake
// holds them while it handles an unread page.
void exitDuringHeldPage(ThreadManager *worker, const QString &prefix)
{
    ThreadManager::holdHandOvers(true);
    for (int i = 0; i < kPageRows; ++i)
        worker->queueMessage(kOwn, recordFor(QStringLiteral("%1-%2").arg(prefix).arg(i), i));
    std::exit(0);
}

// ... before the save worker ever started.
int exitDuringPage(const QString &prefix)
{
    ThreadManager *worker = ThreadManager::instance();
    QMetaObject::invokeMethod(
        worker, [worker, prefix] { exitDuringHeldPage(worker, prefix); }, Qt::QueuedConnection);
    return QCoreApplication::exec();
}

// ... once the save worker has stored a first message.
int exitDuringPageWithWorker(const QString &prefix)
{
    ThreadManager *worker = ThreadManager::instance();
    QObject::connect(worker, &ThreadManager::messageStored, worker,
                     [worker, prefix](const ThreadManager::SaveReport &) { exitDuringHeldPage(worker, prefix); });
    worker->messagesSaved(kOwn, recordFor(prefix + QStringLiteral("-first"), kPageRows));
    return QCoreApplication::exec();
}

// The child that creates an account's files for the first time and is
// killed (SIGKILL, by itself) after the given number of microseconds.
int createAndBeKilled(const QStringList &arguments)
{
    const QString dataFolder = arguments.value(0);
    const QString account = arguments.value(1);
    const qint64 killAfterUs = arguments.value(2).toLongLong();
    TestContext context(dataFolder + QStringLiteral("/create-") + account + QStringLiteral(".log"));
    std::thread killer([killAfterUs] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(killAfterUs);
        while (std::chrono::steady_clock::now() < deadline) {
        }
        ::kill(::getpid(), SIGKILL);
    });
    DBManager::openLocalDatabase(account, dataFolder, true);
    DBManager::openAgentDatabase(account, dataFolder);
    killer.join(); // the creation ended before the kill: the process ends as killed all the same
    return 0;
}

// The child that holds the account's two files open (writing: in the
// middle of a transaction that has written into the file already) until it
// is killed.
int holdOpen(const QStringList &arguments)
{
    const QString dataFolder = arguments.value(0);
    const QString account = arguments.value(1);
    const bool writing = arguments.value(2) == kHoldWriting;
    TestContext context(dataFolder + QStringLiteral("/holder-") + account + QStringLiteral(".log"));
    if (!DBManager::openLocalDatabase(account, dataFolder, true) || !DBManager::openAgentDatabase(account, dataFolder))
        return 2;
    DBAccess db;
    if (writing) {
        db.exec(QStringLiteral("PRAGMA cache_size = -%1").arg(kHolderCacheKiB));
        if (!db.beginBatch()
            || !db.exec(QStringLiteral("INSERT INTO msgrecord(id, content) WITH RECURSIVE n(i) AS "
                                       "(SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ? - 1) "
                                       "SELECT 'uncommitted-' || i, printf('%.400c', 'u') FROM n"),
                        {kUncommittedRows}))
            return 3;
    }
    report({QStringLiteral("ready")});
    return QCoreApplication::exec(); // until the kill
}

// Overwrites a leaf page in the middle of table with bytes that are no
// b-tree page: damage that only a statement reading those rows meets.
bool damageMiddleLeaf(const QString &path, const QString &table)
{
    const QList<int> leaves = TestStore::leafPages(path, table);
    return leaves.size() >= 3 && TestStore::overwritePages(path, {leaves.at(leaves.size() / 2)});
}

// Runs the child of a road on the store's account to its end: its exit
// code, or -1 when it crashed or did not end in time.
int exitCodeOfChild(const QString &road, const TestStore &store, const QString &prefix)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {road, store.dataFolder(), store.account(), prefix});
    if (!child.waitForFinished(kRoundLimitMs * 5) || child.exitStatus() != QProcess::NormalExit)
        return -1;
    return child.exitCode();
}

// Every table and index of a file, as the store makes it.
QStringList schemaOf(const QString &path)
{
    return TestStore::rowsInFile(path, QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY type, name"));
}

// A child writer: the data folder, the account and the id prefix follow the road's argument.
int runWriter(const QStringList &arguments, int (*write)(const QString &prefix))
{
    const QString dataFolder = arguments.value(0);
    const QString account = arguments.value(1);
    const QString prefix = arguments.value(2);
    TestContext context(dataFolder + QStringLiteral("/writer-") + prefix + QStringLiteral(".log"));
    if (!DBManager::openLocalDatabase(account, dataFolder, true))
        return 2;
    return write(prefix);
}

int numberOf(const QString &id)
{
    const QStringList parts = id.split(QLatin1Char('-'));
    return parts.size() == 3 ? parts.at(1).toInt() * kPageSize + parts.at(2).toInt() : parts.value(1).toInt();
}

const QStringList kKeptFields {QStringLiteral("textExtension1"), QStringLiteral("textExtension2"),
                               QStringLiteral("textExtension3")};

} // namespace

// A writer killed with SIGKILL at random moments leaves a sound file that
// holds every message it reported as stored.
class TestMessageKill : public QObject
{
    Q_OBJECT
private slots:
    void killedWriterLosesNothingReported_data();
    void killedWriterLosesNothingReported();
    void exitWithLiveApplicationEndsCleanly_data();
    void exitWithLiveApplicationEndsCleanly();
    void exitDuringHeldPageStoresRows_data();
    void exitDuringHeldPageStoresRows();
    void killedFirstCreationLeavesWholeSchema();
    void killedHolderReopensWithoutWholeFileRead_data();
    void killedHolderReopensWithoutWholeFileRead();
};

void TestMessageKill::killedWriterLosesNothingReported_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("inserts and roamed pages") << kWriterArgument;
    QTest::newRow("pushed messages through the save worker") << kWorkerWriterArgument;
    QTest::newRow("pushed messages through the endpoint") << kEndpointWriterArgument;
}

void TestMessageKill::killedWriterLosesNothingReported()
{
    QFETCH(QString, road);
    TestStore store;
    QVERIFY(store.open());
    store.close();
    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u", seed);
    QRandomGenerator random(seed);

    QStringList reported;
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        writer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        writer.start(QCoreApplication::applicationFilePath(),
                     {road, store.dataFolder(), store.account(), QStringLiteral("w%1").arg(round)});
        QVERIFY(writer.waitForStarted());
        QElapsedTimer clock;
        clock.start();
        while (!writer.canReadLine() && clock.elapsed() < kRoundLimitMs)
            writer.waitForReadyRead(50);
        QVERIFY2(writer.canReadLine(), "the writer did not start writing");
        QTest::qSleep(int(random.bounded(10, 400)));
        writer.kill(); // SIGKILL
        QVERIFY(writer.waitForFinished(kRoundLimitMs));
        QCOMPARE(writer.exitStatus(), QProcess::CrashExit);

        // Only whole lines were reported.
        const QStringList lines = QString::fromUtf8(writer.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines.at(i) != QLatin1String("ready"))
                reported.append(lines.at(i));
        }

        QVERIFY(store.open());
        QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        for (const QString &id : qAsConst(reported)) {
            if (road == kEndpointWriterArgument) {
                // Handed over once, stored once, with the sender and number it came with.
                const MessageData pushed = pushedFor(id, numberOf(id));
                const QString stored =
                    TestStore::scalar(DBManager::localDatabase(),
                                      QStringLiteral("SELECT group_concat(unique_jid || '|' || senderJid || '|' || "
                                                     "sequenceId, ';') FROM msgrecord WHERE messageid = ?"),
                                      {id})
                        .toString();
                if (stored != kOwn + pushed.peerJid + '|' + pushed.fromJid + '|' + pushed.sequenceId)
                    QFAIL(qPrintable(QStringLiteral("round %1: %2 stored as \"%3\"").arg(round).arg(id, stored)));
                continue;
            }
            const QStringList expected = fields(keepKindFields(recordFor(id, numberOf(id)), kKeptFields));
            const QStringList stored = fields(DBMessage::getMessageById(id));
            if (stored != expected)
                QFAIL(qPrintable(QStringLiteral("round %1: %2 not stored whole").arg(round).arg(id)));
        }
        store.close();
    }
    qInfo("%d reported messages checked over %d rounds", int(reported.size()), kRounds);
    QVERIFY(reported.size() > kRounds);
}

// A process that calls exit() while its application object and the save
// worker live ends with its own exit code, no crash, and the records it
// had handed over are in the file.
void TestMessageKill::exitWithLiveApplicationEndsCleanly_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("save worker") << kWorkerExitArgument << QStringList {"x-0", "x-1", "x-2"};
    // The second push is handled before the exit, its row committed at it.
    QTest::newRow("endpoint") << kEndpointExitArgument << QStringList {"x-0", "x-1"};
}

void TestMessageKill::exitWithLiveApplicationEndsCleanly()
{
    QFETCH(QString, road);
    QFETCH(QStringList, stored);
    TestStore store;
    QVERIFY(store.open());
    store.close();
    QCOMPARE(exitCodeOfChild(road, store, QStringLiteral("x")), kExitCode);
    QVERIFY(store.open());
    QStringList ids;
    for (const QString &id : stored) {
        if (TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE "
                                                                         "messageid = ? OR id = ?"),
                              {id, id})
                .toInt()
            == 1)
            ids << id;
    }
    QCOMPARE(ids, stored);
}

void TestMessageKill::exitDuringHeldPageStoresRows_data()
{
    QTest::addColumn<QString>("road");
    QTest::addColumn<int>("rows");
    QTest::newRow("save worker never started") << kPageExitArgument << kPageRows;
    QTest::newRow("save worker running") << kStartedPageExitArgument << kPageRows + 1;
}

// exit() while a page's rows are held on the event thread ends with status
// 0, no crash, and every handled row is in the file.
void TestMessageKill::exitDuringHeldPageStoresRows()
{
    QFETCH(QString, road);
    QFETCH(int, rows);
    TestStore store;
    QVERIFY(store.open());
    store.close();
    QCOMPARE(exitCodeOfChild(road, store, QStringLiteral("p")), 0);
    QVERIFY(store.open());
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(), QStringLiteral("SELECT count(*) FROM msgrecord WHERE id LIKE 'p-%'"))
                 .toInt(),
             rows);
}

// A process killed at a random moment while it creates an account's two
// files for the first time: every later open finds the whole schema, and
// before that open a file holds none of it or all of it.
void TestMessageKill::killedFirstCreationLeavesWholeSchema()
{
    // The schema of a creation that was not interrupted, and how long it takes.
    TestStore reference(QStringLiteral("reference"));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(reference.open());
    const qint64 creationUs = qMax<qint64>(clock.nsecsElapsed() / 1000, 1000);
    reference.close();
    const QStringList wholeLocal = schemaOf(reference.localPath());
    const QStringList wholeAgent = schemaOf(reference.agentPath());
    QVERIFY(!wholeLocal.isEmpty() && !wholeAgent.isEmpty());

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("seed %u, creation %lld us", seed, creationUs);
    QRandomGenerator random(seed);
    QElapsedTimer total;
    total.start();
    int interrupted = 0;
    for (int round = 0; round < kCreationRounds; ++round) {
        TestStore store(QStringLiteral("round%1").arg(round));
        // Killed at any moment from the start of the process to a little after the creation.
        const qint64 killAfterUs = qint64(random.bounded(quint32(creationUs * 3 / 2)));
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {kCreateArgument, store.dataFolder(), store.account(), QString::number(killAfterUs)});
        QVERIFY(child.waitForFinished(kCreationLimitMs));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        for (const auto &[path, whole] : {std::make_pair(store.localPath(), wholeLocal),
                                          std::make_pair(store.agentPath(), wholeAgent)}) {
            const QStringList left = schemaOf(path);
            if (left != whole)
                ++interrupted;
            QVERIFY2(left.isEmpty() || left == whole,
                     qPrintable(QStringLiteral("round %1 (%2 us): %3 holds part of its schema (%4 of %5 entries)")
                                    .arg(round).arg(killAfterUs).arg(path).arg(left.size()).arg(whole.size())));
        }
        QVERIFY(store.open());
        store.close();
        QCOMPARE(schemaOf(store.localPath()), wholeLocal);
        QCOMPARE(schemaOf(store.agentPath()), wholeAgent);
    }
    qInfo("%d of %d files left without their schema, %lld ms", interrupted, 2 * kCreationRounds,
          qint64(total.elapsed()));
}

void TestMessageKill::killedHolderReopensWithoutWholeFileRead_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("killed while idle") << kHoldIdle;
    QTest::newRow("killed in the middle of a write") << kHoldWriting;
}

// A process killed with SIGKILL while it holds both files open: the next
// open reads no more of the files than after a clean end. A damaged page
// that only a whole-file read would meet does not refuse them; the file is
// as it was before the killed session (its write rolled back), and the
// probe still finds the damage for whoever calls it.
void TestMessageKill::killedHolderReopensWithoutWholeFileRead()
{
    QFETCH(QString, mode);
    TestStore store;
    QVERIFY(store.open());
    QList<DBMessageSave> rows;
    for (int i = 0; i < kHolderFillRows; ++i)
        rows.append(recordFor(QStringLiteral("kept-%1").arg(i), i));
    QVERIFY(DBMessage::saveMessage(kOwn, rows));
    QList<QVariantList> agentRows;
    for (int i = 0; i < kHolderFillRows; ++i)
        agentRows.append({QStringLiteral("agent-%1").arg(i), QString(200, QLatin1Char('a'))});
    QVERIFY(DBAccess(DBAccess::Agent)
                .execBatch(QStringLiteral("INSERT INTO agentMessage(id, content) VALUES(?, ?)"), agentRows,
                           DB_ERROR_LOG("fill")));
    store.close();
    QVERIFY(damageMiddleLeaf(store.localPath(), QStringLiteral("msgrecord")));
    QVERIFY(damageMiddleLeaf(store.agentPath(), QStringLiteral("agentMessage")));
    const QByteArray local = TestFileIo::read(store.localPath());
    const QByteArray agent = TestFileIo::read(store.agentPath());

    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start(QCoreApplication::applicationFilePath(), {kHoldArgument, store.dataFolder(), store.account(), mode});
    QVERIFY(holder.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (!holder.canReadLine() && holder.state() == QProcess::Running && clock.elapsed() < kRoundLimitMs)
        holder.waitForReadyRead(50);
    QCOMPARE(holder.readLine(), QByteArray("ready\n"));
    if (mode == kHoldWriting)
        QVERIFY(QFileInfo(store.localPath() + QStringLiteral("-journal")).size() > 0);
    holder.kill(); // SIGKILL
    QVERIFY(holder.waitForFinished(kRoundLimitMs));
    QCOMPARE(holder.exitStatus(), QProcess::CrashExit);

    QVERIFY(DBManager::openLocalDatabase(store.account(), store.dataFolder(), true));
    QVERIFY(DBManager::openAgentDatabase(store.account(), store.dataFolder()));
    QVERIFY2(DBManager::lastOpenError().isEmpty(), qPrintable(DBManager::lastOpenError()));
    QCOMPARE(TestStore::scalar(DBManager::localDatabase(),
                               QStringLiteral("SELECT count(*) FROM msgrecord WHERE id LIKE 'uncommitted-%'"))
                 .toInt(),
             0);
    store.close();
    QVERIFY(!store.log().contains(QStringLiteral("数据库文件已损坏")));
    QVERIFY(!QFile::exists(store.localPath() + QStringLiteral("-journal")));
    QCOMPARE(TestFileIo::read(store.localPath()), local);
    QCOMPARE(TestFileIo::read(store.agentPath()), agent);
    QVERIFY(!DBManager::checkLocalDatabaseIntegrity(store.accountFolder(), true));
}

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int writer = int(arguments.indexOf(kWriterArgument));
    if (writer > 0)
        return runWriter(arguments.mid(writer + 1), writeDirectly);
    const int workerWriter = int(arguments.indexOf(kWorkerWriterArgument));
    if (workerWriter > 0)
        return runWriter(arguments.mid(workerWriter + 1), writeThroughWorker);
    const int endpointWriter = int(arguments.indexOf(kEndpointWriterArgument));
    if (endpointWriter > 0)
        return runWriter(arguments.mid(endpointWriter + 1), writeThroughEndpoint);
    const int workerExit = int(arguments.indexOf(kWorkerExitArgument));
    if (workerExit > 0)
        return runWriter(arguments.mid(workerExit + 1), exitThroughWorker);
    const int hold = int(arguments.indexOf(kHoldArgument));
    if (hold > 0)
        return holdOpen(arguments.mid(hold + 1));
    const int create = int(arguments.indexOf(kCreateArgument));
    if (create > 0)
        return createAndBeKilled(arguments.mid(create + 1));
    const int pageExit = int(arguments.indexOf(kPageExitArgument));
    if (pageExit > 0)
        return runWriter(arguments.mid(pageExit + 1), exitDuringPage);
    const int startedPageExit = int(arguments.indexOf(kStartedPageExitArgument));
    if (startedPageExit > 0)
        return runWriter(arguments.mid(startedPageExit + 1), exitDuringPageWithWorker);
    const int endpointExit = int(arguments.indexOf(kEndpointExitArgument));
    if (endpointExit > 0)
        return runWriter(arguments.mid(endpointExit + 1), exitThroughEndpoint);
    TestMessageKill test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_messagekill.moc"
