#ifndef PARLIX_SERVICECARDSAFETY_H
#define PARLIX_SERVICECARDSAFETY_H

#include <QString>

class ServiceBusinessData;

// A service card's articles are shown like the card itself: both the pushed
// and the roamed road run the card's content and every article's content
// through the same finishing, and check the addresses of the card and of
// every article the same way.
class ServiceCardSafety
{
public:
    ServiceCardSafety() = delete;

    using Finish = QString (*)(const QString &content);

    // The content of the card and of every article, each replaced by what
    // finish makes of it; count and order of the articles stay.
    static void finishContents(ServiceBusinessData &service, Finish finish);
    // In img, hlink, plink and mlink of the card and of every article, an
    // address that can run script or reach the local disk
    // (HtmlSanitizer::isScriptOrLocalAddress) is emptied and logged without
    // its query and fragment. Every other value stays as it is: http and
    // https addresses, and values that are no address (a virtual team's id
    // and company code in hlink).
    static void emptyUnsafeAddresses(ServiceBusinessData &service);
    // The body as a message's row and hand-over keep it (the articles are
    // stored only there): in a JSON object or "<service>" XML body, the
    // content of the card and of every article passes the sanitiser
    // (PeerMarkup::peerHtml, not finished: the readers finish it) and the
    // addresses of the card and its articles are emptied as above. A body
    // with nothing to change comes back as it was, byte for byte; so does
    // any other body.
    static QString safeBody(const QString &body);
};

#endif
