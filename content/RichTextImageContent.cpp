/*
 * Reads and writes a text with pictures, whose text and style keys stand beside the picture list
 * in one object.
 */
#include "content/RichTextImageContent.h"

#include "core/ContentJson.h"

bool RichTextImageContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::read(json, *this, "RichTextImageContent::fromJson()", status,
                             [](ContentJsonReader &reader, RichTextImageContent &record) {
        record.style.readJson(reader);
        record.pictures = ContentJson::readList<PictureContent>(reader, "img");
    });
}

QString RichTextImageContent::toJson() const
{
    // Created as an object up front, since the style and the list both add their members to it.
    Json::Value root(Json::objectValue);
    style.writeJson(root);
    ContentJson::writeList(root, "img", pictures);
    return ContentJson::write(root);
}
