/*
 * Tests two ranged download classes against a test HTTP server, watching the target and the pair
 * of files beside it: a data file that takes the bytes and a side file that records path, name,
 * size and count. A typical test serves a store reply, builds a transfer, attaches spies,
 * processes the request and waits for the finish signal, then reads the files, the last Range
 * header and the log. Replies that pause hold a transfer at a known byte, where a test can
 * inspect, cancel or release it. The spies go on before the request so that early signals are not
 * lost.
 */
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/COfflineFileDownLoad.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QThread>
#include <QtTest>

#include <sys/resource.h>

#include <csignal>
#include <memory>

namespace {

constexpr int kOffline = COfflineFileDownLoad::kRequestType;
constexpr int kCloud = CCloudFileDownLoad::kRequestType;
constexpr int kContentSize = 1500;
// Lies inside the 1500 bytes of content, so a resume from here has 500 bytes left to fetch.
constexpr int kResumeAt = 1000;

QByteArray content(int size = kContentSize)
{
    return DownloadTestEnv::sampleContent(size);
}

// Opens the side file anew on each call. A missing file or key gives an empty string, which
// initPreparesFiles relies on to show that no count was written.
QString sideValue(const QString &target, const QString &key)
{
    const QSettings side(CDownloadFilePair::sideFilePath(target), QSettings::IniFormat);
    return side.value(QStringLiteral("FileInfo/") + key).toString();
}

// What a download request asks for beyond the defaults.
struct Ask
{
    bool resume = false;
    // The resume point handed over in the request. It need not agree with the data file; the rows
    // of resumes set the two at odds on purpose.
    qint64 transfered = 0;
    // The size the record claims, which is where progress totals come from. A test that serves
    // other than 1500 bytes has to set it to match.
    qint64 recordSize = kContentSize;
};

} // namespace

// The target and its pair have the same names in nearly all tests. The pair's paths are worked out
// from target() through CDownloadFilePair, so the tests look where the downloads write.
class TestRangedDownload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pairNames();
    void initPreparesFiles_data();
    void initPreparesFiles();
    void completeDownloadLeavesOnlyTarget_data();
    void completeDownloadLeavesOnlyTarget();
    void sideFileFollowsBlocks();
    void resumes_data();
    void resumes();
    void freshStartRemovesOldPair();
    void targetPresentKeepsFiles();
    void failedGetKeepsFiles_data();
    void failedGetKeepsFiles();
    void cutReplyResumesFromSideFile();
    void cancelDuringGet_data();
    void cancelDuringGet();
    void dataFileCannotBeOpened();
    void writeErrorReportsOnce();
    void releasedWhileRunning();
    void runsOnWorkerThread();

private:
    std::unique_ptr<HttpFileTransNetWorkInterface> start(int type, const Ask &ask = Ask());
    QString target() const { return m_env.path(QStringLiteral("report.pdf")); }
    QString dataFile() const { return CDownloadFilePair::dataFilePath(target()); }
    QString sideFile() const { return CDownloadFilePair::sideFilePath(target()); }
    // The address request answers with the store address; the store with
    // storeReply.
    void serve(const TestHttpReply &storeReply);

    DownloadTestEnv m_env;
};

void TestRangedDownload::initTestCase()
{
    QVERIFY(m_env.setUp());
}

void TestRangedDownload::init()
{
    m_env.begin();
}

void TestRangedDownload::cleanup()
{
    m_env.end();
}

// Prepares both ways to the store, a redirect for one address path and JSON for the other, so
// either download type gets there. A later call replaces the replies, which is how a test changes
// the store's behaviour between two transfers.
void TestRangedDownload::serve(const TestHttpReply &storeReply)
{
    TestHttpReply point = TestHttpReply::redirect(302, m_env.storeUrl().toLatin1());
    m_env.server().setReply(DownloadTestEnv::kPointPath, point);
    const QByteArray json = "{\"result\":0,\"data\":{\"url\":\"" + m_env.storeUrl().toUtf8() + "\"}}";
    m_env.server().setReply(DownloadTestEnv::kCloudPath, TestHttpReply::ok(json));
    m_env.server().setReply(DownloadTestEnv::kStorePath, storeReply);
}

