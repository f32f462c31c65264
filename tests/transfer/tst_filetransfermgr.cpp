/*
 * Exercises the file transfer manager from outside: tests send plug-in events synchronously to the
 * message endpoint, read answers back from the same event's payload, and compare the events that
 * come out with expected text lines. A local HTTP server plays the ticket service, the download
 * point and the object store, and by default holds its replies so that transfers stay in flight. A
 * recording receiver stands in for the other plug-ins, both logging events and answering queries.
 * Work done by the worker arrives asynchronously, hence the polling waits, while results are held
 * back until tick() asks for them.
 */
#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadLayout.h"
#include "common/CommonFun.h"
#include "common/UrlTable.h"
#include "common/UserSettings.h"
#include "core/FriendData.h"
#include "core/MessageData.h"
#include "core/MetaTypes.h"
#include "core/OfflineFileData.h"
#include "platform/PlatformPaths.h"
#include "platform/PlatformSettings.h"
#include "transfer/FileTransferMgr.h"
#include "tests/support/PeerIds.h"
#include "tests/support/RecordingReceiver.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestHttpServer.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace PeerIds;

namespace {

constexpr int kWaitMs = 5000;
// Paths on the local server; initTestCase() writes the first three into the address file, and the
// store path is only reached through the redirect built by pointReply().
const QByteArray kTicketPath = "/im/upload";
const QByteArray kPointPath = "/im/downloadPoint.do";
const QByteArray kLoginPath = "/ids/login";
const QByteArray kStorePath = "/store/object-1";
// Transfers in this session are expected at receiver 8F0D under their own ids (4780 to 4783),
// while those of kPeerSession go to FE98.
const QString kAgentSession = QStringLiteral("KFCNL1_bob");
const QString kPeerSession = QStringLiteral("alice_bob");
// The length shows up in the expected progress: a completed download of it must end with 1500 of
// 1500.
const QByteArray kContent(1500, 'z');

// How the other plug-ins' events read, by message id.
const QMap<int, QString> kLayouts = {
    {4141, "text &OfflineFileData"},   {4782, "text &OfflineFileData"},  {4154, "text int64 int64 bool"},
    {4780, "text int64 int64 bool"},   {4712, "text int64 int64"},       {4819, "text int64 int64"},
    {4297, "text bool bool text text"}, {4783, "text bool bool text text"}, {4296, "text bool text bool"},
    {4781, "text bool text bool"},     {4713, "text bool text"},         {4820, "text bool text"},
    {4298, "text bool text text text"}, {4377, "text text bool int64"},   {4156, "text int text"},
    {4378, "text"},                    {4376, "&FileTransferData"},      {4399, "bool &MessageData"},
    {4151, "&FileTransferData"},       {4155, "text &FileTransferData"}, {4295, "bool"},
};

// The ids of the transfer events that report progress and results.
const QList<int> kReportIds = {4154, 4780, 4712, 4819, 4297, 4783, 4296, 4781, 4713, 4820, 4298};

// A receiver that also keeps the notice texts of event 4399.
class NoticeReceiver : public RecordingReceiver
{
public:
    // One "body|content" entry per notice, in order of arrival.
    QStringList noticeBodies;
    // One "toJid|fromJid" entry per notice, at the same index as its text in noticeBodies.
    QStringList noticeConversations;

protected:
    // Looks into the notice while the event is still being delivered, because the record it points
    // to belongs to that event.
    void customEvent(QEvent *event) override
    {
        auto *baseEvent = dynamic_cast<BaseEvent *>(event);
        if (baseEvent && baseEvent->getMsgId() == 4399) {
            QByteArray payload = baseEvent->getPayload();
            QDataStream in(&payload, QIODevice::ReadOnly);
            bool flag = true;
            qint64 address = 0;
            in >> flag >> address;
            // The number from the payload is followed as a pointer only if the event lists it
            // among its owned objects; zero or a foreign address is skipped and leaves both lists
            // as they were.
            if (address && baseEvent->getOwnedObjects().contains(address)) {
                const MessageData *notice = BaseEvent::fromAddress<MessageData>(address);
                noticeBodies << notice->body + QLatin1Char('|') + notice->content;
                noticeConversations << notice->toJid + QLatin1Char('|') + notice->fromJid;
            }
        }
        // Runs for 4399 as well, so that the notice also appears in the recorded events and not
        // just in the two lists.
        RecordingReceiver::customEvent(event);
    }
};

// One value written into an event payload; records travel as owned heap copies.
struct Field
{
    // Hides the value's type behind one signature, so that a QList<Field> can mix texts, numbers,
    // flags and records. The event is passed in because a record has to be owned by it.
    std::function<void(QDataStream &, BaseEvent &)> write;
    // Implicit on purpose, so that braces in a deliver() call turn plain values into fields. T
    // decides the bytes on the stream: a plain 0 goes out as a 4-byte int and qint64(0) as 8
    // bytes, so a 64-bit field needs the cast or the fields after it would be read from the wrong
    // place.
    template <typename T>
    Field(const T &value)
        : write([value](QDataStream &out, BaseEvent &) { out << value; })
    {
    }
    // Without this overload a C string would be streamed as length and raw bytes, which is not how
    // a QString is stored in a QDataStream.
    Field(const char *text)
        : Field(QString::fromUtf8(text))
    {
    }
    // Puts a record into the payload by way of the event: the copy is made when the field is
    // written, so each deliver() gets a copy of its own owned by its own event.
    template <typename T>
    static Field record(const T &value)
    {
        // The zero is a mere placeholder, since Field has no default constructor; its writer is
        // replaced on the next line.
        Field field(0);
        field.write = [value](QDataStream &out, BaseEvent &event) { out << event.ownCopy(value); };
        return field;
    }
};

// Builds a send request for bob. The file name is taken from the path, so "/x/early.bin" gives
// "early.bin"; callers change further members, such as iSaveToCloud, before sending.
OfflineFileData offline(const QString &id, const QString &path, const QString &session = kPeerSession)
{
    OfflineFileData data;
    data.strId = id;
    data.strReceiverJid = QStringLiteral("bob@im.example.invalid/pc");
    data.strFilePath = path;
    data.strFileName = QFileInfo(path).fileName();
    data.strChatSessionId = session;
    return data;
}

} // namespace

