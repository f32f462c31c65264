/*
 * Reads a JSON scenario into the object's fields in one pass: the account and passport values
 * first, then the answers, then the events. The first entry that does not pass stops the load with
 * its reason in m_error. Whatever was stored before that point stays, so the contents count only
 * after a true return. Field arrays are checked here but kept as JSON.
 */
#include "host/Scenario.h"

#include "host/PayloadCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool Scenario::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot open %1").arg(path);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        m_error = QStringLiteral("%1: %2").arg(path, parseError.errorString());
        return false;
    }
    const QJsonObject root = document.object();
    // A missing key, or one that holds no string, reads as empty text, so none of these values can
    // fail the load.
    m_account = root.value(QStringLiteral("account")).toString();
    m_domain = root.value(QStringLiteral("domain")).toString();
    m_fileServer = root.value(QStringLiteral("fileServer")).toBool(false);
    const QJsonObject passport = root.value(QStringLiteral("passport")).toObject();
    m_passportAuthId = passport.value(QStringLiteral("authId")).toString();
    m_passportTgc = passport.value(QStringLiteral("tgc")).toString();
    m_passportIdsR = passport.value(QStringLiteral("idsR")).toString();

    const QJsonObject answers = root.value(QStringLiteral("answers")).toObject();
    for (auto it = answers.constBegin(); it != answers.constEnd(); ++it) {
        QString error;
        if (!PayloadCodec::validate(it.value().toArray(), &error)) {
            m_error = QStringLiteral("answer %1: %2").arg(it.key(), error);
            return false;
        }
        m_answers.insert(it.key().toInt(), it.value().toArray());
    }

    int index = 0;
    for (const QJsonValue &value : root.value(QStringLiteral("events")).toArray()) {
        const QJsonObject object = value.toObject();
        ScenarioEvent event;
        if (object.contains(QStringLiteral("waitMs"))) {
            // The default of -1 stands for anything but a whole number, so "500" in quotes and 1.5
            // fail like a negative does; 0 passes.
            event.waitMs = object.value(QStringLiteral("waitMs")).toInt(-1);
            if (event.waitMs < 0) {
                m_error = QStringLiteral("event %1: waitMs is not a number of ms").arg(index);
                return false;
            }
            m_events.append(event);
            // Pauses are counted too, so the number in an error message is the entry's zero-based
            // place in the array.
            ++index;
            continue;
        }
        event.msgId = object.value(QStringLiteral("msgId")).toInt();
        event.receiverId = object.value(QStringLiteral("receiver")).toString();
        event.senderId = object.value(QStringLiteral("sender")).toString();
        event.async = object.value(QStringLiteral("async")).toBool(true);
        QString error;
        event.fields = object.value(QStringLiteral("fields")).toArray();
        // A msgId that is absent or no number reads as 0 and is refused.
        if (!PayloadCodec::validate(event.fields, &error) || event.msgId == 0) {
            m_error = QStringLiteral("event %1: %2").arg(index).arg(error.isEmpty() ? QStringLiteral("no msgId") : error);
            return false;
        }
        m_events.append(event);
        ++index;
    }
    return true;
}
