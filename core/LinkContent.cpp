#include "core/LinkContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<LinkContent> &fields()
{
    using Field = ContentJsonField<LinkContent>;
    static const ContentJson::Fields<LinkContent> table {
        Field::text("t", &LinkContent::title),
        Field::text("img", &LinkContent::image),
        Field::text("hlk", &LinkContent::link),
    };
    return table;
}
} // namespace

bool LinkContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "LinkContent::fromJson()", status);
}

QString LinkContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
