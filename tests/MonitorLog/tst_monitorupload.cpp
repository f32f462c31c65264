/*
 * Runs the logger's real upload path against a local HTTP server: signing, form bodies, the order
 * of posts, and what happens to uploads that fail. init() puts the data folder and the settings
 * into a temporary directory and names the server as the collector, so tests see just their own
 * files and requests. Held or delayed replies freeze an upload on the wire, which makes the
 * pending map and the order of posts observable. A failed upload goes into a map and an XML file,
 * and a later success triggers sending it again; the tests follow both stores. The last tests
 * check the device facts placed in the system block.
 */
#include "MonitorLog/CMonitorDeviceInfo.h"
#include "MonitorLog/CMonitorFailedFile.h"
#include "MonitorLog/CMonitorLogger.h"
#include "MonitorLog/CMonitorUploadForm.h"
#include "MonitorLog/HttpMonitorLog.h"
#include "core/PercentEncoding.h"
#include "platform/PlatformSettings.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestFileIo.h"
#include "tests/support/TestHttpServer.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <QtTest>

#include <memory>

namespace {

// init() writes this to the settings, and the tests append it to the signed text to work out the
// sign they expect.
const QString kKey = QStringLiteral("k3y9Ab7Qz");
const QByteArray kCrashPath = "/crashSDK.gif";
const QByteArray kCustomPath = "/customSDK.gif";
const QByteArray kDataPath = "/perfSDK.gif";
const QByteArray kSamplingPath = "/httpSampling.gif";
// Used both as the limit for waiting in the tests and as the upload timeout of the loggers built
// by newLogger().
constexpr int kWaitMs = 5000;

// Works out a sign independently of the code under test. toLatin1() puts "?" in place of
// characters outside Latin-1, the same rule that signature_data() expects of the form.
QString md5(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toHex());
}

// The decoded form fields of a request body.
QMap<QString, QString> formFields(const QByteArray &body)
{
    // The map sorts by name and so loses the order of the fields; fieldNames() is there for
    // checking that.
    QMap<QString, QString> fields;
    for (const QByteArray &pair : body.split('&')) {
        // The first "=" ends the name. A value has its own "&" and "=" encoded, so splitting
        // before decoding is what keeps it whole.
        const int eq = pair.indexOf('=');
        fields.insert(QString::fromLatin1(pair.left(eq)),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1))));
    }
    return fields;
}

// Lists the names in the order they were sent, duplicates included.
QStringList fieldNames(const QByteArray &body)
{
    QStringList names;
    for (const QByteArray &pair : body.split('&'))
        names << QString::fromLatin1(pair.left(pair.indexOf('=')));
    return names;
}

// Its text is the two fields joined by "|", so crash("a", "b") is signed over "a|b" plus the key.
CMonitorCrashData crash(const QString &a, const QString &b)
{
    CMonitorCrashData data;
    data.setField(1, a);
    data.setField(2, b);
    return data;
}

// Its text is "t|biz|X|A:1:S#$#B:2:S". Two entries are needed for the entry separator to show up.
CMonitorCustomData sampleCustom()
{
    CMonitorCustomData custom;
    custom.setTime(QStringLiteral("t"));
    custom.setKind(QStringLiteral("biz"));
    custom.setSubKind(QStringLiteral("X"));
    custom.addParam(QStringLiteral("A"), QStringLiteral("1"), CMonitorCustomData::kTypeText);
    custom.addParam(QStringLiteral("B"), QStringLiteral("2"), CMonitorCustomData::kTypeText);
    return custom;
}

// The 404 makes the logger upload at once, first a Custom batch and then a Data batch. It adds no
// run record, so the sign of that Data batch covers the key alone.
CMonitorHttpData failedHttp()
{
    CMonitorHttpData record;
    record.setUrl(QStringLiteral("https://im.example.invalid/center/im/uploadFile.do"));
    record.setStatusCode(QStringLiteral("404"));
    record.setErrorString(QStringLiteral("not found"));
    return record;
}

// The address is not that of the test server. Tests that expect an item to be posted replace
// strUrl first; the others only store it and read it back.
CMonitorUploadItem item(const QString &sign, bool async = true)
{
    CMonitorUploadItem result;
    result.strUrl = QStringLiteral("http://127.0.0.1:1/crashSDK.gif");
    result.strBody = QStringLiteral("sys_data=a&crash_data=b&sign=") + sign;
    result.bAsync = async;
    result.strSign = sign;
    return result;
}

// Returns -1 for a file that is missing or not valid XML, so a result of 0 means a well-formed
// file without entries.
int entryCount(const QString &path)
{
    QDomDocument document;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !document.setContent(&file))
        return -1;
    return document.documentElement().elementsByTagName(QStringLiteral("MonitorLog")).size();
}

} // namespace

// Lets the interface list be used as a column of test data in localIPv4_data().
Q_DECLARE_METATYPE(QList<CMonitorDeviceInfo::Interface>)

