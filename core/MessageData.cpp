#include "core/MessageData.h"

namespace {
// Chat kind of one-to-one conversations and the display type of a service
// link card.
constexpr int kChatKindSingle = 2;
constexpr int kTypeServiceLinkCard = 39;
} // namespace

bool MessageData::operator==(const MessageData &other) const
{
    return sequenceId == other.sequenceId && msgId == other.msgId;
}

bool MessageData::isServiceBusinessMessage() const
{
    return chatKind == kChatKindSingle && type != kTypeServiceLinkCard
        && !serviceBusiness.srvCode.isEmpty();
}
