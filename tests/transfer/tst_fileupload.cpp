/*
 * Runs the two upload classes, the offline one and the share one, against a local HTTP server that
 * stands in for the ticket, store, callback and share services. The service addresses go through a
 * settings file that UrlTable reopens, so the uploaders find the test server by their normal
 * lookup. A test scripts the replies, starts an upload with ProcessRequest(), waits for its finish
 * signal through outcome() and then examines the requests the server recorded. The server, the
 * network manager and the settings file serve the whole run, while the temporary directory and the
 * TestContext are renewed for each test. Static helpers of CUploadTransfer are also checked on
 * their own, without an upload.
 */
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/UrlTable.h"
#include "platform/PlatformSettings.h"
#include "transfer/COfflineFileUpload.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CShareFileUpLoad.h"
#include "transfer/CUploadTransfer.h"
#include "tests/support/PostedEvents.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int kWaitMs = 5000;
// Used both for the bytes writeFile() puts on disk and for the size record() reports, so the two
// agree unless a test changes the record on purpose.
constexpr qint64 kFileSize = 1000;

const QByteArray kTicketPath = "/im/upload";
const QByteArray kMultiTicketPath = "/im/upload-multi";
// Missing from kServicePaths because the uploader is not configured with it: the address reaches
// it in the "url" field of the ticket reply.
const QByteArray kStorePath = "/store";
const QByteArray kCallbackPath = "/im/callback";
const QByteArray kSharePath = "/share";

// Holds the path by reference, so an entry must name an array that outlives it, as the constants
// above do.
struct ServicePath
{
    const char *key;
    const QByteArray &path;
};

// Keys are in "group/name" form, which QSettings writes to the ini file as a section and an entry.
const ServicePath kServicePaths[] = {
    {"ImFile/uploadFileUrl", kTicketPath},
    {"ImFile/uploadMultiFileUrl", kMultiTicketPath},
    {"vexor/vexorCallbackUrl", kCallbackPath},
    {"sharefileup/theurl", kSharePath},
};

} // namespace

// Qt Test calls init() and cleanup() around each test and, for a test with a _data slot, around
// each of its rows, so replies and recorded requests do not carry over from row to row.
class TestFileUpload : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void storedName_data();
    void storedName();
    void ticketAddress_data();
    void ticketAddress();
    void ticketBody();
    void noAccessManager();
    void offlineUpload();
    void offlineUploadFailure();
    void cancelKeepsFile();
    void shareReply_data();
    void shareReply();
    void shareWithoutFileName();

private:
    QString writeFile(const QString &name);
    UpLoadRequestData record(const QString &path, const QString &fileName = QStringLiteral("report.pdf")) const;
    void serveUpload();
    // "bSuccess|strHttpCode|strErrorMsg" of the one result.
    QString outcome(QSignalSpy &spy);
    QList<TestHttpRequest> requestsTo(const QByteArray &path) const;

    // Must outlive all tests, since the settings and address files opened in initTestCase() lie in
    // it.
    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    QNetworkAccessManager m_manager;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after m_dir so that it is destroyed first; its log file lies in that directory.
    std::unique_ptr<TestContext> m_context;
};

void TestFileUpload::initTestCase()
{
    // Redirects the standard writable locations to test ones, so the run does not touch the user's
    // own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_settingsDir.isValid());
    // The server has to be started before its addresses are written below, because m_server.url()
    // supplies them.
    QVERIFY(m_server.start());
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QString urlFile = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    QSettings settings(urlFile, QSettings::IniFormat);
    for (const ServicePath &entry : kServicePaths)
        settings.setValue(QLatin1String(entry.key), m_server.url(QString::fromLatin1(entry.path)));
    // Writes the values to disk now; reopen() is given only the file name, and the settings object
    // is still alive at that point.
    settings.sync();
    UrlTable::instance()->reopen(urlFile);
}

void TestFileUpload::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    // This login value reappears as the imAuthId cookie that shareReply() expects.
    m_context->installPassport(QStringLiteral("auth-1"));
    m_server.clearRequests();
    m_server.clearReplies();
}

void TestFileUpload::cleanup()
{
    // The order matters: held replies are let go, the round trip gives their answers time to
    // arrive, and posted events are delivered, all while the context still exists. Resetting it
    // first would let late work run without it.
    m_server.releaseHeld();
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    m_context.reset();
}

QString TestFileUpload::writeFile(const QString &name)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(QByteArray(int(kFileSize), 'x'));
    return path;
}

