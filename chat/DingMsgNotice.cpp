#include "chat/DingMsgNotice.h"

#include "bridge/ParlixEventSenders.h"
#include "chat/DingMsgManager.h"
#include "common/CommonFun.h"
#include "common/LazyInstance.h"
#include "core/CLogManger.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/MessageData.h"
#include "store/DBDingMsg.h"

#include <QFileInfo>

namespace {

// The newest stored urgent message is read as a list of one.
constexpr int kNewestDingMsgLimit = 1;

} // namespace

DingMsgNotice *DingMsgNotice::instance()
{
    return LazyInstance<DingMsgNotice>::get();
}

void DingMsgNotice::setInstance(DingMsgNotice *replacement)
{
    LazyInstance<DingMsgNotice>::replace(replacement);
}

DingMsgNotice::DingMsgNotice() = default;

DingMsgNotice::~DingMsgNotice() = default;

void DingMsgNotice::notifyDingMsg(bool bSuccess, int nType, const QList<DingMsgData> *list)
{
    if (nType == kOneDingMsg)
        notifyDingMsgSession(bSuccess, nType, list);
    else if (nType == kDingMsgBatch)
        notifyDingMsgSessions(bSuccess, nType, list);
    else
        LOG_DEBUG << "ChatDataMgr::notifyDingMsg(),unknown type,nType=" << nType << "\n";
}

void DingMsgNotice::notifyDingMsgSession(bool bSuccess, int nType, const QList<DingMsgData> *list)
{
    LOG_DEBUG << "Entry ChatDataMgr::notifyDingMsgSession().bSuccess" << bSuccess << "\n";
    loadUnAckDingCount();
    if (!bSuccess || !list || list->size() != 1) {
        postDingMsgSessionsEvent(false, nType, false, 0, DingMsgData());
        return;
    }
    DingMsgData incoming = list->first();
    const QString sessionId = incoming.getSessionId();
    LOG_DEBUG << "SessionId:" << sessionId << "\n";
    if (sessionId.isEmpty()) {
        LOG_ERROR << "ChatDataMgr::notifyDingMsgSession(),ERROR,urgent message without session id\n";
        postDingMsgSessionsEvent(false, nType, false, 0, DingMsgData());
        return;
    }

    int kind = nType;
    bool newReplies = false;
    DingMsgData known;
    if (DingMsgManager::instance()->getDingMsg(sessionId, known)) {
        if (known.getIsRecv())
            kind = kReceivedAgain;
        newReplies = updateKnownDingMsg(incoming, known);
    } else {
        newReplies = saveNewDingMsg(incoming);
    }
    DingMsgManager::instance()->cacheDingMsg(sessionId, incoming);
    postDingMsgSessionsEvent(bSuccess, kind, newReplies, m_nUnAckDingCount, incoming);
    LOG_DEBUG << "exit ChatDataMgr::notifyDingMsgSession().\n";
}

void DingMsgNotice::notifyDingMsgSessions(bool bSuccess, int nType, const QList<DingMsgData> *list)
{
    LOG_DEBUG << "Entry ChatDataMgr::notifyDingMsgSessions().bSuccess" << bSuccess << "\n";
    reloadUnAckDingCount();
    if (!bSuccess) {
        postDingMsgSessionsEvent(false, nType, false, m_nUnAckDingCount, DingMsgData());
        return;
    }

    bool newReplies = false;
    for (DingMsgData incoming : list ? *list : QList<DingMsgData>()) {
        const QString sessionId = incoming.getSessionId();
        if (sessionId.isEmpty()) {
            LOG_ERROR << "ChatDataMgr::notifyDingMsgSessions(),ERROR,urgent message without session id skipped\n";
            continue;
        }
        if (!incoming.getSeqList().isEmpty())
            postDingSessionsEvent(sessionId, incoming.getSeqList());
        DingMsgData known;
        const bool found = DingMsgManager::instance()->getDingMsg(sessionId, known);
        if (found ? updateKnownDingMsg(incoming, known) : saveNewDingMsg(incoming))
            newReplies = true;
        DingMsgManager::instance()->cacheDingMsg(sessionId, incoming);
    }
    if (!newReplies)
        newReplies = DBDingMsg::getUnreadDingCount(DBDingMsg::All);

    QList<DingMsgData> newest;
    const bool read = DBDingMsg::getDingMsgList(DBDingMsg::All, QString(), kNewestDingMsgLimit, newest);
    postDingMsgSessionsEvent(bSuccess, nType, newReplies, m_nUnAckDingCount,
                             read && !newest.isEmpty() ? newest.first() : DingMsgData());
    LOG_DEBUG << "exit ChatDataMgr::notifyDingMsgSessions().\n";
}

