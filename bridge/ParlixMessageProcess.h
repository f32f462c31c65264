#ifndef PARLIX_PARLIXMESSAGEPROCESS_H
#define PARLIX_PARLIXMESSAGEPROCESS_H

#include <QObject>
#include <QPointer>

class BaseEvent;

// The event endpoint: the host delivers every event for this plug-in to its
// customEvent, and every outgoing event leaves through sendEvent.
class ParlixMessageProcess : public QObject
{
    Q_OBJECT
public:
    static ParlixMessageProcess *instance();

    void setReceiver(QObject *receiver);
    QObject *receiver() const;
    // Posts (async) or sends the event to the receiver. A posted event with no
    // receiver is destroyed at once; a sent one returns to its sender unanswered.
    void sendEvent(BaseEvent *event);
    void *objectHook(void *argument);

    // True when an event addressed to receiverId is this plug-in's.
    static bool acceptsReceiver(const QString &receiverId);

    // The handler of every accepted event; the plug-in's wiring installs
    // the incoming-event table here when the module loads. Without one an
    // accepted event is dropped.
    using Dispatcher = bool (*)(BaseEvent &event);
    static void setDispatcher(Dispatcher dispatcher);

    // The account the event being handled now was posted for (its
    // BaseEvent::accountEpoch; the innermost one while events are handled
    // inside another's handling); outside any event the account signed in
    // now (DBManager::localDatabaseEpoch).
    static quint64 postedEpoch();
    // The event being handled was posted before the account signed in now.
    static bool postedForSignedOutAccount();

protected:
    void customEvent(QEvent *event) override;

private:
    ParlixMessageProcess();
    void dispatch(BaseEvent *event);

    QPointer<QObject> m_receiver;
};

#endif
