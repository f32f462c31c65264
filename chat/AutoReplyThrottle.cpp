/*
 * Makes single-shot timers and starts them with the configured interval.
 */
#include "chat/AutoReplyThrottle.h"

#include <QTimer>

void AutoReplyThrottle::setInterval(int milliseconds)
{
    // Zero is kept as a real interval; only values below it select the default.
    m_intervalMs = milliseconds < 0 ? kDefaultIntervalMs : milliseconds;
}

void AutoReplyThrottle::setTimerFactory(TimerFactory factory)
{
    m_factory = std::move(factory);
}

QTimer *AutoReplyThrottle::createTimer(QObject *owner) const
{
    QTimer *timer = m_factory ? m_factory(owner) : nullptr;
    // Also covers a factory that returns null.
    if (!timer)
        timer = new QTimer(owner);
    timer->setSingleShot(true);
    return timer;
}

void AutoReplyThrottle::start(QTimer *timer) const
{
    timer->start(m_intervalMs);
}
