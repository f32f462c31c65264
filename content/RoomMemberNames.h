#ifndef PARLIX_ROOMMEMBERNAMES_H
#define PARLIX_ROOMMEMBERNAMES_H

#include <QString>

#include <functional>

class MessageData;

// The display name of a room member as the renderers show it. The group-chat
// manager installs the default lookup; a test may put a lookup of its own in
// place.
class RoomMemberNames
{
public:
    using Lookup = std::function<QString(const QString &memberJid, const QString &name, const QString &roomJid)>;

    RoomMemberNames() = delete;

    // The member's display name in the room; name serves when the member
    // record has none.
    static QString getMemberDisplayName(const QString &memberJid, const QString &name, const QString &roomJid);
    // The display name of a room message's sender: the member fromJid with
    // its nick name in the room peerJid.
    static QString senderOf(const MessageData &message);
    // An empty lookup brings the default back.
    static void setLookup(Lookup lookup);
    // The lookup that answers when no replacement is set; without one the
    // given name is the display name.
    static void setDefaultLookup(Lookup lookup);
};

#endif