// The size is kFileSize whether or not a file exists at the path, so tests that only build strings
// can pass an invented path. The receiver "g7" shows up later as "receiver" in the ticket body and
// as "groupId" in the share request.
UpLoadRequestData TestFileUpload::record(const QString &path, const QString &fileName) const
{
    UpLoadRequestData data;
    data.strFilePath = path;
    data.strFileName = fileName;
    data.iFileSize = kFileSize;
    data.strSender = QStringLiteral("u1");
    data.strReceiver = QStringLiteral("g7");
    return data;
}

// Scripts a complete successful upload: the ticket names request R1 and points to the store, the
// store answers with a key, and the callback accepts. The ticket body is assembled at run time
// because it contains the server's address.
void TestFileUpload::serveUpload()
{
    const QByteArray store = m_server.url(QString::fromLatin1(kStorePath)).toLatin1();
    m_server.setReply(kTicketPath, TestHttpReply::ok("{\"code\":0,\"requestId\":\"R1\",\"url\":\"" + store
                                                     + "\",\"authorization\":\"AUTH\",\"date\":\"DATE\"}"));
    m_server.setReply(kStorePath, TestHttpReply::ok("{\"Key\":\"obj-1\"}"));
    m_server.setReply(kCallbackPath, TestHttpReply::ok("{\"code\":0}"));
}

QString TestFileUpload::outcome(QSignalSpy &spy)
{
    // A result may already have been emitted inside ProcessRequest(); waiting then would look for
    // a second signal and time out, hence the check for an empty spy first.
    if (spy.isEmpty() && !spy.wait(kWaitMs))
        return QStringLiteral("no result");
    // A second result would come with the answers read so far.
    if (!m_server.roundTrip(kWaitMs))
        return QStringLiteral("no round trip");
    PostedEvents::deliver();
    // Exactly one result is allowed, so an uploader that reports both a failure and a later
    // success yields "2 results" and fails the comparison.
    if (spy.count() != 1)
        return QStringLiteral("%1 results").arg(spy.count());
    const QList<QVariant> args = spy.first();
    if (args.at(0).toString() != QLatin1String("t1"))
        return QStringLiteral("result of ") + args.at(0).toString();
    return QString::fromLatin1(args.at(1).toBool() ? "true|" : "false|") + args.at(2).toString() + QLatin1Char('|')
           + args.at(3).toString();
}

QList<TestHttpRequest> TestFileUpload::requestsTo(const QByteArray &path) const
{
    QList<TestHttpRequest> found;
    for (const TestHttpRequest &request : m_server.requests())
        if (request.path == path)
            found << request;
    return found;
}

// The expected name is the SHA-1 of the whole file name plus the part from the last dot:
// "report.final.pdf" keeps ".pdf", not ".final.pdf", and "README" gets no suffix. A non-ASCII
// suffix is percent-encoded as UTF-8, so "é" becomes %C3%A9, while the hash is taken from the
// unencoded name.
void TestFileUpload::storedName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const QString reportHash = CommonFun::getSha1Hex(QStringLiteral("report.final.pdf"));
    QTest::newRow("two dots") << "/tmp/x/report.final.pdf" << reportHash + QStringLiteral(".pdf");
    QTest::newRow("no dot") << "/tmp/x/README" << CommonFun::getSha1Hex(QStringLiteral("README"));
    QTest::newRow("non-ASCII before the dot")
        << QStringLiteral("/tmp/x/b\u00e9richt 1.txt")
        << CommonFun::getSha1Hex(QStringLiteral("b\u00e9richt 1.txt")) + QStringLiteral(".txt");
    QTest::newRow("non-ASCII suffix") << QStringLiteral("/tmp/x/a.\u00e9")
                                      << CommonFun::getSha1Hex(QStringLiteral("a.\u00e9")) + QStringLiteral(".%C3%A9");
}

void TestFileUpload::storedName()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    const QString name = CUploadTransfer::storedFileName(path);
    QCOMPARE(name, expected);
    // Checks the hash part alone: 40 digits in upper case, which the comparison above would not
    // pin down since it uses the same hash function.
    QVERIFY(name.left(40).contains(QRegularExpression(QStringLiteral("^[0-9A-F]{40}$"))));
}

void TestFileUpload::ticketAddress_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("path");
    // 500 * 1024 * 1024 = 524288000 is the first size that goes to the multi-file address; one
    // byte less still uses the single one.
    QTest::newRow("500 MiB") << qint64(524288000) << kMultiTicketPath;
    // Does not fit a signed 32-bit integer: cut to 32 bits it would be -1073741824 and, like the
    // negative row, select the single-file address.
    QTest::newRow("3 GiB") << qint64(3221225472LL) << kMultiTicketPath;
    QTest::newRow("one byte less") << qint64(524287999) << kTicketPath;
    QTest::newRow("zero") << qint64(0) << kTicketPath;
    QTest::newRow("negative") << qint64(-5) << kTicketPath;
}

