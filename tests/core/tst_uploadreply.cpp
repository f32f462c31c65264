/*
 * Passes replies to an upload request through HttpResponseData::fromUploadReplyJson() and reads
 * the outcome from the getters. The call changes the record it is made on, so some tests fill
 * fields beforehand to see which are overwritten, cleared or kept. Values inside "data" and
 * members of the same name at the top level go to separate getters, the latter with Root in their
 * name. The table-driven tests create a new record for each row, so no value carries over.
 */
#include "core/HttpResponseData.h"

#include <QtTest>

// The reply of an upload request read into the result record.
class TestUploadReply : public QObject
{
    Q_OBJECT

private slots:
    void dataMembers();
    void storageFlag_data();
    void storageFlag();
    void conversions_data();
    void conversions();
    void repliesWithoutData_data();
    void repliesWithoutData();
};

// requestId and url occur both inside "data" and at the top level with different values, so
// reading one from the wrong level fails a comparison.
void TestUploadReply::dataMembers()
{
    HttpResponseData record;
    record.setTag(7);
    record.setFilePath(QStringLiteral("/tmp/f"));
    const HttpResponseData copy = record.fromUploadReplyJson(QStringLiteral(
        R"({"data":{"needUpload":true,"uploadUrl":"https://up.example.invalid/p","userId":"u","fileId":"f1",)"
        R"("folderId":"d","fileUrl":"https://f.example.invalid/f1","url":"https://u.example.invalid","range":"0-9",)"
        R"("uploadIp":"10.0.0.1","requestId":"r-data","qelAccessKeyId":"k-data","callbackUri":"cb-data",)"
        R"("bucketName":"b"},"code":200,"requestId":"r-root","url":"https://root.example.invalid"})"));

    // One JSON boolean fills two fields, both as the text "true".
    QCOMPARE(record.getNeedUpload(), QStringLiteral("true"));
    QCOMPARE(record.getNeedUpload2(), QStringLiteral("true"));
    QCOMPARE(record.getUploadUrl(), QStringLiteral("https://up.example.invalid/p"));
    QCOMPARE(record.getUserId(), QStringLiteral("u"));
    QCOMPARE(record.getFileId(), QStringLiteral("f1"));
    QCOMPARE(record.getFolderId(), QStringLiteral("d"));
    QCOMPARE(record.getFileUrl(), QStringLiteral("https://f.example.invalid/f1"));
    QCOMPARE(record.getUrl(), QStringLiteral("https://u.example.invalid"));
    QCOMPARE(record.getRange(), QStringLiteral("0-9"));
    QCOMPARE(record.getUploadIp(), QStringLiteral("10.0.0.1"));
    QCOMPARE(record.getRequestId(), QStringLiteral("r-data"));
    QCOMPARE(record.getQelAccessKeyId(), QStringLiteral("k-data"));
    QCOMPARE(record.getCallbackUri(), QStringLiteral("cb-data"));
    QCOMPARE(record.getBucketName(), QStringLiteral("b"));
    QCOMPARE(record.getCode(), 200);
    QCOMPARE(record.getRootRequestId(), QStringLiteral("r-root"));
    QCOMPARE(record.getRootUrl(), QStringLiteral("https://root.example.invalid"));
    // Fields the reply does not carry stay as they were.
    QCOMPARE(record.getTag(), 7);
    QCOMPARE(record.getFilePath(), QStringLiteral("/tmp/f"));
    // The returned record holds the parsed values as well as the tag set before the call.
    QCOMPARE(copy.getFileId(), record.getFileId());
    QCOMPARE(copy.getTag(), 7);
}

// The flag picks one of two groups: when it is true, authorization and date are read and the key
// id and callback stay empty; when it is false or missing, it is the other way round.
void TestUploadReply::storageFlag_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("vexor");
    QTest::addColumn<QString>("authorization");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("keyId");
    QTest::addColumn<QString>("callback");
    // Both spellings of the callback member are present with different values; the expected "c"
    // shows that the lower-case one is read here.
    const QString members = R"("authorization":"a","date":"d","qelAccessKeyId":"k","callbackuri":"c","callbackUri":"C")";
    QTest::newRow("object storage") << "{\"isVexor\":true," + members + "}" << true << "a" << "d" << "" << "";
    QTest::newRow("flag missing") << "{" + members + "}" << false << "" << "" << "k" << "c";
    QTest::newRow("flag false") << "{\"isVexor\":false," + members + "}" << false << "" << "" << "k" << "c";
    // A number counts as a flag too: 1 reads as true.
    QTest::newRow("flag as number") << "{\"isVexor\":1," + members + "}" << true << "a" << "d" << "" << "";
    QTest::newRow("only capital callbackUri") << R"({"callbackUri":"C"})" << false << "" << "" << "" << "";
}

// These replies have no "data" object, so the flag and its group must be read from the top level
// without depending on it.
void TestUploadReply::storageFlag()
{
    QFETCH(QString, reply);
    QFETCH(bool, vexor);
    QFETCH(QString, authorization);
    QFETCH(QString, date);
    QFETCH(QString, keyId);
    QFETCH(QString, callback);
    HttpResponseData record;
    record.fromUploadReplyJson(reply);
    QCOMPARE(record.getIsVexor(), vexor);
    QCOMPARE(record.getAuthorization(), authorization);
    QCOMPARE(record.getDate(), date);
    QCOMPARE(record.getRootQelAccessKeyId(), keyId);
    QCOMPARE(record.getRootCallbackUri(), callback);
}

// For fileId and requestId, numbers and booleans become text, while null, objects and lists give
// an empty string.
void TestUploadReply::conversions_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QString>("requestId");
    QTest::newRow("texts") << R"({"code":0,"data":{"fileId":"f"},"requestId":"r"})" << 0 << "f" << "r";
    QTest::newRow("numbers as text") << R"({"code":1,"data":{"fileId":12},"requestId":3.5})" << 1 << "12" << "3.5";
    QTest::newRow("booleans") << R"({"code":true,"data":{"fileId":false}})" << 1 << "false" << "";
    // The fraction is cut off, not rounded: 480.7 gives 480.
    QTest::newRow("real code") << R"({"code":480.7})" << 480 << "" << "";
    // A code that gives no int never reads as success.
    QTest::newRow("code out of range") << R"({"code":1e300})" << HttpResponseData::kUnreadableCode << "" << "";
    // This is 2 to the power of 32, whose low 32 bits are all zero, so plain narrowing to int
    // would give 0.
    QTest::newRow("integer beyond int") << R"({"code":4294967296})" << HttpResponseData::kUnreadableCode << "" << "";
    QTest::newRow("code as text") << R"({"code":"5"})" << HttpResponseData::kUnreadableCode << "" << "";
    QTest::newRow("code as object") << R"({"code":{}})" << HttpResponseData::kUnreadableCode << "" << "";
    // A null code reads as 0, like a missing one, whereas text, an object or a list gives
    // kUnreadableCode.
    QTest::newRow("null members") << R"({"code":null,"data":{"fileId":null},"requestId":null})" << 0 << "" << "";
    QTest::newRow("objects and lists") << R"({"code":[1],"data":{"fileId":{"a":1}},"requestId":[]})"
                                       << HttpResponseData::kUnreadableCode << "" << "";
    QTest::newRow("empty body") << "" << 0 << "" << "";
}

