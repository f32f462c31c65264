/*
 * Holds messages and follow-up actions in one queue per conversation until the save worker has
 * reported the row each of them depends on. storeLater draws a ticket and files it under the row's
 * identity; handOver looks it up there, so for one row storeLater has to be called first. onStored
 * clears the ticket and release then runs the queue from its head. Batches draw tickets from the
 * same counter and stand in the queues as entries without a function. A conversation missing from
 * m_waiting has nothing waiting, which is why emptied queues are removed.
 */
#include "chat/IntakeHandOvers.h"

#include "core/CLogManger.h"
#include "store/DBManager.h"

#include <QCoreApplication>
#include <QThread>

IntakeHandOvers::IntakeHandOvers(Send send, QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
{
}

IntakeHandOvers::~IntakeHandOvers() = default;

QString IntakeHandOvers::identityOf(const QString &conversation, const QString &messageId, const QString &flag)
{
    // The separators keep the parts apart: conversation "a1" with id "2" and conversation "a" with
    // id "12" give different keys.
    return conversation + QLatin1Char('\n') + messageId + QLatin1Char('\n') + flag;
}

bool IntakeHandOvers::available() const
{
    const QCoreApplication *application = QCoreApplication::instance();
    // The object's own thread is tested too, because the queued reports are delivered to the
    // thread it lives in.
    return application && !QCoreApplication::closingDown() && QThread::currentThread() == application->thread()
        && thread() == application->thread() && DBManager::localDatabase().isOpen();
}

bool IntakeHandOvers::holds(const QString &conversation, const QString &messageId, const QString &flag)
{
    return !messageId.isEmpty() && ThreadManager::isHandedOver(conversation, messageId, flag, false);
}

QString IntakeHandOvers::openFile()
{
    const QSqlDatabase database = DBManager::localDatabase();
    return database.isOpen() ? database.databaseName() : QString();
}

bool IntakeHandOvers::storeLater(const QString &myJid, const DBMessageSave &row, ThreadManager::DuplicateTest test,
                                 std::function<void()> whenStored)
{
    if (!available())
        return false;
    ThreadManager *worker = ThreadManager::instance();
    if (!m_connected) {
        // Reported on the worker thread; handled here, in report order.
        connect(worker, &ThreadManager::messageStored, this,
                [this](const ThreadManager::SaveReport &report) { onStored(report); }, Qt::QueuedConnection);
        m_connected = true;
    }
    const quint64 ticket = ++m_lastTicket;
    const QString identity = identityOf(row.unique_jid, row.messageid, row.message_flag);
    // A row handed in again replaces the older ticket: after tickets 5 and 8 for one identity,
    // handOver waits for 8.
    m_latest.insert(identity, ticket);
    const quint64 handOver = worker->queueMessage(myJid, row, test);
    // Reports come through this thread's event queue, so one the worker emits before this insert
    // is still handled after it.
    m_inFlight.insert(handOver, {ticket, identity, row.unique_jid, std::move(whenStored)});
    return true;
}

void IntakeHandOvers::beginBurst(bool page)
{
    ThreadManager::holdHandOvers(page);
}

void IntakeHandOvers::endBurst(bool page)
{
    ThreadManager::releaseHandOvers(page);
}

void IntakeHandOvers::handOver(const QString &conversation, const QString &messageId, const QString &flag,
                               const MessageData &message)
{
    // Tickets start at 1, so 0 means that no row with this identity is in flight.
    const quint64 ticket = m_latest.value(identityOf(conversation, messageId, flag), 0);
    if (ticket == 0 && !m_waiting.contains(conversation)) {
        m_send(message);
        return;
    }
    enqueue(conversation, ticket, [this, message] { m_send(message); });
}

void IntakeHandOvers::after(const QString &conversation, std::function<void()> action)
{
    // Only the presence of a queue counts, since release leaves no empty one behind.
    if (!m_waiting.contains(conversation)) {
        action();
        return;
    }
    enqueue(conversation, 0, std::move(action));
}

void IntakeHandOvers::enqueue(const QString &conversation, quint64 ticket, std::function<void()> run)
{
    auto queue = m_waiting.find(conversation);
    if (queue == m_waiting.end())
        queue = m_waiting.insert(conversation, {});
    // What the batch being handled makes goes in front of its place.
    int at = queue->size();
    // With batch 7 entered and the queue A, place of 7, B, a new entry goes to index 1 and the
    // next one to index 2, so the batch's own order is kept. Without a place in this conversation
    // the entry goes to the end.
    if (m_enteredBatch != 0) {
        for (int i = 0; i < queue->size(); ++i) {
            if (!queue->at(i).run && queue->at(i).ticket == m_enteredBatch) {
                at = i;
                break;
            }
        }
    }
    queue->insert(at, {std::move(run), ticket, openFile()});
    // Only in front of a batch's place can it be the head with nothing to wait for.
    if (at == 0 && ticket == 0)
        release(conversation);
}

quint64 IntakeHandOvers::openBatch(const QStringList &conversations)
{
    // The shared counter keeps batch numbers distinct from row tickets, so commit can serve both.
    const quint64 batch = ++m_lastTicket;
    QStringList distinct;
    for (const QString &conversation : conversations) {
        if (distinct.contains(conversation))
            continue;
        distinct << conversation;
        m_waiting[conversation].append({{}, batch, openFile()});
    }
    m_batches.insert(batch, distinct);
    return batch;
}

void IntakeHandOvers::enterBatch(quint64 batch)
{
    m_enteredBatch = m_batches.contains(batch) ? batch : 0;
}

void IntakeHandOvers::closeBatch(quint64 batch)
{
    // Left before the commits, so that what a receiver hands in during them no longer goes in
    // front of this batch's places.
    if (m_enteredBatch == batch)
        m_enteredBatch = 0;
    const QStringList conversations = m_batches.take(batch);
    for (const QString &conversation : conversations)
        commit(batch, conversation);
}

int IntakeHandOvers::waiting() const
{
    int count = 0;
    for (const QList<Waiting> &queue : m_waiting) {
        for (const Waiting &waiting : queue)
            count += waiting.run ? 1 : 0;
    }
    return count;
}

void IntakeHandOvers::onStored(const ThreadManager::SaveReport &report)
{
    // Other callers hand rows to the worker too: only ours are looked for.
    const auto it = m_inFlight.find(report.handOver);
    if (report.handOver == 0 || it == m_inFlight.end())
        return;
    const InFlight inFlight = it.value();
    // Copied and erased before any callback, because whenStored may store another row and so
    // change the hash.
    m_inFlight.erase(it);
    const auto latest = m_latest.find(inFlight.identity);
    // A newer ticket for the same row stays, as its own report is still to come.
    if (latest != m_latest.end() && latest.value() == inFlight.ticket)
        m_latest.erase(latest);
    if (report.outcome == ThreadManager::SaveOutcome::Stored && inFlight.whenStored && !report.databasePath.isEmpty()
        && report.databasePath == openFile())
        inFlight.whenStored();
    // Runs whatever the outcome was, so a row that failed delays its conversation but does not
    // block it.
    commit(inFlight.ticket, inFlight.conversation);
}

void IntakeHandOvers::commit(quint64 ticket, const QString &conversation)
{
    const auto queue = m_waiting.find(conversation);
    if (queue == m_waiting.end())
        return;
    // Reports may clear entries behind the head: with tickets 5, 6, 0 a report for 6 sends
    // nothing, and the one for 5 then lets all three go.
    for (Waiting &waiting : *queue) {
        if (waiting.ticket == ticket)
            waiting.ticket = 0;
    }
    release(conversation);
}

void IntakeHandOvers::release(const QString &conversation)
{
    // A receiver may hand in more messages while one is sent: the queue is
    // looked up again for each.
    for (;;) {
        const auto queue = m_waiting.find(conversation);
        if (queue == m_waiting.end())
            return;
        if (queue->isEmpty()) {
            m_waiting.erase(queue);
            return;
        }
        if (queue->first().ticket != 0)
            return;
        const Waiting waiting = queue->takeFirst();
        // Removed before the last entry runs, so a message without a pending row that its receiver
        // hands in is sent at once.
        if (queue->isEmpty())
            m_waiting.erase(queue);
        if (!waiting.run)
            continue;
        if (waiting.file != openFile()) {
            LOG_WARN << "IntakeHandOvers::release(),WARN,hand-over of a closed store dropped,conversation="
                     << conversation << "\n";
            continue;
        }
        waiting.run();
    }
}