// Only builds the transfer, which the caller owns. The caller attaches its spies and then calls
// ProcessRequest. "T-3" is the session id that the signals report back.
std::unique_ptr<HttpFileTransNetWorkInterface> TestRangedDownload::start(int type, const Ask &ask)
{
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-1");
    data.strFileName = QStringLiteral("report.pdf");
    data.iFileSize = ask.recordSize;
    data.strFilePath = target();
    data.isResumeTransfer = ask.resume;
    data.iTransferedSize = ask.transfered;
    return m_env.makeDownload(type, QStringLiteral("T-3"), data);
}

void TestRangedDownload::pairNames()
{
    QCOMPARE(CDownloadFilePair::dataFilePath(QStringLiteral("/d/a.pdf")), QStringLiteral("/d/a.pdf.tmp"));
    QCOMPARE(CDownloadFilePair::sideFilePath(QStringLiteral("/d/a.pdf")), QStringLiteral("/d/a.pdf.tmp.cfg"));
    // -1 means that no count is recorded and is distinct from a recorded 0, which is checked
    // further down.
    QCOMPARE(CDownloadFilePair::sideFileTransferedSize(target()), qint64(-1));
    // The last two arguments are the full size, 10, and the count so far, 7; they are read back
    // separately to show that they are not swapped.
    CDownloadFilePair::writeSideFile(target(), QStringLiteral("a.pdf"), 10, 7);
    QCOMPARE(CDownloadFilePair::sideFileTransferedSize(target()), qint64(7));
    QCOMPARE(sideValue(target(), QStringLiteral("size")), QStringLiteral("10"));
    // Names beyond ASCII read back as they were written.
    const QString chinese = m_env.path(QStringLiteral("\u62a5\u544a.pdf"));
    // 3221225472 is above 2147483647, the largest signed 32-bit value, so the size has to travel
    // in 64 bits.
    CDownloadFilePair::writeSideFile(chinese, QStringLiteral("\u62a5\u544a.pdf"), 3221225472, 0);
    QCOMPARE(sideValue(chinese, QStringLiteral("file")), chinese);
    QCOMPARE(sideValue(chinese, QStringLiteral("fileName")), QStringLiteral("\u62a5\u544a.pdf"));
    QCOMPARE(CDownloadFilePair::sideFileTransferedSize(chinese), qint64(0));
    CDownloadFilePair::removeFiles(chinese);
    QVERIFY(!QFile::exists(CDownloadFilePair::sideFilePath(chinese)));
}

void TestRangedDownload::initPreparesFiles_data()
{
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QByteArray>("dataLeft");
    QTest::newRow("fresh start removes the pair") << false << QByteArray();
    QTest::newRow("resume keeps the data file") << true << QByteArray("0123456789");
}

// Calls InitFilePrt directly, without any request, over a pair left by an earlier download: ten
// bytes, the name old.pdf, size 99 and count 10.
void TestRangedDownload::initPreparesFiles()
{
    QFETCH(bool, resume);
    QFETCH(QByteArray, dataLeft);
    QVERIFY(TestFileIo::write(dataFile(), "0123456789"));
    CDownloadFilePair::writeSideFile(target(), QStringLiteral("old.pdf"), 99, 10);

    COfflineFileDownLoad transfer(QStringLiteral("T-1"));
    DownLoadRequestData data;
    data.strFilePath = target();
    data.strFileName = QStringLiteral("report.pdf");
    data.iFileSize = 3221225472;
    data.isResumeTransfer = resume;
    transfer.SetRequestData(data);
    QVERIFY(transfer.InitFilePrt());
    QCOMPARE(TestFileIo::read(dataFile()), dataLeft);
    // Path, name and size are rewritten in both rows, so old.pdf and 99 must be gone even on a
    // resume. Only the count tells the rows apart: it stays 10 on a resume and is absent after a
    // fresh start.
    QCOMPARE(sideValue(target(), QStringLiteral("file")), target());
    QCOMPARE(sideValue(target(), QStringLiteral("fileName")), QStringLiteral("report.pdf"));
    QCOMPARE(sideValue(target(), QStringLiteral("size")), QStringLiteral("3221225472"));
    // The count is written with the first block only.
    QCOMPARE(sideValue(target(), QStringLiteral("TransferedSize")), resume ? QStringLiteral("10") : QString());
}

void TestRangedDownload::completeDownloadLeavesOnlyTarget_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("offline") << kOffline;
    QTest::newRow("cloud") << kCloud;
}

