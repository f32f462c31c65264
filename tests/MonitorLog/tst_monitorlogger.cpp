/*
 * Exercises the logger with a recording uploader, so that what is queued, when a batch leaves and
 * in which order can be checked in memory, without a network. Before each test init() builds a
 * directory, a context and a logger and attaches an emptied recorder; cleanup() takes the logger
 * and the context down again. The tests feed in records and compare the logger's counters and
 * queues with the batches that came out. A batch leaves when a count or size limit is reached, at
 * once after a failed HTTP record, or on an explicit flush. The last test detaches the recorder to
 * reach the logger's own upload path.
 */
#include "MonitorLog/CMonitorLogger.h"
#include "MonitorLog/CMonitorUploadBatch.h"
#include "MonitorLog/CMonitorUploader.h"
#include "core/Constants.h"
#include "platform/PlatformSettings.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

namespace {

using Kinds = QList<CMonitorUploadBatch::Kind>;

// Keeps every batch and the thread it arrived on.
class RecordingUploader : public CMonitorUploader
{
public:
    void upload(const CMonitorUploadBatch &batch) override
    {
        batches << batch;
        threads << QThread::currentThread();
    }
    // Reduces the batches to their kinds, in order of arrival, so that one comparison checks both
    // how many uploads were made and their sequence.
    Kinds kinds() const
    {
        Kinds result;
        for (const CMonitorUploadBatch &batch : batches)
            result << batch.kind;
        return result;
    }
    QList<CMonitorUploadBatch> batches;
    QList<QThread *> threads;
};

// Returns a record whose fields are fixed except for the status and the two codes. The fixed time
// makes the text the same for equal arguments, which the size and entry checks depend on.
CMonitorHttpData httpRecord(const QString &status, const QString &errorCode = QString(),
                            const QString &resCode = QString())
{
    CMonitorHttpData record;
    record.setTime(QStringLiteral("20240102030405006"));
    record.setUrl(QStringLiteral("https://im.example.invalid/center/im/uploadFile.do"));
    record.setStatusCode(status);
    record.setElapsed(QStringLiteral("12"));
    record.setLength(QStringLiteral("13"));
    record.setErrorCode(errorCode);
    // The error text is filled in only when one of the codes is given. A bare status such as 404
    // therefore carries an empty text, which the data rows expect as "ErrorInfo::S".
    record.setErrorString(errorCode.isEmpty() && resCode.isEmpty() ? QString() : QStringLiteral("went wrong"));
    record.setRequestBody(QStringLiteral("a=1&b=2"));
    record.setResCode(resCode);
    return record;
}

} // namespace

class TestMonitorLogger : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void systemBlock();
    void disabledAddsNothingButFlushSends();
    void thirtyHttpRecordsUpload();
    void sizeLimitUploads();
    void failedHttpRecord_data();
    void failedHttpRecord();
    void customRecordsUploadAtThirty();
    void perfAndRunRecordsShareTheCount();
    void flushSendsAndWaits();
    void crashAndSampling();
    void runTimer();
    void recordsFromWorkerThread();
    void noUploaderDropsBatches();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<CMonitorLogger> m_logger;
    RecordingUploader m_uploader;
};

void TestMonitorLogger::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_logger = std::make_unique<CMonitorLogger>();
    // The recorder is a member of the test object and lives through all tests, so it is replaced
    // by an empty one; batches of the previous test would otherwise be counted again.
    m_uploader = RecordingUploader();
    m_logger->setUploader(&m_uploader);
}

// The logger goes first because it writes its messages to the log of the context.
void TestMonitorLogger::cleanup()
{
    m_logger.reset();
    m_context.reset();
}

