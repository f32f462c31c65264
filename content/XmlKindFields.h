#ifndef PARLIX_XMLKINDFIELDS_H
#define PARLIX_XMLKINDFIELDS_H

#include <QString>

class MessageData;
class QDomElement;

// The values that the renderers of the XML-bodied kinds (pushed and roamed
// alike) derive from a body: local media paths, coordinates, the map link
// and card avatars. Every local path stays inside its folder
// (MessageFileName), whatever name the peer sent.
class XmlKindFields
{
public:
    XmlKindFields() = delete;

    // The text of root's first child element called name ("" when none).
    static QString child(const QDomElement &root, const char *name);

    static const QString kAudioFolder;   // "/AudioMsgRec/" below the message-file folder
    static const QString kVideoFolder;   // "/VideoMsgRec/"

    // The absolute path of the message file called name in the user's
    // message folder below subfolder; "" when there is no local file for it.
    static QString messageFilePath(const QString &subfolder, const QString &name);
    // A coordinate of a location body (millionths of a degree) in degrees,
    // six decimals.
    static QString coordinateText(const QString &millionths);
    // The title of a place sent by name ("<name>的位置").
    static QString placeTitle(const QString &senderName);
    // The fields and display type of a file body by its root: "sharefile",
    // "cloudfile" or (any other tag) "offlinefile".
    static void readFile(MessageData &message, const QDomElement &root);
    // The fields of a voice body ("offlinefile" with a duration), display type 3.
    static void readVoice(MessageData &message, const QDomElement &root);
    // The fields of a video body ("Mediafile"), display type 4; the rotation
    // is "90" when the body gives none.
    static void readVideo(MessageData &message, const QDomElement &root);
    // The local picture of a person card: a system avatar of the client,
    // else one of the user's head images.
    static QString cardAvatarPath(const QString &photo, bool systemPhoto);
};

#endif
