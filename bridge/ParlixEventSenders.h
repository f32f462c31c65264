/*
 * Declares the calls through which the rest of the program emits events to other plug-ins, grouped
 * by messages, contacts, rooms, urgent messages and transfers. They are free functions without a
 * shared object, so nothing has to be created or closed here by the caller. Where a receiver has
 * its own variant, the suffix To plus its id names it, and the caller chooses which to call. All
 * return void except sendRoomHeadImageEvents, whose result is the path to display; none reports
 * whether an event was handled.
 */
#ifndef PARLIX_PARLIXEVENTSENDERS_H
#define PARLIX_PARLIXEVENTSENDERS_H

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// Forward declarations are enough because these types appear only behind const references,
// including as elements of QList and QVector. A caller that builds such a record or container must
// include its full header, as the source file does to copy them.
class AgentLatestFriendData;
class DBMessageSave;
class DingMsgData;
class DingReplyData;
class FileTransferData;
class LatestFriendData;
class MessageData;
class MessageReceiptData;
class MucMemberData;
class MucRoomData;
class OfflineFileData;
class SeqRange;

// One operation per outgoing message id and receiving plug-in. A name that
// begins with post posts the event; one that begins with send delivers it
// synchronously. Records and containers are passed by reference and travel
// as the address of a heap copy that each event owns.

// --- Messages, roaming history and sessions ---
void sendMessageReceivedEventToFE98(const MessageData &message);
// Each variant reaches one plug-in only. To inform several, call each of them; every call makes
// its own copy of the message.
void sendMessageReceivedEventTo8F0D(const MessageData &message);
void sendMessageReceivedEventToB488(const MessageData &message);
void postXmlNoticeEvent(const QString &senderJid, const QString &fileId, const QString &state,
                        const QString &messageTime, const QString &messageId);
// An empty list of ranges is not filtered out: the event is posted all the same, so a caller with
// nothing to ask for must not call this.
void postServerMessageRequestEvent(const QString &sessionId, const QList<SeqRange> &ranges,
                                   const QString &requesterTag);
void sendServerMessageResultEventToFE98(bool success, const QString &sessionId, const QString &text,
                                        const QList<DBMessageSave> &rows);
// Same id 4531 and same fields as the variant above; only the receiver differs. A new field has to
// go into both to keep them alike.
void sendServerMessageResultEventTo8F0D(bool success, const QString &sessionId, const QString &text,
                                        const QList<DBMessageSave> &rows);
void postServerMessagesEvent(const QString &sessionId, const QString &sequenceId,
                             const QMap<QString, QString> &pictures);
// Here the receiver has its own id, 4779 instead of 4589, though the fields are the same.
void postServerMessagesEventTo8F0D(const QString &sessionId, const QString &sequenceId,
                                   const QMap<QString, QString> &pictures);
void postServerMessageFailedEvent(bool flag, const QString &peerJid);
void sendRoamingMessageEventToFE98(const QString &peerJid, const MessageData &message, qint64 count);
// Uses 4777 and has no count, unlike the 4681 variant for kFE98, so the two calls are not simple
// copies of each other.
void sendRoamingMessageEventTo8F0D(const QString &peerJid, const MessageData &message);
void sendSessionMessagesEvent(const QString &first, const QString &second, const QList<MessageData> &messages);
void postServiceMsgStatusEvent(const QString &text, const QMap<QString, QString> &status);
void postMessageExtensionEvent(const QString &jid, const QString &sequence, int value);
void postMessageExtensionMapEvent(const QString &jid, const QMap<QString, int> &values);
void postMessageAckEventToFE98(const QString &first, const QString &second, const QString &third,
                               const QString &fourth);
// Four strings of one type in a row: the compiler cannot detect a wrong order, and both variants
// use the id 4595 with the same order.
void postMessageAckEventTo8F0D(const QString &first, const QString &second, const QString &third,
                               const QString &fourth);
