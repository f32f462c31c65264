/*
 * Reads and writes styled text, either as a body of its own or as members inside another body's
 * object. Both ways share one field table, so the keys are the same in each.
 */
#include "content/RichTextData.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<RichTextData> &fields()
{
    using Field = ContentJsonField<RichTextData>;
    // Only "t" is written when empty; an unstyled text "Hi" therefore gives an object with that
    // single key.
    static const ContentJson::Fields<RichTextData> table {
        Field::text("t", &RichTextData::text),
        Field::text("ff", &RichTextData::fontFamily).omittedWhenEmpty(),
        Field::text("fs", &RichTextData::fontSize).omittedWhenEmpty(),
        Field::text("cl", &RichTextData::color).omittedWhenEmpty(),
        Field::text("fw", &RichTextData::bold).omittedWhenEmpty(),
        Field::text("st", &RichTextData::italic).omittedWhenEmpty(),
        Field::text("td", &RichTextData::underline).omittedWhenEmpty(),
    };
    return table;
}
} // namespace

bool RichTextData::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "RichTextData::fromJson()", status);
}

QString RichTextData::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}

void RichTextData::readJson(ContentJsonReader &reader)
{
    ContentJson::readFields(reader, *this, fields());
}

// Adds its keys directly to the given object, without a nested one, so the owner must not use
// these keys for something else.
void RichTextData::writeJson(Json::Value &object) const
{
    ContentJson::writeFields(*this, fields(), object);
}
