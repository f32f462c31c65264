/*
 * Builds the outgoing events: each operation supplies a numeric message id, the receiving plug-ins
 * and the fields in a fixed order. The helpers post, send and postAs add the delivery mode and the
 * sender, then forward to EventSender::deliver; room data calls deliverKeeping itself because its
 * events must outlive a second send. Records are wrapped by heapField or heapFieldTwice, while
 * strings, numbers and flags go as they are. Room data, head images and ding replies choose at run
 * time what goes out; the other operations are one fixed call. The head-image operation also reads
 * and extends a request list held by CommonFun.
 */
#include "bridge/ParlixEventSenders.h"

#include "bridge/EventSender.h"
#include "bridge/PluginIds.h"
#include "common/CommonFun.h"
#include "core/AgentLatestFriendData.h"
#include "core/DBMessageSave.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/OfflineFileData.h"
#include "core/SeqRange.h"

#include <QFileInfo>
#include <QRegExp>

using namespace PluginIds;

namespace {

// Sender ids other than this plug-in's own.
const QString kNoSender;

// Fields is deduced from the arguments, so the declared parameter types of the calling function
// decide what deliver receives: changing an int to a qint64 there still compiles but changes the
// event's field type. The receiver list is a plain QStringList parameter, which is why callers can
// write it in braces. The pack may be empty, as in the 4435 request.
template <typename... Fields>
void post(int msgId, const QStringList &receivers, const Fields &...fields)
{
    EventSender::deliver({msgId, EventSender::Posted, kParlix, receivers}, fields...);
}

// Same envelope as post, but in Sent mode, so the receivers have handled the event when the call
// returns. sendRoomDataEvents builds on that: 4433 has been handled before 4443 goes out. Changing
// a call from send to post gives up this ordering.
template <typename... Fields>
void send(int msgId, const QStringList &receivers, const Fields &...fields)
{
    EventSender::deliver({msgId, EventSender::Sent, kParlix, receivers}, fields...);
}

// For events that must not carry kParlix as their sender. 4598 goes out under kFE98 and 4830 under
// k5EE3; 4146, 4152, 4154, 4712 and 4780 use kNoSender, a null string. There is no synchronous
// counterpart.
template <typename... Fields>
void postAs(const QString &senderId, int msgId, const QStringList &receivers, const Fields &...fields)
{
    EventSender::deliver({msgId, EventSender::Posted, senderId, receivers}, fields...);
}

// True when the text holds a mention markup "{{@name|id}}" whose id is the
// user's own; markups with an empty id or naming someone else are skipped.
bool mentionsMe(QString text)
{
    // Group 1 takes the name and group 2 the id. Braces and bar are escaped because QRegExp would
    // otherwise read them as a repetition count and an alternation.
    QRegExp mention(QStringLiteral("\\{\\{@(.*)\\|(.*)\\}\\}"));
    // Non-greedy groups keep neighbouring markups apart: in "{{@A|1}} {{@B|2}}" the first match is
    // "{{@A|1}}" with id "1", while greedy groups would run on to the last "}}" and yield only the
    // id "2".
    mention.setMinimal(true);
    const QString myJid = CommonFun::getMyJid();
    while (mention.indexIn(text) != -1) {
        const QString whole = mention.cap(0);
        const QString id = mention.cap(2);
        // The id goes through toFullJid first and is then compared exactly, case included. The
        // name in the markup plays no part in the decision.
        if (!id.isEmpty() && CommonFun::toFullJid(id) == myJid)
            return true;
        // Cuts the text up to the end of the markup just tested, so the next search starts behind
        // it. A match has at least the six characters "{{@|}}", so the text shrinks each round and
        // the loop ends. For "Hi {{@Al|}} {{@Bo|7}}" the first round removes 3 + 8 characters and
        // leaves " {{@Bo|7}}".
        text.remove(0, text.indexOf(whole) + whole.size());
    }
    return false;
}

// Picks the placeholder by kind alone, without checking that the file is there. Each path contains
// "Resources/images", so a caller that hands one back to sendRoomHeadImageEvents gets it returned
// at the first test and triggers no download request.
QString defaultHeadImage(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Resources/images/CommonCtrls/tvim_muchead_max.png");
    case 2:
        return QStringLiteral("Resources/images/FriendDetail/ic_portrait_server_90.png");
    case 3:
        return QStringLiteral("Resources/images/FriendDetail/ic_portrait_public.png");
    case 4:
    case 5:
        return QStringLiteral("Resources/images/CommonCtrls/tvim_customer.png");
    // Kind 0 ends here, as does a kind outside 1 to 5, so the function has a path for every value.
    default:
        return QStringLiteral("Resources/images/FriendDetail/defaultHead.png");
    }
}

} // namespace

