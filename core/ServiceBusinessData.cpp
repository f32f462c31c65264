#include "core/ServiceBusinessData.h"

#include "core/ClientTexts.h"
#include "core/ContentJson.h"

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

void ServiceBusinessData::fromStatusJson(const QString &json)
{
    if (json.isEmpty()) {
        srvType = 0;
        return;
    }
    Json::Value root;
    if (!ContentJson::parse(json, root) || !root.isObject())
        return;

    const Json::Value &type = root["srvType"];
    srvType = type.isInt() ? type.asInt() : 0;
    const Json::Value &code = root["sc"];
    if (code.isString())
        srvCode = QString::fromStdString(code.asString());
    if (srvType != 0) {
        const Json::Value &business = root["businessCode"];
        businessCode = business.isString() ? QString::fromStdString(business.asString()) : QString();
        const Json::Value &state = root["status"];
        status = state.isInt() ? state.asInt() : 0;
    }
}

namespace {
Json::Value utf8Value(const QString &text)
{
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
    if (!isNumber || value < 1 || value > count)
        return QString();
    return ClientTexts::tr(kApprovalKeys[value - 1]);
}
