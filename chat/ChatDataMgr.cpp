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

ChatDataMgr *ChatDataMgr::instance()
{
    return LazyInstance<ChatDataMgr>::get();
}

void ChatDataMgr::setInstance(ChatDataMgr *replacement)
{
    LazyInstance<ChatDataMgr>::replace(replacement);
}

ChatDataMgr::ChatDataMgr(QObject *parent)
    : QObject(parent)
{
}

ChatDataMgr::~ChatDataMgr() = default;


void ChatDataMgr::SingleNormalMsgHandle(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::SingleNormalMsgHandle()" << ",msgId=" << message.getMsgId() << "\n";
}

void ChatDataMgr::handleSingleTextMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleSingleTextMessage()" << ",msgId=" << message.getMsgId() << "\n";
}

void ChatDataMgr::handleMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleMessage()" << ",msgId=" << message.getMsgId() << "\n";
}

ContentReadStatus ChatDataMgr::logKindHandlerEntry(const char *handler, const MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::" << handler << "()" << ",msgId=" << message.getMsgId() << "\n";
    return ContentReadStatus::Parsed;
}

ContentReadStatus ChatDataMgr::handleJsonLocationMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonLocationMessage", message);
}

ContentReadStatus ChatDataMgr::handleJsonVideoMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonVideoMessage", message);
}

ContentReadStatus ChatDataMgr::handleJsonVoiceMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonVoiceMessage", message);
}

ContentReadStatus ChatDataMgr::handleJsonShareFileMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonShareFileMessage", message);
}

ContentReadStatus ChatDataMgr::handleOfflineFileMessage(MessageData &message)
{
    return logKindHandlerEntry("handleOfflineFileMessage", message);
}

ContentReadStatus ChatDataMgr::handleCloudFileMessage(MessageData &message)
{
    return logKindHandlerEntry("handleCloudFileMessage", message);
}

ContentReadStatus ChatDataMgr::handleOfflineFileReceivedMessage(MessageData &message)
{
    return logKindHandlerEntry("handleOfflineFileReceivedMessage", message);
}

ContentReadStatus ChatDataMgr::handleJsonPersonCardMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonPersonCardMessage", message);
}

ContentReadStatus ChatDataMgr::handleJsonServiceCardMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJsonServiceCardMessage", message);
}

ContentReadStatus ChatDataMgr::handleVoteMessage(MessageData &message)
{
    return logKindHandlerEntry("handleVoteMessage", message);
}

ContentReadStatus ChatDataMgr::handleTopicMessage(MessageData &message)
{
    return logKindHandlerEntry("handleTopicMessage", message);
}

ContentReadStatus ChatDataMgr::handleRedPacketMessage(MessageData &message)
{
    return logKindHandlerEntry("handleRedPacketMessage", message);
}

ContentReadStatus ChatDataMgr::handleChatRecordMessage(MessageData &message)
{
    return logKindHandlerEntry("handleChatRecordMessage", message);
}

ContentReadStatus ChatDataMgr::handleLinkCardMessage(MessageData &message)
{
    return logKindHandlerEntry("handleLinkCardMessage", message);
}

ContentReadStatus ChatDataMgr::handleJoinValidationMessage(MessageData &message)
{
    return logKindHandlerEntry("handleJoinValidationMessage", message);
}

ContentReadStatus ChatDataMgr::handleApplyMessage(MessageData &message)
{
    return logKindHandlerEntry("handleApplyMessage", message);
}

ContentReadStatus ChatDataMgr::handleVideoConferenceMessage(MessageData &message)
{
    return logKindHandlerEntry("handleVideoConferenceMessage", message);
}

void ChatDataMgr::handleCustomerServiceNotice(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleCustomerServiceNotice()" << ",msgId=" << message.getMsgId() << "\n";
}

void ChatDataMgr::autoReplyMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::autoReplyMessage()" << ",msgId=" << message.getMsgId() << "\n";
}

void ChatDataMgr::blockAutoReply(const QString &jid)
{
    LOG_DEBUG << "entry fun ChatDataMgr::blockAutoReply()" << ",jid=" << jid << "\n";
}

void ChatDataMgr::startAutoReplyTimer(const QString &jid)
{
    LOG_DEBUG << "entry fun ChatDataMgr::startAutoReplyTimer()" << ",jid=" << jid << "\n";
}


QString ChatDataMgr::getSenderDisplayName(const ContactBaseData &contact)
{
    return SummaryTexts::getSenderDisplayName(contact);
}

void ChatDataMgr::onReceivedServerMessage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                          const QList<ServerMessageData> *page)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onReceivedServerMessage()" << ",bSucced=" << bSucced
              << ",strSessionId=" << strSessionId << ",strFromClass=" << strFromClass
              << ",size=" << (page ? page->size() : 0) << "\n";
}

