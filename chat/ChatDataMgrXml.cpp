// ChatDataMgr: routing of XML-bodied messages by the tag of the body's
// document element, and the display forms of stored and history messages.
#include "chat/ChatDataMgr.h"

#include "bridge/ParlixEventSenders.h"
#include "content/XmlMessageBody.h"
#include "core/CLogManger.h"
#include "common/MessageConversion.h"
#include "core/ClientTexts.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "core/MessageReceiptData.h"

#include <QDomElement>

#include <exception>

namespace {

const QString kReceiptRead = QStringLiteral("read");
// Flags of a cancelled online file that the conversation view shows as status "0".
const QString kCancelReceive = QStringLiteral("CancelReceive");
const QString kCancelSend = QStringLiteral("CancelSend");

using TagRenderer = void (ChatDataMgr::*)(MessageData &, const QDomElement &);

// The renderer of each document element tag; "offlinefile" is told apart
// by its duration and handled before the table.
struct TagRoute
{
    const char *tag;
    TagRenderer renderer;
};

const TagRoute kTagRoutes[] = {
    {"VCardfile", &ChatDataMgr::handlePersonCardMessage},
    {"Location", &ChatDataMgr::handleLocationMessage},
    {"sharefile", &ChatDataMgr::handleShareFileMessage},
    {"cloudfile", &ChatDataMgr::handleShareFileMessage},
    {"Mediafile", &ChatDataMgr::handleVideoFileMessage},
    {"fileReceive", &ChatDataMgr::handleFileReceiveMessage},
    {"label", &ChatDataMgr::handleLabelMessage},
    {"rejectAutoReply", &ChatDataMgr::handleRejectAutoReply},
    {"VCardService", &ChatDataMgr::handleServiceCardMessage},
};

TagRenderer rendererOf(const QString &tag, const QDomElement &root)
{
    if (tag == QLatin1String("offlinefile"))
        return XmlMessageBody::childText(root, QStringLiteral("duration")).isEmpty()
                   ? &ChatDataMgr::handleShareFileMessage
                   : &ChatDataMgr::handleAudioFileMessage;
    for (const TagRoute &route : kTagRoutes) {
        if (tag == QLatin1String(route.tag))
            return route.renderer;
    }
    return nullptr;
}

} // namespace

void ChatDataMgr::handleMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleMessage()" << ",msgId=" << message.getMsgId() << "\n";
    const QDomDocument document = XmlMessageBody::parse(message.body);
    const QDomElement root = document.documentElement();
    const QString tag = root.tagName();
    if (root.isNull()) {
        // Plain texts of mobile clients end here too; the body stays out of the log.
        LOG_DEBUG << "ChatDataMgr::handleMessage(),body is no XML document,msgId=" << message.msgId
                  << ",length=" << message.body.size() << "\n";
    }

    if (tag == QLatin1String("CancelOnlinefile")) {
        handleOnlineFileCancel(message, root);
        return;
    }
    if (tag == QLatin1String("takeScreen")) {
        message.type = DisplayType::kTakeScreen;
        discardMessage(message);
        return;
    }
    if (const TagRenderer renderer = rendererOf(tag, root)) {
        (this->*renderer)(message, root);
        return;
    }
    switch (message.chatKind) {
    case ChatKind::kSingle:
        SingleNormalMsgHandle(message);
        return;
    case ChatKind::kRoom:
        handleTextMessage(message);
        return;
    default:
        LOG_DEBUG << "ChatDataMgr::handleMessage(),no renderer for the chat kind,msgId=" << message.msgId
                  << ",chatKind=" << message.chatKind << "\n";
        return;
    }
}

void ChatDataMgr::handleOnlineFileCancel(MessageData &message, const QDomElement &root)
{
    message.type = DisplayType::kOnlineFileCancel;
    const QString fileId = XmlMessageBody::childText(root, QStringLiteral("fileId"));
    const QString flag = XmlMessageBody::childText(root, QStringLiteral("flag"));
    const MessageReceiptData receipt = makeMessageReceipt(message, kReceiptRead);
    postSendReceiptRequestEvent(receipt);
    LOG_INFO << "ChatDataMgr::handleMessage(),在线文件取消,sendMessageReceipt,strSessionId=" << receipt.sessionId
             << ",seqRegion=" << receipt.seqRegion << "\n";
    const QString status = (flag == kCancelReceive || flag == kCancelSend) ? QStringLiteral("0") : QStringLiteral("1");
    // Behind the conversation's hand-overs still held for their rows.
    afterHandOvers(message, [from = message.fromJid, fileId, status, time = message.time, id = message.msgId] {
        postXmlNoticeEvent(from, fileId, status, time, id);
    });
}

void ChatDataMgr::handleRejectAutoReply(MessageData &message, const QDomElement &)
{
    message.type = DisplayType::kRejectAutoReply;
    discardMessage(message);
    if (!message.noAutoReply)
        blockAutoReply(message.fromJid);
}

void ChatDataMgr::MessageDataProcess(MessageData &message)
{
    if (message.chatKind == ChatKind::kRoomNotice && message.type == DisplayType::kRoomNotice) {
        convertHistoryRoomNotice(message);
        return;
    }
    if (message.type == DisplayType::kServiceMessage) {
        convertHistoryService(message);
        return;
    }
    if (message.type == DisplayType::kServiceLinkCard) {
        convertHistoryServiceLink(message);
        return;
    }
    if (message.type == DisplayType::kCustomerServiceNotice) {
        handleCustomerServiceNotice(message);
        return;
    }
    if (message.bodyKind == BodyKind::kXml) {
        notifyReceivedHistoryMsg(message);
        return;
    }
    QString error;
    try {
        handleJsonMessage(message);
        return;
    } catch (const std::exception &thrown) {
        error = QString::fromUtf8(thrown.what());
    } catch (...) {
        error = QStringLiteral("unknown");
    }
    if (message.summary.isEmpty())
        message.summary = ClientTexts::malformedSummary();
    // The body itself stays out of the log.
    LOG_ERROR << "ChatDataMgr::MessageDataProcess(),ERROR,消息格式有误,msgid=" << message.msgId
              << ",bodyKind=" << message.bodyKind << ",length=" << message.body.size() << ",error=" << error << "\n";
}
