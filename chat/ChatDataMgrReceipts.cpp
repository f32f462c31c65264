// ChatDataMgr: acknowledgements of own messages, the receipts of peers and
// other own clients, read-status regions, per-message extensions and service
// message status, and the read receipts sent again for read regions.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "chat/SessionManager.h"
#include "common/CommonFun.h"
#include "core/CLogManger.h"
#include "core/DBMessageSave.h"
#include "core/MessageReceiptData.h"
#include "core/MessageSessionData.h"
#include "core/ServiceBusinessData.h"
#include "store/DBAgentMessage.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"

#include <QSet>

#include <algorithm>

namespace {

const QString kReceiptRead = QStringLiteral("read");
const QString kReceiptDelete = QStringLiteral("delete");
const QString kReceiptBurn = QStringLiteral("burn");
const QString kReceiptRecall = QStringLiteral("recall");
const QString kMobileResource = QStringLiteral("mobile");
// In the mention list of a stored row this mark counts like a mention of the user's own id.
const QString kMentionAll = QStringLiteral("_all");

// The session record of an id, and whether the table held it.
MessageSessionData fetchSession(const QString &sessionId, bool &isNew)
{
    MessageSessionData session = SessionManager::instance()->getSession(sessionId);
    // An empty id in the answer marks a session that is not known yet. The id is then filled in so
    // the record can be stored, and isNew must be passed on to storeSessionRecord unchanged.
    isNew = session.sessionId.isEmpty();
    if (isNew)
        session.sessionId = sessionId;
    return session;
}

// Merges region into list and answers the part of region that list did not cover.
QList<SeqRange> mergeNewPart(QList<SeqRange> &list, const QList<SeqRange> &region)
{
    // The difference must be taken before the merge, since afterwards list covers the whole region
    // and nothing would be new. With 1 to 5 in list and a region of 4 to 8, the answer is 6 to 8
    // and list then covers 1 to 8.
    const QList<SeqRange> newPart = subtractSeqRegions(list, region);
    list = mergeSeqRegions(region, list);
    return newPart;
}

} // namespace

QList<SeqRange> ChatDataMgr::readRegions(const QString &text)
{
    QList<SeqRange> ranges = parseSeqRegions(text);
    // Ranges that did not parse to something valid are dropped, so a text without a valid range
    // gives an empty list and thereby no new part.
    ranges.erase(std::remove_if(ranges.begin(), ranges.end(), [](const SeqRange &r) { return r.isInvalid(); }),
                 ranges.end());
    return ranges;
}

void ChatDataMgr::storeSessionRecord(const QString &sessionId, const MessageSessionData &session, bool isNew)
{
    // A record without an id is refused here, which also covers callers that did not check.
    if (sessionId.isEmpty()) {
        LOG_ERROR << "ChatDataMgr::storeSessionRecord(),ERROR,empty session id" << "\n";
        return;
    }
    // isNew decides between insert and update, so it has to come from fetchSession for the same
    // id. The session manager gets the record as well, because fetchSession and the region queries
    // at the end read from it.
    if (isNew)
        DBSession::saveSession(session);
    else
        DBSession::updateSession(session);
    SessionManager::instance()->setSession(sessionId, session);
}

void ChatDataMgr::onMessageAckReceived(const QString &peerJid, const QString &messageId, const QString &sequence,
                                       const QString &time)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageAckReceived()" << ",peerJid=" << peerJid
              << ",messageId=" << messageId << ",sequence=" << sequence << ",time=" << time << "\n";
    // Rows of a conversation are found by the user's own jid directly followed by the peer's. Row
    // and session are updated at once; only the event to the window waits for the peer's pending
    // hand-overs.
    DBMessage::updateMessageReceived(CommonFun::getMyJid() + peerJid, messageId, sequence, time);
    acknowledgeSequence(CommonFun::getSessionId(peerJid), sequence);
    afterPeerHandOvers(peerJid, [peerJid, messageId, sequence, time] {
        postMessageAckEventToFE98(peerJid, messageId, sequence, time);
    });
}