void postMessageStatusEventToFE98(const MessageReceiptData &receipt);
// Posts 4597, whereas the kFE98 variant posts 4596, with the same receipt record in each.
void postMessageStatusEventTo8F0D(const MessageReceiptData &receipt);
void postSendReceiptRequestEvent(const MessageReceiptData &receipt);
void postMessageReceiptEvent(const QString &first, const QString &second);
void postSessionStateChangedEvent(const QString &sessionId);
void postSessionSequenceEvent(const QString &text, qint64 number, int value);
void postLatestContactsEvent(const QVector<LatestFriendData> &contacts);
// Takes AgentLatestFriendData, not the LatestFriendData of the variant above, so one list cannot
// serve both calls. That other variant reaches two plug-ins with a single call.
void postLatestContactsEventTo8F0D(const QVector<AgentLatestFriendData> &contacts);
void sendJidListEvent(const QStringList &jids);
// Besides the flag it differs from sendJidListEvent in id, 4610 against 4611, and in being
// asynchronous.
void postJidListEvent(const QStringList &jids, bool flag);
void postJidListPairEvent(const QStringList &first, const QStringList &second, bool flag);

// --- Contacts and automatic replies ---
void sendAutoReplyEvent(const QString &peerJid, const QString &reply);
void postAutoReplyEvent(const QString &senderJid, const QString &senderNickname);
void sendIncomingMessageJidEvent(const QString &userId);
void postSessionTextEvent(const QString &peerJid, const QString &nickname);
void postRoomMembersRequestEvent(const QList<MucMemberData> &members);

// --- Rooms ---
void postRoomInfoChangedEvent(const QString &roomJid, const QString &second, const QString &third);
void sendRoomRemovedEvent(const QString &roomJid);
void sendRoomClearedEvent(const QString &roomJid);
// Reaches only k77CC. sendRoomRemovedEvent also reaches kFE98, and sendRoomClosedEvent reaches
// kFE98 alone, so the choice among them decides who learns of the change.
void sendRoomRemovedFromListEvent(const QString &roomJid);
void sendRoomClosedEvent(const QString &roomJid);
// 4433 to the room list, the conversation window and the room records; then,
// when the room is being cleared (flag false), 4443 with its jid.
void sendRoomDataEvents(const MucRoomData &room, bool flag);
void sendRoomSubjectEvent(const QString &roomJid, const QString &newManagerJid,
                          const QString &previousManagerJid);
void sendRoomSubjectEventToSelf(const QString &first, const QString &second);
void postRoomMemberUpdatedEvent(bool flag, const QString &roomJid, const MucMemberData &member);
void postRoomMembersLoadedEvent(bool flag, const QString &roomJid, const QList<MucMemberData> &members);
void postRoomMembersResultEvent(const QString &roomJid, const QMap<QString, QString> &result);
// The count is a string, so the caller formats the number; 12 has to be passed as "12".
void sendRoomMemberListChangedEvent(const QString &roomJid, const QString &memberCount);
void postGetRoomMembersRequestEvent(const QString &roomJid);
// Has no fields: the message id alone is the request.
void postRoomListRequestEvent();
void sendMucNoticeEvent(const QString &roomJid);
void sendRoomJidEvent4516(const QString &roomJid);
void sendRoomInviteEvent4158(const QString &ownerJid);
void sendMucExtensionListEvent(const QString &text, const QStringList &members);
void postMucExtensionEvent(const QString &text, const QStringList &members, bool flag);
void sendInviteToGroupFailedEvent(const QString &first, const QString &second);
void postRoomNoticeEvent(const QString &noticeKey, const QString &second, const QString &third,
                         const QString &fourth, const QString &fifth);
void postRoomMemberChangedEvent(const QString &first, const QString &second);
void postRoomMessageSettingEvent(const QString &roomJid, bool setting);
// Takes an int, is synchronous and goes to kFE98, while the posted call above takes a bool and
// goes to k77CC. A number passed to that one collapses to true for any nonzero value, so 2 and 1
// become the same there.
void sendRoomMessageSettingEvent(const QString &roomJid, int setting);
void sendChangeMucClassifyEvent(const QString &roomJid, const QString &classify);
// The classification is an int here but a string in sendChangeMucClassifyEvent, so a caller that
// uses both has to convert it.
void postMucClassifyChangedEvent(const QString &roomJid, int classify);
void postSaveLocalMucEvent(const QString &roomJid, const QString &reason);
void postRoomEvent4614(const QString &sessionId);
// The head-image path to show for jid: built-in resources as they are, an
// existing file (asked to be refreshed once per jid for kind 0), else the
// default image of the kind after asking for the download.
QString sendRoomHeadImageEvents(const QString &jid, const QString &path, int kind, const QString &extra);
void postRoomNoticeContentEvent(const QString &roomJid, const QString &notice);
void postRoomEvent4799(const QString &roomJid, const QString &text, bool flag);
void postRoomEvent4835(const QString &roomJid, const QString &text, bool flag);
void postRoomEvent4827(const QString &roomJid, const QString &text, bool flag);
void postEvent4299(const QString &first, const QString &second, const QString &third, bool flag);
void postEvent4449(bool flag, const QString &first, const QString &second);
void sendEvent4450(const QString &first, const QString &second);

