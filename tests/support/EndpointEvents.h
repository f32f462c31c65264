#ifndef PARLIX_TESTS_ENDPOINTEVENTS_H
#define PARLIX_TESTS_ENDPOINTEVENTS_H

#include <functional>

class BaseEvent;
class QDataStream;

// Events handed to the plug-in's endpoint as the host hands them.
namespace EndpointEvents {
// Sends one event of msgId from another plug-in, as the server-side plug-in
// sends it: write fills the payload and may hand records to the event
// (event.ownCopy). The event is deleted afterwards.
void deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write);
// The same posted: handled at a later pass of the event loop, in posting order.
void post(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write);
} // namespace EndpointEvents

#endif
