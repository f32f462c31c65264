#ifndef PARLIX_TESTS_DOWNLOADTESTENV_H
#define PARLIX_TESTS_DOWNLOADTESTENV_H

#include "MonitorLog/CMonitorCustomData.h"
#include "MonitorLog/CMonitorHttpData.h"
#include "MonitorLog/CMonitorLogger.h"
#include "tests/support/TestHttpServer.h"

#include <QList>
#include <QSignalSpy>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class CPassportLoginServer;
class HttpRequestData;
class HttpResponseData;
class CloudDownLoadRequestData;
class HttpFileTransNetWorkInterface;
class QNetworkAccessManager;
class TestContext;
class TestMonitorRecorder;

// What the download tests share: a local server that plays the offline
// download point, the cloud download-URL service, the passport login page
// and the object store; "allurl.ini" pointing at it; and per test a context
// with a passport object, a monitor logger whose records can be read back,
// an access manager for the GETs and a folder for the files.
class DownloadTestEnv
{
public:
    static const QByteArray kPointPath;   // offline download point
    static const QByteArray kCloudPath;   // cloud download-URL service
    static const QByteArray kLoginPath;   // passport login page
    static const QByteArray kStorePath;   // object store file
    static const QString kStoreSecret;    // signature in every store address
    static const QString kAuthId;         // the passport's auth id
    // Bound of every wait: generous, since a loaded machine runs many
    // test programs at once; passing tests never wait for it.
    static constexpr int kWaitMs = 20000;

    DownloadTestEnv();
    ~DownloadTestEnv();

    // Once per program: starts the server and writes the address settings.
    bool setUp();
    // Per test function.
    void begin();
    void end();

    TestHttpServer &server() { return m_server; }
    // One line of "allurl.ini": key = the server's address of path.
    QByteArray addressLine(const char *key, const QByteArray &path) const;
    // Writes the address settings to file and reads them from there on.
    static bool useAddresses(const QString &file, const QByteArray &content);
    // Adds keys ("Group/key" = the server's address of the path) to the
    // address settings of setUp() and reads them from there on.
    bool addAddresses(const QList<QPair<QString, QByteArray>> &keys);
    QNetworkAccessManager *manager() const { return m_manager.get(); }
    TestContext *context() const { return m_context.get(); }
    // File content of the given size in a pattern that shows misplaced
    // bytes.
    static QByteArray sampleContent(int size);
    // A signed object-store address of the server.
    QString storeUrl() const;
    // A path in the test's folder.
    QString path(const QString &name) const;
    // A download object of the request type (offline or cloud) with the
    // record (the offline class takes its download part) and the manager.
    std::unique_ptr<HttpFileTransNetWorkInterface> makeDownload(int type, const QString &id,
                                                                const CloudDownLoadRequestData &data) const;
    // An offline download (request id "R-1") of size bytes into the
    // test's file of that name; resumed from resumeAt when above 0.
    std::unique_ptr<HttpFileTransNetWorkInterface> makeOfflineDownload(const QString &id, const QString &fileName,
                                                                       qint64 size, qint64 resumeAt = 0) const;
    // Runs one media request worker with the request until it has reported
    // and released itself; the results it emitted.
    static QList<HttpResponseData> runMediaWorker(const HttpRequestData &request);
    // Every HTTP monitor record handed over since begin().
    QList<CMonitorHttpData> monitorRecords();
    // Every custom monitor record handed over since begin().
    QList<CMonitorCustomData> customMonitorRecords();
    QString logText();

private:
    QTemporaryDir m_settingsDir;
    TestHttpServer m_server;
    CMonitorLogger m_logger;
    std::unique_ptr<TestMonitorRecorder> m_recorder;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestContext> m_context;
    std::unique_ptr<CPassportLoginServer> m_passport;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

// The two signals of a transfer object, recorded.
struct TransferSpies
{
    explicit TransferSpies(HttpFileTransNetWorkInterface *transfer);
    QSignalSpy finished;
    QSignalSpy progress;
    // Waits for the first result.
    bool waitForResult(int timeoutMs = DownloadTestEnv::kWaitMs);
    // True when there is exactly one result and it carries these values.
    bool isOnly(bool success, const QString &httpCode, const QString &errorMsg = QString()) const;
    // The results as text, for failure messages.
    QByteArray describe() const;
    // The arguments of the one result (session id, success, code, text).
    QString sessionId(int i = 0) const;
    bool success(int i = 0) const;
    QString httpCode(int i = 0) const;
    QString errorMsg(int i = 0) const;
};

#endif
