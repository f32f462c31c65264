#include "store/ThreadObject.h"

#include "core/CLogManger.h"
#include "store/ThreadManager.h"

#include <QTimer>

ThreadObject::ThreadObject(QObject *parent)
    : QObject(parent)
    , m_timer(new QTimer(this))
{
    connect(m_timer, &QTimer::timeout, this, &ThreadObject::slot_timeout);
    connect(this, &ThreadObject::signal_finished, this, &QObject::deleteLater);
    connect(this, &ThreadObject::signal_msgsSaved, this, &ThreadObject::slot_msgsSaved);
    connect(this, &ThreadObject::signal_boxmsgSaved, this, &ThreadObject::slot_msgboxSaved);
    connect(this, &ThreadObject::signal_latestMsgsSaved, this, &ThreadObject::slot_latestMsgsSaved);
}

ThreadObject::~ThreadObject() = default;

void ThreadObject::slot_msgsSaved(const QString &myjid, const DBMessageSave &msgdata)
{
    LOG_INFO << "entry ThreadObject::slot_msgsSaved( const QString &myjid,const DBMessageSave &msgdata )" << "\n";
    ThreadManager::instance()->saveOnWorkerThread(m_databasePath, msgdata);
    m_timer->start(kReturnDelayMs);
    LOG_INFO << "exit ThreadObject::slot_msgsSaved( const QString &myjid,const DBMessageSave &msgdata )" << "\n";
}

void ThreadObject::slot_msgboxSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata)
{
    LOG_INFO << "entry ThreadObject::slot_msgboxSaved( const QString &myjid,const QString &roomjid,"
                "const MessageData &savedata )"
             << "\n";
    m_timer->start(kReturnDelayMs);
    LOG_INFO << "exit ThreadObject::slot_msgboxSaved( const QString &myjid,const QString &roomjid,"
                "const MessageData &savedata )"
             << "\n";
}

void ThreadObject::slot_latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                                        const QString &msgcontent)
{
    LOG_INFO << "entry ThreadObject::slot_latestMsgsSaved( const QString &myjid,const QString &frdjid,"
                "const MessageData &_data,const QString &msgcontent )"
             << "\n";
    m_timer->start(kReturnDelayMs);
    LOG_INFO << "exit ThreadObject::slot_latestMsgsSaved( const QString &myjid,const QString &frdjid,"
                "const MessageData &_data,const QString &msgcontent )"
             << "\n";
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
    m_timer->stop();
    moveToThread(ThreadManager::mainThread());
}