// Runs for both types, since each gets its store address in a different form.
void TestRangedDownload::completeDownloadLeavesOnlyTarget()
{
    QFETCH(int, type);
    serve(TestHttpReply::ok(content()));
    const auto transfer = start(type);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QCOMPARE(spies.sessionId(), QStringLiteral("T-3"));
    QVERIFY2(spies.isOnly(true, QStringLiteral("200")), spies.describe());
    QCOMPARE(TestFileIo::read(target()), content());
    QVERIFY(!QFile::exists(dataFile()));
    QVERIFY(!QFile::exists(sideFile()));
    QVERIFY(!spies.progress.isEmpty());
    QCOMPARE(spies.progress.last().at(0).toString(), QStringLiteral("T-3"));
    QCOMPARE(spies.progress.last().at(1).toLongLong(), qint64(kContentSize));
    // Progress totals come from the record.
    QCOMPARE(spies.progress.last().at(2).toLongLong(), qint64(kContentSize));
    // A fresh start asks for the whole file, so no Range header may be sent.
    QVERIFY(m_env.server().lastRequest().header("Range").isEmpty());
    // The result is already in. The round trip and the delivery of posted events give a late
    // second finish signal time to arrive, so that the count of 1 below means something.
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(spies.finished.count(), 1);
    const QString log = m_env.logText();
    QVERIFY(log.contains(QStringLiteral("httpcode=200")));
    QVERIFY(log.contains(QStringLiteral("slot_DownFinished end")));
}

// Holds the reply after 400 of 1500 bytes to see the pair in the middle of a transfer, then lets
// the rest go and expects a normal end.
void TestRangedDownload::sideFileFollowsBlocks()
{
    TestHttpReply store = TestHttpReply::ok(content());
    store.pauseAfter = 400;
    serve(store);
    const auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dataFile()).size(), qint64(400), DownloadTestEnv::kWaitMs);
    QCOMPARE(TestFileIo::read(dataFile()), content().left(400));
    QCOMPARE(sideValue(target(), QStringLiteral("file")), target());
    QCOMPARE(sideValue(target(), QStringLiteral("size")), QString::number(kContentSize));
    // The count in the side file never runs ahead of the data file.
    const qint64 counted = CDownloadFilePair::sideFileTransferedSize(target());
    // A count beyond the data file would make a later resume skip bytes that were not stored. It
    // may lag behind, which only costs fetching some bytes twice. The lower bound rules out -1, a
    // count not yet written.
    QVERIFY2(counted >= 0 && counted <= 400, qPrintable(QString::number(counted)));
    m_env.server().releaseHeld();
    QVERIFY(spies.waitForResult());
    QVERIFY(spies.success());
    QCOMPARE(TestFileIo::read(target()), content());
}

// A Range header is expected only when the count is above 0 and the data file holds at least that
// many bytes; otherwise the download starts over.
void TestRangedDownload::resumes_data()
{
    QTest::addColumn<QByteArray>("onDisk");
    QTest::addColumn<qint64>("transfered");
    QTest::addColumn<bool>("serverHonoursRange");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<qint64>("firstProgressAtLeast");
    // 1800 bytes that do not occur in the content, 300 more than the finished file. Old bytes left
    // in front or at the tail would show in the final comparison.
    const QByteArray junk(kContentSize + 300, 'X');
    // Progress counts the bytes already on disk, so the first report must be at least 1001, not 1.
    QTest::newRow("from 1000") << content().left(kResumeAt) << qint64(kResumeAt) << true << QByteArray("bytes=1000-")
                               << qint64(kResumeAt + 1);
    // With a count of 0 nothing on disk may be kept: the 1800 bytes have to shrink to the 1500 of
    // the content.
    QTest::newRow("from 0 over a longer file") << junk << qint64(0) << true << QByteArray() << qint64(1);
    // A Range is asked for but the server answers with the whole file. Appending would give 1000
    // junk bytes and then the content, so the data file must be started again from 0.
    QTest::newRow("server sends the whole file") << junk.left(kResumeAt) << qint64(kResumeAt) << false
                                                 << QByteArray("bytes=1000-") << qint64(1);
    QTest::newRow("data file missing") << QByteArray() << qint64(kResumeAt) << true << QByteArray() << qint64(1);
    // Ten bytes cannot back a count of 1000; writing at 1000 would leave a gap of 990 bytes, so no
    // Range is sent.
    QTest::newRow("data file shorter") << content().left(10) << qint64(kResumeAt) << true << QByteArray()
                                       << qint64(1);
}

