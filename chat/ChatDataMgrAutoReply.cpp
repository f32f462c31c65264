// ChatDataMgr: automatic replies to one-to-one messages, throttled per peer,
// and the peers that asked for none.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "common/CommonFun.h"
#include "common/UserSettings.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/PresenceData.h"

#include <QTimer>

namespace {

// The user's switch that turns automatic replies on.
const QString kAutoReplyOn = QStringLiteral("1");

} // namespace

// The message itself is checked first, then the user's switch and presence, and canAutoReply comes
// last. A check that fails returns before the throttle is started, so it does not delay a reply to
// the peer's next message.
void ChatDataMgr::autoReplyMessage(MessageData &message)
{
    const QString &from = message.fromJid;
    if (message.chatKind == ChatKind::kRoom || from == CommonFun::getMyJid())
        return;
    // Answering an automatic reply could make two absent users keep answering each other.
    if (message.isAutoReply || message.noAutoReply)
        return;
    if (message.isAgentSession || CommonFun::isCustomerServiceSession(message.sessionId))
        return;
    // Missing settings count as replies switched off.
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings || settings->getIsAutoReply() != kAutoReplyOn)
        return;
    if (!CommonFun::getPresenceData(CommonFun::getMyJid()).allowsAutoReply())
        return;
    if (!canAutoReply(from))
        return;
    const QString reply = settings->getAutoReplyStr();
    LOG_DEBUG << "ChatDataMgr::autoReplyMessage(),msgId=" << message.msgId << ",jid=" << from
              << ",empty=" << int(reply.isEmpty()) << "\n";
    if (!reply.isEmpty())
        sendAutoReplyEvent(CommonFun::getSessionId(from), reply);
    // An empty reply text still starts the throttle.
    startAutoReplyTimer(from);
}

bool ChatDataMgr::canAutoReply(const QString &jid)
{
    if (autoReplyBlockList.contains(jid))
        return false;
    // A JID without an entry yields null and may be answered, and so may one whose timer is no
    // longer active.
    const QTimer *timer = autoReplyTimers.value(jid);
    return !(timer && timer->isActive());
}

void ChatDataMgr::startAutoReplyTimer(const QString &jid)
{
    LOG_DEBUG << "entry fun ChatDataMgr::startAutoReplyTimer()" << ",jid=" << jid << "\n";
    // Keeps a blocked JID from getting a new timer after blockAutoReply has deleted the old one.
    if (autoReplyBlockList.contains(jid))
        return;
    // The JID's timer is reused, so repeated replies do not pile up timers.
    if (QTimer *timer = autoReplyTimers.value(jid)) {
        m_autoReplyThrottle.start(timer);
        return;
    }
    autoReplyTimers.remove(jid);
    QTimer *timer = m_autoReplyThrottle.createTimer(this);
    autoReplyTimers.insert(jid, timer);
    m_autoReplyThrottle.start(timer);
}

void ChatDataMgr::blockAutoReply(const QString &jid)
{
    LOG_DEBUG << "entry fun ChatDataMgr::blockAutoReply()" << ",jid=" << jid << "\n";
    if (!autoReplyBlockList.contains(jid))
        autoReplyBlockList.append(jid);
    // Taking the entry out of the map before the delete leaves no dangling pointer for
    // canAutoReply to read.
    if (QTimer *timer = autoReplyTimers.take(jid)) {
        timer->stop();
        delete timer;
    }
}
