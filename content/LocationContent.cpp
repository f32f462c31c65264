/*
 * Reads and writes a location through one field table, with both coordinates as real numbers and
 * the address as text.
 */
#include "content/LocationContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<LocationContent> &fields()
{
    using Field = ContentJsonField<LocationContent>;
    // The keys are the wire format: renaming one breaks both directions at once.
    static const ContentJson::Fields<LocationContent> table {
        Field::real("la", &LocationContent::latitude),
        Field::real("lo", &LocationContent::longitude),
        Field::text("ad", &LocationContent::address),
    };
    return table;
}
} // namespace

bool LocationContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "LocationContent::fromJson()", status);
}

QString LocationContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
