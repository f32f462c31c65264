/*
 * Runs downloads that stop before the file is whole, and one whose size passes 2 GiB, against a
 * local test server and real files. The server's point path redirects to its store path, so a test
 * chooses the course of a download by the reply it sets on the store path. The first test ends a
 * download in one of four ways, compares the data file with the count in the side file, and
 * resumes from that count. The second puts a transfer worker on its own thread and follows a
 * 64-bit size and offset through the Range header, the progress and the result.
 */
#include "common/CUrlInfo.h"
#include "core/CFileTransResultData.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "core/MetaTypes.h"
#include "transfer/CDownloadFilePair.h"
#include "transfer/CDownloadTransfer.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/CHttpThreadManager.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/TestFileIo.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// The two roads of a resumable GET: the transfer worker's offline download
// and the media request worker's download with a side file.
enum Road { Offline, MediaWorker };
// How the GET ends before the file is whole.
enum Ending { Cut, Reset, Cancel, Release };

// 3145728 bytes in all. With kStopAt at 2109497, the server holds back 1036231 bytes, so no ending
// can leave a whole file by chance.
constexpr int kFileSize = 3 * 1024 * 1024;
// Where the server stops: past several blocks of the reply's buffer.
constexpr int kStopAt = 2 * 1024 * 1024 + 12345;
// Sizes above what 32 bits hold.
constexpr qint64 kGiB = qint64(1024) * 1024 * 1024;
// 3221225472, which would turn negative if it passed through a signed 32-bit integer anywhere on
// the way.
constexpr qint64 kBigOffset = 3 * kGiB;
const QByteArray kTail = "tail!";

} // namespace

// QFETCH and addColumn<T> need both enums known to QMetaType. The macro specialises a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(Ending)

// What a GET that ends short leaves for its resume, and sizes above 2 GiB
// from the request to its result.
class TestShortGets : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sideFileCountsWhatIsOnDisk_data();
    void sideFileCountsWhatIsOnDisk();
    void sizeAboveTwoGiBReachesTheResult();

private:
    QString target() const { return m_env.path(QStringLiteral("plan.pdf")); }
    // The partial bytes live beside the target under this name; the target itself must not exist
    // until the download is whole.
    QString dataFile() const { return CDownloadFilePair::dataFilePath(target()); }

    DownloadTestEnv m_env;
};

void TestShortGets::initTestCase()
{
    // The result types have to be registered before a queued connection can carry them, as happens
    // when the worker thread reports to the test's thread.
    MetaTypes::registerTransferTypes();
    qRegisterMetaType<HttpResponseData>("HttpResponseData");
    QVERIFY(m_env.setUp());
}

void TestShortGets::init()
{
    m_env.begin();
    m_env.server().setReply(DownloadTestEnv::kPointPath, TestHttpReply::redirect(302, m_env.storeUrl().toUtf8()));
}

void TestShortGets::cleanup()
{
    // A row that failed midway may still have a paused reply on the server, so held connections
    // are let go before the replies are cleared.
    m_env.server().releaseHeld();
    m_env.server().clearReplies();
    m_env.end();
}

void TestShortGets::sideFileCountsWhatIsOnDisk_data()
{
    QTest::addColumn<Road>("road");
    QTest::addColumn<Ending>("ending");
    const struct {
        Road road;
        const char *name;
    } roads[] = {{Offline, "offline"}, {MediaWorker, "media worker"}};
    // Two roads times four endings make eight rows, named like "offline, cut".
    const struct {
        Ending ending;
        const char *name;
    } endings[] = {{Cut, "cut"}, {Reset, "reset"}, {Cancel, "cancel"}, {Release, "release"}};
    for (const auto &road : roads) {
        for (const auto &ending : endings)
            QTest::addRow("%s, %s", road.name, ending.name) << road.road << ending.ending;
    }
}

