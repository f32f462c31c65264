#ifndef PARLIX_CDOWNLOADFILEPAIR_H
#define PARLIX_CDOWNLOADFILEPAIR_H

#include <QString>

// The two files of a resumable download of the target path P:
// - the data file P + ".tmp" holds the bytes received so far at their
//   offsets; a rename to P ends a complete download;
// - the side file P + ".tmp.cfg" is an INI file whose group "FileInfo"
//   holds, all as strings, the target path ("file"), the file name
//   ("fileName"), the file size ("size") and, once a block is written, the
//   bytes counted so far ("TransferedSize").
// Each write opens the side file afresh and closes it again, so the file on
// disk is current after every block.
class CDownloadFilePair
{
public:
    CDownloadFilePair() = delete;

    static QString dataFilePath(const QString &target);
    static QString sideFilePath(const QString &target);

    // Writes file, fileName and size; with transferred >= 0 also
    // TransferedSize. The side file is created when missing.
    static void writeSideFile(const QString &target, const QString &fileName, qint64 size,
                              qint64 transferred = -1);
    // The side file's TransferedSize; -1 when the file or the key is missing
    // or the value is no number.
    static qint64 sideFileTransferedSize(const QString &target);

    // Puts the complete data file in the target's place, whatever the
    // length of a file there (a complete new version replaces an older one,
    // shorter or longer). The caller judges completeness first. On systems
    // whose rename replaces, the old file stays whole until the new one is
    // in place. True when the target now holds the data file's bytes; on
    // false the data file stays where it was.
    static bool putInPlace(const QString &target);

    // Removes both files where present.
    static void removeFiles(const QString &target);
    static void removeSideFile(const QString &target);
};

#endif