// --- Messages, roaming history and sessions ---
void sendMessageReceivedEventToFE98(const MessageData &message) { send(4248, {kFE98}, heapField(message)); }
void sendMessageReceivedEventTo8F0D(const MessageData &message) { send(4248, {k8F0D}, heapField(message)); }
void sendMessageReceivedEventToB488(const MessageData &message) { send(4248, {kB488}, heapField(message)); }

// The senderJid is the first field of the event, not its sender: the envelope itself carries the
// null sender id.
void postXmlNoticeEvent(const QString &senderJid, const QString &fileId, const QString &state,
                        const QString &messageTime, const QString &messageId)
{
    postAs(kNoSender, 4146, {kFE98}, senderJid, fileId, state, messageTime, messageId);
}

void postServerMessageRequestEvent(const QString &sessionId, const QList<SeqRange> &ranges,
                                   const QString &requesterTag)
{
    post(4529, {k5EE3}, sessionId, heapField(ranges), requesterTag);
}

void sendServerMessageResultEventToFE98(bool success, const QString &sessionId, const QString &text,
                                        const QList<DBMessageSave> &rows)
{
    send(4531, {kFE98}, success, sessionId, text, heapField(rows));
}

void sendServerMessageResultEventTo8F0D(bool success, const QString &sessionId, const QString &text,
                                        const QList<DBMessageSave> &rows)
{
    send(4531, {k8F0D}, success, sessionId, text, heapField(rows));
}

void postServerMessagesEvent(const QString &sessionId, const QString &sequenceId,
                             const QMap<QString, QString> &pictures)
{
    post(4589, {kFE98}, sessionId, sequenceId, heapField(pictures));
}

void postServerMessagesEventTo8F0D(const QString &sessionId, const QString &sequenceId,
                                   const QMap<QString, QString> &pictures)
{
    post(4779, {k8F0D}, sessionId, sequenceId, heapField(pictures));
}

void postServerMessageFailedEvent(bool flag, const QString &peerJid) { post(4612, {kFE98}, flag, peerJid); }

void sendRoamingMessageEventToFE98(const QString &peerJid, const MessageData &message, qint64 count)
{
    send(4681, {kFE98}, peerJid, heapField(message), count);
}

void sendRoamingMessageEventTo8F0D(const QString &peerJid, const MessageData &message)
{
    send(4777, {k8F0D}, peerJid, heapField(message));
}

void sendSessionMessagesEvent(const QString &first, const QString &second, const QList<MessageData> &messages)
{
    send(4729, {kFE98}, first, second, heapField(messages));
}

// The map is passed without heapField, unlike the picture map of 4589, so this event carries the
// map itself as its field. Adding the wrapper would change what the event holds.
void postServiceMsgStatusEvent(const QString &text, const QMap<QString, QString> &status)
{
    post(4658, {kFE98}, text, status);
}

void postMessageExtensionEvent(const QString &jid, const QString &sequence, int value)
{
    post(4648, {kFE98}, jid, sequence, value);
}

void postMessageExtensionMapEvent(const QString &jid, const QMap<QString, int> &values)
{
    post(4650, {kFE98}, jid, heapField(values));
}

void postMessageAckEventToFE98(const QString &first, const QString &second, const QString &third,
                               const QString &fourth)
{
    post(4595, {kFE98}, first, second, third, fourth);
}

void postMessageAckEventTo8F0D(const QString &first, const QString &second, const QString &third,
                               const QString &fourth)
{
    post(4595, {k8F0D}, first, second, third, fourth);
}

