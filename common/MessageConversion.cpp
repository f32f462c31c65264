/*
 * Turns roamed server items into messages, messages into stored rows, and messages or sequence
 * regions into receipts. For a server item, the type text first gives the chat kind, which decides
 * how the peer is found and which address fields are filled. The forward flag and the same type
 * text then pick the display type and the parsing. For a row, the display type picks the
 * type-dependent columns before the common ones are filled. Results also depend on the logged-in
 * user, the clock and a running sequence number.
 */
#include "common/MessageConversion.h"

#include "common/CommonFun.h"
#include "core/ClientTexts.h"
#include "core/LocalClock.h"
#include "core/MessageBodyParsers.h"
#include "core/MessageVocabulary.h"

#include <QDateTime>

#include <algorithm>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kExactTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

// Body kinds of service bodies.

const QString kMobileResource = QStringLiteral("mobile");
// Looked for anywhere in the mention list, next to the user's own id.
const QString kMentionAll = QStringLiteral("_all");
const QString kCdataStart = QStringLiteral("<![CDATA[");
const QString kCdataEnd = QStringLiteral("]]>");
const QString kServiceTypeText = QStringLiteral("3");
const QString kConferenceTypeText = QStringLiteral("302");

bool inRange(int value, int first, int last)
{
    return value >= first && value <= last;
}

// The type text is one of the decimal texts first to last.
bool isTypeTextIn(const QString &typeText, int first, int last)
{
    bool isNumber = false;
    const int number = typeText.toInt(&isNumber);
    // Comparing with the number written back refuses other spellings: "+105" and "0105" both parse
    // to 105 but are not the text "105".
    return isNumber && inRange(number, first, last) && typeText == QString::number(number);
}

// The plain text kept for search and summaries of a text-like message.
QString plainTextOf(const QString &html)
{
    QString text = html;
    // Done before the conversion, so that the stored text gets an ordinary space that a search can
    // match.
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    CommonFun::htmlToPlainText(text);
    return text;
}

void fillServiceRow(DBMessageSave &row, const MessageData &message)
{
    const ServiceBusinessData &service = message.serviceBusiness;
    row.content = message.body;
    row.true_content = service.content;
    row.textExtension1 = service.title;
    row.textExtension3 = service.toStatusJson();
}

