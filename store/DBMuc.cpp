/*
 * Stores and reads chat rooms in mucrecord and their members in mucmembers. Reads bind their
 * values, walk the result with eachRow and fill the records by column name; a read that fails
 * midway returns an empty result instead of the rows gathered so far. Saves first look the row up
 * and then run either an UPDATE or an INSERT, and updates of single room columns all pass through
 * setRoomColumns. Lists of members or signatures are saved through runBatch in one transaction.
 * The tables of column names and member pointers at the top drive both the SQL text and the bound
 * values, so their order ties the two together.
 */
#include "store/DBMuc.h"

#include "store/DBAccess.h"
#include "store/DBValueList.h"

#include <QSet>

namespace {

using RoomText = QString MucRoomData::*;
using RoomSwitch = bool MucRoomData::*;

// Pairs a column name with the record field it fills, so that applyRoomRow can copy the texts in a
// loop. A new entry must also be named in kRoomListColumns, or the room list would read a column
// its query does not return.
struct TextColumn
{
    const char *column;
    RoomText field;
};

// The same pairing for bool fields. The name is pasted into SQL text as it stands, so it has to be
// a literal of the program.
struct SwitchColumn
{
    const char *column;
    RoomSwitch field;
};

// Text columns read into the room record (managerJid, classify and
// headImage have rules of their own).
const TextColumn kRoomTexts[] = {
    {"roomName", &MucRoomData::roomName},
    {"ownerJid", &MucRoomData::ownerJid},
    {"managerJid", &MucRoomData::managerJid},
    {"memberCount", &MucRoomData::memberCount},
    {"createTime", &MucRoomData::createTime},
    {"version", &MucRoomData::version},
    {"noticesubject", &MucRoomData::noticeSubject},
    {"noticecontent", &MucRoomData::noticeContent},
    {"companyCode", &MucRoomData::companyCode},
};

// The switches the saves write, in the order they are bound.
const SwitchColumn kWrittenSwitches[] = {
    {"isOpenBarCode", &MucRoomData::isOpenBarCode},
    {"isOpenJoinValidate", &MucRoomData::isOpenJoinValidate},
    {"isOpenWaterMark", &MucRoomData::isOpenWaterMark},
    {"isInnerMuc", &MucRoomData::isInnerMuc},
};
// Read, but never written by this store.
const SwitchColumn kAutoReleaseSwitch = {"isAutoRelease", &MucRoomData::isAutoRelease};

// Must name every column applyRoomRow reads. getMucRoom selects * and does not depend on this
// list, so a column left out here would show only in getMucRoomList.
const QString kRoomListColumns = QStringLiteral(
    "roomJid, roomName, ownerJid, managerJid, memberCount, createTime, version, classify, noticesubject, "
    "noticecontent, headImage, isOpenBarCode, isOpenJoinValidate, isAutoRelease, isOpenWaterMark, isInnerMuc, "
    "companyCode");
// Picks the rooms of one account by their isExist mark; localExist is not tested. Shared by the
// two readers of left rooms, which both bind kRoomLeft.
const QString kLeftRoomsSql =
    QStringLiteral("SELECT roomJid, roomName, headImage FROM mucrecord WHERE jid = ? AND isExist = ?");

// Written as 1 or 0 to match applyRoomRow, which takes exactly 1 as on.
int flag(bool value)
{
    return value ? 1 : 0;
}

// classify is stored as text. "12" gives 12, "010" gives 10 because the base is fixed, and an
// empty or non-numeric text gives 0.
int readClassify(const QString &text)
{
    bool ok = false;
    const int classify = text.toInt(&ok, 10);
    return ok ? classify : 0;
}

// Applies the current row to the record: texts replace, an empty head image
// keeps the record's one, a switch only ever turns on.
void applyRoomRow(const DBAccess &db, MucRoomData &room)
{
    for (const TextColumn &c : kRoomTexts)
        room.*c.field = db.text(QLatin1String(c.column));
    room.classify = readClassify(db.text(QStringLiteral("classify")));
    const QString headImage = db.text(QStringLiteral("headImage"));
    if (!headImage.isEmpty())
        room.headImage = headImage;
    // The OR keeps a switch that is already on. With the field at false, a stored 1 gives true and
    // a stored 0 leaves false; with the field at true, a stored 0 does not turn it off.
    for (const SwitchColumn &c : kWrittenSwitches)
        room.*c.field = room.*c.field || db.integer(QLatin1String(c.column)) == 1;
    room.*kAutoReleaseSwitch.field =
        room.*kAutoReleaseSwitch.field || db.integer(QLatin1String(kAutoReleaseSwitch.column)) == 1;
}

// Name, head image and room jid of a left room.
MucRoomData leftRoom(const DBAccess &db)
{
    // Only three fields are filled because kLeftRoomsSql selects only these columns; the others
    // keep the values of a new record, as does the head image when the stored one is empty.
    MucRoomData room;
    room.roomJid = db.text(QStringLiteral("roomJid"));
    room.roomName = db.text(QStringLiteral("roomName"));
    const QString headImage = db.text(QStringLiteral("headImage"));
    if (!headImage.isEmpty())
        room.headImage = headImage;
    return room;
}

// Yields the values in the order of kWrittenSwitches, the order in which switchAssignments and
// switchColumns write the names. All three must walk the same table, or a value would land in
// another switch's column.
QVariantList switchValues(const MucRoomData &room)
{
    QVariantList values;
    for (const SwitchColumn &c : kWrittenSwitches)
        values << flag(room.*c.field);
    return values;
}

// Gives ", isOpenBarCode = ?, isOpenJoinValidate = ?" and so on. The leading comma means the text
// can only follow at least one other assignment.
QString switchAssignments()
{
    QString text;
    for (const SwitchColumn &c : kWrittenSwitches)
        text += QStringLiteral(", ") + QLatin1String(c.column) + QStringLiteral(" = ?");
    return text;
}

QString switchColumns()
{
    QString text;
    for (const SwitchColumn &c : kWrittenSwitches)
        text += QStringLiteral(", ") + QLatin1String(c.column);
    return text;
}

// values must stand in the order of the question marks in assignments. It is taken by value so
// that roomJid can be added as the last one, for the WHERE clause. This is a plain UPDATE: a room
// without a row is not created.
bool setRoomColumns(const QString &assignments, QVariantList values, const QString &roomJid)
{
    values << roomJid;
    DBAccess db;
    return db.exec(QStringLiteral("UPDATE mucrecord SET ") + assignments + QStringLiteral(" WHERE roomJid = ?"), values);
}

// For "isOpenBarCode" and true this runs "UPDATE mucrecord SET isOpenBarCode = ? WHERE roomJid =
// ?" with 1 and the room's jid. The column name is part of the SQL text, not bound.
bool setRoomSwitch(const char *column, const QString &roomJid, bool value)
{
    return setRoomColumns(QLatin1String(column) + QStringLiteral(" = ?"), {flag(value)}, roomJid);
}

const QString kMemberLookupSql = QStringLiteral("SELECT roomJid FROM mucmembers WHERE roomJid = ? AND memberJid = ?");

// False for a missing row and also for a failed lookup; in both cases the save helpers below go on
// to their INSERT.
bool isMemberStored(DBAccess &db, const QString &roomJid, const QString &memberJid)
{
    return db.exec(kMemberLookupSql, {roomJid, memberJid}) && db.next();
}

// The UPDATE touches mucsignature alone, so a stored name and head image survive. The INSERT names
// no memberName or memberHead, which saveMember or updateMucMember can fill later. The signature
// is bound first in the one and last in the other.
DBAccess::ItemResult saveSignature(DBAccess &db, const QString &roomJid, const QString &memberJid,
                                   const QString &signature)
{
    if (isMemberStored(db, roomJid, memberJid)) {
        return db.execItem(QStringLiteral("UPDATE mucmembers SET mucsignature = ? WHERE roomJid = ? AND memberJid = ?"),
                           {signature, roomJid, memberJid});
    }
    return db.execItem(QStringLiteral("INSERT INTO mucmembers(roomJid, memberJid, mucsignature) VALUES(?, ?, ?)"),
                       {roomJid, memberJid, signature});
}

// Overwrites name, head image and signature together, so a member passed with an empty
// mucsignature replaces the stored signature with the empty text. updateMucMember leaves the
// signature alone.
DBAccess::ItemResult saveMember(DBAccess &db, const QString &roomJid, const MucMemberData &member)
{
    if (isMemberStored(db, roomJid, member.memberJid)) {
        return db.execItem(QStringLiteral("UPDATE mucmembers SET memberName = ?, memberHead = ?, mucsignature = ? "
                                          "WHERE roomJid = ? AND memberJid = ?"),
                           {member.memberName, member.headPath, member.mucsignature, roomJid, member.memberJid});
    }
    return db.execItem(QStringLiteral("INSERT INTO mucmembers(roomJid, memberJid, memberName, memberHead, mucsignature) "
                                      "VALUES(?, ?, ?, ?, ?)"),
                       {roomJid, member.memberJid, member.memberName, member.headPath, member.mucsignature});
}

// Runs item for each element in one transaction. Items refused by a
// constraint are skipped; any other failure rolls the batch back and logs.
template<typename List, typename Item>
void runBatch(const List &list, const DBAccess::ErrorLog &log, Item item)
{
    DBAccess db;
    if (!db.beginBatch(log))
        return;
    for (const auto &element : list) {
        // With three elements, of which the second is refused by a constraint, the first and third
        // are committed. If the second returns ItemFailed instead, the first is rolled back and
        // the third is never tried.
        if (item(db, element) == DBAccess::ItemFailed) {
            db.abortBatch(log);
            return;
        }
    }
    db.commitBatch(log);
}

} // namespace