// No side file is written beforehand, so the resume point can only come from the count in the
// request.
void TestRangedDownload::resumes()
{
    QFETCH(QByteArray, onDisk);
    QFETCH(qint64, transfered);
    QFETCH(bool, serverHonoursRange);
    QFETCH(QByteArray, range);
    QFETCH(qint64, firstProgressAtLeast);
    // An empty value stands for no data file at all, not for an empty one.
    if (!onDisk.isEmpty())
        QVERIFY(TestFileIo::write(dataFile(), onDisk));
    serve(serverHonoursRange ? TestHttpReply::ranged(content()) : TestHttpReply::ok(content()));
    Ask ask;
    ask.resume = true;
    ask.transfered = transfered;
    const auto transfer = start(kOffline, ask);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(spies.success());
    QCOMPARE(m_env.server().lastRequest().header("Range"), range);
    QVERIFY(spies.progress.first().at(1).toLongLong() >= firstProgressAtLeast);
    QCOMPARE(spies.progress.last().at(1).toLongLong(), qint64(kContentSize));
    QCOMPARE(TestFileIo::read(target()), content());
    QVERIFY(!QFile::exists(dataFile()));
    QVERIFY(!QFile::exists(sideFile()));
}

// The old pair claims 2000 of 3000 bytes, but the request does not ask to resume, so none of it
// may be used.
void TestRangedDownload::freshStartRemovesOldPair()
{
    QVERIFY(TestFileIo::write(dataFile(), QByteArray(3000, 'X')));
    CDownloadFilePair::writeSideFile(target(), QStringLiteral("report.pdf"), 3000, 2000);
    TestHttpReply store = TestHttpReply::ranged(content());
    store.pauseAfter = 100;
    serve(store);
    const auto transfer = start(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    // The reply pauses at 100 bytes. The size can only reach 100 if the old 3000 bytes were
    // dropped before the first block was written.
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dataFile()).size(), qint64(100), DownloadTestEnv::kWaitMs);
    QCOMPARE(TestFileIo::read(dataFile()), content().left(100));
    QVERIFY(m_env.server().lastRequest().header("Range").isEmpty());
    m_env.server().releaseHeld();
    QVERIFY(spies.waitForResult());
    QCOMPARE(TestFileIo::read(target()), content());
}

// The whole content arrives, yet the last step, renaming the data file, fails because the target
// exists. The result is therefore a failure that still carries code 200, and the pair stays so
// that the received bytes are not lost.
void TestRangedDownload::targetPresentKeepsFiles()
{
    QVERIFY(TestFileIo::write(target(), "keep me"));
    serve(TestHttpReply::ok(content()));
    const auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(false, QStringLiteral("200")), spies.describe());
    QCOMPARE(TestFileIo::read(target()), QByteArray("keep me"));
    QCOMPARE(TestFileIo::read(dataFile()), content());
    QVERIFY(QFile::exists(sideFile()));
    QVERIFY(m_env.logText().contains(QStringLiteral("Rename filename failed!")));
}

void TestRangedDownload::failedGetKeepsFiles_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::newRow("404") << 404 << QStringLiteral("404");
    QTest::newRow("500") << 500 << QStringLiteral("500");
}

// An error status must not produce a target, but it leaves the pair in place.
void TestRangedDownload::failedGetKeepsFiles()
{
    QFETCH(int, status);
    QFETCH(QString, code);
    serve(TestHttpReply::withStatus(status, "missing"));
    const auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(!spies.success());
    QCOMPARE(spies.httpCode(), code);
    QVERIFY(!spies.errorMsg().isEmpty());
    // Qt's network error texts quote the request URL, so the message shown to the user and the log
    // below are both checked for the store's secret.
    QVERIFY(!spies.errorMsg().contains(DownloadTestEnv::kStoreSecret));
    QVERIFY(QFile::exists(dataFile()));
    QVERIFY(QFile::exists(sideFile()));
    QVERIFY(!QFile::exists(target()));
    const QString log = m_env.logText();
    QVERIFY(log.contains(QStringLiteral("networkerror=")));
    QVERIFY(!log.contains(DownloadTestEnv::kStoreSecret));
}

