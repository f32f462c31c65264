/*
 * Stamps an event with the local-store epoch when it is made and, when it dies, frees its owned
 * addresses through the releasers that ownCopy() and adopt() recorded.
 */
#include "bridge/BaseEvent.h"

#include "core/CLogManger.h"
#include "store/DBManager.h"

#include <QSet>

BaseEvent::BaseEvent(int msgId, const QByteArray &payload, const QString &receiverId,
                     const QString &senderId, const QList<qint64> &ownedObjects,
                     bool flag, bool async)
    : QEvent(static_cast<QEvent::Type>(kEventType))
    , m_msgId(msgId)
    , m_payload(payload)
    , m_flag(flag)
    , m_senderId(senderId)
    , m_receiverId(receiverId)
    , m_async(async)
    , m_ownedObjects(ownedObjects)
    , m_accountEpoch(DBManager::localDatabaseEpoch())
{
}

BaseEvent::~BaseEvent()
{
    QSet<qint64> released;
    for (qint64 address : qAsConst(m_ownedObjects)) {
        // The list {8, 0, 8} runs one releaser: zero is no object, and a second call would delete
        // twice.
        if (address == 0 || released.contains(address))
            continue;
        released.insert(address);
        const Releaser releaser = m_releasers.value(address, nullptr);
        if (releaser) {
            releaser(address);
        } else {
            LOG_ERROR << "BaseEvent::~BaseEvent(),ERROR,owned object of unknown type not released,msgId="
                      << m_msgId << ",address=" << address << "\n";
        }
    }
}

void BaseEvent::setOwnedObjects(const QList<qint64> &objects)
{
    if (objects.isSharedWith(m_ownedObjects))
        return;
    // Recorded releasers stay, but an address missing from the new list is not freed.
    m_ownedObjects = objects;
}
