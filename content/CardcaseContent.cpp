/*
 * Converts a person card to and from JSON; both directions use one table of keys and members, so a
 * change there affects reading and writing together.
 */
#include "content/CardcaseContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<CardcaseContent> &fields()
{
    using Field = ContentJsonField<CardcaseContent>;
    // Built on first use and then shared by all later calls.
    static const ContentJson::Fields<CardcaseContent> table {
        Field::text("fid", &CardcaseContent::fileId),
        Field::lowInt32("sys", &CardcaseContent::systemAvatar),
        Field::text("uid", &CardcaseContent::userId),
        Field::text("n", &CardcaseContent::name),
        Field::text("ec", &CardcaseContent::ec),
    };
    return table;
}
} // namespace

bool CardcaseContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "CardcaseContent::fromJson()", status);
}

QString CardcaseContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