void postMessageStatusEventToFE98(const MessageReceiptData &receipt) { post(4596, {kFE98}, heapField(receipt)); }
void postMessageStatusEventTo8F0D(const MessageReceiptData &receipt) { post(4597, {k8F0D}, heapField(receipt)); }
// Goes to k5EE3 under the sender id kFE98, so the event appears to come from that plug-in rather
// than from this one.
void postSendReceiptRequestEvent(const MessageReceiptData &receipt) { postAs(kFE98, 4598, {k5EE3}, heapField(receipt)); }
void postMessageReceiptEvent(const QString &first, const QString &second) { post(4522, {kFE98}, first, second); }
void postSessionStateChangedEvent(const QString &sessionId) { post(4615, {kFE98}, sessionId); }

void postSessionSequenceEvent(const QString &text, qint64 number, int value)
{
    postAs(k5EE3, 4830, {kFE98}, text, number, value);
}

void postLatestContactsEvent(const QVector<LatestFriendData> &contacts)
{
    post(4599, {kFE98, k77CC}, heapField(contacts));
}

void postLatestContactsEventTo8F0D(const QVector<AgentLatestFriendData> &contacts)
{
    post(4776, {k8F0D}, heapField(contacts));
}

void sendJidListEvent(const QStringList &jids) { send(4611, {k5EE3}, jids); }
void postJidListEvent(const QStringList &jids, bool flag) { post(4610, {k5EE3}, jids, flag); }

// Two lists of the same type stand side by side, so swapping them compiles without complaint; only
// the order tells them apart.
void postJidListPairEvent(const QStringList &first, const QStringList &second, bool flag)
{
    post(4159, {k5EE3}, first, second, flag);
}

// --- Contacts and automatic replies ---
void sendAutoReplyEvent(const QString &peerJid, const QString &reply) { send(4250, {kFE98}, peerJid, reply); }

void postAutoReplyEvent(const QString &senderJid, const QString &senderNickname)
{
    post(4390, {kFE98}, senderJid, senderNickname);
}

void sendIncomingMessageJidEvent(const QString &userId) { send(4167, {k7123}, userId); }
void postSessionTextEvent(const QString &peerJid, const QString &nickname) { post(4504, {k7123}, peerJid, nickname); }
// Member lists use heapFieldTwice, here and in 4617, while the other record lists in this file use
// heapField. Keep the wrapper of the event being edited; the two are not interchangeable by name
// alone.
void postRoomMembersRequestEvent(const QList<MucMemberData> &members) { post(4636, {k7123}, heapFieldTwice(members)); }

// --- Rooms ---
void postRoomInfoChangedEvent(const QString &roomJid, const QString &second, const QString &third)
{
    post(4149, {kFE98, k77CC, k74B4}, roomJid, second, third);
}

void sendRoomRemovedEvent(const QString &roomJid) { send(4253, {kFE98, k77CC}, roomJid); }
void sendRoomClearedEvent(const QString &roomJid) { send(4452, {k5EE3}, roomJid); }
void sendRoomRemovedFromListEvent(const QString &roomJid) { send(4454, {k77CC}, roomJid); }
void sendRoomClosedEvent(const QString &roomJid) { send(4686, {kFE98}, roomJid); }

// Both events are synchronous. Holding the result of deliverKeeping in a local keeps the 4433
// events alive until the function returns; dropping the variable would destroy them at the end of
// that statement, before 4443 is sent.
void sendRoomDataEvents(const MucRoomData &room, bool flag)
{
    // The 4433 events, with their room copies, stay until 4443 is sent too.
    const EventSender::SentEvents roomEvents =
        EventSender::deliverKeeping({4433, EventSender::Sent, kParlix, {k77CC, kFE98, k74B4}}, heapField(room), flag);
    // With flag true only 4433 goes out. With flag false kD242 is told as well, but gets just the
    // jid, read from the caller's room and not from the copy in the events.
    if (!flag)
        send(4443, {kD242}, room.getRoomJid());
}

void sendRoomSubjectEvent(const QString &roomJid, const QString &newManagerJid,
                          const QString &previousManagerJid)
{
    send(4262, {kFE98}, roomJid, newManagerJid, previousManagerJid);
}

// Shares the id 4262 with the event above but has two fields instead of three and is addressed to
// this plug-in itself. As it is synchronous, its own handling of 4262 runs before this call
// returns.
void sendRoomSubjectEventToSelf(const QString &first, const QString &second) { send(4262, {kParlix}, first, second); }

