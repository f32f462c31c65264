/*
 * Brings the sessions delivered by the server together with the local session cache, the session
 * table and the latest-contact tables. load comes first and gathers the sessions left unread;
 * reconcile then takes one delivered session at a time, writes its contact row, merges its
 * deleted, recalled and read ranges and corrects the unread list. The contacts, unread sessions
 * and unknown rooms collected in members on the way are used by the closing steps. Of these,
 * requestUnreadMessages takes sessions out of m_unread, so whether it runs before
 * storeUnreadSessions decides what that one writes.
 */
#include "chat/LatestContactSync.h"

#include "bridge/ParlixEventSenders.h"
#include "chat/ChatDataMgr.h"
#include "chat/MUParlix.h"
#include "chat/SessionManager.h"
#include "common/CommonFun.h"
#include "common/MessageConversion.h"
#include "common/UserSettings.h"
#include "content/NoticeTexts.h"
#include "core/AgentUncloseSessionData.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/CustomerServiceNotice.h"
#include "core/MessageSessionData.h"
#include "core/MessageVocabulary.h"
#include "core/MySessionData.h"
#include "store/DBAgentLatestFriend.h"
#include "store/DBAgentMessage.h"
#include "store/DBAgentUncloseSession.h"
#include "store/DBLatestFriend.h"
#include "store/DBMessage.h"
#include "store/DBSession.h"
#include "store/DBUnreadSession.h"
#include "store/MessageTable.h"

#include <QElapsedTimer>

#include <exception>

namespace {


// Empty when there are no user settings; load then writes no first-run mark.
QString userSettingsFile()
{
    const UserSettings *settings = CommonFun::getUserSettings();
    return settings ? settings->getUserConfigPath() : QString();
}

// The readable ranges of a region text of the server, in normal form.
// Unreadable pieces are left out; a text without a readable range reports
// nothing.
QList<SeqRange> serverRegions(const QString &text)
{
    return normalizeSeqRegions(parseSeqRegions(text));
}

bool endsAt(const QList<SeqRange> &regions, qint64 maxSeq)
{
    // Looks at the last range only, so the list must be in ascending order. With maxSeq 20, ranges
    // ending at 5 and 20 answer true, ranges ending at 5 and 19 false.
    return !regions.isEmpty() && regions.last().end() == maxSeq;
}

QString elapsedText(const QElapsedTimer &clock)
{
    return QString::number(clock.elapsed());
}

} // namespace

// Marks in the user settings that the full load has been done. load tests only whether the value
// is empty, not its text.
const QString LatestContactSync::kLoadAllKey = QStringLiteral("/session/loadall");
const QString LatestContactSync::kLoadAllValue = QStringLiteral("loaded");

// User id and jid are read once here, so the object belongs to the account that is logged in when
// it is made.
LatestContactSync::LatestContactSync(ChatDataMgr &manager)
    : m_manager(manager)
    , m_myUserId(CommonFun::getMyUserId())
    , m_myJid(CommonFun::getMyJid())
{
}

