#ifndef PARLIX_EVENTCATALOGUE_H
#define PARLIX_EVENTCATALOGUE_H

#include <QList>
#include <QString>
#include <QStringList>

// Every event of the protocol, stated once: its message id, its direction,
// the plug-ins it goes to, whether it is posted or sent, the layout of its
// payload (PayloadLayout words) and, for a query, the layout of the answer.
// The incoming table, the senders and the demo host are held to it by the
// tests; the demo host decodes payloads and answers by it.
class EventCatalogue
{
public:
    enum Direction {
        ToPlugin,   // delivered to this plug-in; answer: what it writes back into a sent one
        FromPlugin, // sent by this plug-in; answer: what the receiver writes back into a query
    };

    struct Entry
    {
        int msgId;
        Direction direction;
        bool posted;           // posted to the event loop, else sent synchronously
        QStringList receivers; // FromPlugin: the plug-ins it goes to
        QString layout;
        QString answer;        // empty when nothing is written back
    };

    static const QList<Entry> &entries();
    // The entry of an id in one direction; null when the id has none.
    static const Entry *incoming(int msgId);
    static const Entry *outgoing(int msgId);
    // The entry of an event this plug-in sends to receiverId: the incoming
    // one when it addresses this plug-in itself, else the outgoing one.
    static const Entry *sentTo(int msgId, const QString &receiverId);
};

#endif