class TestMonitorUpload : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void signature_data();
    void signature();
    void bodies_data();
    void bodies();

    void failedHttpRecordPostsCustomThenData();
    void uploadsWaitInPendingMapSmallestSignFirst();
    void equalSignsOfDifferentBodiesAreBothSent();
    void resendResultDoesNotPostThePendingUploadTwice();
    void uploadResult_data();
    void uploadResult();
    void timeoutReportsOneFailure();
    void failedUploadStoredAndSentAgain();
    void threeResendFailuresDropTheEntry();
    void failedFileReadAfterRestart();
    void flushPostsAndWaits();
    void recordsFromWorkerThreadArePostedOnTheLoggersThread();
    void noSigningKeySendsNothing();

    void failedFileFirstEntryCreatesFolder();
    void failedFileFullLeavesFileUnchanged();
    void failedFileDamagedIsReplaced();
    void failedFileAsyncFlagAndRemove();
    void resendOnlyToCollectorAddresses();
    void sharedSignsStayAsSent();

    void windowsVersionName_data();
    void windowsVersionName();
    void localIPv4_data();
    void localIPv4();
    void macAddress();
    void systemBlockHoldsDeviceFacts();

private:
    std::unique_ptr<CMonitorLogger> newLogger();
    // The folder name has to match the one newLogger() sets, or the tests would look at a file the
    // logger does not write.
    QString failedFilePath() const { return CMonitorFailedFile(QStringLiteral("alice")).filePath(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<CMonitorLogger> m_logger;
};

void TestMonitorUpload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Moves the XDG data folder into the temporary directory, so failed uploads stored by one test
    // are not found by another.
    qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_server = std::make_unique<TestHttpServer>();
    QVERIFY(m_server->start());
    m_server->setDefaultReply(TestHttpReply::ok("ok"));
    // The file path comes first, because the two values after it go into that settings file. The
    // logger is created last, when address and key are in place.
    PlatformSettings::setFilePath(m_dir->filePath(QStringLiteral("IM.ini")));
    PlatformSettings::setValue(QStringLiteral("Servers/monitorCollector"), m_server->baseUrl());
    PlatformSettings::setValue(QStringLiteral("Monitor/signKey"), kKey);
    m_logger = newLogger();
}

// The logger goes first, while the server and the context it uses still exist. The directory goes
// last, since the log and the settings file lie in it.
void TestMonitorUpload::cleanup()
{
    m_logger.reset();
    m_server.reset();
    m_context.reset();
    PlatformSettings::setFilePath(QString());
    m_dir.reset();
}

std::unique_ptr<CMonitorLogger> TestMonitorUpload::newLogger()
{
    auto logger = std::make_unique<CMonitorLogger>();
    logger->setFailFolderName(QStringLiteral("alice"));
    // Long enough that an upload held by the server normally stays on the wire until the test
    // releases it.
    logger->setUploadTimeoutMs(kWaitMs);
    return logger;
}

void TestMonitorUpload::signature_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The key is appended to the text, so this is the well-known MD5 digest of "abc".
    QTest::newRow("plain") << "ab" << "c" << "900150983cd24fb0d6963f7d28e17f72";
    // The character has no Latin-1 form and is signed as "?", so the digest is that of "?k".
    QTest::newRow("outside latin-1 is ?") << QStringLiteral("中") << "k" << "9f9d2d2c066757104df58c9279fc482f";
    // This character fits into Latin-1 and is signed as a single byte, not as its two UTF-8 bytes.
    QTest::newRow("latin-1 byte") << QStringLiteral("é") << "k" << "35794a57405271b7246c35956feabfbf";
}

void TestMonitorUpload::signature()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(CMonitorUploadForm::sign(text, key), expected);
}

void TestMonitorUpload::bodies_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("signedText");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("bodyPart");

    const CMonitorCustomData custom = sampleCustom();
    // Several custom records in one upload are joined by "#@#", and the sign covers the joined
    // text.
    const QString customList = custom.toText() + QStringLiteral("#@#") + custom.toText();

    // The sign covers the plain "a|b", while the body carries the encoded "a%7Cb".
    QTest::newRow("crash") << int(CMonitorUploadBatch::Crash) << QStringList{"sys_data", "crash_data", "sign"}
                           << "a|b" << "/crashSDK.gif" << "&crash_data=a%7Cb&";
    // Decoded, the expected part reads "|A:1:S#$#B:2:S#@#t|biz". It spans the end of the first
    // record and the start of the second, so it shows both separators.
    QTest::newRow("custom") << int(CMonitorUploadBatch::Custom) << QStringList{"sys_data", "custom_data", "sign"}
                            << customList << "/customSDK.gif" << "%7CA%3A1%3AS%23%24%23B%3A2%3AS%23%40%23t%7Cbiz";
    // The sign of a Data upload covers the run records and not the HTTP records. The batch has
    // none of the former, which leaves the key as the only signed text.
    QTest::newRow("data without run records signs the key alone")
        << int(CMonitorUploadBatch::Data) << QStringList{"sys_data", "run_data", "http_data", "perf_data", "sign"}
        << "" << "/perfSDK.gif" << "&run_data=&http_data=";
    // SYS is a marker, not the signed text: a sampling upload signs the system block, which
    // bodies() builds and puts in its place.
    QTest::newRow("sampling") << int(CMonitorUploadBatch::Sampling) << QStringList{"sys_data", "sign"}
                              << "SYS" << "/httpSampling.gif" << "&sign=";
}