void postRoomMemberUpdatedEvent(bool flag, const QString &roomJid, const MucMemberData &member)
{
    post(4370, {kFE98}, flag, roomJid, heapField(member));
}

void postRoomMembersLoadedEvent(bool flag, const QString &roomJid, const QList<MucMemberData> &members)
{
    post(4617, {kFE98}, flag, roomJid, heapFieldTwice(members));
}

void postRoomMembersResultEvent(const QString &roomJid, const QMap<QString, QString> &result)
{
    post(4737, {kFE98}, roomJid, heapField(result));
}

void sendRoomMemberListChangedEvent(const QString &roomJid, const QString &memberCount)
{
    send(4432, {k77CC}, roomJid, memberCount);
}

void postGetRoomMembersRequestEvent(const QString &roomJid) { post(4434, {k5EE3}, roomJid); }
void postRoomListRequestEvent() { post(4435, {k5EE3}); }
void sendMucNoticeEvent(const QString &roomJid) { send(4438, {k5EE3}, roomJid); }
void sendRoomJidEvent4516(const QString &roomJid) { send(4516, {k5EE3}, roomJid); }
void sendRoomInviteEvent4158(const QString &ownerJid) { send(4158, {k5EE3}, ownerJid); }

// This QStringList is wrapped by heapField, whereas the jid lists of 4610, 4611 and 4159 are
// passed bare; the same C++ type therefore takes two forms in these events.
void sendMucExtensionListEvent(const QString &text, const QStringList &members)
{
    send(4441, {kFE98}, text, heapField(members));
}

void postMucExtensionEvent(const QString &text, const QStringList &members, bool flag)
{
    post(4586, {kFE98}, text, heapField(members), flag);
}

void sendInviteToGroupFailedEvent(const QString &first, const QString &second) { send(4467, {kFE98}, first, second); }

void postRoomNoticeEvent(const QString &noticeKey, const QString &second, const QString &third,
                         const QString &fourth, const QString &fifth)
{
    post(4446, {kFE98}, noticeKey, second, third, fourth, fifth);
}

void postRoomMemberChangedEvent(const QString &first, const QString &second) { post(4456, {kFE98}, first, second); }
void postRoomMessageSettingEvent(const QString &roomJid, bool setting) { post(4455, {k77CC}, roomJid, setting); }
void sendRoomMessageSettingEvent(const QString &roomJid, int setting) { send(4672, {kFE98}, roomJid, setting); }
void sendChangeMucClassifyEvent(const QString &roomJid, const QString &classify) { send(4537, {k5EE3}, roomJid, classify); }
void postMucClassifyChangedEvent(const QString &roomJid, int classify) { post(4538, {kFE98, k77CC}, roomJid, classify); }
void postSaveLocalMucEvent(const QString &roomJid, const QString &reason) { post(4594, {k77CC}, roomJid, reason); }
void postRoomEvent4614(const QString &sessionId) { post(4614, {k5EE3}, sessionId); }

// The tests run from cheapest to most costly outcome: a built-in path, an existing file, then a
// download request. For a missing "C:/x/a.png" with kind 1, 4637 is sent with the file name
// "a.png" and the full path, and tvim_muchead_max.png is returned.
QString sendRoomHeadImageEvents(const QString &jid, const QString &path, int kind, const QString &extra)
{
    // Looks for the folder names anywhere in the path, not just at its start. Such a path is
    // returned without asking whether the file exists and without an event.
    if (path.contains(QLatin1String("Resources/SystemAvatar")) || path.contains(QLatin1String("Resources/images")))
        return path;
    // An empty path fails this test as well as the one above, so it leads to a download request
    // with an empty file name.
    if (QFileInfo::exists(path)) {
        // Other kinds get their existing file back with no event at all.
        if (kind == 0 && !CommonFun::getHeadImageRequestList().contains(jid)) {
            post(4638, {k5EE3}, jid, path);
            // Without this entry each later call for the jid would post 4638 again. The list is
            // keyed by jid, so a different path for the same jid posts nothing while the entry
            // remains.
            CommonFun::addHeadImageRequest(jid);
        }
        return path;
    }
    // The request list is not consulted here, so each call with a missing file sends 4637 again.
    // The path is not tested again after the send either: the placeholder is returned whatever the
    // receiver did meanwhile.
    send(4637, {k5EE3}, jid, QFileInfo(path).fileName(), path, kind, extra);
    return defaultHeadImage(kind);
}

