#include "core/ServiceBusinessData.h"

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
