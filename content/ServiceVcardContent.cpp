/*
 * Reads and writes the service-account card's JSON body through one table that ties each key to
 * its member, so both directions use the same keys.
 */
#include "content/ServiceVcardContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<ServiceVcardContent> &fields()
{
    using Field = ContentJsonField<ServiceVcardContent>;
    // Built on the first call and shared afterwards by reading and writing.
    static const ContentJson::Fields<ServiceVcardContent> table {
        Field::text("fid", &ServiceVcardContent::fileId),
        Field::text("sc", &ServiceVcardContent::serviceCode),
        Field::text("t", &ServiceVcardContent::title),
    };
    return table;
}
} // namespace

bool ServiceVcardContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "ServiceVcardContent::fromJson()", status);
}

QString ServiceVcardContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