// Whatever ends the GET, the side file counts what the data file holds:
// never more, and never less by more than one block.
void TestShortGets::sideFileCountsWhatIsOnDisk()
{
    QFETCH(Road, road);
    QFETCH(Ending, ending);
    const QByteArray whole = DownloadTestEnv::sampleContent(kFileSize);
    TestHttpReply reply = TestHttpReply::ok(whole);
    // A cut is done by the server on its own after kStopAt bytes. The other endings need the
    // connection held open at that point, so that the test can choose the moment to end it.
    if (ending == Cut)
        reply.cutAfter = kStopAt;
    else
        reply.pauseAfter = kStopAt;
    m_env.server().setReply(DownloadTestEnv::kStorePath, reply);

    int results = 0;
    // Starts as true, so the failure check further down passes only if a report really set it to
    // false.
    bool success = true;
    std::unique_ptr<HttpFileTransNetWorkInterface> transfer;
    // Only one of transfer and worker is set in a row. The QPointer turns null when the worker is
    // deleted, which is how the test later sees that it is gone.
    QPointer<CHttpFunNew> worker;
    if (road == Offline) {
        transfer = m_env.makeOfflineDownload(QStringLiteral("T-1"), QStringLiteral("plan.pdf"), kFileSize);
        connect(transfer.get(), &HttpFileTransNetWorkInterface::signal_RequestFinish, this,
                [&](QString, bool ok) {
                    ++results;
                    success = ok;
                });
        transfer->ProcessRequest();
    } else {
        HttpRequestData request;
        request.strRequestId = QStringLiteral("rid-1");
        request.strFilePath = target();
        request.strFileName = QStringLiteral("plan.pdf");
        request.strSessionId = QStringLiteral("job-1");
        request.strFileSize = QString::number(kFileSize);
        request.setRequestType(CHttpFunNew::DownloadResume, CUrlInfo::requestTypeUrl(CHttpFunNew::DownloadResume));
        // Nothing here owns the worker: except in the release rows, it has to delete itself once
        // its download has ended.
        worker = new CHttpFunNew;
        connect(worker.data(), &CHttpFunNew::signal_httpRequestFinished, this, [&](const HttpResponseData &result) {
            ++results;
            success = result.strErrorMsg.isEmpty();
        });
        worker->sendFirstRequest(request);
    }

    if (ending != Cut) {
        // The GET is ended once what the server sent is on disk.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dataFile()).size() >= kStopAt && m_env.server().heldCount() > 0,
                                 DownloadTestEnv::kWaitMs);
        if (ending == Reset) {
            m_env.server().resetHeld();
        } else if (ending == Cancel) {
            if (transfer)
                transfer->CancelRequest(false);
            else
                worker->slot_CancelFileTransfer(QStringLiteral("job-1"));
        } else {
            // Both lines run on either road; the pointer not in use is null, and resetting or
            // deleting null does nothing.
            transfer.reset();
            delete worker.data();
        }
    }
    // An ending that comes from the server has to be reported. After a cancel or a release a
    // report is optional, so below only more than one report, or a successful one, is refused.
    if (ending == Cut || ending == Reset)
        QTRY_COMPARE_WITH_TIMEOUT(results, 1, DownloadTestEnv::kWaitMs);
    // Nothing of the GET is left running.
    QTRY_VERIFY_WITH_TIMEOUT(road == Offline || worker.isNull(), DownloadTestEnv::kWaitMs);
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));

    QVERIFY(results <= 1);
    if (results == 1)
        QVERIFY(!success);
    QVERIFY(!QFile::exists(target()));
    const qint64 onDisk = QFileInfo(dataFile()).size();
    const qint64 counted = CDownloadFilePair::sideFileTransferedSize(target());
    // Up to one read buffer may be missing on disk, since bytes that arrived just before the
    // connection broke may never have been written.
    QVERIFY2(onDisk >= kStopAt - CDownloadTransfer::kReadBufferSize && onDisk <= kStopAt,
             qPrintable(QString::number(onDisk)));
    // A count above the file's size would make the resume skip bytes and leave a gap. A count that
    // is too low only costs sending up to one buffer again.
    QVERIFY2(counted <= onDisk && counted >= onDisk - CDownloadTransfer::kReadBufferSize,
             qPrintable(QStringLiteral("counted %1 of %2").arg(counted).arg(onDisk)));
    QCOMPARE(TestFileIo::read(dataFile()), whole.left(int(onDisk)));

    // The resume asks for exactly the rest of what is counted.
    transfer.reset();
    // Forgets the first download's requests, so lastRequest below can only be one made by the
    // resume.
    m_env.server().clearRequests();
    m_env.server().setReply(DownloadTestEnv::kStorePath, TestHttpReply::ranged(whole));
    // The resume takes the offline road in every row, so a side file left by the media worker has
    // to be usable there too.
    transfer = m_env.makeOfflineDownload(QStringLiteral("T-2"), QStringLiteral("plan.pdf"), kFileSize, counted);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    QVERIFY(spies.waitForResult());
    QVERIFY2(spies.isOnly(true, QStringLiteral("206")), spies.describe());
    QCOMPARE(m_env.server().lastRequest().header("Range"), "bytes=" + QByteArray::number(counted) + '-');
    // Bytes between counted and onDisk are sent a second time; equal content shows that they
    // replaced the old ones and were not appended after them.
    QCOMPARE(TestFileIo::read(target()), whole);
}

