/*
 * Reads and writes a bundle of forwarded messages and makes short previews of it. Reading fills
 * the title from the field table, then the sub-messages, and then looks into their bodies for
 * picture ids. Those ids are derived data: toJson() leaves them out and the next read collects
 * them again. Previews are made on request and do not change the record.
 */
#include "core/ChatRecordContent.h"

#include "core/ContentJson.h"

namespace {
// Body kinds of forwarded messages that matter here.
constexpr int kSubKindText = 1;
constexpr int kSubKindRichText = 2;
constexpr int kSubKindPicture = 3;
constexpr int kSubKindTextImage = 4;

constexpr int kPreviewCount = 4;
const QString kPictureMarker = QStringLiteral("{@img}");
const QString kPictureText = QStringLiteral("[图片]");

// The sub-messages and their picture ids are read and written apart.
const ContentJson::Fields<ChatRecordContent> &fields()
{
    static const ContentJson::Fields<ChatRecordContent> table {
        ContentJsonField<ChatRecordContent>::escapedText("tt", &ChatRecordContent::title),
    };
    return table;
}

// The picture file ids that a forwarded picture or text with pictures
// carries in its own body. A body that does not parse carries none.
void collectPictureIds(const ContentJsonReader &reader, const SubMessageData &sub, const QString &path,
                       QStringList &ids)
{
    if (sub.subtp != kSubKindPicture && sub.subtp != kSubKindTextImage)
        return;
    Json::Value root;
    if (!ContentJson::parse(sub.bd, root))
        return;
    ContentJsonReader body = reader.nested(root, path);
    if (sub.subtp == kSubKindPicture) {
        // A picture body holds a single id at its top level, while a text with pictures has one in
        // each element of "img".
        const QString fileId = body.text("fid");
        if (!fileId.isEmpty())
            ids << fileId;
        return;
    }
    for (ContentJsonReader &picture : body.elements("img")) {
        const QString fileId = picture.text("fid");
        if (!fileId.isEmpty())
            ids << fileId;
    }
}

// The "t" of a forwarded styled body; empty when it does not read.
QString bodyText(const QString &body)
{
    Json::Value root;
    if (!ContentJson::parse(body, root))
        return QString();
    ContentJsonReader reader(root);
    const QString text = reader.text("t");
    // Checked after text(), since a member of the wrong kind only shows once it is read. The
    // preview is then empty and the body is logged.
    if (!reader.ok()) {
        ContentJson::logWrongType("ChatRecordContent::buildPreviews()", reader.failedAt(), body);
        return QString();
    }
    return text;
}

QString previewText(const SubMessageData &sub)
{
    switch (sub.subtp) {
    case kSubKindText:
        return sub.bd;
    case kSubKindRichText:
        return bodyText(sub.bd);
    case kSubKindPicture:
        return kPictureText;
    case kSubKindTextImage:
        // "Look {@img}" becomes "Look [图片]", with one replacement for each marker.
        return bodyText(sub.bd).replace(kPictureMarker, kPictureText);
    default:
        // Kinds without a case of their own show their body unchanged.
        return sub.bd;
    }
}
} // namespace

bool ChatRecordContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::read(json, *this, "ChatRecordContent::fromJson()", status,
                             [](ContentJsonReader &reader, ChatRecordContent &record) {
        ContentJson::readFields(reader, record, fields());
        record.subMessages = ContentJson::readList<SubMessageData>(reader, "subMsgs");
        // The ids are appended below, so those from an earlier read must go first. The list
        // follows message order and keeps duplicates.
        record.pictureIds.clear();
        // Needs the sub-messages read above. The path tells the reader which body it is in: i = 2
        // gives "subMsgs[2].bd".
        for (int i = 0; i < record.subMessages.size(); ++i)
            collectPictureIds(reader, record.subMessages.at(i), QStringLiteral("subMsgs[%1].bd").arg(i),
                              record.pictureIds);
    });
}

QString ChatRecordContent::toJson() const
{
    Json::Value root(Json::objectValue);
    ContentJson::writeFields(*this, fields(), root);
    ContentJson::writeList(root, "subMsgs", subMessages);
    return ContentJson::write(root);
}

QList<SubMessageData> ChatRecordContent::buildPreviews() const
{
    QList<SubMessageData> previews;
    // Six sub-messages give four previews, two give two, and none gives an empty list.
    for (int i = 0; i < qMin(kPreviewCount, subMessages.size()); ++i) {
        // A copy, so the preview text is set on the returned item and not on the record.
        SubMessageData sub = subMessages.at(i);
        sub.preview = previewText(sub);
        previews.append(sub);
    }
    return previews;
}