void TestMonitorLogger::systemBlock()
{
    CMonitorSysData sys = m_logger->systemData();
    QCOMPARE(sys.field(1), QStringLiteral("TavrinIM_PC"));
    QCOMPARE(sys.field(3), QStringLiteral("PC"));
    QCOMPARE(sys.field(4), QStringLiteral("制造商未知"));
    QCOMPARE(sys.field(6), QStringLiteral("硬件设备类型未知"));
    QCOMPARE(sys.field(15), QStringLiteral("2016.07"));
    QCOMPARE(sys.field(13), QString());
    m_logger->setUserId(QStringLiteral("alice"));
    m_logger->setSystemText2(QStringLiteral("host text"));
    // sys is a copy taken before the setters ran, so the block has to be fetched again to show
    // their effect.
    sys = m_logger->systemData();
    QCOMPARE(sys.field(13), QStringLiteral("alice"));
    QCOMPARE(sys.field(2), QStringLiteral("host text"));
    QCOMPARE(m_logger->getUserId(), QStringLiteral("alice"));
    // 22 separators stand between 23 fields; fields without a value still keep their place.
    QCOMPARE(sys.toText().count(ParlixConst::kFieldSeparator), 22);
}

void TestMonitorLogger::disabledAddsNothingButFlushSends()
{
    m_logger->setEnabled(false);
    // On an enabled logger the status 500 would upload at once, so this covers the failure path as
    // well as plain queueing.
    m_logger->addHttpRecord(httpRecord(QStringLiteral("500")));
    m_logger->addCustomRecord(CMonitorCustomData());
    m_logger->addPerfRecord(CMonitorPerfData());
    m_logger->addRunRecord(CMonitorRunData());
    CMonitorCrashData crash;
    crash.setField(1, QStringLiteral("a"));
    m_logger->setCrashData(crash);
    // The slot is called directly, so the run record path is covered without waiting for the
    // timer.
    m_logger->slot_runTimeout();
    QCOMPARE(m_logger->dataCount(), 0);
    QCOMPARE(m_logger->customCount(), 0);
    QVERIFY(m_logger->dataQueue().isEmpty());
    QCOMPARE(m_logger->crashData().field(1), QString());
    QVERIFY(m_uploader.batches.isEmpty());

    // flush() works in the disabled state too: it sends one synchronous Data batch, here without
    // records. The custom queue is empty and yields no batch.
    m_logger->flush();
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Data});
    QVERIFY(!m_uploader.batches.first().async);
    QVERIFY(m_uploader.batches.first().data.isEmpty()); // no run record while disabled
}

void TestMonitorLogger::thirtyHttpRecordsUpload()
{
    // One record short of the limit: with a kBatchCount of 30 this queues 29, and the next record
    // triggers the upload.
    for (int i = 0; i < CMonitorLogger::kBatchCount - 1; ++i)
        m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
    QVERIFY(m_uploader.batches.isEmpty());
    QCOMPARE(m_logger->dataCount(), 29);
    const int size = m_logger->dataQueue().size();
    // The queue's size is additive: the size of the empty form plus the encoded size of each
    // record's text. Equal records make the sum a plain multiplication.
    QCOMPARE(size, CMonitorDataQueue::kEmptySize + 29 * CMonitorDataQueue::encodedSize(httpRecord("200").toText()));

    m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Data});
    // The reference points into the recorder's list, so it may be used only as long as no further
    // batch is appended.
    const CMonitorUploadBatch &batch = m_uploader.batches.first();
    QVERIFY(batch.async);
    QCOMPARE(batch.data.httpRecords().size(), 30);
    QCOMPARE(batch.sysData.field(1), QStringLiteral("TavrinIM_PC"));
    // Both the counter and the size start over after an upload; if one kept its old value, the
    // next batch would leave too early.
    QCOMPARE(m_logger->dataCount(), 0);
    QCOMPARE(m_logger->dataQueue().size(), CMonitorDataQueue::kEmptySize);
    QVERIFY(m_logger->customRecords().isEmpty());
}