// These two texts are the marks of both isExist and localExist; queries compare with them exactly,
// so changing one would orphan the rows already written.
const QString DBMuc::kRoomLeft = QStringLiteral("F");
const QString DBMuc::kRoomStored = QStringLiteral("T");

// Returns the rooms stored locally and not left. The IS NULL test is needed because in SQL NULL =
// 'T' is not true, so a row whose isExist was never set would otherwise drop out. The map is keyed
// by roomJid: should two rows share one, the later row replaces the earlier.
QMap<QString, MucRoomData> DBMuc::getMucRoomList(const QString &jid, bool *ok)
{
    QMap<QString, MucRoomData> rooms;
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT ") + kRoomListColumns
                     + QStringLiteral(" FROM mucrecord WHERE jid = ? AND localExist = ? "
                                      "AND (isExist = ? OR isExist IS NULL)"),
                 {jid, kRoomStored, kRoomStored})
        || !db.eachRow([&] {
               MucRoomData room;
               room.roomJid = db.text(QStringLiteral("roomJid"));
               applyRoomRow(db, room);
               rooms.insert(room.roomJid, room);
           })) {
        DBAccess::report(ok, false);
        return QMap<QString, MucRoomData>();
    }
    DBAccess::report(ok, true);
    return rooms;
}

