#ifndef PARLIX_STORE_DBAGENTMESSAGE_H
#define PARLIX_STORE_DBAGENTMESSAGE_H

#include "store/MessageStoreOperations.h"

// The data-access class of the customer-service agent mode's messages:
// agentMessage of "agentData.db" and that file's side tables. It offers the
// operations of DBMessage that the agent mode uses, with the same
// statements on its own connection, and no others; the two files share no
// rows. Its inserts leave extension2 of types 38 and 39 and the three
// extension columns of types 52 and 54 blank.
class DBAgentMessage : public MessageStoreOperations<DBAgentMessage>
{
public:
    DBAgentMessage() = default;
    static MessageTable table() { return MessageTable::agent(); }

    // The conversation's rows within the range, ascending by sequence
    // number, delete marks included; ok (optional) false when the read failed.
    static QVector<DBMessageSave> getMessagesBySequenceRange(const QString &key, qint64 firstSeq, qint64 lastSeq,
                                                             bool *ok = nullptr)
    {
        return table().getMessagesBySequenceRange(key, firstSeq, lastSeq, ok);
    }
};

#endif
