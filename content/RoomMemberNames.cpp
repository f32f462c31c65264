#include "content/RoomMemberNames.h"

#include "chat/MUParlix.h"

namespace {
RoomMemberNames::Lookup &replacement()
{
    static RoomMemberNames::Lookup lookup;
    return lookup;
}
} // namespace

QString RoomMemberNames::getMemberDisplayName(const QString &memberJid, const QString &name, const QString &roomJid)
{
    if (replacement())
        return replacement()(memberJid, name, roomJid);
    return MUParlix::instance()->getMemberDisplayName(memberJid, name, roomJid);
}

void RoomMemberNames::setLookup(Lookup lookup)
{
    replacement() = std::move(lookup);
}
