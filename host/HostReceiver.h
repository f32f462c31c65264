#ifndef PARLIX_HOST_HOSTRECEIVER_H
#define PARLIX_HOST_HOSTRECEIVER_H

#include <QJsonArray>
#include <QMap>
#include <QObject>
#include <QTextStream>

#include <functional>

class BaseEvent;

// The host object that receives every event the plug-in sends: it prints
// each one, answers the synchronous queries it has answers for, and hands
// events addressed to the plug-in itself back to its endpoint.
class HostReceiver : public QObject
{
    Q_OBJECT
public:
    HostReceiver(QTextStream &out, QObject *pluginEndpoint, const QString &pluginId,
                 QObject *parent = nullptr);

    void setAnswers(const QMap<int, QJsonArray> &answers) { m_answers = answers; }
    // Sees every event after it has been printed and answered.
    void setObserver(std::function<void(const BaseEvent &)> observer) { m_observer = std::move(observer); }
    int receivedCount() const { return m_received; }

protected:
    void customEvent(QEvent *event) override;

private:
    QTextStream &m_out;
    QObject *m_pluginEndpoint;
    QString m_pluginId;
    QMap<int, QJsonArray> m_answers;
    int m_received = 0;
    std::function<void(const BaseEvent &)> m_observer;
};

#endif
