/*
 * Plays both ends of the event traffic around the endpoint. On the sending side it wraps a message
 * in event 4248 and either sends it at once or posts it; on the receiving side it unpacks events
 * that carry a record by address. Payloads are QDataStream fields without names or types, so each
 * reader must take them in the order they were written. Records found by address are copied out
 * while the event is alive.
 */
#include "tests/support/PushedMessages.h"

#include "bridge/BaseEvent.h"
#include "bridge/ParlixMessageProcess.h"
#include "core/MessageVocabulary.h"
#include "tests/support/SaveWorker.h"

#include <QCoreApplication>
#include <QDataStream>

namespace {

const QString kDeliveringPlugin = QStringLiteral("{00000000-0000-0000-0000-000000000001}");

// The caller gets a heap event and settles its ownership by the way it delivers it: a sent event
// stays the caller's to delete, a posted one passes to Qt's queue.
BaseEvent *pushEvent(const MessageData &message, bool async)
{
    auto *event = new BaseEvent(4248, QByteArray(), QString(), kDeliveringPlugin, QList<qint64>(), true, async);
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << event->ownCopy(message);
    event->setPayload(payload);
    return event;
}

} // namespace

void PushedMessages::send(const MessageData &message)
{
    sendUnsettled(message);
    SaveWorker::settle();
}

void PushedMessages::sendUnsettled(const MessageData &message)
{
    // sendEvent returns after the handler has run and does not take the event over, hence the
    // delete.
    BaseEvent *event = pushEvent(message, false);
    QCoreApplication::sendEvent(ParlixMessageProcess::instance(), event);
    delete event;
}

void PushedMessages::post(const MessageData &message)
{
    // Qt deletes a posted event after delivery, so it must not be deleted or touched here.
    QCoreApplication::postEvent(ParlixMessageProcess::instance(), pushEvent(message, true));
}

MessageData PushedMessages::text(const QString &id, const QString &peer, const QString &sessionId, int sequence)
{
    MessageData message;
    message.msgId = id;
    message.chatKind = ChatKind::kSingle;
    message.bodyKind = BodyKind::kText;
    message.body = QStringLiteral("pushed ") + id;
    message.time = QStringLiteral("2024-05-06 07:08:09");
    message.ztime = QStringLiteral("2024-05-06 07:08:09.123");
    message.sequenceId = QString::number(sequence);
    message.fromJid = peer;
    message.peerJid = peer;
    message.sessionId = sessionId;
    return message;
}

ServerMessageData PushedMessages::pageText(const QString &id, const QString &sessionId, qint64 seq,
                                           const QString &text)
{
    ServerMessageData data;
    data.sid = sessionId;
    data.ctr = QStringLiteral("bob");
    data.ctrNn = QStringLiteral("Bob");
    data.seq = seq;
    data.mid = id;
    data.subtp = BodyKind::kText;
    data.bd = text;
    // Adding seq makes later items later in time too: seq 3 gives 1714979289003.
    data.ct = 1714979289000 + seq;
    return data;
}

void PushedMessages::answerFlag(BaseEvent &event, bool value)
{
    QByteArray answer;
    QDataStream out(&answer, QIODevice::WriteOnly);
    out << value;
    event.setPayload(answer);
}

std::function<void(BaseEvent &)> PushedMessages::collectInto(QList<MessageData> &handedOn)
{
    // The list is captured by reference and must outlive every receiver that holds this function.
    return [&handedOn](BaseEvent &event) {
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        // A payload too short for an address leaves it 0, and a null record is passed over.
        if (const MessageData *message = BaseEvent::fromAddress<const MessageData>(address))
            handedOn << *message;
    };
}

PushedMessages::PageRows PushedMessages::pageRowsOf(BaseEvent &event)
{
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    PageRows page;
    qint64 address = 0;
    in >> page.ok >> page.sessionId >> page.requester >> address;
    // Without a record the rows stay empty, while ok, sessionId and requester still hold what was
    // read.
    if (const auto *rows = BaseEvent::fromAddress<const QList<DBMessageSave>>(address))
        page.rows = *rows;
    return page;
}

bool PushedMessages::newestOf(BaseEvent &event, MessageData &newest)
{
    QByteArray payload = event.getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    QString peer;
    qint64 address = 0;
    in >> peer >> address;
    const auto *message = BaseEvent::fromAddress<const MessageData>(address);
    // On false the caller's newest is left as it was.
    if (!message)
        return false;
    newest = *message;
    return true;
}

QString PushedMessages::xmlBody(const QString &tag, const QList<QPair<QString, QString>> &children)
{
    QString body = QLatin1Char('<') + tag + QLatin1Char('>');
    // The two-argument arg() fills both places in one pass, so a text holding "%1" stays as it is.
    // Only texts are escaped; tag names go in raw.
    for (const auto &child : children)
        body += QStringLiteral("<%1>%2</%1>").arg(child.first, child.second.toHtmlEscaped());
    return body + QStringLiteral("</") + tag + QLatin1Char('>');
}
