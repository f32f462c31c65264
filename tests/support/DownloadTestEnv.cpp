/*
 * Lets download code run against a test HTTP server and collects what it reports: results, monitor
 * records and log text. setUp() starts the server and points the address table at it, and must
 * succeed before the rest is used. begin() and end() then enclose each test with a new folder,
 * context, login server and network manager. The transfers made in between use that manager, and
 * TransferSpies records the signals they send.
 */
#include "tests/support/DownloadTestEnv.h"

#include "MonitorLog/CMonitorUploadBatch.h"
#include "MonitorLog/CMonitorUploader.h"
#include "common/CommonData.h"
#include "common/UrlTable.h"
#include "platform/PlatformSettings.h"
#include "transfer/CCloudFileDownLoad.h"
#include "core/HttpRequestData.h"
#include "core/HttpResponseData.h"
#include "transfer/CHttpFunNew.h"
#include "transfer/CHttpSession.h"
#include "transfer/COfflineFileDownLoad.h"
#include "common/CPassportLoginServer.h"
#include "transfer/CSharedCookieJar.h"
#include "transfer/HttpFileTransNetWorkInterface.h"
#include "tests/support/TestContext.h"
#include "tests/support/TestFileIo.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// Stands in for the uploader behind m_logger: each batch is appended to the two lists, which grow
// until begin() clears them.
class TestMonitorRecorder : public CMonitorUploader
{
public:
    void upload(const CMonitorUploadBatch &batch) override
    {
        records += batch.data.httpRecords();
        customs += batch.customRecords;
    }
    QList<CMonitorHttpData> records;
    QList<CMonitorCustomData> customs;
};

const QByteArray DownloadTestEnv::kPointPath = QByteArrayLiteral("/im/downloadPoint.do");
const QByteArray DownloadTestEnv::kCloudPath = QByteArrayLiteral("/cloud/downloadUrl.do");
const QByteArray DownloadTestEnv::kLoginPath = QByteArrayLiteral("/ids/login");
const QByteArray DownloadTestEnv::kStorePath = QByteArrayLiteral("/store/object-1");
const QString DownloadTestEnv::kStoreSecret = QStringLiteral("SIGSECRET42");
const QString DownloadTestEnv::kAuthId = QStringLiteral("auth-id-7");

DownloadTestEnv::DownloadTestEnv()
    : m_recorder(std::make_unique<TestMonitorRecorder>())
{
    m_logger.setUploader(m_recorder.get());
}

DownloadTestEnv::~DownloadTestEnv()
{
    // Resetting pointers that are already empty does nothing, so a test may have called end()
    // before. The uploader is detached afterwards, while m_recorder still exists.
    end();
    m_logger.setUploader(nullptr);
}

bool DownloadTestEnv::setUp()
{
    // Moves the standard writable locations to Qt's test folders, away from the real user's files.
    QStandardPaths::setTestModeEnabled(true);
    // The server has to run before the address lines are built, since they contain its URL.
    if (!m_settingsDir.isValid() || !m_server.start())
        return false;
    PlatformSettings::setFilePath(m_settingsDir.filePath(QStringLiteral("IM.ini")));
    const QByteArray content = "[ImFile]\n" + addressLine("downloadPointUrl", kPointPath) + "[CloudFile]\n"
                               + addressLine("downloadurl", kCloudPath) + "[Passport]\n"
                               + addressLine("loginurl", kLoginPath) + addressLine("internalpassporturl", kLoginPath);
    return useAddresses(m_settingsDir.filePath(QStringLiteral("allurl.ini")), content);
}

QByteArray DownloadTestEnv::addressLine(const char *key, const QByteArray &path) const
{
    return QByteArray(key) + "=\"" + m_server.url(QString::fromLatin1(path)).toLatin1() + "\"\n";
}

bool DownloadTestEnv::useAddresses(const QString &file, const QByteArray &content)
{
    // The table is reopened only after a successful write; on failure it keeps the addresses it
    // had.
    if (!TestFileIo::write(file, content))
        return false;
    UrlTable::instance()->reopen(file);
    return true;
}

