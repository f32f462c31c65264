// ChatDataMgr: intake of pushed and fetched messages, routing, storage once,
// hand-over to the receiving plug-ins, and the session housekeeping of
// ignored messages.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixMessageProcess.h"
#include "bridge/ParlixQueries.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "common/MessageConversion.h"
#include "core/ClientTexts.h"
#include "core/MessageData.h"
#include "core/MessageSessionData.h"
#include "core/MessageVocabulary.h"
#include "store/DBAgentMessage.h"
#include "store/DBManager.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/MessageTable.h"
#include "store/ThreadManager.h"
#include "transfer/CMediaMsgMgr.h"

#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QSet>
#include <QSound>
#include <QTimer>

#include <exception>

namespace {

// Kinds answered automatically (unless of display type 53), and the media
// kinds whose file is downloaded first (video, voice).
const QSet<int> kAutoReplyBodyKinds = {BodyKind::kText,    BodyKind::kRichText, BodyKind::kPicture,
                                        BodyKind::kTextImage, BodyKind::kLocation, BodyKind::kPersonCard};
const QSet<int> kMediaBodyKinds = {BodyKind::kVideo, BodyKind::kVoice};

const QString kReceiptRead = QStringLiteral("read");
const QString kStatusRecall = QStringLiteral("recall");
const QString kFoldedAlertKey = QStringLiteral("/InFoldServer/alert");
const QString kNewMessageSound = QStringLiteral("Resources/Audio/msg.wav");
const QString kSoundsClosed = QStringLiteral("1");

QString rowFlagOf(const MessageData &message)
{
    return (message.chatKind == ChatKind::kRoom || message.chatKind == ChatKind::kRoomNotice) ? RowFlag::kRoom
                                                                                            : RowFlag::kPeer;
}

bool isOwn(const MessageData &message)
{
    return message.fromJid == CommonFun::getMyJid();
}

// The conversation's store key and the stored row of a message, shared by
// both stores: nothing is written when the conversation holds the message id
// (stored, or with the message-save worker and not yet committed), nor, for
// an item of a fetched page, a row under its sequence number.
// The row goes to the worker when one is given and can take it (a fetched
// page's rows too: they are committed before any later operation of the
// event thread reads or writes the table), else it is written at once. The
// worker tests the table for a copy itself right before its insert, so for
// its rows only what it holds is tested here (a read of the event thread
// would wait for each of its commits); a video is tested whole, since its
// side table is written here. whenStored runs once the row is newly stored.
template <typename Store>
void storeOnce(const MessageData &message, const QString &flag, bool markRecall, bool pageItem,
               IntakeHandOvers *worker, const std::function<void()> &whenStored)
{
    const QString myJid = CommonFun::getMyJid();
    const QString key = myJid + message.peerJid;
    const bool withWorker = worker && worker->available();
    const bool testTable = !withWorker || message.type == DisplayType::kVideo;
    if (testTable ? Store::getReadedMessageTime(key, message.msgId, flag)
                  : IntakeHandOvers::holds(key, message.msgId, flag))
        return;
    if (pageItem && testTable && !message.sequenceId.isEmpty()
        && Store::getMessageReaded(key, message.sequenceId) != MessageTable::NotStored)
        return;
    DBMessageSave row = messageDataToMessageSave(message);
    if (message.type == DisplayType::kVideo)
        Store::saveVideoInfo(message.msgId, message.mediaId, message.picId, message.mediaName, message.picName);
    if (markRecall && message.type == DisplayType::kRecallNotice)
        row.msgStatus = kStatusRecall;
    const ThreadManager::DuplicateTest test =
        pageItem ? ThreadManager::DuplicateTest::ByMessageIdOrSequence : ThreadManager::DuplicateTest::ByMessageId;
    if (withWorker && worker->storeLater(myJid, row, test, whenStored))
        return;
    if (Store::saveMessage(myJid, row) && whenStored)
        whenStored();
}

} // namespace

void ChatDataMgr::receiveMessage(const QList<MessageData> &messages)
{
    queueMessages(messages, {});
}

