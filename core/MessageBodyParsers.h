#ifndef PARLIX_MESSAGEBODYPARSERS_H
#define PARLIX_MESSAGEBODYPARSERS_H

#include "core/ContentReadStatus.h"

#include <QString>

class ServiceBusinessData;
class VideoConferenceContent;

// The body readers that the roamed-message conversion calls but that belong
// to the content codecs: the codecs install them when they are built; until
// then the records stay as the envelope filled them.
class MessageBodyParsers
{
public:
    // Fills the service part from a service body (body kind 0 XML, 5 JSON)
    // and tells how the body read.
    using ServiceBodyParser = ContentReadStatus (*)(ServiceBusinessData &service, const QString &body, int bodyKind);
    // Fills the conference record from its JSON body.
    using ConferenceParser = void (*)(VideoConferenceContent &conference, const QString &body);

    MessageBodyParsers() = delete;

    static void setServiceBodyParser(ServiceBodyParser parser);
    static void setConferenceParser(ConferenceParser parser);

    // Parsed when no reader is installed: the record stays as it is.
    static ContentReadStatus parseServiceBody(ServiceBusinessData &service, const QString &body, int bodyKind);
    static void parseConference(VideoConferenceContent &conference, const QString &body);
};

#endif