// A size above 2 GiB goes from the request through the transfer worker to
// the range asked for, the progress and the result.
void TestShortGets::sizeAboveTwoGiBReachesTheResult()
{
    // 3221225472 + 5 = 3221225477 bytes, of which the server sends only the last five.
    const qint64 total = kBigOffset + kTail.size();
    {
        // The inner scope closes the file before the worker opens it.
        QFile data(dataFile());
        QVERIFY(data.open(QIODevice::WriteOnly));
        // A file of the bytes before the offset (sparse where the system
        // allows).
        QVERIFY(data.resize(kBigOffset));
    }
    TestHttpReply tail = TestHttpReply::withStatus(206, kTail);
    tail.reason = "Partial Content";
    // The last position in Content-Range is inclusive, hence total - 1: "bytes
    // 3221225472-3221225476/3221225477".
    tail.header("Content-Range", "bytes " + QByteArray::number(kBigOffset) + '-' + QByteArray::number(total - 1) + '/'
                                     + QByteArray::number(total));
    m_env.server().setReply(DownloadTestEnv::kStorePath, tail);

    QThread thread;
    // Created without a parent, because Qt refuses to move an object with a parent to another
    // thread.
    auto *worker = new CHttpThreadManager(5);
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QList<CFileTransResultData> results;
    QList<QPair<qlonglong, qlonglong>> progress;
    // With this as context the lambdas run in the test's thread, through its event loop, so the
    // two lists need no lock.
    connect(worker, &CHttpThreadManager::signal_httpRequestFinished, this,
            [&](CFileTransResultData result) { results << result; });
    connect(worker, &CHttpThreadManager::signal_httpProgress, this,
            [&](QString, qlonglong done, qlonglong all) { progress << qMakePair(done, all); });
    thread.start();
    HttpRequestData request;
    request.setRequestType(HttpRequestData::kOfflineFileDownload,
                           CUrlInfo::requestTypeUrl(HttpRequestData::kOfflineFileDownload));
    request.strSessionId = QStringLiteral("T-big");
    request.strRequestId = QStringLiteral("R-big");
    request.strFileName = QStringLiteral("plan.pdf");
    request.strFilePath = target();
    request.strFileSize = QString::number(total);
    request.isResumeTransfer = true;
    // Has to equal the size given to the data file above, as the tail belongs directly behind
    // those bytes.
    request.iTransferedSize = kBigOffset;
    worker->addFileTransferRequest(request);
    // The outcome is kept and checked only after the thread has stopped. A failing QVERIFY returns
    // at once, and destroying a QThread that still runs aborts the program.
    const bool ended = QTest::qWaitFor([&]() { return !results.isEmpty(); }, DownloadTestEnv::kWaitMs);
    worker->shutDown();
    thread.quit();
    QVERIFY(thread.wait(DownloadTestEnv::kWaitMs));

    QVERIFY(ended);
    QCOMPARE(results.size(), 1);
    QVERIFY2(results.first().bSuccess, qPrintable(results.first().strErrorMsg));
    // The size of the whole file, not the five bytes of this reply.
    QCOMPARE(results.first().iFileSize, total);
    QCOMPARE(m_env.server().lastRequest().header("Range"), "bytes=" + QByteArray::number(kBigOffset) + '-');
    QVERIFY(!progress.isEmpty());
    // Progress includes the bytes already on disk, so it ends at total of total and not at 5 of 5.
    QCOMPARE(progress.last(), qMakePair(qlonglong(total), qlonglong(total)));
    QCOMPARE(QFileInfo(target()).size(), total);
    QFile done(target());
    QVERIFY(done.open(QIODevice::ReadOnly));
    // Seeks past the filler and compares just the tail, which avoids reading 3 GiB into memory.
    QVERIFY(done.seek(kBigOffset));
    QCOMPARE(done.readAll(), kTail);
}

QTEST_GUILESS_MAIN(TestShortGets)
#include "tst_shortgets.moc"