void ChatDataMgr::queuePage(const QList<MessageData> &messages, std::function<void()> afterHandled)
{
    LOG_DEBUG << "entry fun ChatDataMgr::receiveMessage()" << ",size=" << messages.size() << ",page" << "\n";
    PendingBatch batch;
    batch.messages = messages;
    batch.afterHandled = std::move(afterHandled);
    batch.storeAsPage = true;
    enqueueBatch(std::move(batch));
}

void ChatDataMgr::queueMessages(const QList<MessageData> &messages, std::function<void()> afterHandled)
{
    LOG_DEBUG << "entry fun ChatDataMgr::receiveMessage()" << ",size=" << messages.size() << "\n";
    PendingBatch batch;
    batch.messages = messages;
    batch.afterHandled = std::move(afterHandled);
    enqueueBatch(std::move(batch));
}

void ChatDataMgr::enqueueBatch(PendingBatch batch)
{
    batch.epoch = ParlixMessageProcess::postedEpoch();
    batch.account = CommonFun::getMyJid();
    if (batch.epoch != signedInAccount()) {
        // Posted for an account signed out since: the server keeps it unread
        // for that account; nothing of it touches the one signed in now.
        LOG_WARN << "ChatDataMgr::receiveMessage(),WARN,posted before an account switch,messages dropped="
                 << batch.messages.size() << ",msgid="
                 << (batch.messages.isEmpty() ? QString() : batch.messages.first().msgId) << "\n";
        if (batch.afterHandled)
            batch.afterHandled();
        return;
    }
    // What else of the batch's conversations arrives from now on waits
    // behind its hand-overs.
    QStringList conversations;
    for (const MessageData &message : qAsConst(batch.messages))
        conversations << batch.account + message.peerJid;
    batch.place = m_handOvers.openBatch(conversations);
    m_intakeQueue.append(std::move(batch));
    drainIntake();
}

quint64 ChatDataMgr::signedInAccount()
{
    return DBManager::localDatabaseEpoch();
}

void ChatDataMgr::drainIntake()
{
    // The event loop runs between the messages of the call that drains the
    // queue; a batch that comes in meanwhile waits for its turn there.
    if (m_intakeDraining)
        return;
    m_intakeDraining = true;
    // The rows of the drain go to the save worker together at its end, or
    // in groups while it lasts; anything that reads or writes the table
    // meanwhile waits for them.
    IntakeHandOvers::beginBurst(false);
    int handled = 0;
    while (!m_intakeQueue.isEmpty()) {
        const PendingBatch batch = m_intakeQueue.takeFirst();
        // The rows of a fetched page go to the worker together at its end.
        m_handlingPage = batch.storeAsPage;
        if (batch.storeAsPage)
            IntakeHandOvers::beginBurst(true);
        m_handOvers.enterBatch(batch.place);
        handleBatch(batch, handled);
        if (batch.storeAsPage)
            IntakeHandOvers::endBurst(true);
        m_handlingPage = false;
        // The batch's own continuation keeps its place in front of what
        // arrived behind the batch.
        if (batch.afterHandled) {
            try {
                batch.afterHandled();
            } catch (...) {
                LOG_ERROR << "ChatDataMgr::receiveMessage(),ERROR,batch continuation failed" << "\n";
            }
        }
        m_handOvers.enterBatch(0);
        m_handOvers.closeBatch(batch.place);
    }
    IntakeHandOvers::endBurst(false);
    m_intakeDraining = false;
}