void TestMonitorUpload::bodies()
{
    QFETCH(int, kind);
    QFETCH(QStringList, names);
    QFETCH(QString, signedText);
    QFETCH(QString, path);
    QFETCH(QString, bodyPart);

    // The batch is filled with data for each kind, whatever the row. The list of names then shows
    // that build() takes only what belongs to the batch's kind.
    CMonitorUploadBatch batch;
    batch.kind = CMonitorUploadBatch::Kind(kind);
    batch.async = false;
    batch.sysData.setField(1, QStringLiteral("TavrinIM_PC"));
    batch.sysData.setField(13, QStringLiteral("alice"));
    batch.crashData = crash(QStringLiteral("a"), QStringLiteral("b"));
    const CMonitorCustomData custom = sampleCustom();
    batch.customRecords = {custom, custom};
    batch.data.addHttp(failedHttp());
    const QString sys = batch.sysData.toText();
    if (signedText == QLatin1String("SYS"))
        signedText = sys;

    const CMonitorUploadItem upload = CMonitorUploadForm::build(batch, kKey);
    QCOMPARE(upload.strUrl, m_server->url(path));
    QCOMPARE(upload.bAsync, false);
    // The sign is taken over the text before encoding. bodies_data() gives that text without the
    // key, which is added here.
    QCOMPARE(upload.strSign, md5(signedText + kKey));
    QCOMPARE(upload.strSign.size(), 32);
    const QByteArray body = upload.strBody.toLatin1();
    QCOMPARE(fieldNames(body), names);
    QVERIFY2(upload.strBody.contains(bodyPart), qPrintable(upload.strBody));
    // The system block comes first and the sign last in each of the four forms, so both ends of
    // the body can be checked without regard to the kind.
    QVERIFY(upload.strBody.startsWith(QStringLiteral("sys_data=") + PercentEncoding::encoded(sys) + QLatin1Char('&')));
    QVERIFY(upload.strBody.endsWith(QStringLiteral("&sign=") + upload.strSign));
    QCOMPARE(formFields(body).value(QStringLiteral("sys_data")), sys);
}

void TestMonitorUpload::failedHttpRecordPostsCustomThenData()
{
    // Holding the reply to the custom upload keeps it unfinished, which gives time to see that the
    // data upload has not been posted.
    m_server->setReply(kCustomPath, TestHttpReply::held());
    m_logger->setUserId(QStringLiteral("alice"));
    m_logger->addHttpRecord(failedHttp());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, kWaitMs);
    // The data upload waits for the custom one.
    QCOMPARE(m_logger->pendingUploads().size(), 2);
    // Two uploads are pending but one request was made: an upload stays in the pending map while
    // it is on the wire, and the next is posted after its result.
    QCOMPARE(m_server->requestCount(), 1);
    m_server->releaseHeld();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);

    const QList<TestHttpRequest> requests = m_server->requests();
    QCOMPARE(requests.at(0).path, kCustomPath);
    QCOMPARE(requests.at(1).path, kDataPath);
    QCOMPARE(requests.at(0).method, QByteArray("POST"));
    QCOMPARE(requests.at(0).header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    const QMap<QString, QString> custom = formFields(requests.at(0).body);
    QVERIFY(custom.value(QStringLiteral("custom_data")).contains(QStringLiteral("HttpCustom")));
    // The sign is compared with the field as the server decodes it, so a difference between the
    // signed text and the sent text would show.
    QCOMPARE(custom.value(QStringLiteral("sign")), md5(custom.value(QStringLiteral("custom_data")) + kKey));
    QVERIFY(custom.value(QStringLiteral("sys_data")).startsWith(QStringLiteral("TavrinIM_PC|")));
    const QMap<QString, QString> data = formFields(requests.at(1).body);
    QCOMPARE(fieldNames(requests.at(1).body), (QStringList{"sys_data", "run_data", "http_data", "perf_data", "sign"}));
    QVERIFY(data.value(QStringLiteral("http_data")).contains(QStringLiteral("|404|")));
    // No run record was queued, so the key alone was signed.
    QCOMPARE(data.value(QStringLiteral("sign")), md5(kKey));
    QVERIFY(m_logger->failedUploads().isEmpty());
}

void TestMonitorUpload::uploadsWaitInPendingMapSmallestSignFirst()
{
    m_server->setReply(kCrashPath, TestHttpReply::held());
    // One sampling upload runs to its end and its request is cleared, so the counts below cover
    // crash uploads only.
    m_logger->uploadSampling();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);
    m_server->clearRequests();

    m_logger->setCrashData(crash(QStringLiteral("first"), QStringLiteral("x")));
    // The first crash has to be on the wire before the others are added; otherwise the logger
    // could pick a smaller sign among the three to start with.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, kWaitMs);
    m_logger->setCrashData(crash(QStringLiteral("second"), QStringLiteral("x")));
    m_logger->setCrashData(crash(QStringLiteral("third"), QStringLiteral("x")));
    const QMap<QString, CMonitorUploadItem> pending = m_logger->pendingUploads();
    QCOMPARE(pending.size(), 3);
    QCOMPARE(m_server->requestCount(), 1);
    const QString firstSign = md5(QStringLiteral("first|x") + kKey);
    // QMap returns its keys in ascending order, so with the running upload removed the list is the
    // expected order of sending.
    QStringList waiting = pending.keys();
    waiting.removeOne(firstSign);
    QCOMPARE(waiting.size(), 2);

    m_server->setDefaultReply(TestHttpReply::held());
    // sent is the total number of requests so far. Each release finishes one upload, whereupon the
    // logger posts the pending one with the smallest sign, whichever was queued first.
    for (int sent = 2; sent <= 3; ++sent) {
        m_server->releaseHeld();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), sent, kWaitMs);
        const QString expected = waiting.takeFirst();
        QCOMPARE(formFields(m_server->lastRequest().body).value(QStringLiteral("sign")), expected);
        // The next round can release only a request the server already holds, so the loop waits
        // for it here.
        QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, kWaitMs);
    }
    m_server->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);
    QCOMPARE(m_server->requestCount(), 3);
}

