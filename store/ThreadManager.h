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

#include <atomic>

class MessageTable;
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
//
// A record the worker could not insert is written once more on the main
// thread, before the next operation there that waits for the worker
// (waitForHandedOver) or when the worker's call for it arrives, whichever
// comes first; only into the file it was handed over for, and only while
// that file is the open local database. Its report follows that second try.
//
// At process exit (exit() with the application object still alive) the
// worker is stopped as the manager's thread ends, the first step of
// exit(), so its connection is closed on its thread while QtSql's globals
// and every static object still exist. Stopping never starts the thread:
// records that wait on the main thread while no worker runs (a page being
// handled, nothing pushed yet) are written there, through the event
// thread's connection, in one transaction before it closes.
class ThreadManager : public QObject
{
    Q_OBJECT
public:
    // The most records stored in one transaction.
    static constexpr int kGroupLimit = 200;
    // The longest a record waits for the others of its group.
    static constexpr int kGroupDelayMs = 20;

    // What became of a record handed over.
    enum class SaveOutcome {
        Stored,      // inserted and committed
        CopyPresent, // not inserted: the message was stored already
        Failed,      // not inserted (logged), also not on the second try
    };
    Q_ENUM(SaveOutcome)

    // How the already-stored test right before the insert finds a copy.
    enum class DuplicateTest {
        ByMessageId,            // a row of the conversation with the message id and flag
        ByMessageIdOrSequence,  // that, or a row of the conversation with the sequence number
    };

    // The report of one record, after the commit that stored it (or the
    // second try of a failed one).
    struct SaveReport
    {
        QString myJid;
        DBMessageSave record;
        SaveOutcome outcome = SaveOutcome::Failed;
        QString databasePath; // the file the record was handed over for; empty: none was open
        quint64 handOver = 0; // the number queueMessage answered (0 for messagesSaved)
    };

    static ThreadManager *instance();
    ~ThreadManager() override;

    // Hands a record over to be inserted into msgrecord.
    void messagesSaved(const QString &myjid, const DBMessageSave &msgdata);
    // The intake's hand-over: as messagesSaved, without a hand-over object
    // and its log lines (one record per pushed or fetched message). Answers
    // the hand-over's number, which its report carries.
    quint64 queueMessage(const QString &myjid, const DBMessageSave &record,
                         DuplicateTest test = DuplicateTest::ByMessageId);
    // Accepted and logged; nothing is stored.
    void messageboxSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata);
    void latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                         const QString &msgcontent);

    // While held (nested; main thread only), the intake's hand-overs
    // (queueMessage) gather on the main thread and go to the worker together
    // when the last hold is released, once kGroupLimit of them wait, once
    // the oldest has waited kGroupDelayMs (not while a firm hold lasts), or
    // when anything waits for the worker (waitForHandedOver, stop,
    // localDatabaseClosed). Unheld, they go at the next pass of the main
    // thread's event loop.
    static void holdHandOvers(bool firm);
    static void releaseHandOvers(bool firm);
    // The groups the worker has committed so far (any thread).
    static int groupsCommitted();

    // Saves what was handed over, then ends the thread and waits for it;
    // on the manager's thread the records kept there are written last.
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
    // manager's. Records the worker could not insert are written again
    // before it returns (writeFailedRows).
    static void waitForHandedOver();
    // Manager's thread only: writes the records the worker could not insert
    // into the open local database when it is the file they were handed
    // over for (unless a copy is stored by now) and reports them. A record
    // of another file is reported failed and logged.
    static void writeFailedRows();

    // Worker thread only: adds one record for the file at path to the group
    // being gathered; the group is stored once the records queued up behind
    // it are in (or it is full or has waited long enough). Before the insert
    // a record is looked up: an insert of the event thread may have come
    // first since the hand-over was tested.
    void saveOnWorkerThread(const QString &path, const QString &myjid, const DBMessageSave &record);

signals:
    // After the commit of its group, in hand-over order (a failed record
    // after its second try, on the manager's thread).
    void messageStored(const ThreadManager::SaveReport &report);

private:
    struct Pending
    {
        QString path;
        QString myjid;
        DBMessageSave record;
        DuplicateTest test = DuplicateTest::ByMessageId;
        quint64 handOver = 0;
    };

    // Worker thread only: stores the gathered group and reports it.
    void flushOnWorkerThread();
    // Stores records of one file in one transaction; false when the
    // transaction failed as a whole (nothing of it is stored then).
    bool storeGroup(const QString &path, const QList<Pending> &group, QList<SaveOutcome> &outcomes);
    void saveOnWorkerThread(const Pending &pending);
    // Whether table holds a copy of the record, by the record's test.
    static bool holdsCopy(const MessageTable &table, const Pending &pending);
    // Tests for a copy, then inserts.
    static SaveOutcome storeOne(const MessageTable &table, const Pending &pending);
    void report(const Pending &pending, SaveOutcome outcome);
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
    // Records handed over and not yet committed (also those waiting for
    // their second try): key -> the readed values.
    QHash<QString, QList<int>> m_handedOver;
    // Records for the manager's thread to write: those the worker could not
    // insert (their second try), and those that waited while no worker ran.
    QList<Pending> m_failed;
    std::atomic<int> m_groupsCommitted {0};

    // Main thread only: the intake's hand-overs not yet sent to the worker.
    void sendOutbox();
    // Sends them when the worker runs; otherwise keeps them for
    // writeFailedRows, on this thread: stopping (also as the process ends)
    // never starts the thread.
    void sendOutboxOrKeep();
    quint64 m_lastHandOver = 0;
    QList<Pending> m_outbox;
    QElapsedTimer m_outboxAge;
    int m_holds = 0;
    int m_firmHolds = 0;
    bool m_outboxPosted = false;

    // Worker thread only.
    QList<Pending> m_group;
    QElapsedTimer m_groupAge;
    bool m_flushPosted = false;

    MessageSaveConnection m_saveConnection; // worker thread only
};

Q_DECLARE_METATYPE(ThreadManager::SaveReport)

#endif