// The transfer manager driven through the plug-in's endpoint against a
// local HTTP server.
class TestFileTransferMgr : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void transferLimitSetting_data();
    void transferLimitSetting();
    void workerStartsWithConnection();
    void requestsBeforeConnectionWait();
    void limitQueueAndCancel();
    void onLineFilesShareTheLimit();
    void duplicateFailsAtOnce();
    void cloudSendIsRefused();
    void downloadThroughWorker();
    void routing_data();
    void routing();
    void resultsCollapseOncePerTick();
    void sendAnnouncements_data();
    void sendAnnouncements();
    void reconnectConnectsOnce();
    void onLineFileSentNotice();
    void removedOnLineFile_data();
    void removedOnLineFile();
    void resumeStateSurvivesRestart();
    void resumeProbe_data();
    void resumeProbe();
    void receivingPaths();
    void shutdownDuringTransfers();

private:
    // Delivers one event to the endpoint and returns its payload afterwards
    // (the answer of a query).
    QByteArray deliver(int msgId, const QList<Field> &fields = {});
    // For queries only: the payload read back starts out as the request's own, so for a message
    // that is not answered the result would come from the request fields.
    bool answerBool(int msgId, const QList<Field> &fields = {});
    QString answerText(int msgId, const QList<Field> &fields = {});
    // A manager of the test's own, made the process-wide one; 0 gives no
    // result timer, so that results are reported only on tick().
    void newManager(int notifyMs = 0);
    // Takes the place of the result timer, which newManager() turns off by default, so a test
    // decides when collected results go out.
    void tick();
    void connectUp() { deliver(4135, {true}); }
    QString writeFile(const QString &name, const QByteArray &content = QByteArray(10, 'x'));
    void send(const OfflineFileData &data) { deliver(4289, {Field::record(data)}); }
    // "id|receiver|payload" of the recorded events of these ids, in order.
    QStringList seen(const QList<int> &ids) const;
    QStringList reports() const { return seen(kReportIds); }
    // Set before newManager(): the tests rely on the manager picking up the limit when it is
    // constructed.
    void setLimit(int limit);
    // The download point's answer: the object store's address.
    TestHttpReply pointReply() const;
    void serveDownload();
    void writeSideFile(const QString &savePath, const FileTransferData &transfer, bool sizeAsText = false);

    // Lives for the whole run because it holds the address file that UrlTable has open, unlike
    // m_dir, which is new for every test.
    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    // This and the following pointers are rebuilt by init() and released one by one in cleanup(),
    // where the order matters.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<UserSettings> m_userSettings;
    std::unique_ptr<NoticeReceiver> m_receiver;
    std::unique_ptr<FileTransferMgr> m_manager;
    // What the online-file plug-in answers for query 4375, by transfer id.
    QMap<QString, FileTransferData> m_onLine;
    // The answer given to query 4161; onLineFileSentNotice() switches it to see the same value
    // come back from 4293.
    bool m_flag4161 = true;
};

// Runs once before the first test and prepares what outlives single tests: the server, the
// platform settings file and the address table.
void TestFileTransferMgr::initTestCase()
{
    // Keeps QStandardPaths locations apart from the real user's directories.
    QStandardPaths::setTestModeEnabled(true);
    MetaTypes::registerTransferTypes();
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_server.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QSettings settings(urlFile, QSettings::IniFormat);
    // The addresses are built from the running server, so start() has to come before these lines.
    settings.setValue(QStringLiteral("ImFile/uploadFileUrl"), m_server.url(QString::fromLatin1(kTicketPath)));
    settings.setValue(QStringLiteral("ImFile/downloadPointUrl"), m_server.url(QString::fromLatin1(kPointPath)));
    settings.setValue(QStringLiteral("Passport/loginurl"), m_server.url(QString::fromLatin1(kLoginPath)));
    settings.setValue(QStringLiteral("Passport/internalpassporturl"), m_server.url(QString::fromLatin1(kLoginPath)));
    // Puts the values on disk before UrlTable opens the same file.
    settings.sync();
    UrlTable::instance()->reopen(urlFile);
}

// Qt Test calls this before every test function and again before every data row, so rows do not
// inherit files, settings, recorded events or a manager from each other.
void TestFileTransferMgr::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    PlatformPaths::setDocumentsLocation(m_dir->filePath(QStringLiteral("Documents")));
    QDir().mkpath(CommonFun::getImInfoFolder());
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_context->installPassport(QStringLiteral("auth-1"));
    m_userSettings = std::make_unique<UserSettings>();
    m_userSettings->setMsgfilepath(m_dir->filePath(QStringLiteral("files")));
    m_userSettings->readUserSettings(QStringLiteral("alice"));
    QDir().mkpath(QFileInfo(m_userSettings->getUserConfigPath()).path());
    CommonFun::setUserSettings(m_userSettings.get());
    // The server is shared by all tests; without clearing, requestCount() would include requests
    // of earlier ones and replies set by them would still be served.
    m_server.clearRequests();
    m_server.clearReplies();
    // Held replies keep a transfer running until releaseHeld() or a cancel, which lets tests count
    // how many requests are out at the same time. Tests that need a download to proceed replace
    // the reply.
    m_server.setReply(kTicketPath, TestHttpReply::held());
    m_server.setReply(kPointPath, TestHttpReply::held());

    m_onLine.clear();
    m_flag4161 = true;
    m_receiver = std::make_unique<NoticeReceiver>();
    m_receiver->layouts = kLayouts;
    // Plays the online-file plug-in: a transfer missing from m_onLine leaves the event unanswered,
    // so tests must insert the record before they use its id.
    m_receiver->answers.insert(4375, [this](BaseEvent &event) {
        const QString id = RecordingReceiver::requestText(event);
        if (m_onLine.contains(id))
            RecordingReceiver::answerRecord(event, m_onLine.value(id));
    });
    m_receiver->answers.insert(4161, [this](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << m_flag4161;
        event.setPayload(answer);
    });
    // Answers with bob whoever is asked for; his remark "Bob B" is the name expected in the notice
    // text of onLineFileSentNotice().
    m_receiver->answers.insert(4157, [](BaseEvent &event) {
        FriendData bob(QStringLiteral("bob@im.example.invalid"));
        bob.remark = QStringLiteral("Bob B");
        RecordingReceiver::answerRecord(event, bob);
    });
    // Supplies five texts for the query that a send with iSaveToCloud set makes, as
    // cloudSendIsRefused() checks.
    m_receiver->answers.insert(4230, [](BaseEvent &event) {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        out << QStringLiteral("t1") << QStringLiteral("t2") << QStringLiteral("folder-9") << QStringLiteral("t4")
            << QStringLiteral("cloud-user");
        event.setPayload(answer);
    });
    // Installed before the manager is built, so that queries and events of the manager find the
    // receiver in place from the start.
    m_receiver->install();
    newManager();
}

