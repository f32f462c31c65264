// ChatDataMgr: the unread messages of sessions, fetched from the server page
// by page with a few requests in flight, each page through the message intake.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixMessageProcess.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "common/MessageConversion.h"
#include "core/ClientTexts.h"
#include "core/MessageSessionData.h"
#include "core/MessageVocabulary.h"

#include <QScopedValueRollback>

#include <exception>

namespace {

const QString kUnreadRequester = QStringLiteral("ChatDataMgr");

// Room message setting under which a new message plays the sound.
constexpr int kRoomSoundOn = 1;

} // namespace

bool ChatDataMgr::getUnreadMessage(const QString &sessionId)
{
    dropRequestsOfSignedOutAccount();
    const MessageSessionData session = SessionManager::instance()->getSession(sessionId);
    if (session.archSeq == session.maxSeq) {
        LOG_DEBUG << "ChatDataMgr::getUnreadMessage(),archSeq=maxSeq,所有消息已归档，不需要请求,sessionId=" << sessionId
                  << "\n";
        return false;
    }
    const SeqRange unread = unreadSeqRegion(session);
    if (unread.isInvalid()) {
        LOG_INFO << "ChatDataMgr::getUnreadMessage(),没有未读消息,sessinId=" << sessionId << "\n";
        return false;
    }
    LOG_INFO << "ChatDataMgr::getUnreadMessage(),获取未读消息sessinId=" << sessionId << ",region=" << unread.toString()
             << "\n";
    const ServerMessageRequest request{sessionId, {unread}, kUnreadRequester};
    if (pendingRequestCount < kMaxUnreadRequests) {
        ++pendingRequestCount;
        startUnreadRequest(request);
    } else {
        pendingRequests.append(request);
    }
    return true;
}

void ChatDataMgr::requestServerMessage(const QString &sessionId, const QList<SeqRange> &regions,
                                       const QString &fromClass)
{
    postServerMessageRequestEvent(sessionId, regions, fromClass);
}

void ChatDataMgr::startUnreadRequest(const ServerMessageRequest &request)
{
    m_requestsInFlight.append({request.strSessionId, m_connectionCount});
    m_requestAccounts.insert(request.strSessionId, signedInAccount());
    requestServerMessage(request.strSessionId, request.regions, request.strFromClass);
}

void ChatDataMgr::dropRequestsOfSignedOutAccount()
{
    const quint64 account = signedInAccount();
    if (m_requestEpoch == account)
        return;
    m_requestEpoch = account;
    if (pendingRequests.isEmpty() && m_requestsInFlight.isEmpty() && pendingRequestCount == 0)
        return;
    // Their pages, should they still come, are dropped as the old account's.
    LOG_WARN << "ChatDataMgr::getUnreadMessage(),WARN,account changed,requests dropped=" << pendingRequests.size()
             << ",slots freed=" << pendingRequestCount << "\n";
    pendingRequests.clear();
    m_requestsInFlight.clear();
    pendingRequestCount = 0;
}

bool ChatDataMgr::finishUnreadRequest(const QString &sessionId)
{
    dropRequestsOfSignedOutAccount();
    const int index = m_requestsInFlight.indexOf({sessionId, m_connectionCount});
    if (index < 0) {
        LOG_DEBUG << "ChatDataMgr::finishUnreadRequest(),no request of this connection,strSessionId=" << sessionId
                  << "\n";
        return false;
    }
    m_requestsInFlight.removeAt(index);
    if (pendingRequestCount > 0)
        --pendingRequestCount;
    if (!pendingRequests.isEmpty()) {
        ++pendingRequestCount;
        startUnreadRequest(pendingRequests.takeFirst());
        LOG_DEBUG << "ChatDataMgr::slot_getServerMessageFinished(),请求结束，缓存不为空，继续发起下一个请求." << "\n";
    }
    return true;
}

