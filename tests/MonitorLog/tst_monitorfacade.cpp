/*
 * Checks that calls made on the facade singleton reach the logger registered in the application
 * context. A logger on the stack gets a recorder as its uploader and is registered before the
 * facade is first asked for its instance. What the facade is told is then read back from that
 * logger, and the order of batch kinds at the recorder shows that the upload calls arrived too.
 */
#include "MonitorLog/CMonitorCrashData.h"
#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "MonitorLog/CMonitorLogger.h"
#include "MonitorLog/CMonitorPerfData.h"
#include "MonitorLog/CMonitorUploadBatch.h"
#include "MonitorLog/CMonitorUploader.h"
#include "common/CommonData.h"
#include "tests/support/TestContext.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {
class KindRecorder : public CMonitorUploader
{
public:
    void upload(const CMonitorUploadBatch &batch) override { kinds << batch.kind; }
    QList<CMonitorUploadBatch::Kind> kinds;
};
} // namespace

// The host's context holds a logger before the facade's first use: the
// facade forwards everything to it.
class TestMonitorFacade : public QObject
{
    Q_OBJECT
private slots:
    void forwardsToHostLogger();
};

void TestMonitorFacade::forwardsToHostLogger()
{
    QTemporaryDir dir;
    TestContext context(dir.filePath(QStringLiteral("log.txt")));
    CMonitorLogger hostLogger;
    KindRecorder recorder;
    hostLogger.setUploader(&recorder);
    // Has to come before instance(): once the facade has made a logger of its own, a later
    // registration is ignored.
    context.data()->setMonitorLogger(&hostLogger);

    CMonitorLogHelper *facade = CMonitorLogHelper::instance();
    QCOMPARE(facade->logger(), &hostLogger);

    facade->setUserId(QStringLiteral("bob"));
    facade->setSystemText2(QStringLiteral("two"));
    facade->setRunText2(QStringLiteral("r2"));
    facade->setRunText3(QStringLiteral("r3"));
    facade->setFailFolderName(QStringLiteral("bob"));
    QCOMPARE(hostLogger.getUserId(), QStringLiteral("bob"));
    QCOMPARE(hostLogger.systemData().field(2), QStringLiteral("two"));
    QCOMPARE(hostLogger.getFailFolderName(), QStringLiteral("bob"));
    QCOMPARE(hostLogger.buildRunRecord().field(2), QStringLiteral("r2"));
    QCOMPARE(hostLogger.buildRunRecord().field(3), QStringLiteral("r3"));

    CMonitorHttpData http;
    http.setStatusCode(QStringLiteral("200"));
    facade->addHttpRecord(http);
    facade->addPerfRecord(CMonitorPerfData());
    // HTTP and performance records share one counter, hence 2. The status 200 matters, because a
    // failed status would upload at once and leave the counter at 0.
    QCOMPARE(hostLogger.dataCount(), 2);
    CMonitorCustomData custom;
    facade->addCustomRecord(custom);
    QCOMPARE(hostLogger.customCount(), 1);

    facade->setCrashData(CMonitorCrashData());
    facade->uploadSampling();
    facade->flush();
    // The first two batches come from setCrashData() and uploadSampling(); flush() adds the last
    // two, and sends Custom only because a custom record is queued.
    QCOMPARE(recorder.kinds, (QList<CMonitorUploadBatch::Kind>{CMonitorUploadBatch::Crash, CMonitorUploadBatch::Sampling,
                                                               CMonitorUploadBatch::Data, CMonitorUploadBatch::Custom}));
    facade->setEnabled(false);
    QVERIFY(!hostLogger.isEnabled());
    // The context is declared before the logger and so outlives it; it must not keep a pointer to
    // the destroyed object.
    context.data()->setMonitorLogger(nullptr);
}

QTEST_GUILESS_MAIN(TestMonitorFacade)
#include "tst_monitorfacade.moc"