// The first run reads the whole session table and works out from the ranges which sessions are
// unread. Later runs read the stored list of unread sessions and load just those.
void LatestContactSync::load()
{
    QElapsedTimer clock;
    clock.start();
    const QString settings = userSettingsFile();
    if (settings.isEmpty())
        LOG_WARN << "ChatDataMgr::onLatestContactReceived(),WARN,no user settings file,每次都加载所有会话" << "\n";
    m_firstRun = CommonFun::readIniValue(settings, kLoadAllKey, QString()).toString().isEmpty();
    if (m_firstRun && !settings.isEmpty())
        CommonFun::writeIniValue(settings, kLoadAllKey, kLoadAllValue);

    SessionManager *cache = SessionManager::instance();
    if (m_firstRun) {
        bool read = false;
        const QList<MessageSessionData> sessions = DBSession::getAllSessions(&read);
        if (!read)
            LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,读取会话信息失败,未加载会话." << "\n";
        for (const MessageSessionData &session : sessions) {
            cache->setSession(session.sessionId, session);
            // A valid unread range puts the session on the list; the contains test keeps each id
            // there once.
            if (!unreadSeqRegion(session).isInvalid() && !m_unread.contains(session.sessionId))
                m_unread.append(session.sessionId);
        }
        LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),load all,加载所有会话信息." << "\n";
    } else {
        bool read = false;
        m_storedUnread = DBUnreadSession::getUnreadSessions(&read);
        if (!read)
            LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,读取未读会话失败,未加载会话." << "\n";
        // The rows deleted in this loop do not shorten m_storedUnread, which storeUnreadSessions
        // later uses to tell whether the table held anything.
        for (const QString &sessionId : qAsConst(m_storedUnread)) {
            if (!CommonFun::isRoomId(sessionId) && !CommonFun::isAgentSession(sessionId)
                && !CommonFun::isOwnSession(sessionId)) {
                // A session of another account that used this folder: its rows
                // go, and it is asked for nothing.
                DBSession::deleteSession(sessionId);
                DBUnreadSession::deleteUnreadSession(sessionId);
                LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),删除本地不属于自己的会话,strSessionId=" << sessionId
                          << ",strMyUid=" << m_myUserId << "\n";
                continue;
            }
            const MessageSessionData session = DBSession::getSession(sessionId);
            cache->setSession(session.sessionId, session);
            // The stored list is taken at its word here, without looking at the ranges; reconcile
            // corrects the entry when the server delivers the session.
            if (!m_unread.contains(sessionId))
                m_unread.append(sessionId);
        }
        LOG_DEBUG << "ChatDataMgr::onLatestContactReceived()，load unread,上次未读消息会话列表:"
                  << m_storedUnread.join(QLatin1Char(',')) << "\n";
    }
    LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),加载上次未读会话信息,耗时(毫秒数):" << elapsedText(clock) << "\n";
}

// Always answers a message, so one malformed item does not stop the rest of the list. If the
// conversion throws, a bare message is put together from the server's fields; if only the later
// processing throws, the converted fields stay. In both cases the summary is replaced by the text
// for malformed messages.
MessageData LatestContactSync::lastMessageOf(const MySessionData &item) const
{
    // A copy, because the item is constant and a missing session id is filled in from it.
    ServerMessageData last = item.lastMessage;
    if (last.sid.isEmpty())
        last.sid = item.sessionId;
    MessageData message;
    bool converted = false;
    QString error;
    try {
        message = serverMessageToMessageData(last);
        // Set between the two calls so that the code below can tell which of them threw.
        converted = true;
        m_manager.MessageDataProcess(message);
        return message;
    } catch (const std::exception &thrown) {
        error = QString::fromUtf8(thrown.what());
    } catch (...) {
        error = QStringLiteral("unknown");
    }
    if (!converted) {
        message = MessageData();
        message.msgId = last.mid;
        message.sessionId = last.sid;
        message.sequenceId = QString::number(last.seq);
        // Chat kind and agent flag come first because the peer is derived from them: the customer
        // named in the session id for an agent session, otherwise the peer of the session id.
        // reconcile needs that peer for every later step.
        message.chatKind = chatKindFromServerType(last.tp);
        message.isAgentSession = message.chatKind == ChatKind::kSingle && CommonFun::isAgentSession(last.sid);
        message.peerJid = message.isAgentSession
                              ? CommonFun::toFullJid(CommonFun::getCustomerFromSessionId(last.sid))
                              : CommonFun::getPeerJid(last.sid);
    }
    message.summary = ClientTexts::malformedSummary();
    LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,消息格式有误,sessionId=" << item.sessionId
              << ",seq=" << last.seq << ",error=" << error << "\n";
    return message;
}

// Rooms are accepted in any case, other sessions only if they are agent sessions or belong to the
// user. Accepting a room also notes its id for requestRooms when its details are not known yet.
bool LatestContactSync::acceptsItem(const MySessionData &item, const MessageData &message, const QString &peer)
{
    if (CommonFun::isRoomJid(peer)) {
        const QString roomId = CommonFun::getUserIdFromJid(peer);
        // A room whose last message has an empty summary is not asked for; the last test keeps
        // each id in the list once.
        if (!MUParlix::instance()->getRoomInfo(peer) && !message.summary.isEmpty() && !m_roomIds.contains(roomId))
            m_roomIds.append(roomId);
        return true;
    }
    if (message.isAgentSession || CommonFun::isOwnSession(item.sessionId))
        return true;
    LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),返回了不属于自己的会话，strSessionId=" << item.sessionId
              << ",strMyUid=" << m_myUserId << "\n";
    return false;
}

