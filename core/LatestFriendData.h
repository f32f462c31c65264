#ifndef PARLIX_LATESTFRIENDDATA_H
#define PARLIX_LATESTFRIENDDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One recent contact of the main client: a latestfriendnew row and also an
// unclosesession row. The marked texts start as the empty text, not null.
class LatestFriendData
{
    PARLIX_FIELD(QString, displayname, DisplayName, QLatin1String(""))
    PARLIX_FIELD(QString, jid, Jid, QLatin1String(""))
    PARLIX_FIELD(QString, icon, Icon, QLatin1String(""))
    PARLIX_FIELD(QString, signature, Signature, QLatin1String(""))
    PARLIX_FIELD(QString, time, Time, QLatin1String(""))
    PARLIX_FIELD(QString, contactText1, ContactText1, QLatin1String(""))
    PARLIX_FIELD(QString, contactText2, ContactText2, QLatin1String(""))
    PARLIX_FIELD(int, onjob, OnJob, 1)
    PARLIX_FIELD(QString, lastcontent, LastContent, QLatin1String(""))
    PARLIX_FIELD(QString, accountNo, AccountNo)
    PARLIX_FIELD(QString, DisplayTime, DisplayTime, QLatin1String(""))
    PARLIX_FIELD(bool, issystemnotice, IsSystemNotice, false)
    PARLIX_FIELD(QString, appkey, AppKey, QLatin1String(""))
    PARLIX_FIELD(bool, isTop, IsTop, false)
    PARLIX_FIELD(bool, isLocalSession, IsLocalSession, false)
    PARLIX_FIELD(bool, isFold, IsFold, false)
    PARLIX_FIELD(QString, contactText3, ContactText3)
    PARLIX_FIELD(bool, isCustomerService, IsCustomerService, false)
    PARLIX_FIELD(QString, userId, UserId)         // the part of jid before "@"
};

Q_DECLARE_METATYPE(LatestFriendData)

#endif
