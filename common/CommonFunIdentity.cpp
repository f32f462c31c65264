/*
 * Answers questions about users, rooms and sessions by reading the text of their ids and the
 * current login record. A session between two users is named by both user ids in sorted order
 * joined with "_", while a room is its own session, so many methods test for a room before they
 * split. The own-user getters read the login record afresh on each call and give empty text when
 * there is none; the address and session builders rest on them. Sequence numbers come from one
 * counter that lives as long as the process.
 */
#include "common/CommonFun.h"

#include "common/CommonData.h"
#include "common/LoginUserInfo.h"

#include <QStringList>

#include <atomic>

namespace {

const QString kRoomPrefix = QStringLiteral("room");
const QString kOfRoomPrefix = QStringLiteral("of");
const QString kVroomPrefix = QStringLiteral("vroom");
const QString kCustomerServicePrefix = QStringLiteral("KFCNL");
const QString kRoomDomainPrefix = QStringLiteral("@c.");
const QString kAt = QStringLiteral("@");
const QString kSessionSeparator = QStringLiteral("_");
const QString kImpcPrefix = QStringLiteral("impc");

// The process-wide sequence counter shared by nextSequenceNumber and
// nextImpcId. Callers are on the event thread; the atomic only keeps a stray
// call from another thread from tearing it.
std::atomic<quint64> g_sequenceCounter {0};

// Null when there is no common data; every caller has to test the result before using it.
LoginUserInfo *loginUser()
{
    CommonData *data = CommonFun::getCommonData();
    return data ? data->getLoginUserInfo() : nullptr;
}

bool startsWithCustomerService(const QString &text)
{
    return text.startsWith(kCustomerServicePrefix);
}

// The two sides of a two-party session id; false for any other shape.
bool splitSessionId(const QString &sessionId, QString &first, QString &second)
{
    // Empty parts are kept so that the count reflects the separators: "_u1" gives two sides, the
    // first empty, while "a_b_c" gives three and is refused. A user id that itself contains "_"
    // therefore cannot be taken apart here.
    const QStringList parts = sessionId.split(kSessionSeparator, Qt::KeepEmptyParts);
    if (parts.size() != 2)
        return false;
    first = parts.at(0);
    second = parts.at(1);
    return true;
}

// The customer-service side (channel) and the other side (customer) of a
// two-party session id: the first side is the channel when it starts with
// "KFCNL", else the second side when it does. False, both empty, otherwise.
bool splitServiceSession(const QString &sessionId, QString &channel, QString &customer)
{
    QString first;
    QString second;
    if (!splitSessionId(sessionId, first, second))
        return false;
    if (startsWithCustomerService(first)) {
        channel = first;
        customer = second;
        return true;
    }
    if (startsWithCustomerService(second)) {
        channel = second;
        customer = first;
        return true;
    }
    return false;
}

// One text field of the login record; empty when there is none.
QString loginText(QString (LoginUserInfo::*getter)() const)
{
    LoginUserInfo *u = loginUser();
    return u ? (u->*getter)() : QString();
}

} // namespace

QString CommonFun::getMyDomain()
{
    return loginText(&LoginUserInfo::getDomain);
}

QString CommonFun::getMyUserId()
{
    return loginText(&LoginUserInfo::getUserId);
}

QString CommonFun::getMyJid()
{
    // Without a login record both halves are empty and the result is just "@", so testing this
    // text for emptiness does not tell whether someone is logged in.
    return getMyUserId() + kAt + getMyDomain();
}

QString CommonFun::getMyCompanyCode()
{
    return loginText(&LoginUserInfo::getCompanyCode);
}

QString CommonFun::getMyUid()
{
    return loginText(&LoginUserInfo::getUid);
}

void CommonFun::setMyUid(const QString &uid)
{
    if (LoginUserInfo *u = loginUser())
        u->setUid(uid);
}

QString CommonFun::getUserIdFromJid(const QString &jid)
{
    // Cuts at the first "@"; text without one is taken to be a bare id already and comes back
    // whole.
    const int at = jid.indexOf(kAt);
    return at < 0 ? jid : jid.left(at);
}

QString CommonFun::toFullJid(const QString &id)
{
    // An id that already has a domain is left alone, so calling this twice does no harm. Otherwise
    // the prefix decides the form: "room12" gets "@c." and the own domain, "u1" gets "@" and the
    // own domain.
    if (id.contains(kAt))
        return id;
    if (isRoomId(id))
        return id + kRoomDomainPrefix + getMyDomain();
    return id + kAt + getMyDomain();
}

QString CommonFun::getSessionId(const QString &jid)
{
    const QString peer = getUserIdFromJid(jid);
    if (isRoomId(peer))
        return peer;
    // The smaller id goes first, so both partners compute the same session id. The comparison is
    // by character code, not by number: own "u2" and peer "u10" give "u10_u2", because '1' sorts
    // before '2'.
    const QString own = getMyUserId();
    if (own < peer)
        return own + kSessionSeparator + peer;
    return peer + kSessionSeparator + own;
}