void TestMonitorUpload::equalSignsOfDifferentBodiesAreBothSent()
{
    // Two data uploads without run records share their sign.
    m_server->setReply(kDataPath, TestHttpReply::held());
    m_logger->addHttpRecord(failedHttp());
    // This record differs from the first only in its address. The sign does not cover HTTP
    // records, so both Data uploads get the same sign, and neither may replace the other in the
    // map.
    CMonitorHttpData other = failedHttp();
    other.setUrl(QStringLiteral("https://im.example.invalid/other"));
    m_logger->addHttpRecord(other);
    // The custom upload, then the first data upload, which the server holds.
    // (On a loaded machine the held one may time out and be re-sent, so the
    // count is a lower bound.)
    QTRY_VERIFY_WITH_TIMEOUT(m_server->requestCount() >= 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_server->heldCount() >= 1, kWaitMs);
    // Replies to later data uploads are no longer held, so one release is enough for the rest of
    // the queue to run through.
    m_server->setReply(kDataPath, TestHttpReply::ok());
    m_server->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);
    QStringList dataLists;
    for (const TestHttpRequest &request : m_server->requests()) {
        if (request.path == kDataPath)
            dataLists << formFields(request.body).value(QStringLiteral("http_data"));
    }
    // Both lists must arrive, and in the order the records were added: equal signs leave no
    // smaller one to go first.
    QCOMPARE(dataLists.size(), 2);
    QVERIFY(dataLists.at(0).contains(QStringLiteral("uploadFile.do")));
    QVERIFY(dataLists.at(1).contains(QStringLiteral("/other")));
}

void TestMonitorUpload::resendResultDoesNotPostThePendingUploadTwice()
{
    const QByteArray resendPath = kCustomPath;
    CMonitorUploadItem stored = item(QStringLiteral("0123456789abcdef0123456789abcdef"));
    stored.strUrl = m_server->url(QString::fromLatin1(resendPath));
    // The entry is written before the logger's first success, which is when the logger reads the
    // file and sends stored uploads again.
    QVERIFY(CMonitorFailedFile(QStringLiteral("alice")).append(stored.strSign, stored));
    TestHttpReply slow = TestHttpReply::ok();
    // The delay gives the crash upload time to be posted before the result of the re-send comes
    // in.
    slow.delayMs = 300;
    m_server->setReply(resendPath, slow);
    m_server->setReply(kCrashPath, TestHttpReply::held());

    m_logger->uploadSampling(); // its success sends the stored upload again
    // The two requests are the sampling upload and the re-send it triggered.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 2, kWaitMs);
    // The crash upload is now on the wire and still in the pending map. The result of the re-send
    // must not make the logger take it from there and post it a second time.
    m_logger->setCrashData(crash(QStringLiteral("a"), QStringLiteral("b")));
    QTRY_COMPARE_WITH_TIMEOUT(m_server->heldCount(), 1, kWaitMs);
    // The re-send's result arrives while the crash upload is on the wire.
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().isEmpty(), kWaitMs);
    // A second crash post would have been read by now.
    QVERIFY(m_server->roundTrip(kWaitMs));
    PostedEvents::deliver();
    m_server->releaseHeld();
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);
    QVERIFY(m_server->roundTrip(kWaitMs));
    PostedEvents::deliver();
    // Counts by path, because the sampling upload and the re-send are in the request list too.
    int crashPosts = 0;
    for (const TestHttpRequest &request : m_server->requests())
        crashPosts += request.path == kCrashPath ? 1 : 0;
    QCOMPARE(crashPosts, 1);
}

void TestMonitorUpload::uploadResult_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("cutAfter");
    QTest::addColumn<bool>("success");
    // A cutAfter of -1 leaves the reply whole. Only a complete reply with the status 200 is a
    // success: 204 is not, and neither is a 200 that breaks off early.
    QTest::newRow("200 whatever its body") << 200 << -1 << true;
    QTest::newRow("204") << 204 << -1 << false;
    QTest::newRow("500") << 500 << -1 << false;
    QTest::newRow("cut reply") << 200 << 2 << false;
}

void TestMonitorUpload::uploadResult()
{
    QFETCH(int, status);
    QFETCH(int, cutAfter);
    QFETCH(bool, success);
    // The body speaks of a failure on purpose: the row with status 200 must succeed all the same,
    // since the body is not consulted.
    TestHttpReply reply = TestHttpReply::withStatus(status, "{\"code\":\"failed\"}");
    reply.cutAfter = cutAfter;
    m_server->setReply(kCrashPath, reply);
    // There is no delete here: the object deletes itself after reporting its result, which the spy
    // on destroyed() confirms.
    auto *upload = new HttpMonitorLog;
    QSignalSpy finished(upload, &HttpMonitorLog::signal_uploadFinished);
    QSignalSpy destroyed(upload, &QObject::destroyed);
    upload->post(m_server->url(QString::fromLatin1(kCrashPath)), QStringLiteral("a=1"), QStringLiteral("s1"), true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), success);
    QCOMPARE(finished.at(0).at(1).toString(), QStringLiteral("s1"));
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, kWaitMs);
    QCOMPARE(m_server->lastRequest().body, QByteArray("a=1"));
}

