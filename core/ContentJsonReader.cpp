/*
 * Converts the members of one JSON object to Qt values, recording failure instead of throwing.
 * Conversions fetch their value through member() and test its kind before asking the library,
 * which would throw on a mismatch. Readers made by elements() and nested() share one State with
 * their parent, so after a failure in one of them all later reads give empty values. Callers can
 * therefore read everything first and test ok() once at the end. Readers point into the parsed
 * document, which must outlive them.
 */
#include "core/ContentJsonReader.h"

#include <json/json.h>

#include <climits>
#include <utility>

namespace {
const Json::Value &nullValue()
{
    // Static, because readers keep its address and member() returns references to it.
    static const Json::Value null;
    return null;
}

bool isObjectOrNull(const Json::Value &value)
{
    return value.isObject() || value.isNull();
}

// The library converts a real to a 64-bit integer by truncation when it
// lies inside the 64-bit range; the upper bound 2^63 itself is outside.
bool realFitsInt64(double value)
{
    return value >= -9223372036854775808.0 && value < 9223372036854775808.0;
}

bool realFitsInt(double value)
{
    // A double holds both 32-bit limits exactly, so both ends are inclusive; 2147483647.5 is
    // refused.
    return value >= double(INT_MIN) && value <= double(INT_MAX);
}
} // namespace

ContentJsonReader::ContentJsonReader(const Json::Value &object)
    : ContentJsonReader(object, std::make_shared<State>(), QString())
{
    checkObject();
}

// Elements and nested documents are checked when they are first read, so
// that the first failure in reading order is the one kept.
ContentJsonReader::ContentJsonReader(const Json::Value &object, std::shared_ptr<State> state, QString path)
    : m_object(&object), m_state(std::move(state)), m_path(std::move(path))
{
}

bool ContentJsonReader::checkObject()
{
    if (isObjectOrNull(*m_object))
        return true;
    fail(m_path.isEmpty() ? QStringLiteral("(root)") : m_path);
    // From here on the reader acts as an empty object, so later checks pass and the failure is not
    // raised again.
    m_object = &nullValue();
    return false;
}

bool ContentJsonReader::ok() const
{
    return m_state->ok;
}

QString ContentJsonReader::failedAt() const
{
    return m_state->failedAt;
}

void ContentJsonReader::fail(const QString &path)
{
    if (!m_state->ok)
        return;
    m_state->ok = false;
    m_state->failedAt = path;
}

QString ContentJsonReader::pathOf(const char *key) const
{
    const QString name = QString::fromUtf8(key);
    return m_path.isEmpty() ? name : m_path + QLatin1Char('.') + name;
}

const Json::Value &ContentJsonReader::member(const char *key)
{
    if (!checkObject() || !m_state->ok || !m_object->isObject())
        return nullValue();
    // m_object is const, so this lookup yields null for an absent key and inserts nothing.
    return (*m_object)[key];
}

QString ContentJsonReader::text(const char *key)
{
    const Json::Value &value = member(key);
    if (value.isNull())
        return QString();
    if (value.isArray() || value.isObject()) {
        fail(pathOf(key));
        return QString();
    }
    const std::string bytes = value.asString();
    return QString::fromUtf8(bytes.data(), int(bytes.size()));
}

QString ContentJsonReader::escapedText(const char *key)
{
    return text(key).toHtmlEscaped();
}

qint64 ContentJsonReader::int64(const char *key)
{
    const Json::Value &value = member(key);
    switch (value.type()) {
    case Json::nullValue:
        return 0;
    case Json::intValue:
    case Json::booleanValue:
        return value.asInt64();
    // Unsigned values up to 2^63 - 1 pass; 9223372036854775808 fails.
    case Json::uintValue:
        if (value.isInt64())
            return value.asInt64();
        break;
    case Json::realValue:
        if (realFitsInt64(value.asDouble()))
            return value.asInt64();
        break;
    // Text fails even when it spells a number: "5" is not converted.
    default:
        break;
    }
    fail(pathOf(key));
    return 0;
}

qint64 ContentJsonReader::exactInt64(const char *key)
{
    const Json::Value &value = member(key);
    return value.isInt64() ? qint64(value.asInt64()) : 0;
}

qint32 ContentJsonReader::lowInt32(const char *key)
{
    // 4294967297 gives 1 and 4294967295 gives -1; a kind int64() refuses still fails the read.
    return qint32(quint32(quint64(int64(key))));
}

int ContentJsonReader::integer(const char *key)
{
    const Json::Value &value = member(key);
    switch (value.type()) {
    case Json::nullValue:
        return 0;
    case Json::booleanValue:
        return value.asInt();
    case Json::intValue:
    case Json::uintValue:
        if (value.isInt())
            return value.asInt();
        break;
    case Json::realValue:
        if (realFitsInt(value.asDouble()))
            return value.asInt();
        break;
    default:
        break;
    }
    fail(pathOf(key));
    return 0;
}

double ContentJsonReader::real(const char *key)
{
    const Json::Value &value = member(key);
    if (value.isNull())
        return 0.0;
    if (value.isNumeric() || value.isBool())
        return value.asDouble();
    fail(pathOf(key));
    return 0.0;
}

bool ContentJsonReader::flag(const char *key)
{
    const Json::Value &value = member(key);
    if (value.isNull())
        return false;
    if (value.isNumeric() || value.isBool())
        return value.asBool();
    fail(pathOf(key));
    return false;
}

std::vector<ContentJsonReader> ContentJsonReader::elements(const char *key)
{
    std::vector<ContentJsonReader> readers;
    const Json::Value &value = member(key);
    if (value.isObject() && !value.empty()) {
        fail(pathOf(key));
        return readers;
    }
    if (!value.isArray())
        return readers;
    readers.reserve(value.size());
    // Element 1 of "img" gets the path "img[1]", so its bad "sz" is reported as "img[1].sz". Its
    // own kind is checked only when a member is read from it.
    for (Json::ArrayIndex i = 0; i < value.size(); ++i)
        readers.push_back(ContentJsonReader(value[i], m_state, pathOf(key) + QStringLiteral("[%1]").arg(i)));
    return readers;
}

ContentJsonReader ContentJsonReader::nested(const Json::Value &root, const QString &name) const
{
    // With name "ext", a failing "id" is reported as "ext.id".
    return ContentJsonReader(root, m_state, name);
}
