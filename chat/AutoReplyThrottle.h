#ifndef PARLIX_AUTOREPLYTHROTTLE_H
#define PARLIX_AUTOREPLYTHROTTLE_H

#include <functional>

class QObject;
class QTimer;

// How the automatic-reply throttle keeps time: the interval during which a
// peer that was answered gets no further reply, and the timers that run it.
// Tests shorten the interval or hand in timers of their own, so they never
// wait ten minutes.
class AutoReplyThrottle
{
public:
    // Makes a timer owned by owner.
    using TimerFactory = std::function<QTimer *(QObject *owner)>;

    static constexpr int kDefaultIntervalMs = 600000;

    int interval() const { return m_intervalMs; }
    // A negative interval brings the default back.
    void setInterval(int milliseconds);
    // An empty factory brings plain timers back.
    void setTimerFactory(TimerFactory factory);

    // A new single-shot timer owned by owner, not started.
    QTimer *createTimer(QObject *owner) const;
    // Starts (or restarts) timer with the interval.
    void start(QTimer *timer) const;

private:
    int m_intervalMs = kDefaultIntervalMs;
    TimerFactory m_factory;
};

#endif