// Tears down in dependency order: the manager first, then what it uses, and the directory holding
// the files last.
void TestFileTransferMgr::cleanup()
{
    // Unregistered before it is destroyed, so that the endpoint is not left with a pointer to a
    // dead manager.
    FileTransferMgr::setInstance(nullptr);
    // The destructor still writes the resume group to the user's config file, so the user settings
    // and the directory must exist at this point.
    m_manager.reset();
    // Held replies are let go only after the manager is gone, so they cannot start new work in it.
    m_server.releaseHeld();
    m_receiver.reset();
    // The global pointer is cleared before the object behind it is freed.
    CommonFun::setUserSettings(nullptr);
    m_userSettings.reset();
    m_context.reset();
    PlatformPaths::setDocumentsLocation(QString());
    m_dir.reset();
}

// Replaces the manager of init() too, which is how a test applies a new limit or imitates a
// restart of the program.
void TestFileTransferMgr::newManager(int notifyMs)
{
    FileTransferMgr::setInstance(nullptr);
    // The old manager is gone before the new one is constructed, so the resume group saved by the
    // old destructor is on hand for the new one, and two managers never exist here side by side.
    m_manager.reset();
    m_manager = std::make_unique<FileTransferMgr>();
    m_manager->setNotifyInterval(notifyMs);
    FileTransferMgr::setInstance(m_manager.get());
}

// Has the manager report its collected results, then flushes the posted events so that the
// receiver has recorded them when the call returns.
void TestFileTransferMgr::tick()
{
    m_manager->slot_NotifyFileTransferFinished();
    QCoreApplication::sendPostedEvents();
}

// The event lives on the stack and is sent, not posted: handling is finished when sendEvent()
// returns, and an answer has by then replaced the request in the payload. Records written as
// fields belong to this event, so they are not to be used after the call.
QByteArray TestFileTransferMgr::deliver(int msgId, const QList<Field> &fields)
{
    BaseEvent event(msgId, QByteArray(), kOwn, kFE98, {}, false, false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    // Fields go out in list order and must match, in number and type, what the message's handler
    // reads.
    for (const Field &field : fields)
        field.write(out, event);
    event.setPayload(payload);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), &event);
    return event.getPayload();
}

// An empty answer reads as false, so a check for false alone does not prove that the query was
// answered.
bool TestFileTransferMgr::answerBool(int msgId, const QList<Field> &fields)
{
    QByteArray answer = deliver(msgId, fields);
    QDataStream in(&answer, QIODevice::ReadOnly);
    bool value = false;
    in >> value;
    return value;
}

// An empty answer and an empty text both come back as an empty string.
QString TestFileTransferMgr::answerText(int msgId, const QList<Field> &fields)
{
    QByteArray answer = deliver(msgId, fields);
    QDataStream in(&answer, QIODevice::ReadOnly);
    QString value;
    in >> value;
    return value;
}

QString TestFileTransferMgr::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir->filePath(name);
    TestFileIo::write(path, content);
    return path;
}

// Filters the record by id but keeps the order of arrival across ids. Each line carries four
// characters of the receiver id, skipping its first, as in "4295|FE98|[true]". The payload is
// filled in last, so a percent sign in it cannot be taken for a placeholder. Nothing is removed
// from the record, so counts grow over a whole test.
QStringList TestFileTransferMgr::seen(const QList<int> &ids) const
{
    QStringList lines;
    for (const RecordedEvent &event : m_receiver->events) {
        if (ids.contains(event.msgId))
            lines << QStringLiteral("%1|%2|%3").arg(event.msgId).arg(event.receiverId.mid(1, 4)).arg(event.payload);
    }
    return lines;
}

void TestFileTransferMgr::setLimit(int limit)
{
    QSettings info(CommonFun::getImInfoIniPath(), QSettings::IniFormat);
    info.setValue(QStringLiteral("msgSetting/MaxTransferFileNum"), limit);
    // Written out at once, so that the manager built next finds the value.
    info.sync();
}

// Sends the client on to the object store with a 302. The query string stays out of path matching,
// so the store request is still found under kStorePath.
TestHttpReply TestFileTransferMgr::pointReply() const
{
    TestHttpReply point = TestHttpReply::withStatus(302);
    point.header("Location", (m_server.url(QString::fromLatin1(kStorePath))
                              + QStringLiteral("?qelAccessKeyId=KEY1&Signature=SIG"))
                                 .toLatin1());
    return point;
}

// Replaces the held reply of the download point, so that a download runs through the redirect to
// the full content.
void TestFileTransferMgr::serveDownload()
{
    m_server.setReply(kPointPath, pointReply());
    m_server.setReply(kStorePath, TestHttpReply::ok(kContent));
}

// Limits from 1 to 20 are kept. Values just outside (0 and 21), a negative one, text and a missing
// key become 5, and the last column checks that the 5 is also written back to the file.
void TestFileTransferMgr::transferLimitSetting_data()
{
    QTest::addColumn<QVariant>("stored"); // invalid: no key
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("after");

    QTest::newRow("missing") << QVariant() << 5 << "5";
    QTest::newRow("zero") << QVariant(0) << 5 << "5";
    QTest::newRow("21") << QVariant(21) << 5 << "5";
    QTest::newRow("negative") << QVariant(-3) << 5 << "5";
    QTest::newRow("text") << QVariant("many") << 5 << "5";
    QTest::newRow("1") << QVariant(1) << 1 << "1";
    QTest::newRow("20") << QVariant(20) << 20 << "20";
}

void TestFileTransferMgr::transferLimitSetting()
{
    QFETCH(QVariant, stored);
    QFETCH(int, limit);
    QFETCH(QString, after);
    {
        // The inner scope ends the QSettings object, and with that writes the value, before the
        // manager under test reads it.
        QSettings info(CommonFun::getImInfoIniPath(), QSettings::IniFormat);
        // The manager made by init() has already stored the default, so without this the "missing"
        // row would find a 5.
        info.remove(QStringLiteral("msgSetting/MaxTransferFileNum"));
        if (stored.isValid())
            info.setValue(QStringLiteral("msgSetting/MaxTransferFileNum"), stored);
    }
    // A separate manager, because newManager() has set the notify interval of the shared one to 0
    // and the period checked below would be lost.
    FileTransferMgr manager;
    QCOMPARE(manager.maxTransferFileNum(), limit);
    // The result timer runs for the manager's life with its one-second period.
    QCOMPARE(manager.notifyInterval(), FileTransferMgr::kNotifyIntervalMs);
    const QSettings info(CommonFun::getImInfoIniPath(), QSettings::IniFormat);
    QCOMPARE(info.value(QStringLiteral("msgSetting/MaxTransferFileNum")).toString(), after);
}