void LatestContactSync::setRecallSummary(MessageData &message, const QList<SeqRange> &recall, qint64 maxSeq) const
{
    // The summary describes the message at maxSeq, so it changes only if the recalled ranges reach
    // exactly that far. A recall of 4 to 6 with maxSeq 9 leaves it as it is.
    if (!endsAt(recall, maxSeq))
        return;
    message.summary = NoticeTexts::recallNotice(message.fromJid == m_myJid, message.senderNickName).html;
}

// Answers false when the last message is deleted, either by the server's ranges or by the mark on
// the local row. False also makes applyDeletes and applyRecalls refresh the contact from the
// manager once they have changed something. Without ranges from the server the local mark is not
// looked up.
bool LatestContactSync::shouldUpdateContact(const MessageData &message, const QString &peer,
                                            const QList<SeqRange> &serverDelete, qint64 maxSeq) const
{
    if (serverDelete.isEmpty())
        return true;
    bool update = true;
    // Deleted ranges ending at 10 with maxSeq 10 cover the last message, which must not come back
    // as the contact's text.
    if (endsAt(serverDelete, maxSeq)) {
        update = false;
        LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),最后一条消息已删除，不用更新最近联系人." << "\n";
    }
    const QString key = m_myJid + peer;
    const int readed = message.isAgentSession ? DBAgentMessage::getMessageReaded(key, message.sequenceId)
                                              : DBMessage::getMessageReaded(key, message.sequenceId);
    if (readed == MessageTable::DeleteMarked)
        update = false;
    return update;
}

// Records the contact and, unless the last message ended the session, an entry among the unclosed
// sessions. Only a customer-service notice can end it; any other message leaves it open.
void LatestContactSync::addAgentContactRow(const MessageData &message, const QString &peer)
{
    AgentLatestFriendData row;
    row.uid = CommonFun::getUserIdFromJid(peer);
    row.content = message.summary;
    row.msgTime = message.ztime;
    bool closed = false;
    if (message.type == DisplayType::kCustomerServiceNotice) {
        switch (message.csNotice.noticeType) {
        case CustomerServiceNotice::kJoined:
            row.startTime = message.ztime;
            break;
        case CustomerServiceNotice::kTransferred:
            // A transfer sent by the user ends the session on this side; one sent by somebody else
            // starts it here.
            if (message.fromJid == m_myJid) {
                row.endTime = message.ztime;
                closed = true;
            } else {
                row.startTime = message.ztime;
            }
            break;
        case CustomerServiceNotice::kClosed:
            row.endTime = message.ztime;
            closed = true;
            break;
        default:
            break;
        }
    }
    DBAgentLatestFriend::saveLatestFriendMessage(row);
    if (!closed) {
        AgentUncloseSessionData open;
        open.sessionId = message.sessionId;
        open.uid = row.uid;
        open.startTime = message.ztime;
        open.msgTime = row.msgTime;
        open.content = row.content;
        DBAgentUncloseSession::saveSessionMessage(open);
    }
    m_agentContacts.append(row);
}

void LatestContactSync::addContactRow(const MessageData &message, const QString &peer)
{
    if (message.isAgentSession) {
        addAgentContactRow(message, peer);
        return;
    }
    LatestFriendData row;
    row.jid = peer;
    row.lastcontent = message.summary;
    row.time = message.ztime;
    // Service messages are handled before the test for an empty summary, so they get a row even
    // without text. The sender's name is left empty when the user sent the message, since the
    // contact stands for the other side.
    if (!CommonFun::isRoomJid(peer) && message.isServiceBusinessMessage()) {
        const QString name = message.fromJid == m_myJid ? QString() : message.senderNickName;
        const QString appKey = message.serviceBusiness.srvCode;
        DBLatestFriend::saveLatestFriendNameMessage(peer, name, message.summary, message.ztime, true, appKey);
        row.displayname = name;
        row.issystemnotice = true;
        row.appkey = appKey;
        m_contacts.append(row);
        return;
    }
    // Without a summary nothing is stored and nothing is added to the contacts posted later.
    if (message.summary.isEmpty())
        return;
    DBLatestFriend::saveLatestFriendMessage(peer, QString(), QString(), message.summary, message.ztime, false,
                                            QString());
    m_contacts.append(row);
}

