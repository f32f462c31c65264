/*
 * Records each event the endpoint hands to its receiver and lets a test answer the synchronous
 * ones. An event is turned into text first, then stored, then shown to an observer, and last given
 * to an answer writer. That order matters because an answer replaces the payload, so the record
 * and the observer still see the request.
 */
#include "tests/support/RecordingReceiver.h"

#include <QCoreApplication>
#include <QDataStream>

#include "bridge/BaseEvent.h"
#include "bridge/EventCatalogue.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/PayloadLayout.h"

RecordingReceiver::RecordingReceiver(QObject *parent)
    : QObject(parent)
{
}

RecordingReceiver::~RecordingReceiver()
{
    // Another receiver may have been installed since; only this one's own registration is cleared,
    // so the endpoint keeps no pointer to a dead object.
    if (ParlixMessageProcess::instance()->receiver() == this)
        ParlixMessageProcess::instance()->setReceiver(nullptr);
}

void RecordingReceiver::install()
{
    ParlixMessageProcess::instance()->setReceiver(this);
}

QStringList RecordingReceiver::receiverIds() const
{
    QStringList ids;
    for (const RecordedEvent &event : events)
        ids << event.receiverId;
    return ids;
}

QList<RecordedEvent> RecordingReceiver::eventsOf(int msgId) const
{
    // Posted events reach customEvent() here, so this const call can still add to events.
    QCoreApplication::sendPostedEvents();
    QList<RecordedEvent> found;
    for (const RecordedEvent &event : events) {
        if (event.msgId == msgId)
            found << event;
    }
    return found;
}

void RecordingReceiver::customEvent(QEvent *event)
{
    // Custom events of other types are ignored and leave no record.
    auto *baseEvent = dynamic_cast<BaseEvent *>(event);
    if (!baseEvent)
        return;
    RecordedEvent recorded;
    recorded.msgId = baseEvent->getMsgId();
    recorded.receiverId = baseEvent->getReceiverId();
    recorded.senderId = baseEvent->getSenderId();
    recorded.async = baseEvent->isAsync();
    recorded.owned = baseEvent->getOwnedObjects();
    // A layout set for the id, else the catalogue's.
    const EventCatalogue::Entry *entry = EventCatalogue::sentTo(recorded.msgId, recorded.receiverId);
    // A layout set by the test wins over the catalogue; with neither, a 12-byte payload is
    // recorded as "12 bytes".
    if (layouts.contains(recorded.msgId))
        recorded.payload = PayloadLayout::describe(*baseEvent, layouts.value(recorded.msgId));
    else if (entry)
        recorded.payload = PayloadLayout::describe(*baseEvent, entry->layout);
    else
        recorded.payload = QStringLiteral("%1 bytes").arg(baseEvent->getPayload().size());
    events.append(recorded);
    if (observers.contains(recorded.msgId))
        observers.value(recorded.msgId)(*baseEvent);
    // Nobody reads an answer to a posted event, so writers are skipped for those even when one is
    // set.
    if (!baseEvent->isAsync() && answers.contains(recorded.msgId))
        answers.value(recorded.msgId)(*baseEvent);
}

void RecordingReceiver::answerText(BaseEvent &event, const QString &text)
{
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    out << text;
    event.setPayload(answer);
}

QString RecordingReceiver::requestText(const BaseEvent &event)
{
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    QString text;
    in >> text;
    return text;
}
