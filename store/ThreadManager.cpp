#include "store/ThreadManager.h"

#include "store/CallLog.h"
#include "store/DBAccess.h"
#include "store/DBManager.h"
#include "store/MessageTable.h"
#include "store/ThreadObject.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QThread>

#include <atomic>

namespace {

std::atomic<ThreadManager *> g_manager {nullptr};

// The database file that a record handed over now belongs to.
QString openLocalFile()
{
    const QSqlDatabase database = DBManager::localDatabase();
    return database.isOpen() ? database.databaseName() : QString();
}

// When the library is unloaded (or the process ends) while the worker
// still runs, its code must not go away under it.
struct StopWorkerAtUnload
{
    ~StopWorkerAtUnload()
    {
        if (ThreadManager *manager = g_manager.load())
            manager->stop();
    }
};
StopWorkerAtUnload stopWorkerAtUnload;

// Runs as the application object is destroyed (also without an event loop
// that emitted aboutToQuit): the worker ends while the application's
// event machinery still works.
void stopWorkerWithApplication()
{
    if (ThreadManager *manager = g_manager.load())
        manager->stop();
}

} // namespace

ThreadManager *ThreadManager::instance()
{
    static ThreadManager *manager = [] {
        auto *created = new ThreadManager; // lives until the process ends
        g_manager.store(created);
        return created;
    }();
    return manager;
}

ThreadManager::ThreadManager()
    : QObject(nullptr)
    , m_thread(new QThread(this))
{
    // The records cross to the worker thread by value.
    qRegisterMetaType<DBMessageSave>("DBMessageSave");
    qRegisterMetaType<MessageData>("MessageData");
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ThreadManager::stop);
}

ThreadManager::~ThreadManager()
{
    stop();
    g_manager.store(nullptr);
}

QThread *ThreadManager::mainThread()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        return application->thread();
    return instance()->thread();
}

void ThreadManager::messagesSaved(const QString &myjid, const DBMessageSave &msgdata)
{
    CALL_LOG("ThreadManager::messagesSaved( const QString &myjid,const DBMessageSave &msgdata )");
    {
        QMutexLocker lock(&m_mutex);
        m_handedOver[handOverKey(msgdata.unique_jid, msgdata.messageid, msgdata.message_flag)].append(msgdata.readed);
    }
    ThreadObject *object = handOver(openLocalFile());
    emit object->signal_msgsSaved(myjid, msgdata); // queued: the object lives on the worker thread now
}

void ThreadManager::queueMessage(const QString &myjid, const DBMessageSave &record)
{
    {
        QMutexLocker lock(&m_mutex);
        m_handedOver[handOverKey(record.unique_jid, record.messageid, record.message_flag)].append(record.readed);
    }
    const QString path = openLocalFile();
    if (!m_thread->isRunning())
        startThread();
    // Queued behind the hand-overs made before, as an object's would be.
    QMetaObject::invokeMethod(
        m_workerContext, [this, path, myjid, record] { saveOnWorkerThread(path, myjid, record); },
        Qt::QueuedConnection);
}

void ThreadManager::messageboxSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata)
{
    CALL_LOG("ThreadManager::messageboxSaved( const QString &myjid,const QString &roomjid,"
             "const MessageData &savedata )");
    emit handOver(QString())->signal_boxmsgSaved(myjid, roomjid, savedata);
}

void ThreadManager::latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                                    const QString &msgcontent)
{
    CALL_LOG("ThreadManager::latestMsgsSaved( const QString &myjid,const QString &frdjid,"
             "const MessageData &_data,const QString &msgcontent )");
    emit handOver(QString())->signal_latestMsgsSaved(myjid, frdjid, _data, msgcontent);
}

ThreadObject *ThreadManager::handOver(const QString &databasePath)
{
    auto *object = new ThreadObject;
    object->setDatabasePath(databasePath);
    {
        QMutexLocker lock(&m_mutex);
        m_objects.insert(object);
    }
    connect(
        object, &QObject::destroyed, this,
        [this](QObject *gone) {
            QMutexLocker lock(&m_mutex);
            m_objects.remove(gone);
        },
        Qt::DirectConnection);
    object->moveToThread(m_thread);
    if (!m_thread->isRunning())
        startThread();
    return object;
}

void ThreadManager::startThread()
{
    static bool stopsWithApplication = false;
    if (!stopsWithApplication && QCoreApplication::instance()) {
        qAddPostRoutine(stopWorkerWithApplication);
        stopsWithApplication = true;
    }
    m_workerContext = new QObject;
    m_workerContext->moveToThread(m_thread);
    // Both run on the worker thread as it ends.
    connect(
        m_thread, &QThread::finished, m_workerContext, [this] { m_saveConnection.close(); }, Qt::DirectConnection);
    connect(m_thread, &QThread::finished, m_workerContext, &QObject::deleteLater, Qt::DirectConnection);
    m_thread->start(QThread::InheritPriority);
}

void ThreadManager::stop()
{
    if (!m_thread->isRunning() || QThread::currentThread() == m_thread)
        return;
    QList<ThreadObject *> returned;
    // Queued behind every hand-over made before, so those are saved first.
    QMetaObject::invokeMethod(
        m_workerContext, [this, &returned] { finishOnWorkerThread(&returned); }, Qt::BlockingQueuedConnection);
    m_thread->wait();
    m_workerContext = nullptr; // deleted on the worker thread as it ended
    qDeleteAll(returned);
}