// Expects a bare user id: unlike getSessionId it neither strips a domain nor treats rooms
// specially.
QString CommonFun::getSessionIdWith(const QString &userId)
{
    return getSessionIdOf(getMyUserId(), userId);
}

QString CommonFun::getSessionIdOf(const QString &userIdA, const QString &userIdB)
{
    // This order has to match the one in getSessionId, or the same pair of users would end up with
    // two different sessions.
    if (userIdB < userIdA)
        return userIdB + kSessionSeparator + userIdA;
    return userIdA + kSessionSeparator + userIdB;
}

// The way back from a session id to an address. A room is handled first, so an underscore in its
// id is not mistaken for the separator; any other text without exactly two sides gives an empty
// result.
QString CommonFun::getPeerJid(const QString &sessionId)
{
    if (isRoomId(sessionId))
        return toFullJid(sessionId);
    QString first;
    QString second;
    if (!splitSessionId(sessionId, first, second))
        return QString();
    // When the own user is on neither side, the first side is returned.
    return toFullJid(first == getMyUserId() ? second : first);
}

QString CommonFun::getCustomerFromSessionId(const QString &sessionId)
{
    QString channel;
    QString customer;
    // The result can be ignored, because both texts stay empty when no side belongs to customer
    // service.
    splitServiceSession(sessionId, channel, customer);
    return customer;
}

QString CommonFun::getChannelFromSessionId(const QString &sessionId)
{
    QString channel;
    QString customer;
    splitServiceSession(sessionId, channel, customer);
    return channel;
}

bool CommonFun::isRoomJid(const QString &text)
{
    return text.startsWith(kOfRoomPrefix) || text.startsWith(kRoomPrefix);
}

bool CommonFun::isRoomId(const QString &text)
{
    return isRoomJid(text);
}

bool CommonFun::isVroomJid(const QString &text)
{
    // This test ignores case, whereas the room and customer-service tests are case-sensitive. A
    // "vroom" id does not pass isRoomJid, since the prefix must stand at the very start.
    return text.toLower().startsWith(kVroomPrefix);
}

bool CommonFun::isCustomerServiceJid(const QString &text)
{
    return startsWithCustomerService(text);
}

bool CommonFun::isCustomerServiceId(const QString &text)
{
    if (text.isEmpty())
        return false;
    return startsWithCustomerService(text);
}

bool CommonFun::isCustomerServiceSession(const QString &sessionId)
{
    QString first;
    QString second;
    if (isRoomId(sessionId) || !splitSessionId(sessionId, first, second))
        return false;
    return startsWithCustomerService(first) || startsWithCustomerService(second);
}

// True for a customer-service session in which the own user is not the opposite side. With own id
// "u1", "KFCNL7_u2" gives true and "KFCNL7_u1" gives false. When both sides carry the prefix, the
// first counts as the service side and the second is compared.
bool CommonFun::isAgentSession(const QString &sessionId)
{
    QString first;
    QString second;
    if (isRoomId(sessionId) || !splitSessionId(sessionId, first, second))
        return false;
    const QString own = getMyUserId();
    if (startsWithCustomerService(first))
        return second != own;
    return startsWithCustomerService(second) && first != own;
}

bool CommonFun::isOwnSession(const QString &sessionId)
{
    QString first;
    QString second;
    const QString own = getMyUserId();
    // An empty own id has to be refused here, since it would otherwise match the empty side of a
    // text such as "_u1".
    if (own.isEmpty() || !splitSessionId(sessionId, first, second))
        return false;
    return first == own || second == own;
}

QString CommonFun::nextSequenceNumber()
{
    // fetch_add returns the value before the increment, so numbering starts at "0". As nextImpcId
    // draws from the same counter, a call to it afterwards gives "impc1" and the next plain number
    // is "2".
    return QString::number(g_sequenceCounter.fetch_add(1));
}

QString CommonFun::nextImpcId()
{
    return kImpcPrefix + QString::number(g_sequenceCounter.fetch_add(1));
}

// Accepts ASCII digits only; digits of other scripts are refused. Empty text passes, so callers
// that need a number must test for emptiness themselves.
bool CommonFun::isAllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

bool CommonFun::listTextContains(const QString &listText, const QString &separator,
                                 const QString &item)
{
    const QString list = listText.trimmed();
    const QString wanted = item.trimmed();
    if (list.isEmpty() || wanted.isEmpty())
        return false;
    // Splitting first makes this a match on whole entries: "c" is not found in "ab,cd". Only the
    // ends of the list and the item were trimmed, so blanks around inner entries count as part of
    // them.
    return list.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive).contains(wanted);
}

// Tells how many leading characters fit into the given display width; the whole length if the text
// never fills it.
int CommonFun::charIndexForWidth(const QString &text, int width)
{
    int running = 0;
    for (int i = 0; i < text.size(); ++i) {
        running += getCharDisplayWidth(text.at(i));
        if (running == width)
            return i + 1;
        // A sum one past the width means a wide character straddles the limit, so it is left out:
        // widths 2 and 2 with a limit of 3 reach 4 at the second character and give 1. For limits
        // of 1 or more the two tests cannot be jumped over as long as a character adds at most 2.
        if (running == width + 1)
            return i;
    }
    return text.size();
}
