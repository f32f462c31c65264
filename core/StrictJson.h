#ifndef PARLIX_STRICTJSON_H
#define PARLIX_STRICTJSON_H

#include <json/json.h>

#include <QByteArray>
#include <QString>

// JSON read as strictly as a browser's JSON.parse and Qt's QJsonDocument
// read it, so that what this plug-in takes for JSON is what the view takes
// for JSON and nothing else: the whole text is one value with only white
// space around it; no comment, no byte-order mark, no trailing comma, no
// text after the value; numbers and strings in their exact grammar (no raw
// control character in a string, no "01", "+1" or "1."); no member name
// twice in an object. jsoncpp's own readers take more than that (the old
// Reader skips what follows a value and allows comments), so the text is
// held to the grammar before it is read.
class StrictJson
{
public:
    StrictJson() = delete;

    // The value of text; false when text is no JSON by the rules above, or
    // nests deeper than kMaxDepth. Each value read knows where it stands in
    // text (Json::Value::getOffsetStart and getOffsetLimit, in bytes).
    static bool parse(const QByteArray &text, Json::Value &root);
    // True when text is one JSON value by the grammar (not yet read).
    static bool isJsonText(const QByteArray &text);
    // A string value as JSON writes it: quoted, the quote, the backslash
    // and control characters escaped, everything else (non-ASCII included)
    // as its UTF-8 bytes.
    static QByteArray quoted(const QString &text);

    // Arrays and objects inside one another, at most.
    static constexpr int kMaxDepth = 1000;
};

#endif
