// ChatDataMgr: pages of server history (event 4530) by requester: the
// service-message states, the unread pages of this manager, and roaming
// history pages that are rendered, stored once and handed back as rows.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixMessageProcess.h"
#include "common/CommonFun.h"
#include "common/MessageConversion.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "store/DBAgentMessage.h"
#include "store/DBMessage.h"
#include "transfer/CMediaMsgMgr.h"

#include <QHash>
#include <QScopedValueRollback>
#include <QSet>

#include <exception>

namespace {

const QString kServiceStatusRequester = QStringLiteral("ServiceMsgStatus");
const QString kUnreadRequester = QStringLiteral("ChatDataMgr");
// A service message (type text) whose business status the server keeps.
const QString kServiceTypeText = QStringLiteral("3");
constexpr int kStatusBusiness = 1;
const QString kStatusRecall = QStringLiteral("recall");

// Display types that a history page only notes as deleted locally.
const QSet<int> kLocallyDeletedTypes = {DisplayType::kOnlineFileCancel, DisplayType::kLabel,
                                        DisplayType::kRejectAutoReply, DisplayType::kTakeScreen};

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

QString rowFlagOf(const MessageData &message)
{
    return (message.chatKind == ChatKind::kRoom || message.chatKind == ChatKind::kRoomNotice) ? RowFlag::kRoom
                                                                                            : RowFlag::kPeer;
}

// The conversation of a message's rows: its store and unique_jid.
QString conversationOf(const MessageData &message)
{
    return (message.isAgentSession ? QStringLiteral("A:") : QStringLiteral("L:")) + CommonFun::getMyJid()
        + message.peerJid;
}

QString storeKeyOf(const MessageData &message)
{
    return CommonFun::getMyJid() + message.peerJid;
}

// readed values of a stored row that a history page skips: read (1), the
// store's second read mark (2) and the delete mark (3).
constexpr int kReadedSecondMark = 2;
const QSet<int> kSkippedReadedValues = {MessageTable::kReadedRead, kReadedSecondMark, MessageTable::kReadedDeleteMark};

// What the store holds under each sequence number of a page, read with one
// range query per conversation of the page.
class StoredSequences
{
public:
    explicit StoredSequences(const QList<MessageData> &messages)
    {
        QHash<QString, QPair<qint64, qint64>> ranges;
        QHash<QString, MessageData> samples;
        for (const MessageData &message : messages) {
            bool ok = false;
            const qint64 seq = message.sequenceId.toLongLong(&ok);
            if (!ok)
                continue;
            const QString conversation = conversationOf(message);
            auto range = ranges.find(conversation);
            if (range == ranges.end()) {
                ranges.insert(conversation, {seq, seq});
                samples.insert(conversation, message);
            } else {
                range->first = qMin(range->first, seq);
                range->second = qMax(range->second, seq);
            }
        }
        for (auto it = ranges.cbegin(); it != ranges.cend(); ++it) {
            const MessageData &sample = samples.value(it.key());
            const QString key = storeKeyOf(sample);
            bool read = false;
            const QVector<DBMessageSave> rows =
                sample.isAgentSession
                    ? DBAgentMessage::getMessagesBySequenceRange(key, it->first, it->second, &read)
                    : DBMessage::table().getMessagesBySequenceRange(key, it->first, it->second, &read);
            if (!read) {
                m_readFailed = true;
                return;
            }
            // A conversation may hold a number twice: any of its rows counts.
            Sequences &sequences = m_sequences[it.key()];
            for (const DBMessageSave &row : rows) {
                bool ok = false;
                const qint64 seq = row.sequenceId.toLongLong(&ok);
                if (!ok)
                    continue;
                sequences.stored.insert(seq);
                if (kSkippedReadedValues.contains(row.readed))
                    sequences.skipped.insert(seq);
            }
        }
    }

    // The store could not tell what it holds: nothing may be judged by it.
    bool readFailed() const { return m_readFailed; }
    // A row of the message's conversation holds its number.
    bool isStored(const MessageData &message) const
    {
        return m_sequences.value(conversationOf(message)).stored.contains(message.sequenceId.toLongLong());
    }
    // Such a row is read or deleted: the page leaves the item out.
    bool isSkipped(const MessageData &message) const
    {
        return m_sequences.value(conversationOf(message)).skipped.contains(message.sequenceId.toLongLong());
    }

private:
    struct Sequences
    {
        QSet<qint64> stored;
        QSet<qint64> skipped;
    };
    QHash<QString, Sequences> m_sequences;
    bool m_readFailed = false;
};

} // namespace

