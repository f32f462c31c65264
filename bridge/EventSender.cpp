/*
 * Holds the process-wide layout observer of the sender templates and passes each event they build
 * to the message process singleton.
 */
#include "bridge/EventSender.h"

#include "bridge/ParlixMessageProcess.h"
#include "core/CLogManger.h"

#include <atomic>

namespace {
// While this is null, observe() does not even build the layout string.
std::atomic<EventSender::LayoutObserver> g_layoutObserver {nullptr};
} // namespace

void EventSender::setLayoutObserver(LayoutObserver observer)
{
    g_layoutObserver.store(observer);
}

EventSender::LayoutObserver EventSender::layoutObserver()
{
    return g_layoutObserver.load();
}

void EventSender::dispatch(BaseEvent *event)
{
    ParlixMessageProcess::instance()->sendEvent(event);
}

void EventSender::logUnanswered(const char *query, int msgId)
{
    LOG_WARN << query << ",no answer,msgId=" << msgId << "\n";
}
