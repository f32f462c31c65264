#include "common/CommonData.h"
#include "common/UrlTable.h"
#include "core/MetaTypes.h"
#include "platform/PlatformSettings.h"
#include "transfer/CHttpThreadManager.h"
#include "common/CPassportLoginServer.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestHttpServer.h"

#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;
const QByteArray kTicketPath = "/im/upload";

// What the worker told, recorded on the test's thread.
struct WorkerLog
{
    QList<CFileTransResultData> results;
    QList<qlonglong> counts;
    QStringList removedPaths;
    QStringList removedOnLine;
    QList<QVariantList> onLineStarts;
};

} // namespace

class TestHttpThreadManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void limitQueuesTheRest();
    void duplicateIdFailsAtOnce();
    void unknownTypeIsRefused();
    void cancelWaitingTransfer();
    void cancelRunningTransfer();
    void onLineAcceptWaitsForPlace();
    void onLineRemoveWithoutPath();
    void shutDownEndsThread();

private:
    void startWorker(qint64 limit);
    bool settle();
    HttpRequestData upload(const QString &id, int type = HttpRequestData::kOfflineFileUpload) const;

    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<CPassportLoginServer> m_passport;
    std::unique_ptr<QThread> m_thread;
    CHttpThreadManager *m_worker = nullptr; // lives on m_thread
    WorkerLog m_log;
};

void TestHttpThreadManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    MetaTypes::registerTransferTypes();
    QVERIFY(m_settingsDir.isValid());
    QVERIFY(m_server.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QSettings settings(urlFile, QSettings::IniFormat);
    settings.setValue(QStringLiteral("ImFile/uploadFileUrl"), m_server.url(QString::fromLatin1(kTicketPath)));
    settings.sync();
    UrlTable::instance()->reopen(urlFile);
}

void TestHttpThreadManager::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_passport = std::make_unique<CPassportLoginServer>();
    m_context->data()->setPassportLoginServer(m_passport.get());
    m_server.clearRequests();
    m_server.clearReplies();
    // Every ticket request is held; released, its empty reply fails the
    // upload.
    m_server.setReply(kTicketPath, TestHttpReply::held());
    m_log = WorkerLog();
}

void TestHttpThreadManager::cleanup()
{
    if (m_thread) {
        m_thread->quit();
        QVERIFY(m_thread->wait(kWaitMs));
        m_thread.reset();
        m_worker = nullptr;
    }
    m_server.releaseHeld();
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    m_context.reset();
    m_passport.reset();
}

void TestHttpThreadManager::startWorker(qint64 limit)
{
    m_thread = std::make_unique<QThread>();
    m_worker = new CHttpThreadManager(limit);
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &CHttpThreadManager::signal_httpRequestFinished, this,
            [this](CFileTransResultData data) { m_log.results << data; });
    connect(m_worker, &CHttpThreadManager::signal_TransferingNumChanged, this,
            [this](qlonglong count) { m_log.counts << count; });
    connect(m_worker, &CHttpThreadManager::signal_RemoveFilePath, this,
            [this](QString path) { m_log.removedPaths << path; });
    connect(m_worker, &CHttpThreadManager::signal_RemoveOnLineFile, this,
            [this](QString id) { m_log.removedOnLine << id; });
    connect(m_worker, &CHttpThreadManager::signal_RecevieOnLineFile, this,
            [this](QString job, QString path, bool resume, qlonglong size) {
                m_log.onLineStarts << QVariantList{job, path, resume, size};
            });
    m_thread->start();
}

// Lets what is under way come to rest: the server has read what was sent,
// the worker has handled what was posted to it, and what it told has
// reached this thread (a call to it that comes back here).
bool TestHttpThreadManager::settle()
{
    if (!m_server.roundTrip(kWaitMs))
        return false;
    const auto back = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        m_worker, [this, back]() { QMetaObject::invokeMethod(this, [back]() { *back = true; }, Qt::QueuedConnection); },
        Qt::QueuedConnection);
    return QTest::qWaitFor([back]() { return *back; }, kWaitMs);
}

