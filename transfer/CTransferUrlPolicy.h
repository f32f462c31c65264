#ifndef PARLIX_CTRANSFERURLPOLICY_H
#define PARLIX_CTRANSFERURLPOLICY_H

#include <QString>
#include <QUrl>

// Which addresses the transfers may reach and what they may take from them.
// A service host is a host (with its port) named by the installation's
// server settings or by one of the service addresses the transfers post to;
// only such hosts hand out the passport cookies, and only they, besides the
// host a request went to, may be reached by a followed redirect of a
// service request. Addresses handed out by a server (download addresses,
// redirect targets) must be plain web addresses: http or https with a host.
class CTransferUrlPolicy
{
public:
    // Redirects one request follows at most.
    static constexpr int kMaxRedirects = 5;

    CTransferUrlPolicy() = delete;

    // 301, 302, 303, 307 or 308.
    static bool isRedirectStatus(int status);
    // http or https, with a host.
    static bool isWebAddress(const QUrl &url);
    static bool isWebAddress(const QString &address);
    // Same host and port (the scheme's default port when none is given).
    static bool isSameHost(const QUrl &a, const QUrl &b);
    static bool isServiceHost(const QUrl &url);

    // Why a redirect from `from` to `to` is not followed; empty when the
    // scheme rule allows it: a web address, and never from https to http.
    static QString schemeRefusal(const QUrl &from, const QUrl &to);
    // The scheme rule, then: only to the same host or to a service host.
    static QString serviceRedirectRefusal(const QUrl &from, const QUrl &to);
};

#endif
