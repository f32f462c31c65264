#ifndef PARLIX_CONTENTJSONREADER_H
#define PARLIX_CONTENTJSONREADER_H

#include <QString>

#include <memory>
#include <vector>

namespace Json {
class Value;
}

// Reads the members of one JSON object with the conversions of the JSON
// library (a number read as text gives its decimal text, a flag read as a
// number gives 0 or 1, an absent or null member the empty value), but never
// throws: where the library would refuse a conversion the read is marked as
// failed, the member gets its empty value and the first failing key is kept.
// Readers of array elements and nested documents share the outcome of the
// reader they came from.
class ContentJsonReader
{
public:
    // object must be an object or null; anything else fails the read.
    explicit ContentJsonReader(const Json::Value &object);

    QString text(const char *key);
    QString escapedText(const char *key);   // text, HTML-escaped
    qint64 int64(const char *key);
    qint64 exactInt64(const char *key);     // only an integral value within 64 bits, else 0; never fails
    qint32 lowInt32(const char *key);       // the 64-bit value cut to its low 32 bits
    int integer(const char *key);           // a value within the 32-bit range
    double real(const char *key);
    bool flag(const char *key);

    // The elements of the array under key, one reader each. A missing key,
    // null, text, number, flag or empty object give none; a non-empty object
    // fails the read. An element that is neither object nor null fails when
    // it is read.
    std::vector<ContentJsonReader> elements(const char *key);
    // A reader of another document (a nested body) whose failures count as
    // failures of this read. root must outlive the reader.
    ContentJsonReader nested(const Json::Value &root, const QString &name) const;

    bool ok() const;
    // Path of the first member that failed ("img[1].sz"), empty while ok.
    QString failedAt() const;

private:
    struct State {
        bool ok = true;
        QString failedAt;
    };

    ContentJsonReader(const Json::Value &object, std::shared_ptr<State> state, QString path);
    // False (and the read failed) when the object is neither object nor null.
    bool checkObject();
    // The member value; null when the reader has already failed or the
    // object is null.
    const Json::Value &member(const char *key);
    void fail(const QString &path);
    QString pathOf(const char *key) const;

    const Json::Value *m_object;
    std::shared_ptr<State> m_state;
    QString m_path;
};

#endif
