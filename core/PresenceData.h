#ifndef PARLIX_PRESENCEDATA_H
#define PARLIX_PRESENCEDATA_H

#include "core/RecordField.h"

#include <QMetaType>
#include <QString>

// One contact's presence; the context keeps them by JID.
class PresenceData
{
public:
    // Show states; automatic replies go out only in the states 2 and 4.
    enum ePcShowType {
        ePcOffline = 0,
        ePcOnline = 1,
        ePcAway = 2,
        ePcChat = 3,
        ePcBusy = 4,
        ePcInvisible = 5
    };

    PARLIX_FIELD(QString, jid, Jid)
    PARLIX_FIELD(ePcShowType, showType, ShowType, ePcOffline)
    PARLIX_FIELD(int, presenceValue1, PresenceValue1, 0)
    PARLIX_FIELD(int, presenceValue2, PresenceValue2, 0)   // must be 0 for automatic replies
    PARLIX_FIELD(QString, statusText, StatusText)
    PARLIX_FIELD(bool, presenceFlag, PresenceFlag, true)   // an update carries its showType over

public:
    // The user in this presence sends automatic replies.
    bool allowsAutoReply() const
    {
        return (showType == ePcAway || showType == ePcBusy) && presenceValue2 == 0;
    }
};

Q_DECLARE_METATYPE(PresenceData)
Q_DECLARE_METATYPE(PresenceData::ePcShowType)

#endif