void TestFileUpload::ticketAddress()
{
    QFETCH(qint64, size);
    QFETCH(QByteArray, path);
    QCOMPARE(CUploadTransfer::ticketUrl(size), m_server.url(QString::fromLatin1(path)));
}

// The fields appear in alphabetical order, and fileName carries the hashed stored name rather than
// the readable one.
void TestFileUpload::ticketBody()
{
    const UpLoadRequestData data = record(QStringLiteral("/tmp/x/report.pdf"));
    QCOMPARE(CUploadTransfer::ticketBody(data),
             QStringLiteral("fileName=") + CUploadTransfer::storedFileName(data.strFilePath)
                 + QStringLiteral("&fileSize=1000&fileType=temporary&receiver=g7&sender=u1"));
}

// With neither a manager nor request data set, each uploader must still report one failure, with
// empty status and message, and send nothing.
void TestFileUpload::noAccessManager()
{
    for (int type : {COfflineFileUpload::kRequestType, CShareFileUpLoad::kRequestType}) {
        std::unique_ptr<HttpFileTransNetWorkInterface> transfer;
        if (type == COfflineFileUpload::kRequestType)
            transfer = std::make_unique<COfflineFileUpload>(QStringLiteral("t1"));
        else
            transfer = std::make_unique<CShareFileUpLoad>(QStringLiteral("t1"));
        QSignalSpy finished(transfer.get(), &HttpFileTransNetWorkInterface::signal_RequestFinish);
        transfer->ProcessRequest();
        QCOMPARE(outcome(finished), QStringLiteral("false||"));
        QCOMPARE(transfer->GetRequestType(), type);
        QCOMPARE(m_server.requestCount(), 0);
    }
}

void TestFileUpload::offlineUpload()
{
    serveUpload();
    const QString path = writeFile(QStringLiteral("report.pdf"));
    COfflineFileUpload upload(QStringLiteral("t1"));
    UpLoadRequestData data = record(path);
    // The progress total is the record's size, not the uploader's.
    data.iFileSize = 777;
    upload.SetRequestData(data);
    upload.SetNetWorkAccessManager(&m_manager);
    QSignalSpy finished(&upload, &HttpFileTransNetWorkInterface::signal_RequestFinish);
    QSignalSpy progress(&upload, &HttpFileTransNetWorkInterface::signal_UpdateProgress);
    upload.ProcessRequest();
    // On success the third field is the request id from the ticket, not an error text.
    QCOMPARE(outcome(finished), QStringLiteral("true|200|R1"));

    const QList<TestHttpRequest> tickets = requestsTo(kTicketPath);
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(tickets.first().body, CUploadTransfer::ticketBody(data).toLatin1());
    QCOMPARE(requestsTo(kStorePath).size(), 1);
    QVERIFY(requestsTo(kStorePath).first().body.contains(
        "filename=\"" + CUploadTransfer::storedFileName(path).toLatin1() + "\""));
    QCOMPARE(requestsTo(kCallbackPath).size(), 1);
    QVERIFY(!progress.isEmpty());
    for (const QList<QVariant> &args : progress) {
        QCOMPARE(args.at(0).toString(), QStringLiteral("t1"));
        QCOMPARE(args.at(2).toLongLong(), qint64(777));
    }
    QCOMPARE(upload.GetFilePath(), path);
    QCOMPARE(upload.GetFileSize(), qint64(777));
}

void TestFileUpload::offlineUploadFailure()
{
    m_server.setReply(kTicketPath, TestHttpReply::withStatus(500));
    COfflineFileUpload upload(QStringLiteral("t1"));
    upload.SetRequestData(record(writeFile(QStringLiteral("a.bin"))));
    upload.SetNetWorkAccessManager(&m_manager);
    QSignalSpy finished(&upload, &HttpFileTransNetWorkInterface::signal_RequestFinish);
    upload.ProcessRequest();
    // Only the status is compared, leaving the message text open. The store must see no request,
    // as a failed ticket ends the upload.
    QVERIFY(outcome(finished).startsWith(QStringLiteral("false|500|")));
    QCOMPARE(requestsTo(kStorePath).size(), 0);
}

