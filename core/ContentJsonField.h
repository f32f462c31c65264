#ifndef PARLIX_CONTENTJSONFIELD_H
#define PARLIX_CONTENTJSONFIELD_H

#include "core/ContentJsonReader.h"

#include <json/json.h>

#include <QByteArray>
#include <QString>

#include <variant>

// One key of a content body and the record member it lands in, with the
// conversion used to read it and the JSON kind it is written as. A record's
// codec is the list of its fields; reading and writing both walk that list.
template <class Record>
class ContentJsonField
{
public:
    static ContentJsonField text(const char *key, QString Record::*member) { return {key, Kind::Text, member}; }
    // Read as text and HTML-escaped; written as it stands.
    static ContentJsonField escapedText(const char *key, QString Record::*member)
    {
        return {key, Kind::EscapedText, member};
    }
    static ContentJsonField int64(const char *key, qint64 Record::*member) { return {key, Kind::Int64, member}; }
    // Taken only when the value is an integer within 64 bits, else 0.
    static ContentJsonField exactInt64(const char *key, qint64 Record::*member)
    {
        return {key, Kind::ExactInt64, member};
    }
    // Read as a 64-bit integer and cut to 32 bits; written as a 32-bit integer.
    static ContentJsonField lowInt32(const char *key, qint32 Record::*member)
    {
        return {key, Kind::LowInt32, member};
    }
    // A 32-bit integer; a value beyond the 32-bit range fails the read.
    static ContentJsonField integer(const char *key, int Record::*member) { return {key, Kind::Integer, member}; }
    static ContentJsonField real(const char *key, double Record::*member) { return {key, Kind::Real, member}; }
    static ContentJsonField flag(const char *key, bool Record::*member) { return {key, Kind::Flag, member}; }

    // The same field, written only when its text is not empty.
    ContentJsonField omittedWhenEmpty() const
    {
        ContentJsonField field = *this;
        field.m_omitEmpty = true;
        return field;
    }

    void read(ContentJsonReader &reader, Record &record) const
    {
        switch (m_kind) {
        case Kind::Text:
            record.*std::get<QString Record::*>(m_member) = reader.text(m_key);
            break;
        case Kind::EscapedText:
            record.*std::get<QString Record::*>(m_member) = reader.escapedText(m_key);
            break;
        case Kind::Int64:
            record.*std::get<qint64 Record::*>(m_member) = reader.int64(m_key);
            break;
        case Kind::ExactInt64:
            record.*std::get<qint64 Record::*>(m_member) = reader.exactInt64(m_key);
            break;
        case Kind::LowInt32:
            record.*std::get<int Record::*>(m_member) = reader.lowInt32(m_key);
            break;
        case Kind::Integer:
            record.*std::get<int Record::*>(m_member) = reader.integer(m_key);
            break;
        case Kind::Real:
            record.*std::get<double Record::*>(m_member) = reader.real(m_key);
            break;
        case Kind::Flag:
            record.*std::get<bool Record::*>(m_member) = reader.flag(m_key);
            break;
        }
    }

    void write(const Record &record, Json::Value &object) const
    {
        std::visit([&](auto member) { writeValue(object, record.*member); }, m_member);
    }

private:
    enum class Kind { Text, EscapedText, Int64, ExactInt64, LowInt32, Integer, Real, Flag };
    using Member = std::variant<QString Record::*, qint64 Record::*, int Record::*, double Record::*, bool Record::*>;

    ContentJsonField(const char *key, Kind kind, Member member) : m_key(key), m_kind(kind), m_member(member) {}

    void writeValue(Json::Value &object, const QString &value) const
    {
        if (m_omitEmpty && value.isEmpty())
            return;
        const QByteArray bytes = value.toUtf8();
        object[m_key] = Json::Value(bytes.constData(), bytes.constData() + bytes.size());
    }
    void writeValue(Json::Value &object, qint64 value) const { object[m_key] = Json::Int64(value); }
    void writeValue(Json::Value &object, int value) const { object[m_key] = Json::Int(value); }
    void writeValue(Json::Value &object, double value) const { object[m_key] = value; }
    void writeValue(Json::Value &object, bool value) const { object[m_key] = value; }

    const char *m_key;
    Kind m_kind;
    Member m_member;
    bool m_omitEmpty = false;
};

#endif