// Looks the room up by roomJid alone, whichever account the row belongs to. roomJid is set inside
// the row callback, so an unknown room comes back as an untouched default record. The record is
// shared by all rows found: with several, the last one's texts win and a switch is on if one of
// them has it on.
MucRoomData DBMuc::getMucRoom(const QString &roomJid)
{
    MucRoomData room;
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT * FROM mucrecord WHERE roomJid = ?"), {roomJid}) || !db.eachRow([&] {
            room.roomJid = roomJid;
            applyRoomRow(db, room);
        }))
        return MucRoomData();
    return room;
}

QMap<QString, MucRoomData> DBMuc::getNotExistMucRooms(const QString &jid)
{
    QMap<QString, MucRoomData> rooms;
    DBAccess db;
    if (!db.exec(kLeftRoomsSql, {jid, kRoomLeft}) || !db.eachRow([&] {
            const MucRoomData room = leftRoom(db);
            rooms.insert(room.roomJid, room);
        }))
        return QMap<QString, MucRoomData>();
    return rooms;
}

// Keeps the order in which the rows arrive and drops empty and repeated jids: rows a, empty, b, a
// give a, b. The set exists only for the repeat test, as it has no order of its own.
QStringList DBMuc::getNotExistMucRoomJids(const QString &jid)
{
    QStringList jids;
    DBAccess db;
    QSet<QString> seen;
    if (!db.exec(kLeftRoomsSql, {jid, kRoomLeft}) || !db.eachRow([&] {
            const QString roomJid = db.text(QStringLiteral("roomJid"));
            if (roomJid.isEmpty() || seen.contains(roomJid))
                return;
            seen.insert(roomJid);
            jids << roomJid;
        }))
        return QStringList();
    return jids;
}

