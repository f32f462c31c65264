/*
 * Reads and writes pictures in two settings: as a whole message body and as an element of a list.
 * Both use the same keys and differ only in how the size is converted, so there are two field
 * tables made by one function.
 */
#include "content/PictureContent.h"

#include "core/ContentJson.h"

namespace {
using Field = ContentJsonField<PictureContent>;

// Takes the size entry from the caller, so that a key added here reaches both tables.
ContentJson::Fields<PictureContent> fieldsWithSize(const Field &size)
{
    return {
        Field::text("id", &PictureContent::id),
        Field::text("fid", &PictureContent::fileId),
        size,
        Field::int64("w", &PictureContent::width),
        Field::int64("h", &PictureContent::height),
    };
}

// A picture body.
const ContentJson::Fields<PictureContent> &bodyFields()
{
    static const ContentJson::Fields<PictureContent> table =
        fieldsWithSize(Field::exactInt64("sz", &PictureContent::size));
    return table;
}

// An element of the picture list of a text with pictures.
const ContentJson::Fields<PictureContent> &elementFields()
{
    static const ContentJson::Fields<PictureContent> table = fieldsWithSize(Field::int64("sz", &PictureContent::size));
    return table;
}
} // namespace

bool PictureContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, bodyFields(), "PictureContent::fromJson()", status);
}

QString PictureContent::toJson() const
{
    return ContentJson::writeRecord(*this, bodyFields());
}

// Works on an object that the caller has already opened, hence the reader in place of a JSON
// string.
void PictureContent::readJson(ContentJsonReader &reader)
{
    ContentJson::readFields(reader, *this, elementFields());
}

void PictureContent::writeJson(Json::Value &object) const
{
    ContentJson::writeFields(*this, elementFields(), object);
}
