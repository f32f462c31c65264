/*
 * Passes reads and changes of the user, presence, room and service-number maps, and of the
 * head-image request list, to the context set through setCommonData. The pointer is fetched anew
 * on each call, so a replaced context takes effect at the next one. Getters return containers by
 * value: editing a result leaves the context untouched, and changes have to go through the set,
 * add, update and reset calls.
 */
#include "common/CommonFun.h"

#include "common/CommonData.h"

// The context object's record maps. Without a context the getters answer
// what an empty context would answer.

QMap<QString, FriendData> CommonFun::getUserInfoMap()
{
    const CommonData *data = getCommonData();
    return data ? data->getUserInfoMap() : QMap<QString, FriendData>();
}

QMap<QString, FriendData> CommonFun::getUserInfoMap(const QStringList &jids)
{
    if (const CommonData *data = getCommonData())
        return data->getUserInfoMap(jids);
    // Without a context each non-empty JID still gets a default record, so callers find the keys
    // they asked for. The list "a", "", "a", "b" gives the two keys "a" and "b".
    QMap<QString, FriendData> result;
    for (const QString &jid : jids) {
        if (!jid.isEmpty())
            result.insert(jid, FriendData());
    }
    return result;
}

// A map passed in before a context is set is dropped, not kept for a later one.
void CommonFun::setUserInfoMap(const QMap<QString, FriendData> &map)
{
    if (CommonData *data = getCommonData())
        data->setUserInfoMap(map);
}

QStringList CommonFun::getHeadImageRequestList()
{
    const CommonData *data = getCommonData();
    return data ? data->getHeadImageRequestList() : QStringList();
}

void CommonFun::addHeadImageRequest(const QString &jid)
{
    if (CommonData *data = getCommonData())
        data->addHeadImageRequest(jid);
}

QMap<QString, PresenceData> CommonFun::getPresenceMap(const QStringList &jids)
{
    if (const CommonData *data = getCommonData())
        return data->getPresenceMap(jids);
    // A temporary, empty CommonData works out the answer, so the rules for unknown JIDs stay in
    // that class alone. It is destroyed after the call and never becomes the current context.
    return CommonData().getPresenceMap(jids);
}

void CommonFun::updatePresenceMap(const QMap<QString, PresenceData> &updates)
{
    if (CommonData *data = getCommonData())
        data->updatePresenceMap(updates);
}

void CommonFun::resetPresenceMap()
{
    if (CommonData *data = getCommonData())
        data->resetPresenceMap();
}

QMap<QString, MucRoomData> CommonFun::getRoomMap()
{
    const CommonData *data = getCommonData();
    return data ? data->getRoomMap() : QMap<QString, MucRoomData>();
}

QMap<QString, MucRoomData> CommonFun::getRoomMap(const QStringList &roomJids)
{
    if (const CommonData *data = getCommonData())
        return data->getRoomMap(roomJids);
    // The same temporary-context fallback as in getPresenceMap, so constructing a CommonData must
    // not depend on a current context.
    return CommonData().getRoomMap(roomJids);
}

void CommonFun::updateRoomMap(const QMap<QString, MucRoomData> &rooms)
{
    if (CommonData *data = getCommonData())
        data->updateRoomMap(rooms);
}

void CommonFun::resetRoomFlags(const QString &roomJid)
{
    if (CommonData *data = getCommonData())
        data->resetRoomFlags(roomJid);
}

QMap<QString, CServiceNumData> CommonFun::getServiceNumMap()
{
    const CommonData *data = getCommonData();
    return data ? data->getServiceNumMap() : QMap<QString, CServiceNumData>();
}

QMap<QString, CServiceNumData> CommonFun::getServiceNumMap(int unused)
{
    const CommonData *data = getCommonData();
    return data ? data->getServiceNumMap(unused) : QMap<QString, CServiceNumData>();
}

void CommonFun::updateServiceNumMap(const QMap<QString, CServiceNumData> &services)
{
    if (CommonData *data = getCommonData())
        data->updateServiceNumMap(services);
}

// Looks up a one-element list through getPresenceMap, which also covers the case without a
// context. The end check keeps a result lacking this JID from being dereferenced.
PresenceData CommonFun::getPresenceData(const QString &jid)
{
    const QMap<QString, PresenceData> presence = getPresenceMap(QStringList {jid});
    const auto it = presence.constFind(jid);
    if (it != presence.constEnd())
        return it.value();
    return PresenceData();
}