// --- Urgent (ding) messages ---
void postDingMsgSessionsEvent(bool success, int kind, bool flag, int unacknowledgedCount,
                              const DingMsgData &dingMsg);
// 4812 to the conversation window; also to the urgent-message plug-in for
// type 2, and for type 0 when the first reply mentions the user.
void postDingReplyEvent(bool success, int type, int lastSequence, int fourth, int fifth,
                        const QList<DingReplyData> &replies);
void postDingConfirmEvent(const QString &sessionId, const QString &time, bool confirmed,
                          int unacknowledgedCount);
void postDingSessionStateEvent(const QString &sessionId, bool flag, qint64 value);
// One event carries the whole map, so several sequences can be reported in a single call; an empty
// map is still posted.
void postDingReadSequenceEvent(const QMap<QString, qint64> &sequences);
void postDingChangedEvent(const QString &sessionId);
void postDingSessionsEvent(const QString &sessionId, const QList<qint64> &users);
void postDingAudioDownloadedEvent(bool ok, const QString &first, const QString &second, const QString &third);

// --- File and media transfers ---
void postAcceptOnlineFileEvent(const QString &sessionId, const QString &savePath, bool resume, qint64 size);
void sendRemoveOnlineFileEvent(const QString &sessionId);
void postOnlineFileRemovedEvent(const QString &sessionId, int value, const QString &senderId);
void sendOnlineFileSentEvent(const FileTransferData &transfer);
void postOnlineFileSentEvent(bool flag, const MessageData &message);
void sendOnlineFileEvent4379(const MessageData &message);
void postOnlineFileEvent4151(const FileTransferData &transfer);
void postOnlineFileEvent4155(const QString &id, const FileTransferData &transfer);
void postOnlineFileInviteEvent(const FileTransferData &transfer);
void postFileErrorEvent(const QString &sessionId, int error);
void postOnlineFileProgressEvent(const QString &sessionId, qint64 done, qint64 total, bool offlineReceiving);
void postTransferProgressEventToFE98(const QString &sessionId, qint64 done, qint64 total);
void postTransferProgressEventToD242(const QString &sessionId, qint64 done, qint64 total);
// Progress has one call per receiver with separate ids: 4819, 4712 and 4780. Only this one takes a
// flag, as does the matching finished event 4781.
void postTransferProgressEventTo8F0D(const QString &sessionId, qint64 done, qint64 total, bool flag);
void postTransferFinishedEventToFE98(const QString &sessionId, bool ok, const QString &text);
void postTransferFinishedEventToD242(const QString &sessionId, bool ok, const QString &text);
// ok precedes the text and flag follows it. The finished events for kFE98 and kD242 stop after the
// text.
void postTransferFinishedEventTo8F0D(const QString &sessionId, bool ok, const QString &text, bool flag);
void postTransferResultEvent4296(const QString &sessionId, bool ok, const QString &text, bool flag);
void postTransferResultEventTo8F0D(const QString &sessionId, bool ok, bool flag, const QString &first,
                                   const QString &second);
void postTransferResultEvent4297(const QString &sessionId, bool ok, bool flag, const QString &first,
                                 const QString &second);
void postTransferResultEvent4298(const QString &sessionId, bool ok, const QString &first,
                                 const QString &second, const QString &third);
void sendOfflineFileSendingEventToFE98(const QString &text, const OfflineFileData &request);
// Uses 4782 where the kFE98 variant uses 4141; the fields are the same, and both return only after
// the receiver has handled the request.
void sendOfflineFileSendingEventTo8F0D(const QString &text, const OfflineFileData &request);
void postTransferEvent4775(const QString &first, const QString &second);
void sendMediaDownloadFinishedEventToFE98(const MessageData &message, bool ok);
void sendMediaDownloadFinishedEventTo8F0D(const MessageData &message, bool ok);
// Sends on every call, without comparing with an earlier state, so a caller that wants to report
// changes only has to detect them itself.
void sendNetworkStateEvent(bool connected);

#endif
