/*
 * Normalises an address through Jid; one that Jid rejects leaves jid empty.
 */
#include "core/FriendData.h"

#include "core/Jid.h"

FriendData::FriendData(const QString &jidText)
{
    jid = QString::fromUtf8(Jid(jidText.toUtf8()).bareJid().str());
}