void ChatDataMgr::handleBatch(const PendingBatch &batch, int &handled)
{
    const int count = batch.messages.size();
    // Another account signed in since the batch arrived: the server keeps
    // the rest unread for the account it came for.
    const auto accountChanged = [&batch, count](int index) {
        if (signedInAccount() == batch.epoch)
            return false;
        LOG_WARN << "ChatDataMgr::receiveMessage(),WARN,account changed,messages dropped=" << count - index
                 << ",account=" << batch.account << "\n";
        return true;
    };
    for (int index = 0; index < count; ++index) {
        if (accountChanged(index) || !queryFlag4161Event())
            return;
        if (handled++ % kEventLoopStride == 0) {
            // What runs meanwhile is no item of the page.
            QScopedValueRollback<bool> notThePage(m_handlingPage, false);
            m_handOvers.enterBatch(0);
            QCoreApplication::processEvents();
            m_handOvers.enterBatch(batch.place);
            if (accountChanged(index))
                return;
        }
        MessageData message = batch.messages.at(index);
        try {
            if (message.chatKind == ChatKind::kSingle && message.isServiceBusinessMessage()
                && !queryJidFlag4337Event(message.fromJid))
                sendIncomingMessageJidEvent(CommonFun::getUserIdFromJid(message.fromJid));
            if (message.body.size() > kMaxBodyLength) {
                LOG_DEBUG << "ChatDataMgr::receiveMessage(),推送消息字符数过多，已忽略并回执，msgid=" << message.msgId
                          << "\n";
                discardMessage(message);
                continue;
            }
            handleOutMessage(message);
        } catch (const std::exception &error) {
            LOG_ERROR << "ChatDataMgr::receiveMessage(),ERROR,message not handled,msgid=" << message.msgId
                      << ",error=" << error.what() << "\n";
        } catch (...) {
            LOG_ERROR << "ChatDataMgr::receiveMessage(),ERROR,message not handled,msgid=" << message.msgId << "\n";
        }
    }
}

void ChatDataMgr::handleOutMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleOutMessage()" << ",msgId=" << message.msgId
              << ",type=" << message.type << ",bodyKind=" << message.bodyKind << "\n";
    if (message.chatKind == ChatKind::kRoomNotice && message.type == DisplayType::kRoomNotice) {
        MucExtensionMsgHandle(message);
        return;
    }
    if (message.type == DisplayType::kServiceMessage) {
        handleServiceMessage(message);
        return;
    }
    if (message.type == DisplayType::kServiceLinkCard) {
        handleServiceLinkMessage(message);
        return;
    }
    if (message.isAutoReply) {
        handleStyledTextMessage(message);
        deliverJsonMessage(message);
        saveReceivedMessage(message);
        notifyMsgReceived(message);
        return;
    }
    if (message.type == DisplayType::kRecallNotice) {
        saveReceivedMessage(message);
        notifyMsgReceived(message);
        return;
    }
    if (message.type == DisplayType::kCustomerServiceNotice) {
        handleCustomerServiceNotice(message);
        deliverJsonMessage(message);
        if (message.csNotice.noticeType == CustomerServiceNotice::kSessionTimeout && isOwn(message)) {
            LOG_DEBUG << "ChatDataMgr::handleOutMessage(),客服收到的超时提示，屏蔽." << "\n";
            return;
        }
        saveReceivedMessage(message);
        notifyMsgReceived(message);
        return;
    }
    if (message.bodyKind == BodyKind::kXml) {
        handleMessage(message);
        return;
    }
    handleJsonBodyMessage(message);
}

void ChatDataMgr::handleJsonBodyMessage(MessageData &message)
{
    try {
        handleJsonMessage(message);
    } catch (...) {
        if (message.summary.isEmpty())
            message.summary = ClientTexts::malformedSummary();
        // The body itself stays out of the log.
        LOG_ERROR << "ChatDataMgr::handleOutMessage(),ERROR,消息格式有误,content=" << "<" << message.body.size()
                  << " characters>" << ",msgid=" << message.msgId << "\n";
    }
    const int bodyKind = message.bodyKind;
    if (bodyKind != BodyKind::kOfflineFileReceived) {
        if (message.type != DisplayType::kForB488)
            saveReceivedMessage(message);
        notifyMsgReceived(message);
    }
    // The automatic reply follows the message's hand-over, also one held
    // back for its row's commit.
    if (kAutoReplyBodyKinds.contains(bodyKind)) {
        if (message.type != DisplayType::kForB488)
            autoReplyAfterHandOver(message);
    } else if (kMediaBodyKinds.contains(bodyKind)) {
        CMediaMsgMgr::instance()->downloadMessageMedia(message);
        autoReplyAfterHandOver(message);
    } else if (bodyKind == BodyKind::kOfflineFileReceived) {
        handleOfflineFileReceived(message);
    }
}