void DingMsgNotice::notifyDingConfirm(const QString &sessionId, const QString &jid, bool bConfirm,
                                      const QString &time)
{
    LOG_DEBUG << "entry ChatDataMgr::notifyDingConfirm().strSessionId:" << sessionId << "strJid:" << jid
              << "bConfirm:" << bConfirm << "strTime:" << time << "\n";
    DingMsgData record;
    if (!DingMsgManager::instance()->getDingMsg(sessionId, record)) {
        postDingChangedEvent(sessionId);
        LOG_DEBUG << "exit ChatDataMgr::notifyDingConfirm().\n";
        return;
    }
    // The count is posted also when nothing changes, so it is loaded first.
    loadUnAckDingCount();
    if (bConfirm) {
        QStringList unAcknowledged = record.getUnAckUserIdList();
        if (jid == CommonFun::getMyJid() && unAcknowledged.contains(jid))
            --m_nUnAckDingCount;
        unAcknowledged.removeOne(jid);
        record.setUnAckUserIdList(unAcknowledged);
        if (!record.getAckUserIds().contains(jid)) {
            QStringList acknowledged = record.getAckUserIds();
            acknowledged.append(jid);
            record.setAckUserIds(acknowledged);
            DingAckData ack;
            ack.setJid(jid);
            ack.setTime(time);
            QList<DingAckData> acks = record.getAckUserIdList();
            acks.append(ack);
            record.setAckUserIdList(acks);
        }
        DBDingMsg::updateDingAck(record.unAckUserIdListText(), record.ackUserIdListText(), sessionId);
        DingMsgManager::instance()->cacheDingMsg(sessionId, record);
    }
    postDingConfirmEvent(sessionId, jid, bConfirm, m_nUnAckDingCount);
    LOG_DEBUG << "exit ChatDataMgr::notifyDingConfirm().\n";
}

void DingMsgNotice::notifyDingReadSequence(const QMap<QString, qint64> &readSeqs)
{
    LOG_DEBUG << "entry ChatDataMgr::notifyDingReadSequence().\n";
    // An id that is neither cached nor stored is reported back; the others
    // are applied and passed on.
    QMap<QString, qint64> applied;
    for (auto it = readSeqs.constBegin(); it != readSeqs.constEnd(); ++it) {
        LOG_DEBUG << "strSessionId:" << it.key() << "nReadSeq:" << it.value() << "\n";
        DingMsgData record;
        if (!DingMsgManager::instance()->getDingMsg(it.key(), record)) {
            postDingChangedEvent(it.key());
            continue;
        }
        DBDingMsg::updateReadSeq(it.value(), it.key());
        record.setReadSeq(it.value());
        DingMsgManager::instance()->cacheDingMsg(it.key(), record);
        applied.insert(it.key(), it.value());
    }
    if (!applied.isEmpty() || readSeqs.isEmpty())
        postDingReadSequenceEvent(applied);
    LOG_DEBUG << "exit ChatDataMgr::notifyDingReadSequence()\n";
}