void ChatDataMgr::slot_getServerMessageFinished(bool bSucced, QString strSessionId, QString strFromClass,
                                                QList<ServerMessageData> msgDataList)
{
    Q_UNUSED(strFromClass);
    LOG_DEBUG << "entry fun ChatDataMgr::slot_getServerMessageFinished(), strSessionId=" << strSessionId
              << ",msgSize=" << msgDataList.size() << "\n";
    if (!m_bLastSessionReceived) {
        LOG_WARN << "exit fun ChatDataMgr::slot_getServerMessageFinished(),WARN,m_bLastSessionReceived=false,"
                    "尚未请求到最近会话."
                 << "\n";
        // A page asked for on this connection still gives its slot back.
        finishUnreadRequest(strSessionId);
        return;
    }
    // Posted, or asked for, under an account signed out since: the server
    // keeps the page unread for it. Its slot was freed when the account
    // changed, so the requests of the one signed in now go out at once.
    dropRequestsOfSignedOutAccount();
    const auto asked = m_requestAccounts.constFind(strSessionId);
    if (ParlixMessageProcess::postedForSignedOutAccount()
        || (asked != m_requestAccounts.constEnd() && asked.value() != signedInAccount())) {
        LOG_WARN << "ChatDataMgr::slot_getServerMessageFinished(),WARN,account changed,messages dropped="
                 << msgDataList.size() << ",strSessionId=" << strSessionId << "\n";
        return;
    }
    if (!bSucced) {
        LOG_ERROR << "ChatDataMgr::slot_getServerMessageFinished(),ERROR,拉取未读消息出错." << "\n";
        finishUnreadRequest(strSessionId);
        LOG_DEBUG << "exit fun ChatDataMgr::slot_getServerMessageFinished()." << "\n";
        return;
    }

    QList<MessageData> page;
    qint64 count = 0;
    for (const ServerMessageData &item : qAsConst(msgDataList)) {
        // One unreadable item is left out; the rest of the page goes on.
        try {
            MessageData message = serverMessageToMessageData(item);
            message.noAutoReply = true;
            if (isSeqRecalled(strSessionId, message.sequenceId.toLongLong()))
                makeRecallNotice(message);
            if (message.chatKind != ChatKind::kRoomNotice)
                ++count;
            page.append(message);
        } catch (const std::exception &error) {
            LOG_ERROR << "ChatDataMgr::slot_getServerMessageFinished(),ERROR,消息格式有误,seq=" << item.seq
                      << ",error=" << error.what() << "\n";
        } catch (...) {
            LOG_ERROR << "ChatDataMgr::slot_getServerMessageFinished(),ERROR,消息格式有误,seq=" << item.seq << "\n";
        }
    }

    if (page.isEmpty()) {
        if (CommonFun::isRoomId(strSessionId))
            sendMucNoticeEvent(CommonFun::getPeerJid(strSessionId));
        finishUnreadRequest(strSessionId);
        LOG_DEBUG << "exit fun ChatDataMgr::slot_getServerMessageFinished()." << "\n";
        return;
    }

    MessageData last = page.last();
    LOG_INFO << "ChatDataMgr::slot_getServerMessageFinished(),lastMsgSeq=" << last.sequenceId << "\n";
    try {
        if (last.type != DisplayType::kRecallNotice)
            renderFetchedMessage(last);
        if (last.isAgentSession)
            sendRoamingMessageEventTo8F0D(last.peerJid, last);
        else if (!last.summary.isEmpty() || last.type == DisplayType::kServiceMessage)
            sendRoamingMessageEventToFE98(last.peerJid, last, count);
    } catch (...) {
        LOG_ERROR << "ChatDataMgr::slot_getServerMessageFinished(),ERROR,消息格式有误,msgid=" << last.msgId << "\n";
    }
    // The burn notice, the sound and the next request follow the page's
    // hand-overs, also when the page waited behind other batches; nothing of
    // them once another account is signed in.
    const QString conversation = CommonFun::getMyJid() + last.peerJid;
    const quint64 account = signedInAccount();
    queuePage(page, [this, strSessionId, last, conversation, account] {
        m_handOvers.after(conversation, [this, strSessionId, last, account] {
            if (signedInAccount() != account) {
                LOG_WARN << "ChatDataMgr::slot_getServerMessageFinished(),WARN,account changed,end of page "
                            "dropped,strSessionId="
                         << strSessionId << "\n";
                return;
            }
            if (last.burnAfterRead)
                postServerMessageFailedEvent(true, last.peerJid);
            playSoundOnceAfterSync(last.peerJid);
            finishUnreadRequest(strSessionId);
        });
    });
    LOG_DEBUG << "exit fun ChatDataMgr::slot_getServerMessageFinished()." << "\n";
}

void ChatDataMgr::playSoundOnceAfterSync(const QString &peerJid)
{
    if (!m_bPlayNewMessageSound)
        return;
    if (CommonFun::isRoomJid(peerJid)) {
        MUParlix *rooms = MUParlix::instance();
        if (!rooms->isExistedRoom(peerJid)) {
            sendMucNoticeEvent(peerJid);
            return;
        }
        if (rooms->getRoomMsgSetting(peerJid) != kRoomSoundOn)
            return;
    }
    m_bPlayNewMessageSound = false;
    playNewMessageSound();
}

void ChatDataMgr::renderFetchedMessage(MessageData &message)
{
    // Rendered for display: the kind renderers store nothing meanwhile.
    QScopedValueRollback<bool> renderOnly(m_renderOnly, true);
    // The conversion leaves the format-error summary on a body that did not
    // read; the renderers would replace it with the envelope's empty texts.
    const bool unreadable = message.summary == ClientTexts::malformedSummary();
    MessageDataProcess(message);
    if (unreadable)
        message.summary = ClientTexts::malformedSummary();
}

void ChatDataMgr::makeRecallNotice(MessageData &message)
{
    getRecallNoticeText(message);
}
