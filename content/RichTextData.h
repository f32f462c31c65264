#ifndef PARLIX_RICHTEXTDATA_H
#define PARLIX_RICHTEXTDATA_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

class ContentJsonReader;
namespace Json {
class Value;
}

// Styled text (body kind 2, the automatic replies, and the style of a text
// with pictures). The style members are the sender's texts as they stand.
class RichTextData
{
    PARLIX_FIELD(QString, text, Text)              // "t"
    PARLIX_FIELD(QString, fontFamily, FontFamily)  // "ff"
    PARLIX_FIELD(QString, fontSize, FontSize)      // "fs"
    PARLIX_FIELD(QString, color, Color)            // "cl"
    PARLIX_FIELD(QString, bold, Bold)              // "fw"
    PARLIX_FIELD(QString, italic, Italic)          // "st"
    PARLIX_FIELD(QString, underline, Underline)    // "td"

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    // "t" always, each style key only when it is not empty.
    QString toJson() const;

    // The same members within another body's object.
    void readJson(ContentJsonReader &reader);
    void writeJson(Json::Value &object) const;
};

#endif
