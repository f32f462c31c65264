#include "core/MessageBodyParsers.h"

#include <atomic>

namespace {
std::atomic<MessageBodyParsers::ServiceBodyParser> g_serviceParser {nullptr};
std::atomic<MessageBodyParsers::ConferenceParser> g_conferenceParser {nullptr};
} // namespace

void MessageBodyParsers::setServiceBodyParser(ServiceBodyParser parser)
{
    g_serviceParser.store(parser);
}

void MessageBodyParsers::setConferenceParser(ConferenceParser parser)
{
    g_conferenceParser.store(parser);
}

ContentReadStatus MessageBodyParsers::parseServiceBody(ServiceBusinessData &service, const QString &body,
                                                       int bodyKind)
{
    if (ServiceBodyParser parser = g_serviceParser.load())
        return parser(service, body, bodyKind);
    return ContentReadStatus::Parsed;
}

void MessageBodyParsers::parseConference(VideoConferenceContent &conference, const QString &body)
{
    if (ConferenceParser parser = g_conferenceParser.load())
        parser(conference, body);
}
