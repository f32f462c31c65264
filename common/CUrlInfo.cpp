#include "common/CUrlInfo.h"

#include "common/UrlTable.h"
#include "core/HttpRequestData.h"
#include "core/PercentEncoding.h"
#include "platform/PlatformSettings.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

namespace {

// The answers of the read-once getters, by key. Never destroyed: getters
// may still run on other threads while the process shuts down.
struct ReadOnceStore
{
    QMutex mutex; // guards values
    QHash<QString, QString> values;
};
ReadOnceStore &readOnceStore()
{
    static ReadOnceStore *const store = new ReadOnceStore;
    return *store;
}

const char kSipDomainKey[] = "/sipphone/domain%1";
const char kSipRangeKey[] = "/sipphone/numrange%1";
const char kSipCatchAllRange[] = "000000";

QString settingsText(const QVariant &value)
{
    // A value with commas is read back as a list; a text getter answers
    // the whole value as it stands in the file.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

struct ServerBase
{
    const char *key;      // entry of the installation settings
    const char *baseUrl;  // built-in base address
};

// Base addresses of the servers, indexed by DefaultSource. The defaults lie
// under ".invalid" so that an installation that sets nothing never reaches
// a real host by accident. The plain-HTTP address of the IM centre uses the
// IM centre's https base: an authorisation address is not sent in the clear.
const ServerBase kServerBases[CUrlInfo::ServerCount] = {
    {"Servers/imCenter", "https://im.tavrin.invalid"},
    {"Servers/imCenter", "https://im.tavrin.invalid"},
    {"Servers/imCenterSecond", "https://im2.tavrin.invalid"},
    {"Servers/passport", "https://passport.tavrin.invalid"},
    {"Servers/passportSecond", "https://passport2.tavrin.invalid"},
    {"Servers/singleSignOn", "https://sso.tavrin.invalid"},
    {"Servers/monitorCollector", "https://monitor.tavrin.invalid"},
    {"Servers/customerServicePlatform", "https://csp.tavrin.invalid"},
    {"Servers/enterpriseAdmin", "https://eadmin.tavrin.invalid"},
    {"Servers/verifyCode", "https://vcs.tavrin.invalid"},
    {"Servers/objectStorage", "https://oss.tavrin.invalid:9443"},
};

// Passport login whose service is the enterprise administration's auth
// page, which in turn carries the page to land on: the inner address is
// encoded twice in the whole.
QString enterpriseSingleLoginUrl(const QString &loginPath)
{
    const QString admin = CUrlInfo::serverBaseUrl(CUrlInfo::EnterpriseAdmin);
    const QString target = admin + QStringLiteral("/eadmin-web/login/login.do");
    const QString service = admin + QStringLiteral("/eadmin-web/auth?targetUrl=") + PercentEncoding::encoded(target);
    return CUrlInfo::serverBaseUrl(CUrlInfo::Passport) + loginPath
           + QStringLiteral("?service=") + PercentEncoding::encoded(service)
           + QStringLiteral("&loginTheme=eadmin-web");
}

bool hasPlaceMarker(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%L?\\d"));
    return text.contains(marker);
}

} // namespace

QString CUrlInfo::builtInDefault(DefaultSource source, const QString &path)
{
    switch (source) {
    case FixedValue:
        return path;
    case EnterpriseSingleLogin:
        return enterpriseSingleLoginUrl(path);
    case ImportTemplate:
        return PlatformSettings::importTemplateUrl();
    case ModuleList:
        return PlatformSettings::moduleList();
    default:
        return serverBaseUrl(source) + path;
    }
}

QString CUrlInfo::serverBaseUrl(DefaultSource server)
{
    if (server < 0 || server >= ServerCount)
        return QString();
    const ServerBase &entry = kServerBases[server];
    QString base = PlatformSettings::textValue(QString::fromLatin1(entry.key), entry.baseUrl);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QString CUrlInfo::text(const QString &key)
{
    return settingsText(UrlTable::instance()->value(key));
}

QString CUrlInfo::textWithDefault(const QString &key, DefaultSource source, const char *path)
{
    const QString value = text(key);
    return value.isEmpty() ? builtInDefault(source, QString::fromLatin1(path)) : value;
}

QString CUrlInfo::textReadOnce(const QString &key, DefaultSource source, const char *path)
{
    ReadOnceStore &store = readOnceStore();
    QMutexLocker lock(&store.mutex);
    auto it = store.values.constFind(key);
    if (it != store.values.constEnd())
        return it.value();
    const QString value = textWithDefault(key, source, path);
    store.values.insert(key, value);
    return value;
}

QString CUrlInfo::textWithArgument(const QString &key, const QString &arg)
{
    const QString value = text(key);
    return hasPlaceMarker(value) ? value.arg(arg) : value;
}

#define PARLIX_URL_DEFINE_PLAIN(getter, key) \
    QString CUrlInfo::getter() { return text(QStringLiteral(key)); }
#define PARLIX_URL_DEFINE_ARGUMENT(getter, key) \
    QString CUrlInfo::getter(const QString &arg) { return textWithArgument(QStringLiteral(key), arg); }
#define PARLIX_URL_DEFINE_DEFAULT(getter, key, source, path) \
    QString CUrlInfo::getter() { return textWithDefault(QStringLiteral(key), source, path); }
#define PARLIX_URL_DEFINE_READ_ONCE(getter, key, source, path) \
    QString CUrlInfo::getter() { return textReadOnce(QStringLiteral(key), source, path); }

PARLIX_URL_PLAIN_KEYS(PARLIX_URL_DEFINE_PLAIN)
PARLIX_URL_ARGUMENT_KEYS(PARLIX_URL_DEFINE_ARGUMENT)
PARLIX_URL_DEFAULT_KEYS(PARLIX_URL_DEFINE_DEFAULT)
PARLIX_URL_READ_ONCE_KEYS(PARLIX_URL_DEFINE_READ_ONCE)

int CUrlInfo::getUpgradePort()
{
    bool ok = false;
    const int port = text(QStringLiteral("/upgrade/port")).trimmed().toInt(&ok);
    return ok ? port : 0;
}

QString CUrlInfo::appendUtf8(const QString &text, const QByteArray &bytes)
{
    return text + QString::fromUtf8(bytes);
}

QString CUrlInfo::getOaUrl(const QString &arg)
{
    const QString pattern = text(QStringLiteral("oaurl/theurl/"));
    const QString target = text(QStringLiteral("oaurl/tarurl/"));
    const QString head = hasPlaceMarker(pattern) ? pattern.arg(arg) : pattern;
    return appendUtf8(head, QUrl::toPercentEncoding(target));
}

void CUrlInfo::getSipPhoneDomains(QMap<QString, QString> &domains)
{
    UrlTable *table = UrlTable::instance();
    for (int n = 0;; ++n) {
        const QString domain = settingsText(table->value(QString::fromLatin1(kSipDomainKey).arg(n)));
        if (domain.isEmpty())
            break;
        const QStringList ranges = table->value(QString::fromLatin1(kSipRangeKey).arg(n)).toStringList();
        if (ranges.isEmpty()) {
            domains.insert(tr(kSipCatchAllRange), domain);
            break;
        }
        for (const QString &range : qAsConst(ranges))
            domains.insert(range, domain);
    }
    if (domains.isEmpty())
        domains.insert(tr(kSipCatchAllRange), PlatformSettings::defaultSipDomain());
}

std::optional<QString> CUrlInfo::requestTypeUrl(int type)
{
    switch (type) {
    case 1:
    case 2:
    case HttpRequestData::kOfflineFileUpload:
    case 9:
    case HttpRequestData::kShareFileUpload:
        return getImFileUploadFileUrl();
    case HttpRequestData::kOfflineFileDownload:
    case 5:
    case 6:
    case 14:
        return getImFileDownloadPointUrl();
    case HttpRequestData::kCloudFileDownload:
        return getCloudDowncloudfile();
    default:
        return std::nullopt;
    }
}
