/*
 * Reads and writes the topic card through one field table, where the name travels under the short
 * key "n".
 */
#include "content/IdNameContent.h"

#include "core/ContentJson.h"

namespace {
// A member added to the class needs an entry here to be read or written.
const ContentJson::Fields<IdNameContent> &fields()
{
    using Field = ContentJsonField<IdNameContent>;
    static const ContentJson::Fields<IdNameContent> table {
        Field::text("id", &IdNameContent::id),
        Field::text("n", &IdNameContent::name),
    };
    return table;
}
} // namespace

bool IdNameContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "IdNameContent::fromJson()", status);
}

QString IdNameContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
