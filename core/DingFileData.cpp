/*
 * Converts one attachment to and from a compact JSON object through DingJson; a member that is
 * missing or of another kind reads as empty text or 0.
 */
#include "core/DingFileData.h"

#include "core/DingJson.h"

bool DingFileData::fromJson(const QString &json)
{
    Json::Value root;
    if (!DingJson::parseObject(json, root))
        return false;
    id = DingJson::text(root, "id");
    name = DingJson::text(root, "n");
    size = DingJson::int64(root, "sz");
    return true;
}

QString DingFileData::toJson() const
{
    Json::Value root(Json::objectValue);
    root["id"] = id.toStdString();
    root["n"] = name.toStdString();
    root["sz"] = Json::Int64(size);
    return DingJson::write(root);
}
