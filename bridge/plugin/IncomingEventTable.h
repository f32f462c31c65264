#ifndef PARLIX_INCOMINGEVENTTABLE_H
#define PARLIX_INCOMINGEVENTTABLE_H

#include <QList>

class BaseEvent;

// The handlers of the incoming message ids: each reads its payload fields
// in order, calls one manager operation (reached through the manager's
// instance()), writes the answer back for a query and performs the relays.
class IncomingEventTable
{
public:
    // Handles the event; false, with nothing read, for an id not in the table.
    static bool dispatch(BaseEvent &event);
    // Every handled id, ascending.
    static QList<int> ids();
};

#endif
