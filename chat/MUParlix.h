#ifndef PARLIX_MUPARLIX_H
#define PARLIX_MUPARLIX_H

#include "core/MessageData.h"
#include "core/MucMemberData.h"
#include "core/MucRoomData.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

class FriendData;
class MucMemberInfo;
class VcardInfo;

// The group-chat manager: the user's rooms by room jid, their member lists,
// the member records shared by all rooms, the members' room signatures, the
// per-room message setting and the messages that wait for a room not known
// yet. Runs on the host's event thread only; one object, created on first
// use. Every change of a room record is mirrored into the host context's
// room map.
class MUParlix : public QObject
{
    Q_OBJECT
public:
    // Member rows are written this long after the last queued change
    // (kSaveDelayMs unless setSaveDelay changed it).
    static constexpr int kSaveDelayMs = 1500;
    // Releasing held messages lets the event loop run before every this
    // many messages.
    static constexpr int kReleaseBatch = 20;
    // The per-user settings group of the message settings.
    static const QString kRoomMsgSetGroup; // "RoomMsgSet"
    // Message setting of a room that alerts; any other value is quiet.
    static constexpr int kAlertSetting = 1;
    static constexpr int kQuietSetting = 2;
    // Room classifications.
    static constexpr int kClassifyNormal = 0;
    static constexpr int kClassifyFrequentlyUsed = 1;
    static constexpr int kClassifyStarTarget = 2;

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
    // The member's record with its signature in the room (an empty room jid
    // gives an empty signature); built from the contact data and cached when
    // the member is not known yet.
    virtual MucMemberData getRoomMember(const QString &roomJid, const QString &memberJid);
    // The member's display name in the room; name stands in for a nickname
    // that the contact data lacks.
    virtual QString getMemberDisplayName(const QString &memberJid, const QString &nickName, const QString &roomJid);
    // True when some held room has jid as its owner.
    bool isRoomOwner(const QString &jid) const;

    // --- Settings and the room list ---
    virtual int getRoomMsgSetting(const QString &roomJid);
    virtual QMap<QString, int> getRoomMsgSettings();
    virtual void setRoomMsgSetting(const QString &roomJid, int setting);
    virtual void setRoomMemberJids(const QString &roomJid, const QStringList &memberJids);
    // A default record under a room jid not held yet; nothing else is stored
    // or sent.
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
    virtual void notifyRoomMemberName(const QString &memberJid, const QString &remark);
    virtual void onRoomMessageReceived(const QString &jid, const VcardInfo &card);
    virtual void notifyRoomNameChanged(const QString &roomJid, const QString &roomName, const QString &from);
    virtual void notifyRoomHeadImageChanged(const QString &roomJid, const QString &image);
    virtual void notifyRoomManagerChanged(const QString &roomJid, const QString &managerJid);
    // Room settings switched by an operator; each only for a held room.
    virtual void setRoomBarCodeJoin(const QString &roomJid, const QString &operatorJid, bool open);
    // Switching validation on also switches joining by bar code off.
    virtual void setRoomJoinValidate(const QString &roomJid, const QString &operatorJid, bool open);
    virtual void setRoomWaterMark(const QString &roomJid, const QString &operatorJid, bool open);
    // Another member left or was removed: count, member list and row.
    virtual void updateRoom(const QString &roomJid, const QString &memberJid);
    virtual void notifyRoomFriendAdd(const QString &roomJid, const QString &frdJid, const QStringList &jids,
                                     const QString &inviterJid, const QString &inviterNick);
    virtual void notifyRoomFriendLeaved(const QString &roomJid, const QString &frdJid);
    virtual void notifyRoomMemberIsKicked(const QString &roomJid, const QString &frdJid, const QString &operatorJid,
                                          const QString &operatorNick);
    virtual void notifyRoomDestroy(const QString &roomJid);
    virtual void notifyRoomInfoReceived(const MucRoomData *room);
    virtual void notifyRoomListReceived(const QList<MucRoomData> *rooms);
    virtual void notifyMembersResultReceived(const QString &roomJid, const QMap<QString, MucMemberInfo> &infoMap,
                                             const QMap<QString, QString> &signatures);
    // The accepted invitees of an invitation the user sent become members.
    virtual void notifyInviteMembersResultReceived(const QString &roomJid, const QString &roomName,
                                                   const QMap<QString, MucMemberInfo> &mapSuccessFrd,
                                                   bool isInnerMuc);
    // A room notice text (JSON whose "content" holds JSON with "subject" and
    // "content") as the room's notice.
    virtual void setRoomNotice(const QString &roomJid, const QString &noticeText);
    virtual void setMemberSignature(const QString &roomJid, const QString &memberJid, const QString &signature);

    // --- Room messages ---
    // Takes a finished room message (chat kind 1 or 3) from the chat data
    // manager and hands it on.
    virtual void deliverRoomMessage(const MessageData &message);
    // True while messages of the room wait for it (held, or being released).
    bool isHoldingMessages(const QString &roomJid) const;
    // Runs action once the messages held for the room have been handed on,
    // or dropped with the room; at once when none waits.
    void afterHeldMessages(const QString &roomJid, std::function<void()> action);

