/*
 * Gives the event table one object to call for conversation events and passes the urgent-message
 * ones on to DingMsgNotice. The forwarding methods here keep no data; their main work is to bring
 * arguments into the shape DingMsgNotice takes, chiefly lists passed by pointer.
 */
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "chat/DingMsgNotice.h"
#include "content/SummaryTexts.h"
#include "common/LazyInstance.h"
#include "core/CLogManger.h"
#include "core/ContactBaseData.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MySessionData.h"
#include "core/SessionNoticeData.h"
#include "store/DBManager.h"

ChatDataMgr *ChatDataMgr::instance()
{
    return LazyInstance<ChatDataMgr>::get();
}

// The event table asks instance() again for each event it handles, so a replacement also serves
// rows that were built earlier.
void ChatDataMgr::setInstance(ChatDataMgr *replacement)
{
    LazyInstance<ChatDataMgr>::replace(replacement);
}

// Starts from the database epoch current at construction, the same value
// IncomingEventTable::dispatch compares with an event's epoch.
ChatDataMgr::ChatDataMgr(QObject *parent)
    : QObject(parent)
    , m_requestEpoch(DBManager::localDatabaseEpoch())
{
}

ChatDataMgr::~ChatDataMgr() = default;


ContentReadStatus ChatDataMgr::logKindHandlerEntry(const char *handler, const MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::" << handler << "()" << ",msgId=" << message.getMsgId() << "\n";
    return ContentReadStatus::Parsed;
}



QString ChatDataMgr::getSenderDisplayName(const ContactBaseData &contact)
{
    return SummaryTexts::getSenderDisplayName(contact);
}

// data is untyped, so kind alone decides the cast: it must point to a DingMsgData for 0 and to a
// QList of them for 1. A mismatch would read the memory as the wrong type.
void ChatDataMgr::notifyDingMsg(bool bSuccess, int kind, const void *data)
{
    LOG_DEBUG << "entry fun ChatDataMgr::notifyDingMsg()" << ",bSuccess=" << bSuccess << ",kind=" << kind
              << ",data=" << (data != nullptr) << "\n";
    // Peers send one record for kind 0 and a list for kind 1; the urgent-message
    // handling takes a list in both cases (kind 0 wants exactly one record).
    switch (kind) {
    // Null data still reaches the notice, as an empty list rather than a null pointer. The list
    // lives on the stack, so its address is valid only until this case ends.
    case 0: {
        QList<DingMsgData> one;
        if (data)
            one.append(*static_cast<const DingMsgData *>(data));
        DingMsgNotice::instance()->notifyDingMsg(bSuccess, kind, &one);
        break;
    }
    // The caller's list is passed through uncopied, and so is a null pointer.
    case 1:
        DingMsgNotice::instance()->notifyDingMsg(bSuccess, kind, static_cast<const QList<DingMsgData> *>(data));
        break;
    default:
        break;
    }
}

// Wraps the record in a list and reports it as a success of kind 0, the single-record form.
void ChatDataMgr::notifyDingMsgSession(const DingMsgData &dingMsg)
{
    const QList<DingMsgData> one{dingMsg};
    DingMsgNotice::instance()->notifyDingMsgSession(true, 0, &one);
}

// Uses kind 1 whatever the length, so a list of one record is still reported as a list.
void ChatDataMgr::notifyDingMsgSessions(const QList<DingMsgData> &dingMsgs)
{
    DingMsgNotice::instance()->notifyDingMsgSessions(true, 1, &dingMsgs);
}

void ChatDataMgr::notifyDingReply(bool bSuccess, int nType, int nLastSeq, int nExtra1, int nExtra2,
                                  const QList<DingReplyData> *replies)
{
    DingMsgNotice::instance()->notifyDingReply(bSuccess, nType, nLastSeq, nExtra1, nExtra2, replies);
}

void ChatDataMgr::notifyDingConfirm(const QString &sessionId, const QString &jid, bool bConfirm, const QString &time)
{
    DingMsgNotice::instance()->notifyDingConfirm(sessionId, jid, bConfirm, time);
}

// A null map is dropped here, because the notice takes a reference and the pointer has to be
// dereferenced first.
void ChatDataMgr::notifyDingReadSequence(const QMap<QString, qint64> *sequences)
{
    if (sequences)
        DingMsgNotice::instance()->notifyDingReadSequence(*sequences);
}