void ChatDataMgr::onMessageRecordsReceived(const QString &first, const QString &second,
                                           const QList<ServerMessageData> *items)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageRecordsReceived()" << ",first=" << first << ",second=" << second
              << ",size=" << (items ? items->size() : 0) << "\n";
}

void ChatDataMgr::onLatestContactReceived(const QList<MySessionData> &sessions)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onLatestContactReceived()" << ",size=" << sessions.size() << "\n";
}

void ChatDataMgr::onSessionInfoReceived(const MySessionData *session)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onSessionInfoReceived()" << ",session=" << (session != nullptr) << "\n";
}

void ChatDataMgr::onUnreadSessionsReceived(const QList<SessionNoticeData> &sessions)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onUnreadSessionsReceived()" << ",size=" << sessions.size() << "\n";
}

void ChatDataMgr::forwardSessionNotice(const QString &text, qint64 number, int value)
{
    LOG_DEBUG << "entry fun ChatDataMgr::forwardSessionNotice()" << ",text=" << text << ",number=" << number
              << ",value=" << value << "\n";
    postSessionSequenceEvent(text, number, value);
}

void ChatDataMgr::onMessageAckReceived(const QString &peerJid, const QString &messageId, const QString &sequence,
                                       const QString &time)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageAckReceived()" << ",peerJid=" << peerJid
              << ",messageId=" << messageId << ",sequence=" << sequence << ",time=" << time << "\n";
}

void ChatDataMgr::onAgentMessageAckReceived(const QString &sessionId, const QString &peerJid,
                                            const QString &messageId, const QString &sequence,
                                            const QString &time)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onAgentMessageAckReceived()" << ",sessionId=" << sessionId
              << ",peerJid=" << peerJid << ",messageId=" << messageId << ",sequence=" << sequence
              << ",time=" << time << "\n";
}

void ChatDataMgr::onMessageReceiptReceived(const MessageReceiptData &receipt)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageReceiptReceived()" << ",sessionId=" << receipt.getSessionId()
              << "\n";
}

void ChatDataMgr::onMessageStatusReceived(const MessageReceiptData &receipt)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageStatusReceived()" << ",sessionId=" << receipt.getSessionId()
              << "\n";
}

void ChatDataMgr::onMessageStatusRegionReceived(const QString &sessionId, const QString &/*text*/,
                                                const QString &readRegion)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageStatusRegionReceived()" << ",sessionId=" << sessionId
              << ",readRegion=" << readRegion << "\n";
}

void ChatDataMgr::onMessageExtension2Changed(const QString &jid, const QString &sequence, int value)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageExtension2Changed()" << ",jid=" << jid << ",sequence=" << sequence
              << ",value=" << value << "\n";
}

void ChatDataMgr::onMessagesExtension2Changed(const QString &jid, const QMap<QString, int> &values)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessagesExtension2Changed()" << ",jid=" << jid
              << ",size=" << values.size() << "\n";
}

void ChatDataMgr::onServiceMsgStatusReceived(const QString &text, const QMap<QString, QString> &status)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onServiceMsgStatusReceived()" << ",text=" << text
              << ",size=" << status.size() << "\n";
}

void ChatDataMgr::notifyDingMsg(bool bSuccess, int kind, const void *data)
{
    LOG_DEBUG << "entry fun ChatDataMgr::notifyDingMsg()" << ",bSuccess=" << bSuccess << ",kind=" << kind
              << ",data=" << (data != nullptr) << "\n";
    // Peers send one record for kind 0 and a list for kind 1; the urgent-message
    // handling takes a list in both cases (kind 0 wants exactly one record).
    switch (kind) {
    case 0: {
        QList<DingMsgData> one;
        if (data)
            one.append(*static_cast<const DingMsgData *>(data));
        DingMsgNotice::instance()->notifyDingMsg(bSuccess, kind, &one);
        break;
    }
    case 1:
        DingMsgNotice::instance()->notifyDingMsg(bSuccess, kind, static_cast<const QList<DingMsgData> *>(data));
        break;
    default:
        break;
    }
}

void ChatDataMgr::notifyDingMsgSession(const DingMsgData &dingMsg)
{
    const QList<DingMsgData> one{dingMsg};
    DingMsgNotice::instance()->notifyDingMsgSession(true, 0, &one);
}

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

void ChatDataMgr::notifyDingReadSequence(const QMap<QString, qint64> *sequences)
{
    if (sequences)
        DingMsgNotice::instance()->notifyDingReadSequence(*sequences);
}

void ChatDataMgr::slot_getServerMessageFinished(bool bSucced, QString strSessionId, QString strFromClass,
                                                QList<ServerMessageData> msgDataList)
{
    LOG_DEBUG << "entry fun ChatDataMgr::slot_getServerMessageFinished()" << ",bSucced=" << bSucced
              << ",strSessionId=" << strSessionId << ",strFromClass=" << strFromClass
              << ",size=" << msgDataList.size() << "\n";
}
