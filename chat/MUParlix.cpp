#include "chat/MUParlix.h"

#include "chat/MucMemberInfo.h"
#include "common/LazyInstance.h"
#include "core/CLogManger.h"
#include "core/MessageData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"
#include "core/VcardInfo.h"

MUParlix *MUParlix::instance()
{
    return LazyInstance<MUParlix>::get();
}

void MUParlix::setInstance(MUParlix *replacement)
{
    LazyInstance<MUParlix>::replace(replacement);
}

MUParlix::MUParlix(QObject *parent)
    : QObject(parent)
{
}

MUParlix::~MUParlix() = default;

void MUParlix::reset()
{
    LOG_DEBUG << "entry fun MUParlix::reset()" << "\n";
}

void MUParlix::loadLocalRooms()
{
    LOG_DEBUG << "entry fun MUParlix::loadLocalRooms()" << "\n";
}

void MUParlix::reloadRooms()
{
    LOG_DEBUG << "entry fun MUParlix::reloadRooms()" << "\n";
}

bool MUParlix::isExistedRoom(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::isExistedRoom()" << ",roomJid=" << roomJid << "\n";
    return false;
}

bool MUParlix::isExistRoomFriend(const QString &roomJid, const QString &memberJid)
{
    LOG_DEBUG << "entry fun MUParlix::isExistRoomFriend()" << ",roomJid=" << roomJid << ",memberJid=" << memberJid
              << "\n";
    return false;
}

bool MUParlix::getRoomInfo(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::getRoomInfo()" << ",roomJid=" << roomJid << "\n";
    return false;
}

MucRoomData MUParlix::getRoom(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::getRoom()" << ",roomJid=" << roomJid << "\n";
    return MucRoomData();
}

QList<MucRoomData> MUParlix::getRooms(const QStringList &roomJids)
{
    LOG_DEBUG << "entry fun MUParlix::getRooms()" << ",size=" << roomJids.size() << "\n";
    return QList<MucRoomData>();
}

QList<MucRoomData> MUParlix::getRoomJids()
{
    LOG_DEBUG << "entry fun MUParlix::getRoomJids()" << "\n";
    return QList<MucRoomData>();
}

QStringList MUParlix::getRoomList()
{
    LOG_DEBUG << "entry fun MUParlix::getRoomList()" << "\n";
    return QStringList();
}

QList<MucMemberData> MUParlix::getRoomMembers(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::getRoomMembers()" << ",roomJid=" << roomJid << "\n";
    return QList<MucMemberData>();
}

MucMemberData MUParlix::getRoomMember(const QString &roomJid, const QString &memberJid)
{
    LOG_DEBUG << "entry fun MUParlix::getRoomMember()" << ",roomJid=" << roomJid << ",memberJid=" << memberJid
              << "\n";
    return MucMemberData();
}

QString MUParlix::getMemberDisplayName(const QString &memberJid, const QString &nickName, const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::getMemberDisplayName()" << ",memberJid=" << memberJid << ",roomJid=" << roomJid
              << "\n";
    return QString();
}

int MUParlix::getRoomMsgSetting(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::getRoomMsgSetting()" << ",roomJid=" << roomJid << "\n";
    return 1; // a room without a setting
}

QMap<QString, int> MUParlix::getRoomMsgSettings()
{
    LOG_DEBUG << "entry fun MUParlix::getRoomMsgSettings()" << "\n";
    return QMap<QString, int>();
}

void MUParlix::setRoomMsgSetting(const QString &roomJid, int setting)
{
    LOG_DEBUG << "entry fun MUParlix::setRoomMsgSetting()" << ",roomJid=" << roomJid << ",setting=" << setting << "\n";
}

void MUParlix::setRoomMemberJids(const QString &roomJid, const QStringList &memberJids)
{
    LOG_DEBUG << "entry fun MUParlix::setRoomMemberJids()" << ",roomJid=" << roomJid << ",size=" << memberJids.size()
              << "\n";
}