void ChatDataMgr::onAgentMessageAckReceived(const QString &sessionId, const QString &peerJid,
                                            const QString &messageId, const QString &sequence,
                                            const QString &time)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onAgentMessageAckReceived()" << ",sessionId=" << sessionId
              << ",peerJid=" << peerJid << ",messageId=" << messageId << ",sequence=" << sequence
              << ",time=" << time << "\n";
    DBAgentMessage::updateMessageReceived(CommonFun::getMyJid() + peerJid, messageId, sequence, time);
    // The session id is given by the caller here, whereas onMessageAckReceived derives it from the
    // peer's jid.
    acknowledgeSequence(sessionId, sequence);
    afterPeerHandOvers(peerJid, [peerJid, messageId, sequence, time] {
        postMessageAckEventTo8F0D(peerJid, messageId, sequence, time);
    });
}

void ChatDataMgr::acknowledgeSequence(const QString &sessionId, const QString &sequence)
{
    bool ok = false;
    const qint64 seq = sequence.toLongLong(&ok);
    // An unreadable, zero or negative number leaves the session as it is. The callers do not learn
    // of it: their row update has run already and their event still follows.
    if (!ok || seq <= 0 || sessionId.isEmpty()) {
        LOG_WARN << "ChatDataMgr::acknowledgeSequence(),WARN,no session change,sessionId=" << sessionId
                 << ",sequence=" << sequence << "\n";
        return;
    }
    bool isNew = false;
    MessageSessionData session = fetchSession(sessionId, isNew);
    // An own message counts as read by the user once it is acknowledged. If 9 is acknowledged
    // while maxSeq is 12, 9 joins localRead and maxSeq stays 12.
    session.localRead = mergeSeqRegions(session.localRead, {SeqRange(seq)});
    // An acknowledgement that arrives late must not hide newer messages.
    session.maxSeq = qMax(session.maxSeq, seq);
    storeSessionRecord(sessionId, session, isNew);
}

void ChatDataMgr::onMessageStatusReceived(const MessageReceiptData &receipt)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageStatusReceived()" << ",sessionId=" << receipt.sessionId
              << ",type=" << receipt.receiptType << ",seqRegion=" << receipt.seqRegion << "\n";
    if (CommonFun::isAgentSession(receipt.sessionId))
        onAgentMessageReceiptReceived(receipt);
    else
        onMessageReceiptReceived(receipt);
}

