#ifndef PARLIX_TESTS_ENDPOINTDELIVERY_H
#define PARLIX_TESTS_ENDPOINTDELIVERY_H

#include <QDataStream>

#include <functional>

class BaseEvent;

// Hands one event to the plug-in's endpoint as the server-side plug-in
// would send it: write fills the payload (records through event.ownCopy).
namespace EndpointDelivery {
void send(int msgId, const std::function<void(QDataStream &out, BaseEvent &event)> &write);
}

#endif
