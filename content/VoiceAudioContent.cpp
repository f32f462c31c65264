/*
 * Reads and writes a voice message body through one field table, so both directions use the same
 * JSON keys.
 */
#include "content/VoiceAudioContent.h"

#include "core/ContentJson.h"

namespace {
const ContentJson::Fields<VoiceAudioContent> &fields()
{
    using Field = ContentJsonField<VoiceAudioContent>;
    // Built at the first call, which C++ makes thread-safe for a static local, and shared by later
    // calls.
    static const ContentJson::Fields<VoiceAudioContent> table {
        Field::text("id", &VoiceAudioContent::id),
        Field::text("n", &VoiceAudioContent::name),
        Field::int64("sz", &VoiceAudioContent::size),
        Field::lowInt32("du", &VoiceAudioContent::duration),
    };
    return table;
}
} // namespace

bool VoiceAudioContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "VoiceAudioContent::fromJson()", status);
}

QString VoiceAudioContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
