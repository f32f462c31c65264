/*
 * Pins down the text form of the records, which the uploads are built from, down to separators,
 * encoding and field order. HTTP records are checked for their initial state, their partial reset
 * and the fields they send; custom records for their encoded entries and for the begin() and end()
 * pair that times an operation. The data queue is checked for the size it reports. A context
 * without a logger serves all the tests, so the facade creates its own, and since that logger is
 * shared by the whole process, checks on its queue have to be relative.
 */
#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorDataQueue.h"
#include "MonitorLog/CMonitorFormat.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "MonitorLog/CMonitorLogHelper.h"
#include "MonitorLog/CMonitorLogger.h"
#include "MonitorLog/CMonitorRunData.h"
#include "common/CommonData.h"
#include "tests/support/TestContext.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QtTest>

class TestMonitorRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void newHttpRecord();
    void resetErrorFieldsOnly();
    void httpRecordText();
    void addParam_data();
    void addParam();
    void customRecordText();
    void beginAndEnd();
    void clearFieldsKeepsHead();
    void dataQueueSize();
    void facadeMakesItsOwnLogger();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestContext> m_context;
};

void TestMonitorRecords::initTestCase()
{
    // The host's context holds no monitor logger.
    m_context = std::make_unique<TestContext>(m_dir.filePath(QStringLiteral("log.txt")));
}

void TestMonitorRecords::cleanupTestCase()
{
    m_context.reset();
}

void TestMonitorRecords::newHttpRecord()
{
    // One millisecond of slack on either side keeps the comparison with the record's millisecond
    // stamp from failing at the edges.
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    CMonitorHttpData record;
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    QCOMPARE(record.getTime().size(), 17);
    const QDateTime stamp = QDateTime::fromString(record.getTime(), QStringLiteral("yyyyMMddhhmmsszzz"));
    QVERIFY(stamp.isValid());
    QVERIFY(stamp >= before && stamp <= after);
    // Field 1 is the creation time, so the loop over the fields that start out empty begins at 2.
    for (int n = 2; n <= CMonitorHttpData::kFieldCount; ++n)
        QVERIFY2(record.field(n).isEmpty(), qPrintable(QString::number(n)));
    // Field numbers start at 1. The numbers 0 and 12 give an empty string, not an error.
    QCOMPARE(record.field(0), QString());
    QCOMPARE(record.field(12), QString());
}

void TestMonitorRecords::resetErrorFieldsOnly()
{
    CMonitorHttpData record;
    record.setUrl(QStringLiteral("u"));
    record.setExtra(QStringLiteral("x"));
    record.setStatusCode(QStringLiteral("500"));
    record.setElapsed(QStringLiteral("5"));
    record.setLength(QStringLiteral("6"));
    record.setResponseSize(QStringLiteral("7"));
    record.setErrorString(QStringLiteral("broken"));
    record.setErrorCode(QStringLiteral("99"));
    record.setRequestBody(QStringLiteral("b"));
    record.setResCode(QStringLiteral("r"));
    // The copy is taken before the reset and then has just the two error fields cleared by hand.
    // Equality therefore proves that the reset touched nothing else, the server's result code
    // included.
    CMonitorHttpData expected = record;
    record.resetErrorFields();
    QCOMPARE(record.getErrorString(), QString());
    QCOMPARE(record.getErrorCode(), QString());
    expected.setErrorString(QString());
    expected.setErrorCode(QString());
    QVERIFY(record == expected);
    QCOMPARE(record.getResCode(), QStringLiteral("r"));
}

