/*
 * Rebuilds a network request so that it carries the passport login's auth id as its cookie, in
 * place of the authorization and cookies that the source had.
 */
#include "common/CommonData.h"

#include "core/CLogManger.h"
#include "common/CPassportLoginServer.h"

#include <QNetworkCookie>
#include <QNetworkRequest>

QNetworkRequest CommonData::makeAuthorizedRequest(const QNetworkRequest &source) const
{
    // The braces matter: with parentheses this line would declare a function.
    QNetworkRequest request{QUrl()};
    QString authId;
    if (m_passportLoginServer)
        authId = m_passportLoginServer->getAuthId();
    else
        LOG_ERROR << "CommonData::makeAuthorizedRequest(),ERROR,no passport object" << "\n";

    // Header names compare without regard to case, so "authorization" is
    // left out as well.
    static const QByteArray authorization = QByteArrayLiteral("authorization");
    const QList<QByteArray> names = source.rawHeaderList();
    for (const QByteArray &name : names) {
        if (name.toLower() == authorization)
            continue;
        request.setRawHeader(name, source.rawHeader(name));
    }

    const QNetworkCookie cookie(CPassportLoginServer::kAuthIdCookie, authId.toLatin1());
    // Must come after the header copy: this replaces a Cookie header taken from the source,
    // whereas the reverse order would let that header overwrite the auth id.
    request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(QList<QNetworkCookie>{cookie}));
    request.setUrl(source.url());
    return request;
}
