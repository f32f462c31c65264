/*
 * Builds the objects a running program shares, wires them into one CommonData with raw pointers,
 * and registers that object with CommonFun while the TestContext lives. The unique_ptr members own
 * the objects, and the writer and the log thread are connected before the thread starts. Log text
 * is read back by waiting for the queue and flushing the writer first.
 */
#include "tests/support/TestContext.h"

#include "common/CServerSettings.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"
#include "common/LoginUserInfo.h"
#include "core/CLogThread.h"
#include "core/CLogWriter.h"
#include "common/CPassportLoginServer.h"

#include <QTest>
#include <QFile>

TestContext::TestContext(const QString &logPath, const QString &userId, const QString &domain)
    : m_logPath(logPath)
    , m_data(std::make_unique<CommonData>())
    , m_loginUser(std::make_unique<LoginUserInfo>())
    , m_serverSettings(std::make_unique<CServerSettings>())
    , m_writer(std::make_unique<CLogWriter>(logPath))
    , m_thread(std::make_unique<CLogThread>())
{
    m_loginUser->setUserId(userId);
    m_loginUser->setDomain(domain);
    m_data->setLoginUserInfo(m_loginUser.get());
    m_data->setServerSettings(m_serverSettings.get());
    m_data->setLogWriter(m_writer.get());
    m_data->setLogThread(m_thread.get());
    m_thread->setWriter(m_writer.get());
    m_thread->start();
    CommonFun::setCommonData(m_data.get());
}

TestContext::~TestContext()
{
    // A context registered later by someone else stays in place; only this object's own
    // registration is cleared.
    if (CommonFun::getCommonData() == m_data.get())
        CommonFun::setCommonData(nullptr);
    // The thread uses the writer through a raw pointer, so it must have ended before the members
    // are destroyed.
    m_thread->stop();
    m_thread->wait();
}

void TestContext::installPassport(const QString &authId)
{
    m_passport = std::make_unique<CPassportLoginServer>();
    m_passport->setAuthId(authId);
    m_data->setPassportLoginServer(m_passport.get());
}

void TestContext::drainLog()
{
    // Bounded: a log thread that stopped leaves the rest unwritten.
    const bool drained =
        QTest::qWaitFor([this]() { return m_thread->takenCount() >= m_thread->addedCount(); }, 5000);
    Q_UNUSED(drained)
    m_writer->flush();
}

QString TestContext::logText()
{
    drainLog();
    QFile file(m_logPath);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
