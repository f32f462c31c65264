/*
 * Turns one JSON envelope into a ServerMessageData: the common members are read first, then the
 * type in "tp" decides which helper reads the rest. Values are taken through a ContentJsonReader
 * without a check after each one, and its ok() is asked once at the end. All of it goes into a
 * copy that replaces the record only on success, so a failed read leaves no half-filled message.
 */
#include "core/ServerMessageData.h"

#include "core/CLogManger.h"
#include "core/ContentJsonReader.h"

#include <json/json.h>

namespace {

bool isTypeIn(const QString &type, int first, int last)
{
    bool isNumber = false;
    const int value = type.toInt(&isNumber, 10);
    return isNumber && value >= first && value <= last;
}

// A member that is there and not null.
bool present(const Json::Value &object, const char *key)
{
    // isObject() has to come first, since JsonCpp does not allow isMember() on a text, number or
    // array.
    return object.isObject() && object.isMember(key) && !object[key].isNull();
}

const Json::Value &memberOf(const Json::Value &object, const char *key)
{
    // Static because a reference to it is returned and has to outlive the call.
    static const Json::Value null;
    return object.isObject() ? object[key] : null;
}

// The invitees under "invitee" that have an id, in order.
QList<MucInviteItem> readInvitees(ContentJsonReader &reader, const Json::Value &object)
{
    QList<MucInviteItem> invitees;
    const Json::Value &array = memberOf(object, "invitee");
    // The readers and the array elements are paired by index: fromJson takes the texts from the
    // reader but looks at "s" in the raw element.
    std::vector<ContentJsonReader> readers = reader.elements("invitee");
    for (size_t i = 0; i < readers.size(); ++i) {
        MucInviteItem invitee;
        invitee.fromJson(readers[i], array[Json::ArrayIndex(i)]);
        if (!invitee.id.isEmpty())
            invitees.append(invitee);
    }
    return invitees;
}

// "id" and "n" of the visitor ("uv") and the agent ("av").
void readParties(ContentJsonReader &reader, const Json::Value &object, CustomerServiceNotice &notice)
{
    ContentJsonReader visitor = reader.nested(memberOf(object, "uv"), QStringLiteral("uv"));
    notice.userId = visitor.text("id");
    notice.userName = visitor.text("n");
    ContentJsonReader agent = reader.nested(memberOf(object, "av"), QStringLiteral("av"));
    notice.agentId = agent.text("id");
    notice.agentName = agent.text("n");
}

void readMucNotice(ContentJsonReader &reader, const Json::Value &object, int type, MucNoticeData &notice)
{
    // A code without a case of its own, such as 103, leaves all fields but the code as they were.
    switch (type) {
    case 101:
        notice.isSys = reader.flag("sys");
        notice.invitees = readInvitees(reader, object);
        notice.isInnerMuc = reader.flag("in");
        break;
    case 102:
        notice.quitId = reader.text("quitId");
        notice.quitNick = reader.text("quitNick");
        break;
    case 104:
        notice.subject = reader.text("subject");
        break;
    case 105:
        notice.trId = reader.text("trId");
        notice.trNick = reader.text("trNick");
        break;
    case 106:
        notice.invitees = readInvitees(reader, object);
        notice.shareId = reader.text("shareId");
        notice.shareNick = reader.text("shareNick");
        break;
    case 107:
        notice.isOpenBarCode = reader.flag("qr");
        break;
    case 108:
        notice.isOpenJoinValidate = reader.flag("vld");
        break;
    case 109:
        notice.isOpenWaterMark = reader.flag("wm");
        break;
    default:
        break;
    }
}

void readCustomerServiceNotice(ContentJsonReader &reader, const Json::Value &object, int type,
                               CustomerServiceNotice &notice)
{
    // Makes the type zero-based: 201 becomes 0 and 204 becomes 3.
    notice.noticeType = type - 201;
    notice.agtId = reader.text("agtId");
    switch (type) {
    case 201:
        readParties(reader, object, notice);
        break;
    case 202:
        notice.wgN = reader.text("wgN");
        readParties(reader, object, notice);
        break;
    case 203:
        notice.clt = reader.integer("clt");
        break;
    // The caller admits 201 to 204 only, so this branch serves 204.
    default:
        notice.cdown = reader.integer("cdown");
        notice.idle = reader.integer("idle");
        break;
    }
}

void readBody(ContentJsonReader &reader, ServerMessageData &item)
{
    item.subtp = reader.integer("subtp");
    item.bd = reader.text("bd");
}

} // namespace

