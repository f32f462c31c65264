/*
 * Judges whether an address may be fetched and whether a redirect may be followed, without keeping
 * any state. A refusal comes back as a short reason text, and an empty string lets the redirect
 * pass. The service rule runs the scheme rule first, then accepts the same host or a configured
 * service host; the configured addresses are asked from CUrlInfo on each check.
 */
#include "transfer/CTransferUrlPolicy.h"

#include "common/CUrlInfo.h"

namespace {

const QString kHttp = QStringLiteral("http");
const QString kHttps = QStringLiteral("https");

int effectivePort(const QUrl &url)
{
    return url.port(url.scheme() == kHttps ? 443 : 80);
}

// The service addresses of the transfers, as the address settings give
// them; a value that names another host makes that host a service host.
using Getter = QString (*)();
const Getter kServiceAddresses[] = {
    &CUrlInfo::getImFileDownloadPointUrl,
    &CUrlInfo::getImFileUploadFileUrl,
    &CUrlInfo::getImFileUploadMultiFileUrl,
    &CUrlInfo::getImFileCompleteUploadMultiFileUrl,
    &CUrlInfo::getImFileAbortUploadMultiFileUrl,
    &CUrlInfo::getImFileUpdateUploadMultiFileAuthUrl,
    &CUrlInfo::getVexorCallbackUrl,
    &CUrlInfo::getCloudFileDownloadurl,
    &CUrlInfo::getCloudFileUploadurl,
    &CUrlInfo::getCloudFileUploadMultiFileUrl,
    &CUrlInfo::getCloudFileCompleteUploadMultiFileUrl,
    &CUrlInfo::getCloudFileAbortUploadMultiFileUrl,
    &CUrlInfo::getCloudFileUpdateUploadMultiFileAuthUrl,
    &CUrlInfo::getCloudVexorCloudVexorCallback,
    &CUrlInfo::getSharefileupTheurl,
    &CUrlInfo::getSharefiledownTheurl,
    &CUrlInfo::getPassportLoginurl,
    &CUrlInfo::getPassportInternalpassporturl,
    &CUrlInfo::getPassportImauthurl,
    &CUrlInfo::getPassportImpassportloginurl,
};

bool namesHost(const QString &address, const QUrl &url)
{
    // An address setting that is empty or holds no web address fails the next check and so names
    // no host at all.
    const QUrl configured(address, QUrl::TolerantMode);
    return CTransferUrlPolicy::isWebAddress(configured) && CTransferUrlPolicy::isSameHost(configured, url);
}

} // namespace

bool CTransferUrlPolicy::isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool CTransferUrlPolicy::isWebAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == kHttp || scheme == kHttps) && !url.host().isEmpty();
}

bool CTransferUrlPolicy::isWebAddress(const QString &address)
{
    return isWebAddress(QUrl(address, QUrl::TolerantMode));
}

bool CTransferUrlPolicy::isSameHost(const QUrl &a, const QUrl &b)
{
    return !a.host().isEmpty() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && effectivePort(a) == effectivePort(b);
}

bool CTransferUrlPolicy::isServiceHost(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    for (int server = 0; server < CUrlInfo::ServerCount; ++server) {
        // The object store hands out files, not the passport.
        if (server != CUrlInfo::ObjectStorage
            && namesHost(CUrlInfo::serverBaseUrl(static_cast<CUrlInfo::DefaultSource>(server)), url))
            return true;
    }
    for (Getter getter : kServiceAddresses) {
        if (namesHost(getter(), url))
            return true;
    }
    return false;
}

QString CTransferUrlPolicy::schemeRefusal(const QUrl &from, const QUrl &to)
{
    if (!isWebAddress(to))
        return QStringLiteral("not a web address");
    if (from.scheme().toLower() == kHttps && to.scheme().toLower() == kHttp)
        return QStringLiteral("from https to http");
    return QString();
}

QString CTransferUrlPolicy::serviceRedirectRefusal(const QUrl &from, const QUrl &to)
{
    const QString refusal = schemeRefusal(from, to);
    if (!refusal.isEmpty())
        return refusal;
    if (!isSameHost(from, to) && !isServiceHost(to))
        return QStringLiteral("not a service host");
    return QString();
}