MessageData ChatDataMgr::malformedServerMessage(const ServerMessageData &item)
{
    MessageData message;
    message.msgId = item.mid;
    message.sessionId = item.sid;
    message.sequenceId = QString::number(item.seq);
    message.summary = ClientTexts::malformedSummary();
    return message;
}

void ChatDataMgr::onReceivedServerMessage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                          const QList<ServerMessageData> *page)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onReceivedServerMessage().请求漫游消息返回,strSessionId=" << strSessionId
              << "\n";
    const QList<ServerMessageData> items = page ? *page : QList<ServerMessageData>();
    if (strFromClass == kUnreadRequester) {
        slot_getServerMessageFinished(bSucced, strSessionId, strFromClass, items);
        return;
    }
    // A page of an account signed out since stays out of the one signed in now.
    if (ParlixMessageProcess::postedForSignedOutAccount()) {
        LOG_WARN << "ChatDataMgr::onReceivedServerMessage(),WARN,account changed,messages dropped=" << items.size()
                 << ",strSessionId=" << strSessionId << "\n";
        return;
    }
    if (strFromClass == kServiceStatusRequester) {
        updateServiceStatuses(strSessionId, items);
        LOG_DEBUG << "exit fun ChatDataMgr::onReceivedServerMessage(),更新催办消息状态." << "\n";
        return;
    }
    storeHistoryPage(bSucced, strSessionId, strFromClass, items);
    LOG_INFO << "eixt fun ChatDataMgr::onReceivedServerMessage()." << "\n";
}

void ChatDataMgr::updateServiceStatuses(const QString &strSessionId, const QList<ServerMessageData> &page)
{
    for (const ServerMessageData &item : page) {
        if (item.tp != kServiceTypeText || item.serviceBusiness.srvType != kStatusBusiness)
            continue;
        const QString seq = QString::number(item.seq);
        const QString status = QString::number(item.serviceBusiness.status);
        updateServiceMsgStatus(strSessionId, seq, status);
        postServiceMsgStatusEvent(status, {{strSessionId, seq}});
    }
}

