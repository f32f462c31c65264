// The file and video side tables beside a message table, on the same
// connection. Every key and value is bound; status values as decimal text.
#include "store/MessageTable.h"

#include "store/DBAccess.h"

namespace {

// The value columns of filestatuslocalinfo by FileStatusField.
const QStringList kFileStatusColumns {QStringLiteral("downloadstatus"), QStringLiteral("savetocloud"),
                                      QStringLiteral("transmit")};

// Valid fields are 0 to 2, the positions in kFileStatusColumns; -1 and 3 are refused. The
// functions that put a column name into their SQL text ask here first, because a name cannot be
// bound and at() must not be given an index outside the list.
bool isFileStatusField(int field)
{
    return field >= 0 && field < kFileStatusColumns.size();
}

} // namespace

// A message without a row gives a null string.
QString MessageTable::getFileDisplayStatus(const QString &messageId) const
{
    const QVariantList row = firstRow("SELECT displaystatus FROM filedisplayinfo WHERE msgid = ?", {messageId},
                                      {QStringLiteral("displaystatus")});
    return row.isEmpty() ? QString() : row.first().toString();
}

bool MessageTable::isFileDisplayInfoExist(const QString &messageId) const
{
    const QVariantList row = firstRow("SELECT count(*) AS total FROM filedisplayinfo WHERE msgid = ?", {messageId},
                                      {QStringLiteral("total")});
    // count(*) yields a row even when nothing matches, so the number decides, not the presence of
    // a row. An empty result counts as "does not exist".
    return !row.isEmpty() && row.first().toLongLong() != 0;
}

// Looks for the message's row first, so that saving a second status changes that row instead of
// adding another.
bool MessageTable::saveFileDisplayStatus(const QString &messageId, const QString &status) const
{
    if (isFileDisplayInfoExist(messageId))
        return updateFileDisplayStatus(messageId, status);
    return run("INSERT INTO filedisplayinfo(msgid, displaystatus) VALUES(?, ?)", {messageId, status});
}

bool MessageTable::updateFileDisplayStatus(const QString &messageId, const QString &status) const
{
    // The values follow the order of the placeholders, status before id, which is the reverse of
    // the INSERT in saveFileDisplayStatus.
    return run("UPDATE filedisplayinfo SET displaystatus = ? WHERE msgid = ?", {status, messageId});
}

// Returns 0 for an unknown field, a failed statement and a missing row alike, so 0 does not prove
// that a value was stored. isFileStatusLocalInfoExist tells whether the file has a row.
int MessageTable::getFileStatusLocalInfo(const QString &fileId, int field) const
{
    if (!isFileStatusField(field))
        return 0;
    const QString column = kFileStatusColumns.at(field);
    DBAccess db(m_database);
    if (!db.exec(QStringLiteral("SELECT %1 FROM filestatuslocalinfo WHERE fileid = ?").arg(column), {fileId})
        || !db.next())
        return 0;
    return db.integer(column);
}

bool MessageTable::isFileStatusLocalInfoExist(const QString &fileId) const
{
    const QVariantList row = firstRow("SELECT count(*) AS total FROM filestatuslocalinfo WHERE fileid = ?", {fileId},
                                      {QStringLiteral("total")});
    return !row.isEmpty() && row.first().toLongLong() != 0;
}

// One row holds all three values of a file. If the row exists, only the given field changes;
// otherwise a new row is made with the other fields at 0.
bool MessageTable::saveFileStatusLocalInfo(const QString &fileId, int field, int value) const
{
    if (isFileStatusLocalInfoExist(fileId))
        return updateFileStatusLocalInfo(fileId, field, value);
    QVariantList values {fileId};
    // The values are appended in the order of kFileStatusColumns, which must stay the same as the
    // column order in the INSERT below. Field 1 with value 5 gives fileId, "0", "5", "0".
    for (int i = 0; i < kFileStatusColumns.size(); ++i)
        values << (i == field ? QString::number(value) : QStringLiteral("0"));
    return run("INSERT INTO filestatuslocalinfo(fileid, downloadstatus, savetocloud, transmit) VALUES(?, ?, ?, ?)",
               values);
}