// Goes through a full break and resume: 700 of 1500 bytes arrive, then a second transfer takes up
// the count that the first one left in the side file.
void TestRangedDownload::cutReplyResumesFromSideFile()
{
    TestHttpReply cut = TestHttpReply::ok(content());
    cut.cutAfter = 700;
    serve(cut);
    {
        // The inner scope destroys the first transfer before its files are read and a second
        // transfer opens them.
        const auto transfer = start(kOffline);
        TransferSpies spies(transfer.get());
        transfer->ProcessRequest();
        QVERIFY(spies.waitForResult());
        QVERIFY(!spies.success());
        // The status line came before the break, so the code is 200 although the download failed;
        // success has to be judged by the flag.
        QCOMPARE(spies.httpCode(), QStringLiteral("200"));
        QVERIFY(!spies.errorMsg().isEmpty());
    }
    QVERIFY(QFile::exists(sideFile()));
    const qint64 counted = CDownloadFilePair::sideFileTransferedSize(target());
    const QByteArray onDisk = TestFileIo::read(dataFile());
    QVERIFY(counted >= 0 && counted <= onDisk.size());
    // What is on disk must be an exact beginning of the content, or a resume would build on wrong
    // bytes.
    QCOMPARE(onDisk, content().left(onDisk.size()));

    // Forgets the first transfer's requests so that lastRequest below belongs to the second.
    m_env.server().clearRequests();
    serve(TestHttpReply::ranged(content()));
    Ask ask;
    ask.resume = true;
    ask.transfered = counted;
    const auto again = start(kOffline, ask);
    TransferSpies spies(again.get());
    again->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY(spies.success());
    // The count depends on how the blocks arrived, so the expected header is built from it: 600
    // would give "bytes=600-", while 0 means no header.
    QCOMPARE(m_env.server().lastRequest().header("Range"),
             counted ? "bytes=" + QByteArray::number(counted) + "-" : QByteArray());
    QCOMPARE(TestFileIo::read(target()), content());
}

void TestRangedDownload::cancelDuringGet_data()
{
    QTest::addColumn<bool>("deleteFiles");
    QTest::newRow("delete the files") << true;
    QTest::newRow("keep the files") << false;
}

// Cancels at 300 of 1500 bytes, once with the pair deleted and once with it kept for later.
void TestRangedDownload::cancelDuringGet()
{
    QFETCH(bool, deleteFiles);
    TestHttpReply store = TestHttpReply::ok(content());
    store.pauseAfter = 300;
    serve(store);
    const auto transfer = start(kCloud);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dataFile()).size(), qint64(300), DownloadTestEnv::kWaitMs);
    transfer->CancelRequest(deleteFiles);
    // Checked without waiting: the finish signal has to come out of CancelRequest itself, before
    // it returns.
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY2(spies.isOnly(false, QStringLiteral("200"), QStringLiteral("Operation canceled")), spies.describe());
    QCOMPARE(QFile::exists(dataFile()), !deleteFiles);
    QCOMPARE(QFile::exists(sideFile()), !deleteFiles);
    QVERIFY(!QFile::exists(target()));
    // Lets the server send the held rest, which must not lead to a second finish signal.
    m_env.server().releaseHeld();
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(spies.finished.count(), 1);
}

// The folder in the path does not exist, so the data file cannot be created. The transfer is built
// by hand here because start() uses the fixed target.
void TestRangedDownload::dataFileCannotBeOpened()
{
    serve(TestHttpReply::ok(content()));
    COfflineFileDownLoad transfer(QStringLiteral("T-4"));
    DownLoadRequestData data;
    data.strFilePath = m_env.path(QStringLiteral("no/such/folder/report.pdf"));
    data.strFileName = QStringLiteral("report.pdf");
    transfer.SetRequestData(data);
    transfer.SetNetWorkAccessManager(m_env.manager());
    TransferSpies spies(&transfer);
    transfer.ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(false, QString()), spies.describe());
    // Reaching the content takes an address request and then the store's GET. A count of 1 shows
    // that the download stopped before the second.
    QCOMPARE(m_env.server().requestCount(), 1);
    QVERIFY(m_env.logText().contains(QStringLiteral("file init error")));
}

