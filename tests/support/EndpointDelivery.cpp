/*
 * Builds an event around a payload that the caller's callback writes, and dispatches it to the
 * message-processing singleton before returning.
 */
#include "tests/support/EndpointDelivery.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "tests/support/PeerIds.h"

#include <QCoreApplication>

#include <memory>

void EndpointDelivery::send(int msgId, const std::function<void(QDataStream &, BaseEvent &)> &write)
{
    auto event = std::make_unique<BaseEvent>(msgId, QByteArray(), QString(), PeerIds::k5EE3, QList<qint64>(), true,
                                             false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    write(out, *event);
    event->setPayload(payload);
    // sendEvent() takes no ownership, so the unique_ptr frees the event after it has been handled.
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event.get());
}