void ChatDataMgr::onMessageReceiptReceived(const MessageReceiptData &receipt)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageReceiptReceived()" << ",sessionId=" << receipt.sessionId << "\n";
    const QString myJid = CommonFun::getMyJid();
    // In a receipt msgId holds the id of the user who sent it, not that of a message.
    const QString reader = CommonFun::toFullJid(receipt.msgId);
    const QString peer = CommonFun::getPeerJid(receipt.sessionId);
    const QString &kind = receipt.receiptType;
    const bool fromOwnMobile = reader == myJid && receipt.fromResource == kMobileResource;
    // A deletion concerns the account that made it, so one from another user is dropped before the
    // session or any row is touched.
    if (kind == kReceiptDelete && reader != myJid)
        return;
    if (receipt.sessionId.isEmpty()) {
        LOG_WARN << "ChatDataMgr::onMessageReceiptReceived(),WARN,receipt without session" << "\n";
        return;
    }

    bool isNew = false;
    MessageSessionData session = fetchSession(receipt.sessionId, isNew);
    const QList<SeqRange> region = readRegions(receipt.seqRegion);
    // Stays empty for a kind that no branch below handles; the session is then stored unchanged
    // and nothing is forwarded.
    QList<SeqRange> newPart;
    // Burning and deleting share one region list, so a number that came in by one kind is no
    // longer new for the other.
    if (kind == kReceiptBurn || kind == kReceiptDelete) {
        newPart = mergeNewPart(session.localDelete, region);
        LOG_DEBUG << " ChatDataMgr::onMessageReceiptReceived,status=" << kind << ",seqRegion=" << receipt.seqRegion
                  << "\n";
    } else if (kind == kReceiptRead && fromOwnMobile) {
        // Read on the user's own phone means that the user has read these messages. Every other
        // read receipt goes to localReadStatus, which tracks how far messages are known to be read
        // by the receiver.
        newPart = mergeNewPart(session.localRead, region);
    } else if (kind == kReceiptRead) {
        newPart = mergeNewPart(session.localReadStatus, region);
    } else if (kind == kReceiptRecall) {
        newPart = mergeNewPart(session.recall, region);
    }
    storeSessionRecord(receipt.sessionId, session, isNew);

    const QString key = myJid + peer;
    // Rows are changed for the new part alone, so a repeated receipt touches none. The phone case
    // must be tested before the general read case, because both have the same kind. A recall
    // changes no row here.
    for (const SeqRange &range : qAsConst(newPart)) {
        if (kind == kReceiptRead && fromOwnMobile)
            DBMessage::updateMessagesReaded(key, range.start(), range.end());
        else if (kind == kReceiptBurn)
            DBMessage::updateMessagesBurned(key, range.start(), range.end());
        else if (kind == kReceiptDelete)
            DBMessage::deleteMessagesBySequenceRange(key, range.start(), range.end());
        else if (kind == kReceiptRead)
            DBMessage::updateMessagesStatus(key, range.start(), range.end(), kReceiptRead);
    }
    // Deletions end here without an event. The check for an empty new part also protects the call
    // to last() below.
    if (kind == kReceiptDelete || newPart.isEmpty())
        return;
    // What the chat window is told follows the hand-overs of the
    // conversation's messages that still wait.
    if (kind == kReceiptRead && fromOwnMobile) {
        // The window is told one number, the end of the last new range: new parts 3 to 4 and 8 to
        // 9 give "9". It is worked out now, not when the callback runs.
        afterPeerHandOvers(peer, [peer, sequence = QString::number(newPart.last().end())] {
            postMessageReceiptEvent(peer, sequence);
        });
        return;
    }
    // The forwarded copy names only what is new: for a region of 1 to 8 of which 1 to 5 was known,
    // the window gets 6 to 8.
    MessageReceiptData forwarded = receipt;
    forwarded.seqRegion = seqRegionsToString(newPart);
    // The chat window recalls what it shows; a room message held for its
    // room is not shown yet, so its stored row is recalled here.
    std::function<void()> whileHeld;
    // Stays empty for every kind but a recall. The callback captures this, so the manager must
    // still exist when it runs.
    if (kind == kReceiptRecall)
        whileHeld = [this, sessionId = receipt.sessionId, newPart] { recallLocalMessages(sessionId, newPart); };
    afterPeerHandOvers(
        peer, [forwarded] { postMessageStatusEventToFE98(forwarded); }, std::move(whileHeld));
}

void ChatDataMgr::onAgentMessageReceiptReceived(const MessageReceiptData &receipt)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onAgentMessageReceiptReceived()" << ",sessionId=" << receipt.sessionId
              << "\n";
    const QString myJid = CommonFun::getMyJid();
    const QString reader = CommonFun::toFullJid(receipt.msgId);
    const QString &kind = receipt.receiptType;
    if (kind == kReceiptDelete && reader != myJid)
        return;
    if (receipt.sessionId.isEmpty())
        return;
    bool isNew = false;
    MessageSessionData session = fetchSession(receipt.sessionId, isNew);
    // For agent sessions only a read receipt produces a new part. Any other kind stores the
    // session unchanged and ends at the check below.
    QList<SeqRange> newPart;
    if (kind == kReceiptRead)
        newPart = mergeNewPart(session.localReadStatus, readRegions(receipt.seqRegion));
    storeSessionRecord(receipt.sessionId, session, isNew);
    for (const SeqRange &range : qAsConst(newPart))
        DBAgentMessage::updateMessagesStatus(myJid + reader, range.start(), range.end(), kind);
    if (kind == kReceiptDelete || newPart.isEmpty())
        return;
    MessageReceiptData forwarded = receipt;
    forwarded.seqRegion = seqRegionsToString(newPart);
    // The wait is tied to the customer named in the session id, the peer whose messages may still
    // be pending.
    afterPeerHandOvers(CommonFun::toFullJid(CommonFun::getCustomerFromSessionId(receipt.sessionId)),
                       [forwarded] { postMessageStatusEventTo8F0D(forwarded); });
}

