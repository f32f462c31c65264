#ifndef PARLIX_CCONNECTIONENDER_H
#define PARLIX_CCONNECTIONENDER_H

#include <QUrl>

class QNetworkReply;

// Makes sure the connection of a reply that failed (time-out) or was
// cancelled is not read on: an abort ends what Qt's network thread can
// still end; a header line or chunk-size line that Qt reads a byte at a
// time without end is found by its reading over kLookMs and its connection
// shut down (StuckReadBreaker), once, from the calling thread's event loop.
class CConnectionEnder
{
public:
    static constexpr int kLookMs = 100;

    CConnectionEnder() = delete;

    // Called right after the reply of url was aborted.
    static void endStuckReading(const QUrl &url);
    // Aborts an unfinished reply (its finished() runs at once), then the
    // above.
    static void abort(QNetworkReply *reply);
};

#endif
