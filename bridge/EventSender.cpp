#include "bridge/EventSender.h"

#include "bridge/ParlixMessageProcess.h"
#include "core/CLogManger.h"

void EventSender::dispatch(BaseEvent *event)
{
    ParlixMessageProcess::instance()->sendEvent(event);
}

void EventSender::logUnanswered(const char *query, int msgId)
{
    LOG_WARN << query << ",no answer,msgId=" << msgId << "\n";
}