void ThreadManager::finishOnWorkerThread(QList<ThreadObject *> *returned)
{
    flushOnWorkerThread();
    QList<QObject *> objects;
    {
        QMutexLocker lock(&m_mutex);
        objects = m_objects.values();
    }
    for (QObject *object : objects) {
        if (object->thread() != QThread::currentThread())
            continue; // back on the main thread already, its deletion scheduled
        auto *handedOver = static_cast<ThreadObject *>(object);
        handedOver->returnToMainThread();
        returned->append(handedOver);
    }
    QThread::currentThread()->quit();
}

bool ThreadManager::isRunning() const
{
    return m_thread->isRunning();
}

int ThreadManager::pendingObjects() const
{
    QMutexLocker lock(&m_mutex);
    return m_objects.size();
}

void ThreadManager::localDatabaseClosed()
{
    ThreadManager *manager = g_manager.load();
    if (!manager || !manager->m_thread->isRunning() || QThread::currentThread() == manager->m_thread)
        return;
    // Waits for the saves handed over before, which still go to the old file.
    QMetaObject::invokeMethod(
        manager->m_workerContext,
        [manager] {
            manager->flushOnWorkerThread();
            manager->m_saveConnection.close();
        },
        Qt::BlockingQueuedConnection);
}

QString ThreadManager::handOverKey(const QString &key, const QString &messageId, const QString &messageFlag)
{
    return key + QLatin1Char('\n') + messageId + QLatin1Char('\n') + messageFlag;
}

bool ThreadManager::isHandedOver(const QString &key, const QString &messageId, const QString &messageFlag,
                                 bool readOrDeletedOnly)
{
    ThreadManager *manager = g_manager.load();
    if (!manager)
        return false;
    QMutexLocker lock(&manager->m_mutex);
    const auto it = manager->m_handedOver.constFind(handOverKey(key, messageId, messageFlag));
    if (it == manager->m_handedOver.constEnd())
        return false;
    if (!readOrDeletedOnly)
        return true;
    return it->contains(MessageTable::kReadedRead) || it->contains(MessageTable::kReadedDeleteMark);
}

void ThreadManager::waitForHandedOver()
{
    ThreadManager *manager = g_manager.load();
    if (!manager || QThread::currentThread() != manager->thread() || !manager->m_thread->isRunning())
        return;
    {
        QMutexLocker lock(&manager->m_mutex);
        if (manager->m_handedOver.isEmpty())
            return;
    }
    // Queued behind the hand-overs waiting now.
    QMetaObject::invokeMethod(
        manager->m_workerContext, [manager] { manager->flushOnWorkerThread(); }, Qt::BlockingQueuedConnection);
}

void ThreadManager::forgetHandedOver(const DBMessageSave &record)
{
    QMutexLocker lock(&m_mutex);
    const QString key = handOverKey(record.unique_jid, record.messageid, record.message_flag);
    auto it = m_handedOver.find(key);
    if (it == m_handedOver.end())
        return;
    it->removeOne(record.readed);
    if (it->isEmpty())
        m_handedOver.erase(it);
}

void ThreadManager::saveOnWorkerThread(const QString &path, const QString &myjid, const DBMessageSave &record)
{
    if (!m_group.isEmpty() && m_group.last().path != path)
        flushOnWorkerThread(); // a group holds the records of one file
    if (m_group.isEmpty())
        m_groupAge.start();
    m_group.append({path, myjid, record});
    if (m_group.size() >= kGroupLimit || m_groupAge.elapsed() >= kGroupDelayMs) {
        flushOnWorkerThread();
        return;
    }
    if (m_flushPosted)
        return;
    // Queued behind the hand-overs waiting now: they join this group.
    m_flushPosted = true;
    QMetaObject::invokeMethod(
        m_workerContext,
        [this] { flushOnWorkerThread(); },
        Qt::QueuedConnection);
}

void ThreadManager::flushOnWorkerThread()
{
    // A flush still posted finds nothing to do; one that never runs (the
    // thread ended first) must not keep the next group waiting.
    m_flushPosted = false;
    if (m_group.isEmpty())
        return;
    const QList<Pending> group = m_group;
    m_group.clear();
    QList<bool> stored;
    if (!storeGroup(group.first().path, group, stored)) {
        // Nothing of the group was committed: each record on its own.
        stored.clear();
        for (const Pending &pending : group) {
            const MessageTable table(m_saveConnection.forFile(pending.path), MessageTable::kLocalTable,
                                     ExtensionRule::Full);
            const DBMessageSave &record = pending.record;
            stored.append(!table.getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag, false)
                          && table.saveMessage(record));
        }
    }
    // Reported before it is forgotten: whoever finds a record no longer
    // waiting (waitForHandedOver) finds its report posted already.
    for (int i = 0; i < group.size(); ++i) {
        emit messageStored(group.at(i).myjid, group.at(i).record, stored.at(i));
        forgetHandedOver(group.at(i).record);
    }
}

bool ThreadManager::storeGroup(const QString &path, const QList<Pending> &group, QList<bool> &stored)
{
    const QSqlDatabase database = m_saveConnection.forFile(path);
    if (!database.isOpen())
        return false;
    const MessageTable table(database, MessageTable::kLocalTable, ExtensionRule::Full);
    DBAccess transaction(database);
    if (!transaction.beginBatch())
        return false;
    for (const Pending &pending : group) {
        const DBMessageSave &record = pending.record;
        // A copy may be stored already: by the event thread since the
        // hand-over was tested, or earlier in this group.
        stored.append(!table.getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag, false)
                      && table.saveMessage(record));
    }
    return transaction.commitBatch(
        DB_ERROR_LOG("ThreadManager::storeGroup(),ERROR:保存消息失败.count=", QString::number(group.size())));
}
