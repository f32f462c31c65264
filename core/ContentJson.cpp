#include "core/ContentJson.h"

#include "core/CLogManger.h"

#include <exception>

bool ContentJson::parse(const QString &json, Json::Value &root)
{
    const QByteArray bytes = json.toUtf8();
    Json::Reader reader;
    Json::Value parsed;
    try {
        if (!reader.parse(bytes.constData(), bytes.constData() + bytes.size(), parsed))
            return false;
    } catch (const std::exception &error) {
        // The reader gives up on values nested deeper than it can follow.
        LOG_WARN << "ContentJson::parse(),WARN,body not read:" << error.what() << ",length=" << bytes.size()
                 << "\n";
        return false;
    }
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
    // Bodies are the users' messages: only where the body went wrong is logged.
    LOG_ERROR << where << ",ERROR,member of wrong type.key=" << failedAt << ",length=" << json.size() << "\n";
}

bool ContentJson::report(ContentReadStatus result, ContentReadStatus *status)
{
    if (status)
        *status = result;
    return result == ContentReadStatus::Parsed;
}
