/*
 * Converts service-message data to and from JSON text and picks single cards out of a message with
 * several articles. toStatusJson and fromStatusJson form a pair and share one rule: businessCode
 * and status are written and read only when srvType is not 0. cardAt yields a record with the
 * texts that toLinkCardJson writes under short keys, and approvalText turns a status code into a
 * translated word.
 */
#include "core/ServiceBusinessData.h"

#include "core/CLogManger.h"
#include "core/ClientTexts.h"
#include "core/ContentJson.h"
#include "core/ContentJsonReader.h"

#include <json/json.h>


#include <string>

QString ServiceBusinessData::toStatusJson() const
{
    Json::Value root(Json::objectValue);
    root["srvType"] = srvType;
    root["sc"] = srvCode.toStdString();
    if (srvType != 0) {
        root["businessCode"] = businessCode.toStdString();
        root["status"] = status;
    }
    Json::StyledWriter writer;
    return QString::fromStdString(writer.write(root));
}

namespace {
// One member of a status text with the JSON library's conversions (flags
// 0 or 1, reals cut to their integral part, numbers and flags as text);
// false, logged, when the member cannot take the conversion.
template <class T>
bool readStatusMember(const Json::Value &root, const char *key, T (ContentJsonReader::*read)(const char *), T &value)
{
    // A fresh reader for each member keeps one failed conversion from making the next member look
    // failed too.
    ContentJsonReader reader(root);
    value = (reader.*read)(key);
    if (reader.ok())
        return true;
    LOG_WARN << "ServiceBusinessData::fromStatusJson(),WARN,member not convertible,key=" << key << "\n";
    return false;
}
} // namespace

void ServiceBusinessData::fromStatusJson(const QString &json)
{
    // Empty text resets srvType alone; the other fields keep their values. Text that does not
    // parse to an object changes nothing at all.
    if (json.isEmpty()) {
        srvType = 0;
        return;
    }
    Json::Value root;
    if (!ContentJson::parse(json, root) || !root.isObject())
        return;

    // A member that cannot convert reads as no value: srvType and status 0,
    // businessCode empty, srvCode kept.
    int type = 0;
    readStatusMember(root, "srvType", &ContentJsonReader::integer, type);
    srvType = type;
    QString code;
    if (root.isMember("sc") && !root["sc"].isNull() && readStatusMember(root, "sc", &ContentJsonReader::text, code))
        srvCode = code;
    // With srvType 0, businessCode and status are not cleared, so they mean something only after
    // srvType has been checked.
    if (srvType != 0) {
        QString business;
        readStatusMember(root, "businessCode", &ContentJsonReader::text, business);
        businessCode = business;
        int state = 0;
        readStatusMember(root, "status", &ContentJsonReader::integer, state);
        status = state;
    }
}

namespace {
Json::Value utf8Value(const QString &text)
{
    // Passing begin and end gives JsonCpp the length, so a zero character inside the text does not
    // cut it short. The value copies the bytes, which end with this function.
    const QByteArray bytes = text.toUtf8();
    return Json::Value(bytes.constData(), bytes.constData() + bytes.size());
}

// The six texts a card shares with an article.
template <class Source>
void copyCardTexts(ServiceBusinessData &card, const Source &source)
{
    card.title = source.title;
    card.content = source.content;
    card.img = source.img;
    card.hlink = source.hlink;
    card.plink = source.plink;
    card.mlink = source.mlink;
}

// The words of the business status codes 1 to 4, in code order.
const char *const kApprovalKeys[] = {"agreed", "disagreed", "rejected", "approved"};
} // namespace

QString ServiceBusinessData::toLinkCardJson(const ServiceBusinessData &card)
{
    Json::Value root(Json::objectValue);
    bool isNumber = false;
    const int cardType = card.type.toInt(&isNumber, 10);
    // The type is kept as text but written as a number: "3" becomes 3, and an empty or non-numeric
    // type becomes 0.
    root["tp"] = isNumber ? cardType : 0;
    root["t"] = utf8Value(card.title);
    root["c"] = utf8Value(card.content);
    root["img"] = utf8Value(card.img);
    root["hlk"] = utf8Value(card.hlink);
    root["plk"] = utf8Value(card.plink);
    root["mlk"] = utf8Value(card.mlink);
    Json::FastWriter writer;
    return QString::fromStdString(writer.write(root));
}

ServiceBusinessData ServiceBusinessData::cardAt(const ServiceBusinessData &message, int index)
{
    ServiceBusinessData card;
    card.srvCode = message.srvCode;
    // Index 0 is the message's own card and the items follow from 1. With two items, index 2 takes
    // items.at(1), while 3 or -1 returns a card holding just the service code.
    if (index == 0)
        copyCardTexts(card, message);
    else if (index > 0 && index <= message.items.size())
        copyCardTexts(card, message.items.at(index - 1));
    else
        return card;
    card.type = message.type;
    return card;
}

QString ServiceBusinessData::approvalText(const QString &code)
{
    bool isNumber = false;
    const int value = code.toInt(&isNumber, 10);
    const int count = int(sizeof(kApprovalKeys) / sizeof(kApprovalKeys[0]));
    // Codes count from 1 and the table from 0: "2" picks entry 1, "disagreed". "0", "5" and "x"
    // give an empty string, and the bound follows the table's size when words are added.
    if (!isNumber || value < 1 || value > count)
        return QString();
    return ClientTexts::tr(kApprovalKeys[value - 1]);
}
