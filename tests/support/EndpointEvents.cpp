/*
 * Builds events around payloads written by a callback and hands them to the endpoint singleton,
 * either handled before the call returns or queued for the event loop. Both ways share one builder
 * and differ in the async flag and in who deletes the event.
 */
#include "tests/support/EndpointEvents.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "tests/support/PeerIds.h"

#include <QCoreApplication>
#include <QDataStream>

#include <memory>

namespace {

std::unique_ptr<BaseEvent> eventOf(int msgId, bool async, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    auto event = std::make_unique<BaseEvent>(msgId, QByteArray(), QString(), PeerIds::k5EE3, QList<qint64>(), true,
                                             async);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    write(*event, out);
    event->setPayload(payload);
    return event;
}

} // namespace

void EndpointEvents::deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    const std::unique_ptr<BaseEvent> event = eventOf(msgId, false, write);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event.get());
}

void EndpointEvents::post(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    // write has already run here; only the handling waits. Qt's queue deletes a posted event after
    // delivery, hence release().
    QCoreApplication::postEvent(ParlixMessageProcess::instance(), eventOf(msgId, true, write).release());
}