void TestMonitorUpload::timeoutReportsOneFailure()
{
    m_server->setReply(kCrashPath, TestHttpReply::held());
    auto *upload = new HttpMonitorLog;
    // Far shorter than kWaitMs, so the held upload runs into its own timeout and not into that of
    // the test.
    upload->setTimeoutMs(100);
    QSignalSpy finished(upload, &HttpMonitorLog::signal_uploadFinished);
    QSignalSpy destroyed(upload, &QObject::destroyed);
    upload->post(m_server->url(QString::fromLatin1(kCrashPath)), QStringLiteral("a=1"), QStringLiteral("s1"), true);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWaitMs);
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QTRY_COMPARE_WITH_TIMEOUT(destroyed.count(), 1, kWaitMs);
    // The late reply is let go after the timeout was reported. It must not lead to a second
    // signal, which the last check confirms.
    m_server->releaseHeld();
    QVERIFY(m_server->roundTrip(kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(finished.count(), 1);
}

void TestMonitorUpload::failedUploadStoredAndSentAgain()
{
    m_server->setReply(kCrashPath, TestHttpReply::withStatus(500));
    m_logger->setCrashData(crash(QStringLiteral("boom"), QStringLiteral("stack")));
    const QString sign = md5(QStringLiteral("boom|stack") + kKey);
    // A failed upload moves from the pending map to the failed one, and it is written to the file
    // as well, with the same contents.
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().contains(sign), kWaitMs);
    QVERIFY(m_logger->pendingUploads().isEmpty());
    QCOMPARE(entryCount(failedFilePath()), 1);
    // value(0) gives a default item if the file is empty, so the comparison below fails cleanly
    // instead of reading past the end.
    const CMonitorUploadItem stored = CMonitorFailedFile(QStringLiteral("alice")).read().value(0);
    QCOMPARE(stored, m_logger->failedUploads().value(sign));
    QCOMPARE(stored.strUrl, m_server->url(QString::fromLatin1(kCrashPath)));
    QVERIFY(stored.bAsync);
    QVERIFY(stored.strBody.endsWith(QStringLiteral("&sign=") + sign));

    // The next success sends it again; its own success removes it.
    m_server->setReply(kCrashPath, TestHttpReply::ok());
    m_server->clearRequests();
    m_logger->uploadSampling();
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().isEmpty(), kWaitMs);
    // The two requests are the sampling upload, whose success is the trigger, and the stored crash
    // upload after it.
    QCOMPARE(m_server->requestCount(), 2);
    // The stored body is sent again as it is, system block and sign included; nothing is rebuilt
    // or signed anew.
    QCOMPARE(m_server->requests().at(1).body, stored.strBody.toLatin1());
    // Expects 0 and not -1: the entry is removed but the file stays, still valid XML.
    QCOMPARE(entryCount(failedFilePath()), 0);
    QVERIFY(m_logger->isFailedFileLoaded());
    const QString log = m_context->logText();
    QVERIFY(log.contains(QStringLiteral("Enter CMonitorLogger::slot_uploadLogFinished: bSuccess =0 strDataSign::") + sign));
    QVERIFY(log.contains(QStringLiteral("Leave CMonitorLogger::slot_uploadLogFinished:")));
    // The sign may appear in the log, the key may not.
    QVERIFY(!log.contains(kKey));
}

void TestMonitorUpload::threeResendFailuresDropTheEntry()
{
    m_server->setReply(kCrashPath, TestHttpReply::withStatus(503));
    m_logger->setCrashData(crash(QStringLiteral("boom"), QStringLiteral("stack")));
    QTRY_COMPARE_WITH_TIMEOUT(m_logger->failedUploads().size(), 1, kWaitMs);
    // Each round makes two requests, one successful sampling upload and one re-send that gets the
    // 503.
    for (int failures = 1; failures <= CMonitorLogger::kMaxResendFailures; ++failures) {
        const int before = m_server->requestCount();
        m_logger->uploadSampling(); // succeeds, triggers a re-send that fails
        QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), before + 2, kWaitMs);
        // The counter rises with each failed re-send and returns to 0 at the limit, when the entry
        // is dropped. With a limit of 3 the values are 1, 2 and 0, which the modulo expresses.
        QTRY_COMPARE_WITH_TIMEOUT(m_logger->resendFailures(), failures % CMonitorLogger::kMaxResendFailures, kWaitMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().isEmpty(), kWaitMs);
    // The entry has to leave the file as well as the map, or the next start would bring it back.
    QCOMPARE(entryCount(failedFilePath()), 0);
}

void TestMonitorUpload::failedFileReadAfterRestart()
{
    CMonitorUploadItem stored = item(QStringLiteral("0123456789abcdef0123456789abcdef"));
    stored.strUrl = m_server->url(QString::fromLatin1(kCrashPath));
    // Written straight to the file, as an earlier run would have left it. The logger's map does
    // not hold it until the file has been read.
    QVERIFY(CMonitorFailedFile(QStringLiteral("alice")).append(stored.strSign, stored));
    m_logger->uploadSampling();
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 2, kWaitMs);
    QCOMPARE(m_server->requests().at(1).body, stored.strBody.toLatin1());
    // Waits again, because the entry is removed only when the result has come back, which is after
    // the server counted the request.
    QTRY_COMPARE_WITH_TIMEOUT(entryCount(failedFilePath()), 0, kWaitMs);
}

