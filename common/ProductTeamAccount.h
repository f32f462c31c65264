#ifndef PARLIX_PRODUCTTEAMACCOUNT_H
#define PARLIX_PRODUCTTEAMACCOUNT_H

#include <QString>

// The product team's system account: its messages are shown under the
// account's display name instead of the sender's. The id is the user part
// of the account's JIDs. Both values are settings with built-in defaults;
// the host (or a test) may replace them.
class ProductTeamAccount
{
public:
    ProductTeamAccount() = delete;

    static const QString kDefaultAccountId;
    static const QString kDefaultDisplayName;

    static QString accountId();
    static QString displayName();
    // Empty texts bring the defaults back.
    static void setAccount(const QString &accountId, const QString &displayName);
    // True when the user part of jid (before its "@") is the account id;
    // never for an empty id.
    static bool isAccountJid(const QString &jid);
};

#endif
