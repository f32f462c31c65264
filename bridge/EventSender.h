#ifndef PARLIX_EVENTSENDER_H
#define PARLIX_EVENTSENDER_H

#include "bridge/BaseEvent.h"
#include "bridge/PayloadWords.h"
#include "bridge/PluginIds.h"

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A record or container that travels by address: every event of the call
// gets a heap copy of its own, owned and released by that event. Its address
// is written Times times in a row (the same copy each time).
template <typename T, int Times = 1>
struct HeapField
{
    const T &value;
};
template <typename T>
HeapField<T> heapField(const T &value)
{
    return HeapField<T>{value};
}
template <typename T>
HeapField<T, 2> heapFieldTwice(const T &value)
{
    return HeapField<T, 2>{value};
}

// Builds the events of one sender call and hands them to the endpoint: one
// event per receiver, in order, with the payload written field by field.
// Sent events are destroyed when every send of the call is done; posted ones
// belong to the event loop.
class EventSender
{
public:
    enum Delivery { Posted, Sent };

    struct Route
    {
        int msgId;
        Delivery delivery;
        QString senderId;
        QStringList receivers;
    };

    using SentEvents = std::vector<std::unique_ptr<BaseEvent>>;

    // Told of every delivery and query with the layout of the fields it
    // writes (PayloadLayout words; "?" for a type without one), so a test
    // can hold every sender to the event catalogue.
    using LayoutObserver = void (*)(const Route &route, const QString &layout);
    static void setLayoutObserver(LayoutObserver observer);

    // The layout of a payload of the given field types.
    template <typename... Fields>
    static QString layoutOf()
    {
        QStringList words;
        (words.append(wordsOf(static_cast<const Fields *>(nullptr))), ...);
        return words.join(QLatin1Char(' '));
    }

    template <typename... Fields>
    static void deliver(const Route &route, const Fields &...fields)
    {
        deliverKeeping(route, fields...);
    }

    // Like deliver, but the sent events go to the caller, who keeps them
    // (and the records they own) until later sends of the same call are done.
    template <typename... Fields>
    static SentEvents deliverKeeping(const Route &route, const Fields &...fields)
    {
        observe(route, layoutOf<Fields...>);
        SentEvents sent;
        for (const QString &receiver : route.receivers) {
            BaseEvent *event = build(route.msgId, receiver, route.senderId,
                                     route.delivery == Posted, fields...);
            if (route.delivery == Posted) {
                dispatch(event);
            } else {
                sent.emplace_back(event);
                dispatch(event);
            }
        }
        return sent;
    }

    // Sends a query synchronously to one receiver and returns the event with
    // whatever the receiver wrote back; the caller reads it and lets it go.
    template <typename... Fields>
    static std::unique_ptr<BaseEvent> ask(int msgId, const QString &receiver, const QString &senderId,
                                          const Fields &...fields)
    {
        observe({msgId, Sent, senderId, {receiver}}, layoutOf<Fields...>);
        std::unique_ptr<BaseEvent> event(build(msgId, receiver, senderId, false, fields...));
        dispatch(event.get());
        return event;
    }

    // The plain answer of a query, or failure when no receiver answered. An
    // answer shorter than the value reads as the value's default.
    template <typename T>
    static T readAnswer(const BaseEvent &event, const T &failure)
    {
        if (event.payloadUnanswered())
            return failure;
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        T value {};
        in >> value;
        return value;
    }

    // The record answer of a query: a copy of the record at the answered
    // address. Counts only when the receiver answered with one non-zero
    // address that it also listed among the event's owned objects; the event
    // then releases the record with its own destructor. A default record
    // otherwise.
    template <typename T>
    static T readRecordAnswer(BaseEvent &event)
    {
        if (event.payloadUnanswered())
            return T();
        QByteArray payload = event.getPayload();
        QDataStream in(&payload, QIODevice::ReadOnly);
        qint64 address = 0;
        in >> address;
        if (in.status() != QDataStream::Ok || !event.adopt<T>(address))
            return T();
        return T(*BaseEvent::fromAddress<T>(address));
    }

    // Logs that a query went unanswered (its failure value is used).
    static void logUnanswered(const char *query, int msgId);

private:
    template <typename T>
    static QString wordsOf(const T *)
    {
        const char *word = PayloadWords::kPlainWord<T>;
        return QLatin1String(word ? word : "?");
    }
    template <typename T, int Times>
    static QString wordsOf(const HeapField<T, Times> *)
    {
        const char *word = PayloadWords::kRecordWord<T>;
        const QString first = QLatin1Char('&') + QLatin1String(word ? word : "?");
        return Times == 2 ? first + QStringLiteral(" &same") : first;
    }
    static LayoutObserver layoutObserver();
    static void observe(const Route &route, QString (*layout)())
    {
        if (const LayoutObserver observer = layoutObserver())
            observer(route, layout());
    }

    struct Writer
    {
        QDataStream &out;
        QList<qint64> owned;
        std::vector<void (*)(BaseEvent &, qint64)> adopters;

        template <typename T>
        void write(const T &value)
        {
            out << value;
        }
        template <typename T, int Times>
        void write(const HeapField<T, Times> &field)
        {
            const qint64 address = keep<T>(new T(field.value));
            for (int i = 0; i < Times; ++i)
                out << address;
        }
        template <typename T>
        qint64 keep(T *copy)
        {
            const qint64 address = BaseEvent::toAddress(copy);
            owned.append(address);
            adopters.push_back([](BaseEvent &event, qint64 a) { event.adopt<T>(a); });
            return address;
        }
    };

    template <typename... Fields>
    static BaseEvent *build(int msgId, const QString &receiver, const QString &senderId, bool async,
                            const Fields &...fields)
    {
        QByteArray payload;
        QList<qint64> owned;
        std::vector<void (*)(BaseEvent &, qint64)> adopters;
        if constexpr (sizeof...(Fields) > 0) {
            QDataStream out(&payload, QIODevice::WriteOnly);
            Writer writer {out, {}, {}};
            (writer.write(fields), ...);
            owned = writer.owned;
            adopters = std::move(writer.adopters);
        }
        auto *event = new BaseEvent(msgId, payload, receiver, senderId, owned, true, async);
        for (int i = 0; i < owned.size(); ++i)
            adopters[size_t(i)](*event, owned.at(i));
        return event;
    }

    static void dispatch(BaseEvent *event);
};

#endif
