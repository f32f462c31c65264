/*
 * Turns one sample HttpRequestData into the upload, download and cloud download records and
 * compares the fields, then checks how download objects made from the cloud record behave when no
 * request may leave. The record tests work on plain values, with no server involved. The transfer
 * tests build their object through makeDownload on the shared environment, watch it with
 * TransferSpies and finally look at what the test server received. The rows of classFacts_data
 * serve all three transfer tests, so a request type added there is run through each of them.
 */
#include "core/HttpRequestData.h"
#include "transfer/CCloudFileDownLoad.h"
#include "transfer/COfflineFileDownLoad.h"
#include "transfer/CloudDownLoadRequestData.h"
#include "transfer/DownLoadRequestData.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "transfer/UpLoadRequestData.h"
#include "tests/support/DownloadTestEnv.h"
#include "tests/support/PostedEvents.h"

#include <QtTest>

#include <memory>

namespace {

// Gives the text fields values that differ from each other, so a record that takes the wrong one
// fails its comparison. Only the size text varies between callers; the resume flag and the offset
// 77 are set to differ from an empty record's false and 0.
HttpRequestData sampleRequest(const QString &sizeText)
{
    HttpRequestData request;
    request.strFilePath = QStringLiteral("/data/files/report.pdf");
    request.strFileName = QStringLiteral("report.pdf");
    request.strFileSize = sizeText;
    request.strSessionId = QStringLiteral("T-1");
    request.strSender = QStringLiteral("alice");
    request.strReceiver = QStringLiteral("bob@im");
    request.strRequestId = QStringLiteral("R-9");
    request.isResumeTransfer = true;
    request.iTransferedSize = 77;
    // This id, not strSessionId, ends up in the records: as strSessionId in the download record,
    // strCloudSessionId in the cloud record and strReceiver in the upload record.
    request.strChatSessionId = QStringLiteral("S1");
    request.strSequenceId = QStringLiteral("42");
    return request;
}

} // namespace

class TestRequestRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyRecords();
    void fileSizeText_data();
    void fileSizeText();
    void downloadRecordFields();
    void cloudRecordFields();
    void uploadRecordFields();
    void recordsCopyMemberwise();

    void classFacts_data();
    void classFacts();
    void noManagerReportsFailure_data();
    void noManagerReportsFailure();
    void cancelBeforeStartPostsNothing_data();
    void cancelBeforeStartPostsNothing();

private:
    // A download object of the request type built from the sample request.
    std::unique_ptr<HttpFileTransNetWorkInterface> makeDownload(int type, const QString &sizeText)
    {
        // The transfer's session id is passed separately because fromRequest leaves strSessionId
        // of the cloud record empty, as cloudRecordFields checks.
        return m_env.makeDownload(type, QStringLiteral("T-1"),
                                  CloudDownLoadRequestData::fromRequest(sampleRequest(sizeText)));
    }

    DownloadTestEnv m_env;
};

void TestRequestRecords::initTestCase()
{
    // A failure here makes QtTest skip the test functions, so none of them runs on a half-built
    // environment.
    QVERIFY(m_env.setUp());
}

void TestRequestRecords::init()
{
    // QtTest calls init and cleanup around each data row, not only around each test function.
    m_env.begin();
}

void TestRequestRecords::cleanup()
{
    m_env.end();
}

void TestRequestRecords::emptyRecords()
{
    // The numbers and the flag are checked as well as the strings: a QString starts out empty by
    // itself, while a qint64 or bool member has no defined value unless the record gives it one.
    const UpLoadRequestData upload;
    QVERIFY(upload.strFilePath.isEmpty() && upload.strFileName.isEmpty() && upload.strSender.isEmpty()
            && upload.strReceiver.isEmpty());
    QCOMPARE(upload.iFileSize, qint64(0));

    const CloudDownLoadRequestData cloud;
    QVERIFY(cloud.strRequestId.isEmpty() && cloud.strFileName.isEmpty() && cloud.strFilePath.isEmpty()
            && cloud.strSessionId.isEmpty() && cloud.strSequenceId.isEmpty() && cloud.strCloudSessionId.isEmpty());
    QCOMPARE(cloud.iFileSize, qint64(0));
    QCOMPARE(cloud.iTransferedSize, qint64(0));
    QVERIFY(!cloud.isResumeTransfer);
}

