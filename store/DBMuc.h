#ifndef PARLIX_STORE_DBMUC_H
#define PARLIX_STORE_DBMUC_H

#include "core/MucMemberData.h"
#include "core/MucRoomData.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The account's group-chat rooms (mucrecord) and their members (mucmembers)
// in "localData.db". Neither table has a key: the saves look the room, or
// the room and member, up first and update every matching row, so that one
// row per room and per room member is kept. Statements on one room select by
// roomJid alone, whichever account stored it; the lists of the account's
// rooms filter on the account's jid. Nothing here logs, except a batch that
// had to be rolled back.
class DBMuc
{
public:
    // isExist of a room the account has left.
    static const QString kRoomLeft;   // "F"
    // localExist and isExist of a stored room the account is in.
    static const QString kRoomStored; // "T"

    DBMuc() = default;

    // Rooms.

    // The account's stored rooms it has not left (isExist "T" or NULL).
    // ok (optional): false when the read failed; the list is then empty.
    static QMap<QString, MucRoomData> getMucRoomList(const QString &jid, bool *ok = nullptr);
    // The room; the default record with an empty room jid when none. Several
    // rows of the room are applied one after the other.
    static MucRoomData getMucRoom(const QString &roomJid);
    // The account's left rooms with jid, name and head image.
    static QMap<QString, MucRoomData> getNotExistMucRooms(const QString &jid);
    // Their room jids, each once, in the order of their first row.
    static QStringList getNotExistMucRoomJids(const QString &jid);
    // Room jids of every stored room of any account, repeats included.
    static QList<QString> getLocalMucRoomJids();
    // The stored version; "-1" when no row holds the room.
    static QString getMucRoomVersion(const QString &roomJid);

    // Updates the room's rows, or inserts one for the account. A stored row
    // keeps its account, owner, version and isAutoRelease.
    static bool saveMucRoom(const QString &jid, MucRoomData room);

    // Single columns of every row of the room; true also when none matched.
    static bool updateMucClassify(const QString &roomJid, int classify);
    static bool updateMucHeadImage(const QString &roomJid, const QString &headImage);
    static bool updateMucManagerJid(const QString &roomJid, const QString &managerJid);
    static bool updateMucNotice(const QString &roomJid, const QString &subject, const QString &content);
    static bool updateMucIsOpenBarCode(const QString &roomJid, bool value);
    static bool updateMucIsOpenJoinValidate(const QString &roomJid, bool value);
    static bool updateMucIsOpenWaterMark(const QString &roomJid, bool value);
    static bool updateMucIsInnerMuc(const QString &roomJid, bool value);
    static void updateMucIsExist(const QString &roomJid, const QString &isExist);
    static void updateMucVersion(const QString &roomJid, const QString &version);

    // Members.

    // The room's members joined with the stored contacts: the contact's
    // nickname (else the stored name), remark name, photo and flags.
    // ok as for getMucRoomList.
    static QList<MucMemberData> getMucMembers(const QString &roomJid, bool *ok = nullptr);
    // Member jids of the room's rows, without empty ones, repeats included.
    static QStringList getMucMemberJids(const QString &roomJid, bool *ok = nullptr);
    static QStringList getMucMemberJidList(const QString &roomJid);
    static bool isMucMembersExist(const QString &roomJid);
    static bool isMucMemberExist(const QString &roomJid, const QString &memberJid);
    static int getMucMemberCount(const QString &roomJid, const QString &memberJid);
    static QString getMucSignature(const QString &roomJid, const QString &memberJid);

    static void saveMucSignature(const QString &roomJid, const QString &memberJid, const QString &signature);
    // One transaction, in ascending order of the member jids.
    static void saveMucSignatureList(const QString &roomJid, const QMap<QString, QString> &signatures);
    // Name, head-image path and signature of each member; one transaction.
    static void saveMucMember(const QString &roomJid, QList<MucMemberData> members);
    // Name and head-image path of each member in every room; one transaction.
    static void updateMucMember(QList<MucMemberData> members);
    static void deleteMucMember(const QString &roomJid, const QString &memberJid);
    static void deleteMucMembers(const QString &roomJid);
};

#endif
