#ifndef PARLIX_STORE_THREADMANAGER_H
#define PARLIX_STORE_THREADMANAGER_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "store/MessageSaveConnection.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

class QThread;
class ThreadObject;

// The message-save worker: a process-wide manager that owns one thread on
// which handed-over messages are stored through a connection of the
// thread's own, so that the insert does not hold up the event thread.
//
// The thread starts at the first hand-over and runs an event loop; records
// are saved in the order they were handed over. It stops (quit and wait,
// after the saves already handed over) when the application quits, when
// the library is unloaded or when stop() is called, and starts again at the
// next hand-over. Its connection is opened on the thread, closed there when
// the thread ends, and dropped when the local database closes (also when the
// account changes); each record goes to the file that was open when it was
// handed over.
//
// The hand-overs, stop() and localDatabaseClosed() are called on the
// application's main thread (the host's event thread).
class ThreadManager : public QObject
{
    Q_OBJECT
public:
    static ThreadManager *instance();
    ~ThreadManager() override;

    // Hands a record over to be inserted into msgrecord.
    void messagesSaved(const QString &myjid, const DBMessageSave &msgdata);
    // Accepted and logged; nothing is stored.
    void messageboxSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata);
    void latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                         const QString &msgcontent);

    // Saves what was handed over, then ends the thread and waits for it.
    void stop();
    bool isRunning() const;
    QThread *workerThread() const { return m_thread; }
    // The hand-over objects that exist (on any thread).
    int pendingObjects() const;

    // The local database closed: the worker drops its connection once the
    // records handed over before are saved. Nothing when no manager exists.
    static void localDatabaseClosed();
    // The thread the hand-over objects return to: the application's main
    // thread, or the manager's own thread when there is no application.
    static QThread *mainThread();

    // Worker thread only: stores one record through the worker's connection
    // to the file at path, unless a copy is stored already (an insert of the
    // event thread may have come first since the hand-over was tested).
    void saveOnWorkerThread(const QString &path, const DBMessageSave &record);

private:
    ThreadManager();
    // A new hand-over object for a record of the given file, on the worker
    // thread (started when it is not running).
    ThreadObject *handOver(const QString &databasePath);
    void startThread();
    // Worker thread only: sends the waiting objects home and ends the loop.
    void finishOnWorkerThread(QList<ThreadObject *> *returned);

    QThread *m_thread;             // child of the manager; owned by the main thread
    QObject *m_workerContext = nullptr; // lives on the worker thread while it runs

    mutable QMutex m_mutex;        // guards m_objects
    QSet<QObject *> m_objects;      // the hand-over objects not yet deleted

    MessageSaveConnection m_saveConnection; // worker thread only
};

#endif