// Event 4135 with false creates no worker, repeated true is harmless, and a later false leaves the
// existing worker in place.
void TestFileTransferMgr::workerStartsWithConnection()
{
    deliver(4135, {false});
    QVERIFY(!m_manager->hasWorker());
    connectUp();
    connectUp();
    QVERIFY(m_manager->hasWorker());
    // A worker alone does not count as activity: 4294 answers true only once a transfer is waiting
    // or running.
    QVERIFY(!answerBool(4294));
    deliver(4135, {false});
    QVERIFY(m_manager->hasWorker());
}

void TestFileTransferMgr::requestsBeforeConnectionWait()
{
    send(offline(QStringLiteral("early"), writeFile(QStringLiteral("early.bin"))));
    QVERIFY(!m_manager->hasWorker());
    // The request counts as activity although it is only stored and nothing has reached the
    // server.
    QVERIFY(answerBool(4294));
    QCOMPARE(m_server.requestCount(), 0);
    // A cancelled waiting request never goes out.
    send(offline(QStringLiteral("dropped"), writeFile(QStringLiteral("dropped.bin"))));
    deliver(4288, {QStringLiteral("dropped"), false});
    connectUp();
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(1), kWaitMs);
    // One request in total, for "early"; a second would mean that the cancelled one had been sent
    // after all.
    QCOMPARE(m_server.requestCount(), 1);
    QVERIFY(answerBool(4294));
}

// With a limit of 2, three sends give two requests at the server and one in the queue, and the
// numbers are followed through a cancel down to zero.
void TestFileTransferMgr::limitQueueAndCancel()
{
    setLimit(2);
    newManager();
    connectUp();
    for (const char *id : {"a", "b", "c"})
        send(offline(QString::fromLatin1(id), writeFile(QString::fromLatin1(id) + QStringLiteral(".bin"))));
    // transferingNum() includes the waiting send, so it reads 3 while the server holds 2.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(3), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 2, kWaitMs);
    QCOMPARE(m_server.requestCount(), 2);
    QVERIFY(answerBool(4294));

    // Cancelling a running send frees its place for the waiting one.
    deliver(4288, {QStringLiteral("a"), false});
    // The third request is that of "c" moving up; the count falls from 3 to 2 because "a" has
    // left.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(2), kWaitMs);

    // The released ticket replies carry no usable ticket, so "b" and "c" both end as failures and
    // the count reaches zero.
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(0), kWaitMs);
    QVERIFY(!answerBool(4294));
    tick();
    // The cancelled one reports nothing; the others fail (an empty ticket
    // reply) and come in ascending id order in one tick.
    QCOMPARE(reports(), (QStringList{R"(4297|FE98|["b", false, false, "JsonString prase error!", ""])",
                                     R"(4297|FE98|["c", false, false, "JsonString prase error!", ""])"}));
}

// Online files and HTTP sends draw on the same places. With a limit of 1 the accepted online file
// blocks the send until it has ended.
void TestFileTransferMgr::onLineFilesShareTheLimit()
{
    setLimit(1);
    newManager();
    connectUp();
    FileTransferData online;
    online.id = QStringLiteral("j1");
    m_onLine.insert(online.id, online);
    deliver(4151, {Field::record(online)});
    deliver(4377, {QStringLiteral("j1"), m_dir->filePath(QStringLiteral("j1.bin")), false, qint64(0)});
    // Waits until the accept has come through, so that the online file is sure to hold the place
    // before the send competes for it.
    QTRY_COMPARE_WITH_TIMEOUT(seen({4377}).size(), 1, kWaitMs);
    // The accepted online file holds the one place: the send waits.
    send(offline(QStringLiteral("u1"), writeFile(QStringLiteral("u1.bin"))));
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(2), kWaitMs);
    // Two transfers are known, yet no request has gone out: the second is waiting.
    QCOMPARE(m_server.requestCount(), 0);
    // The online file ends (the endpoint's 4153): the send starts.
    deliver(4153, {Field::record(online)});
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(1), kWaitMs);
}

// Sending an id that is already in flight is answered with a failure of its own, code "0" and no
// message, without disturbing the first send.
void TestFileTransferMgr::duplicateFailsAtOnce()
{
    connectUp();
    const QString path = writeFile(QStringLiteral("d.bin"));
    send(offline(QStringLiteral("d1"), path));
    send(offline(QStringLiteral("d1"), path));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    // The comma expression ticks on every poll; with the timer off, a result arriving between two
    // polls would otherwise stay unreported until the timeout.
    QTRY_VERIFY_WITH_TIMEOUT((tick(), !reports().isEmpty()), kWaitMs);
    QCOMPARE(reports(), QStringList{R"(4297|FE98|["d1", false, false, "", "0"])"});
    // The first goes on and reports its own result later.
    m_server.releaseHeld();
    // Reports accumulate over the test, so the second result is the one that brings the size to 2.
    QTRY_COMPARE_WITH_TIMEOUT((tick(), reports().size()), 2, kWaitMs);
    QCOMPARE(reports().last(), QStringLiteral(R"(4297|FE98|["d1", false, false, "JsonString prase error!", ""])"));
}

void TestFileTransferMgr::cloudSendIsRefused()
{
    connectUp();
    OfflineFileData data = offline(QStringLiteral("c1"), writeFile(QStringLiteral("c.bin")));
    data.iSaveToCloud = 1;
    send(data);
    // No wait is needed: the query is made while deliver() is still handling the send.
    QCOMPARE(seen({4230}).size(), 1);
    QVERIFY(seen({4230}).first().startsWith(QStringLiteral("4230|D242|")));
    // No transfer class serves the cloud save: the worker refuses it and the
    // sender hears of it like of any failed send.
    QTRY_VERIFY_WITH_TIMEOUT((tick(), !reports().isEmpty()), kWaitMs);
    QCOMPARE(reports(), QStringList{R"(4297|FE98|["c1", false, false, "error type!", ""])"});
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(!answerBool(4294));
}

