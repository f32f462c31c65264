/*
 * Builds chat links to a map marker page on top of a configurable base address. The setting is
 * read and checked again for each link, so a changed value takes effect with the next one.
 */
#include "common/MapService.h"

#include "core/CLogManger.h"
#include "core/PercentEncoding.h"
#include "platform/PlatformSettings.h"

#include <QUrl>

const char MapService::kSettingKey[] = "Servers/mapService";
const QString MapService::kDefaultBaseAddress = QStringLiteral("https://api.map.baidu.com");
const QString MapService::kLinkPrefix = QStringLiteral("web://urllink//");

namespace {

const QString kMarkerTemplate = QStringLiteral("%1/marker?location=%2,%3&title=%4&content=%5&output=html");

bool isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A query or fragment is refused because the marker path and its own query are appended behind
    // the base.
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
           && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
}

} // namespace

QString MapService::baseAddress()
{
    QString base = PlatformSettings::value(QString::fromLatin1(kSettingKey)).toString().trimmed();
    if (base.isEmpty())
        return kDefaultBaseAddress;
    if (!isWebAddress(base)) {
        // Only the key is logged, not the rejected value.
        LOG_ERROR << "MapService::baseAddress(),ERROR,not an http or https address,key=" << kSettingKey << "\n";
        return kDefaultBaseAddress;
    }
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString MapService::markerLink(const QString &latitude, const QString &longitude, const QString &title,
                               const QString &content)
{
    // One pass over the template: a value cannot bring in a placeholder.
    return kLinkPrefix
           + kMarkerTemplate.arg(baseAddress(), latitude, longitude,
                                 PercentEncoding::encoded(title),
                                 PercentEncoding::encoded(content));
}