// Changes one column and leaves the other two as they are. It adds no row for an unknown file;
// saveFileStatusLocalInfo does that.
bool MessageTable::updateFileStatusLocalInfo(const QString &fileId, int field, int value) const
{
    if (!isFileStatusField(field))
        return false;
    DBAccess db(m_database);
    return db.exec(QStringLiteral("UPDATE filestatuslocalinfo SET %1 = ? WHERE fileid = ?")
                       .arg(kFileStatusColumns.at(field)),
                   {QString::number(value), fileId});
}

// Both outputs are written only when a row is found; on false they keep what the caller had in
// them.
bool MessageTable::getVideoUrl(const QString &messageId, QString &videoUrl, QString &picUrl) const
{
    const QVariantList row = firstRow("SELECT videoUrl, picUrl FROM videoinfo WHERE msgId = ?", {messageId},
                                      {QStringLiteral("videoUrl"), QStringLiteral("picUrl")});
    if (row.isEmpty())
        return false;
    videoUrl = row.at(0).toString();
    picUrl = row.at(1).toString();
    return true;
}

// Reads the other half of the videoinfo row, under the same rule: false leaves both names
// untouched.
bool MessageTable::getVideoName(const QString &messageId, QString &videoName, QString &videoPicName) const
{
    const QVariantList row = firstRow("SELECT videoName, videoPicName FROM videoinfo WHERE msgId = ?", {messageId},
                                      {QStringLiteral("videoName"), QStringLiteral("videoPicName")});
    if (row.isEmpty())
        return false;
    videoName = row.at(0).toString();
    videoPicName = row.at(1).toString();
    return true;
}

// Writes the single row that getVideoUrl and getVideoName each read in part. It does not look for
// an earlier row of the message.
bool MessageTable::saveVideoInfo(const QString &messageId, const QString &videoUrl, const QString &picUrl,
                                 const QString &videoName, const QString &videoPicName) const
{
    return run("INSERT INTO videoinfo(msgId, videoUrl, picUrl, videoName, videoPicName) VALUES(?, ?, ?, ?, ?)",
               {messageId, videoUrl, picUrl, videoName, videoPicName});
}

QString MessageTable::getCloudFileLocalPath(const QString &cloudFileId) const
{
    const QString path = firstText("SELECT localpath FROM cloudfilelocalinfo WHERE cloudfileid = ?", {cloudFileId},
                                   QStringLiteral("localpath"));
    return path.isNull() ? QStringLiteral("") : path;
}

// Inserts without looking for an earlier path, so it never updates one; deleteCloudFileLocalPath
// removes what is stored for the id.
bool MessageTable::saveCloudFileLocalPath(const QString &cloudFileId, const QString &localPath) const
{
    return run("INSERT INTO cloudfilelocalinfo(cloudfileid, localpath) VALUES(?, ?)", {cloudFileId, localPath});
}

bool MessageTable::deleteCloudFileLocalPath(const QString &cloudFileId) const
{
    return run("DELETE FROM cloudfilelocalinfo WHERE cloudfileid = ?", {cloudFileId});
}

QString MessageTable::getShareFileLocalPath(const QString &shareFileId) const
{
    const QString path = firstText("SELECT localpath FROM sharefilelocalinfo WHERE sharefileid = ?", {shareFileId},
                                   QStringLiteral("localpath"));
    return path.isNull() ? QStringLiteral("") : path;
}

bool MessageTable::deleteShareFileLocalPath(const QString &shareFileId) const
{
    return run("DELETE FROM sharefilelocalinfo WHERE sharefileid = ?", {shareFileId});
}

// Both file and status must match: a file stored only with another status gives false.
bool MessageTable::isFileReceiveStatusExist(const QString &fileId, const QString &status) const
{
    return !firstRow("SELECT fileid FROM filereceviestatus WHERE fileid = ? AND status = ?", {fileId, status},
                     {QStringLiteral("fileid")})
                .isEmpty();
}

// Adds the pair without checking for it; a caller that wants no repeat asks
// isFileReceiveStatusExist first.
bool MessageTable::saveFileReceiveStatus(const QString &fileId, const QString &status) const
{
    return run("INSERT INTO filereceviestatus(fileid, status) VALUES(?, ?)", {fileId, status});
}
