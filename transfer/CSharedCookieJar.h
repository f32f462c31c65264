#ifndef PARLIX_CSHAREDCOOKIEJAR_H
#define PARLIX_CSHAREDCOOKIEJAR_H

#include <QNetworkCookieJar>
#include <QRecursiveMutex>

// The one cookie jar of all pooled access managers of the process. The
// managers of the event thread and of the transfer worker thread use it
// from their own threads, so every operation on the stored cookies holds
// the jar's lock (recursive: the base class's setCookiesFromUrl calls the
// insert and update operations).
class CSharedCookieJar : public QNetworkCookieJar
{
public:
    explicit CSharedCookieJar(QObject *parent = nullptr);
    ~CSharedCookieJar() override;

    QList<QNetworkCookie> cookiesForUrl(const QUrl &url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie> &cookieList, const QUrl &url) override;
    bool insertCookie(const QNetworkCookie &cookie) override;
    bool updateCookie(const QNetworkCookie &cookie) override;
    bool deleteCookie(const QNetworkCookie &cookie) override;

    // Every stored cookie, and dropping them all (tests, a new login).
    QList<QNetworkCookie> storedCookies() const;
    void clear();

private:
    mutable QRecursiveMutex m_mutex; // guards the cookies of the base class
};

#endif
