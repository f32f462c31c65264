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

// Ends the worker when the thread that started it ends, which for the main
// thread is the first step of exit() (also with the application object
// still alive), before the exit handlers and static objects go.
struct StopWorkerAtThreadEnd
{
    bool armed = false;
    void arm() { armed = true; }
    ~StopWorkerAtThreadEnd()
    {
        if (!armed)
            return;
        if (ThreadManager *manager = g_manager.load())
            manager->stop();
    }
};
thread_local StopWorkerAtThreadEnd stopAtMainThreadEnd;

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
    // The records cross to the worker thread by value, the reports back.
    qRegisterMetaType<DBMessageSave>("DBMessageSave");
    qRegisterMetaType<MessageData>("MessageData");
    qRegisterMetaType<ThreadManager::SaveReport>("ThreadManager::SaveReport");
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &ThreadManager::stop);
    // exit() ends the thread's own objects before any exit handler or
    // static object of the process: what waits is stored while all still
    // exist, whether the worker ever started or not.
    stopAtMainThreadEnd.arm();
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

quint64 ThreadManager::queueMessage(const QString &myjid, const DBMessageSave &record, DuplicateTest test)
{
    {
        QMutexLocker lock(&m_mutex);
        m_handedOver[handOverKey(record.unique_jid, record.messageid, record.message_flag)].append(record.readed);
    }
    if (m_outbox.isEmpty())
        m_outboxAge.start();
    m_outbox.append({openLocalFile(), myjid, record, test, ++m_lastHandOver});
    const quint64 number = m_lastHandOver;
    if (m_outbox.size() >= kGroupLimit || (m_firmHolds == 0 && m_outboxAge.elapsed() >= kGroupDelayMs)) {
        sendOutbox();
    } else if (m_holds == 0 && !m_outboxPosted) {
        m_outboxPosted = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_outboxPosted = false;
                if (m_holds == 0)
                    sendOutbox();
            },
            Qt::QueuedConnection);
    }
    return number;
}

void ThreadManager::holdHandOvers(bool firm)
{
    ThreadManager *manager = instance();
    ++manager->m_holds;
    if (firm)
        ++manager->m_firmHolds;
}

void ThreadManager::releaseHandOvers(bool firm)
{
    ThreadManager *manager = instance();
    if (firm && manager->m_firmHolds > 0)
        --manager->m_firmHolds;
    if (manager->m_holds > 0 && --manager->m_holds == 0)
        manager->sendOutbox();
}

void ThreadManager::sendOutbox()
{
    if (m_outbox.isEmpty())
        return;
    QList<Pending> records;
    records.swap(m_outbox);
    if (!m_thread->isRunning())
        startThread();
    // Queued behind the hand-overs made before, as an object's would be.
    QMetaObject::invokeMethod(
        m_workerContext,
        [this, records] {
            for (const Pending &pending : records)
                saveOnWorkerThread(pending);
        },
        Qt::QueuedConnection);
}

