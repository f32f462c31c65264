#ifndef PARLIX_PICTURECONTENT_H
#define PARLIX_PICTURECONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

class ContentJsonReader;
namespace Json {
class Value;
}

// Picture (body kind 3, and one picture of a text with pictures).
class PictureContent
{
    PARLIX_FIELD(QString, id, Id)            // picture name
    PARLIX_FIELD(QString, fileId, FileId)
    PARLIX_FIELD(qint64, size, Size, 0)      // bytes
    PARLIX_FIELD(qint64, width, Width, 0)    // pixels
    PARLIX_FIELD(qint64, height, Height, 0)  // pixels

public:
    // Reads a picture body; false when it is no JSON or a member has the
    // wrong kind (status tells which), the record then unchanged. The size
    // is taken only when it is an integer within 64 bits, else it is 0.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;

    // One element of a text with pictures; there the size is converted like
    // the width and height.
    void readJson(ContentJsonReader &reader);
    void writeJson(Json::Value &object) const;
};

#endif
