#ifndef PARLIX_CHAT_INTAKEHANDOVERS_H
#define PARLIX_CHAT_INTAKEHANDOVERS_H

#include "core/DBMessageSave.h"
#include "core/MessageData.h"
#include "store/ThreadManager.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The hand-overs of received messages to the receiving plug-ins, held back
// while their rows are being stored by the message-save worker.
//
// A row handed to the worker is committed in the worker's next group; the
// message's hand-over goes out once the worker reports that commit, so a
// receiver that reads the conversation finds the row. The hand-overs of one
// conversation go out in the order they were made: one that waits for its
// commit holds up the later ones of its conversation (also those whose rows
// needed no storing), never those of other conversations.
//
// A row the worker could not insert is written once more by the worker's
// manager on the event thread (into the file it was handed over for, while
// that file is open); its report comes after that.
//
// A batch of received messages (a push, a fetched page) takes its place in
// the order of its conversations when it arrives (openBatch): the hand-overs
// and actions of its own messages go in front of that place; whatever else
// of the conversation comes meanwhile (a receipt, a status event) waits
// behind the batch until it is closed and its hand-overs have gone out.
//
// A hand-over made while one local database was open goes out only while it
// still is: after an account switch the old account's waiting hand-overs and
// actions are dropped (logged), never sent into the new account's session.
//
// Lives on the event thread and is used there only.
class IntakeHandOvers : public QObject
{
    Q_OBJECT
public:
    using Send = std::function<void(const MessageData &)>;

    explicit IntakeHandOvers(Send send, QObject *parent = nullptr);
    ~IntakeHandOvers() override;

    // Whether the message-save worker can take rows now: not without an
    // application, while it quits, without an open local database or off
    // the event thread (the caller stores the row itself then).
    bool available() const;
    // True while the worker holds a row of the conversation with the
    // message id and flag that is not yet committed.
    static bool holds(const QString &conversation, const QString &messageId, const QString &flag);
    // Hands the row to the worker, which tests for a stored copy itself
    // right before its insert (by message id, or by test); false when it is
    // not available. whenStored runs on this thread once the row is reported
    // newly stored in the file still open (not for a copy already there).
    bool storeLater(const QString &myJid, const DBMessageSave &row,
                    ThreadManager::DuplicateTest test = ThreadManager::DuplicateTest::ByMessageId,
                    std::function<void()> whenStored = {});

    // Between the two the rows handed to the worker gather and go to it
    // together at the end, or every kGroupDelayMs while the burst lasts;
    // for a page only at its end (nested; see ThreadManager::holdHandOvers).
    static void beginBurst(bool page);
    static void endBurst(bool page);

    // Sends the message's hand-over now, or queues it behind the commit of
    // its row (conversation, message id and flag as stored) and behind its
    // conversation's earlier hand-overs.
    void handOver(const QString &conversation, const QString &messageId, const QString &flag,
                  const MessageData &message);

    // Runs action now when nothing of the conversation waits, else right
    // after the hand-overs waiting now (for events that follow a hand-over).
    void after(const QString &conversation, std::function<void()> action);

    // A batch's place in its conversations' order; answers its number.
    quint64 openBatch(const QStringList &conversations);
    // While the batch's own messages are handled (not while the event loop
    // runs between them) their hand-overs and actions go in front of its
    // place; 0: no batch is being handled.
    void enterBatch(quint64 batch);
    // The batch is handled: what waited behind it follows its hand-overs.
    void closeBatch(quint64 batch);

    // The local database open now; empty when none is.
    static QString openFile();

    // Hand-overs and actions waiting, of every conversation.
    int waiting() const;

private:
    struct Waiting
    {
        std::function<void()> run;  // empty: a batch's place
        quint64 ticket;  // the commit (or batch) it waits for; 0: only for the earlier ones
        QString file;    // the local database open when it was made
    };
    struct InFlight
    {
        quint64 ticket;
        QString identity;
        QString conversation;
        std::function<void()> whenStored;
    };

    static QString identityOf(const QString &conversation, const QString &messageId, const QString &flag);
    void onStored(const ThreadManager::SaveReport &report);
    void commit(quint64 ticket, const QString &conversation);
    // Sends the conversation's hand-overs from its head that wait for no commit.
    void release(const QString &conversation);
    void enqueue(const QString &conversation, quint64 ticket, std::function<void()> run);

    Send m_send;
    bool m_connected = false;
    quint64 m_lastTicket = 0;
    QHash<quint64, InFlight> m_inFlight;       // rows with the worker, by the worker's hand-over number
    QHash<QString, quint64> m_latest;          // row identity -> its newest ticket in flight
    QHash<QString, QList<Waiting>> m_waiting;  // conversation -> hand-overs in order
    QHash<quint64, QStringList> m_batches;     // open batch -> its conversations
    quint64 m_enteredBatch = 0;
};

#endif