void TestMonitorRecords::httpRecordText()
{
    CMonitorHttpData record;
    record.setTime(QStringLiteral("20240102030405006"));
    record.setUrl(QStringLiteral("https://im.example.invalid/a"));
    record.setStatusCode(QStringLiteral("200"));
    record.setElapsed(QStringLiteral("12"));
    record.setLength(QStringLiteral("13"));
    record.setResponseSize(QStringLiteral("40"));
    record.setErrorCode(QStringLiteral("5"));
    record.setRequestBody(QStringLiteral("not sent"));
    record.setResCode(QStringLiteral("not sent either"));
    // Nine fields are sent. The two empty places are the extra text and the error string, which
    // were not set; the request body and the result code are set but left out of the text.
    QCOMPARE(record.toText(), QStringLiteral("20240102030405006|https://im.example.invalid/a||200|12|13|40||5"));
}

void TestMonitorRecords::addParam_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("entry");
    QTest::newRow("space and ampersand") << "Url" << "a b&c" << "S" << "Url:a%20b%26c:S";
    QTest::newRow("unreserved kept") << "K" << "Az09-._~" << "S" << "K:Az09-._~:S";
    // Separators inside a value must be encoded: ":" splits an entry, "|" splits the fields and
    // "#$#" splits the entries, so a raw one would shift what follows it.
    QTest::newRow("separators encoded") << "K" << "x|y:z#$#" << "S" << "K:x%7Cy%3Az%23%24%23:S";
    // The value is encoded byte by byte from its UTF-8 form, so this one character becomes three
    // escapes.
    QTest::newRow("utf-8 bytes") << "Name" << QStringLiteral("\u4e2d") << "S" << "Name:%E4%B8%AD:S";
    QTest::newRow("time") << "BeginTime" << "20240102030405006" << "T" << "BeginTime:20240102030405006:T";
    // An empty value keeps both colons, so the entry still has three parts.
    QTest::newRow("empty value") << "TV" << "" << "S" << "TV::S";
}

void TestMonitorRecords::addParam()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, type);
    QFETCH(QString, entry);
    CMonitorCustomData record;
    record.addParam(key, value, type);
    QCOMPARE(record.entries(), QList<QString>{entry});
}

void TestMonitorRecords::customRecordText()
{
    CMonitorCustomData record;
    record.setTime(QStringLiteral("20240102030405006"));
    record.setKind(QStringLiteral("biz"));
    record.setSubKind(QStringLiteral("QelFileUpload"));
    // The integer overload supplies the type D itself. The minus sign is an unreserved character
    // and stays as it is.
    record.addParam(QStringLiteral("Size"), qint64(-42));
    record.addParam(QStringLiteral("Name"), QStringLiteral("a b"), CMonitorCustomData::kTypeText);
    QCOMPARE(record.entries().first(), QStringLiteral("Size:-42:D"));
    QCOMPARE(record.toText(), QStringLiteral("20240102030405006|biz|QelFileUpload|Size:-42:D#$#Name:a%20b:S"));
}