// Takes over the server's deleted ranges and removes locally what is new in them. An empty list
// from the server changes nothing, so ranges stored earlier stay.
void LatestContactSync::applyDeletes(MessageSessionData &session, const QList<SeqRange> &serverDelete,
                                     const QString &peer, bool updateContact)
{
    if (serverDelete.isEmpty() || !seqRegionListsDiffer(serverDelete, session.serverDelete))
        return;
    LOG_INFO << "ChatDataMgr::onLatestContactReceived(),合并已删除区间，计算增量并删除本地,start.serverDelete="
             << seqRegionsToString(serverDelete) << "\n";
    const QList<SeqRange> localDelete = mergeSeqRegions(session.localDelete, serverDelete);
    // The first argument is what gets taken away: with 1 to 5 stored and 1 to 8 delivered, the
    // increment is 6 to 8. It has to be worked out before session.serverDelete is overwritten, or
    // nothing would be left to delete.
    const QList<SeqRange> increment = subtractSeqRegions(session.serverDelete, serverDelete);
    session.serverDelete = serverDelete;
    session.localDelete = localDelete;
    m_manager.deleteLocalMessages(session.sessionId, increment);
    // addContactRow was skipped in this case, so the contact's text is refreshed here, after the
    // deletion, when the removed messages can no longer supply it.
    if (!updateContact)
        m_manager.updateLatestContactContent(peer);
    LOG_INFO << "ChatDataMgr::onLatestContactReceived(),合并已删除区间，计算增量并删除本地,end.localDelete="
             << seqRegionsToString(localDelete) << "\n";
}

void LatestContactSync::applyRecalls(MessageSessionData &session, const QList<SeqRange> &recall, const QString &peer,
                                     bool updateContact)
{
    if (recall.isEmpty() || !seqRegionListsDiffer(recall, session.recall))
        return;
    // As with deletions, only newly recalled ranges are applied, and the difference is taken
    // before the stored list is replaced.
    const QList<SeqRange> increment = subtractSeqRegions(session.recall, recall);
    session.recall = recall;
    m_manager.recallLocalMessages(session.sessionId, increment);
    if (!updateContact)
        m_manager.updateLatestContactContent(peer);
}

// Works in two steps: the server's read ranges are merged into the local ones, then receipts go
// out for what was read here but is missing on the server. session.maxSeq must already hold the
// delivered value, because the merge is checked against it.
void LatestContactSync::applyReads(MessageSessionData &session, const QList<SeqRange> &serverRead, qint64 archSeq)
{
    if (serverRead.isEmpty())
        return;
    if (seqRegionListsDiffer(serverRead, session.serverRead)) {
        const QList<SeqRange> merged = mergeSeqRegions(session.localRead, serverRead);
        session.serverRead = serverRead;
        // Local ranges beyond the server's last message cannot be right and are given up. With
        // local 1 to 25, server 1 to 18 and maxSeq 20 the merge ends at 25, so localRead becomes 1
        // to 18.
        if (!merged.isEmpty() && merged.last().end() > session.maxSeq) {
            session.localRead = serverRead;
            LOG_ERROR << "ChatDataMgr::onLatestContactReceived(),ERROR,readRegion.last().end()>maxSeq,"
                         "本地已读区间最大值比服务端maxSeq大，"
                      << "\n";
        } else {
            session.localRead = merged;
            LOG_INFO << "ChatDataMgr::onLatestContactReceived(),合并已读区间结束,readRegion="
                     << seqRegionsToString(session.localRead) << "\n";
        }
    }
    // With archSeq 10, localRead 1 to 20 and serverRead 11 to 15, the part above the archive
    // reaches 20 and pending becomes 16 to 20.
    const QList<SeqRange> after = seqRegionsAfter(session.localRead, archSeq);
    if (!seqRegionListsDiffer(after, serverRead))
        return;
    // Read here above the archive, not known to the server as read.
    const QList<SeqRange> pending = subtractSeqRegions(serverRead, after);
    m_manager.receiptMessage(session.sessionId, m_manager.getReceiptRegions(session.sessionId, pending));
    LOG_INFO << "ChatDataMgr::onLatestContactReceived(),根据已读区间增量补发回执结束." << "\n";
}

// Keeps a session in the list at most once; one that is already there keeps its position.
void LatestContactSync::markUnread(const QString &sessionId, bool unread)
{
    if (!unread)
        m_unread.removeAll(sessionId);
    else if (!m_unread.contains(sessionId))
        m_unread.append(sessionId);
}

