#ifndef PARLIX_SERVICECARDSAFETY_H
#define PARLIX_SERVICECARDSAFETY_H

#include <json/json.h>

#include <QString>

#include <initializer_list>

class QDomDocument;
class ServiceBusinessData;

// A service message as safe as the view needs it, on the pushed and the
// roamed road alike: the card's and every article's content through the
// same finishing, every address of the card and its articles judged by the
// same rule, and the body that the row and the hand-overs keep read the way
// the view reads it.
//
// A body is one of three forms, read strictly (as a browser's JSON.parse or
// XML parser reads it, never more leniently):
// - a JSON card: the whole body is one JSON object (StrictJson);
// - a "<service>" card: the whole body is that one XML element;
// - anything else is service text, which the view can only show as HTML.
class ServiceCardSafety
{
public:
    ServiceCardSafety() = delete;

    using Finish = QString (*)(const QString &content);

    // The content of the card and of every article, each replaced by what
    // finish makes of it; count and order of the articles stay.
    static void finishContents(ServiceBusinessData &service, Finish finish);
    // In img, hlink, plink and mlink of the card and of every article, an
    // address the view may not load or follow (HtmlSanitizer::isKeptAddress)
    // is emptied and logged without its query and fragment. http and https
    // addresses, relative names below the page's folder and values that are
    // no address (a virtual team's id and company code in hlink) stay.
    static void emptyUnsafeAddresses(ServiceBusinessData &service);
    // One address of a peer by the same rule: as it is, or empty (logged
    // under field).
    static QString keptAddress(const QString &address, const QString &field);

    // The JSON object the whole body is; false for any other body.
    static bool readJsonCard(const QString &body, Json::Value &root);
    // The "<service>" element the whole body is (white space after it
    // aside); false for any other body.
    static bool readXmlCard(const QString &body, QDomDocument &document);

    // The body as a message's row and hand-overs keep it (the articles are
    // stored only there):
    // - a card: the content of the card and of every article passes the
    //   sanitiser (PeerMarkup::peerHtml, not finished: the readers finish
    //   it) and the addresses of the card and its articles are emptied as
    //   above. A JSON card is edited where those values stand, so every
    //   other byte (non-ASCII text, numbers as sent) stays; a card with
    //   nothing to change comes back byte for byte. An XML card holding
    //   more than its own elements and their text (attributes, comments,
    //   processing instructions, CDATA sections, other elements, which an
    //   HTML parser may end elsewhere or run) is written anew with only
    //   those, so it is as safe shown as HTML as read as XML.
    // - service text: sanitised like a card's content, and never JSON for
    //   any reader (a "{" or "[" in front is written as its character
    //   reference, which shows the same).
    static QString safeBody(const QString &body);
    // A JSON object body of another card kind (a link message) with the
    // addresses under keys judged by the same rule, edited where they
    // stand; any other body as it is.
    static QString withKeptAddresses(const QString &body, std::initializer_list<const char *> keys);
};

#endif