void TestMonitorRecords::beginAndEnd()
{
    // No logger is registered in the context, so this is the one the facade made. begin() takes
    // the user id from it for the TV entry.
    CMonitorLogger *logger = CMonitorLogHelper::instance()->logger();
    QVERIFY(logger);
    logger->setUserId(QStringLiteral("alice"));
    // Records left by other tests may still be queued here, so the check below compares against
    // this count.
    const int queued = logger->customRecords().size();

    CMonitorCustomData record;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    record.begin(QStringLiteral("biz"), QStringLiteral("QelFileUpload"));
    QVERIFY(record.startTime() >= before);
    QCOMPARE(record.getKind(), QStringLiteral("biz"));
    QCOMPARE(record.getSubKind(), QStringLiteral("QelFileUpload"));
    QCOMPARE(record.getTime().size(), 17);
    QCOMPARE(record.entries().size(), 2);
    QCOMPARE(record.entries().at(0), QStringLiteral("TV:alice:S"));
    QVERIFY(record.entries().at(1).startsWith(QLatin1String("BeginTime:")));
    QVERIFY(record.entries().at(1).endsWith(QLatin1String(":T")));
    record.addParam(QStringLiteral("FileSize"), qint64(10));
    // The record's own clock moves on by the length checked below.
    QTRY_VERIFY_WITH_TIMEOUT(CMonitorFormat::nowMs() - record.startTime() >= 5, 5000);
    // end() appends EndTime and Length, passes the record to the facade's logger and then clears
    // the entries. The finished record has to be read from the logger afterwards.
    record.end();
    QVERIFY(record.entries().isEmpty());

    const QList<CMonitorCustomData> records = logger->customRecords();
    QCOMPARE(records.size(), queued + 1);
    const QList<QString> entries = records.last().entries();
    // The five are TV and BeginTime from begin(), FileSize from the caller, then EndTime and
    // Length from end().
    QCOMPARE(entries.size(), 5);
    QCOMPARE(entries.at(2), QStringLiteral("FileSize:10:D"));
    QVERIFY(entries.at(3).startsWith(QLatin1String("EndTime:")));
    QVERIFY(entries.at(4).startsWith(QLatin1String("Length:")));
    QVERIFY(entries.at(4).endsWith(QLatin1String(":D")));
    // section() takes the part between the two colons: "Length:7:D" gives 7. The wait before end()
    // guarantees at least 5 ms.
    QVERIFY(entries.at(4).section(QLatin1Char(':'), 1, 1).toLongLong() >= 5);
}

void TestMonitorRecords::clearFieldsKeepsHead()
{
    CMonitorCustomData record;
    record.setTime(QStringLiteral("t"));
    record.setKind(QStringLiteral("k"));
    record.setSubKind(QStringLiteral("s"));
    record.restartClock();
    const qint64 start = record.startTime();
    record.addParam(QStringLiteral("A"), QStringLiteral("1"), CMonitorCustomData::kTypeText);
    record.clearFields();
    QVERIFY(record.entries().isEmpty());
    // The last separator stays although no entries follow it, and the start time survives too, so
    // a running measurement is not lost.
    QCOMPARE(record.toText(), QStringLiteral("t|k|s|"));
    QCOMPARE(record.startTime(), start);
}

void TestMonitorRecords::dataQueueSize()
{
    CMonitorDataQueue queue;
    QCOMPARE(queue.size(), CMonitorDataQueue::kEmptySize);
    CMonitorRunData run;
    // Six separators for seven fields, then the record separator. Encoded, "a b" takes 5
    // characters, the six "|" take 18 and "#@#" takes 9, which makes 32 on top of the 69 of an
    // empty queue.
    run.setField(1, QStringLiteral("a b"));
    queue.addRun(run);
    // "a b||||||#@#" encoded: "a%20b%7C%7C%7C%7C%7C%7C%23%40%23"
    QCOMPARE(queue.size(), 69 + 32);
    CMonitorHttpData http;
    queue.addHttp(http);
    QCOMPARE(queue.size(), 69 + 32 + CMonitorDataQueue::encodedSize(http.toText()));
    queue.clear();
    QCOMPARE(queue.size(), 69);
    QVERIFY(queue.isEmpty());
}

void TestMonitorRecords::facadeMakesItsOwnLogger()
{
    CMonitorLogHelper *facade = CMonitorLogHelper::instance();
    CMonitorLogger *own = facade->logger();
    QVERIFY(own);
    QCOMPARE(own->thread(), QCoreApplication::instance()->thread());
    CMonitorLogger hostLogger;
    // Registering a logger after the facade has made its own changes nothing: the singleton and
    // the logger it holds both stay.
    m_context->data()->setMonitorLogger(&hostLogger);
    QCOMPARE(CMonitorLogHelper::instance(), facade);
    QCOMPARE(CMonitorLogHelper::instance()->logger(), own);
    // The context lives until cleanupTestCase(), longer than this local logger, so the pointer has
    // to be taken out.
    m_context->data()->setMonitorLogger(nullptr);
}

QTEST_GUILESS_MAIN(TestMonitorRecords)
#include "tst_monitorrecords.moc"
