#include "tests/support/EndpointEvents.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"

#include <QCoreApplication>
#include <QDataStream>

void EndpointEvents::deliver(int msgId, const std::function<void(BaseEvent &, QDataStream &)> &write)
{
    auto *event = new BaseEvent(msgId, QByteArray(), QString(), QStringLiteral("{00000000-0000-0000-0000-000000000009}"),
                                QList<qint64>(), true, false);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    write(*event, out);
    event->setPayload(payload);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event);
    delete event;
}
