#ifndef PARLIX_CONTENTJSON_H
#define PARLIX_CONTENTJSON_H

#include "core/ContentJsonField.h"
#include "core/ContentJsonReader.h"
#include "core/ContentReadStatus.h"

#include <json/json.h>

#include <QList>
#include <QString>

#include <vector>

// Parsing and writing of the compact JSON bodies of message contents.
//
// A body is parsed with a fresh reader (comments allowed). Its members are
// read into a copy of the record, which replaces the record only when every
// member converted: a body that is no JSON, or one with a member of the wrong
// kind, leaves the record as it was. The written form is compact JSON with
// the keys in ascending byte order and no final line feed.
class ContentJson
{
public:
    template <class Record>
    using Fields = std::vector<ContentJsonField<Record>>;

    ContentJson() = delete;

    static bool parse(const QString &json, Json::Value &root);
    static QString write(const Json::Value &root);

    // Parses json and runs readMembers(reader, copy) on a copy of record;
    // where names the operation in the log line of a malformed body.
    template <class Record, class ReadMembers>
    static bool read(const QString &json, Record &record, const char *where, ContentReadStatus *status,
                     ReadMembers readMembers)
    {
        Json::Value root;
        if (!parse(json, root))
            return report(ContentReadStatus::NotJson, status);
        ContentJsonReader reader(root);
        Record copy = record;
        readMembers(reader, copy);
        if (!reader.ok()) {
            logWrongType(where, reader.failedAt(), json);
            return report(ContentReadStatus::WrongType, status);
        }
        record = copy;
        return report(ContentReadStatus::Parsed, status);
    }

    template <class Record>
    static bool readRecord(const QString &json, Record &record, const Fields<Record> &fields, const char *where,
                           ContentReadStatus *status)
    {
        return read(json, record, where, status,
                    [&fields](ContentJsonReader &reader, Record &copy) { readFields(reader, copy, fields); });
    }

    template <class Record>
    static void readFields(ContentJsonReader &reader, Record &record, const Fields<Record> &fields)
    {
        for (const ContentJsonField<Record> &field : fields)
            field.read(reader, record);
    }

    template <class Record>
    static void writeFields(const Record &record, const Fields<Record> &fields, Json::Value &object)
    {
        for (const ContentJsonField<Record> &field : fields)
            field.write(record, object);
    }

    template <class Record>
    static QString writeRecord(const Record &record, const Fields<Record> &fields)
    {
        Json::Value root(Json::objectValue);
        writeFields(record, fields, root);
        return write(root);
    }

    // The elements of the array under key, each read with Element::readJson.
    template <class Element>
    static QList<Element> readList(ContentJsonReader &reader, const char *key)
    {
        QList<Element> list;
        for (ContentJsonReader &elementReader : reader.elements(key)) {
            Element element;
            element.readJson(elementReader);
            list.append(element);
        }
        return list;
    }

    // An array of the objects that Element::writeJson writes; null when the
    // list is empty.
    template <class Element>
    static void writeList(Json::Value &object, const char *key, const QList<Element> &list)
    {
        Json::Value &array = object[key];
        for (const Element &element : list) {
            Json::Value item(Json::objectValue);
            element.writeJson(item);
            array.append(item);
        }
    }

    static void logWrongType(const char *where, const QString &failedAt, const QString &json);

private:
    static bool report(ContentReadStatus result, ContentReadStatus *status);
};

#endif
