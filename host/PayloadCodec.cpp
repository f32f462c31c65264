#include "host/PayloadCodec.h"

#include "bridge/BaseEvent.h"

#include <QDataStream>
#include <QJsonObject>
#include <QStringList>

QByteArray PayloadCodec::encodeFields(const QJsonArray &fields, QString *error)
{
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    int index = 0;
    for (const QJsonValue &field : fields) {
        const QJsonObject object = field.toObject();
        if (object.size() != 1) {
            if (error)
                *error = QStringLiteral("field %1 is not a one-key object").arg(index);
            return QByteArray();
        }
        const QString type = object.constBegin().key();
        const QJsonValue value = object.constBegin().value();
        if (type == QLatin1String("QString")) {
            out << value.toString();
        } else if (type == QLatin1String("int")) {
            out << static_cast<qint32>(value.toInt());
        } else if (type == QLatin1String("bool")) {
            out << value.toBool();
        } else if (type == QLatin1String("qint64")) {
            out << static_cast<qint64>(value.toVariant().toLongLong());
        } else if (type == QLatin1String("QByteArray")) {
            out << value.toString().toUtf8();
        } else if (type == QLatin1String("QStringList")) {
            QStringList list;
            for (const QJsonValue &item : value.toArray())
                list << item.toString();
            out << list;
        } else {
            if (error)
                *error = QStringLiteral("field %1 has unknown type %2").arg(index).arg(type);
            return QByteArray();
        }
        ++index;
    }
    return payload;
}

QString PayloadCodec::describePayload(const BaseEvent &event)
{
    return QStringLiteral("%1 bytes").arg(event.getPayload().size());
}
