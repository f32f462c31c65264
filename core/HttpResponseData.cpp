#include "core/HttpResponseData.h"

#include "core/ContentJson.h"

#include <json/json.h>

#include <climits>

namespace {

// A member as text: strings as they are, numbers in decimal, booleans as
// "true" or "false"; missing, null or other kinds give "".
QString textOf(const Json::Value &value)
{
    if (value.isString())
        return QString::fromStdString(value.asString());
    if (value.isBool())
        return value.asBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isInt64())
        return QString::number(value.asInt64());
    if (value.isUInt64())
        return QString::number(value.asUInt64());
    if (value.isDouble())
        return QString::fromStdString(value.asString());
    return QString();
}

// A member as a whole number: numbers (reals cut to their integral part)
// and booleans; missing or null gives 0. Anything that gives no int (a
// text, an array, an object, a number beyond the int range) gives
// kUnreadableCode.
int intOf(const Json::Value &value)
{
    if (value.isNull())
        return 0;
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    if (value.isInt())
        return value.asInt();
    if (value.type() == Json::realValue && value.asDouble() > INT_MIN - 1.0 && value.asDouble() < INT_MAX + 1.0)
        return int(value.asDouble());
    return HttpResponseData::kUnreadableCode;
}

// A member as a flag: booleans, and numbers that are not zero.
bool boolOf(const Json::Value &value)
{
    if (value.isBool())
        return value.asBool();
    if (value.isNumeric())
        return value.asDouble() != 0.0;
    return false;
}

struct DataMember
{
    const char *key;
    QString HttpResponseData::*field;
};

// The "data" members in the order they are read; "needUpload" fills two fields.
const DataMember kDataMembers[] = {
    {"needUpload", &HttpResponseData::needUpload},   {"uploadUrl", &HttpResponseData::uploadUrl},
    {"userId", &HttpResponseData::userId},           {"fileId", &HttpResponseData::fileId},
    {"folderId", &HttpResponseData::folderId},       {"fileUrl", &HttpResponseData::fileUrl},
    {"url", &HttpResponseData::url},                 {"range", &HttpResponseData::range},
    {"needUpload", &HttpResponseData::needUpload2},  {"uploadIp", &HttpResponseData::uploadIp},
    {"requestId", &HttpResponseData::requestId},     {"qelAccessKeyId", &HttpResponseData::qelAccessKeyId},
    {"callbackUri", &HttpResponseData::callbackUri}, {"bucketName", &HttpResponseData::bucketName},
};

} // namespace

HttpResponseData HttpResponseData::fromUploadReplyJson(const QString &reply)
{
    Json::Value root;
    if (!ContentJson::parse(reply, root) || !root.isObject())
        root = Json::Value(Json::objectValue);
    const Json::Value data = root.get("data", Json::Value());
    if (data.isObject()) {
        for (const DataMember &member : kDataMembers)
            this->*member.field = textOf(data.get(member.key, Json::Value()));
    }
    code = intOf(root.get("code", Json::Value()));
    rootRequestId = textOf(root.get("requestId", Json::Value()));
    rootUrl = textOf(root.get("url", Json::Value()));
    isVexor = boolOf(root.get("isVexor", Json::Value()));
    if (isVexor) {
        authorization = textOf(root.get("authorization", Json::Value()));
        date = textOf(root.get("date", Json::Value()));
    } else {
        rootQelAccessKeyId = textOf(root.get("qelAccessKeyId", Json::Value()));
        rootCallbackUri = textOf(root.get("callbackuri", Json::Value()));
    }
    return *this;
}
