/*
 * Resolves a room member's display name through two process-wide lookups, a replacement tried
 * first and then a default; with neither set, the caller's name comes back unchanged.
 */
#include "content/RoomMemberNames.h"

#include "core/MessageData.h"

namespace {
// A function-local static is built on the first call, so a lookup can be installed even while
// other units initialise their statics.
RoomMemberNames::Lookup &replacement()
{
    static RoomMemberNames::Lookup lookup;
    return lookup;
}

RoomMemberNames::Lookup &defaultLookup()
{
    static RoomMemberNames::Lookup lookup;
    return lookup;
}
} // namespace

QString RoomMemberNames::getMemberDisplayName(const QString &memberJid, const QString &name, const QString &roomJid)
{
    if (replacement())
        return replacement()(memberJid, name, roomJid);
    if (defaultLookup())
        return defaultLookup()(memberJid, name, roomJid);
    return name;
}

void RoomMemberNames::setLookup(Lookup lookup)
{
    replacement() = std::move(lookup);
}

void RoomMemberNames::setDefaultLookup(Lookup lookup)
{
    defaultLookup() = std::move(lookup);
}

QString RoomMemberNames::senderOf(const MessageData &message)
{
    return getMemberDisplayName(message.fromJid, message.senderNickName, message.peerJid);
}