void MucInviteItem::fromJson(ContentJsonReader &reader, const Json::Value &object)
{
    id = reader.text("id");
    name = reader.text("n");
    photo = reader.text("p");
    // The state may come as a flag or as a number. It is examined directly and not through the
    // reader, so another kind, or no "s" at all, keeps the old status and does not fail the
    // envelope.
    const Json::Value &state = memberOf(object, "s");
    if (state.isBool())
        status = state.asBool() ? 1 : 0;
    else if (state.isInt())
        status = state.asInt();
}

bool ServerMessageData::fromJson(const Json::Value &object)
{
    ContentJsonReader reader(object);
    // The copy starts from the present values, so fields that this message's type does not read
    // keep what they held before the call.
    ServerMessageData item = *this;
    const int type = reader.integer("tp");
    // Written back from the number, so the range tests below and mucNotice.code work on plain
    // decimal text.
    item.tp = QString::number(type);
    item.sid = reader.text("sid");
    item.ctr = reader.text("ctr");
    item.ctrRsc = reader.text("ctrRsc");
    item.ct = reader.int64("ct");
    item.ctrNn = reader.text("ctrNn");
    item.seq = reader.int64("seq");
    item.mid = reader.text("mid");
    item.fw = reader.flag("fw");
    item.fm = reader.integer("fm");
    item.sc = reader.text("sc");

    ServiceBusinessData &service = item.serviceBusiness;
    // Tested before the type: a forwarded card is read as a body with a service code whatever its
    // "tp" says, and the type's own members are not read.
    if (item.fw) {
        readBody(reader, item);
        service.setSrvCode(item.sc);
        service.srvType = 0;
    } else if (type == 1) {
        item.bar = reader.flag("bar");
        readBody(reader, item);
        // The service code is replaced only when the envelope brings one; otherwise the present
        // code stays.
        if (present(object, "sc"))
            service.setSrvCode(item.sc);
    } else if (type == 2) {
        readBody(reader, item);
        item.ats = reader.text("ats");
        item.arc = reader.int64("arc");
        // The "tn" text is read only together with a "tid".
        if (present(object, "tid")) {
            item.tid = reader.text("tid");
            item.tn = reader.text("tn");
        }
    } else if (type == 3) {
        readBody(reader, item);
        service.setSrvCode(item.sc);
        service.fold = reader.flag("fd");
        service.title = reader.text("tt");
        service.srvType = reader.integer("srv");
        // businessCode and status belong to a non-zero srvType, the same rule that toStatusJson
        // and fromStatusJson follow.
        if (service.srvType != 0) {
            service.businessCode = reader.text("bc");
            service.status = reader.integer("st");
        }
    } else if (isTypeIn(item.tp, 101, 109)) {
        item.mucNotice.code = item.tp;
        readMucNotice(reader, object, type, item.mucNotice);
    } else if (isTypeIn(item.tp, 201, 204)) {
        readCustomerServiceNotice(reader, object, type, item.csNotice);
    } else if (isTypeIn(item.tp, 301, 303)) {
        readBody(reader, item);
    }

    // Has to stand before the copy is stored, as this is what keeps the record unchanged after a
    // failed conversion.
    if (!reader.ok()) {
        // Envelopes carry users' messages: only where the reading went wrong is logged.
        LOG_ERROR << "ServerMessageData::fromJson(),ERROR,member of wrong type.key=" << reader.failedAt() << "\n";
        return false;
    }
    *this = item;
    return true;
}