void TestMonitorUpload::flushPostsAndWaits()
{
    // The upload fails on purpose: in contrast to an asynchronous one, it must end up neither in
    // the map nor in the file.
    m_server->setReply(kDataPath, TestHttpReply::withStatus(500));
    m_logger->setRunText2(QStringLiteral("r2"));
    m_logger->flush();
    // A plain comparison is enough: flush() returns after the request was made.
    QCOMPARE(m_server->requestCount(), 1);
    const QMap<QString, QString> data = formFields(m_server->lastRequest().body);
    QVERIFY(data.value(QStringLiteral("run_data")).contains(QStringLiteral("|r2|")));
    // This Data upload has a run record, so the sign covers its text followed by the key.
    QCOMPARE(data.value(QStringLiteral("sign")), md5(data.value(QStringLiteral("run_data")) + kKey));
    // A synchronous upload is not tracked.
    QVERIFY(m_server->roundTrip(kWaitMs));
    PostedEvents::deliver();
    QVERIFY(m_logger->failedUploads().isEmpty());
    QVERIFY(!QFile::exists(failedFilePath()));
}

void TestMonitorUpload::recordsFromWorkerThreadArePostedOnTheLoggersThread()
{
    // The failed record causes a Custom and a Data upload, and flush() adds another Data upload
    // with its run record. That makes the three requests expected below.
    QThread *const worker = QThread::create([this] {
        m_logger->addHttpRecord(failedHttp());
        m_logger->flush(); // waits for the logger's thread
    });
    worker->start();
    // flush() in the worker needs the logger's thread, which is this one, so the wait has to keep
    // events running.
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), kWaitMs);
    delete worker;
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requestCount(), 3, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->pendingUploads().isEmpty(), kWaitMs);
    QList<QByteArray> paths;
    for (const TestHttpRequest &request : m_server->requests())
        paths << request.path;
    // Only the number of requests for each path is checked, not their order.
    QCOMPARE(paths.count(kCustomPath), 1);
    QCOMPARE(paths.count(kDataPath), 2);
}

void TestMonitorUpload::noSigningKeySendsNothing()
{
    // The logger already exists at this point, so the test also shows that a change of the key
    // takes effect after construction.
    PlatformSettings::setValue(QStringLiteral("Monitor/signKey"), QString());
    m_logger->addHttpRecord(failedHttp());
    m_logger->setCrashData(crash(QStringLiteral("a"), QStringLiteral("b")));
    m_logger->flush();
    QVERIFY(m_server->roundTrip(kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(m_server->requestCount(), 0);
    QVERIFY(m_logger->pendingUploads().isEmpty());
    const QString log = m_context->logText();
    // Several uploads were due, yet the message appears once, so a setup without a key does not
    // fill the log.
    QCOMPARE(log.count(QStringLiteral("no signing key set")), 1);
    QVERIFY(!log.contains(kKey));
}

void TestMonitorUpload::failedFileFirstEntryCreatesFolder()
{
    const CMonitorFailedFile file(QStringLiteral("bob"));
    QVERIFY(file.folder().endsWith(QStringLiteral("/FailMonitorLog/bob")));
    // Creating the object touches nothing on disk; the folder appears with the first append().
    QVERIFY(!QFile::exists(file.folder()));
    QVERIFY(file.append(QStringLiteral("s1"), item(QStringLiteral("s1"))));
    const QByteArray text = TestFileIo::read(file.filePath());
    QVERIFY(text.contains("<MonitorLogs>"));
    QVERIFY(text.contains("\n    <MonitorLog "));
    QCOMPARE(entryCount(file.filePath()), 1);
    const CMonitorFailedFile unnamed{QString()};
    // An empty folder name is not replaced by another one, which is why the path has two slashes
    // in a row.
    QVERIFY(unnamed.filePath().endsWith(QStringLiteral("/FailMonitorLog//failMonitorLog.xml")));
}

void TestMonitorUpload::failedFileFullLeavesFileUnchanged()
{
    const CMonitorFailedFile file(QStringLiteral("alice"));
    // Written by hand without the indentation that append() uses. Even a rewrite that kept the
    // entries would change the bytes and be noticed.
    QByteArray content = "<MonitorLogs>\n";
    for (int i = 0; i < CMonitorFailedFile::kMaxEntries; ++i)
        content += "<MonitorLog sign=\"s" + QByteArray::number(i) + "\" logData=\"x\" url=\"u\" Async=\"1\"/>\n";
    content += "</MonitorLogs>\n";
    QVERIFY(QDir().mkpath(file.folder()));
    QVERIFY(TestFileIo::write(file.filePath(), content));
    // At kMaxEntries a new entry is refused and the old ones stay; none is pushed out to make
    // room.
    QVERIFY(!file.append(QStringLiteral("more"), item(QStringLiteral("more"))));
    QCOMPARE(TestFileIo::read(file.filePath()), content);

    // The logger still keeps the failure in its map.
    m_server->setReply(kCrashPath, TestHttpReply::withStatus(500));
    m_logger->setCrashData(crash(QStringLiteral("a"), QStringLiteral("b")));
    // The map is not bound to the file: the failure is kept in memory and can be sent again in
    // this run, but a restart would lose it.
    QTRY_COMPARE_WITH_TIMEOUT(m_logger->failedUploads().size(), 1, kWaitMs);
    QCOMPARE(TestFileIo::read(file.filePath()), content);
}

void TestMonitorUpload::failedFileDamagedIsReplaced()
{
    const CMonitorFailedFile file(QStringLiteral("alice"));
    QVERIFY(QDir().mkpath(file.folder()));
    // The text breaks off inside an attribute, so it cannot be parsed. read() then gives an empty
    // list and remove() reports a failure.
    QVERIFY(TestFileIo::write(file.filePath(), "<MonitorLogs><MonitorLog sign=\"s1\" logData="));
    QVERIFY(file.read().isEmpty());
    QVERIFY(!file.remove(QStringLiteral("s1"), QStringLiteral("x")));
    m_logger->readFailedUploads();
    QVERIFY(m_logger->failedUploads().isEmpty());
    // Reading a damaged file still counts as loaded, and the map simply stays empty.
    QVERIFY(m_logger->isFailedFileLoaded());
    // append() starts a new document over the damaged one, so the new entry is the only one in the
    // file.
    QVERIFY(file.append(QStringLiteral("s2"), item(QStringLiteral("s2"))));
    QCOMPARE(file.read(), QList<CMonitorUploadItem>{item(QStringLiteral("s2"))});
}

void TestMonitorUpload::failedFileAsyncFlagAndRemove()
{
    const CMonitorFailedFile file(QStringLiteral("alice"));
    QVERIFY(file.append(QStringLiteral("s1"), item(QStringLiteral("s1"), false)));
    QVERIFY(file.append(QStringLiteral("s2"), item(QStringLiteral("s2"), true)));
    // A second entry under the sign s2 with other data.
    CMonitorUploadItem other = item(QStringLiteral("s2"));
    other.strBody += QStringLiteral("&more=1");
    QVERIFY(file.append(other.strSign, other));
    const QList<CMonitorUploadItem> entries = file.read();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).bAsync, false);
    QCOMPARE(entries.at(1).bAsync, true);
    // Removing something that is not there is a success and changes nothing. The two calls each
    // match on one half only, first the data and then the sign.
    QVERIFY(file.remove(QStringLiteral("unknown"), item(QStringLiteral("s1")).strBody));
    QVERIFY(file.remove(QStringLiteral("s1"), QStringLiteral("other data")));
    QCOMPARE(file.read(), entries);
    // An entry goes by its sign and its data together.
    QVERIFY(file.remove(QStringLiteral("s2"), item(QStringLiteral("s2")).strBody));
    // Of the two entries under s2 only the one with the given data is gone. Going by the sign
    // alone would have lost the other one too.
    QCOMPARE(file.read(), (QList<CMonitorUploadItem>{entries.at(0), other}));
}