void MUParlix::addRoomPlaceholder(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::addRoomPlaceholder()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::addRemovedRoom(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::addRemovedRoom()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::loadRoomMembers(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::loadRoomMembers()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::saveLocalMuc(const QString &roomJid, const QString &reason)
{
    LOG_DEBUG << "entry fun MUParlix::saveLocalMuc()" << ",roomJid=" << roomJid << ",reason=" << reason << "\n";
}

void MUParlix::clearRoom(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::clearRoom()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::changeMucClassify(const QString &roomJid, int classify)
{
    LOG_DEBUG << "entry fun MUParlix::changeMucClassify()" << ",roomJid=" << roomJid << ",classify=" << classify
              << "\n";
}

void MUParlix::mucClassifyChanged(const QString &roomJid, int classify)
{
    LOG_DEBUG << "entry fun MUParlix::mucClassifyChanged()" << ",roomJid=" << roomJid << ",classify=" << classify
              << "\n";
}

void MUParlix::notifyMessageRoomMember(const QString &jid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyMessageRoomMember()" << ",jid=" << jid << "\n";
}

void MUParlix::notifyRoomMemberInfo(const QString &jid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomMemberInfo()" << ",jid=" << jid << "\n";
}

void MUParlix::notifyRoomMemberName(const QString &first, const QString &second)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomMemberName()" << ",first=" << first << ",second=" << second << "\n";
}

void MUParlix::onRoomMessageReceived(const QString &text, const VcardInfo &card)
{
    LOG_DEBUG << "entry fun MUParlix::onRoomMessageReceived()" << ",size=" << text.size() << "\n";
}

void MUParlix::notifyRoomNameChanged(const QString &roomJid, const QString &roomName, const QString &from)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomNameChanged()" << ",roomJid=" << roomJid << ",from=" << from << "\n";
}

void MUParlix::notifyRoomHeadImageChanged(const QString &roomJid, const QString &image)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomHeadImageChanged()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::notifyRoomManagerChanged(const QString &roomJid, const QString &managerJid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomManagerChanged()" << ",roomJid=" << roomJid
              << ",managerJid=" << managerJid << "\n";
}

void MUParlix::notifyRoomFriendAdd(const QString &roomJid, const QString &frdJid, const QStringList &jids,
                                   const QString &fourth, const QString &fifth)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomFriendAdd()" << ",roomJid=" << roomJid << ",frdJid=" << frdJid
              << ",size=" << jids.size() << "\n";
}

void MUParlix::notifyRoomFriendLeaved(const QString &roomJid, const QString &frdJid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomFriendLeaved()" << ",roomJid=" << roomJid << ",frdJid=" << frdJid
              << "\n";
}

void MUParlix::notifyRoomMemberIsKicked(const QString &roomJid, const QString &frdJid, const QString &third,
                                        const QString &fourth)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomMemberIsKicked()" << ",roomJid=" << roomJid << ",frdJid=" << frdJid
              << "\n";
}

void MUParlix::notifyRoomDestroy(const QString &roomJid)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomDestroy()" << ",roomJid=" << roomJid << "\n";
}

void MUParlix::notifyRoomInfoReceived(const MucRoomData *room)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomInfoReceived()" << ",roomJid=" << (room ? room->getRoomJid() : QString())
              << "\n";
}

void MUParlix::notifyRoomListReceived(const QList<MucRoomData> *rooms)
{
    LOG_DEBUG << "entry fun MUParlix::notifyRoomListReceived()" << ",size=" << (rooms ? rooms->size() : 0) << "\n";
}

void MUParlix::notifyMembersResultReceived(const QString &roomJid, const QMap<QString, MucMemberInfo> &infoMap,
                                           const QMap<QString, QString> &signatures)
{
    LOG_DEBUG << "entry fun MUParlix::notifyMembersResultReceived()" << ",roomJid=" << roomJid
              << ",infoMap=" << infoMap.size() << ",signatures=" << signatures.size() << "\n";
}

void MUParlix::setMemberSignature(const QString &roomJid, const QString &memberJid, const QString &signature)
{
    LOG_DEBUG << "entry fun MUParlix::setMemberSignature()" << ",roomJid=" << roomJid << ",memberJid=" << memberJid
              << "\n";
}

void MUParlix::deliverRoomMessage(const MessageData &message)
{
    LOG_DEBUG << "entry fun MUParlix::deliverRoomMessage()" << ",msgId=" << message.getMsgId()
              << ",roomJid=" << message.getRoomJid() << "\n";
}
