#include "chat/IntakeHandOvers.h"

#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/ThreadManager.h"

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
    return conversation + QLatin1Char('\n') + messageId + QLatin1Char('\n') + flag;
}

bool IntakeHandOvers::available() const
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && !QCoreApplication::closingDown() && QThread::currentThread() == application->thread()
        && thread() == application->thread() && DBManager::localDatabase().isOpen();
}

bool IntakeHandOvers::holds(const QString &conversation, const QString &messageId, const QString &flag)
{
    return !messageId.isEmpty() && ThreadManager::isHandedOver(conversation, messageId, flag, false);
}

bool IntakeHandOvers::storeLater(const QString &myJid, const DBMessageSave &row)
{
    if (!available())
        return false;
    ThreadManager *worker = ThreadManager::instance();
    if (!m_connected) {
        // Reported on the worker thread; handled here, in report order.
        connect(worker, &ThreadManager::messageStored, this,
                [this](const QString &myjid, const DBMessageSave &record, bool stored) {
                    onStored(myjid, record, stored);
                },
                Qt::QueuedConnection);
        m_connected = true;
    }
    const quint64 ticket = ++m_lastTicket;
    const QString identity = identityOf(row.unique_jid, row.messageid, row.message_flag);
    m_inFlight.append({ticket, identity});
    m_latest.insert(identity, ticket);
    worker->queueMessage(myJid, row);
    return true;
}

void IntakeHandOvers::handOver(const QString &conversation, const QString &messageId, const QString &flag,
                               const MessageData &message)
{
    const quint64 ticket = m_latest.value(identityOf(conversation, messageId, flag), 0);
    if (ticket == 0 && !m_waiting.contains(conversation)) {
        m_send(message);
        return;
    }
    enqueue(conversation, ticket, [this, message] { m_send(message); });
}

void IntakeHandOvers::after(const QString &conversation, std::function<void()> action)
{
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
    queue->append({std::move(run), ticket});
}

int IntakeHandOvers::waiting() const
{
    int count = 0;
    for (const QList<Waiting> &queue : m_waiting)
        count += queue.size();
    return count;
}

void IntakeHandOvers::onStored(const QString &myJid, const DBMessageSave &record, bool stored)
{
    // Other callers hand rows to the worker too: only ours are looked for.
    const QString identity = identityOf(record.unique_jid, record.messageid, record.message_flag);
    for (int i = 0; i < m_inFlight.size(); ++i) {
        if (m_inFlight.at(i).identity != identity)
            continue;
        const quint64 ticket = m_inFlight.takeAt(i).ticket;
        // Not stored and no copy there: the worker's insert failed (it is
        // logged). Written here then, as without the worker.
        if (!stored && !DBMessage::getReadedMessageTime(record.unique_jid, record.messageid, record.message_flag))
            DBMessage::saveMessage(myJid, record);
        const auto latest = m_latest.find(identity);
        if (latest != m_latest.end() && latest.value() == ticket)
            m_latest.erase(latest);
        commit(ticket, record.unique_jid);
        return;
    }
}

void IntakeHandOvers::commit(quint64 ticket, const QString &conversation)
{
    const auto queue = m_waiting.find(conversation);
    if (queue == m_waiting.end())
        return;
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
        const std::function<void()> run = queue->takeFirst().run;
        if (queue->isEmpty())
            m_waiting.erase(queue);
        run();
    }
}