void TestUploadReply::conversions()
{
    QFETCH(QString, reply);
    QFETCH(int, code);
    QFETCH(QString, fileId);
    QFETCH(QString, requestId);
    HttpResponseData record;
    record.fromUploadReplyJson(reply);
    QCOMPARE(record.getCode(), code);
    QCOMPARE(record.getFileId(), fileId);
    QCOMPARE(record.getRootRequestId(), requestId);
}

// In valid JSON the code is read even if "data" is missing or of the wrong kind. Text that does
// not parse to an object gives 0.
void TestUploadReply::repliesWithoutData_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("code");
    QTest::newRow("no data") << R"({"code":490})" << 490;
    QTest::newRow("null data") << R"({"code":490,"data":null})" << 490;
    QTest::newRow("data not an object") << R"({"code":490,"data":"x"})" << 490;
    QTest::newRow("no json") << "<html>502</html>" << 0;
    // The 200 stands complete in the text, but the document as a whole does not parse, so nothing
    // of it is used.
    QTest::newRow("cut short") << R"({"code":200,"data":{"fileId":"f)" << 0;
    QTest::newRow("list") << "[1,2]" << 0;
    // Nesting this deep must end as an unreadable reply and not exhaust the stack.
    QTest::newRow("nested too deep") << QString(100000, '[') << 0;
}

// The three preset values tell the cases apart: fileId belongs to "data" and is kept without it,
// while the flag and the root url are reset even when the reply cannot be parsed.
void TestUploadReply::repliesWithoutData()
{
    QFETCH(QString, reply);
    QFETCH(int, code);
    HttpResponseData record;
    record.setFileId(QStringLiteral("kept"));
    record.setRootUrl(QStringLiteral("old"));
    record.setIsVexor(true);
    record.fromUploadReplyJson(reply);
    QCOMPARE(record.getFileId(), QStringLiteral("kept"));
    QCOMPARE(record.getCode(), code);
    QVERIFY(!record.getIsVexor());
    QCOMPARE(record.getRootUrl(), QString());
}

// The tests only handle strings and records, so a program without GUI is enough.
QTEST_GUILESS_MAIN(TestUploadReply)
#include "tst_uploadreply.moc"
