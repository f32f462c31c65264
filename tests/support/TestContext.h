#ifndef PARLIX_TESTS_TESTCONTEXT_H
#define PARLIX_TESTS_TESTCONTEXT_H

#include <QString>

#include <memory>

class CommonData;
class CLogThread;
class CLogWriter;
class CPassportLoginServer;
class CServerSettings;
class LoginUserInfo;

// A context object as the host builds it: login record, server settings and
// a running log queue writing into logPath. Handed over on construction,
// taken back on destruction.
class TestContext
{
public:
    explicit TestContext(const QString &logPath, const QString &userId = QStringLiteral("alice"),
                         const QString &domain = QStringLiteral("im.example.invalid"));
    ~TestContext();

    CommonData *data() const { return m_data.get(); }
    LoginUserInfo *loginUser() const { return m_loginUser.get(); }
    CLogWriter *logWriter() const { return m_writer.get(); }
    CLogThread *logThread() const { return m_thread.get(); }
    // Gives the context a passport holder with the given authorisation id.
    void installPassport(const QString &authId);
    // Waits until the log queue has written everything queued so far.
    void drainLog();
    // Everything the log file holds once the queue is drained.
    QString logText();

private:
    QString m_logPath;
    std::unique_ptr<CommonData> m_data;
    std::unique_ptr<LoginUserInfo> m_loginUser;
    std::unique_ptr<CServerSettings> m_serverSettings;
    std::unique_ptr<CLogWriter> m_writer;
    std::unique_ptr<CLogThread> m_thread;
    std::unique_ptr<CPassportLoginServer> m_passport;
};

#endif