void ChatDataMgr::storeHistoryPage(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                   const QList<ServerMessageData> &page)
{
    // rows: what the requester gets; the batches: those of them not stored yet.
    QList<DBMessageSave> rows;
    QList<DBMessageSave> localBatch;
    QList<DBMessageSave> agentBatch;
    QList<SeqRange> deleted;

    QList<MessageData> messages;
    QList<bool> malformed;
    if (bSucced) {
        for (const ServerMessageData &item : page) {
            // One unreadable item must not take the others with it.
            try {
                MessageData message = serverMessageToMessageData(item);
                // The conversion leaves the format-error summary on a service
                // body that did not read; the rendering keeps it.
                malformed << (message.summary == ClientTexts::malformedSummary());
                messages << message;
            } catch (...) {
                LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,消息格式有误,seq=" << item.seq << "\n";
                rows << messageDataToMessageSave(malformedServerMessage(item));
            }
        }
    }

    const StoredSequences stored(messages);
    if (stored.readFailed()) {
        // Read, deleted and stored rows cannot be told from new ones: the page
        // is answered as failed and nothing of it is written.
        LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,读取本地消息失败,页面未处理.strSessionId="
                  << strSessionId << ",size=" << page.size() << "\n";
        sendHistoryPageResult(false, strSessionId, strFromClass, {});
        return;
    }
    QSet<QString> batched;
    for (int i = 0; i < messages.size(); ++i) {
        MessageData message = messages.at(i);
        if (message.body.size() > kMaxBodyLength) {
            LOG_DEBUG << "ChatDataMgr::notifyReceivedHistoryMsg(),漫游消息字符数过多，已忽略，msgid=" << message.msgId
                      << "\n";
            continue;
        }
        if (stored.isSkipped(message))
            continue;
        const bool storedBySeq = stored.isStored(message);
        const qint64 seq = message.sequenceId.toLongLong();
        try {
            QScopedValueRollback<bool> renderOnly(m_renderOnly, true);
            QScopedValueRollback<bool> page(m_renderingHistoryPage, true);
            if (isSeqRecalled(strSessionId, seq))
                getRecallNoticeText(message);
            else
                MessageDataProcess(message);
        } catch (const std::exception &error) {
            malformed[i] = true;
            LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,消息格式有误,msgid=" << message.msgId
                      << ",error=" << error.what() << "\n";
        } catch (...) {
            malformed[i] = true;
            LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,消息格式有误,msgid=" << message.msgId << "\n";
        }
        if (malformed.at(i))
            message.summary = ClientTexts::malformedSummary();

        const bool own = isOwn(message);
        if (!handleHistoryType(message, strSessionId, storedBySeq)) {
            deleted << SeqRange(seq);
            continue;
        }

        DBMessageSave row = messageDataToMessageSave(message);
        if (!own && isSeqLocalRead(strSessionId, seq))
            row.readed = MessageTable::kReadedRead;
        if (message.type == DisplayType::kRecallNotice && !message.isAgentSession)
            row.msgStatus = kStatusRecall;
        rows << row;

        // Stored already: unread under its number, under its message id (also
        // handed to the save worker and not committed yet), or earlier in this page.
        const QString conversation = conversationOf(message);
        const QString bySeq = conversation + QLatin1Char('#') + message.sequenceId;
        const QString byId = conversation + QLatin1Char('@') + message.msgId;
        const QString key = storeKeyOf(message);
        const QString flag = rowFlagOf(message);
        const bool storedById = message.isAgentSession ? DBAgentMessage::getReadedMessageTime(key, message.msgId, flag)
                                                       : DBMessage::getReadedMessageTime(key, message.msgId, flag);
        if (storedBySeq || storedById || batched.contains(bySeq)
            || (!message.msgId.isEmpty() && batched.contains(byId)))
            continue;
        batched << bySeq << byId;
        if (message.type == DisplayType::kVideo) {
            if (message.isAgentSession)
                DBAgentMessage::saveVideoInfo(message.msgId, message.mediaId, message.picId, message.mediaName,
                                              message.picName);
            else
                DBMessage::saveVideoInfo(message.msgId, message.mediaId, message.picId, message.mediaName,
                                         message.picName);
        }
        (message.isAgentSession ? agentBatch : localBatch) << row;
    }
    if (!deleted.isEmpty())
        addLocalDeleteRegions(strSessionId, deleted);

    // The requester has the rows before they are written.
    const QString myJid = CommonFun::getMyJid();
    sendHistoryPageResult(bSucced, strSessionId, strFromClass, rows);
    if (!localBatch.isEmpty() && !DBMessage::saveMessage(myJid, localBatch))
        LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,page not stored,size=" << localBatch.size() << "\n";
    if (!agentBatch.isEmpty() && !DBAgentMessage::saveMessage(myJid, agentBatch))
        LOG_ERROR << "ChatDataMgr::onReceivedServerMessage(),ERROR,page not stored,size=" << agentBatch.size() << "\n";
}

void ChatDataMgr::sendHistoryPageResult(bool bSucced, const QString &strSessionId, const QString &strFromClass,
                                        const QList<DBMessageSave> &rows)
{
    if (CommonFun::isAgentSession(strSessionId))
        sendServerMessageResultEventTo8F0D(bSucced, strSessionId, strFromClass, rows);
    else
        sendServerMessageResultEventToFE98(bSucced, strSessionId, strFromClass, rows);
}

bool ChatDataMgr::handleHistoryType(MessageData &message, const QString &strSessionId, bool stored)
{
    const bool own = isOwn(message);
    bool keep = true;
    switch (message.type) {
    case DisplayType::kText:
        if (message.imageMap.isEmpty())
            break;
        if (message.isAgentSession)
            postServerMessagesEventTo8F0D(strSessionId, message.sequenceId, message.imageMap);
        else
            postServerMessagesEvent(strSessionId, message.sequenceId, message.imageMap);
        break;
    case DisplayType::kVoice:
    case DisplayType::kVideo:
        CMediaMsgMgr::instance()->downloadMessageMedia(message);
        break;
    case DisplayType::kOfflineFileReceived:
        // A notice stored under its number has had its status saved with it.
        if (own || (!stored && DBMessage::isFileReceiveStatusExist(message.fileId, message.receiveStatus)))
            keep = false;
        else if (stored)
            break;
        else if (message.isAgentSession)
            DBAgentMessage::saveFileReceiveStatus(message.fileId, message.receiveStatus);
        else
            DBMessage::saveFileReceiveStatus(message.fileId, message.receiveStatus);
        break;
    case DisplayType::kCustomerServiceNotice:
        keep = !(own && message.csNotice.noticeType == CustomerServiceNotice::kSessionTimeout);
        break;
    default:
        keep = !kLocallyDeletedTypes.contains(message.type);
        break;
    }
    return keep;
}
