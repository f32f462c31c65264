/*
 * Keeps the id and display name of one system account for the process and matches JIDs against
 * that id. Nothing here locks, so setAccount must not run while another thread reads.
 */
#include "common/ProductTeamAccount.h"

const QString ProductTeamAccount::kDefaultAccountId = QStringLiteral("pelmoteam");
const QString ProductTeamAccount::kDefaultDisplayName = QStringLiteral("Pelmo团队");

namespace {

QString &configuredId()
{
    static QString id = ProductTeamAccount::kDefaultAccountId;
    return id;
}

QString &configuredName()
{
    static QString name = ProductTeamAccount::kDefaultDisplayName;
    return name;
}

} // namespace

QString ProductTeamAccount::accountId()
{
    return configuredId();
}

QString ProductTeamAccount::displayName()
{
    return configuredName();
}

void ProductTeamAccount::setAccount(const QString &accountId, const QString &displayName)
{
    configuredId() = accountId.isEmpty() ? kDefaultAccountId : accountId;
    configuredName() = displayName.isEmpty() ? kDefaultDisplayName : displayName;
}

bool ProductTeamAccount::isAccountJid(const QString &jid)
{
    // The user part of the JID, not a text it merely contains.
    const QString &id = configuredId();
    // "pelmoteam@host" gives 9 and compares the first nine characters; a missing "@" (-1) or a
    // leading one (0) is refused.
    const int at = jid.indexOf(QLatin1Char('@'));
    return !id.isEmpty() && at > 0 && jid.left(at) == id;
}
