#ifndef PARLIX_CONSTANTS_H
#define PARLIX_CONSTANTS_H

#include <QString>

// Texts shared by every source file. Each is defined once for the process.
namespace ParlixConst {

// Level words of the log levels 1 to 6.
inline const QString kLevelTrace = QStringLiteral("TRACE");
inline const QString kLevelDebug = QStringLiteral("DEBUG");
inline const QString kLevelInfo = QStringLiteral("INFO");
inline const QString kLevelWarn = QStringLiteral("WARN");
inline const QString kLevelError = QStringLiteral("ERROR");
inline const QString kLevelFatal = QStringLiteral("FATAL");

// Separators of the monitoring records and uploads.
inline const QString kRecordSeparator = QStringLiteral("#@#");     // between records of a batch
inline const QString kFieldSeparator = QStringLiteral("|");        // between fields of a record
inline const QString kParameterSeparator = QStringLiteral("&");    // between fields of an upload form
inline const QString kEntrySeparator = QStringLiteral("#$#");      // key/value entries of a custom record

// Notice words; kept for peers that include this header.
inline const QString kNoticeError = QStringLiteral("error");
inline const QString kNoticeEmpty = QStringLiteral("empty");
inline const QString kNoticeInfo = QStringLiteral("info");
inline const QString kNoticeSuccess = QStringLiteral("success");
inline const QString kNoticeWarning = QStringLiteral("warning");

// Start of every query of stored message rows: the table name and the
// conditions follow. Rows are read by column name (DBAccess), never by
// position.
inline const QString kMessageColumnList = QStringLiteral(
    "SELECT id, jid, unique_jid, sender, time, content, true_content, message_flag, "
    "title_color, message_type, receivetime,readed, senderJid, ztime, msgStatus, burnFlag, "
    "messageid, videoRotate, extension1, extension2, extension3, atlist, sequenceId FROM ");

// Application identifier of the device record sent with monitoring data.
inline const QString kClientTypeId = QStringLiteral("TavrinIM_PC");

} // namespace ParlixConst

#endif