// Takes a download the whole way, from request over redirect to file on disk, and checks the path
// registered as being received along the way.
void TestFileTransferMgr::downloadThroughWorker()
{
    serveDownload();
    connectUp();
    const QString path = m_dir->filePath(QStringLiteral("got.bin"));
    // The order is fixed by the message: the file size goes as text, the position after the path
    // as a flag and a 64-bit number, and the last flag is the mark that returns as the last value
    // of 4154 and 4296.
    deliver(4285, {kPeerSession, QStringLiteral("42"), QStringLiteral("got.bin"), QString::number(kContent.size()),
                   QStringLiteral("dl1"), QByteArray("ts"), QByteArray("bob"), QByteArray("cert"),
                   QUrl(QStringLiteral("R-1")), path, false, qint64(0), false});
    // The path counts as being received as soon as the request is taken, before any byte has
    // arrived.
    QVERIFY(answerBool(4292, {path}));
    QTRY_VERIFY_WITH_TIMEOUT((tick(), seen({4296}).size() == 1), kWaitMs);
    QCOMPARE(seen({4296}), QStringList{R"(4296|FE98|["dl1", true, "200", false])"});
    QCOMPARE(TestFileIo::read(path), kContent);
    const QStringList progress = seen({4154});
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last(), QStringLiteral(R"(4154|FE98|["dl1", 1500, 1500, false])"));
    // Progress goes without a sender id.
    for (const RecordedEvent &event : m_receiver->events)
        if (event.msgId == 4154)
            QVERIFY(event.senderId.isEmpty());
    // The path is released separately from the result, so it may still be registered for a moment
    // after 4296 has been seen.
    QTRY_VERIFY_WITH_TIMEOUT(!answerBool(4292, {path}), kWaitMs);
    QVERIFY(!answerBool(4294));
}

namespace {

// Who asks for the transfer before its progress and result come in.
enum Asker {
    OfflineSend,
    AgentSend,
    ShareSend,
    CloudSend,
    OfflineDownload,
    // Differs from OfflineDownload only in the last flag of 4285, which must come back in both
    // progress and result.
    MarkedDownload,
    AgentDownload,
    FavouriteDownload,
    DingDownload,
    ShareDownload,
    AgentShareDownload,
    // Makes no request, so progress and result arrive for an id nobody has asked for.
    NoAsker,
};

} // namespace

// Each row pairs a kind of request with the request type of its result and gives the expected
// lines. An empty result means that nothing is to be reported.
void TestFileTransferMgr::routing_data()
{
    QTest::addColumn<int>("asker");
    QTest::addColumn<int>("resultType");
    QTest::addColumn<QString>("progress");
    QTest::addColumn<QString>("result");

    const QString plain = R"(4154|FE98|["t", 5, 10, false])";
    const QString marked = R"(4154|FE98|["t", 5, 10, true])";
    const QString agent = R"(4780|8F0D|["t", 5, 10, false])";
    QTest::newRow("offline send") << int(OfflineSend) << 3 << plain
                                  << R"(4297|FE98|["t", false, false, "E", "500"])";
    QTest::newRow("agent send") << int(AgentSend) << 3 << agent << R"(4783|8F0D|["t", false, false, "E", "500"])";
    QTest::newRow("group share send") << int(ShareSend) << 13 << marked
                                      << R"(4298|FE98|["t", false, "E", "F-1", "500"])";
    // The worker has no transfer class for a save to the cloud; its refusal
    // reaches the sender as the send's result.
    QTest::newRow("cloud send") << int(CloudSend) << 9 << plain << R"(4297|FE98|["t", false, false, "E", "500"])";
    QTest::newRow("offline download") << int(OfflineDownload) << 4 << plain
                                      << R"(4296|FE98|["t", false, "500", false])";
    QTest::newRow("marked download") << int(MarkedDownload) << 4 << marked
                                     << R"(4296|FE98|["t", false, "500", true])";
    QTest::newRow("agent download") << int(AgentDownload) << 4 << agent << R"(4781|8F0D|["t", false, "500", false])";
    // An ordinary download, a favourite and an urgent message share result type 4; only the
    // request made earlier under the id tells them apart.
    QTest::newRow("favourite") << int(FavouriteDownload) << 4 << R"(4712|D242|["t", 5, 10])"
                               << R"(4713|D242|["t", false, "500"])";
    QTest::newRow("urgent message") << int(DingDownload) << 4 << R"(4819|FE98|["t", 5, 10])"
                                    << R"(4820|FE98|["t", false, "500"])";
    QTest::newRow("share download") << int(ShareDownload) << 10 << plain << R"(4296|FE98|["t", false, "500", false])";
    QTest::newRow("agent share download") << int(AgentShareDownload) << 10 << agent
                                          << R"(4781|8F0D|["t", false, "500", false])";
    // Progress for an unknown id takes the plain route, but a result of type 7 has no event and is
    // dropped.
    QTest::newRow("other type") << int(NoAsker) << 7 << plain << QString();
}

// The connection never comes up, so requests are merely remembered by the manager. Progress and
// result are then fed straight into its slots, which tests the choice of event and receiver
// without any network.
void TestFileTransferMgr::routing()
{
    QFETCH(int, asker);
    QFETCH(int, resultType);
    QFETCH(QString, progress);
    QFETCH(QString, result);

    const QString id = QStringLiteral("t");
    const QString path = writeFile(QStringLiteral("t.bin"));
    const QUrl url(QStringLiteral("R-1"));
    auto download = [&](const QString &session, bool mark) {
        deliver(4285, {session, QStringLiteral("1"), QStringLiteral("t.bin"), QStringLiteral("10"), id, QByteArray(),
                       QByteArray(), QByteArray(), url, path, false, qint64(0), mark});
    };
    // The layout of 4286 is shorter than that of 4285: two byte arrays instead of three, and
    // nothing after the path.
    auto share = [&](const QString &session) {
        deliver(4286, {session, QStringLiteral("1"), QStringLiteral("t.bin"), QStringLiteral("10"), id, QByteArray(),
                       QByteArray(), url, path});
    };
    OfflineFileData data = offline(id, path);
    switch (Asker(asker)) {
    case OfflineSend: send(data); break;
    case AgentSend: send(offline(id, path, kAgentSession)); break;
    case ShareSend: data.isGroupShare = true; send(data); break;
    case CloudSend: data.iSaveToCloud = 1; send(data); break;
    case OfflineDownload: download(kPeerSession, false); break;
    case MarkedDownload: download(kPeerSession, true); break;
    case AgentDownload: download(kAgentSession, false); break;
    // Requests 4711 and 4818 carry the same first five fields; 4818 adds the session.
    case FavouriteDownload: deliver(4711, {id, QStringLiteral("t.bin"), QStringLiteral("R-1"), path, qint64(10)}); break;
    case DingDownload:
        deliver(4818, {id, QStringLiteral("t.bin"), QStringLiteral("R-1"), path, qint64(10), kPeerSession});
        break;
    case ShareDownload: share(kPeerSession); break;
    case AgentShareDownload: share(kAgentSession); break;
    case NoAsker: break;
    }

    m_manager->slot_mProgress(id, 5, 10);
    CFileTransResultData finished;
    finished.bSuccess = false;
    finished.iRequestType = resultType;
    finished.strHttpCode = QStringLiteral("500");
    finished.strErrorMsg = QStringLiteral("E");
    finished.strFileId = QStringLiteral("F-1");
    finished.strSessionId = id;
    m_manager->slot_HttpRequestFinished(finished);
    // Flushing here makes sure that a result posted too early would be seen, not just still
    // waiting in the queue.
    QCoreApplication::sendPostedEvents();
    // Progress goes at once, the result only with the tick.
    QCOMPARE(reports(), QStringList{progress});
    tick();
    // The first line is the progress checked above, so comparison starts after it.
    QCOMPARE(reports().mid(1), result.isEmpty() ? QStringList() : QStringList{result});
    tick();
    // A second tick adds nothing, because a reported result is forgotten.
    QCOMPARE(reports().size(), result.isEmpty() ? 1 : 2);
}