HttpRequestData TestHttpThreadManager::upload(const QString &id, int type) const
{
    HttpRequestData request;
    request.iRequestType = type;
    request.strSessionId = id;
    request.strFilePath = m_dir->filePath(id + QStringLiteral(".bin"));
    request.strFileName = id + QStringLiteral(".bin");
    request.strFileSize = QStringLiteral("10");
    request.strChatSessionId = QStringLiteral("peer");
    request.strSender = QStringLiteral("alice");
    return request;
}

void TestHttpThreadManager::limitQueuesTheRest()
{
    startWorker(2);
    for (const char *id : {"a", "b", "c"})
        m_worker->addFileTransferRequest(upload(QLatin1String(id)));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 2, kWaitMs);
    QVERIFY(settle());
    QCOMPARE(m_server.heldCount(), 2);
    QCOMPARE(m_log.counts, (QList<qlonglong>{1, 2, 3}));

    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 2, kWaitMs);
    QCOMPARE(m_log.counts.mid(3, 2), (QList<qlonglong>{2, 1}));
    // The third starts once a place is free.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 3, kWaitMs);
    QStringList ids;
    for (const CFileTransResultData &result : m_log.results) {
        ids << result.strSessionId;
        QVERIFY(!result.bSuccess);
        QCOMPARE(result.iRequestType, HttpRequestData::kOfflineFileUpload);
        QCOMPARE(result.iFileSize, qint64(10));
        QCOMPARE(result.strFilePath, upload(result.strSessionId).strFilePath);
    }
    QCOMPARE(ids.last(), QStringLiteral("c"));
    QCOMPARE(m_log.counts.last(), qlonglong(0));
}

void TestHttpThreadManager::duplicateIdFailsAtOnce()
{
    startWorker(2);
    m_worker->addFileTransferRequest(upload(QStringLiteral("a")));
    HttpRequestData second = upload(QStringLiteral("a"), HttpRequestData::kShareFileUpload);
    second.strFilePath = QStringLiteral("/elsewhere/a.bin");
    m_worker->addFileTransferRequest(second);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 1, kWaitMs);
    const CFileTransResultData refused = m_log.results.first();
    QVERIFY(!refused.bSuccess);
    QCOMPARE(refused.strHttpCode, QStringLiteral("0"));
    QCOMPARE(refused.iRequestType, HttpRequestData::kShareFileUpload);
    QCOMPARE(refused.strFilePath, QStringLiteral("/elsewhere/a.bin"));
    QCOMPARE(m_log.counts, (QList<qlonglong>{1}));

    // The first goes on and reports its own result.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 2, kWaitMs);
    QCOMPARE(m_log.results.last().iRequestType, HttpRequestData::kOfflineFileUpload);
}

