#ifndef PARLIX_FRIENDDATA_H
#define PARLIX_FRIENDDATA_H

#include "core/ContactBaseData.h"
#include "core/RecordField.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <array>

// A contact or room member as the chat window shows it. The fields after
// the common part are carried, not read.
class FriendData : public ContactBaseData
{
public:
    using FlagBytes = std::array<bool, 4>;

    FriendData() = default;
    // Keeps the bare form of the address in jid; everything else default.
    explicit FriendData(const QString &jidText);

    PARLIX_FIELD(QString, friendText1, FriendText1)
    PARLIX_FIELD(QString, friendText2, FriendText2)
    PARLIX_FIELD(int, friendValue, FriendValue, 0)
    PARLIX_FIELD(QString, friendText3, FriendText3)
    PARLIX_FIELD(QString, friendText4, FriendText4)
    PARLIX_FIELD(FlagBytes, friendFlags, FriendFlags, FlagBytes {})
    PARLIX_FIELD(QString, friendText5, FriendText5)
    PARLIX_FIELD(QString, friendText6, FriendText6)

public:
    // The same contact: equal JIDs.
    bool operator==(const FriendData &other) const { return jid == other.jid; }
    bool operator!=(const FriendData &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(FriendData)
Q_DECLARE_METATYPE(QList<FriendData>)

#endif