void TestRequestRecords::fileSizeText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("size");
    // 3221225472 is 3 * 2^30, above the 2147483647 that a signed 32-bit integer can hold.
    QTest::newRow("beyond 31 bits") << QStringLiteral("3221225472") << Q_INT64_C(3221225472);
    QTest::newRow("small") << QStringLiteral("1024") << qint64(1024);
    QTest::newRow("zero") << QStringLiteral("0") << qint64(0);
    // Text that is no valid size gives 0, the same result as a real "0", so callers can't tell an
    // unknown size from an empty file.
    QTest::newRow("empty") << QString() << qint64(0);
    QTest::newRow("suffix") << QStringLiteral("12k") << qint64(0);
    QTest::newRow("negative") << QStringLiteral("-5") << qint64(0);
    // QString::toLongLong skips leading whitespace and would give 12 here, so the parser has to be
    // stricter than that call alone.
    QTest::newRow("blank") << QStringLiteral(" 12") << qint64(0);
    // Twenty digits exceed the qint64 maximum of 9223372036854775807; the result has to be 0,
    // neither wrapped nor clamped.
    QTest::newRow("too large") << QStringLiteral("99999999999999999999") << qint64(0);
}

void TestRequestRecords::fileSizeText()
{
    QFETCH(QString, text);
    QFETCH(qint64, size);
    // The parser is checked first, then each record, so that all three conversions keep to the
    // same rule for the same text.
    QCOMPARE(HttpFileTransNetWorkInterface::fileSizeFromText(text), size);
    const HttpRequestData request = sampleRequest(text);
    QCOMPARE(UpLoadRequestData::fromRequest(request).iFileSize, size);
    QCOMPARE(DownLoadRequestData::fromRequest(request).iFileSize, size);
    QCOMPARE(CloudDownLoadRequestData::fromRequest(request).iFileSize, size);
}

void TestRequestRecords::downloadRecordFields()
{
    const DownLoadRequestData data = DownLoadRequestData::fromRequest(sampleRequest(QStringLiteral("500")));
    QCOMPARE(data.strRequestId, QStringLiteral("R-9"));
    QCOMPARE(data.strFileName, QStringLiteral("report.pdf"));
    QCOMPARE(data.iFileSize, qint64(500));
    QCOMPARE(data.strFilePath, QStringLiteral("/data/files/report.pdf"));
    QVERIFY(data.isResumeTransfer);
    QCOMPARE(data.iTransferedSize, qint64(77));
    // The request carries both "T-1" and "S1"; the record keeps the conversation id.
    QCOMPARE(data.strSessionId, QStringLiteral("S1"));
    QCOMPARE(data.strSequenceId, QStringLiteral("42"));
}

void TestRequestRecords::cloudRecordFields()
{
    const CloudDownLoadRequestData data = CloudDownLoadRequestData::fromRequest(sampleRequest(QStringLiteral("500")));
    QCOMPARE(data.strRequestId, QStringLiteral("R-9"));
    QCOMPARE(data.strFilePath, QStringLiteral("/data/files/report.pdf"));
    QCOMPARE(data.iTransferedSize, qint64(77));
    // Empty although the request has a session id: the conversation id goes to strCloudSessionId
    // instead.
    QVERIFY(data.strSessionId.isEmpty());
    QCOMPARE(data.strSequenceId, QStringLiteral("42"));
    QCOMPARE(data.strCloudSessionId, QStringLiteral("S1"));
}

void TestRequestRecords::uploadRecordFields()
{
    const UpLoadRequestData data = UpLoadRequestData::fromRequest(sampleRequest(QStringLiteral("500")));
    QCOMPARE(data.strFilePath, QStringLiteral("/data/files/report.pdf"));
    QCOMPARE(data.strFileName, QStringLiteral("report.pdf"));
    QCOMPARE(data.iFileSize, qint64(500));
    QCOMPARE(data.strSender, QStringLiteral("alice"));
    // The receiver is the conversation, not the request's receiver.
    QCOMPARE(data.strReceiver, QStringLiteral("S1"));
}

