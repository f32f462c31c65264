#ifndef PARLIX_HOST_PAYLOADCODEC_H
#define PARLIX_HOST_PAYLOADCODEC_H

#include <QByteArray>
#include <QJsonArray>
#include <QString>
#include <QStringList>

class BaseEvent;

// Turns scenario fields into an event payload and event payloads into text.
namespace PayloadCodec {

// Each field is a one-key object naming its type. Plain values:
// {"QString": "text"}, {"int": 3}, {"bool": true}, {"qint64": 5},
// {"QStringList": ["a","b"]}, {"QByteArray": "text"}, {"QUrl": "http://..."},
// {"QMap": {"key": "value"}}. Records travel as the address of a heap copy
// that the event owns: {"MessageData": {"msgId": "m1", ...}} and the other
// record types the README lists. Writes the payload into event; false with
// the first bad field in error.
bool encodeInto(const QJsonArray &fields, BaseEvent &event, QString *error);

// The layout (PayloadLayout words) of scenario fields: plain types by their
// word, records as "&" + their key.
QString layoutOf(const QJsonArray &fields);

// Checks the fields without keeping anything.
bool validate(const QJsonArray &fields, QString *error);

// The payload of an event the plug-in sends, decoded by its message id, or
// its size where the id is not known.
QString describePayload(const BaseEvent &event);

// The display fields of the messages an event the plug-in sends carries.
QStringList describeMessages(const BaseEvent &event);

// The answer the plug-in wrote into an incoming query, read by the query's
// message id; an empty text for an id that is not a query.
QString describeAnswer(const BaseEvent &event);

} // namespace PayloadCodec

#endif
