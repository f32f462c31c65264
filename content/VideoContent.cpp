/*
 * Reads and writes the video message's JSON body through one table of keys and members, so a
 * member added there takes part in both directions.
 */
#include "content/VideoContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<VideoContent> &fields()
{
    using Field = ContentJsonField<VideoContent>;
    // Both sizes use the 64-bit kind, since a byte count above 2147483647 would not fit a qint32
    // member such as duration.
    static const ContentJson::Fields<VideoContent> table {
        Field::text("id", &VideoContent::id),
        Field::text("n", &VideoContent::name),
        Field::int64("sz", &VideoContent::size),
        Field::lowInt32("du", &VideoContent::duration),
        Field::lowInt32("ro", &VideoContent::rotation),
        Field::text("pid", &VideoContent::picId),
        Field::text("pn", &VideoContent::picName),
        Field::int64("psz", &VideoContent::picSize),
    };
    return table;
}
} // namespace

bool VideoContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "VideoContent::fromJson()", status);
}

QString VideoContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
