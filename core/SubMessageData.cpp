/*
 * Reads and writes one forwarded message through a single field table, so both directions use the
 * same keys and conversions.
 */
#include "core/SubMessageData.h"

#include "core/ContentJson.h"

namespace {
// The preview text is not part of the body.
const ContentJson::Fields<SubMessageData> &fields()
{
    using Field = ContentJsonField<SubMessageData>;
    // A field without a row here is neither read nor written. The nick name alone goes through
    // escapedText, so its row is not interchangeable with the plain ones.
    static const ContentJson::Fields<SubMessageData> table {
        Field::text("ctr", &SubMessageData::ctr),
        Field::escapedText("ctrNn", &SubMessageData::ctrNn),
        Field::integer("subtp", &SubMessageData::subtp),
        Field::int64("ct", &SubMessageData::ct),
        Field::text("bd", &SubMessageData::bd),
    };
    return table;
}
} // namespace

void SubMessageData::readJson(ContentJsonReader &reader)
{
    ContentJson::readFields(reader, *this, fields());
}

void SubMessageData::writeJson(Json::Value &object) const
{
    ContentJson::writeFields(*this, fields(), object);
}
