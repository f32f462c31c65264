/*
 * Composes one-line notices from localized phrases and the names put into them. Each notice with a
 * foreign name is built twice by the same function, once with escaped values for the HTML body and
 * once with the values as they are for the summary. Phrases without such a value are built once
 * and used for both forms.
 */
#include "content/NoticeTexts.h"

#include "content/PeerMarkup.h"
#include "core/ClientTexts.h"
#include "core/CustomerServiceNotice.h"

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

// The order of the two results follows the members of Text: html first, then plain. build runs
// only during this call, so the callers' lambdas may capture by reference.
NoticeTexts::Text bothForms(const std::function<QString(const Fill &)> &build)
{
    return {build(&PeerMarkup::escapeText), build([](const QString &value) { return value; })};
}

// Each name must go through fill, else it would reach the HTML form unescaped. An empty result
// means that there is nothing to show.
QString customerServiceText(const CustomerServiceNotice &notice, bool agent, bool own, const QString &senderNickName,
                            const Fill &fill)
{
    switch (notice.noticeType) {
    case CustomerServiceNotice::kJoined:
        // Each side is told the other's name: the agent the customer's, the customer the agent's.
        return agent ? ClientTexts::tr("joinSession").arg(fill(notice.userName))
                     : ClientTexts::tr("serviceForYou").arg(fill(notice.agentName));
    case CustomerServiceNotice::kTransferred:
        if (agent) {
            if (!own)
                return ClientTexts::tr("fromAgentTransferSession").arg(fill(senderNickName));
            return notice.wgN.isEmpty() ? ClientTexts::tr("sessionTransferTo").arg(fill(notice.agentName))
                                        : ClientTexts::tr("sessionTransferToGroup").arg(fill(notice.wgN));
        }
        // The two-argument arg() fills both places in one pass, so a "%2" inside a group name is
        // not taken for a place.
        return notice.wgN.isEmpty()
                   ? ClientTexts::tr("helloSessionTransferTo").arg(fill(notice.agentName))
                   : ClientTexts::tr("helloSessionTransferToGroup").arg(fill(notice.wgN), fill(notice.agentName));
    case CustomerServiceNotice::kClosed:
        if (agent)
            return ClientTexts::tr("thisSessionClosed");
        // The close type is the index into the table: 0 to 3 have a text, while -1 or 4 gives an
        // empty one.
        if (notice.clt < 0 || notice.clt >= int(sizeof kClosedByType / sizeof *kClosedByType))
            return QString();
        return ClientTexts::tr(kClosedByType[notice.clt]);
    case CustomerServiceNotice::kSessionTimeout:
        if (own)
            return QString();
        // The idle time is shown in minutes, so 300 becomes 5; cdown is shown unconverted.
        return ClientTexts::tr("systemSessionTimeoutNotice")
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
    const QString recalled = ClientTexts::tr("recallOneMsg");
    if (own) {
        const QString text = ClientTexts::tr("youNormal") + recalled;
        return {text, text};
    }
    // Only the nick name is escaped; the quotes around it stand between tags, where they need no
    // escaping.
    return bothForms([&](const Fill &fill) {
        return QLatin1Char('"') + fill(senderNickName) + QLatin1Char('"') + recalled;
    });
}

NoticeTexts::Text NoticeTexts::redPacket(bool own, const QString &senderNickName)
{
    const QString taken = ClientTexts::tr("receiveRedPacket");
    if (own) {
        const QString text = ClientTexts::tr("youNormal") + taken;
        return {text, text};
    }
    return bothForms([&](const Fill &fill) { return fill(senderNickName) + taken; });
}

// For the own user the file name and size text are not used.
NoticeTexts::Text NoticeTexts::offlineFileReceived(bool own, const QString &fileName, const QString &sizeText)
{
    if (own) {
        const QString text = ClientTexts::tr("succRecvOfflineFile");
        return {text, text};
    }
    return quotedFileNotice(ClientTexts::tr("otherGetYourFileSuccess") + QLatin1Char(':'), fileName, sizeText);
}

// Only fileName is escaped; lead and sizeText enter the HTML as they are, so they must not carry a
// peer's text. With lead "Got:", name "a&b" and size "3 KB" the plain form is Got:"a&b"(3 KB), and
// the HTML form has "a&amp;b" in it.
NoticeTexts::Text NoticeTexts::quotedFileNotice(const QString &lead, const QString &fileName, const QString &sizeText)
{
    return bothForms([&](const Fill &fill) {
        return lead + QLatin1Char('"') + fill(fileName) + QStringLiteral("\"(") + sizeText + QLatin1Char(')');
    });
}
