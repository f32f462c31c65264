#ifndef PARLIX_HEADIMAGEPATH_H
#define PARLIX_HEADIMAGEPATH_H

#include <QString>
#include <QStringList>

// Where the head image of a contact or room member is shown from, given the
// photo name that a peer or the server sent.
class HeadImagePath
{
public:
    HeadImagePath() = delete;

    struct Choice
    {
        QString headName;
        bool isSystemHead = true;
        QString headPath;
    };

    static QString defaultHead() { return QStringLiteral("Resources/images/FriendDetail/defaultHead.png"); }
    static QString serverPortrait()
    {
        return QStringLiteral("Resources/images/FriendDetail/ic_portrait_server_90.png");
    }

    // An empty name or one of the fixed pictures stands as it is. Any other
    // name is cut to its last path component ("/" and "\" both separate;
    // nothing of it may leave the folder it is joined to: "", "." and ".."
    // give the default picture), gets ".jpg" when it holds no ".", and is
    // then a built-in system avatar when the application folder holds it
    // under "/Resources/SystemAvatar/", else a file of the user's head-image
    // folder.
    static Choice resolve(const QString &name, const QStringList &fixedPictures);

    // The last path component of a name.
    static QString lastComponent(const QString &name);

    // Where the user's head-image folder comes from (the user settings of
    // the context in the running module); without a source it is empty.
    using FolderSource = QString (*)();
    static void setHeadImageFolderSource(FolderSource source);
};

#endif
