#ifndef PARLIX_MESSAGEVOCABULARY_H
#define PARLIX_MESSAGEVOCABULARY_H

#include <QString>

// The numbers and flags a chat message carries, declared once: its chat kind
// (MessageData::chatKind), its display type (MessageData::type, the same
// number as the stored message_type), its body kind (MessageData::bodyKind)
// and the flags of its stored row.

// MessageData::chatKind.
namespace ChatKind {
constexpr int kRoomNotice = 1; // group-chat system notice
constexpr int kSingle = 2;     // one-to-one chat (also customer-service and service-account chats)
constexpr int kRoom = 3;       // group-chat message
constexpr int kSystem = 4;     // system message of the 3xx server types
} // namespace ChatKind

// MessageData::type, the stored message_type.
namespace DisplayType {
constexpr int kText = 0;
constexpr int kOfflineFile = 1;
constexpr int kLocation = 2;
constexpr int kVoice = 3;
constexpr int kVideo = 4;
constexpr int kPersonCard = 5;
constexpr int kCloudFile = 14;
constexpr int kShareFile = 17;
constexpr int kOnlineFileCancel = 19; // an online file cancelled by the peer
constexpr int kRedPacket = 20;
constexpr int kOfflineFileReceived = 21;
constexpr int kLabel = 25;
constexpr int kRejectAutoReply = 27; // the peer wants no automatic replies
constexpr int kTakeScreen = 28;      // the peer took a screenshot
constexpr int kRoomNotice = 29;
constexpr int kServiceMessage = 38;
constexpr int kServiceLinkCard = 39;
constexpr int kServiceCard = 40;
constexpr int kRecallNotice = 41;
constexpr int kVote = 42;
constexpr int kUnsupported = 43;
constexpr int kTopicCard = 44;
constexpr int kTopicText = 45;
constexpr int kCustomerServiceNotice = 46;
constexpr int kCustomerServiceClosed = 47; // a closed customer-service session
// Types from here on (and negative ones) have no extension columns.
constexpr int kFirstUnmapped = 48;
constexpr int kChatRecord = 49;
constexpr int kLink = 50;
constexpr int kJoinValidation = 51;
constexpr int kVideoConference = 52;
constexpr int kForB488 = 53; // handed to the type-53 plug-in
constexpr int kApply = 54;
} // namespace DisplayType

// MessageData::bodyKind: 0 for an XML body, otherwise the JSON kind code.
namespace BodyKind {
constexpr int kXml = 0;
constexpr int kText = 1;
constexpr int kRichText = 2;
constexpr int kPicture = 3;
constexpr int kTextImage = 4;
constexpr int kServiceJson = 5;
constexpr int kLocation = 12;
constexpr int kVideo = 13;
constexpr int kVoice = 14;
constexpr int kShareFile = 21;
constexpr int kOfflineFile = 22;
constexpr int kCloudFile = 23;
constexpr int kOfflineFileReceived = 25;
constexpr int kPersonCard = 31;
constexpr int kServiceCard = 32;
constexpr int kVote = 33;
constexpr int kTopicCard = 34;
constexpr int kRedPacket = 35;
constexpr int kChatRecord = 36;
constexpr int kLink = 37;
constexpr int kJoinValidation = 38;
constexpr int kApply = 39;
constexpr int kVideoConference = 51;
constexpr int kTopicText = 1001;
} // namespace BodyKind

// Flags of a stored message row.
namespace RowFlag {
inline const QString kRoom = QStringLiteral("G");  // message_flag of room traffic (chat kinds 1 and 3)
inline const QString kPeer = QStringLiteral("F");  // message_flag of everything else
inline const QString kBurn = QStringLiteral("T");  // burnFlag of a burn-after-reading message
inline const QString kNoBurn = QStringLiteral("F"); // burnFlag of any other message
} // namespace RowFlag

#endif
