#ifndef PARLIX_TESTS_PEERADDRESSES_H
#define PARLIX_TESTS_PEERADDRESSES_H

#include <QList>
#include <QString>

// Addresses a peer may put into a card's picture or links, an article's or
// a service account's photo, each beside what Chromium makes of it on the
// view's page file:///C:/Users/u/AppData/Roaming/Tavrin/view/chat.html, and
// whether the view may keep it. "ORIGIN" stands for a host of the test's
// own (a server it starts, or a name that resolves nowhere).
struct PeerAddress
{
    const char *name;
    QString value;
    QString resolved; // on the view's file: page
    bool kept;
};

namespace PeerAddresses {

// Every form: script, data and file schemes, UNC hosts and drive letters in
// any spelling and behind any character reference, path-absolute and
// climbing forms (refused); web addresses, relative names below the page's
// folder, a virtual team's id, a photo's file id (kept).
const QList<PeerAddress> &all();

} // namespace PeerAddresses

#endif
