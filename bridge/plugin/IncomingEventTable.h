#ifndef PARLIX_INCOMINGEVENTTABLE_H
#define PARLIX_INCOMINGEVENTTABLE_H

#include <QList>
#include <QString>

class BaseEvent;

// The handlers of the incoming message ids: each reads its payload fields
// in order, calls one manager operation (reached through the manager's
// instance()), writes the answer back for a query and performs the relays.
// A payload whose counts announce more than it holds is logged and no
// operation is called; one that ends early reads defaults for the rest.
class IncomingEventTable
{
public:
    // Handles the event; false, with nothing read, for an id not in the table.
    static bool dispatch(BaseEvent &event);
    // Every handled id, ascending.
    static QList<int> ids();
    // The payload fields an id reads, in the layout words of PayloadLayout;
    // empty for an id without fields or not in the table.
    static QString layout(int msgId);
};

#endif