void TestFileUpload::cancelKeepsFile()
{
    m_server.setReply(kTicketPath, TestHttpReply::held());
    const QString path = writeFile(QStringLiteral("keep.bin"));
    auto upload = std::make_unique<CShareFileUpLoad>(QStringLiteral("t1"));
    upload->SetRequestData(record(path));
    upload->SetNetWorkAccessManager(&m_manager);
    upload->ProcessRequest();
    // Waits until the server really holds the ticket request, so that the cancel hits a request in
    // flight and not one still to be sent.
    QTRY_COMPARE_WITH_TIMEOUT(m_server.heldCount(), 1, kWaitMs);
    upload->CancelRequest(true);
    QVERIFY(m_server.roundTrip(kWaitMs));
    PostedEvents::deliver();
    // Destroyed before the checks, so that a deletion done by the cancel, by a late event or by
    // the destructor would all be caught.
    upload.reset();
    QVERIFY(QFile::exists(path));
    QCOMPARE(QFileInfo(path).size(), kFileSize);
}

// The file id decides success, provided it is a text: code 5 with "F1" still succeeds, whereas a
// numeric id fails. A code that is a text fails even with a valid id, and GetFileId() then stays
// empty. The message is R1 in failures too, because the upload before the share step succeeded.
void TestFileUpload::shareReply_data()
{
    QTest::addColumn<TestHttpReply>("reply");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("fileId");
    QTest::newRow("code 0 with file id") << TestHttpReply::ok("{\"code\":0,\"fileId\":\"F1\"}") << "true|200|R1"
                                         << "F1";
    QTest::newRow("code 5 with file id") << TestHttpReply::ok("{\"code\":5,\"fileId\":\"F1\"}") << "true|200|R1"
                                         << "F1";
    QTest::newRow("no file id") << TestHttpReply::ok("{\"code\":0}") << "false|200|R1" << "";
    QTest::newRow("not json") << TestHttpReply::ok("<html>") << "false|200|R1" << "";
    QTest::newRow("file id a number") << TestHttpReply::ok("{\"fileId\":7}") << "false|200|R1" << "";
    QTest::newRow("code a text") << TestHttpReply::ok("{\"code\":\"x\",\"fileId\":\"F1\"}") << "false|200|R1" << "";
    QTest::newRow("array") << TestHttpReply::ok("[1]") << "false|200|R1" << "";
    QTest::newRow("login expired") << TestHttpReply::withStatus(480) << "false|480|R1" << "";
}

void TestFileUpload::shareReply()
{
    QFETCH(TestHttpReply, reply);
    QFETCH(QString, expected);
    QFETCH(QString, fileId);
    serveUpload();
    m_server.setReply(kSharePath, reply);
    CShareFileUpLoad upload(QStringLiteral("t1"));
    // The display name differs from the name on disk to show which one is shared: the request
    // carries "Bericht%201.pdf", with the space as %20, and not "report.pdf".
    upload.SetRequestData(record(writeFile(QStringLiteral("report.pdf")), QStringLiteral("Bericht 1.pdf")));
    upload.SetNetWorkAccessManager(&m_manager);
    QSignalSpy finished(&upload, &HttpFileTransNetWorkInterface::signal_RequestFinish);
    upload.ProcessRequest();
    QCOMPARE(outcome(finished), expected);
    QCOMPARE(upload.GetFileId(), fileId);
    QCOMPARE(upload.GetRequestType(), CShareFileUpLoad::kRequestType);

    const QList<TestHttpRequest> shares = requestsTo(kSharePath);
    QCOMPARE(shares.size(), 1);
    QCOMPARE(shares.first().body, QByteArray("requestId=R1&fileName=Bericht%201.pdf&fileSize=1000&groupId=g7"));
    QCOMPARE(shares.first().header("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QVERIFY(shares.first().header("cookie").contains("imAuthId=auth-1"));
}

// An empty display name makes the whole transfer fail with empty status and message, though the
// server is ready to accept the upload, and no share request goes out.
void TestFileUpload::shareWithoutFileName()
{
    serveUpload();
    CShareFileUpLoad upload(QStringLiteral("t1"));
    upload.SetRequestData(record(writeFile(QStringLiteral("report.pdf")), QString()));
    upload.SetNetWorkAccessManager(&m_manager);
    QSignalSpy finished(&upload, &HttpFileTransNetWorkInterface::signal_RequestFinish);
    upload.ProcessRequest();
    QCOMPARE(outcome(finished), QStringLiteral("false||"));
    QCOMPARE(requestsTo(kSharePath).size(), 0);
}

// Creates a QCoreApplication, which gives the network code its event loop without needing a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestFileUpload)
#include "tst_fileupload.moc"