// Adds keys to the file that setUp() wrote, or replaces them, and leaves the other entries alone.
// A key "CloudFile/downloadurl" belongs to the section [CloudFile].
bool DownloadTestEnv::addAddresses(const QList<QPair<QString, QByteArray>> &keys)
{
    const QString file = m_settingsDir.filePath(QStringLiteral("allurl.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        for (const auto &key : keys)
            settings.setValue(key.first, m_server.url(QString::fromLatin1(key.second)));
        // Writes the file now, so that status() can report a failed write and the reopened table
        // finds the new entries.
        settings.sync();
        if (settings.status() != QSettings::NoError)
            return false;
    }
    UrlTable::instance()->reopen(file);
    return true;
}

void DownloadTestEnv::begin()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // The log file lies in the new folder, so the folder comes first.
    m_context = std::make_unique<TestContext>(m_dir->filePath(QStringLiteral("log.txt")));
    m_passport = std::make_unique<CPassportLoginServer>();
    m_passport->setAuthId(kAuthId);
    // The context gets plain pointers to objects owned here; end() therefore resets it before the
    // login server.
    m_context->data()->setPassportLoginServer(m_passport.get());
    // The monitor facade keeps the first logger it finds for the process.
    m_context->data()->setMonitorLogger(&m_logger);
    // Pushes out records still waiting from an earlier test, so that the two clears below remove
    // them as well.
    m_logger.flush();
    m_recorder->records.clear();
    m_recorder->customs.clear();
    m_manager = std::make_unique<QNetworkAccessManager>();
    // The jar is shared by the sessions, so cookies of one test would otherwise reach the next.
    CHttpSession::sharedCookieJar()->clear();
    m_server.clearRequests();
    m_server.clearReplies();
}

void DownloadTestEnv::end()
{
    m_server.releaseHeld();
    m_manager.reset();
    m_context.reset();
    m_passport.reset();
    m_dir.reset();
}

QByteArray DownloadTestEnv::sampleContent(int size)
{
    QByteArray bytes;
    bytes.reserve(size);
    // Within 26 bytes each letter occurs once, as 7 and 26 share no factor, and each further block
    // is shifted by one letter: bytes 0, 1, 2 are a, h, o and byte 26 is b. The pattern repeats
    // only after 676 bytes, so a piece written at a wrong offset usually shows.
    for (int i = 0; i < size; ++i)
        bytes.append(char('a' + (i * 7 + i / 26) % 26));
    return bytes;
}

QString DownloadTestEnv::storeUrl() const
{
    return m_server.url(QString::fromLatin1(kStorePath)) + QStringLiteral("?qelAccessKeyId=KEY1&Signature=")
           + kStoreSecret;
}

// Valid only between begin() and end(), as m_dir is null outside them. Only the name is built; no
// file is created.
QString DownloadTestEnv::path(const QString &name) const
{
    return m_dir->filePath(name);
}

std::unique_ptr<HttpFileTransNetWorkInterface> DownloadTestEnv::makeOfflineDownload(const QString &id,
                                                                                    const QString &fileName,
                                                                                    qint64 size, qint64 resumeAt) const
{
    CloudDownLoadRequestData data;
    data.strRequestId = QStringLiteral("R-1");
    data.strFileName = fileName;
    data.iFileSize = size;
    data.strFilePath = path(fileName);
    // With resumeAt 0 the download starts afresh; with 400 it is marked as resumed with 400 bytes
    // already transferred. The partial file itself is not created here.
    data.isResumeTransfer = resumeAt > 0;
    data.iTransferedSize = resumeAt;
    return makeDownload(COfflineFileDownLoad::kRequestType, id, data);
}

