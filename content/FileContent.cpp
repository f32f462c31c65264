/*
 * Maps a file body to JSON and back through one field table, which CloudFileContent and
 * OfflineFileContent inherit.
 */
#include "content/FileContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<FileContent> &fields()
{
    using Field = ContentJsonField<FileContent>;
    static const ContentJson::Fields<FileContent> table {
        Field::text("id", &FileContent::id),
        Field::text("n", &FileContent::name),
        Field::int64("sz", &FileContent::size),
    };
    return table;
}
} // namespace

bool FileContent::fromJson(const QString &json, ContentReadStatus *status)
{
    // The derived kinds pass this same name, so it does not tell which kind was read.
    return ContentJson::readRecord(json, *this, fields(), "FileContent::fromJson()", status);
}

QString FileContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
