/*
 * Keeps three login values behind one mutex and hands out copies, so a reader on another thread
 * works on a QString of its own. Each accessor locks separately, so reading all three in a row can
 * mix values from before and after an update. The setters go through storeIfSet, so a held value
 * can be replaced but not cleared.
 */
#include "common/CPassportLoginServer.h"

#include "core/CLogManger.h"

#include <QMutexLocker>

const char *const CPassportLoginServer::kAuthIdCookie = "imAuthId";
const char *const CPassportLoginServer::kTgcCookie = "IMTGC";
const char *const CPassportLoginServer::kIdsCookie = "im_ids_r_me";

CPassportLoginServer::CPassportLoginServer(QObject *parent)
    : QObject(parent)
{
}

CPassportLoginServer::~CPassportLoginServer() = default;

QString CPassportLoginServer::getAuthId() const
{
    QMutexLocker locker(&m_mutex);
    return m_strAuthId;
}

QString CPassportLoginServer::getTGC() const
{
    QMutexLocker locker(&m_mutex);
    return m_strTGC;
}

QString CPassportLoginServer::getIdsR() const
{
    QMutexLocker locker(&m_mutex);
    return m_strIdsR;
}

// Takes no lock itself: the caller must already hold m_mutex, as the setters do. With "abc" held,
// "" leaves "abc" and "x" replaces it.
void CPassportLoginServer::storeIfSet(QString &held, const QString &value)
{
    if (value.length() > 0)
        held = value;
}

void CPassportLoginServer::setAuthId(const QString &authId)
{
    QMutexLocker locker(&m_mutex);
    storeIfSet(m_strAuthId, authId);
}

void CPassportLoginServer::setTGC(const QString &tgc)
{
    QMutexLocker locker(&m_mutex);
    storeIfSet(m_strTGC, tgc);
}

void CPassportLoginServer::setIdsR(const QString &ids)
{
    QMutexLocker locker(&m_mutex);
    storeIfSet(m_strIdsR, ids);
}

void CPassportLoginServer::notifyUserOverdue()
{
    emit signal_UserOverdue();
}

QString CPassportLoginServer::maskedValue(const QString &value)
{
    if (value.isEmpty())
        return QStringLiteral("<empty>");
    return QStringLiteral("<set, %1 chars>").arg(value.length());
}

void CPassportLoginServer::ManualRefreshAuthID()
{
    // Each getter takes the non-recursive mutex itself, so holding it here would deadlock.
    LOG_DEBUG << "ManualRefreshAuthID authid =" << maskedValue(getAuthId()) << ", TGC = " << maskedValue(getTGC())
              << ",ids_r = " << maskedValue(getIdsR()) << "\n";
    LOG_DEBUG << "CPassportLoginServer::ManualRefreshAuthID return direct." << "\n";
}

void CPassportLoginServer::UserOverdue()
{
    LOG_DEBUG << "CPassportLoginServer::UserOverdue return direct." << "\n";
}
