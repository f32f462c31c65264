#ifndef PARLIX_HOST_SCENARIO_H
#define PARLIX_HOST_SCENARIO_H

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

// One incoming event of a scenario, or a pause ({"waitMs": N}) during which
// the host's event loop runs.
struct ScenarioEvent
{
    int msgId = 0;
    int waitMs = 0;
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

private:
    QString m_error;
    QString m_account;
    QString m_domain;
    bool m_fileServer = false;
    QList<ScenarioEvent> m_events;
    QMap<int, QJsonArray> m_answers;
};

#endif