void TestMonitorUpload::resendOnlyToCollectorAddresses()
{
    const CMonitorFailedFile file(QStringLiteral("alice"));
    CMonitorUploadItem elsewhere = item(QStringLiteral("0123456789abcdef0123456789abcdef"));
    // This address is on the collector's own server but is not one of its upload paths, so a
    // matching host alone is not enough.
    elsewhere.strUrl = m_server->url(QStringLiteral("/steal"));
    CMonitorUploadItem stored = item(QStringLiteral("fedcba9876543210fedcba9876543210"));
    stored.strUrl = m_server->url(QString::fromLatin1(kCrashPath));
    QVERIFY(file.append(elsewhere.strSign, elsewhere));
    QVERIFY(file.append(stored.strSign, stored));

    m_logger->uploadSampling(); // its success sends the stored uploads again
    // The file ends up empty although only one entry was sent: the one with the foreign address is
    // dropped without a request.
    QTRY_COMPARE_WITH_TIMEOUT(entryCount(failedFilePath()), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().isEmpty(), kWaitMs);
    QStringList paths;
    for (const TestHttpRequest &request : m_server->requests())
        paths << QString::fromLatin1(request.path);
    // The sampling upload that triggered the re-sends, then the stored crash upload, and nothing
    // for the other address.
    QCOMPARE(paths, (QStringList{QString::fromLatin1(kSamplingPath), QString::fromLatin1(kCrashPath)}));
    QCOMPARE(m_server->requests().at(1).body, stored.strBody.toLatin1());
}

void TestMonitorUpload::sharedSignsStayAsSent()
{
    // Two data uploads without run records share their sign; both fail.
    m_server->setReply(kDataPath, TestHttpReply::withStatus(500));
    m_logger->addHttpRecord(failedHttp());
    CMonitorHttpData other = failedHttp();
    other.setUrl(QStringLiteral("https://im.example.invalid/other"));
    m_logger->addHttpRecord(other);
    // Both failures are kept, although they share a sign; keyed by that sign alone, the second
    // would overwrite the first.
    QTRY_COMPARE_WITH_TIMEOUT(m_logger->failedUploads().size(), 2, kWaitMs);
    const QList<CMonitorUploadItem> entries = CMonitorFailedFile(QStringLiteral("alice")).read();
    QCOMPARE(entries.size(), 2);
    // The file keeps the sign that was sent, for both.
    static const QRegularExpression hex32(QStringLiteral("^[0-9a-f]{32}$"));
    QVERIFY2(hex32.match(entries.at(0).strSign).hasMatch(), qPrintable(entries.at(0).strSign));
    QCOMPARE(entries.at(1).strSign, entries.at(0).strSign);
    QVERIFY(entries.at(0).strBody != entries.at(1).strBody);

    // Read again after a restart, both are kept apart, sent again and
    // removed one by one. Another upload of the old logger that succeeded
    // may have started a re-send: it ends with the logger, and whatever of
    // it reached the server is read before the requests are cleared.
    m_logger.reset();
    QVERIFY(m_server->roundTrip(kWaitMs));
    m_server->clearRequests();
    m_server->setReply(kDataPath, TestHttpReply::ok());
    // The new logger starts with an empty map and knows the failures only from the file.
    m_logger = newLogger();
    m_logger->uploadSampling();
    // For the count to reach 0, each success must remove its own entry, found by sign and data
    // together.
    QTRY_COMPARE_WITH_TIMEOUT(entryCount(failedFilePath()), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_logger->failedUploads().isEmpty(), kWaitMs);
    // Other uploads of the new logger (a run record its timer adds on a
    // slow machine) may go to the same address: only the stored ones count.
    QStringList resent;
    for (const TestHttpRequest &request : m_server->requests()) {
        const QString body = QString::fromLatin1(request.body);
        if (request.path == kDataPath && (body == entries.at(0).strBody || body == entries.at(1).strBody)) {
            resent << body;
            // The sign inside the body must still be the stored one, as the body is sent again
            // unchanged.
            QCOMPARE(formFields(request.body).value(QStringLiteral("sign")), entries.at(0).strSign);
        }
    }
    QCOMPARE(resent.size(), 2);
    QVERIFY(resent.contains(entries.at(0).strBody));
    QVERIFY(resent.contains(entries.at(1).strBody));
}