void TestRangedDownload::writeErrorReportsOnce()
{
    // Files of this process may not grow beyond the limit while the
    // download runs: the data file's writes fail there.
    constexpr rlim_t kLimit = 64 * 1024;
    const QByteArray big = content(kLimit * 4);
    serve(TestHttpReply::ok(big));
    Ask ask;
    ask.recordSize = big.size();
    const auto transfer = start(kOffline, ask);
    TransferSpies spies(transfer.get());
    // The old limit is kept to be put back below, as it applies to the whole process and would
    // otherwise hit the tests that follow.
    rlimit previous {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error instead, so this must come before the limit is set.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous;
    // Only the soft limit is lowered; a process may raise that again up to its hard limit without
    // special rights.
    limited.rlim_cur = kLimit;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    transfer->ProcessRequest();
    // The outcome is kept in a variable because a failing QVERIFY returns at once and would leave
    // the limit and the signal setting in force.
    const bool finished = QTest::qWaitFor([&]() { return spies.finished.count() > 0; }, DownloadTestEnv::kWaitMs);
    // Data that was still on its way is read under the limit too.
    const bool roundTrip = m_env.server().roundTrip(DownloadTestEnv::kWaitMs);
    PostedEvents::deliver();
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(finished);
    QVERIFY(roundTrip);
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY(!spies.success());
    // The failure is a local one, so no HTTP code is reported, unlike a cancel or a cut reply,
    // where 200 is kept.
    QVERIFY(spies.httpCode().isEmpty());
    QVERIFY(!QFile::exists(target()));
    QVERIFY(m_env.logText().contains(QStringLiteral("写文件失败！")));
}

void TestRangedDownload::releasedWhileRunning()
{
    // An object released in the middle of its GET reports nothing, keeps
    // what has arrived for a later resume and leaves no reply behind.
    TestHttpReply store = TestHttpReply::ok(content());
    store.pauseAfter = 200;
    serve(store);
    auto transfer = start(kOffline);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QTRY_COMPARE_WITH_TIMEOUT(QFileInfo(dataFile()).size(), qint64(200), DownloadTestEnv::kWaitMs);
    // Destroys the transfer while 1300 bytes are still held back. The spies live on, so their
    // count can be read afterwards.
    transfer.reset();
    m_env.server().releaseHeld();
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(spies.finished.count(), 0);
    QCOMPARE(TestFileIo::read(dataFile()), content().left(200));
    QVERIFY(QFile::exists(sideFile()));
    QVERIFY(!QFile::exists(target()));
}

void TestRangedDownload::runsOnWorkerThread()
{
    // Built, run and released on a thread of its own, as the transfer
    // worker does; its session takes that thread's pooled managers.
    serve(TestHttpReply::ok(content()));
    QThread thread;
    QObject anchor;
    // The anchor belongs to the new thread, so functions invoked through it run there.
    anchor.moveToThread(&thread);
    thread.start();
    // Declared here but filled and emptied on the worker, because a network access manager must be
    // used and destroyed on the thread it lives in.
    std::unique_ptr<QNetworkAccessManager> manager;
    std::unique_ptr<HttpFileTransNetWorkInterface> transfer;
    QAtomicInt done;
    bool success = false;
    bool onWorker = false;
    QMetaObject::invokeMethod(
        &anchor,
        [&]() {
            manager = std::make_unique<QNetworkAccessManager>();
            transfer = start(kCloud);
            transfer->SetNetWorkAccessManager(manager.get());
            // Connected without a context object, so the lambda runs directly on the thread that
            // emits the signal; that is what makes the currentThread check meaningful.
            connect(transfer.get(), &HttpFileTransNetWorkInterface::signal_RequestFinish,
                    [&](QString, bool bSuccess, QString, QString) {
                        success = bSuccess;
                        onWorker = QThread::currentThread() == &thread;
                        // Set last: the release here pairs with the acquire in the waiting loop,
                        // so the main thread sees success and onWorker once it reads 1.
                        done.storeRelease(1);
                    });
            transfer->ProcessRequest();
        },
        Qt::BlockingQueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(done.loadAcquire(), 1, DownloadTestEnv::kWaitMs);
    // The transfer goes before the manager it uses, and both go while the worker's event loop
    // still runs. The blocking call makes sure this is over before the thread is told to quit.
    QMetaObject::invokeMethod(
        &anchor, [&]() {
            transfer.reset();
            manager.reset();
        },
        Qt::BlockingQueuedConnection);
    thread.quit();
    // A QThread must have finished before it is destroyed, so the test waits for its end.
    QVERIFY(thread.wait(DownloadTestEnv::kWaitMs));
    QVERIFY(success);
    QVERIFY(onWorker);
    QCOMPARE(TestFileIo::read(target()), content());
}

QTEST_GUILESS_MAIN(TestRangedDownload)
#include "tst_rangeddownload.moc"