// Results are kept by id until the tick: a later one replaces an earlier one, a cancel removes it,
// and the rest go out in ascending id order.
void TestFileTransferMgr::resultsCollapseOncePerTick()
{
    auto result = [this](const QString &id, bool ok, const QString &code) {
        CFileTransResultData data;
        data.bSuccess = ok;
        data.iRequestType = 3;
        data.strHttpCode = code;
        data.strSessionId = id;
        m_manager->slot_HttpRequestFinished(data);
    };
    // The results come in as b, c, a, b. The second "b" overwrites the failure with code 201 and
    // "c" is cancelled below, so the tick reports "a" and then "b" with success.
    result(QStringLiteral("b"), false, QStringLiteral("0"));
    result(QStringLiteral("c"), true, QStringLiteral("200"));
    result(QStringLiteral("a"), true, QStringLiteral("200"));
    result(QStringLiteral("b"), true, QStringLiteral("201"));
    // A result cancelled before the tick is never reported.
    deliver(4288, {QStringLiteral("c"), true});
    QCoreApplication::sendPostedEvents();
    QVERIFY(reports().isEmpty());
    tick();
    QCOMPARE(reports(), (QStringList{R"(4297|FE98|["a", true, false, "", "200"])",
                                     R"(4297|FE98|["b", true, false, "", "201"])"}));
    tick();
    // The tick emptied the collection, so the count stays at 2 until a new result is added.
    QCOMPARE(reports().size(), 2);
    // A later result of the same id comes with a later tick.
    result(QStringLiteral("a"), false, QStringLiteral("500"));
    tick();
    QCOMPARE(reports().size(), 3);
}

// The session picks the receiver, with an empty one treated like a peer. An id beginning with
// "NAIL" suppresses the announcement, and the last row shows that the comparison is
// case-sensitive.
void TestFileTransferMgr::sendAnnouncements_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("announced");

    QTest::newRow("peer") << "s1" << kPeerSession << R"(4141|FE98|["s1", OfflineFileData{strId="s1"}])";
    QTest::newRow("no session") << "s1" << QString() << R"(4141|FE98|["s1", OfflineFileData{strId="s1"}])";
    QTest::newRow("agent") << "s1" << kAgentSession << R"(4782|8F0D|["s1", OfflineFileData{strId="s1"}])";
    QTest::newRow("NAIL") << "NAIL-1" << kAgentSession << QString();
    QTest::newRow("nail is not NAIL") << "nail-1" << kPeerSession
                                      << R"(4141|FE98|["nail-1", OfflineFileData{strId="nail-1"}])";
}

void TestFileTransferMgr::sendAnnouncements()
{
    QFETCH(QString, id);
    QFETCH(QString, session);
    QFETCH(QString, announced);
    connectUp();
    send(offline(id, writeFile(QStringLiteral("s.bin")), session));
    // Compared without waiting, since the announcement is sent synchronously from within the send.
    QCOMPARE(seen({4141, 4782}), announced.isEmpty() ? QStringList() : QStringList{announced});
    for (const RecordedEvent &event : m_receiver->events)
        if (event.msgId == 4141 || event.msgId == 4782)
            QVERIFY(!event.async);
    // Announced or not, the file goes out.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    const TestHttpRequest ticket = m_server.lastRequest();
    QCOMPARE(ticket.path, kTicketPath);
}

// Going up, down and up again must leave each worker signal connected once; a doubled connection
// would show as repeated 4151 or 4377 lines.
void TestFileTransferMgr::reconnectConnectsOnce()
{
    FileTransferData online;
    online.id = QStringLiteral("j1");
    online.fileName = QStringLiteral("a.bin");
    m_onLine.insert(online.id, online);
    connectUp();
    deliver(4135, {false});
    connectUp();
    deliver(4151, {Field::record(online)});
    QTRY_COMPARE_WITH_TIMEOUT(seen({4151}), QStringList{R"(4151|FE98|[FileTransferData{id="j1"}])"}, kWaitMs);
    const QString save = m_dir->filePath(QStringLiteral("j1.bin"));
    deliver(4377, {QStringLiteral("j1"), save, false, qint64(0)});
    QTRY_COMPARE_WITH_TIMEOUT(seen({4377}).size(), 1, kWaitMs);
    // The flushes give a duplicate that is still queued the chance to arrive before the exact
    // comparison.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(seen({4377}), QStringList{"4377|5EE3|[\"j1\", \"" + save + "\", false, 0]"});
    QVERIFY(answerBool(4292, {save}));
    QVERIFY(answerBool(4294));

    // While the connection is down the worker's reports do not come in; the
    // online transfer ends.
    deliver(4135, {false});
    // Ends the online transfer while disconnected; both the activity query and the path query must
    // then turn false even though worker reports are not coming in.
    deliver(4152, {QStringLiteral("j1"), 0});
    QTRY_VERIFY_WITH_TIMEOUT(!answerBool(4294), kWaitMs);
    QVERIFY(!answerBool(4292, {save}));
}

