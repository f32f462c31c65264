#ifndef PARLIX_RICHTEXTIMAGECONTENT_H
#define PARLIX_RICHTEXTIMAGECONTENT_H

#include "content/PictureContent.h"
#include "content/RichTextData.h"
#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QList>
#include <QString>

// Text with pictures (body kind 4): the styled text, in which each picture
// stands at a marker "{@img}", and the pictures in the order of the markers.
class RichTextImageContent
{
    PARLIX_FIELD(RichTextData, style, Style)                 // the keys of RichTextData
    PARLIX_FIELD(QList<PictureContent>, pictures, Pictures)  // "img"

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    // The style as RichTextData writes it and "img" (null without pictures).
    QString toJson() const;
};

#endif
