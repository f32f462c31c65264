// ChatDataMgr: session events: unread sessions pushed by the server, the
// server's state of one session, relayed session notices and stored records
// rendered for the chat window.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "bridge/ParlixQueries.h"
#include "chat/SessionManager.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "common/MessageConversion.h"
#include "core/MessageSessionData.h"
#include "core/MySessionData.h"
#include "core/SessionNoticeData.h"
#include "store/DBSession.h"
#include "store/DBUnreadSession.h"

#include <exception>

// Takes a pushed list of sessions and acts on an item only when it belongs to the signed-in
// account, names a session and moves that session's maxSeq forward. The record is stored before
// the unread messages are requested.
void ChatDataMgr::onUnreadSessionsReceived(const QList<SessionNoticeData> &sessions)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onUnreadSessionsReceived()" << ",size=" << sessions.size() << "\n";
    const QString myUid = CommonFun::getMyUid();
    for (const SessionNoticeData &item : sessions) {
        if (item.accountId != myUid || item.sessionId.isEmpty())
            continue;
        MessageSessionData session = SessionManager::instance()->getSession(item.sessionId);
        // A repeated or late notice changes nothing: with 120 stored, 118 and 120 are skipped and
        // 121 goes on.
        if (session.maxSeq >= item.maxSeq)
            continue;
        // An empty id in the record marks a session not stored yet; this must be read before the
        // id is filled in below, as storeSessionRecord needs the answer.
        const bool isNew = session.sessionId.isEmpty();
        if (isNew)
            session.sessionId = item.sessionId;
        session.maxSeq = item.maxSeq;
        const QList<SeqRange> read{SeqRange(item.readSeq)};
        session.localRead = session.localRead.isEmpty() ? read : mergeSeqRegions(session.localRead, read);
        storeSessionRecord(item.sessionId, session, isNew);
        // Computed from the session as just updated. The message request below goes out whether or
        // not an unread range remains.
        if (!unreadSeqRegion(session).isInvalid())
            DBUnreadSession::saveUnreadSession(item.sessionId);
        getUnreadMessage(item.sessionId);
    }
}

// Applies the server's state of one session to the stored record. Unlike the pushed list there is
// no maxSeq comparison, so a lower value also overwrites the stored one.
void ChatDataMgr::onSessionInfoReceived(const MySessionData *received)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onSessionInfoReceived()" << ",session=" << (received != nullptr) << "\n";
    if (!received || received->sessionId.isEmpty())
        return;
    // This refers into received, but the callback below captures the id by copy, so it can run
    // after received is gone.
    const QString &sessionId = received->sessionId;
    MessageSessionData session = SessionManager::instance()->getSession(sessionId);
    const bool isNew = session.sessionId.isEmpty();
    if (isNew)
        session.sessionId = sessionId;
    const QList<SeqRange> serverDelete = readRegions(received->deleteRegion);
    const QList<SeqRange> serverRead = readRegions(received->readRegion);
    // Both delete lists are replaced by the server's, whereas localRead is merged with it to keep
    // what was already marked read here.
    session.localDelete = serverDelete;
    session.serverDelete = serverDelete;
    session.localRead = mergeSeqRegions(session.localRead, serverRead);
    session.serverRead = serverRead;
    session.archSeq = received->archSeq;
    session.startSeq = received->startSeq;
    session.endSeq = received->endSeq;
    session.maxSeq = received->maxSeq;
    session.recall = readRegions(received->recallRegion);
    session.noticeid = received->noticeId;
    session.noticestatus = received->noticeStatus;
    storeSessionRecord(sessionId, session, isNew);
    // The chat window reloads the session once its waiting messages are in.
    afterPeerHandOvers(CommonFun::getPeerJid(sessionId), [sessionId] {
        // Asked inside the callback, so the answer reflects the moment the hand-overs are through.
        if (querySessionStateEvent(sessionId))
            postSessionStateChangedEvent(sessionId);
    });
}

void ChatDataMgr::forwardSessionNotice(const QString &text, qint64 number, int value)
{
    LOG_DEBUG << "entry fun ChatDataMgr::forwardSessionNotice()" << ",text=" << text << ",number=" << number
              << ",value=" << value << "\n";
    postSessionSequenceEvent(text, number, value);
}

// Converts and renders the records in the order given and sends them as one event. A null list
// still sends the event, with no messages.
void ChatDataMgr::onMessageRecordsReceived(const QString &first, const QString &second,
                                           const QList<ServerMessageData> *items)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageRecordsReceived()" << ",first=" << first << ",second=" << second
              << ",size=" << (items ? items->size() : 0) << "\n";
    QList<MessageData> messages;
    if (items) {
        for (const ServerMessageData &item : *items) {
            MessageData message;
            // One unreadable record must not take the others with it.
            try {
                message = serverMessageToMessageData(item);
                renderFetchedMessage(message);
            } catch (const std::exception &error) {
                // Replaces the whole message, including anything half rendered before the throw,
                // so three records with a bad second one still give three entries.
                message = malformedServerMessage(item);
                LOG_ERROR << "ChatDataMgr::onMessageRecordsReceived(),ERROR,消息格式有误,seq=" << item.seq
                          << ",error=" << error.what() << "\n";
            } catch (...) {
                // Something not derived from std::exception offers no text to log, so only the seq
                // is written.
                message = malformedServerMessage(item);
                LOG_ERROR << "ChatDataMgr::onMessageRecordsReceived(),ERROR,消息格式有误,seq=" << item.seq << "\n";
            }
            messages.append(message);
        }
    }
    sendSessionMessagesEvent(first, second, messages);
}
