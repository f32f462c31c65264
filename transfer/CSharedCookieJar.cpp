/*
 * Puts one lock around the base jar's cookie operations, so that calls from different threads take
 * turns. Each operation locks, then leaves the work to the base class, and lists are returned by
 * value.
 */
#include "transfer/CSharedCookieJar.h"

#include <QMutexLocker>
#include <QNetworkCookie>

CSharedCookieJar::CSharedCookieJar(QObject *parent)
    : QNetworkCookieJar(parent)
{
}

CSharedCookieJar::~CSharedCookieJar() = default;

QList<QNetworkCookie> CSharedCookieJar::cookiesForUrl(const QUrl &url) const
{
    QMutexLocker locker(&m_mutex);
    return QNetworkCookieJar::cookiesForUrl(url);
}

bool CSharedCookieJar::setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url)
{
    QMutexLocker locker(&m_mutex);
    return QNetworkCookieJar::setCookiesFromUrl(cookieList, url);
}

bool CSharedCookieJar::insertCookie(const QNetworkCookie &cookie)
{
    QMutexLocker locker(&m_mutex);
    return QNetworkCookieJar::insertCookie(cookie);
}

bool CSharedCookieJar::updateCookie(const QNetworkCookie &cookie)
{
    QMutexLocker locker(&m_mutex);
    return QNetworkCookieJar::updateCookie(cookie);
}

bool CSharedCookieJar::deleteCookie(const QNetworkCookie &cookie)
{
    QMutexLocker locker(&m_mutex);
    return QNetworkCookieJar::deleteCookie(cookie);
}

QList<QNetworkCookie> CSharedCookieJar::storedCookies() const
{
    QMutexLocker locker(&m_mutex);
    // The list is a snapshot: cookies stored after the lock is released do not appear in it.
    return allCookies();
}

void CSharedCookieJar::clear()
{
    QMutexLocker locker(&m_mutex);
    // Replaces the whole list under one lock, so no other thread sees it half emptied.
    setAllCookies({});
}