void TestMonitorUpload::windowsVersionName_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("name");
    QTest::newRow("NT") << 0x10 << "Windows NT";
    QTest::newRow("2000") << 0x20 << "Windows 2000";
    QTest::newRow("XP") << 0x30 << "Windows XP";
    QTest::newRow("2003") << 0x40 << "Windows Server 2003";
    QTest::newRow("Vista") << 0x80 << "Windows Vista";
    QTest::newRow("7") << 0x90 << "Windows 7";
    // The names end with Windows 7. Later versions and the value 0 give the same fallback text.
    QTest::newRow("8") << 0xa0 << "Unknown Windows";
    QTest::newRow("10") << 0xc0 << "Unknown Windows";
    QTest::newRow("none") << 0 << "Unknown Windows";
}

void TestMonitorUpload::windowsVersionName()
{
    QFETCH(int, value);
    QFETCH(QString, name);
    QCOMPARE(CMonitorDeviceInfo::windowsVersionName(value), name);
}

void TestMonitorUpload::localIPv4_data()
{
    using Face = CMonitorDeviceInfo::Interface;
    QTest::addColumn<QList<CMonitorDeviceInfo::Interface>>("faces");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("expected");
    // One matching name in the list is enough, and it need not come first.
    const QList<Face> lan{Face{QStringLiteral("eth0"), true, QString()},
                          Face{QStringLiteral("Local Area Connection"), true, QString()}};
    const QList<Face> chinese{Face{QStringLiteral("本地连接"), true, QString()}};
    const QList<Face> other{Face{QStringLiteral("eth0"), true, QString()}};
    const QStringList addresses{"127.0.0.1", "::1", "192.0.2.7", "198.51.100.9"};
    // Both loopback addresses are skipped and the first one left is taken. The addresses are not
    // tied to an interface: the names only decide whether one is reported.
    QTest::newRow("first qualifying of the machine") << lan << addresses << "192.0.2.7";
    QTest::newRow("chinese name") << chinese << addresses << "192.0.2.7";
    // No interface has a name that counts, so the result is empty even though usable addresses
    // exist.
    QTest::newRow("other names") << other << addresses << "";
    QTest::newRow("only loopback") << lan << QStringList{"127.0.0.1", "::1"} << "";
}

void TestMonitorUpload::localIPv4()
{
    QFETCH(QList<CMonitorDeviceInfo::Interface>, faces);
    QFETCH(QStringList, addresses);
    QFETCH(QString, expected);
    QList<QHostAddress> hosts;
    for (const QString &address : addresses)
        hosts << QHostAddress(address);
    QCOMPARE(CMonitorDeviceInfo::localIPv4(faces, hosts), expected);
}

void TestMonitorUpload::macAddress()
{
    using Face = CMonitorDeviceInfo::Interface;
    QCOMPARE(CMonitorDeviceInfo::macAddress({}), QString());
    QCOMPARE(CMonitorDeviceInfo::macAddress({Face{QStringLiteral("a"), false, QStringLiteral("00:11:22:33:44:55")}}),
             QString());
    // The first interface whose flag is true supplies the address; the one before it is skipped
    // and the one after it is not looked at.
    QCOMPARE(CMonitorDeviceInfo::macAddress({Face{QStringLiteral("a"), false, QStringLiteral("00:11:22:33:44:55")},
                                             Face{QStringLiteral("b"), true, QStringLiteral("66:77:88:99:AA:BB")},
                                             Face{QStringLiteral("c"), true, QStringLiteral("CC:DD:EE:FF:00:11")}}),
             QStringLiteral("66:77:88:99:AA:BB"));
}

void TestMonitorUpload::systemBlockHoldsDeviceFacts()
{
    // The same functions are called directly below, so the test holds on any machine, also where
    // they return nothing.
    const CMonitorSysData sys = m_logger->systemData();
    QCOMPARE(sys.field(5), getWindowsVersionName());
    QCOMPARE(sys.field(7), getMacAddress());
    QCOMPARE(sys.field(8), getLocalIPv4());
    QCOMPARE(sys.field(9), QString());
}


QTEST_GUILESS_MAIN(TestMonitorUpload)
#include "tst_monitorupload.moc"