void TestMonitorLogger::sizeLimitUploads()
{
    CMonitorHttpData big = httpRecord(QStringLiteral("200"));
    big.setUrl(QString(3000, QLatin1Char('|'))); // 9000 bytes encoded
    // Two of these records come to a little over 18000 encoded bytes and stay below
    // kDataSizeLimit. The third takes the queue past 27000 and triggers the upload long before the
    // count of 30 is reached. The limit is checked after the record has been added, so the batch
    // holds all three.
    m_logger->addHttpRecord(big);
    m_logger->addHttpRecord(big);
    QVERIFY(m_uploader.batches.isEmpty());
    QVERIFY(m_logger->dataQueue().size() < CMonitorLogger::kDataSizeLimit);
    m_logger->addHttpRecord(big);
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Data});
    QCOMPARE(m_uploader.batches.first().data.httpRecords().size(), 3);
}

// The tail column holds the last two entries of the derived custom record, the ones that depend on
// the kind of failure. A bad status or a network error gives ErrorCode and ErrorInfo; a result
// code sent by the server gives ResCode and ErrorString.
void TestMonitorLogger::failedHttpRecord_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("errorCode");
    QTest::addColumn<QString>("resCode");
    QTest::addColumn<QStringList>("tail");
    QTest::newRow("404") << "404" << "" << "" << QStringList{"ErrorCode::S", "ErrorInfo::S"};
    // 400 is the edge of the failing range and already counts as a failure.
    QTest::newRow("400 exactly") << "400" << "" << "" << QStringList{"ErrorCode::S", "ErrorInfo::S"};
    // A network error comes without a status, so the derived record also holds "StatusCode::D"
    // with an empty value.
    QTest::newRow("network error") << "" << "99" << ""
                                   << QStringList{"ErrorCode:99:S", "ErrorInfo:went%20wrong:S"};
    QTest::newRow("server result code") << "200" << "" << "E_17"
                                        << QStringList{"ResCode:E_17:S", "ErrorString:went%20wrong:S"};
    // Both conditions hold here. The status is decisive, so E_1 does not appear in the entries,
    // although the error text does.
    QTest::newRow("status wins over result code") << "500" << "" << "E_1"
                                                  << QStringList{"ErrorCode::S", "ErrorInfo:went%20wrong:S"};
}

void TestMonitorLogger::failedHttpRecord()
{
    QFETCH(QString, status);
    QFETCH(QString, errorCode);
    QFETCH(QString, resCode);
    QFETCH(QStringList, tail);
    m_logger->setUserId(QStringLiteral("alice"));
    // A good record is queued first, to show that the failure sends the whole data queue: the Data
    // batch below holds two records, not one.
    m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
    m_logger->addHttpRecord(httpRecord(status, errorCode, resCode));

    // Custom comes before Data: the record derived from the failure is sent first, then the queue
    // with the failed record itself.
    QCOMPARE(m_uploader.kinds(), (Kinds{CMonitorUploadBatch::Custom, CMonitorUploadBatch::Data}));
    const QList<CMonitorCustomData> custom = m_uploader.batches.at(0).customRecords;
    QCOMPARE(custom.size(), 1);
    const CMonitorCustomData &derived = custom.first();
    QCOMPARE(derived.getTime(), QStringLiteral("20240102030405006"));
    QCOMPARE(derived.getKind(), QStringLiteral("biz"));
    QCOMPARE(derived.getSubKind(), QStringLiteral("HttpCustom"));
    // Each entry has the form name:value:type, with the value percent-encoded. The request body
    // "a=1&b=2" thus becomes "a%3D1%26b%3D2", while the digits of the time stay as they are.
    const QStringList head{"TV:alice:S",
                           "Url:https%3A%2F%2Fim.example.invalid%2Fcenter%2Fim%2FuploadFile.do:S",
                           "BeginTime:20240102030405006:T",
                           "Length:13:D",
                           "StatusCode:" + status + ":D",
                           "RequestBody:a%3D1%26b%3D2:S"};
    QCOMPARE(QStringList(derived.entries()), head + tail);
    QCOMPARE(m_uploader.batches.at(1).data.httpRecords().size(), 2);
    QCOMPARE(m_logger->dataCount(), 0);
    QCOMPARE(m_logger->customCount(), 0);
}

