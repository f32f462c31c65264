/*
 * Wraps JSON parsing and writing for small objects, reading members leniently: a missing or
 * wrongly typed one gives an empty text or 0.
 */
#include "core/DingJson.h"

#include "core/ContentJson.h"

#include <string>

bool DingJson::parseObject(const QString &json, Json::Value &root)
{
    // Parsed into a local first, so root keeps its value on failure.
    Json::Value parsed;
    if (!ContentJson::parse(json, parsed) || !parsed.isObject())
        return false;
    root = parsed;
    return true;
}

QString DingJson::write(const Json::Value &root)
{
    Json::FastWriter writer;
    writer.omitEndingLineFeed();
    return QString::fromStdString(writer.write(root));
}

QString DingJson::text(const Json::Value &object, const char *key)
{
    const Json::Value &value = object[key];
    return value.isString() ? QString::fromStdString(value.asString()) : QString();
}

qint64 DingJson::int64(const Json::Value &object, const char *key)
{
    const Json::Value &value = object[key];
    // A number sent as text, such as "12", also gives 0.
    return value.isInt64() ? qint64(value.asInt64()) : 0;
}
