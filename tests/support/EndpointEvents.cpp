#include "tests/support/EndpointEvents.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "tests/support/PeerIds.h"

#include <QCoreApplication>
#include <QDataStream>

#include <memory>

void EndpointEvents::deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    auto event = std::make_unique<BaseEvent>(msgId, QByteArray(), QString(), PeerIds::k5EE3, QList<qint64>(), true,
                                             false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    write(*event, out);
    event->setPayload(payload);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event.get());
}
