#include "content/NoticeTexts.h"

#include "content/PeerMarkup.h"
#include "core/CustomerServiceNotice.h"

#include <QObject>

#include <functional>

namespace {

constexpr int kSecondsPerMinute = 60;

// The texts of a closed session by close type, as the customer sees them.
const char *const kClosedByType[] = {
    "sessionClosed",
    "sessionClosedByAgent",
    "userTimeoutSessionClosed",
    "agentTimeoutSessionClosed",
};

// Puts a value into the text: escaped for the body, as it is for the summary.
using Fill = std::function<QString(const QString &)>;

NoticeTexts::Text bothForms(const std::function<QString(const Fill &)> &build)
{
    return {build(&PeerMarkup::escapeText), build([](const QString &value) { return value; })};
}

QString translated(const char *key)
{
    return QObject::tr(key);
}

QString customerServiceText(const CustomerServiceNotice &notice, bool agent, bool own, const QString &senderNickName,
                            const Fill &fill)
{
    switch (notice.noticeType) {
    case CustomerServiceNotice::kJoined:
        return agent ? translated("joinSession").arg(fill(notice.userName))
                     : translated("serviceForYou").arg(fill(notice.agentName));
    case CustomerServiceNotice::kTransferred:
        if (agent) {
            if (!own)
                return translated("fromAgentTransferSession").arg(fill(senderNickName));
            return notice.wgN.isEmpty() ? translated("sessionTransferTo").arg(fill(notice.agentName))
                                        : translated("sessionTransferToGroup").arg(fill(notice.wgN));
        }
        return notice.wgN.isEmpty()
                   ? translated("helloSessionTransferTo").arg(fill(notice.agentName))
                   : translated("helloSessionTransferToGroup").arg(fill(notice.wgN), fill(notice.agentName));
    case CustomerServiceNotice::kClosed:
        if (agent)
            return translated("thisSessionClosed");
        if (notice.clt < 0 || notice.clt >= int(sizeof kClosedByType / sizeof *kClosedByType))
            return QString();
        return translated(kClosedByType[notice.clt]);
    case CustomerServiceNotice::kSessionTimeout:
        if (own)
            return QString();
        return translated("systemSessionTimeoutNotice")
            .arg(QString::number(notice.idle / kSecondsPerMinute), QString::number(notice.cdown));
    default:
        return QString();
    }
}

} // namespace

NoticeTexts::Text NoticeTexts::customerServiceNotice(const CustomerServiceNotice &notice, bool agent, bool own,
                                                     const QString &senderNickName)
{
    return bothForms([&](const Fill &fill) { return customerServiceText(notice, agent, own, senderNickName, fill); });
}

NoticeTexts::Text NoticeTexts::recallNotice(bool own, const QString &senderNickName)
{
    const QString recalled = translated("recallOneMsg");
    if (own) {
        const QString text = translated("youNormal") + recalled;
        return {text, text};
    }
    return bothForms([&](const Fill &fill) {
        return QLatin1Char('"') + fill(senderNickName) + QLatin1Char('"') + recalled;
    });
}

NoticeTexts::Text NoticeTexts::redPacket(bool own, const QString &senderNickName)
{
    const QString taken = translated("receiveRedPacket");
    if (own) {
        const QString text = translated("youNormal") + taken;
        return {text, text};
    }
    return bothForms([&](const Fill &fill) { return fill(senderNickName) + taken; });
}

NoticeTexts::Text NoticeTexts::offlineFileReceived(bool own, const QString &fileName, const QString &sizeText)
{
    if (own) {
        const QString text = translated("succRecvOfflineFile");
        return {text, text};
    }
    return bothForms([&](const Fill &fill) {
        return translated("otherGetYourFileSuccess") + QStringLiteral(":\"") + fill(fileName)
               + QStringLiteral("\"(") + sizeText + QLatin1Char(')');
    });
}
