#ifndef PARLIX_STORE_THREADMANAGER_H
#define PARLIX_STORE_THREADMANAGER_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "store/MessageSaveConnection.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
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
//
// Group commit: the records that have queued up on the worker are stored in
// one transaction (at most kGroupLimit records, and none waits longer than
// kGroupDelayMs for the others); each record is then reported with
// messageStored, after the commit that stored it and in hand-over order. A
// record handed over and not yet committed counts as stored for the
// already-stored test (isHandedOver), so the intake never stores it twice.
class ThreadManager : public QObject
{
    Q_OBJECT
public:
    // The most records stored in one transaction.
    static constexpr int kGroupLimit = 200;
    // The longest a record waits for the others of its group.
    static constexpr int kGroupDelayMs = 20;

    static ThreadManager *instance();
    ~ThreadManager() override;

    // Hands a record over to be inserted into msgrecord.
    void messagesSaved(const QString &myjid, const DBMessageSave &msgdata);
    // The intake's hand-over: as messagesSaved, without a hand-over object
    // and its log lines (one record per pushed message).
    void queueMessage(const QString &myjid, const DBMessageSave &record);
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

    // True while a record of the conversation key with the message id and
    // flag is handed over and not yet committed (with readOrDeletedOnly:
    // only one whose readed is 1 or 3). Any thread; false when no manager exists.
    static bool isHandedOver(const QString &key, const QString &messageId, const QString &messageFlag,
                             bool readOrDeletedOnly);
    // Returns once every record handed over before is committed, so that a
    // read or write on the event thread's connection that follows sees the
    // rows (an update or delete would otherwise miss a row still queued).
    // At once when nothing waits; nothing on another thread than the
    // manager's.
    static void waitForHandedOver();

    // Worker thread only: adds one record for the file at path to the group
    // being gathered; the group is stored once the records queued up behind
    // it are in (or it is full or has waited long enough). Before the insert
    // a record is looked up: an insert of the event thread may have come
    // first since the hand-over was tested.
    void saveOnWorkerThread(const QString &path, const QString &myjid, const DBMessageSave &record);

signals:
    // After the commit of its group, in hand-over order: stored is false
    // when a copy was stored already or the insert failed (it is logged).
    void messageStored(const QString &myjid, const DBMessageSave &record, bool stored);

private:
    struct Pending
    {
        QString path;
        QString myjid;
        DBMessageSave record;
    };

    // Worker thread only: stores the gathered group and reports it.
    void flushOnWorkerThread();
    // Stores records of one file in one transaction; false when the
    // transaction failed as a whole (nothing of it is stored then).
    bool storeGroup(const QString &path, const QList<Pending> &group, QList<bool> &stored);
    static QString handOverKey(const QString &key, const QString &messageId, const QString &messageFlag);
    void forgetHandedOver(const DBMessageSave &record);

    ThreadManager();
    // A new hand-over object for a record of the given file, on the worker
    // thread (started when it is not running).
    ThreadObject *handOver(const QString &databasePath);
    void startThread();
    // Worker thread only: sends the waiting objects home and ends the loop.
    void finishOnWorkerThread(QList<ThreadObject *> *returned);

    QThread *m_thread;             // child of the manager; owned by the main thread
    QObject *m_workerContext = nullptr; // lives on the worker thread while it runs

    mutable QMutex m_mutex;        // guards m_objects and m_handedOver
    QSet<QObject *> m_objects;      // the hand-over objects not yet deleted
    // Records handed over and not yet committed: key -> the readed values.
    QHash<QString, QList<int>> m_handedOver;

    // Worker thread only.
    QList<Pending> m_group;
    QElapsedTimer m_groupAge;
    bool m_flushPosted = false;

    MessageSaveConnection m_saveConnection; // worker thread only
};

#endif