int ThreadManager::groupsCommitted()
{
    ThreadManager *manager = g_manager.load();
    return manager ? manager->m_groupsCommitted.load() : 0;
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

void ThreadManager::sendOutboxOrKeep()
{
    if (m_thread->isRunning()) {
        sendOutbox();
        return;
    }
    QMutexLocker lock(&m_mutex);
    m_failed.append(m_outbox);
    m_outbox.clear();
}

void ThreadManager::stop()
{
    if (QThread::currentThread() == m_thread)
        return;
    const bool onOwnThread = QThread::currentThread() == thread();
    if (onOwnThread)
        sendOutboxOrKeep();
    if (m_thread->isRunning()) {
        QList<ThreadObject *> returned;
        // Queued behind every hand-over made before, so those are saved first.
        QMetaObject::invokeMethod(
            m_workerContext, [this, &returned] { finishOnWorkerThread(&returned); }, Qt::BlockingQueuedConnection);
        m_thread->wait();
        m_workerContext = nullptr; // deleted on the worker thread as it ended
        qDeleteAll(returned);
    }
    // What the worker could not insert, and what waited while it did not
    // run, is written here before the connection closes.
    if (onOwnThread)
        writeFailedRows();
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
    if (!manager || QThread::currentThread() == manager->m_thread)
        return;
    if (QThread::currentThread() == manager->thread())
        manager->sendOutbox();
    if (!manager->m_thread->isRunning())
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
    if (!manager || QThread::currentThread() != manager->thread())
        return;
    {
        QMutexLocker lock(&manager->m_mutex);
        if (manager->m_handedOver.isEmpty())
            return;
    }
    // Queued behind the hand-overs waiting now.
    manager->sendOutbox();
    if (manager->m_thread->isRunning())
        QMetaObject::invokeMethod(
            manager->m_workerContext, [manager] { manager->flushOnWorkerThread(); }, Qt::BlockingQueuedConnection);
    writeFailedRows();
}

void ThreadManager::writeFailedRows()
{
    ThreadManager *manager = g_manager.load();
    if (!manager || QThread::currentThread() != manager->thread())
        return;
    QList<Pending> failed;
    {
        QMutexLocker lock(&manager->m_mutex);
        failed.swap(manager->m_failed);
    }
    if (failed.isEmpty())
        return;
    const QSqlDatabase open = DBManager::localDatabase();
    const MessageTable table = MessageTable::local();
    // One transaction for all (inside one of the caller's, when it holds
    // one); each is reported after the commit.
    DBAccess batch(open);
    batch.beginBatch();
    QList<SaveOutcome> outcomes;
    for (const Pending &pending : qAsConst(failed)) {
        SaveOutcome outcome = SaveOutcome::Failed;
        if (!pending.path.isEmpty() && open.isOpen() && open.databaseName() == pending.path) {
            outcome = storeOne(table, pending);
        } else {
            LOG_ERROR << "ThreadManager::writeFailedRows(),ERROR:保存消息失败.msgid=" << pending.record.messageid
                      << ",file not open:" << pending.path << "\n";
        }
        outcomes.append(outcome);
    }
    const bool committed = !open.isOpen()
        || batch.commitBatch(DB_ERROR_LOG("ThreadManager::writeFailedRows(),ERROR:保存消息失败.count=",
                                          QString::number(failed.size())));
    for (int i = 0; i < failed.size(); ++i)
        manager->report(failed.at(i), committed ? outcomes.at(i) : SaveOutcome::Failed);
}

void ThreadManager::report(const Pending &pending, SaveOutcome outcome)
{
    // Reported before it is forgotten: whoever finds a record no longer
    // waiting (waitForHandedOver) finds its report posted already.
    emit messageStored({pending.myjid, pending.record, outcome, pending.path, pending.handOver});
    forgetHandedOver(pending.record);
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
    saveOnWorkerThread({path, myjid, record, DuplicateTest::ByMessageId, 0});
}

void ThreadManager::saveOnWorkerThread(const Pending &pending)
{
    if (!m_group.isEmpty() && m_group.last().path != pending.path)
        flushOnWorkerThread(); // a group holds the records of one file
    if (m_group.isEmpty())
        m_groupAge.start();
    m_group.append(pending);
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
    QList<SaveOutcome> outcomes;
    if (!storeGroup(group.first().path, group, outcomes)) {
        // Nothing of the group was committed: each record on its own.
        outcomes.clear();
        const MessageTable table(m_saveConnection.forFile(group.first().path), MessageTable::kLocalTable,
                                 ExtensionRule::Full);
        for (const Pending &pending : group)
            outcomes.append(storeOne(table, pending));
    }
    bool failed = false;
    for (int i = 0; i < group.size(); ++i) {
        if (outcomes.at(i) != SaveOutcome::Failed) {
            report(group.at(i), outcomes.at(i));
            continue;
        }
        // Still counts as handed over until its second try.
        QMutexLocker lock(&m_mutex);
        m_failed.append(group.at(i));
        failed = true;
    }
    if (failed)
        QMetaObject::invokeMethod(this, [] { writeFailedRows(); }, Qt::QueuedConnection);
}

bool ThreadManager::holdsCopy(const MessageTable &table, const Pending &pending)
{
    const DBMessageSave &record = pending.record;
    if (table.getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag, false))
        return true;
    return pending.test == DuplicateTest::ByMessageIdOrSequence && !record.sequenceId.isEmpty()
        && table.getMessageReaded(record.unique_jid, record.sequenceId) != MessageTable::NotStored;
}

ThreadManager::SaveOutcome ThreadManager::storeOne(const MessageTable &table, const Pending &pending)
{
    // A copy may be stored already: by the event thread since the hand-over
    // was tested, or earlier in this group.
    if (holdsCopy(table, pending))
        return SaveOutcome::CopyPresent;
    return table.saveMessage(pending.record) ? SaveOutcome::Stored : SaveOutcome::Failed;
}

bool ThreadManager::storeGroup(const QString &path, const QList<Pending> &group, QList<SaveOutcome> &outcomes)
{
    const QSqlDatabase database = m_saveConnection.forFile(path);
    if (!database.isOpen())
        return false;
    const MessageTable table(database, MessageTable::kLocalTable, ExtensionRule::Full);
    DBAccess transaction(database);
    if (!transaction.beginBatch())
        return false;
    for (const Pending &pending : group)
        outcomes.append(storeOne(table, pending));
    if (!transaction.commitBatch(
            DB_ERROR_LOG("ThreadManager::storeGroup(),ERROR:保存消息失败.count=", QString::number(group.size()))))
        return false;
    ++m_groupsCommitted;
    return true;
}


