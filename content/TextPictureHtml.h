#ifndef PARLIX_TEXTPICTUREHTML_H
#define PARLIX_TEXTPICTUREHTML_H

#include <QString>

class MessageData;
class PictureContent;
class RichTextImageContent;

// Chat HTML of the JSON pictures and texts with pictures, and the summary of
// a rendered body. Each picture gets two tags: the display tag points at its
// local thumbnail (or a placeholder while that is missing), the stored tag at
// the same thumbnail seen from the chat page. Names come from the sender:
// the tags, the picture list and the download map keep them as sent, the
// local files are named by MessageFileName. No state.
class TextPictureHtml
{
public:
    TextPictureHtml() = delete;

    // Prefix of burn-after-reading picture names.
    static const QString kBurnPrefix;

    // Thumbnail name of a picture name: "<name>.jpg.256x256_100.jpg" without
    // an extension, the name itself for a GIF, else
    // "<name>.256x256_100<extension>".
    static QString thumbnailName(const QString &name);
    // The picture's name with the burn prefix when the message is to be
    // burnt after reading (never twice).
    static QString pictureName(const QString &id, bool burnAfterRead);
    // Absolute path of the local thumbnail of a picture name, where the
    // download puts it; empty when the name has no local file.
    static QString localThumbnailPath(const QString &name);

    // A picture message: body (display tag), content (stored tag), the
    // summary, picFileList and the pictures still to download (imageMap).
    static void renderPicture(MessageData &message, const PictureContent &picture);
    // A text with pictures: the styled text with each picture at its marker;
    // body, content, summary, picFileList, imageMap and mentionsMe.
    static void renderTextWithPictures(MessageData &message, const RichTextImageContent &content);

    // The one-line summary of a rendered body: the conversation view's answer
    // to query 4257, or the body's plain text on one line when nobody
    // converted it.
    static QString bodySummary(const QString &html);
};

#endif
