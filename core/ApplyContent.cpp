/*
 * Fills a request notice from its JSON body by handing a table of keys and members to the shared
 * record reader.
 */
#include "core/ApplyContent.h"

#include "core/ContentJson.h"

namespace {
// number is not carried by the body.
const ContentJson::Fields<ApplyContent> &fields()
{
    using Field = ContentJsonField<ApplyContent>;
    // A new body member needs an entry here as well as a field in the class, or the read passes it
    // by.
    static const ContentJson::Fields<ApplyContent> table {
        Field::text("reqid", &ApplyContent::reqid),
        Field::text("p", &ApplyContent::p),
        Field::text("uid", &ApplyContent::uid),
        Field::text("n", &ApplyContent::n),
        Field::text("cpn", &ApplyContent::cpn),
        Field::text("rs", &ApplyContent::rs),
    };
    return table;
}
} // namespace

bool ApplyContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "ApplyContent::fromJson()", status);
}