// The display type decides the stored type, the content columns and the
// type-dependent fields.
void fillTypedFields(DBMessageSave &row, const MessageData &message)
{
    const int type = message.type;
    // Set first as the normal outcome; some cases below overwrite it with another stored type.
    row.message_type = type;
    switch (type) {
    case DisplayType::kText:
        row.content = message.content;
        row.true_content = plainTextOf(message.content);
        row.textExtension1 = message.picFileList;
        // The archive count is stored for room messages only; for other chats the column stays as
        // the row was constructed.
        if (message.chatKind == ChatKind::kRoom)
            row.textExtension2 = message.archiveCount;
        return;
    case DisplayType::kOfflineFile:
    case DisplayType::kCloudFile:
    case DisplayType::kShareFile:
        row.fileName = message.fileName;
        row.fileSize = message.fileSize;
        row.fileId = message.fileId;
        row.extension3Value = QStringLiteral("3");
        return;
    case DisplayType::kLocation:
        row.locationLink = message.mapUrl;
        row.locationAddress = message.address;
        return;
    case DisplayType::kVoice:
        row.mediaPath = message.localFilePath;
        row.mediaDuration = message.mediaDuration;
        row.extension3Value = message.voicePlayed ? QStringLiteral("1") : QStringLiteral("0");
        return;
    case DisplayType::kVideo:
        row.mediaPath = message.localFilePath;
        row.videoPicPath = message.localPicPath;
        row.videoRotate = message.mediaRotate;
        return;
    case DisplayType::kPersonCard:
    case DisplayType::kServiceCard:
        row.cardAvatar = message.cardAvatar;
        row.cardName = message.cardName;
        // A person's key joins two values, so "a" and "b" give "a^b"; a service card's key is the
        // bare cardJid.
        row.cardKey = type == DisplayType::kPersonCard ? message.cardJid + QLatin1Char('^') + message.cardEc
                                             : message.cardJid;
        return;
    case DisplayType::kRoomNotice:
        // The notice shares the stored type of the next case, so message_type alone no longer
        // tells the two apart.
        row.message_type = DisplayType::kRedPacket;
        Q_FALLTHROUGH();
    case DisplayType::kRedPacket:
        row.content = message.body;
        row.emptyExtension1.clear();
        return;
    case DisplayType::kOfflineFileReceived:
        row.true_content = message.body;
        row.receiptFileName = message.fileName;
        return;
    case DisplayType::kServiceMessage:
        fillServiceRow(row, message);
        return;
    case DisplayType::kServiceLinkCard:
        fillServiceRow(row, message);
        row.forwardMark = message.serviceBusiness.forwardMode;
        return;
    case DisplayType::kRecallNotice:
    case DisplayType::kUnsupported:
        row.content = message.body;
        return;
    case DisplayType::kVote:
        row.content = message.body;
        row.true_content = message.vote.t;
        return;
    case DisplayType::kTopicCard:
    case DisplayType::kTopicText:
        row.topicId = message.tid;
        row.topicName = message.tn;
        // A card has only its topic name to search for and leaves the content column alone; a text
        // stores its HTML and the plain form of it.
        if (type == DisplayType::kTopicCard) {
            row.true_content = message.tn;
        } else {
            row.content = message.content;
            row.true_content = plainTextOf(message.content);
        }
        return;
    case DisplayType::kCustomerServiceNotice: {
        const CustomerServiceNotice &notice = message.csNotice;
        row.content = message.body;
        // The stored type depends on who is looking. Outside an agent session a timeout is stored
        // as text, and a closed notice with a nonzero clt as a closed session with its agent id.
        // What remains, such as a closed notice with clt 0 or any notice in an agent session,
        // takes the last branch.
        if (!message.isAgentSession && notice.noticeType == CustomerServiceNotice::kSessionTimeout) {
            row.message_type = DisplayType::kText;
        } else if (!message.isAgentSession && notice.noticeType == CustomerServiceNotice::kClosed && notice.clt != 0) {
            row.message_type = DisplayType::kCustomerServiceClosed;
            row.agentExtension = notice.agtId;
        } else {
            row.message_type = DisplayType::kRedPacket;
            row.emptyExtension1.clear();
        }
        return;
    }
    case DisplayType::kChatRecord:
        row.content = message.body;
        row.true_content = message.chatRecord.title;
        return;
    case DisplayType::kLink:
        row.content = message.body;
        row.true_content = message.link.title;
        return;
    case DisplayType::kJoinValidation:
        row.content = message.body;
        row.true_content = message.joinValidation.validationSentence();
        return;
    case DisplayType::kVideoConference:
        row.content = message.body;
        row.true_content = message.body;
        return;
    case DisplayType::kApply:
        row.content = message.body;
        row.true_content = message.apply.rs;
        row.agentExtension = message.apply.reqid;
        return;
    default:
        break;
    }
    // Only types without a case of their own get here, as the cases above return. Both ends of the
    // ranges count, and such a row keeps its own type number.
    if (inRange(type, 8, 11) || inRange(type, 30, 37)) {
        row.mediaDuration = message.extension2Text;
        return;
    }
    // Any other type keeps only the common columns.
    row.message_type = DisplayType::kText;
}

// The roamed body: a CDATA-wrapped XML body loses its markers and, unless
// it is a service body or a forwarded card, its escaped ampersands.
QString roamedBody(const ServerMessageData &item)
{
    QString body = item.bd;
    if (item.subtp != BodyKind::kXml || !body.contains(kCdataStart))
        return body;
    body.remove(kCdataStart);
    body.remove(kCdataEnd);
    // One level of escaping is undone in a single pass: "&amp;lt;" becomes "&lt;", not "<". The
    // two exceptions go to the service body parser with their escapes intact.
    if (item.tp != kServiceTypeText && !item.fw)
        body.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return body;
}