// Filters on localExist only, so it covers rooms of every account in the file, including those
// whose isExist says they were left.
QList<QString> DBMuc::getLocalMucRoomJids()
{
    QList<QString> jids;
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT roomJid FROM mucrecord WHERE localExist = ?"), {kRoomStored})
        || !db.eachRow([&] { jids << db.text(QStringLiteral("roomJid")); }))
        return QList<QString>();
    return jids;
}

// "-1" stands for no row or a failed read. A row whose version is an empty text returns that empty
// text, not "-1".
QString DBMuc::getMucRoomVersion(const QString &roomJid)
{
    QString version = QStringLiteral("-1");
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT version FROM mucrecord WHERE roomJid = ?"), {roomJid})
        || !db.eachRow([&] { version = db.text(QStringLiteral("version")); }))
        return QStringLiteral("-1");
    return version;
}

// The row is found by roomJid alone. Saving a known room leaves its jid, ownerJid, version and
// top-sign columns as they are; those are written only by the INSERT. Both branches set localExist
// and isExist to "T", so saving a room that was left brings it back into getMucRoomList.
bool DBMuc::saveMucRoom(const QString &jid, MucRoomData room)
{
    const QString classify = QString::number(room.classify);
    const auto log = DB_ERROR_LOG("DBMuc::saveMucRoom(),ERROR:保存群信息失败.roomJid=", room.roomJid);
    DBAccess db;
    const bool stored =
        db.exec(QStringLiteral("SELECT roomJid FROM mucrecord WHERE roomJid = ?"), {room.roomJid}) && db.next();
    db.finish(); // the lookup's read ends before the write
    if (stored) {
        // The order must match the question marks below: these 10 values, 4 switches, companyCode
        // and last roomJid for the WHERE clause, 16 in all. Streaming one QVariantList into
        // another appends its elements, not a nested list.
        QVariantList values {room.roomName, room.getManagerJid(), room.memberCount, room.createTime, classify,
                             room.noticeSubject, room.noticeContent, kRoomStored, kRoomStored, room.headImage};
        values << switchValues(room) << room.companyCode << room.roomJid;
        return db.exec(QStringLiteral("UPDATE mucrecord SET roomName = ?, managerJid = ?, memberCount = ?, "
                                      "createTime = ?, classify = ?, noticesubject = ?, noticecontent = ?, "
                                      "localExist = ?, isExist = ?, headImage = ?")
                           + switchAssignments() + QStringLiteral(", companyCode = ? WHERE roomJid = ?"),
                       values, log);
    }
    // 16 values here, then 4 switches and companyCode, make 21. The placeholders are counted from
    // the list, but the column names are written by hand, so a new value needs its column at the
    // same position. A new room starts with topsigntype 0 and a null topsigndate.
    QVariantList values {jid, room.roomJid, room.roomName, room.ownerJid, room.getManagerJid(), room.memberCount,
                         room.createTime, room.version, 0, QString(), classify, room.noticeSubject,
                         room.noticeContent, kRoomStored, kRoomStored, room.headImage};
    values << switchValues(room) << room.companyCode;
    return db.exec(QStringLiteral("INSERT INTO mucrecord(jid, roomJid, roomName, ownerJid, managerJid, memberCount, "
                                  "createTime, version, topsigntype, topsigndate, classify, noticesubject, "
                                  "noticecontent, localExist, isExist, headImage")
                       + switchColumns() + QStringLiteral(", companyCode) VALUES(")
                       + DBValueList::placeholders(values.size()) + QStringLiteral(")"),
                   values, log);
}

// Converts the number to text as saveMucRoom does, the form readClassify expects.
bool DBMuc::updateMucClassify(const QString &roomJid, int classify)
{
    return setRoomColumns(QStringLiteral("classify = ?"), {QString::number(classify)}, roomJid);
}

bool DBMuc::updateMucHeadImage(const QString &roomJid, const QString &headImage)
{
    return setRoomColumns(QStringLiteral("headImage = ?"), {headImage}, roomJid);
}

bool DBMuc::updateMucManagerJid(const QString &roomJid, const QString &managerJid)
{
    return setRoomColumns(QStringLiteral("managerJid = ?"), {managerJid}, roomJid);
}

// Both columns change in one statement, so a reader never meets a new subject with the old
// content.
bool DBMuc::updateMucNotice(const QString &roomJid, const QString &subject, const QString &content)
{
    return setRoomColumns(QStringLiteral("noticesubject = ?, noticecontent = ?"), {subject, content}, roomJid);
}