    // --- Adding, announcing and saving rooms ---
    // Marks the room's member list as not applied yet (unless known) and
    // sets its quiet flag from the message setting.
    void prepareRoom(MucRoomData &room);
    // prepareRoom, hold the room and hand it to the context, write its row
    // when saveRow is set, announce it and release its held messages, then
    // 4516 unless the room left the room map during the release. The release
    // runs the event loop, so everything the room needs is in place before.
    // A room that left during its release and came back before its end gets
    // its 4516 once after it (none when its return sent one already).
    void addRoom(const QString &roomJid, MucRoomData room, bool silent, bool saveRow = false);
    // Tells the other plug-ins about the room (unless silent) and releases
    // the messages held for it; false when the room left the room map during
    // the release.
    bool announceRoom(MucRoomData room, bool silent);
    void updateRoomNotice(const QString &roomJid, const QString &subject, const QString &content);
    // Keeps a group message of a room that is not held until the room is
    // announced.
    void holdRoomMessage(const QString &roomJid, const MessageData &message);
    void setSaveDelay(int ms) { m_saveTimer.setInterval(ms); }
    int saveDelay() const { return m_saveTimer.interval(); }
    // Member rows to write with the next batch.
    void queueMembersForSave(const QString &roomJid, const QStringList &memberJids);
    void queueMemberUpdate(MucMemberData member);

public slots:
    void slot_saveTimeout();

protected:
    // Plays the new-message sound once after held messages were released.
    virtual void playNewMessageSound();

private:
    // The member count held as text; 0 when it is not a number.
    static int memberCountOf(const MucRoomData &room);
    static MucMemberData memberFromContact(const QString &memberJid, const FriendData &contact);
    void loadRoomMsgSettings();
    // The record changed by change and stored; false when the room is not held.
    template <typename Change>
    bool changeHeldRoom(const QString &roomJid, Change change);
    // Asks about an owner who is not among memberJids and not cached (4337,
    // then 4158).
    void checkRoomOwner(const MucRoomData &room, const QStringList &memberJids);
    // A member's record built from an invitation or member-list entry when
    // the member is not cached yet; 4456 when the member owns a held room.
    void updateMemberInfo(const QString &memberJid, const MucMemberInfo &info);
    // Queues rows of listed members not stored yet, reports and deletes
    // stored members no longer listed.
    void syncStoredMembers(const QString &roomJid, const QStringList &memberJids);
    // True when the room map holds the room's record (not a placeholder).
    bool holdsRoom(const QString &roomJid) const;
    // The room entered the room map, was taken out, or was reported left
    // while not held: its next presence mark.
    void markPresence(const QString &roomJid);
    // 4516 for the room, remembered for its present stay in the room map.
    void sendRoomAdded(const QString &roomJid);
    // Hands the one entry to the host context's room map.
    void handRoomToContext(const QString &roomJid, const MucRoomData &room);
    // Puts the record into the room map and hands the entry to the context;
    // a placeholder (a record without its room jid) stays in the map only.
    void storeRoom(const QString &roomJid, const MucRoomData &room);
    // Writes the room's row for the user; a record without its room jid
    // writes none.
    void saveRoomRow(const MucRoomData &room);
    // Hands the held messages of the room on in arrival order, letting the
    // event loop run before every kReleaseBatch of them, and plays the sound
    // once when any went on. Stops when the room leaves the room map
    // meanwhile: the rest stays stored and is not handed on. False then.
    bool releaseHeldMessages(const QString &roomJid);
    // One getRoomMember per jid, in order.
    QList<MucMemberData> membersOf(const QString &roomJid, const QStringList &memberJids);
    // Adds the stored member rows of a room to its member-jid list, the
    // member cache (members not cached yet) and its signatures.
    void mergeStoredMembers(const QString &roomJid, const QList<MucMemberData> &rows);
    // The cached record of jid changed by change, written back; 4456 when the
    // member owns a held room. Nothing when the member is not cached.
    template <typename Change>
    void changeCachedMember(const QString &jid, Change change);

    QMap<QString, MucRoomData> m_rooms;
    QMap<QString, QStringList> m_memberJids;
    QMap<QString, bool> m_GetMembersed;
    QMap<QString, int> m_msgSettings;
    QMap<QString, MucMemberData> m_members;
    QMap<QString, QList<MessageData>> m_heldMessages;
    // Per room, what waits for the release of its held messages.
    QHash<QString, QList<std::function<void()>>> m_afterHeld;
    // Runs what waited for the room's held messages.
    void runAfterHeld(const QString &roomJid);
    bool m_bRoomListReceived = false;
    QTimer m_saveTimer;
    QMap<QString, QStringList> m_pendingSaves;
    QStringList m_pendingUpdates;
    QSet<QString> m_infoRequested;
    QSet<QString> m_departedRooms;
    QMap<QString, MucRoomData> m_departedRecords;
    QSet<QString> m_removedRooms;
    QMap<QString, QMap<QString, QString>> m_signatures;
    // Rooms whose held messages are being released; clearRoom takes a room
    // out, which ends its release.
    QSet<QString> m_releasing;
    // Every entry of a room into the room map (a record, not a placeholder),
    // every clearRoom and every report of the user's departure from a room
    // not held gets the next mark: a room list, whose releases run the event
    // loop, tells by them which rooms came or went while it ran.
    quint64 m_lastPresenceMark = 0;
    QHash<QString, quint64> m_presenceMarks;
    // The presence mark at which the room's last 4516 went out.
    QHash<QString, quint64> m_addedAtMark;
};

#endif