// Fills the service part from the body. A body with a member of the wrong
// kind leaves the part as the envelope gave it and the message gets the
// malformed-format summary.
void parseServiceBody(MessageData &message, ServiceBusinessData &service, int bodyKind)
{
    if (bodyKind != BodyKind::kXml && bodyKind != BodyKind::kServiceJson)
        return;
    // Only the wrong-kind status changes the summary; other outcomes leave it as it was.
    if (MessageBodyParsers::parseServiceBody(service, message.body, bodyKind) == ContentReadStatus::WrongType)
        message.summary = ClientTexts::malformedSummary();
}

bool mentionsMe(const QString &atList)
{
    if (atList.contains(kMentionAll))
        return true;
    const QString myUserId = CommonFun::getMyUserId();
    // The empty check is needed because a text contains the empty text: without a user id, every
    // message would count as a mention.
    return !myUserId.isEmpty() && atList.contains(myUserId);
}

} // namespace

DBMessageSave messageDataToMessageSave(const MessageData &message)
{
    DBMessageSave row;
    const QString myJid = CommonFun::getMyJid();
    // Runs before the common columns, which do not touch message_type or the other columns chosen
    // here.
    fillTypedFields(row, message);

    row.jid = myJid;
    row.time = message.time;
    row.ztime = message.ztime;
    row.sender = message.sender;
    row.title_color = message.titleColor;
    // The moment of this conversion, not the sending time, which is kept in time and ztime.
    row.receivetime = LocalClock::nowText(kExactTimeFormat);
    // The sequence number keeps ids apart when equal messages from one peer are converted within
    // the same millisecond. Converting one message twice therefore gives two ids; messageid is
    // what stays the same.
    row.id = CommonFun::getSha1Hex(row.receivetime + message.summary + message.peerJid
                                   + CommonFun::nextSequenceNumber());
    row.unique_jid = myJid + message.peerJid;
    row.message_flag = (message.chatKind == ChatKind::kRoom || message.chatKind == ChatKind::kRoomNotice)
                           ? RowFlag::kRoom
                           : RowFlag::kPeer;
    row.messageid = message.msgId;
    // The user's own messages are stored as read from the start, including those sent from another
    // device.
    row.readed = message.fromJid == myJid ? 1 : 0;
    row.senderJid = message.fromJid;
    row.setBurn(message.burnAfterRead);
    row.atlist = message.atList;
    row.sequenceId = message.sequenceId;
    row.bodyKind = message.bodyKind;
    return row;
}

int chatKindFromServerType(const QString &typeText)
{
    if (typeText == QLatin1String("2"))
        return ChatKind::kRoom;
    bool isNumber = false;
    const int number = typeText.toInt(&isNumber);
    if (!isNumber)
        return ChatKind::kSingle;
    // Both limits are exclusive: "101" to "199" are room notices, while "100" and "200" fall
    // through to one-to-one. The same holds for 300 and 400 below.
    if (number > 100 && number < 200)
        return ChatKind::kRoomNotice;
    if (number > 300 && number < 400)
        return ChatKind::kSystem;
    return ChatKind::kSingle;
}

