/*
 * Turns a C++ type into the layout word that stands for it, entirely at compile time.
 * IncomingEventTable looks up a word for the fields its rows read: kPlainWord for a value stored
 * in the payload itself, kRecordWord with "&" in front for a 64-bit address of a record. It joins
 * the words with spaces in reading order, so the row of 4416, a text followed by two records, gets
 * the layout "text &MemberInfoMap &TextMap". Lookup is by exact type, and both templates fall back
 * to null for a type without an entry.
 */
#ifndef PARLIX_PAYLOADWORDS_H
#define PARLIX_PAYLOADWORDS_H

#include "core/AgentLatestFriendData.h"
#include "core/DBMessageSave.h"
#include "core/DingMsgData.h"
#include "core/DingReplyData.h"
#include "core/FileTransferData.h"
#include "core/FriendData.h"
#include "core/LatestFriendData.h"
#include "core/MessageData.h"
#include "core/MessageReceiptData.h"
#include "core/MucMemberData.h"
#include "core/MucMemberInfo.h"
#include "core/MucRoomData.h"
#include "core/MySessionData.h"
#include "core/OfflineFileData.h"
#include "core/SelfContactData.h"
#include "core/SeqRange.h"
#include "core/ServerMessageData.h"
#include "core/SessionNoticeData.h"
#include "core/VcardInfo.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

// The layout words of PayloadLayout for the C++ types that travel in event
// payloads: kPlainWord for values written in place, kRecordWord for the
// records and containers that travel by address ("&" + the word).
namespace PayloadWords {

// Null for a type that has no word. Using such a type still compiles, and QLatin1String makes an
// empty text of the null, so a new field type needs its own entry to show up in a layout.
template <typename T>
inline constexpr const char * kPlainWord = nullptr;
template <> inline constexpr const char * kPlainWord<QString> = "text";
template <> inline constexpr const char * kPlainWord<int> = "int";
template <> inline constexpr const char * kPlainWord<bool> = "bool";
template <> inline constexpr const char * kPlainWord<qint64> = "int64";
template <> inline constexpr const char * kPlainWord<QByteArray> = "bytes";
template <> inline constexpr const char * kPlainWord<QUrl> = "url";
// This type has a record word as well: the row of 4423 reads its list in place and shows "texts",
// while 4436 receives the address of one and shows "&TextList".
template <> inline constexpr const char * kPlainWord<QStringList> = "texts";
template <> inline constexpr const char * kPlainWord<QMap<QString, QString>> = "textmap";

// Kept apart from kPlainWord because some types travel both ways. void stays null here; the table
// itself names the untyped record of 4810.
template <typename T>
inline constexpr const char * kRecordWord = nullptr;
template <> inline constexpr const char * kRecordWord<MessageData> = "MessageData";
template <> inline constexpr const char * kRecordWord<QList<MessageData>> = "MessageList";
template <> inline constexpr const char * kRecordWord<FileTransferData> = "FileTransferData";
template <> inline constexpr const char * kRecordWord<OfflineFileData> = "OfflineFileData";
template <> inline constexpr const char * kRecordWord<MucRoomData> = "MucRoomData";
template <> inline constexpr const char * kRecordWord<QList<MucRoomData>> = "MucRoomList";
template <> inline constexpr const char * kRecordWord<MucMemberData> = "MucMemberData";
template <> inline constexpr const char * kRecordWord<QList<MucMemberData>> = "MucMemberList";
template <> inline constexpr const char * kRecordWord<QMap<QString, MucMemberInfo>> = "MemberInfoMap";
template <> inline constexpr const char * kRecordWord<DingMsgData> = "DingMsgData";
template <> inline constexpr const char * kRecordWord<QList<DingMsgData>> = "DingMsgList";
template <> inline constexpr const char * kRecordWord<QList<DingReplyData>> = "DingReplyList";
template <> inline constexpr const char * kRecordWord<MessageReceiptData> = "MessageReceiptData";
// An address in a payload carries no type, so the container named here has to be the one the
// sender really built, element type included.
template <> inline constexpr const char * kRecordWord<QVector<LatestFriendData>> = "LatestList";
template <> inline constexpr const char * kRecordWord<QVector<AgentLatestFriendData>> = "AgentLatestList";
template <> inline constexpr const char * kRecordWord<QList<DBMessageSave>> = "RowList";
template <> inline constexpr const char * kRecordWord<QList<SeqRange>> = "RangeList";
template <> inline constexpr const char * kRecordWord<QStringList> = "TextList";
template <> inline constexpr const char * kRecordWord<QMap<QString, QString>> = "TextMap";
template <> inline constexpr const char * kRecordWord<QMap<QString, int>> = "IntMap";
template <> inline constexpr const char * kRecordWord<QMap<QString, qint64>> = "Int64Map";
template <> inline constexpr const char * kRecordWord<QList<qint64>> = "Int64List";
template <> inline constexpr const char * kRecordWord<VcardInfo> = "VcardInfo";
template <> inline constexpr const char * kRecordWord<MySessionData> = "MySessionData";
template <> inline constexpr const char * kRecordWord<QList<MySessionData>> = "MySessionList";
template <> inline constexpr const char * kRecordWord<QList<SessionNoticeData>> = "SessionNoticeList";
template <> inline constexpr const char * kRecordWord<QList<ServerMessageData>> = "ServerMessageList";
template <> inline constexpr const char * kRecordWord<FriendData> = "FriendData";
template <> inline constexpr const char * kRecordWord<SelfContactData> = "SelfContactData";

} // namespace PayloadWords

#endif
