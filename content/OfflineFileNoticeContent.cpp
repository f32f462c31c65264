/*
 * Reads and writes the receipt notice of an offline file through one field table.
 */
#include "content/OfflineFileNoticeContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<OfflineFileNoticeContent> &fields()
{
    using Field = ContentJsonField<OfflineFileNoticeContent>;
    // The file id is under "fid" here but under "id" in FileContent, so the two bodies cannot
    // share a table although name and size use the same keys.
    static const ContentJson::Fields<OfflineFileNoticeContent> table {
        Field::text("fid", &OfflineFileNoticeContent::fileId),
        Field::text("n", &OfflineFileNoticeContent::name),
        Field::int64("sz", &OfflineFileNoticeContent::size),
    };
    return table;
}
} // namespace

bool OfflineFileNoticeContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "OfflineFileNoticeContent::fromJson()", status);
}

QString OfflineFileNoticeContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