MessageData serverMessageToMessageData(const ServerMessageData &item)
{
    MessageData message;
    const QString myJid = CommonFun::getMyJid();

    message.chatKind = chatKindFromServerType(item.tp);
    message.bodyKind = item.subtp;
    // Unwrapped here once; the service and conference parsers below read message.body, not
    // item.bd.
    message.body = roamedBody(item);
    message.msgId = item.mid;
    message.sessionId = item.sid;

    QString peer;
    // Customer service notices, "201" to "204", count as one-to-one here, so they too can belong
    // to an agent session.
    if (message.chatKind == ChatKind::kSingle)
        message.isAgentSession = CommonFun::isAgentSession(item.sid);
    if (message.isAgentSession)
        peer = CommonFun::toFullJid(CommonFun::getCustomerFromSessionId(item.sid));
    else
        peer = CommonFun::getPeerJid(item.sid);

    // An item without a creator keeps an empty sender instead of an address built from nothing.
    message.fromJid = item.ctr.isEmpty() ? QString() : CommonFun::toFullJid(item.ctr);
    message.mobile = item.ctrRsc == kMobileResource;

    switch (message.chatKind) {
    case ChatKind::kRoom:
        message.toJid = myJid;
        message.roomJid = peer;
        // For example, 4294967301 (2^32 + 5) is stored as 5.
        message.archiveCount = qint32(quint32(quint64(item.arc) & 0xffffffffu));   // the low 32 bits
        message.tid = item.tid;
        message.tn = item.tn;
        break;
    case ChatKind::kRoomNotice:
        message.toJid = myJid;
        message.roomJid = peer;
        break;
    default:
        // Needs fromJid from above. For a received message toJid stays as constructed; only the
        // user's own message names the peer as receiver.
        if (message.fromJid == myJid)
            message.toJid = peer;
        break;
    }

    message.peerJid = peer;
    message.senderNickName = item.ctrNn;
    message.noAutoReply = false;
    // Both texts come from one value, so they differ only in the milliseconds.
    const QDateTime sent = LocalClock::fromMSecsSinceEpoch(item.ct);
    message.time = sent.toString(kTimeFormat);
    message.ztime = sent.toString(kExactTimeFormat);
    message.burnAfterRead = item.bar;

    // Tested before the type text, so a forwarded item of type "3" becomes a link card, not a
    // service message. An item that matches no branch, such as a room message of type "2", keeps
    // the display type it was constructed with.
    if (item.fw) {
        message.type = DisplayType::kServiceLinkCard;
        ServiceBusinessData service = item.serviceBusiness;
        parseServiceBody(message, service, item.subtp);
        // Set after parsing, so the item's own mode wins over anything read from the body.
        service.forwardMode = item.fm;
        message.serviceBusiness = service;
    } else if (item.tp == kServiceTypeText) {
        ServiceBusinessData service = item.serviceBusiness;
        if (message.fromJid == myJid) {
            // The user's own message to a service is shown as text and its body is not parsed; the
            // service part stays as the item gave it.
            message.type = DisplayType::kText;
        } else {
            message.type = DisplayType::kServiceMessage;
            parseServiceBody(message, service, item.subtp);
        }
        message.serviceBusiness = service;
        message.serviceAlertFolded = service.fold;
    } else if (isTypeTextIn(item.tp, 101, 109)) {
        // Narrower than the chat kind: "150" is a room notice by kind but does not get this
        // display type.
        message.type = DisplayType::kRoomNotice;
        message.mucNotice = item.mucNotice;
    } else if (isTypeTextIn(item.tp, 201, 204)) {
        message.type = DisplayType::kCustomerServiceNotice;
        message.csNotice = item.csNotice;
    } else if (item.tp == kConferenceTypeText) {
        message.type = DisplayType::kVideoConference;
        MessageBodyParsers::parseConference(message.videoConference, message.body);
    }

    message.atList = item.ats;
    message.sequenceId = QString::number(item.seq);
    return message;
}

MessageReceiptData makeMessageReceipt(const MessageData &message, const QString &receiptType)
{
    MessageReceiptData receipt;
    receipt.sessionId = message.sessionId;
    // Mentions are looked up for room messages only; in other chats atSeqs stays unset even if the
    // list names the user.
    if (message.chatKind == ChatKind::kRoom && mentionsMe(message.atList))
        receipt.atSeqs = message.sequenceId;
    receipt.seqRegion = message.sequenceId;
    receipt.receiptType = receiptType;
    return receipt;
}

MessageReceiptData makeSessionReceipt(const QString &seqRegion, const QString &peerJid,
                                      const QString &receiptType)
{
    MessageReceiptData receipt;
    // Derived from the peer, as there is no message here to take the session id from.
    receipt.sessionId = CommonFun::getSessionId(peerJid);
    receipt.seqRegion = seqRegion;
    receipt.receiptType = receiptType;
    return receipt;
}

MessageReceiptData makeGroupSessionReceipt(const QString &seqRegion, const QString &peerJid,
                                           const QString &atList, const QString &receiptType)
{
    MessageReceiptData receipt = makeSessionReceipt(seqRegion, peerJid, receiptType);
    // The list is taken for the region as a whole: one mention in it reports the complete region,
    // not the single message that holds it.
    if (mentionsMe(atList))
        receipt.atSeqs = seqRegion;
    return receipt;
}

void sortSequenceNumbers(QList<qint64> &seqs)
{
    // Compared as numbers, so 9 comes before 10; duplicates stay and an empty list is fine.
    std::sort(seqs.begin(), seqs.end());
}
