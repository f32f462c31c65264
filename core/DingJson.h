#ifndef PARLIX_DINGJSON_H
#define PARLIX_DINGJSON_H

#include <json/json.h>

#include <QString>

// The compact JSON helpers the urgent-message attachments share.
class DingJson
{
public:
    DingJson() = delete;

    // Parses an object; false for text that is no JSON object.
    static bool parseObject(const QString &json, Json::Value &root);
    // Compact text without the final line feed.
    static QString write(const Json::Value &root);

    static QString text(const Json::Value &object, const char *key);
    static qint64 int64(const Json::Value &object, const char *key);
};

#endif
