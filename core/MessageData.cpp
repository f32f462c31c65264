#include "core/MessageData.h"
#include "core/MessageVocabulary.h"

namespace {
// Chat kind of one-to-one conversations and the display type of a service
// link card.
} // namespace

bool MessageData::operator==(const MessageData &other) const
{
    return sequenceId == other.sequenceId && msgId == other.msgId;
}

bool MessageData::isServiceBusinessMessage() const
{
    return chatKind == ChatKind::kSingle && type != DisplayType::kServiceLinkCard
        && !serviceBusiness.srvCode.isEmpty();
}
