/*
 * Converts a conference notice to and from JSON through one field table, and registers a reader
 * for it with MessageBodyParsers during static initialisation.
 */
#include "core/VideoConferenceContent.h"

#include "core/ContentJson.h"
#include "core/MessageBodyParsers.h"

namespace {
const ContentJson::Fields<VideoConferenceContent> &fields()
{
    using Field = ContentJsonField<VideoConferenceContent>;
    static const ContentJson::Fields<VideoConferenceContent> table {
        Field::text("rId", &VideoConferenceContent::rId),
        Field::text("rN", &VideoConferenceContent::rN),
        Field::text("s", &VideoConferenceContent::s),
        Field::text("r", &VideoConferenceContent::r),
    };
    return table;
}

// The roamed-message conversion reads conference bodies through this.
void parseConferenceBody(VideoConferenceContent &conference, const QString &body)
{
    // The result is dropped: a body that cannot be read leaves the conference as it was passed in.
    conference.fromJson(body);
}

// The value itself carries nothing; initialising it runs the registration, so no other code has to
// call for it.
const bool g_conferenceParserInstalled = [] {
    MessageBodyParsers::setConferenceParser(&parseConferenceBody);
    return true;
}();
} // namespace

bool VideoConferenceContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::readRecord(json, *this, fields(), "VideoConferenceContent::fromJson()", status);
}

QString VideoConferenceContent::toJson() const
{
    return ContentJson::writeRecord(*this, fields());
}
