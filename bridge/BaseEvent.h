#ifndef PARLIX_BASEEVENT_H
#define PARLIX_BASEEVENT_H

#include <QByteArray>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QString>

// The event that carries all traffic between plug-ins: a message id, the
// addressed and the sending plug-in, a QDataStream payload and the addresses
// of the heap records the event owns.
//
// Peers that only know the seven-argument constructor and the QList<qint64>
// accessors keep working. Records the plug-in puts into an event are added
// with ownCopy(), and an asker adopts a record answer with adopt<T>(), so the
// event destroys each of them with its own destructor, exactly once. An owned
// address whose type the event was never told is logged and not freed.
class BaseEvent : public QEvent
{
public:
    static constexpr int kEventType = QEvent::User; // 1000

    BaseEvent(int msgId, const QByteArray &payload, const QString &receiverId,
              const QString &senderId, const QList<qint64> &ownedObjects,
              bool flag, bool async);
    ~BaseEvent() override;

    int getMsgId() const { return m_msgId; }
    QByteArray getPayload() const { return m_payload; }
    void setPayload(const QByteArray &payload)
    {
        m_payload = payload;
        m_answered = true;
    }
    QString getReceiverId() const { return m_receiverId; }
    QString getSenderId() const { return m_senderId; }
    bool getFlag() const { return m_flag; }
    bool isAsync() const { return m_async; }
    QList<qint64> getOwnedObjects() const { return m_ownedObjects; }
    // The account the event was made for: the count of local-store closes
    // when it was constructed (DBManager::localDatabaseEpoch), so an event
    // posted before an account switch and delivered after it is told apart.
    quint64 accountEpoch() const { return m_accountEpoch; }
    void setOwnedObjects(const QList<qint64> &objects);

    // A heap copy of value, listed as owned; returns its address for the payload.
    template <typename T>
    qint64 ownCopy(const T &value)
    {
        T *copy = new T(value);
        const qint64 address = toAddress(copy);
        m_ownedObjects.append(address);
        m_releasers.insert(address, &release<T>);
        return address;
    }

    // Tells the event the type of a listed address (a record answer), so it
    // is destroyed with its own destructor. Unlisted addresses are refused.
    template <typename T>
    bool adopt(qint64 address)
    {
        if (address == 0 || !m_ownedObjects.contains(address))
            return false;
        m_releasers.insert(address, &release<T>);
        return true;
    }

    // True while no receiver replaced the payload with an answer.
    bool payloadUnanswered() const { return !m_answered; }

    template <typename T>
    static T *fromAddress(qint64 address)
    {
        return reinterpret_cast<T *>(static_cast<qintptr>(address));
    }
    template <typename T>
    static qint64 toAddress(T *pointer)
    {
        return static_cast<qint64>(reinterpret_cast<qintptr>(pointer)); // widened with sign
    }

private:
    using Releaser = void (*)(qint64);
    template <typename T>
    static void release(qint64 address)
    {
        delete fromAddress<T>(address);
    }

    int m_msgId;
    QByteArray m_payload;
    bool m_flag;
    QString m_senderId;
    QString m_receiverId;
    bool m_async;
    QList<qint64> m_ownedObjects;
    QHash<qint64, Releaser> m_releasers;
    bool m_answered = false;
    quint64 m_accountEpoch;
};

#endif
