#ifndef PARLIX_TESTS_RECORDINGRECEIVER_H
#define PARLIX_TESTS_RECORDINGRECEIVER_H

#include "bridge/BaseEvent.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>

// What a receiver saw of one event, taken while the event was alive.
struct RecordedEvent
{
    int msgId = 0;
    QString receiverId;
    QString senderId;
    bool async = false;
    QString payload;            // by the layout set for the id, else the catalogue's, else "<n> bytes"
    QList<qint64> owned;
};

// Stands in for the host's receiver object: records every event the plug-in
// sends and answers the queries it is given answers for.
class RecordingReceiver : public QObject
{
    Q_OBJECT
public:
    explicit RecordingReceiver(QObject *parent = nullptr);
    ~RecordingReceiver() override;

    QList<RecordedEvent> events;
    // Layouts (see PayloadLayout) by message id, in place of the catalogue's.
    QMap<int, QString> layouts;
    // Answer writers by message id, run on synchronously sent events.
    QMap<int, std::function<void(BaseEvent &)>> answers;
    // Readers by message id, run on every event of that id while it is
    // alive (posted ones too), to take records out of its payload.
    QMap<int, std::function<void(BaseEvent &)>> observers;

    // Makes this the endpoint's receiver (and takes it back on destruction).
    void install();

    // Answers a query with the address of a heap copy of value, listed among
    // the event's owned objects as an answering plug-in does.
    // Answers a query with one text, as an answering plug-in does.
    static void answerText(BaseEvent &event, const QString &text);
    // The first text of a query's request, as the answering plug-in reads it.
    static QString requestText(const BaseEvent &event);
    template <typename T>
    static void answerRecord(BaseEvent &event, const T &value)
    {
        QByteArray answer;
        QDataStream out(&answer, QIODevice::WriteOnly);
        const qint64 address = BaseEvent::toAddress(new T(value));
        QList<qint64> owned = event.getOwnedObjects();
        owned.append(address);
        event.setOwnedObjects(owned);
        out << address;
        event.setPayload(answer);
    }
    QStringList receiverIds() const;
    // The events of msgId seen so far, after the posted ones were delivered.
    QList<RecordedEvent> eventsOf(int msgId) const;

protected:
    void customEvent(QEvent *event) override;
};

#endif
