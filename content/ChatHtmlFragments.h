#ifndef PARLIX_CHATHTMLFRAGMENTS_H
#define PARLIX_CHATHTMLFRAGMENTS_H

#include <QString>

class MessageData;
class PictureContent;
class RichTextData;

// Builders of the chat HTML pieces that several message kinds share: picture
// tags of text and picture messages, mention links and font CSS. Picture tags
// come in a display form (the local file, or a placeholder while it is
// missing) and a stored form (a path relative to the chat page). No state.
class ChatHtmlFragments
{
public:
    ChatHtmlFragments() = delete;

    // Rewrites the picture tags of a text message: body gets the display
    // form, content the stored form, picFileList the picture names and
    // imageMap the pictures still to download (file id to name).
    static void buildImageHtml(MessageData &message);
    // The stored and the display tag of a picture of a JSON body.
    static QString buildStoredPictureTag(const PictureContent &picture, QString src, QString name, QString fileid,
                                         QString sequence);
    static QString buildDisplayPictureTag(const PictureContent &picture, QString localPath, QString name,
                                          QString fileid, QString sequence);
    // Turns the mention tokens "{{@id|name}}" of text into links; true when
    // the own user (or everybody) is mentioned.
    static bool buildMentionHtml(QString &text, const QString &roomJid);
    // CSS declarations of a styled text, and of the user's chat font without
    // its defaults.
    static QString buildRichTextCss(const RichTextData &style);
    static QString buildUserFontCss();
    // The text in a paragraph styled with the user's chat font; the text
    // unchanged when it holds nothing but pictures.
    static QString buildStyledParagraphHtml(const QString &text);
};

#endif
