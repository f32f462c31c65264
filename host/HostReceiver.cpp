/*
 * Handles the plug-in's outgoing events in place: an answer is written into the very event the
 * plug-in sent, so it is there when the plug-in's sendEvent() call returns.
 */
#include "host/HostReceiver.h"

#include "bridge/BaseEvent.h"
#include "host/PayloadCodec.h"

#include <QCoreApplication>

HostReceiver::HostReceiver(QTextStream &out, QObject *pluginEndpoint, const QString &pluginId,
                           QObject *parent)
    : QObject(parent)
    , m_out(out)
    , m_pluginEndpoint(pluginEndpoint)
    , m_pluginId(pluginId)
{
}

void HostReceiver::customEvent(QEvent *event)
{
    if (event->type() != static_cast<QEvent::Type>(BaseEvent::kEventType))
        return;
    auto *baseEvent = dynamic_cast<BaseEvent *>(event);
    if (!baseEvent)
        return;
    ++m_received;
    m_out << "out  msgId=" << baseEvent->getMsgId()
          << " to=" << (baseEvent->getReceiverId().isEmpty() ? QStringLiteral("\"\"") : baseEvent->getReceiverId())
          << ' ' << (baseEvent->isAsync() ? "posted" : "sent")
          << " payload=" << PayloadCodec::describePayload(*baseEvent);
    // The request was described above, before encodeInto() replaces it. Posted events are skipped,
    // since their sender does not wait for an answer. An answer that cannot be encoded leaves the
    // payload as it was.
    if (!baseEvent->isAsync() && m_answers.contains(baseEvent->getMsgId())) {
        QString error;
        if (PayloadCodec::encodeInto(m_answers.value(baseEvent->getMsgId()), *baseEvent, &error))
            m_out << " answered";
    }
    m_out << Qt::endl;
    // A handed-on message shows what the conversation window would display.
    for (const QString &display : PayloadCodec::describeMessages(*baseEvent))
        m_out << "     message " << display << Qt::endl;
    if (m_observer)
        m_observer(*baseEvent);
    // A nested, synchronous delivery: the endpoint sees the payload with any answer in it, and
    // ownership of the event does not change.
    if (m_pluginEndpoint && baseEvent->getReceiverId() == m_pluginId)
        QCoreApplication::sendEvent(m_pluginEndpoint, baseEvent);
}