void ChatDataMgr::handleOfflineFileReceived(MessageData &message)
{
    if (isOwn(message))
        return;
    const QString &fileId = message.fileId;
    const QString &status = message.receiveStatus;
    const bool known = message.isAgentSession ? (DBAgentMessage::isFileReceiveStatusExist(fileId, status)
                                                 || DBMessage::isFileReceiveStatusExist(fileId, status))
                                              : DBMessage::isFileReceiveStatusExist(fileId, status);
    if (known) {
        discardMessage(message);
        return;
    }
    if (message.isAgentSession)
        DBAgentMessage::saveFileReceiveStatus(fileId, status);
    else
        DBMessage::saveFileReceiveStatus(fileId, status);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::discardMessage(MessageData &message)
{
    if (isOwn(message))
        return;
    const MessageReceiptData receipt = makeMessageReceipt(message, kReceiptRead);
    postSendReceiptRequestEvent(receipt);
    LOG_INFO << "ChatDataMgr::discardMessage(),忽略消息,sendMessageReceipt,strSessionId=" << receipt.sessionId
             << ",seqRegion=" << receipt.seqRegion << "\n";
    addLocalReadRegions(CommonFun::getSessionId(message.peerJid), parseSeqRegions(message.sequenceId));
}

void ChatDataMgr::saveReceivedMessage(const MessageData &message)
{
    if (message.isAgentSession) {
        saveReceivedAgentMessage(message);
        return;
    }
    std::function<void()> whenStored;
    if (message.type == DisplayType::kServiceMessage && message.serviceAlertFolded) {
        // Only a message stored now changes the setting, not a repeated one.
        whenStored = [msgId = message.msgId] {
            UserSettings *settings = CommonFun::getUserSettings();
            const QString path = settings ? settings->getUserConfigPath() : QString();
            if (path.isEmpty()) {
                LOG_ERROR << "ChatDataMgr::saveReceivedMessage(),ERROR,no user settings file for the folded "
                             "alert,msgid="
                          << msgId << "\n";
                return;
            }
            CommonFun::writeIniValue(path, kFoldedAlertKey, true);
        };
    }
    storeOnce<DBMessage>(message, rowFlagOf(message), true, m_handlingPage, &m_handOvers, whenStored);
}

void ChatDataMgr::saveReceivedAgentMessage(const MessageData &message)
{
    storeOnce<DBAgentMessage>(message, RowFlag::kPeer, false, m_handlingPage, nullptr, {});
}

void ChatDataMgr::notifyMsgReceived(const MessageData &message)
{
    // Agent rows are never with the worker: theirs wait only for the
    // conversation's earlier hand-overs.
    m_handOvers.handOver(CommonFun::getMyJid() + message.peerJid, message.msgId,
                         message.isAgentSession ? RowFlag::kPeer : rowFlagOf(message), message);
}

void ChatDataMgr::afterHandOvers(const MessageData &message, std::function<void()> action)
{
    // What follows a hand-over itself (a reply, a room's lists) does not
    // wait for a room's release: it may be what makes the room known.
    m_handOvers.after(CommonFun::getMyJid() + message.peerJid, std::move(action));
}

void ChatDataMgr::afterPeerHandOvers(const QString &peerJid, std::function<void()> action,
                                     std::function<void()> whileHeld)
{
    const QString conversation = CommonFun::getMyJid() + peerJid;
    if (!CommonFun::isRoomJid(peerJid)) {
        m_handOvers.after(conversation, std::move(action));
        return;
    }
    // Once the conversation's hand-overs have gone to the group-chat
    // manager, those of a room not known yet are held there until the room
    // is: the action follows their release too.
    m_handOvers.after(conversation, [peerJid, action = std::move(action), whileHeld = std::move(whileHeld)] {
        MUParlix *rooms = MUParlix::instance();
        if (!rooms->isHoldingMessages(peerJid)) {
            action();
            return;
        }
        if (whileHeld)
            whileHeld();
        rooms->afterHeldMessages(peerJid, [peerJid, action, epoch = signedInAccount()] {
            if (signedInAccount() != epoch) {
                LOG_WARN << "ChatDataMgr::afterPeerHandOvers(),WARN,account changed,events dropped=1,peerJid="
                         << peerJid << "\n";
                return;
            }
            action();
        });
    });
}

void ChatDataMgr::autoReplyAfterHandOver(const MessageData &message)
{
    afterHandOvers(message, [this, copy = message]() mutable { autoReplyMessage(copy); });
}

void ChatDataMgr::handOverMessage(const MessageData &message)
{
    switch (message.chatKind) {
    case ChatKind::kSingle:
        if (message.isAgentSession)
            sendMessageReceivedEventTo8F0D(message);
        else if (message.type == DisplayType::kForB488)
            sendMessageReceivedEventToB488(message);
        else
            sendMessageReceivedEventToFE98(message);
        return;
    case ChatKind::kRoomNotice:
    case ChatKind::kRoom:
        MUParlix::instance()->deliverRoomMessage(message);
        return;
    case ChatKind::kSystem:
        sendMessageReceivedEventToFE98(message);
        return;
    default:
        LOG_DEBUG << "entry ChatDataMgr::notifyMsgReceived message Type error, sessionid:" << message.sessionId
                  << "\n";
        return;
    }
}

void ChatDataMgr::addLocalReadRegions(const QString &sessionKey, const QList<SeqRange> &regions)
{
    addLocalRegions(sessionKey, regions, &MessageSessionData::localRead);
}

void ChatDataMgr::addLocalDeleteRegions(const QString &sessionKey, const QList<SeqRange> &regions)
{
    addLocalRegions(sessionKey, regions, &MessageSessionData::localDelete);
}

void ChatDataMgr::addLocalRegions(const QString &sessionKey, const QList<SeqRange> &regions,
                                  QList<SeqRange> MessageSessionData::*list)
{
    // A session row without its key would be unreachable.
    if (sessionKey.isEmpty()) {
        LOG_ERROR << "ChatDataMgr::addLocalRegions(),ERROR,empty session key,regions=" << seqRegionsToString(regions)
                  << "\n";
        return;
    }
    SessionManager *manager = SessionManager::instance();
    MessageSessionData session = manager->getSession(sessionKey);
    const bool isNew = session.sessionId.isEmpty();
    if (isNew)
        session.sessionId = sessionKey;
    const QList<SeqRange> merged = mergeSeqRegions(session.*list, regions);
    if (seqRegionListsDiffer(merged, session.*list))
        session.*list = merged;
    if (isNew)
        DBSession::saveSession(session);
    else
        DBSession::updateSession(session);
    manager->setSession(sessionKey, session);
}

void ChatDataMgr::reset()
{
    LOG_DEBUG << "entry fun ChatDataMgr::reset()" << "\n";
    autoReplyBlockList.clear();
    for (QTimer *timer : qAsConst(autoReplyTimers)) {
        timer->stop();
        delete timer;
    }
    autoReplyTimers.clear();
}

void ChatDataMgr::onConnectStatusChanged(bool bConnected)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onConnectStatusChanged(),bConnected=" << int(bConnected) << "\n";
    if (!bConnected) {
        CMediaMsgMgr::instance()->clearPendingDownloads();
        pendingRequests.clear();
        pendingRequestCount = 0;
        m_requestsInFlight.clear();
        m_requestAccounts.clear();
        ++m_connectionCount;
        m_bLastSessionReceived = false;
    }
    LOG_DEBUG << "exit fun ChatDataMgr::onConnectStatusChanged()." << "\n";
}

void ChatDataMgr::playNewMessageSound()
{
    UserSettings *settings = CommonFun::getUserSettings();
    if (settings && settings->getCloseVoice() == kSoundsClosed)
        return;
    QSound::play(kNewMessageSound);
}