void DingMsgNotice::notifyDingReply(bool bSuccess, int nType, int nLastSeq, int nExtra1, int nExtra2,
                                    const QList<DingReplyData> *list)
{
    LOG_DEBUG << "entry ChatDataMgr::notifyDingReply().bSuccess:" << bSuccess << " nType:" << nType << "nLastSeq"
              << nLastSeq << "\n";
    if (!bSuccess || nExtra2 == 0 || !list || list->isEmpty()) {
        postDingReplyEvent(bSuccess, nType, nLastSeq, nExtra1, nExtra2, QList<DingReplyData>());
        return;
    }
    const DingReplyData &first = list->first();
    const QString sessionId = first.getSessionId();
    DingMsgData record;
    if (!DingMsgManager::instance()->getDingMsg(sessionId, record)) {
        postDingChangedEvent(sessionId);
        return;
    }

    if (nType == kNewReply) {
        if (record.getMaxSeq() < first.getSeq()) {
            // The reply's own sequence: replies missed in between do not
            // leave the newest one behind.
            record.setMaxSeq(first.getSeq());
            DBDingMsg::updateMaxSeq(record.getMaxSeq(), sessionId);
            if (first.getFromJid() == CommonFun::getMyJid()) {
                record.setReadSeq(first.getSeq());
                DBDingMsg::updateReadSeq(record.getReadSeq(), sessionId);
            }
            DingMsgManager::instance()->cacheDingMsg(sessionId, record);
            if (first.getType() == DingReplyData::kAudioType)
                checkDingAudio(sessionId, QString::number(first.getSeq()), first.getAudio());
        }
        postDingReplyEvent(bSuccess, kNewReply, nLastSeq, nExtra1, nExtra2, *list);
    } else if (nType == kReplyPage || nType == kReplyPageMore) {
        for (const DingReplyData &reply : *list) {
            if (reply.getType() == DingReplyData::kAudioType)
                checkDingAudio(reply.getSessionId(), QString::number(reply.getSeq()), reply.getAudio());
        }
        postDingReplyEvent(bSuccess, nType, nLastSeq, nExtra1, nExtra2, *list);
    }
    LOG_DEBUG << "exit ChatDataMgr::notifyDingReply().\n";
}

void DingMsgNotice::postMessageToNotifier(const MessageData &message)
{
    sendMessageReceivedEventTo8F0D(message);
}

void DingMsgNotice::loadUnAckDingCount()
{
    if (!m_bUnAckDingCountLoaded)
        reloadUnAckDingCount();
}

void DingMsgNotice::reloadUnAckDingCount()
{
    m_nUnAckDingCount = DBDingMsg::getUnAckDingCount();
    m_bUnAckDingCountLoaded = true;
}

bool DingMsgNotice::updateKnownDingMsg(DingMsgData &incoming, const DingMsgData &known)
{
    if (known.getReadSeq() > incoming.getReadSeq()) {
        postDingSessionStateEvent(incoming.getSessionId(), false, known.getReadSeq());
        incoming.setReadSeq(known.getReadSeq());
    }
    const bool newReplies =
        incoming.getMaxSeq() > incoming.getReadSeq() && incoming.getMaxSeq() > known.getReadSeq();
    const QString myJid = CommonFun::getMyJid();
    if (known.getUnAckUserIdList().contains(myJid) && !incoming.getUnAckUserIdList().contains(myJid))
        --m_nUnAckDingCount;
    DBDingMsg::updateDingMsg(incoming);
    return newReplies;
}

bool DingMsgNotice::saveNewDingMsg(const DingMsgData &incoming)
{
    if (incoming.getUnAckUserIdList().contains(CommonFun::getMyJid()))
        ++m_nUnAckDingCount;
    DBDingMsg::saveDingMsg(incoming);
    if (incoming.getType() == DingMsgData::kAudioType)
        checkDingAudio(incoming.getSessionId(), DingMsgManager::kOwnAudioSequenceId, incoming.getAudio());
    return incoming.getMaxSeq() > incoming.getReadSeq();
}

void DingMsgNotice::checkDingAudio(const QString &sessionId, const QString &sequenceId, const DingAudioData &audio)
{
    if (audio.getName().isEmpty())
        return;
    const QString filePath = DingMsgManager::audioFilePath(audio.getName());
    if (filePath.isEmpty()) {
        LOG_ERROR << "ChatDataMgr::checkDingAudio(),ERROR,no audio file path,sessionId=" << sessionId
                  << ",sequenceId=" << sequenceId << ",fileName=" << audio.getName() << "\n";
        return;
    }
    if (!QFileInfo::exists(filePath))
        DingMsgManager::instance()->downloadDingAudio(sessionId, sequenceId, audio.getId(), audio.getName());
}
