/*
 * Converts a vote to and from JSON, with one field table serving both directions.
 */
#include "core/VoteContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<VoteContent> &fields()
{
    using Field = ContentJsonField<VoteContent>;
    // A new member takes part in neither reading nor writing until it has a row here. sm is the
    // one flag, the others are texts.
    static const ContentJson::Fields<VoteContent> table {
        Field::text("uid", &VoteContent::uid),
        Field::text("n", &VoteContent::n),
        Field::text("t", &VoteContent::t),
        Field::text("vid", &VoteContent::vid),
        Field::flag("sm", &VoteContent::sm),
    };
    return table;
}
} // namespace

bool VoteContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "VoteContent::fromJson()", status);
}

QString VoteContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
