#include "core/ContentJson.h"

#include "core/CLogManger.h"

bool ContentJson::parse(const QString &json, Json::Value &root)
{
    const QByteArray bytes = json.toUtf8();
    Json::Reader reader;
    Json::Value parsed;
    if (!reader.parse(bytes.constData(), bytes.constData() + bytes.size(), parsed))
        return false;
    root = parsed;
    return true;
}

QString ContentJson::write(const Json::Value &root)
{
    Json::FastWriter writer;
    writer.omitEndingLineFeed();
    const std::string text = writer.write(root);
    return QString::fromUtf8(text.data(), int(text.size()));
}

void ContentJson::logWrongType(const char *where, const QString &failedAt, const QString &json)
{
    LOG_ERROR << where << ",ERROR,member of wrong type.key=" << failedAt << ",json=" << json << "\n";
}

bool ContentJson::report(ContentReadStatus result, ContentReadStatus *status)
{
    if (status)
        *status = result;
    return result == ContentReadStatus::Parsed;
}