// Any type other than COfflineFileDownLoad::kRequestType gives a cloud download. The caller owns
// the transfer.
std::unique_ptr<HttpFileTransNetWorkInterface> DownloadTestEnv::makeDownload(int type, const QString &id,
                                                                             const CloudDownLoadRequestData &data) const
{
    std::unique_ptr<HttpFileTransNetWorkInterface> transfer;
    if (type == COfflineFileDownLoad::kRequestType) {
        auto offline = std::make_unique<COfflineFileDownLoad>(id);
        offline->SetRequestData(data);
        transfer = std::move(offline);
    } else {
        auto cloud = std::make_unique<CCloudFileDownLoad>(id);
        cloud->SetRequestData(data);
        transfer = std::move(cloud);
    }
    // The manager stays owned by this class, so a transfer must not be used for requests after
    // end().
    transfer->SetNetWorkAccessManager(m_manager.get());
    return transfer;
}

QList<HttpResponseData> DownloadTestEnv::runMediaWorker(const HttpRequestData &request)
{
    // Nothing here deletes the worker: it is expected to delete itself, and the QPointer turns
    // null when it does.
    QPointer<CHttpFunNew> worker = new CHttpFunNew;
    // Connected before the request is sent, so that an early result is not missed.
    QSignalSpy results(worker.data(), &CHttpFunNew::signal_httpRequestFinished);
    worker->sendFirstRequest(request);
    // Waits for a result and for the worker's end. On a timeout there is only a warning, and the
    // results so far are returned, possibly none.
    if (!QTest::qWaitFor([&]() { return !results.isEmpty() && worker.isNull(); }, kWaitMs))
        qWarning("the media worker did not end in time");
    QList<HttpResponseData> out;
    for (const QList<QVariant> &result : qAsConst(results))
        out << result.first().value<HttpResponseData>();
    return out;
}

QList<CMonitorHttpData> DownloadTestEnv::monitorRecords()
{
    // The logger passes its records on in batches; without the flush the latest ones could be
    // missing. The list holds everything since begin(), not just what is new since the last call.
    m_logger.flush();
    return m_recorder->records;
}

QList<CMonitorCustomData> DownloadTestEnv::customMonitorRecords()
{
    m_logger.flush();
    return m_recorder->customs;
}

QString DownloadTestEnv::logText()
{
    return m_context->logText();
}

// Signals sent before the spies exist are lost, so create them before the transfer starts.
TransferSpies::TransferSpies(HttpFileTransNetWorkInterface *transfer)
    : finished(transfer, &HttpFileTransNetWorkInterface::signal_RequestFinish)
    , progress(transfer, &HttpFileTransNetWorkInterface::signal_UpdateProgress)
{
}

bool TransferSpies::waitForResult(int timeoutMs)
{
    // The condition also holds for a result that arrived before the call, which then returns at
    // once.
    return QTest::qWaitFor([this]() { return !finished.isEmpty(); }, timeoutMs);
}

bool TransferSpies::isOnly(bool success, const QString &httpCode, const QString &errorMsg) const
{
    // The count is checked first: with no result the accessors would read past the end of the
    // list, and a second result makes the answer false.
    return finished.count() == 1 && this->success() == success && this->httpCode() == httpCode
           && this->errorMsg() == errorMsg;
}

// Text for a failed check, such as: 1 results; true,"200",""
QByteArray TransferSpies::describe() const
{
    QByteArray text = QByteArray::number(finished.count()) + " results";
    for (int i = 0; i < finished.count(); ++i)
        text += "; " + QByteArray(success(i) ? "true" : "false") + ",\"" + httpCode(i).toUtf8() + "\",\""
                + errorMsg(i).toUtf8() + '"';
    return text;
}

// The accessors from here on rely on the argument order of signal_RequestFinish: session id,
// success, HTTP code, error text. The index must be below finished.count().
QString TransferSpies::sessionId(int i) const
{
    return finished.at(i).at(0).toString();
}

bool TransferSpies::success(int i) const
{
    return finished.at(i).at(1).toBool();
}

QString TransferSpies::httpCode(int i) const
{
    return finished.at(i).at(2).toString();
}

QString TransferSpies::errorMsg(int i) const
{
    return finished.at(i).at(3).toString();
}
