#ifndef PARLIX_HOST_SCENARIO_H
#define PARLIX_HOST_SCENARIO_H

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

// One entry of a scenario: an incoming event, or (waitMs set) a pause in
// which the event loop runs before the next entry.
struct ScenarioEvent
{
    int waitMs = -1;       // a pause of this many ms instead of an event
    int msgId = 0;
    QString receiverId;
    QString senderId;
    bool async = true;
    QJsonArray fields;     // written into the payload at delivery (PayloadCodec)
};

// A scenario file: the account defaults, the answers to the plug-in's
// queries and the events to deliver, in order.
class Scenario
{
public:
    bool load(const QString &path);
    QString lastError() const { return m_error; }

    QString account() const { return m_account; }
    QString domain() const { return m_domain; }
    // True when the scenario wants the demo file server ("fileServer": true).
    bool fileServer() const { return m_fileServer; }
    QList<ScenarioEvent> events() const { return m_events; }
    // Fields of the answers to the plug-in's synchronous queries, by message id.
    QMap<int, QJsonArray> answers() const { return m_answers; }
    // The values of the passport login ("authId", "tgc", "idsR"); empty when
    // the scenario gives none.
    QString passportAuthId() const { return m_passportAuthId; }
    QString passportTgc() const { return m_passportTgc; }
    QString passportIdsR() const { return m_passportIdsR; }

private:
    QString m_error;
    QString m_account;
    QString m_domain;
    bool m_fileServer = false;
    QList<ScenarioEvent> m_events;
    QMap<int, QJsonArray> m_answers;
    QString m_passportAuthId;
    QString m_passportTgc;
    QString m_passportIdsR;
};

#endif
