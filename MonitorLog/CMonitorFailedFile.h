#ifndef PARLIX_CMONITORFAILEDFILE_H
#define PARLIX_CMONITORFAILEDFILE_H

#include "MonitorLog/CMonitorUploadItem.h"

#include <QList>
#include <QString>

// The file of failed monitoring uploads, "failMonitorLog.xml" in the
// "FailMonitorLog" folder of the application's data folder (below the
// logger's fail folder name). An XML document "MonitorLogs" with one
// "MonitorLog" element per upload, attributes "sign", "logData", "url" and
// "Async". At most kMaxEntries entries; a file that does not parse reads as
// empty and is replaced by the next append. Two entries may carry the same
// sign (uploads that sign only part of their body): an entry is known by its
// sign and its data together.
class CMonitorFailedFile
{
public:
    static constexpr int kMaxEntries = 1000;
    static constexpr int kIndent = 4;

    explicit CMonitorFailedFile(const QString &failFolderName);

    // The folder and the file of the given fail folder name.
    static QString folderPath(const QString &failFolderName);
    QString folder() const { return m_strFolder; }
    QString filePath() const;

    // Adds one entry under the sign; false when nothing was written (file
    // full or not writable).
    bool append(const QString &sign, const CMonitorUploadItem &item) const;
    // Removes the entries with the sign and the data and writes the rest
    // back.
    bool remove(const QString &sign, const QString &body) const;
    // Every entry in file order; empty when the file is missing or does not
    // parse.
    QList<CMonitorUploadItem> read() const;

private:
    QString m_strFolder;
};

#endif
