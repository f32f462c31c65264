/*
 * Carries events in both directions for one plug-in. sendEvent passes outgoing events to the
 * stored receiver, while customEvent filters incoming ones by type and receiver id and hands them
 * to the installed dispatcher. During that call a thread-local pointer names the current event, so
 * code the handler calls can ask which account it was posted for.
 */
#include "bridge/ParlixMessageProcess.h"

#include "bridge/BaseEvent.h"
#include "bridge/PluginIds.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <atomic>

namespace {
std::atomic<ParlixMessageProcess::Dispatcher> g_dispatcher {nullptr};
// The event being handled on this thread, innermost first.
thread_local const BaseEvent *g_handling = nullptr;
} // namespace

ParlixMessageProcess::ParlixMessageProcess()
    : QObject(nullptr)
{
}

ParlixMessageProcess *ParlixMessageProcess::instance()
{
    static ParlixMessageProcess *endpoint = new ParlixMessageProcess; // never destroyed
    return endpoint;
}

void ParlixMessageProcess::setReceiver(QObject *receiver)
{
    m_receiver = receiver;
}

QObject *ParlixMessageProcess::receiver() const
{
    return m_receiver.data();
}

void ParlixMessageProcess::sendEvent(BaseEvent *event)
{
    if (!event)
        return;
    QObject *target = m_receiver.data();
    // Qt deletes a posted event after delivery, so an async event must come from new and may not
    // be touched after this call. A sent one stays with the caller, who can read the answer from
    // it.
    if (event->isAsync()) {
        if (target)
            QCoreApplication::postEvent(target, event, Qt::NormalEventPriority);
        else
            delete event;
        return;
    }
    if (target)
        QCoreApplication::sendEvent(target, event);
}

void *ParlixMessageProcess::objectHook(void *)
{
    return nullptr;
}

bool ParlixMessageProcess::acceptsReceiver(const QString &receiverId)
{
    return receiverId == PluginIds::kParlix || receiverId.isEmpty();
}

void ParlixMessageProcess::customEvent(QEvent *event)
{
    if (!event || event->type() != static_cast<QEvent::Type>(BaseEvent::kEventType))
        return;
    BaseEvent *baseEvent = dynamic_cast<BaseEvent *>(event);
    if (!baseEvent || !acceptsReceiver(baseEvent->getReceiverId()))
        return;
    dispatch(baseEvent);
}

void ParlixMessageProcess::setDispatcher(Dispatcher dispatcher)
{
    g_dispatcher.store(dispatcher);
}

void ParlixMessageProcess::dispatch(BaseEvent *event)
{
    // Loaded once, so the null test and the call use the same pointer even if setDispatcher runs
    // in between.
    const Dispatcher dispatcher = g_dispatcher.load();
    if (!dispatcher)
        return;
    // Restores the outer event on leaving, which keeps nested handling correct.
    const QScopedValueRollback<const BaseEvent *> handling(g_handling, event);
    dispatcher(*event);
}

quint64 ParlixMessageProcess::postedEpoch()
{
    return g_handling ? g_handling->accountEpoch() : DBManager::localDatabaseEpoch();
}

bool ParlixMessageProcess::postedForSignedOutAccount()
{
    return postedEpoch() != DBManager::localDatabaseEpoch();
}
