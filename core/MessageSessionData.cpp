#include "core/MessageSessionData.h"

SeqRange unreadSeqRegion(const MessageSessionData &session)
{
    if (session.archSeq == session.maxSeq)
        return SeqRange(0, 0);
    const qint64 lastRead = session.localRead.isEmpty() ? 0 : session.localRead.last().end();
    const SeqRange range = unreadRange(lastRead, session.maxSeq, 0);
    // Nothing unread is reported as the invalid {0, 0}.
    return range.isInvalid() ? SeqRange(0, 0) : range;
}
