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
// The same event posted to the endpoint: handled the next time the event
// loop runs (a test's answer can thus make it arrive in the middle of work
// that lets the loop run). The event loop deletes it.
void post(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write);
} // namespace EndpointEvents

#endif