void ChatDataMgr::onMessageStatusRegionReceived(const QString &sessionId, const QString &text,
                                                const QString &readRegion)
{
    Q_UNUSED(text);
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageStatusRegionReceived(),strSessionId=" << sessionId
              << ",已读状态区间:" << readRegion << "\n";
    SessionManager *manager = SessionManager::instance();
    // Marked before the region is looked at, so an empty region also counts as received.
    manager->markStatusRegionReceived(sessionId);
    bool isNew = false;
    MessageSessionData session = fetchSession(sessionId, isNew);
    if (!readRegion.isEmpty() && !sessionId.isEmpty()) {
        const QList<SeqRange> newPart = mergeNewPart(session.localReadStatus, readRegions(readRegion));
        storeSessionRecord(sessionId, session, isNew);
        // A session that was unknown until now gets its record only; rows are not updated and the
        // window is not told.
        if (!isNew) {
            const QString peer = CommonFun::getPeerJid(sessionId);
            // Shaped like a read receipt sent by the peer, with the peer's user id in msgId, so
            // the window gets it through the same event as a real one.
            MessageReceiptData receipt;
            receipt.sessionId = sessionId;
            receipt.msgId = CommonFun::getUserIdFromJid(peer);
            receipt.receiptType = kReceiptRead;
            receipt.seqRegion = seqRegionsToString(newPart);
            const QString key = CommonFun::getMyJid() + peer;
            for (const SeqRange &range : newPart)
                DBMessage::updateMessagesStatus(key, range.start(), range.end(), kReceiptRead);
            if (!newPart.isEmpty())
                afterPeerHandOvers(peer, [receipt] { postMessageStatusEventToFE98(receipt); });
        }
    }
    LOG_DEBUG << "exit fun ChatDataMgr::onMessageStatusRegionReceived()." << "\n";
}

void ChatDataMgr::receiptMessage(const QString &sessionId, const QList<SeqRange> &regions)
{
    if (regions.isEmpty())
        return;
    MessageReceiptData receipt;
    receipt.sessionId = sessionId;
    const QString peer = CommonFun::getPeerJid(sessionId);
    // Only room receipts list the numbers that mention the user; for a single peer atSeqs is left
    // unset.
    if (CommonFun::isRoomJid(peer)) {
        const QString key = CommonFun::getMyJid() + peer;
        const QString myUserId = CommonFun::getMyUserId();
        // Shared by all ranges. If number 7 is stored twice and only the second row mentions the
        // user, the first row decides and 7 is not listed.
        QSet<qint64> seen;
        QSet<qint64> listed;
        QStringList mentionedSeqs;
        for (const SeqRange &range : regions) {
            // The stored rows of the range at once; the first row of each
            // number decides, as a lookup by number would.
            bool read = false;
            // The flag read tells a failed query from a range without rows; the latter is fine and
            // merely adds no mentions.
            const QVector<DBMessageSave> rows =
                DBMessage::table().getMessagesBySequenceRange(key, range.start(), range.end(), &read);
            if (!read) {
                // The mentions of the range are not known: no receipt at all.
                LOG_ERROR << "ChatDataMgr::receiptMessage(),ERROR,读取消息失败,不发送回执.strSessionid=" << sessionId
                          << "\n";
                return;
            }
            for (const DBMessageSave &row : rows) {
                bool ok = false;
                const qint64 seq = row.sequenceId.toLongLong(&ok);
                if (!ok || seen.contains(seq))
                    continue;
                seen.insert(seq);
                // While the user's own id is not known, only the mark for everyone counts as a
                // mention.
                const bool mentioned = row.atlist.contains(kMentionAll)
                    || (!myUserId.isEmpty() && row.atlist.contains(myUserId));
                if (!mentioned)
                    continue;
                if (listed.contains(seq))
                    continue;
                listed.insert(seq);
                mentionedSeqs << QString::number(seq);
            }
        }
        receipt.atSeqs = mentionedSeqs.join(QLatin1Char(','));
    }
    // The receipt covers all given regions, whether they mention the user or not; mentions only
    // add the separate list, such as "7,12".
    receipt.seqRegion = seqRegionsToString(regions);
    receipt.receiptType = kReceiptRead;
    postSendReceiptRequestEvent(receipt);
    LOG_INFO << "ChatDataMgr::receiptMessage(),补发回执,sendMessageReceipt,strSessionid=" << sessionId
             << ",seqRegion=" << receipt.seqRegion << "\n";
}