void TestMonitorLogger::customRecordsUploadAtThirty()
{
    CMonitorCustomData record;
    record.setKind(QStringLiteral("biz"));
    // Custom records have a counter of their own with the same limit: 29 wait, the 30th sends them
    // in a single Custom batch and no Data batch.
    for (int i = 0; i < CMonitorLogger::kBatchCount - 1; ++i)
        m_logger->addCustomRecord(record);
    QVERIFY(m_uploader.batches.isEmpty());
    m_logger->addCustomRecord(record);
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Custom});
    QCOMPARE(m_uploader.batches.first().customRecords.size(), 30);
    QCOMPARE(m_logger->customCount(), 0);
    QVERIFY(m_logger->customRecords().isEmpty());
}

void TestMonitorLogger::perfAndRunRecordsShareTheCount()
{
    // 15 performance and 14 run records make 29, one short of the limit. The next run record
    // brings the shared count to 30, although neither list has more than 15.
    for (int i = 0; i < 15; ++i)
        m_logger->addPerfRecord(CMonitorPerfData());
    for (int i = 0; i < 14; ++i)
        m_logger->addRunRecord(CMonitorRunData());
    QVERIFY(m_uploader.batches.isEmpty());
    m_logger->addRunRecord(CMonitorRunData());
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Data});
    QCOMPARE(m_uploader.batches.first().data.perfRecords().size(), 15);
    QCOMPARE(m_uploader.batches.first().data.runRecords().size(), 15);
}

void TestMonitorLogger::flushSendsAndWaits()
{
    m_logger->setRunText2(QStringLiteral("two"));
    m_logger->setRunText3(QStringLiteral("three"));
    m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
    // flush() first adds a run record of its own, carrying the two run texts, and then sends the
    // queue synchronously. The batch therefore holds one HTTP and one run record.
    m_logger->flush();
    QCOMPARE(m_uploader.kinds(), Kinds{CMonitorUploadBatch::Data}); // no custom records queued
    const CMonitorUploadBatch &data = m_uploader.batches.first();
    QVERIFY(!data.async);
    QCOMPARE(data.data.httpRecords().size(), 1);
    QCOMPARE(data.data.runRecords().size(), 1);
    const CMonitorRunData run = data.data.runRecords().first();
    // 17 characters is the length of a yyyyMMddhhmmsszzz time stamp.
    QCOMPARE(run.field(1).size(), 17);
    QCOMPARE(run.field(2), QStringLiteral("two"));
    QCOMPARE(run.field(3), QStringLiteral("three"));
    QCOMPARE(run.field(4), QString());
    bool ok = false;
    // The && makes sure that ok is read after the conversion has set it. A text that is not a
    // number converts to 0 and fails the check as well.
    QVERIFY(run.field(6).toULongLong(&ok) > 0 && ok);
    QVERIFY(run.field(7).toULongLong(&ok) > 0 && ok);
    // Only the conversion matters here, so the number itself is dropped and no range is assumed
    // for it.
    run.field(5).toInt(&ok);
    QVERIFY(ok);

    m_logger->addCustomRecord(CMonitorCustomData());
    m_logger->flush();
    // The list still holds the batch of the first flush. The second one adds Data, with a fresh
    // run record, and then Custom, which is the reverse of the order after a failed HTTP record.
    QCOMPARE(m_uploader.kinds(), (Kinds{CMonitorUploadBatch::Data, CMonitorUploadBatch::Data, CMonitorUploadBatch::Custom}));
    QVERIFY(!m_uploader.batches.at(2).async);
    QCOMPARE(m_logger->customCount(), 0);
    QCOMPARE(m_logger->dataCount(), 0);
}

