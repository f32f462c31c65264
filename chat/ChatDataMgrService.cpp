// Service accounts' messages: service messages, service cards posted into
// chats and service-account business cards.
#include "chat/ChatDataMgr.h"

#include "common/CommonFun.h"
#include "common/MessageFileName.h"
#include "common/UserSettings.h"
#include "content/ChatHtmlFragments.h"
#include "content/PeerMarkup.h"
#include "content/ServiceCardSafety.h"
#include "content/SummaryTexts.h"
#include "content/TextPictureHtml.h"
#include "content/VirtualTeamNotice.h"
#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/MessageData.h"
#include "core/MessageVocabulary.h"
#include "transfer/CMediaMsgMgr.h"

#include <QDomElement>
#include <QFileInfo>

namespace {

// Notices whose content is their summary as it stands.
constexpr int kLastContentSummaryNotice = 28;

const QString kVoiceType = QStringLiteral("3");
const QString kServiceNameColor = QStringLiteral("#446B87");
const QString kOwnNameColor = QStringLiteral("#368760");
const QString kAudioFolder = QStringLiteral("/AudioMsgRec/");

QString bracketed(const QString &word)
{
    return QLatin1Char('[') + word + QLatin1Char(']');
}

bool hasLink(const ServiceBusinessData &service)
{
    return !service.hlink.isEmpty() || !service.plink.isEmpty() || !service.mlink.isEmpty();
}

QString withLinkMark(const ServiceBusinessData &service, const QString &text)
{
    return hasLink(service) ? bracketed(QObject::tr("link")) + text : text;
}

bool isContentSummaryNotice(const QString &type)
{
    return VirtualTeamNotice::isNoticeType(type) && type.toInt() <= kLastContentSummaryNotice;
}

// The content of a pushed service message as the sending plug-in filled it
// is peer markup like a roamed one's: kept as far as the allow-list keeps
// it, the links made again by this plug-in (in the text only).
QString pushedHtml(const QString &html)
{
    QString content = PeerMarkup::peerHtml(html);
    CommonFun::linkifyTextNodes(content, QString());
    return content;
}

// The card's content and every article's take that road; the addresses of
// the card and its articles are checked as on the roamed road, and the body
// that the row and the hand-over keep holds its articles as safe.
void sanitisePushedCard(MessageData &message)
{
    ServiceCardSafety::finishContents(message.serviceBusiness, &pushedHtml);
    ServiceCardSafety::emptyUnsafeAddresses(message.serviceBusiness);
    message.body = ServiceCardSafety::safeBody(message.body);
}

// The summary of a rendered service message. A service body that did not
// read arrives with the format-error summary, which it keeps.
void setSummary(MessageData &message, const QString &text)
{
    if (message.summary != ClientTexts::malformedSummary())
        message.summary = text;
}

// Where the voice file of a service message goes: the name the service
// part gives, kept inside the user's voice folder. Empty when there is no
// name or no user folder.
QString voiceFilePath(const QString &fileName)
{
    const UserSettings *settings = CommonFun::getUserSettings();
    if (!settings) {
        LOG_ERROR << "ChatDataMgr::handleServiceMessage(),ERROR,no user settings\n";
        return QString();
    }
    const QString folder = QFileInfo(settings->getMsgFileFolder()).absoluteFilePath() + kAudioFolder;
    const QString path = MessageFileName::localPath(folder, fileName);
    return path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

// The sender line and summary of a service message (display type 38); a
// voice message also gets the local path of its file, and its download
// starts.
void renderServiceMessage(MessageData &message)
{
    message.sender = message.senderNickName;
    message.titleColor = kServiceNameColor;
    const ServiceBusinessData &service = message.serviceBusiness;

    if (service.type == kVoiceType) {
        message.localFilePath = voiceFilePath(service.fileName);
        setSummary(message, bracketed(QObject::tr("voiceAudio")));
        if (!message.localFilePath.isEmpty())
            CMediaMsgMgr::instance()->requestMediaFile(message);
    } else if (isContentSummaryNotice(service.type)) {
        setSummary(message, VirtualTeamNotice::summaryText(service.content));
    } else {
        QString text = service.title;
        if (text.isEmpty())
            text = TextPictureHtml::bodySummary(service.content);
        if (text.isEmpty() && !service.img.isEmpty())
            text = bracketed(QObject::tr("pic"));
        setSummary(message, withLinkMark(service, text));
    }
}

// The sender line of a service card posted into a chat (display type 39)
// and its text: the title, else the content's short text, marked as a link.
QString renderServiceLink(MessageData &message)
{
    message.sender = message.senderNickName;
    message.titleColor = message.fromJid == CommonFun::getMyJid() ? kOwnNameColor : kServiceNameColor;
    const ServiceBusinessData &service = message.serviceBusiness;
    QString text = service.title;
    if (text.isEmpty())
        text = TextPictureHtml::bodySummary(service.content);
    return withLinkMark(service, text);
}

// The card fields of a service account's business card (display type 40).
void readServiceCard(MessageData &message, const QDomElement &card)
{
    message.type = DisplayType::kServiceCard;
    message.cardJid = card.firstChildElement(QStringLiteral("srvCode")).text();
    message.cardName = card.firstChildElement(QStringLiteral("title")).text();
    // The photo is the account's file id or address: loaded by the view.
    message.cardAvatar =
        ServiceCardSafety::keptAddress(card.firstChildElement(QStringLiteral("photo")).text(), QStringLiteral("cardAvatar"));
}

// The mentions of a card posted into a room (display type 39), in its
// atText: the poster's text escaped before it becomes the plug-in's mention
// links. Every copy of the message that goes to the view carries them so.
QString renderLinkMentions(MessageData &message)
{
    ServiceBusinessData &service = message.serviceBusiness;
    QString mentions = PeerMarkup::escapeText(service.atText);
    if (ChatHtmlFragments::buildMentionHtml(mentions, message.peerJid))
        message.mentionsMe = true;
    service.atText = mentions;
    return mentions;
}

} // namespace

void ChatDataMgr::handleServiceMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleServiceMessage()" << ",msgId=" << message.getMsgId() << "\n";
    sanitisePushedCard(message);
    renderServiceMessage(message);
    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleServiceLinkMessage(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleServiceLinkMessage()" << ",msgId=" << message.getMsgId() << "\n";
    sanitisePushedCard(message);
    QString text = renderServiceLink(message);
    if (message.chatKind == ChatKind::kRoom)
        text = message.sender + QLatin1Char(':') + text + TextPictureHtml::bodySummary(renderLinkMentions(message));
    setSummary(message, text);

    if (CommonFun::getUserIdFromJid(message.fromJid).isEmpty())
        message.fromJid = CommonFun::toFullJid(message.serviceBusiness.srvCode);

    saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::handleServiceCardMessage(MessageData &message, const QDomElement &card)
{
    LOG_DEBUG << "entry fun ChatDataMgr::handleServiceCardMessage()" << ",msgId=" << message.getMsgId() << "\n";
    readServiceCard(message, card);
    if (SummaryTexts::handleKindTipMessage(message))
        saveReceivedMessage(message);
    notifyMsgReceived(message);
}

void ChatDataMgr::convertHistoryService(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::convertHistoryService()" << ",msgId=" << message.getMsgId() << "\n";
    // The reader made the service part safe; the row keeps the body.
    message.body = ServiceCardSafety::safeBody(message.body);
    renderServiceMessage(message);
}

void ChatDataMgr::convertHistoryServiceLink(MessageData &message)
{
    LOG_DEBUG << "entry fun ChatDataMgr::convertHistoryServiceLink()" << ",msgId=" << message.getMsgId() << "\n";
    message.body = ServiceCardSafety::safeBody(message.body);
    setSummary(message, renderServiceLink(message));
    // The newest item of an unread page goes to the view as rendered here.
    if (message.chatKind == ChatKind::kRoom)
        renderLinkMentions(message);
}

void ChatDataMgr::convertHistoryServiceCard(MessageData &message, const QDomElement &card)
{
    readServiceCard(message, card);
    handleKindTipMessage(message, !m_renderOnly);
}