bool DBMuc::updateMucIsOpenBarCode(const QString &roomJid, bool value)
{
    return setRoomSwitch("isOpenBarCode", roomJid, value);
}

bool DBMuc::updateMucIsOpenJoinValidate(const QString &roomJid, bool value)
{
    return setRoomSwitch("isOpenJoinValidate", roomJid, value);
}

bool DBMuc::updateMucIsOpenWaterMark(const QString &roomJid, bool value)
{
    return setRoomSwitch("isOpenWaterMark", roomJid, value);
}

bool DBMuc::updateMucIsInnerMuc(const QString &roomJid, bool value)
{
    return setRoomSwitch("isInnerMuc", roomJid, value);
}

// The text is stored unchecked. "T" puts the room among the current ones and "F" among the left
// ones; with another non-null text, neither getMucRoomList nor the getNotExist readers find it.
// localExist stays as it was.
void DBMuc::updateMucIsExist(const QString &roomJid, const QString &isExist)
{
    setRoomColumns(QStringLiteral("isExist = ?"), {isExist}, roomJid);
}

// The way to change the version of a room already stored, since saveMucRoom writes it only for a
// new row.
void DBMuc::updateMucVersion(const QString &roomJid, const QString &version)
{
    setRoomColumns(QStringLiteral("version = ?"), {version}, roomJid);
}

// The LEFT JOIN keeps members that have no row in localfriendNew; an inner join would drop them
// from the list. For those the columns of b are NULL, and the name comes from mucmembers.
QList<MucMemberData> DBMuc::getMucMembers(const QString &roomJid, bool *ok)
{
    QList<MucMemberData> members;
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT a.memberJid AS memberJid, a.memberName AS memberName, "
                                "a.mucsignature AS mucsignature, b.mysetname AS mysetname, b.nickname AS nickname, "
                                "b.accountno AS accountno, b.photoname AS photoname, b.samllversion AS samllversion, "
                                "b.ismyfriend AS ismyfriend, b.isemployee AS isemployee, "
                                "b.companycode AS companycode, b.iscooperate AS iscooperate "
                                "FROM mucmembers a LEFT JOIN localfriendNew b ON a.memberJid = b.jid "
                                "WHERE a.roomJid = ?"),
                 {roomJid})) {
        DBAccess::report(ok, false);
        return members;
    }
    const auto member = [&] {
        MucMemberData member;
        member.memberJid = db.text(QStringLiteral("memberJid"));
        member.mucsignature = db.text(QStringLiteral("mucsignature"));
        const QString nickname = db.text(QStringLiteral("nickname"));
        // The contact's nickname goes before the name saved with the room; the latter is used only
        // when the nickname is empty.
        member.memberName = nickname.isEmpty() ? db.text(QStringLiteral("memberName")) : nickname;
        member.mysetname = db.text(QStringLiteral("mysetname"));
        member.accountno = db.text(QStringLiteral("accountno"));
        member.companyCode = db.text(QStringLiteral("companycode"));
        // The image comes from the contact's photoname. The memberHead written by saveMember is
        // not part of this query.
        member.setHeadImage(db.text(QStringLiteral("photoname")));
        // Nothing below -1 gets through: -5 becomes -1, while 3 stays 3.
        member.memberValue = qMax(-1, db.integer(QStringLiteral("samllversion")));
        member.memberFlag1 = db.integer(QStringLiteral("ismyfriend")) == 1;
        // This flag takes any non-zero number, the ones before and after it exactly 1: a stored 2
        // sets memberFlag2 but neither memberFlag1 nor memberFlag.
        member.memberFlag2 = db.integer(QStringLiteral("isemployee")) != 0;
        member.memberFlag = db.integer(QStringLiteral("iscooperate")) == 1;
        members.append(member);
    };
    if (!DBAccess::report(ok, db.eachRow(member)))
        return QList<MucMemberData>();
    return members;
}

// Empty jids are skipped; repeated ones are not filtered.
QStringList DBMuc::getMucMemberJids(const QString &roomJid, bool *ok)
{
    QStringList jids;
    DBAccess db;
    const auto member = [&] {
        const QString memberJid = db.text(QStringLiteral("memberJid"));
        if (!memberJid.isEmpty())
            jids << memberJid;
    };
    if (!DBAccess::report(ok, db.exec(QStringLiteral("SELECT memberJid FROM mucmembers WHERE roomJid = ?"), {roomJid})
                                  && db.eachRow(member)))
        return QStringList();
    return jids;
}