void postRoomNoticeContentEvent(const QString &roomJid, const QString &notice) { post(4689, {kFE98}, roomJid, notice); }
void postRoomEvent4799(const QString &roomJid, const QString &text, bool flag) { post(4799, {kFE98}, roomJid, text, flag); }
void postRoomEvent4835(const QString &roomJid, const QString &text, bool flag) { post(4835, {kFE98}, roomJid, text, flag); }
void postRoomEvent4827(const QString &roomJid, const QString &text, bool flag) { post(4827, {kFE98}, roomJid, text, flag); }

void postEvent4299(const QString &first, const QString &second, const QString &third, bool flag)
{
    post(4299, {kFE98}, first, second, third, flag);
}

void postEvent4449(bool flag, const QString &first, const QString &second) { post(4449, {kFE98}, flag, first, second); }
void sendEvent4450(const QString &first, const QString &second) { send(4450, {kFE98}, first, second); }

// --- Urgent (ding) messages ---
void postDingMsgSessionsEvent(bool success, int kind, bool flag, int unacknowledgedCount,
                              const DingMsgData &dingMsg)
{
    post(4810, {kFE98, kD242}, success, kind, flag, unacknowledgedCount, heapField(dingMsg));
}

// The conversation window gets 4812 in every case, failures and empty lists included. A second
// 4812 for kD242 repeats the same fields with its own copy of the replies, so neither event
// depends on the other's data.
void postDingReplyEvent(bool success, int type, int lastSequence, int fourth, int fifth,
                        const QList<DingReplyData> &replies)
{
    post(4812, {kFE98}, success, type, lastSequence, fourth, fifth, heapField(replies));
    // The empty test has to come before first() below, which needs at least one element.
    if (!success || type == 1 || replies.isEmpty())
        return;
    // Type 2 passes without looking at the text. For type 0 only the first reply counts: if the
    // second of two replies mentions the user and the first does not, kD242 gets nothing. Types
    // other than 0 and 2 are not forwarded.
    if (type == 2 || (type == 0 && mentionsMe(replies.first().getText())))
        post(4812, {kD242}, success, type, lastSequence, fourth, fifth, heapField(replies));
}

void postDingConfirmEvent(const QString &sessionId, const QString &time, bool confirmed, int unacknowledgedCount)
{
    post(4814, {kFE98}, sessionId, time, confirmed, unacknowledgedCount);
}

void postDingSessionStateEvent(const QString &sessionId, bool flag, qint64 value)
{
    post(4815, {k5EE3}, sessionId, flag, value);
}

void postDingReadSequenceEvent(const QMap<QString, qint64> &sequences) { post(4816, {kFE98}, heapField(sequences)); }
void postDingChangedEvent(const QString &sessionId) { post(4808, {k5EE3}, sessionId); }
void postDingSessionsEvent(const QString &sessionId, const QList<qint64> &users) { post(4824, {k5EE3}, sessionId, heapField(users)); }

void postDingAudioDownloadedEvent(bool ok, const QString &first, const QString &second, const QString &third)
{
    post(4822, {kFE98}, ok, first, second, third);
}

// --- File and media transfers ---
void postAcceptOnlineFileEvent(const QString &sessionId, const QString &savePath, bool resume, qint64 size)
{
    post(4377, {k5EE3}, sessionId, savePath, resume, size);
}

void sendRemoveOnlineFileEvent(const QString &sessionId) { send(4378, {k5EE3}, sessionId); }

void postOnlineFileRemovedEvent(const QString &sessionId, int value, const QString &senderId)
{
    post(4156, {k5EE3}, sessionId, value, senderId);
}

void sendOnlineFileSentEvent(const FileTransferData &transfer) { send(4376, {k5EE3}, heapField(transfer)); }
void postOnlineFileSentEvent(bool flag, const MessageData &message) { post(4399, {kFE98}, flag, heapField(message)); }
void sendOnlineFileEvent4379(const MessageData &message) { send(4379, {k5EE3}, heapField(message)); }
void postOnlineFileEvent4151(const FileTransferData &transfer) { post(4151, {kFE98}, heapField(transfer)); }

