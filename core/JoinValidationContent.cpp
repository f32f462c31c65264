#include "core/JoinValidationContent.h"

#include "core/ContentJson.h"

#include <QObject>

namespace {
// The member list, names and ids come from "us".
const ContentJson::Fields<JoinValidationContent> &fields()
{
    using Field = ContentJsonField<JoinValidationContent>;
    static const ContentJson::Fields<JoinValidationContent> table {
        Field::escapedText("s", &JoinValidationContent::s),
        Field::text("sid", &JoinValidationContent::sid),
        Field::text("rs", &JoinValidationContent::rs),
        Field::escapedText("rn", &JoinValidationContent::rn),
        Field::text("rid", &JoinValidationContent::rid),
        Field::escapedText("info", &JoinValidationContent::info),
        Field::integer("st", &JoinValidationContent::st),
        Field::flag("hsy", &JoinValidationContent::hsy),
    };
    return table;
}

const QString kNameSeparator = QStringLiteral("\u3001");
const QString kIdSeparator = QStringLiteral(",");

// Appends part, with the separator in front once the list text is not empty:
// an empty part adds its separator only after a non-empty start.
void appendPart(QString &list, const QString &part, const QString &separator)
{
    if (!list.isEmpty())
        list += separator;
    list += part;
}
} // namespace

QString JoinValidationContent::validationSentence() const
{
    return s + QObject::tr("valiteWentInvite") + usNames + QObject::tr("valiteJoinMuc") + rn;
}

bool JoinValidationContent::fromJson(const QString &json, ContentReadStatus *status)
{
    return ContentJson::read(json, *this, "JoinValidationContent::fromJson()", status,
                             [](ContentJsonReader &reader, JoinValidationContent &record) {
        ContentJson::readFields(reader, record, fields());
        record.us = ContentJson::readList<JoinValidationMember>(reader, "us");
        record.usNames.clear();
        record.usIds.clear();
        for (const JoinValidationMember &member : record.us) {
            appendPart(record.usNames, member.n, kNameSeparator);
            appendPart(record.usIds, member.id, kIdSeparator);
        }
    });
}
