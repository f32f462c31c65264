/*
 * Keeps the event protocol as a constant table and answers lookups by message id. The public
 * lookups all end in one internal find(), whose index is keyed by id and direction, because an id
 * can have one layout when it arrives and another when it is sent. The index points into the
 * table, so a lookup and a walk over entries() reach the same rows. The table is filled when the
 * program loads, the index on the first lookup, and neither changes afterwards. An id without a
 * row in the wanted direction yields null, which callers must test for.
 */
#include "bridge/EventCatalogue.h"

#include "bridge/PluginIds.h"

#include <QHash>
#include <QPair>

using namespace PluginIds;

namespace {

// Directions are seen from this plug-in. In rows leave the receivers empty, and they are
// synchronous exactly where an answer is given: 4162 is sent and answers "bool", 4101 is posted
// and answers nothing.
constexpr EventCatalogue::Direction In = EventCatalogue::ToPlugin;
// A posted Out row has no answer, because the event loop destroys a posted event after delivery
// and nobody could read a reply. A sent one may lack it too: 4141 brings nothing back, 4157 brings
// "&FriendData".
constexpr EventCatalogue::Direction Out = EventCatalogue::FromPlugin;

// msgId, direction, posted, receivers, payload layout, answer layout.
// ToPlugin entries are the ids of the incoming table (posted unless this
// plug-in writes an answer back); FromPlugin entries those of the senders
// and the queries.
const QList<EventCatalogue::Entry> kEntries = {
    {4101, In, true, {}, "text", ""},
    {4105, In, true, {}, "text &VcardInfo", ""},
    {4106, In, true, {}, "text &VcardInfo", ""},
    {4114, In, true, {}, "text", ""},
    {4135, In, true, {}, "bool", ""},
    {4141, Out, false, {kFE98}, "text &OfflineFileData", ""},
    {4146, Out, true, {kFE98}, "text text text text text", ""},
    {4149, In, true, {}, "text text text", ""},
    {4149, Out, true, {kFE98, k77CC, k74B4}, "text text text", ""},
    {4150, In, true, {}, "text text", ""},
    {4151, In, true, {}, "&FileTransferData", ""},
    {4151, Out, true, {kFE98}, "&FileTransferData", ""},
    {4152, In, true, {}, "text int", ""},
    {4152, Out, true, {kFE98}, "text int", ""},
    {4153, In, true, {}, "&FileTransferData", ""},
    {4153, Out, true, {kFE98}, "&FileTransferData", ""},
    {4154, In, true, {}, "text int64 int64", ""},
    {4154, Out, true, {kFE98}, "text int64 int64 bool", ""},
    {4155, In, true, {}, "text &FileTransferData", ""},
    {4155, Out, true, {kFE98}, "text &FileTransferData", ""},
    {4156, Out, true, {k5EE3}, "text int text", ""},
    {4157, Out, false, {k7123}, "text", "&FriendData"},
    {4158, Out, false, {k5EE3}, "text", ""},
    {4159, Out, true, {k5EE3}, "texts texts bool", ""},
    {4161, Out, false, {k5EE3}, "", "bool"},
    {4162, In, false, {}, "text text", "bool"},
    {4167, Out, false, {k7123}, "text", ""},
    {4191, Out, false, {kD242}, "", "bool"},
    {4209, In, true, {}, "", ""},
    {4230, Out, false, {kD242}, "", "text text text text text"},
    {4248, In, true, {}, "&MessageData", ""},
    {4248, Out, false, {kFE98, k8F0D, kB488}, "&MessageData", ""},
    {4250, Out, false, {kFE98}, "text text", ""},
    {4253, Out, false, {kFE98, k77CC}, "text", ""},
    {4257, Out, false, {kFE98}, "text", "text"},
    {4259, Out, false, {kFE98}, "&MessageData bool", ""},
    {4262, In, true, {}, "text text", ""},
    {4262, Out, false, {kFE98}, "text text text", ""},
    {4264, In, true, {}, "text", ""},
    {4265, In, true, {}, "&MessageData", ""},
    {4271, Out, false, {kFE98}, "text", "bool"},
    {4272, Out, false, {kFE98}, "text text", "text"},
    {4273, Out, false, {kFE98}, "text", "bool"},
    {4281, In, false, {}, "text", "bool"},
    {4282, In, false, {}, "text text text text", "bool"},
    {4283, In, false, {}, "text", "text"},
    {4284, In, false, {}, "text text text", "text"},
    {4285, In, true, {}, "text text text text text bytes bytes bytes url text bool int64 bool", ""},
    {4286, In, true, {}, "text text text text text bytes bytes url text", ""},
    {4288, In, true, {}, "text bool", ""},
    {4289, In, true, {}, "&OfflineFileData", ""},
    {4292, In, false, {}, "text", "bool"},
    {4293, In, false, {}, "text text", "bool"},
    {4294, In, false, {}, "", "bool"},
    {4295, In, true, {}, "bool", ""},
    {4295, Out, false, {kFE98}, "bool", ""},
    {4296, Out, true, {kFE98}, "text bool text bool", ""},
    {4297, Out, true, {kFE98}, "text bool bool text text", ""},
    {4298, Out, true, {kFE98}, "text bool text text text", ""},
    {4299, Out, true, {kFE98}, "text text text bool", ""},
    {4323, Out, false, {k7123}, "", "&SelfContactData"},
    {4337, Out, false, {k7123}, "text", "bool"},
    {4338, Out, false, {k7123}, "text", "bool"},
    {4356, In, true, {}, "", ""},
    {4370, Out, true, {kFE98}, "bool text &MucMemberData", ""},
    {4375, Out, false, {k5EE3}, "text", "&FileTransferData"},
    {4376, Out, false, {k5EE3}, "&FileTransferData", ""},
    {4377, In, true, {}, "text text bool int64", ""},
    {4377, Out, true, {k5EE3}, "text text bool int64", ""},
    {4378, In, true, {}, "text", ""},
    {4378, Out, false, {k5EE3}, "text", ""},
    {4379, Out, false, {k5EE3}, "&MessageData", ""},
    {4390, Out, true, {kFE98}, "text text", ""},
    {4399, Out, true, {kFE98}, "bool &MessageData", ""},
    {4412, Out, false, {kFE98}, "text", "int"},
    {4414, In, true, {}, "text text", ""},
    {4415, In, true, {}, "&MucRoomData", ""},
    {4416, In, true, {}, "text &MemberInfoMap &TextMap", ""},
    {4418, In, false, {}, "text", "bool"},
    {4419, In, false, {}, "text", "bool"},
    {4421, In, false, {}, "", "&MucRoomList"},
    {4422, In, false, {}, "text", "&MucRoomData"},
    {4423, In, false, {}, "texts", "&MucRoomList"},
    {4424, In, false, {}, "text", "&MucMemberList"},
    {4426, In, true, {}, "text", ""},
    {4427, In, false, {}, "text", "int"},
    {4430, In, true, {}, "text int", ""},
    {4432, Out, false, {k77CC}, "text text", ""},
    {4433, Out, false, {k77CC, kFE98, k74B4}, "&MucRoomData bool", ""},
    {4434, Out, true, {k5EE3}, "text", ""},
    {4435, Out, true, {k5EE3}, "", ""},
    {4436, In, true, {}, "text text &TextList text text", ""},
    {4437, In, true, {}, "text &TextList", ""},
    {4438, Out, false, {k5EE3}, "text", ""},
    {4441, Out, false, {kFE98}, "text &TextList", ""},
    {4442, In, true, {}, "text", ""},
    {4443, Out, false, {kD242}, "text", ""},
    {4444, In, true, {}, "text text text text", ""},
    {4446, Out, true, {kFE98}, "text text text text text", ""},
    {4447, In, true, {}, "&MucRoomList", ""},
    {4448, In, true, {}, "text", ""},
    {4449, Out, true, {kFE98}, "bool text text", ""},
    {4450, Out, false, {kFE98}, "text text", ""},
    {4451, In, false, {}, "text text", "&MucMemberData"},
    {4452, Out, false, {k5EE3}, "text", ""},
    {4454, Out, false, {k77CC}, "text", ""},
    {4455, Out, true, {k77CC}, "text bool", ""},
    {4456, Out, true, {kFE98}, "text text", ""},
    {4459, In, false, {}, "text text text", "text"},
    {4460, Out, false, {kFE98}, "text", "bool"},
    {4467, Out, false, {kFE98}, "text text", ""},
    {4504, Out, true, {k7123}, "text text", ""},
    {4516, Out, false, {k5EE3}, "text", ""},
    {4522, Out, true, {kFE98}, "text text", ""},
    {4529, Out, true, {k5EE3}, "text &RangeList text", ""},
    {4530, In, true, {}, "bool text text &ServerMessageList", ""},
    {4531, Out, false, {kFE98, k8F0D}, "bool text text &RowList", ""},
    {4532, In, true, {}, "&MySessionList", ""},
    {4533, In, true, {}, "&MySessionData", ""},
    {4537, In, true, {}, "text int", ""},
    {4537, Out, false, {k5EE3}, "text text", ""},
    {4538, In, true, {}, "text int", ""},
    {4538, Out, true, {kFE98, k77CC}, "text int", ""},
    {4539, In, true, {}, "", ""},
    {4584, In, false, {}, "", "texts"},
    {4586, Out, true, {kFE98}, "text &TextList bool", ""},
    {4587, In, true, {}, "text", ""},
    {4588, In, true, {}, "text", ""},
    {4589, Out, true, {kFE98}, "text text &TextMap", ""},
    {4593, In, true, {}, "text text", ""},
    {4594, Out, true, {k77CC}, "text text", ""},
    {4595, In, true, {}, "text text text text", ""},
    {4595, Out, true, {kFE98, k8F0D}, "text text text text", ""},
    {4596, In, true, {}, "&MessageReceiptData", ""},
    {4596, Out, true, {kFE98}, "&MessageReceiptData", ""},
    {4597, Out, true, {k8F0D}, "&MessageReceiptData", ""},
    {4598, Out, true, {k5EE3}, "&MessageReceiptData", ""},
    {4599, Out, true, {kFE98, k77CC}, "&LatestList", ""},
    {4609, In, true, {}, "text text text", ""},
    {4610, Out, true, {k5EE3}, "texts bool", ""},
    {4611, Out, false, {k5EE3}, "texts", ""},
    {4612, Out, true, {kFE98}, "bool text", ""},
    {4614, Out, true, {k5EE3}, "text", ""},
    {4615, Out, true, {kFE98}, "text", ""},
    {4616, Out, false, {kFE98}, "text", "bool"},
    {4617, Out, true, {kFE98}, "bool text &MucMemberList &same", ""},
    {4636, Out, true, {k7123}, "&MucMemberList &same", ""},
    {4637, Out, false, {k5EE3}, "text text text int text", ""},
    {4638, Out, true, {k5EE3}, "text text", ""},
    {4646, In, true, {}, "text", ""},
    {4648, In, true, {}, "text text int", ""},
    {4648, Out, true, {kFE98}, "text text int", ""},
    {4650, In, true, {}, "text &IntMap", ""},
    {4650, Out, true, {kFE98}, "text &IntMap", ""},
    {4658, In, true, {}, "text textmap", ""},
    {4658, Out, true, {kFE98}, "text textmap", ""},
    {4670, In, false, {}, "", "&IntMap"},
    {4672, Out, false, {kFE98}, "text int", ""},
    {4681, Out, false, {kFE98}, "text &MessageData int64", ""},
    {4686, Out, false, {kFE98}, "text", ""},
    {4689, Out, true, {kFE98}, "text text", ""},
    {4711, In, true, {}, "text text text text int64", ""},
    {4712, Out, true, {kD242}, "text int64 int64", ""},
    {4713, Out, true, {kD242}, "text bool text", ""},
    {4721, In, true, {}, "text text &ServerMessageList", ""},
    {4729, Out, false, {kFE98}, "text text &MessageList", ""},
    {4731, In, true, {}, "text text text", ""},
    {4737, Out, true, {kFE98}, "text &TextMap", ""},
    {4738, In, true, {}, "text text", ""},
    {4773, In, true, {}, "&SessionNoticeList", ""},
    {4774, In, true, {}, "text text text text text", ""},
    {4775, Out, true, {k8F0D}, "text text", ""},
    {4776, Out, true, {k8F0D}, "&AgentLatestList", ""},
    {4777, Out, false, {k8F0D}, "text &MessageData", ""},
    {4778, Out, false, {k8F0D}, "&MessageData bool", ""},
    {4779, Out, true, {k8F0D}, "text text &TextMap", ""},
    {4780, Out, true, {k8F0D}, "text int64 int64 bool", ""},
    {4781, Out, true, {k8F0D}, "text bool text bool", ""},
    {4782, Out, false, {k8F0D}, "text &OfflineFileData", ""},
    {4783, Out, true, {k8F0D}, "text bool bool text text", ""},
    {4799, Out, true, {kFE98}, "text text bool", ""},
    {4808, Out, true, {k5EE3}, "text", ""},
    {4810, In, true, {}, "bool int &DingMsgData", ""},
    {4810, Out, true, {kFE98, kD242}, "bool int bool int &DingMsgData", ""},
    {4812, In, true, {}, "bool int int int int &DingReplyList", ""},
    {4812, Out, true, {kFE98}, "bool int int int int &DingReplyList", ""},
    {4814, In, true, {}, "text text bool text", ""},
    {4814, Out, true, {kFE98}, "text text bool int", ""},
    {4815, Out, true, {k5EE3}, "text bool int64", ""},
    {4816, In, true, {}, "&Int64Map", ""},
    {4816, Out, true, {kFE98}, "&Int64Map", ""},
    {4818, In, true, {}, "text text text text int64 text", ""},
    {4819, Out, true, {kFE98}, "text int64 int64", ""},
    {4820, Out, true, {kFE98}, "text bool text", ""},
    {4821, In, true, {}, "text text text text", ""},
    {4822, Out, true, {kFE98}, "bool text text text", ""},
    {4824, Out, true, {k5EE3}, "text &Int64List", ""},
    {4827, Out, true, {kFE98}, "text text bool", ""},
    {4830, In, true, {}, "text int64 int", ""},
    {4830, Out, true, {kFE98}, "text int64 int", ""},
    {4835, Out, true, {kFE98}, "text text bool", ""},
};

// Both parts of the key matter: 4154 is "text int64 int64" coming in but has a further bool going
// out, so a lookup by id alone could give the wrong layout. The result points into the constant
// table; callers must not delete it.
const EventCatalogue::Entry *find(int msgId, EventCatalogue::Direction direction)
{
    // Built on the first call, with callers on other threads waiting until it is complete. That
    // call must come after kEntries is constructed, so static initializers in other files must not
    // look events up.
    static const QHash<QPair<int, int>, const EventCatalogue::Entry *> index = [] {
        // Row addresses stay valid because kEntries is const; a table that could grow or shrink
        // would need the index rebuilt.
        QHash<QPair<int, int>, const EventCatalogue::Entry *> byId;
        // The loop variable must be a reference, or the stored address would be that of a copy
        // that dies with each turn. 4149 fills two keys, (4149, 0) and (4149, 1); for two rows
        // with the same id and direction, insert() would keep the later one.
        for (const EventCatalogue::Entry &entry : kEntries)
            byId.insert(qMakePair(entry.msgId, int(entry.direction)), &entry);
        return byId;
    }();
    // value() adds nothing on a miss, so lookups leave the index unchanged and can run on several
    // threads at once.
    return index.value(qMakePair(msgId, int(direction)), nullptr);
}

} // namespace