// Query 4293 passes on the answer of 4161, but the notice and the 4376 record are produced in
// either case, which is why two of each are expected.
void TestFileTransferMgr::onLineFileSentNotice()
{
    m_flag4161 = true;
    QVERIFY(answerBool(4293, {QStringLiteral("bob@im.example.invalid/pc"), QStringLiteral("/home/a/报告.pdf")}));
    m_flag4161 = false;
    QVERIFY(!answerBool(4293, {QStringLiteral("bob@im.example.invalid/pc"), QStringLiteral("/home/a/报告.pdf")}));
    // The notices are posted, so they need a wait, unlike the synchronous 4376.
    QTRY_COMPARE_WITH_TIMEOUT(m_receiver->noticeBodies.size(), 2, kWaitMs);
    // The text is put together from the remark of the friend record and the file name without its
    // folder; body and content are the same.
    QCOMPARE(m_receiver->noticeBodies.first(),
             QStringLiteral("您向Bob B发送了在线文件：报告.pdf|您向Bob B发送了在线文件：报告.pdf"));
    QCOMPARE(m_receiver->noticeConversations.first(),
             QStringLiteral("bob@im.example.invalid|alice@im.example.invalid"));
    const QStringList sent = seen({4376});
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.first().startsWith(QStringLiteral("4376|5EE3|")));
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == 4376)
            QVERIFY(!event.async);
        if (event.msgId == 4399) {
            QVERIFY(event.async);
            QVERIFY(event.payload.startsWith(QStringLiteral("[false, MessageData")));
        }
    }
}

// The value goes into transferValue2: with 0 the removal is followed by a 4156 naming the sender,
// with 3 there is just the 4378.
void TestFileTransferMgr::removedOnLineFile_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QStringList>("events");
    QTest::newRow("announced") << 0
                               << QStringList{R"(4378|5EE3|["j2"])",
                                              R"(4156|5EE3|["carol@im.example.invalid", 0, "j2"])"};
    QTest::newRow("silent") << 3 << QStringList{R"(4378|5EE3|["j2"])"};
}

void TestFileTransferMgr::removedOnLineFile()
{
    QFETCH(int, value);
    QFETCH(QStringList, events);
    FileTransferData online;
    online.id = QStringLiteral("j2");
    online.senderId = QStringLiteral("carol@im.example.invalid");
    online.transferValue2 = value;
    // The sender named in 4156 comes from this record, so it has to be in place before the events
    // are delivered.
    m_onLine.insert(online.id, online);
    connectUp();
    deliver(4151, {Field::record(online)});
    deliver(4378, {QStringLiteral("j2")});
    // The synchronous 4378 arrives before the posted 4156.
    QTRY_COMPARE_WITH_TIMEOUT(seen({4156, 4378}), events, kWaitMs);
}

// Leaves what an interrupted download needs for resuming: for "movie.mkv" the partial file
// "movie.mkv.tmp" and the description "movie.mkv.tmp.cfg". The settings object writes its file
// when the function returns.
void TestFileTransferMgr::writeSideFile(const QString &savePath, const FileTransferData &transfer, bool sizeAsText)
{
    TestFileIo::write(savePath + QStringLiteral(".tmp"), "part");
    QSettings side(savePath + QStringLiteral(".tmp.cfg"), QSettings::IniFormat);
    side.setValue(QStringLiteral("FileInfo/SenderID"), transfer.senderId);
    side.setValue(QStringLiteral("FileInfo/fileName"), transfer.fileName);
    if (sizeAsText)
        side.setValue(QStringLiteral("FileInfo/size"), QString::number(transfer.fileSize));
    else
        side.setValue(QStringLiteral("FileInfo/size"), transfer.fileSize);
    side.setValue(QStringLiteral("FileInfo/date"), transfer.transferTime);
}

// Accepted online files leave their save path in the user's config under a key made from the
// file's data, not from the transfer id. The test follows those entries through two replacements
// of the manager.
void TestFileTransferMgr::resumeStateSurvivesRestart()
{
    FileTransferData first;
    first.id = QStringLiteral("j1");
    first.fileName = QStringLiteral("movie.mkv");
    first.fileSize = 123456;
    first.senderId = QStringLiteral("bob@im.example.invalid");
    first.transferTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Has the same name, size and date as the first but another id, so both lead to the same key.
    FileTransferData twin = first;
    twin.id = QStringLiteral("j2");
    FileTransferData other = first;
    other.id = QStringLiteral("j3");
    // A different name is enough for a key of its own.
    other.fileName = QStringLiteral("other.mkv");
    for (const FileTransferData &t : {first, twin, other})
        m_onLine.insert(t.id, t);

    const QString firstPath = m_dir->filePath(QStringLiteral("first/movie.mkv"));
    const QString twinPath = m_dir->filePath(QStringLiteral("twin/movie.mkv"));
    const QString otherPath = m_dir->filePath(QStringLiteral("other.mkv"));
    connectUp();
    for (const FileTransferData &t : {first, other})
        deliver(4151, {Field::record(t)});
    deliver(4377, {QStringLiteral("j1"), firstPath, false, qint64(0)});
    deliver(4377, {QStringLiteral("j3"), otherPath, true, qint64(9)});
    QTRY_COMPARE_WITH_TIMEOUT(seen({4377}).size(), 2, kWaitMs);
    QCOMPARE(answerText(4283, {QStringLiteral("j1")}), firstPath);

    // The same name, size and date share one key: the later accept wins.
    deliver(4151, {Field::record(twin)});
    deliver(4377, {QStringLiteral("j2"), twinPath, false, qint64(0)});
    QTRY_COMPARE_WITH_TIMEOUT(seen({4377}).size(), 3, kWaitMs);
    // Asked for j1, the manager now answers with the path accepted for j2, because it looks up by
    // the shared key.
    QCOMPARE(answerText(4283, {QStringLiteral("j1")}), twinPath);

    const QString key = FileTransferMgr::resumeKey(first);
    QCOMPARE(key.size(), 40);
    QCOMPARE(key, key.toUpper());
    {
        const QSettings stored(m_userSettings->getUserConfigPath(), QSettings::IniFormat);
        // Three files were accepted but two entries are stored: the twin replaced the path of
        // entry 0, and "other" stays at entry 1.
        QCOMPARE(stored.value(QStringLiteral("ResumeFile/Num")).toString(), QStringLiteral("2"));
        QCOMPARE(stored.value(QStringLiteral("ResumeFile/file0")).toString(), key);
        QCOMPARE(stored.value(QStringLiteral("ResumeFile/file0path")).toString(), twinPath);
        QCOMPARE(stored.value(QStringLiteral("ResumeFile/file1path")).toString(), otherPath);
    }

    // A new manager reads the group back on the first query.
    newManager();
    QCOMPARE(answerText(4283, {QStringLiteral("j1")}), twinPath);
    QCOMPARE(answerText(4283, {QStringLiteral("j3")}), otherPath);
    QCOMPARE(answerText(4283, {QStringLiteral("unknown")}), QString());
    // A recorded path alone is not enough to resume; the partial file and its description must
    // exist as well.
    QVERIFY(!answerBool(4281, {QStringLiteral("j1")}));
    writeSideFile(twinPath, first);
    QVERIFY(answerBool(4281, {QStringLiteral("j1")}));
    // The destructor writes the group once more, with everything it knows.
    newManager();
    // j2 is resumable through the files written for j1's record, as both ids lead to the same key
    // and path.
    QVERIFY(answerBool(4281, {QStringLiteral("j2")}));
    const QSettings stored(m_userSettings->getUserConfigPath(), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("ResumeFile/Num")).toString(), QStringLiteral("2"));
}

