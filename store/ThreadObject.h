#ifndef PARLIX_STORE_THREADOBJECT_H
#define PARLIX_STORE_THREADOBJECT_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"

#include <QObject>
#include <QString>

class QTimer;

// One hand-over to the message-save worker. Created on the caller's thread,
// moved to the worker thread, where its slot runs through a queued
// connection; 100 ms later it moves back to the application's main thread
// and is deleted there. Each move is made by the thread that owns the object
// at that moment.
class ThreadObject : public QObject
{
    Q_OBJECT
public:
    // How long an object stays on the worker thread after its slot ran.
    static constexpr int kReturnDelayMs = 100;

    explicit ThreadObject(QObject *parent = nullptr);
    ~ThreadObject() override;

    // The database file of the record, taken on the caller's thread at the
    // hand-over (empty when the database is closed). Set before the move;
    // read on the worker thread afterwards.
    void setDatabasePath(const QString &path) { m_databasePath = path; }
    // On the worker thread, when the worker stops: ends the wait at once and
    // moves the object back to the main thread without scheduling its
    // deletion (the manager deletes it there).
    void returnToMainThread();

signals:
    void signal_finished();
    void signal_msgsSaved(const QString &myjid, const DBMessageSave &msgdata);
    void signal_boxmsgSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata);
    void signal_latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                                const QString &msgcontent);

private slots:
    void slot_msgsSaved(const QString &myjid, const DBMessageSave &msgdata);
    void slot_msgboxSaved(const QString &myjid, const QString &roomjid, const MessageData &savedata);
    void slot_latestMsgsSaved(const QString &myjid, const QString &frdjid, const MessageData &_data,
                              const QString &msgcontent);
    void slot_timeout();
    void slot_finished();

private:
    QTimer *m_timer; // child: moves between the threads with the object
    QString m_databasePath;
};

#endif