void ChatDataMgr::onMessageExtension2Changed(const QString &jid, const QString &sequence, int value)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessageExtension2Changed()" << ",jid=" << jid << ",sequence=" << sequence
              << ",value=" << value << "\n";
    // The full jid is used for the row key and for the wait, while the event passes on the jid as
    // it came in.
    DBMessage::updateMessageExtension2(CommonFun::getMyJid() + CommonFun::toFullJid(jid), sequence.toLongLong(),
                                       value);
    afterPeerHandOvers(CommonFun::toFullJid(jid),
                       [jid, sequence, value] { postMessageExtensionEvent(jid, sequence, value); });
}

void ChatDataMgr::onMessagesExtension2Changed(const QString &jid, const QMap<QString, int> &values)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onMessagesExtension2Changed()" << ",jid=" << jid
              << ",size=" << values.size() << "\n";
    if (values.isEmpty())
        return;
    const QString key = CommonFun::getMyJid() + CommonFun::toFullJid(jid);
    // Each key is a sequence number as text. The rows are written one by one, but the window gets
    // the whole map in a single event.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        DBMessage::updateMessageExtension2(key, it.key().toLongLong(), it.value());
    afterPeerHandOvers(CommonFun::toFullJid(jid), [jid, values] { postMessageExtensionMapEvent(jid, values); });
}

void ChatDataMgr::onServiceMsgStatusReceived(const QString &text, const QMap<QString, QString> &status)
{
    LOG_DEBUG << "entry fun ChatDataMgr::onServiceMsgStatusReceived()" << ",text=" << text
              << ",size=" << status.size() << "\n";
    const QString sessionId = CommonFun::getSessionId(text);
    // The map leads from sequence number to status. All rows are updated before the one event for
    // the window is queued.
    for (auto it = status.cbegin(); it != status.cend(); ++it)
        updateServiceMsgStatus(sessionId, it.key(), it.value());
    afterPeerHandOvers(CommonFun::getPeerJid(sessionId), [text, status] { postServiceMsgStatusEvent(text, status); });
}

// Also used for pages of server history, where updateServiceStatuses passes number and status as
// text.
void ChatDataMgr::updateServiceMsgStatus(const QString &sessionId, const QString &seqText, const QString &statusText)
{
    const QString key = CommonFun::getMyJid() + CommonFun::getPeerJid(sessionId);
    bool ok = false;
    const qint64 seq = seqText.toLongLong(&ok);
    if (!ok) {
        LOG_WARN << "ChatDataMgr::updateServiceMsgStatus(),WARN,unreadable sequence,seq=" << seqText << "\n";
        return;
    }
    ServiceBusinessData service;
    // The stored JSON is read first and only status is replaced, so writing back does not start
    // from an empty record.
    service.fromStatusJson(DBMessage::getMessageExtension3(key, seq));
    service.status = statusText.toInt();
    DBMessage::updateMessageExtension3(key, seq, service.toStatusJson());
}

bool ChatDataMgr::isSeqLocalRead(const QString &sessionId, qint64 seq)
{
    // storeHistoryPage asks this to mark rows of other senders as read before they are handed out
    // and stored.
    return isSeqInRegions(seq, SessionManager::instance()->getSession(sessionId).localRead);
}

bool ChatDataMgr::isSeqRecalled(const QString &sessionId, qint64 seq)
{
    // storeHistoryPage asks this for each history message it renders: a recalled one is turned
    // into the recall notice instead of going through the normal processing.
    return isSeqInRegions(seq, SessionManager::instance()->getSession(sessionId).recall);
}
