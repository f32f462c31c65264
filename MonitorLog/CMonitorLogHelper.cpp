/*
 * Gives the process one access point to a single monitor logger. The first instance() call settles
 * which logger is used, and the other methods pass their arguments straight on to it; locking is
 * left to the logger.
 */
#include "MonitorLog/CMonitorLogHelper.h"

#include "MonitorLog/CMonitorLogger.h"
#include "common/CommonData.h"
#include "common/CommonFun.h"

#include <QCoreApplication>
#include <QThread>

namespace {

// Prefers the logger in the common data and otherwise makes one. The choice is made once, so a
// logger placed there later is not picked up.
CMonitorLogger *hostOrOwnLogger()
{
    CommonData *data = CommonFun::getCommonData();
    if (CMonitorLogger *logger = data ? data->getMonitorLogger() : nullptr)
        return logger;
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    auto *logger = new CMonitorLogger;
    // The logger outlives the thread that happens to ask first: its uploads
    // run on the application's thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        logger->moveToThread(app->thread());
    return logger;
}

} // namespace

CMonitorLogHelper::CMonitorLogHelper(CMonitorLogger *logger)
    : m_pLogger(logger)
{
}

CMonitorLogHelper *CMonitorLogHelper::instance()
{
    // The language runs this initialisation once and lets concurrent first callers wait. The
    // logger's constructor must therefore not call instance(), which would re-enter it.
    static CMonitorLogHelper *const helper = new CMonitorLogHelper(hostOrOwnLogger());
    return helper;
}

void CMonitorLogHelper::addHttpRecord(const CMonitorHttpData &record)
{
    m_pLogger->addHttpRecord(record);
}

void CMonitorLogHelper::addCustomRecord(const CMonitorCustomData &record)
{
    m_pLogger->addCustomRecord(record);
}

void CMonitorLogHelper::addPerfRecord(const CMonitorPerfData &record)
{
    m_pLogger->addPerfRecord(record);
}

void CMonitorLogHelper::setCrashData(const CMonitorCrashData &crash)
{
    m_pLogger->setCrashData(crash);
}

void CMonitorLogHelper::flush()
{
    m_pLogger->flush();
}

void CMonitorLogHelper::uploadSampling()
{
    m_pLogger->uploadSampling();
}

void CMonitorLogHelper::setEnabled(bool enabled)
{
    m_pLogger->setEnabled(enabled);
}

void CMonitorLogHelper::setUserId(const QString &userId)
{
    m_pLogger->setUserId(userId);
}

void CMonitorLogHelper::setRunText2(const QString &text)
{
    m_pLogger->setRunText2(text);
}

void CMonitorLogHelper::setRunText3(const QString &text)
{
    m_pLogger->setRunText3(text);
}

void CMonitorLogHelper::setSystemText2(const QString &text)
{
    m_pLogger->setSystemText2(text);
}

void CMonitorLogHelper::setFailFolderName(const QString &name)
{
    m_pLogger->setFailFolderName(name);
}
