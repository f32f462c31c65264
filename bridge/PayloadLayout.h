#ifndef PARLIX_PAYLOADLAYOUT_H
#define PARLIX_PAYLOADLAYOUT_H

#include <QString>
#include <QStringList>

class BaseEvent;

// Reads an event's payload by a layout and writes it out as text, for log
// lines, the demo host and tests. A layout lists the fields in order,
// separated by blanks:
//   text int bool int64 bytes url texts textmap    plain values
//   &Type                                           the address of a record the event owns
//   &same                                           the previous address once more
// Record types: MessageData, MessageList, FileTransferData, OfflineFileData,
// MucRoomData, MucRoomList, MucMemberData, MucMemberList, MemberInfoMap,
// DingMsgData, DingMsgList, DingReplyList, MessageReceiptData, LatestList,
// AgentLatestList, RowList, RangeList, TextList, TextMap, IntMap, Int64Map,
// Int64List, VcardInfo, MySessionData, MySessionList, SessionNoticeList,
// ServerMessageList, FriendData, SelfContactData.
// Records show their ids and sizes only, never bodies. An address that the
// event does not own is not read ("not owned"); 0 shows as "null".
class PayloadLayout
{
public:
    static QString describe(const BaseEvent &event, const QString &layout);
    // The field texts one by one; missing fields read as "missing".
    static QStringList fields(const BaseEvent &event, const QString &layout);
    // The display fields of every message record (&MessageData) the
    // payload carries: msgId, type, body, content and summary, one text each.
    static QStringList messageDisplays(const BaseEvent &event, const QString &layout);
    // True when every token of layout is known.
    static bool isValid(const QString &layout);
};

#endif