// The change column names the one thing that resumeProbe() alters. Size, date, sender and name
// must all match the stored description, and both files must be there.
void TestFileTransferMgr::resumeProbe_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("resumable");
    QTest::newRow("same") << "" << true;
    QTest::newRow("size as text") << "sizeText" << true;
    QTest::newRow("other size") << "size" << false;
    QTest::newRow("other date") << "date" << false;
    QTest::newRow("other sender") << "sender" << false;
    QTest::newRow("name in other case") << "name" << false;
    QTest::newRow("partial file gone") << "noTmp" << false;
    QTest::newRow("side file gone") << "noCfg" << false;
    QTest::newRow("more entries announced than stored") << "num" << true;
}

void TestFileTransferMgr::resumeProbe()
{
    QFETCH(QString, change);
    QFETCH(bool, resumable);
    FileTransferData transfer;
    transfer.id = QStringLiteral("j1");
    transfer.fileName = QStringLiteral("movie.mkv");
    // Beyond the 32-bit range, so a size cut short anywhere on the way would not match.
    transfer.fileSize = 5000000000LL;
    transfer.senderId = QStringLiteral("bob@im.example.invalid");
    transfer.transferTime = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7));
    m_onLine.insert(transfer.id, transfer);
    const QString savePath = m_dir->filePath(QStringLiteral("movie.mkv"));
    {
        // Written by an earlier run.
        QSettings stored(m_userSettings->getUserConfigPath(), QSettings::IniFormat);
        // The manager from init() already exists, but it reads the group on the first query, so
        // values written now still count. The "num" row claims 4 entries while one is stored, and
        // the empty ones must not spoil the lookup.
        stored.setValue(QStringLiteral("ResumeFile/Num"), change == QLatin1String("num") ? 4 : 1);
        stored.setValue(QStringLiteral("ResumeFile/file0"), FileTransferMgr::resumeKey(transfer));
        stored.setValue(QStringLiteral("ResumeFile/file0path"), savePath);
    }
    // The description starts as an exact copy, so each row fails, if at all, because of its single
    // change.
    FileTransferData side = transfer;
    if (change == QLatin1String("size"))
        side.fileSize += 1;
    if (change == QLatin1String("date"))
        side.transferTime = side.transferTime.addSecs(1);
    if (change == QLatin1String("sender"))
        side.senderId = QStringLiteral("carol@im.example.invalid");
    if (change == QLatin1String("name"))
        side.fileName = QStringLiteral("Movie.mkv");
    writeSideFile(savePath, side, change == QLatin1String("sizeText"));
    if (change == QLatin1String("noTmp"))
        QFile::remove(savePath + QStringLiteral(".tmp"));
    if (change == QLatin1String("noCfg"))
        QFile::remove(savePath + QStringLiteral(".tmp.cfg"));

    QCOMPARE(answerBool(4281, {QStringLiteral("j1")}), resumable);
    // The recorded path is answered whether or not the partial file is usable.
    QCOMPARE(answerText(4283, {QStringLiteral("j1")}), savePath);
}

// Two downloads with different ids register the same path, and neither needs a connection for
// that.
void TestFileTransferMgr::receivingPaths()
{
    const QString path = m_dir->filePath(QStringLiteral("Twice.bin"));
    for (const char *id : {"r1", "r2"})
        deliver(4711, {QString::fromLatin1(id), QStringLiteral("Twice.bin"), QStringLiteral("R-1"), path, qint64(10)});
    QVERIFY(answerBool(4292, {path}));
    // Paths are compared with regard to case, so "twice.bin" is not found for "Twice.bin".
    QVERIFY(!answerBool(4292, {path.toLower()}));
    // The worker releasing the path once removes every entry of it.
    m_manager->slot_RemoveFilePath(path);
    QVERIFY(!answerBool(4292, {path}));
    // Query 4284 answers with an empty text and 4282 with false here, whereas 4295 is passed on to
    // FE98 with its value.
    QCOMPARE(answerText(4284, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}), QString());
    QVERIFY(!answerBool(4282, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    deliver(4295, {true});
    QCOMPARE(seen({4295}), QStringList{"4295|FE98|[true]"});
}

void TestFileTransferMgr::shutdownDuringTransfers()
{
    // One download waits for the object store, sends wait for their
    // tickets, more wait for a place; then the manager goes away.
    m_server.enqueueReply(kPointPath, pointReply());
    m_server.setReply(kStorePath, TestHttpReply::held());
    // A timer period of 1 ms keeps the result timer firing while the manager is being taken down.
    newManager(1);
    connectUp();
    const QString first = m_dir->filePath(QStringLiteral("part.bin"));
    deliver(4285, {kPeerSession, QStringLiteral("1"), QStringLiteral("part.bin"), QString::number(kContent.size()),
                   QStringLiteral("p1"), QByteArray(), QByteArray(), QByteArray(), QUrl(QStringLiteral("R-1")), first,
                   false, qint64(0), false});
    // The redirect is answered at once, so the one held request is the download stuck at the
    // store.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    QCOMPARE(m_server.lastRequest().path, kStorePath);
    for (int i = 0; i < 8; ++i) {
        const QString id = QStringLiteral("u%1").arg(i);
        send(offline(id, writeFile(id + QStringLiteral(".bin"))));
    }
    // One download and eight sends make 9 known transfers.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(9), kWaitMs);
    // The default limit of 5 is in force: the download and four sends are at the server, and the
    // other four sends wait for a place.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 5, kWaitMs);
    FileTransferMgr::setInstance(nullptr);
    // Destroys the manager with requests still unanswered, so it has to end its worker without
    // waiting for their replies.
    m_manager.reset();
    // Nothing of the worker comes in afterwards, and a new manager works.
    m_server.releaseHeld();
    newManager();
    connectUp();
    send(offline(QStringLiteral("after"), writeFile(QStringLiteral("after.bin"))));
    // Exactly 1: the new manager starts with an empty count and takes over none of the nine
    // earlier transfers.
    QTRY_COMPARE_WITH_TIMEOUT(m_manager->transferingNum(), qint64(1), kWaitMs);
}

// Supplies main() with the application object that event delivery and timers depend on. The moc
// output is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestFileTransferMgr)
#include "tst_filetransfermgr.moc"