// Handles one delivered session from its last message to the stored row. The session is a local
// copy until all ranges are merged; only then do the table and the cache receive it.
void LatestContactSync::reconcile(const MySessionData &item)
{
    LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),收到区间信息,sessionId=" << item.sessionId
              << "readRegion=" << item.readRegion << "maxSeq=" << QString::number(item.maxSeq) << "\n";
    MessageData message = lastMessageOf(item);
    const QString peer = message.peerJid;
    if (!acceptsItem(item, message, peer))
        return;

    const QList<SeqRange> serverDelete = serverRegions(item.deleteRegion);
    const QList<SeqRange> recall = serverRegions(item.recallRegion);
    const QList<SeqRange> serverRead = serverRegions(item.readRegion);
    // Has to come before addContactRow, which stores the summary as the contact's text.
    setRecallSummary(message, recall, item.maxSeq);
    const bool updateContact = shouldUpdateContact(message, peer, serverDelete, item.maxSeq);
    if (updateContact)
        addContactRow(message, peer);

    SessionManager *cache = SessionManager::instance();
    MessageSessionData session = cache->getSession(item.sessionId);
    // An empty session id in the answer means that the session is new, which later decides between
    // inserting and updating its row.
    const bool existed = !session.sessionId.isEmpty();
    if (!existed)
        session.sessionId = item.sessionId;
    // The delivered positions are set before the ranges are applied, since applyReads compares
    // with session.maxSeq.
    session.archSeq = item.archSeq;
    session.startSeq = item.startSeq;
    session.endSeq = item.endSeq;
    session.maxSeq = item.maxSeq;
    session.noticeid = item.noticeId;
    session.noticestatus = item.noticeStatus;

    applyDeletes(session, serverDelete, peer, updateContact);
    applyRecalls(session, recall, peer, updateContact);
    applyReads(session, serverRead, item.archSeq);

    if (existed)
        DBSession::updateSession(session);
    else
        DBSession::saveSession(session);
    cache->setSession(item.sessionId, session);

    // Judged by the merged ranges, so messages read here count as read even if the server does not
    // know it yet.
    const bool unread = !unreadSeqRegion(session).isInvalid();
    markUnread(item.sessionId, unread);
    if (message.isAgentSession && !CommonFun::getLoginUserFlag()) {
        // The agent mode is off: its sessions are not kept in the main client.
        if (unread) {
            m_manager.discardMessage(message);
            // Taken off the list again so that requestUnreadMessages does not fetch a session
            // whose message was just discarded.
            markUnread(item.sessionId, false);
        }
        DBSession::deleteSession(item.sessionId);
    }
}

void LatestContactSync::postContacts() const
{
    // Posted even if no contact was collected; the agent contacts follow only while the agent mode
    // is on.
    postLatestContactsEvent(m_contacts);
    if (CommonFun::getLoginUserFlag())
        postLatestContactsEventTo8F0D(m_agentContacts);
}

void LatestContactSync::requestUnreadMessages()
{
    // Loops over a copy because sessions are removed from m_unread on the way. A session for which
    // getUnreadMessage answers false leaves the list.
    const QStringList sessions = m_unread;
    for (const QString &sessionId : sessions) {
        if (!m_manager.getUnreadMessage(sessionId))
            m_unread.removeAll(sessionId);
    }
}

void LatestContactSync::requestRooms() const
{
    // All unknown rooms go out in a single event, and none is sent when there are none.
    if (!m_roomIds.isEmpty())
        sendJidListEvent(m_roomIds);
}

void LatestContactSync::storeUnreadSessions()
{
    QElapsedTimer clock;
    clock.start();
    // The old list is cleared before the new one is written, otherwise sessions read in the
    // meantime would be loaded as unread again on the next run. If load found no entries, the
    // clearing is skipped.
    if (!m_firstRun && !m_storedUnread.isEmpty())
        DBUnreadSession::clearUnreadSession();
    if (!m_unread.isEmpty())
        DBUnreadSession::saveUnreadSessions(m_unread);
    LOG_DEBUG << "ChatDataMgr::onLatestContactReceived(),更新未读会话表,耗时(毫秒数):" << elapsedText(clock) << "\n";
}