void TestMonitorLogger::crashAndSampling()
{
    CMonitorCrashData crash;
    crash.setField(1, QStringLiteral("a"));
    crash.setField(2, QStringLiteral("b"));
    // The number travels beside the text, not in it: the batch below has the text "a|b" and the
    // number 3.
    crash.setNumber(3);
    m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
    m_logger->setCrashData(crash);
    m_logger->uploadSampling();
    QCOMPARE(m_uploader.kinds(), (Kinds{CMonitorUploadBatch::Crash, CMonitorUploadBatch::Sampling}));
    QCOMPARE(m_uploader.batches.at(0).crashData.toText(), QStringLiteral("a|b"));
    QCOMPARE(m_uploader.batches.at(0).crashData.number(), 3);
    QVERIFY(m_uploader.batches.at(0).async && m_uploader.batches.at(1).async);
    // The stored crash data is cleared once it has been handed to the uploader, so the same crash
    // is not sent twice.
    QCOMPARE(m_logger->crashData().field(1), QString());
    QCOMPARE(m_logger->dataCount(), 1); // sampling empties nothing
}

void TestMonitorLogger::runTimer()
{
    QTimer *timer = m_logger->runTimer();
    QVERIFY(timer);
    QCOMPARE(timer->parent(), m_logger.get());
    QVERIFY(!timer->isActive());
    m_logger->setRunText2(QStringLiteral("r2"));
    // A 20 ms interval gives several ticks quickly. Two run records prove that the timer repeats;
    // the check uses >= because more ticks may pass between two polls.
    timer->start(20);
    QTRY_COMPARE_WITH_TIMEOUT(m_logger->dataQueue().runRecords().size() >= 2, true, 5000);
    timer->stop();
    QCOMPARE(m_logger->dataQueue().runRecords().first().field(2), QStringLiteral("r2"));
}

void TestMonitorLogger::recordsFromWorkerThread()
{
    // The worker's first 30 records fill one batch. The 31st is left for flush(), which blocks the
    // worker until the logger's thread has served it. The main thread must therefore process
    // events meanwhile; a plain wait() here would leave each thread waiting for the other.
    std::unique_ptr<QThread> worker(QThread::create([this]() {
        for (int i = 0; i < CMonitorLogger::kBatchCount; ++i)
            m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
        m_logger->addHttpRecord(httpRecord(QStringLiteral("200")));
        m_logger->flush(); // waits for the logger's thread
    }));
    worker->start();
    // The logger's thread keeps running its event loop while the worker adds.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 5000);
    // The thread may still be winding down when isFinished() turns true, and the unique_ptr must
    // not delete a QThread that is running.
    QVERIFY(worker->wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_uploader.batches.size(), 2, 5000);
    QCOMPARE(m_uploader.kinds(), (Kinds{CMonitorUploadBatch::Data, CMonitorUploadBatch::Data}));
    QCOMPARE(m_uploader.batches.at(0).data.httpRecords().size(), 30);
    QCOMPARE(m_uploader.batches.at(1).data.httpRecords().size(), 1);
    // The logger lives in the main thread, so uploads have to arrive there even though the records
    // were added by the worker.
    for (QThread *thread : qAsConst(m_uploader.threads))
        QCOMPARE(thread, QThread::currentThread());
}

void TestMonitorLogger::noUploaderDropsBatches()
{
    // Without an uploader and without a signing key nothing is sent.
    PlatformSettings::setFilePath(m_dir->filePath(QStringLiteral("IM.ini")));
    // With no uploader set the logger takes its own upload path, which looks for a signing key;
    // the settings file in the new directory has none.
    m_logger->setUploader(nullptr);
    m_logger->addHttpRecord(httpRecord(QStringLiteral("500")));
    // Restored before the checks, because a failing check returns from the function and would
    // leave the path set for whatever runs next.
    PlatformSettings::setFilePath(QString());
    // The queues are emptied although nothing was sent: without a key a batch is dropped, not kept
    // for later.
    QCOMPARE(m_logger->dataCount(), 0);
    QVERIFY(m_logger->customRecords().isEmpty());
    QVERIFY(m_logger->pendingUploads().isEmpty());
    QVERIFY(m_context->logText().contains(QLatin1String("CMonitorLogger::slot_upload(),no signing key set")));
}

QTEST_GUILESS_MAIN(TestMonitorLogger)
#include "tst_monitorlogger.moc"
