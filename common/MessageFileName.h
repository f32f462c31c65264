#pragma once

#include <QString>

// Local file names for the names a message supplies (pictures, voice, video,
// file names, urgent-message audio, head images). A peer chooses those names,
// so none of them may name a file outside the folder it is meant for.
//
// A name is cut to its last path component ("\" counts as a separator). The
// component is acceptable unless it is "", "." or "..", or holds a control
// character or ":". An acceptable component is the local name as it is; a
// rejected one is replaced by the SHA-1 hex of the whole name plus the name's
// extension (when that is plain letters and digits), so the same name always
// gives the same file. An empty name has no local file at all. Records and
// stored rows keep the name as the peer sent it; only the local file differs.
class MessageFileName
{
public:
    // The last path component of `name`.
    static QString lastComponent(const QString &name);

    // Whether the last path component of `name` can be used as it is.
    static bool isAcceptable(const QString &name);

    // The local file name for `name`: its last component when acceptable,
    // otherwise the deterministic substitute; "" for an empty name.
    static QString localName(const QString &name);

    // `folder` joined with localName(name), checked to stay inside `folder`;
    // "" when there is no local file (empty name or folder).
    static QString localPath(const QString &folder, const QString &name);
};
