#ifndef PARLIX_MUPARLIX_H
#define PARLIX_MUPARLIX_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class MessageData;
class MucMemberData;
class MucMemberInfo;
class MucRoomData;
class VcardInfo;

// The group-chat manager: rooms, their members, settings and notices. One
// object, created on first use.
class MUParlix : public QObject
{
    Q_OBJECT
public:
    static MUParlix *instance();
    // Puts another object (a test's recorder) in place of the built-in one;
    // nullptr brings the built-in one back.
    static void setInstance(MUParlix *replacement);

    explicit MUParlix(QObject *parent = nullptr);
    ~MUParlix() override;

    // --- State and room queries ---
    virtual void reset();
    virtual void loadLocalRooms();
    virtual void reloadRooms();
    virtual bool isExistedRoom(const QString &roomJid);
    virtual bool isExistRoomFriend(const QString &roomJid, const QString &memberJid);
    virtual bool getRoomInfo(const QString &roomJid);
    virtual MucRoomData getRoom(const QString &roomJid);
    virtual QList<MucRoomData> getRooms(const QStringList &roomJids);
    virtual QList<MucRoomData> getRoomJids();
    virtual QStringList getRoomList();
    virtual QList<MucMemberData> getRoomMembers(const QString &roomJid);
    virtual MucMemberData getRoomMember(const QString &roomJid, const QString &memberJid);
    virtual QString getMemberDisplayName(const QString &memberJid, const QString &nickName, const QString &roomJid);

    // --- Settings and the room list ---
    virtual int getRoomMsgSetting(const QString &roomJid);
    virtual QMap<QString, int> getRoomMsgSettings();
    virtual void setRoomMsgSetting(const QString &roomJid, int setting);
    virtual void setRoomMemberJids(const QString &roomJid, const QStringList &memberJids);
    virtual void addRoomPlaceholder(const QString &roomJid);
    virtual void addRemovedRoom(const QString &roomJid);
    virtual void loadRoomMembers(const QString &roomJid);
    virtual void saveLocalMuc(const QString &roomJid, const QString &reason);
    virtual void clearRoom(const QString &roomJid);
    virtual void changeMucClassify(const QString &roomJid, int classify);
    virtual void mucClassifyChanged(const QString &roomJid, int classify);

    // --- Members and room changes ---
    virtual void notifyMessageRoomMember(const QString &jid);
    virtual void notifyRoomMemberInfo(const QString &jid);
    virtual void notifyRoomMemberName(const QString &first, const QString &second);
    virtual void onRoomMessageReceived(const QString &text, const VcardInfo &card);
    virtual void notifyRoomNameChanged(const QString &roomJid, const QString &roomName, const QString &from);
    virtual void notifyRoomHeadImageChanged(const QString &roomJid, const QString &image);
    virtual void notifyRoomManagerChanged(const QString &roomJid, const QString &managerJid);
    virtual void notifyRoomFriendAdd(const QString &roomJid, const QString &frdJid, const QStringList &jids,
                                     const QString &fourth, const QString &fifth);
    virtual void notifyRoomFriendLeaved(const QString &roomJid, const QString &frdJid);
    virtual void notifyRoomMemberIsKicked(const QString &roomJid, const QString &frdJid, const QString &third,
                                          const QString &fourth);
    virtual void notifyRoomDestroy(const QString &roomJid);
    virtual void notifyRoomInfoReceived(const MucRoomData *room);
    virtual void notifyRoomListReceived(const QList<MucRoomData> *rooms);
    virtual void notifyMembersResultReceived(const QString &roomJid, const QMap<QString, MucMemberInfo> &infoMap,
                                             const QMap<QString, QString> &signatures);
    virtual void setMemberSignature(const QString &roomJid, const QString &memberJid, const QString &signature);

    // --- Room messages ---
    // Takes a finished room message (chat kind 1 or 3) from the chat data
    // manager and hands it on.
    virtual void deliverRoomMessage(const MessageData &message);
};

#endif