void TestHttpThreadManager::unknownTypeIsRefused()
{
    startWorker(2);
    m_worker->addFileTransferRequest(upload(QStringLiteral("m"), 7));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 1, kWaitMs);
    QCOMPARE(m_log.results.first().strSessionId, QStringLiteral("m"));
    QCOMPARE(m_log.results.first().iRequestType, 7);
    QVERIFY(!m_log.results.first().bSuccess);
    // Unlike a refused duplicate ("0"), it carries no HTTP code.
    QCOMPARE(m_log.results.first().strHttpCode, QString());
    QCOMPARE(m_log.results.first().strErrorMsg, QStringLiteral("error type!"));
    QVERIFY(m_log.counts.isEmpty());
    // The id is not kept: a later request under it runs.
    m_worker->addFileTransferRequest(upload(QStringLiteral("m")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    QCOMPARE(m_log.results.size(), 1);
}

void TestHttpThreadManager::cancelWaitingTransfer()
{
    startWorker(1);
    m_worker->addFileTransferRequest(upload(QStringLiteral("a")));
    m_worker->addFileTransferRequest(upload(QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    m_worker->cancelFileTransfer(QStringLiteral("b"), true);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.removedPaths.size(), 1, kWaitMs);
    QCOMPARE(m_log.removedPaths.first(), upload(QStringLiteral("b")).strFilePath);
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 1, kWaitMs);
    QVERIFY(settle());
    QCOMPARE(m_log.results.size(), 1);
    QCOMPARE(m_log.results.first().strSessionId, QStringLiteral("a"));
    QCOMPARE(m_server.requestCount(), 1);
    QCOMPARE(m_log.counts.last(), qlonglong(0));
}

void TestHttpThreadManager::cancelRunningTransfer()
{
    startWorker(1);
    m_worker->addFileTransferRequest(upload(QStringLiteral("a")));
    m_worker->addFileTransferRequest(upload(QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    m_worker->cancelFileTransfer(QStringLiteral("a"), false);
    // The waiting one takes the place; the cancelled one reports nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.requestCount(), 2, kWaitMs);
    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.results.size(), 1, kWaitMs);
    QVERIFY(settle());
    QCOMPARE(m_log.results.size(), 1);
    QCOMPARE(m_log.results.first().strSessionId, QStringLiteral("b"));
}

void TestHttpThreadManager::onLineAcceptWaitsForPlace()
{
    startWorker(1);
    m_worker->addFileTransferRequest(upload(QStringLiteral("a")));
    FileTransferData online;
    online.id = QStringLiteral("j1");
    m_worker->addOnLineFileTransferRequest(online);
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    m_worker->acceptOnLineFileTransfer(QStringLiteral("j1"), QStringLiteral("/save/j1"), true, 42);
    QTRY_COMPARE_WITH_TIMEOUT(m_log.counts.size(), 3, kWaitMs);
    QCOMPARE(m_log.counts, (QList<qlonglong>{1, 2, 2}));
    QVERIFY(m_log.onLineStarts.isEmpty());

    m_server.releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_log.onLineStarts.size(), 1, kWaitMs);
    QCOMPARE(m_log.onLineStarts.first(), (QVariantList{QStringLiteral("j1"), QStringLiteral("/save/j1"), true, 42}));

    // Finished, it gives its place back; the save path went into its record.
    m_worker->onLineFileTransferFinish(QStringLiteral("j1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.removedPaths.contains(QStringLiteral("/save/j1")), true, kWaitMs);
    QCOMPARE(m_log.counts.last(), qlonglong(0));
}

void TestHttpThreadManager::onLineRemoveWithoutPath()
{
    startWorker(1);
    FileTransferData online;
    online.id = QStringLiteral("j2");
    m_worker->addOnLineFileTransferRequest(online);
    m_worker->removeOnLineFileTransfer(QStringLiteral("j2"));
    QTRY_COMPARE_WITH_TIMEOUT(m_log.removedOnLine, QStringList{QStringLiteral("j2")}, kWaitMs);
    QCOMPARE(m_log.counts, (QList<qlonglong>{1, 0}));
    QVERIFY(m_log.removedPaths.isEmpty());
    m_worker->setNetWorkEnable(false);
    m_worker->setNetWorkEnable(true);
    m_worker->cancelFileTransfer(QStringLiteral("nothing"), false);
    QVERIFY(settle());
    QCOMPARE(m_log.removedOnLine.size(), 1);
}

void TestHttpThreadManager::shutDownEndsThread()
{
    startWorker(1);
    m_worker->addFileTransferRequest(upload(QStringLiteral("a")));
    m_worker->addFileTransferRequest(upload(QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    QPointer<CHttpThreadManager> worker(m_worker);
    m_worker->shutDown();
    // The worker ends its own thread and goes with it; nothing is reported.
    QVERIFY(m_thread->wait(kWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), kWaitMs);
    m_thread.reset();
    m_worker = nullptr;
    m_server.releaseHeld();
    QCoreApplication::sendPostedEvents();
    QVERIFY(m_log.results.isEmpty());
    QCOMPARE(m_server.requestCount(), 1);
}

QTEST_GUILESS_MAIN(TestHttpThreadManager)
#include "tst_httpthreadmanager.moc"
