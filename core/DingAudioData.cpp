/*
 * Converts an audio record to and from JSON through DingJson; when parsing fails the record stays
 * untouched.
 */
#include "core/DingAudioData.h"

#include "core/DingJson.h"

bool DingAudioData::fromJson(const QString &json)
{
    Json::Value root;
    if (!DingJson::parseObject(json, root))
        return false;
    id = DingJson::text(root, "id");
    name = DingJson::text(root, "n");
    const Json::Value &du = root["du"];
    // A duration that is absent, text or beyond 32 bits becomes 0.
    duration = du.isInt() ? du.asInt() : 0;
    return true;
}

QString DingAudioData::toJson() const
{
    Json::Value root(Json::objectValue);
    root["du"] = duration;
    root["id"] = id.toStdString();
    root["n"] = name.toStdString();
    root["sz"] = Json::Int64(size);
    return DingJson::write(root);
}