void postOnlineFileEvent4155(const QString &id, const FileTransferData &transfer)
{
    post(4155, {kFE98}, id, heapField(transfer));
}

void postOnlineFileInviteEvent(const FileTransferData &transfer) { post(4153, {kFE98}, heapField(transfer)); }
// Carries the null sender id like the progress event 4154 below; the other online-file events here
// go out as kParlix.
void postFileErrorEvent(const QString &sessionId, int error) { postAs(kNoSender, 4152, {kFE98}, sessionId, error); }

// The counters are 64-bit, so files above 2 GiB keep their exact sizes. done comes before total,
// and since both have the same type the compiler cannot catch a swap.
void postOnlineFileProgressEvent(const QString &sessionId, qint64 done, qint64 total, bool offlineReceiving)
{
    postAs(kNoSender, 4154, {kFE98}, sessionId, done, total, offlineReceiving);
}

void postTransferProgressEventToFE98(const QString &sessionId, qint64 done, qint64 total)
{
    post(4819, {kFE98}, sessionId, done, total);
}

void postTransferProgressEventToD242(const QString &sessionId, qint64 done, qint64 total)
{
    postAs(kNoSender, 4712, {kD242}, sessionId, done, total);
}

// Differs from the other two progress events by its trailing flag, and shares the null sender with
// 4712, while 4819 carries kParlix.
void postTransferProgressEventTo8F0D(const QString &sessionId, qint64 done, qint64 total, bool flag)
{
    postAs(kNoSender, 4780, {k8F0D}, sessionId, done, total, flag);
}

void postTransferFinishedEventToFE98(const QString &sessionId, bool ok, const QString &text)
{
    post(4820, {kFE98}, sessionId, ok, text);
}

void postTransferFinishedEventToD242(const QString &sessionId, bool ok, const QString &text)
{
    post(4713, {kD242}, sessionId, ok, text);
}

void postTransferFinishedEventTo8F0D(const QString &sessionId, bool ok, const QString &text, bool flag)
{
    post(4781, {k8F0D}, sessionId, ok, text, flag);
}

void postTransferResultEvent4296(const QString &sessionId, bool ok, const QString &text, bool flag)
{
    post(4296, {kFE98}, sessionId, ok, text, flag);
}

void postTransferResultEventTo8F0D(const QString &sessionId, bool ok, bool flag, const QString &first,
                                   const QString &second)
{
    post(4783, {k8F0D}, sessionId, ok, flag, first, second);
}

// Same field order as 4783 above, flag before the two strings. 4296 instead puts its flag last,
// after the text, and 4298 has no flag but three strings, so the argument lists cannot be copied
// from one to another.
void postTransferResultEvent4297(const QString &sessionId, bool ok, bool flag, const QString &first,
                                 const QString &second)
{
    post(4297, {kFE98}, sessionId, ok, flag, first, second);
}

void postTransferResultEvent4298(const QString &sessionId, bool ok, const QString &first,
                                 const QString &second, const QString &third)
{
    post(4298, {kFE98}, sessionId, ok, first, second, third);
}

void sendOfflineFileSendingEventToFE98(const QString &text, const OfflineFileData &request)
{
    send(4141, {kFE98}, text, heapField(request));
}

void sendOfflineFileSendingEventTo8F0D(const QString &text, const OfflineFileData &request)
{
    send(4782, {k8F0D}, text, heapField(request));
}

void postTransferEvent4775(const QString &first, const QString &second) { post(4775, {k8F0D}, first, second); }

// The record comes first and the result second, the reverse of 4399, where the flag leads.
void sendMediaDownloadFinishedEventToFE98(const MessageData &message, bool ok)
{
    send(4259, {kFE98}, heapField(message), ok);
}

void sendMediaDownloadFinishedEventTo8F0D(const MessageData &message, bool ok)
{
    send(4778, {k8F0D}, heapField(message), ok);
}

void sendNetworkStateEvent(bool connected) { send(4295, {kFE98}, connected); }
