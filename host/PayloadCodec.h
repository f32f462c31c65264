#ifndef PARLIX_HOST_PAYLOADCODEC_H
#define PARLIX_HOST_PAYLOADCODEC_H

#include <QByteArray>
#include <QJsonArray>
#include <QString>

class BaseEvent;

// Turns scenario fields into an event payload and event payloads into text.
namespace PayloadCodec {

// Each field is a one-key object: {"QString": "text"}, {"int": 3},
// {"bool": true}, {"qint64": 5}, {"QStringList": ["a","b"]},
// {"QByteArray": "text"}. Fills error with the first bad field.
QByteArray encodeFields(const QJsonArray &fields, QString *error);

// The payload as "[type value, ...]" where the layout of msgId is known, as
// its size otherwise.
QString describePayload(const BaseEvent &event);

} // namespace PayloadCodec

#endif
