/*
 * Asks other plug-ins for data by sending an event through EventSender::ask and reading the answer
 * from that same event's payload. askValue and askRecord hold the shared steps: send, log when
 * unanswered, then read the answer or fall back. queryFriendData tries the contact map before it
 * asks, and queryTransfer4230Event decodes its five texts itself.
 */
#include "bridge/ParlixQueries.h"

#include "bridge/EventSender.h"
#include "bridge/PluginIds.h"
#include "common/CommonFun.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/SelfContactData.h"

#include <QDataStream>

using namespace PluginIds;

namespace {

const QString kNoSender;

// A query with a plain answer: the answer, or failure when none came.
template <typename T, typename... Fields>
T askValue(const char *name, int msgId, const QString &receiver, const QString &senderId, const T &failure,
           const Fields &...request)
{
    // T is deduced from the failure argument, and that also fixes the type read from the payload:
    // false reads a bool, 0 an int. Changing the type of a failure literal therefore changes how
    // the answer is decoded.
    const std::unique_ptr<BaseEvent> event = EventSender::ask(msgId, receiver, senderId, request...);
    if (event->payloadUnanswered())
        EventSender::logUnanswered(name, msgId);
    return EventSender::readAnswer<T>(*event, failure);
}

// A query with a record answer: a copy of the answered record, or a default one.
template <typename T, typename... Fields>
T askRecord(const char *name, int msgId, const QString &receiver, const QString &senderId,
            const Fields &...request)
{
    // No argument carries T here, so callers must name it. The result is returned by value because
    // the event is destroyed on return.
    const std::unique_ptr<BaseEvent> event = EventSender::ask(msgId, receiver, senderId, request...);
    if (event->payloadUnanswered())
        EventSender::logUnanswered(name, msgId);
    return EventSender::readRecordAnswer<T>(*event);
}

} // namespace

FriendData queryFriendData(const QString &jid)
{
    // Kept in a local so that the iterator stays valid until the record is copied out.
    const QMap<QString, FriendData> contacts = CommonFun::getUserInfoMap();
    const auto it = contacts.constFind(jid);
    if (it != contacts.constEnd())
        return it.value();
    return askRecord<FriendData>("queryFriendData", 4157, k7123, kNoSender, jid);
}

SelfContactData queryMyInfo()
{
    return askRecord<SelfContactData>("queryMyInfo", 4323, k7123, kNoSender);
}

// A false result means either that the answer was no or that nobody answered; only the log line
// tells the two apart.
bool queryJidFlag4337Event(const QString &jid)
{
    return askValue("queryJidFlag4337Event", 4337, k7123, kParlix, false, jid);
}

bool queryFlag4338Event(const QString &text)
{
    return askValue("queryFlag4338Event", 4338, k7123, kParlix, false, text);
}

FileTransferData queryFileTransferData(const QString &transferId)
{
    return askRecord<FileTransferData>("queryFileTransferData", 4375, k5EE3, kParlix, transferId);
}

bool queryFlag4161Event()
{
    return askValue("queryFlag4161Event", 4161, k5EE3, kParlix, false);
}

bool querySessionStateEvent(const QString &sessionId)
{
    return askValue("querySessionStateEvent", 4616, kFE98, kParlix, false, sessionId);
}

bool queryAutoReplyStateEvent(const QString &senderJid)
{
    return askValue("queryAutoReplyStateEvent", 4271, kFE98, kParlix, false, senderJid);
}

// The text is passed twice, first as the failure value and then as the request field.
QString queryText4257Event(const QString &text)
{
    // Unanswered, the text is shown as it is.
    return askValue("queryText4257Event", 4257, kFE98, kParlix, text, text);
}

QString queryText4272Event(const QString &roomJid, const QString &memberJid)
{
    return askValue("queryText4272Event", 4272, kFE98, kParlix, QString(), roomJid, memberJid);
}

bool queryFlag4273Event(const QString &text)
{
    return askValue("queryFlag4273Event", 4273, kFE98, kParlix, false, text);
}

// As with the flags, 0 can be a real answer or a missing one.
int queryValue4412Event(const QString &text)
{
    return askValue("queryValue4412Event", 4412, kFE98, kParlix, 0, text);
}

bool queryFlag4460Event(const QString &text)
{
    return askValue("queryFlag4460Event", 4460, kFE98, kParlix, false, text);
}

QueryTransferTexts queryTransfer4230Event()
{
    const std::unique_ptr<BaseEvent> event = EventSender::ask(4230, kD242, kParlix);
    QueryTransferTexts texts;
    if (event->payloadUnanswered()) {
        EventSender::logUnanswered("queryTransfer4230Event", 4230);
        return texts;
    }
    // The stream reads through a pointer to this array, so it must be a named local that outlives
    // the stream.
    QByteArray payload = event->getPayload();
    QDataStream in(&payload, QIODevice::ReadOnly);
    // The stream carries no field names, so the five reads must keep the order in which the answer
    // was written.
    QueryTransferTexts answer;
    in >> answer.first >> answer.second >> answer.third >> answer.fourth >> answer.fifth;
    return answer;
}

bool queryFlag4191Event()
{
    return askValue("queryFlag4191Event", 4191, kD242, kParlix, false);
}
