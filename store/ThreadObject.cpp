/*
 * Carries one handed-over record to the worker thread and then takes itself back to the main
 * thread to be deleted. Of the three save slots only the message slot passes its record on to be
 * stored; all three start the timer, whose timeout begins the way back.
 */
#include "store/ThreadObject.h"

#include "store/CallLog.h"
#include "store/ThreadManager.h"

#include <QTimer>

ThreadObject::ThreadObject(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    // These connections are automatic: the object's thread at each emit, not at connect time,
    // decides between a direct and a queued call.
    connect(m_timer, &QTimer::timeout, this, &ThreadObject::slot_timeout);
    connect(this, &ThreadObject::signal_finished, this, &QObject::deleteLater);
    connect(this, &ThreadObject::signal_msgsSaved, this, &ThreadObject::slot_msgsSaved);
    connect(this, &ThreadObject::signal_boxmsgSaved, this, &ThreadObject::slot_msgboxSaved);
    connect(this, &ThreadObject::signal_latestMsgsSaved, this, &ThreadObject::slot_latestMsgsSaved);
}

ThreadObject::~ThreadObject() = default;

void ThreadObject::slot_msgsSaved(const QString &myjid, const DBMessageSave &msgdata)
{
    CALL_LOG("ThreadObject::slot_msgsSaved( const QString &myjid,const DBMessageSave &msgdata )");
    // This only adds the record to the worker's group, which keeps its own copy, so the commit may
    // come after this slot returns.
    ThreadManager::instance()->saveOnWorkerThread(m_databasePath, myjid, msgdata);
    m_timer->start(kReturnDelayMs);
}

void ThreadObject::slot_msgboxSaved(const QString &/*myjid*/, const QString &/*roomjid*/, const MessageData &/*savedata*/)
{
    CALL_LOG("ThreadObject::slot_msgboxSaved( const QString &myjid,const QString &roomjid,"
             "const MessageData &savedata )");
    m_timer->start(kReturnDelayMs);
}

void ThreadObject::slot_latestMsgsSaved(const QString &/*myjid*/, const QString &/*frdjid*/, const MessageData &/*_data*/,
                                        const QString &/*msgcontent*/)
{
    CALL_LOG("ThreadObject::slot_latestMsgsSaved( const QString &myjid,const QString &frdjid,"
             "const MessageData &_data,const QString &msgcontent )");
    m_timer->start(kReturnDelayMs);
}

void ThreadObject::slot_timeout()
{
    returnToMainThread();
    emit signal_finished(); // queued to the main thread now: deleteLater runs there
}

void ThreadObject::slot_finished()
{
}

void ThreadObject::returnToMainThread()
{
    // Must precede the move: the timer repeats, and Qt would restart it on the new thread, where
    // slot_timeout would run again.
    m_timer->stop();
    moveToThread(ThreadManager::mainThread());
}
