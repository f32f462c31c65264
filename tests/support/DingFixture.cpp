/*
 * Gives urgent-message tests a working store, user settings and an event recorder. The constructor
 * opens the store, hangs the settings into its context and installs the recorder; the destructor
 * takes them apart in an order that leaves no pointer to a dead object. A test runs its code,
 * calls deliver(), then reads payloads(), traffic() or postedDingMsgs(), and calls clear() before
 * its next phase.
 */
#include "tests/support/DingFixture.h"

#include "bridge/BaseEvent.h"
#include "common/CommonData.h"

#include <QCoreApplication>
#include <QDataStream>

namespace {

// A result posted on this thread, and the event it posts in turn.
constexpr int kDeliveryPasses = 3;

// Records every event and keeps a copy of the urgent message of each 4810.
class DingRecorder : public RecordingReceiver
{
public:
    QList<DingMsgData> dingMsgs;

protected:
    void customEvent(QEvent *event) override
    {
        // Recorded first, so that events the checks below turn away still show up in payloads()
        // and traffic().
        RecordingReceiver::customEvent(event);
        auto *baseEvent = dynamic_cast<BaseEvent *>(event);
        if (!baseEvent || baseEvent->getMsgId() != 4810)
            return;
        // The fields must be read in the order of the 4810 layout, "bool int bool int
        // &DingMsgData"; the first four only lead up to the address, which travels as a 64-bit
        // number.
        QDataStream in(baseEvent->getPayload());
        bool success = false;
        qint32 kind = 0;
        bool flag = false;
        qint32 count = 0;
        qint64 address = 0;
        in >> success >> kind >> flag >> count >> address;
        // A payload that is too short, or an address the event does not own, is not dereferenced.
        // The message is copied, so the list does not depend on how long the event lives.
        if (in.status() == QDataStream::Ok && baseEvent->getOwnedObjects().contains(address))
            dingMsgs.append(*BaseEvent::fromAddress<const DingMsgData>(address));
    }
};

} // namespace

DingFixture::DingFixture()
{
    // An invalid store is not opened. The rest of the setup runs either way, so a test has to
    // check isValid() itself.
    m_valid = m_store.isValid() && m_store.open();
    m_settings.setMsgfilepath(m_store.dataFolder());
    m_settings.readUserSettings(m_store.account());
    m_store.context().data()->setUserSettings(&m_settings);
    m_receiver = new DingRecorder;
    m_receiver->layouts = {
        {4248, QStringLiteral("&MessageData")},
        {4808, QStringLiteral("text")},
        {4810, QStringLiteral("bool int bool int &DingMsgData")},
        {4812, QStringLiteral("bool int int int int &DingReplyList")},
        {4814, QStringLiteral("text text bool int")},
        {4815, QStringLiteral("text bool int64")},
        {4816, QStringLiteral("&Int64Map")},
        {4822, QStringLiteral("bool text text text")},
        {4824, QStringLiteral("text &Int64List")},
    };
    m_receiver->install();
}

DingFixture::~DingFixture()
{
    // Delivered while the receiver and the settings still exist.
    deliver();
    delete m_receiver;
    // The context holds a plain pointer to m_settings, which is destroyed before m_store because
    // it is declared after it.
    m_store.context().data()->setUserSettings(nullptr);
}

QString DingFixture::audioFolder() const
{
    return m_settings.getMsgFileFolder() + QStringLiteral("/AudioMsgRec/");
}

bool DingFixture::reopen()
{
    m_store.close();
    return m_store.open();
}

// Reaches only receivers that live in the calling thread; events for objects of other threads stay
// in their queues.
void DingFixture::deliver()
{
    // Events posted while posted events are delivered wait for the next pass.
    for (int pass = 0; pass < kDeliveryPasses; ++pass)
        QCoreApplication::sendPostedEvents();
}

QStringList DingFixture::payloads(int msgId) const
{
    QStringList texts;
    for (const RecordedEvent &event : m_receiver->events) {
        if (event.msgId == msgId)
            texts << event.payload;
    }
    return texts;
}

QStringList DingFixture::traffic() const
{
    QStringList texts;
    for (const RecordedEvent &event : m_receiver->events)
        texts << QStringLiteral("%1>%2").arg(event.msgId).arg(event.receiverId);
    return texts;
}

void DingFixture::clear()
{
    // Events still queued are recorded first and wiped with the rest; otherwise they would turn up
    // in the next phase.
    deliver();
    m_receiver->events.clear();
    static_cast<DingRecorder *>(m_receiver)->dingMsgs.clear();
}

// The reference points into the receiver: clear() empties the list behind it, and it ends with the
// fixture.
const QList<DingMsgData> &DingFixture::postedDingMsgs() const
{
    return static_cast<const DingRecorder *>(m_receiver)->dingMsgs;
}

DingMsgData DingFixture::ding(const QString &sessionId, qint64 readSeq, qint64 maxSeq, const QStringList &unAck,
                              bool received)
{
    DingMsgData d;
    d.setSessionId(sessionId);
    d.setCreaterJid(received ? kBob : kMe);
    d.setMsgContent(QStringLiteral("content of ") + sessionId);
    d.setTime(QStringLiteral("2024-03-01 10:00:00"));
    d.setReadSeq(readSeq);
    d.setMaxSeq(maxSeq);
    d.setUnAckUserIdList(unAck);
    // The user counts as having acknowledged unless listed: an empty unAck gives true, a list with
    // kMe gives false.
    d.setIsMyAckFlag(!unAck.contains(kMe));
    d.setIsRecv(received);
    return d;
}

DingAudioData DingFixture::audio(const QString &id, const QString &name)
{
    DingAudioData a;
    a.setId(id);
    a.setName(name);
    a.setSize(100);
    a.setDuration(3);
    return a;
}

DingReplyData DingFixture::reply(const QString &sessionId, qint64 seq, const QString &fromJid)
{
    DingReplyData r;
    r.setSessionId(sessionId);
    r.setSeq(seq);
    r.setFromJid(fromJid);
    r.setText(QStringLiteral("reply ") + QString::number(seq));
    return r;
}
