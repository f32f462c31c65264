/*
 * Keeps one process-wide base address that starts as the default and changes only through the
 * setter, which checks a value before storing it.
 */
#include "common/MapServiceAddress.h"

#include <QUrl>

const QString MapServiceAddress::kDefaultBaseAddress = QStringLiteral("http://api.map.baidu.com");

namespace {

QString &configured()
{
    static QString address = MapServiceAddress::kDefaultBaseAddress;
    return address;
}

// Scheme and host only: the marker path and its query are appended.
bool isBaseAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery() && !url.hasFragment()
        && url.userInfo().isEmpty();
}

} // namespace

QString MapServiceAddress::baseAddress()
{
    return configured();
}

void MapServiceAddress::setBaseAddress(const QString &address)
{
    // A refused address also discards an earlier accepted one.
    configured() = isBaseAddress(address) ? address : kDefaultBaseAddress;
}