void TestRequestRecords::recordsCopyMemberwise()
{
    const CloudDownLoadRequestData source = CloudDownLoadRequestData::fromRequest(sampleRequest(QStringLiteral("9")));
    CloudDownLoadRequestData copy;
    // Assigns to an existing empty record, so a field left out of the assignment would still hold
    // its default, such as 0 instead of 77.
    copy = source;
    QCOMPARE(copy.strCloudSessionId, source.strCloudSessionId);
    QCOMPARE(copy.iTransferedSize, source.iTransferedSize);
    // Compiles only while a cloud record can be turned into a plain download record; the copy
    // keeps just the plain record's fields.
    const DownLoadRequestData sliced = source;
    QCOMPARE(sliced.strRequestId, source.strRequestId);
}

void TestRequestRecords::classFacts_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("offline") << COfflineFileDownLoad::kRequestType;
    QTest::newRow("cloud") << CCloudFileDownLoad::kRequestType;
}

void TestRequestRecords::classFacts()
{
    QFETCH(int, type);
    const auto transfer = makeDownload(type, QStringLiteral("3221225472"));
    QCOMPARE(transfer->GetRequestType(), type);
    QCOMPARE(transfer->GetFilePath(), QStringLiteral("/data/files/report.pdf"));
    QCOMPARE(transfer->GetFileSize(), Q_INT64_C(3221225472));
    QCOMPARE(transfer->sessionId(), QStringLiteral("T-1"));
    // The unique_ptr has to be the only owner; a QObject parent would delete the same object a
    // second time.
    QVERIFY(transfer->parent() == nullptr);
    // There is one static meta object per class, so comparing the pointers proves direct
    // inheritance; a Q_OBJECT class in between would fail here.
    QCOMPARE(transfer->metaObject()->superClass(), &HttpFileTransNetWorkInterface::staticMetaObject);
}

void TestRequestRecords::noManagerReportsFailure_data()
{
    classFacts_data();
}

void TestRequestRecords::noManagerReportsFailure()
{
    QFETCH(int, type);
    const auto transfer = makeDownload(type, QStringLiteral("10"));
    transfer->SetNetWorkAccessManager(nullptr);
    TransferSpies spies(transfer.get());
    transfer->ProcessRequest();
    // Counted right after the call with no event loop run in between, so the failure has to be
    // reported from inside ProcessRequest.
    QCOMPARE(spies.finished.count(), 1);
    QCOMPARE(spies.sessionId(), QStringLiteral("T-1"));
    QVERIFY2(spies.isOnly(false, QString()), spies.describe());
    // Gives a late request or a queued signal the chance to show up before the counts below are
    // taken. The round trip itself must not appear in requestCount, which still has to be 0.
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(m_env.server().requestCount(), 0);
    QCOMPARE(spies.finished.count(), 1);
}

void TestRequestRecords::cancelBeforeStartPostsNothing_data()
{
    classFacts_data();
}

void TestRequestRecords::cancelBeforeStartPostsNothing()
{
    QFETCH(int, type);
    const auto transfer = makeDownload(type, QStringLiteral("10"));
    TransferSpies spies(transfer.get());
    // Cancelling an idle transfer reports nothing by itself. The cancel is remembered, and the
    // later ProcessRequest ends with one failure instead of sending a request.
    transfer->CancelRequest(false);
    QCOMPARE(spies.finished.count(), 0);
    transfer->ProcessRequest();
    QCOMPARE(spies.finished.count(), 1);
    QVERIFY2(spies.isOnly(false, QString()), spies.describe());
    QVERIFY(m_env.server().roundTrip(DownloadTestEnv::kWaitMs));
    PostedEvents::deliver();
    QCOMPARE(m_env.server().requestCount(), 0);
}

QTEST_GUILESS_MAIN(TestRequestRecords)
#include "tst_requestrecords.moc"