// Rows come in table order, and an id used both ways takes two neighbouring rows, In first, as
// with 4248. Being a reference, the list yields the same row addresses as the lookups.
const QList<EventCatalogue::Entry> &EventCatalogue::entries()
{
    return kEntries;
}

// Searches the In rows alone: 4141, which this plug-in only sends, gives null, and 4262 gives the
// posted row with two texts, not the synchronous one with three.
const EventCatalogue::Entry *EventCatalogue::incoming(int msgId)
{
    return find(msgId, ToPlugin);
}

// Searches the Out rows alone, so 4101 gives null. One row serves all receivers of an id: 4149
// names three, which share its layout and its way of delivery.
const EventCatalogue::Entry *EventCatalogue::outgoing(int msgId)
{
    return find(msgId, FromPlugin);
}

// An event this plug-in addresses to itself is read by its own incoming side, so it must follow
// the In layout: 4814 ends in text when sent to kParlix but in int when sent to kFE98.
const EventCatalogue::Entry *EventCatalogue::sentTo(int msgId, const QString &receiverId)
{
    // The row's receivers are not compared with receiverId: 4141 asked for with k77CC still
    // returns the row that names kFE98 alone. A caller that needs the match must check the list
    // itself.
    return receiverId == kParlix ? incoming(msgId) : outgoing(msgId);
}