QStringList DBMuc::getMucMemberJidList(const QString &roomJid)
{
    return getMucMemberJids(roomJid);
}

bool DBMuc::isMucMembersExist(const QString &roomJid)
{
    DBAccess db;
    return db.exec(QStringLiteral("SELECT roomJid FROM mucmembers WHERE roomJid = ? LIMIT 1"), {roomJid}) && db.next()
           && !db.text(QStringLiteral("roomJid")).isEmpty();
}

bool DBMuc::isMucMemberExist(const QString &roomJid, const QString &memberJid)
{
    DBAccess db;
    return isMemberStored(db, roomJid, memberJid);
}

// count(*) yields a row even when nothing matches, so 0 from that row means no such member; a
// failed query returns 0 too.
int DBMuc::getMucMemberCount(const QString &roomJid, const QString &memberJid)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT count(*) AS number FROM mucmembers WHERE roomJid = ? AND memberJid = ?"),
                 {roomJid, memberJid})
        || !db.next())
        return 0;
    return db.integer(QStringLiteral("number"));
}

// An empty text can mean no such member, no signature or a failed read.
QString DBMuc::getMucSignature(const QString &roomJid, const QString &memberJid)
{
    DBAccess db;
    if (!db.exec(QStringLiteral("SELECT mucsignature FROM mucmembers WHERE roomJid = ? AND memberJid = ?"),
                 {roomJid, memberJid})
        || !db.next())
        return QString();
    return db.text(QStringLiteral("mucsignature"));
}

// A single save outside a transaction; its result is dropped, so the caller is not told of a
// failure.
void DBMuc::saveMucSignature(const QString &roomJid, const QString &memberJid, const QString &signature)
{
    DBAccess db;
    saveSignature(db, roomJid, memberJid, signature);
}

void DBMuc::saveMucSignatureList(const QString &roomJid, const QMap<QString, QString> &signatures)
{
    // QMap walks its keys in ascending order.
    QList<QPair<QString, QString>> entries;
    // runBatch walks its list with a range-based for, which on a QMap yields the values without
    // their keys. The pairs carry the member's jid along with the signature.
    for (auto it = signatures.constBegin(); it != signatures.constEnd(); ++it)
        entries.append(qMakePair(it.key(), it.value()));
    runBatch(entries, DB_ERROR_LOG("DBMuc::saveMucSignatureList(),ERROR:保存群成员签名失败.roomJid=", roomJid),
             [&roomJid](DBAccess &db, const QPair<QString, QString> &entry) {
                 return saveSignature(db, roomJid, entry.first, entry.second);
             });
}

// Adds or updates the members given and removes none: someone missing from the list keeps the
// stored row. To replace a room's whole list, deleteMucMembers has to run first.
void DBMuc::saveMucMember(const QString &roomJid, QList<MucMemberData> members)
{
    runBatch(members, DB_ERROR_LOG("DBMuc::saveMucMember(),ERROR:保存群成员失败.roomJid=", roomJid),
             [&roomJid](DBAccess &db, const MucMemberData &member) { return saveMember(db, roomJid, member); });
}

// There is no roomJid in the WHERE clause, so the new name and head image reach the member's rows
// in every room. Members without a row are not inserted.
void DBMuc::updateMucMember(QList<MucMemberData> members)
{
    runBatch(members, DB_ERROR_LOG("DBMuc::updateMucMember(),ERROR:更新群成员失败."),
             [](DBAccess &db, const MucMemberData &member) {
                 return db.execItem(QStringLiteral("UPDATE mucmembers SET memberName = ?, memberHead = ? "
                                                   "WHERE memberJid = ?"),
                                    {member.memberName, member.headPath, member.memberJid});
             });
}

void DBMuc::deleteMucMember(const QString &roomJid, const QString &memberJid)
{
    DBAccess db;
    db.exec(QStringLiteral("DELETE FROM mucmembers WHERE roomJid = ? AND memberJid = ?"), {roomJid, memberJid});
}

// Removes the member rows only; the room's own row in mucrecord stays.
void DBMuc::deleteMucMembers(const QString &roomJid)
{
    DBAccess db;
    db.exec(QStringLiteral("DELETE FROM mucmembers WHERE roomJid = ?"), {roomJid});
}
