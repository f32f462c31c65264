/*
 * Reads and writes an id with its description through one shared field table, so both directions
 * use the same keys.
 */
#include "content/IdDescContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<IdDescContent> &fields()
{
    using Field = ContentJsonField<IdDescContent>;
    // Built at the first call and then shared by all records.
    static const ContentJson::Fields<IdDescContent> table {
        Field::text("id", &IdDescContent::id),
        Field::text("desc", &IdDescContent::desc),
    };
    return table;
}
} // namespace

bool IdDescContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "IdDescContent::fromJson()", status);
}

QString IdDescContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
