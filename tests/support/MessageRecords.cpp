/*
 * Builds stored-message records with predictable contents and reads or changes their fields by
 * name. A single table links each listed field's name to a pointer to member and marks whether it
 * is kind-specific; listing, filling, resetting and named access all search or walk it. common()
 * fills the fields that do not depend on the kind, full() builds on it, and keepKindFields()
 * strips such a record down again.
 */
#include "tests/support/MessageRecords.h"

#include <QDateTime>

namespace {

// Exactly one of text and number is set; the other is null, and the helpers test text to pick the
// member's type.
struct Field
{
    const char *name;
    QString DBMessageSave::*text;
    int DBMessageSave::*number;
    bool kind; // stored in a type-dependent column
};

// The macros take the label and the member pointer from one token, so the two cannot disagree.
#define TEXT(name, kind) {#name, &DBMessageSave::name, nullptr, kind}
#define NUMBER(name, kind) {#name, nullptr, &DBMessageSave::name, kind}

const Field kFields[] = {
    TEXT(message_flag, false),     TEXT(jid, false),             TEXT(unique_jid, false),
    TEXT(content, false),          TEXT(true_content, false),    TEXT(sender, false),
    TEXT(time, false),             TEXT(ztime, false),           TEXT(title_color, false),
    TEXT(id, false),               NUMBER(message_type, false),  TEXT(locationLink, true),
    TEXT(locationAddress, true),   TEXT(mediaPath, true),        TEXT(videoPicPath, true),
    TEXT(extension3Value, true),   TEXT(videoRotate, true),      TEXT(mediaDuration, true),
    TEXT(cardKey, true),           TEXT(cardName, true),         TEXT(cardAvatar, true),
    TEXT(receiptFileName, true),   TEXT(receiptExtension2, true), TEXT(messageid, false),
    TEXT(receivetime, false),      TEXT(fileName, true),         TEXT(fileSize, true),
    NUMBER(readed, false),         TEXT(fileId, true),           TEXT(senderJid, false),
    TEXT(emptyExtension1, true),   TEXT(msgStatus, false),       TEXT(burnFlag, false),
    TEXT(atlist, false),           TEXT(sequenceId, false),      NUMBER(bodyKind, true),
    TEXT(textExtension1, true),    NUMBER(textExtension2, true), TEXT(textExtension3, true),
    TEXT(topicId, true),           TEXT(topicName, true),        TEXT(agentExtension, true),
    NUMBER(applyValue, true),      NUMBER(forwardMark, true),
};

#undef TEXT
#undef NUMBER

const Field *findField(const QString &name)
{
    for (const Field &field : kFields) {
        if (name == QLatin1String(field.name))
            return &field;
    }
    return nullptr;
}

QString valueOf(const DBMessageSave &record, const Field &field)
{
    return field.text ? record.*field.text : QString::number(record.*field.number);
}

// Text that is not a decimal integer sets a number field to 0, as toInt() returns on failure.
void assign(DBMessageSave &record, const Field &field, const QString &value)
{
    if (field.text)
        record.*field.text = value;
    else
        record.*field.number = value.toInt();
}

} // namespace

namespace MessageRecords {

QStringList kindFieldNames()
{
    QStringList names;
    for (const Field &field : kFields) {
        if (field.kind)
            names.append(QString::fromLatin1(field.name));
    }
    return names;
}

QStringList fields(const DBMessageSave &record)
{
    QStringList list;
    for (const Field &field : kFields)
        list.append(QString::fromLatin1(field.name) + QLatin1Char('=') + valueOf(record, field));
    return list;
}

DBMessageSave common(const QString &id, int type, qint64 seq, const QString &own, const QString &peer)
{
    // Seconds and milliseconds both follow from seq: 1500 adds 25 minutes and 500 ms, giving
    // 10:25:00 in time and 10:25:00.500 in ztime. Neighbouring numbers therefore get distinct,
    // rising times.
    const QDateTime at = QDateTime(QDate(2015, 3, 2), QTime(10, 0)).addSecs(seq).addMSecs(seq % 1000);
    DBMessageSave record;
    record.id = id;
    record.jid = own;
    record.unique_jid = own + peer;
    record.message_flag = QStringLiteral("F");
    record.content = QStringLiteral("content ") + id;
    record.true_content = QStringLiteral("text ") + id;
    record.sender = QStringLiteral("Bob");
    record.senderJid = peer;
    record.time = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    record.ztime = at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    record.receivetime = record.ztime;
    record.title_color = QStringLiteral("#336699");
    record.message_type = type;
    record.messageid = QStringLiteral("msg-") + id;
    record.readed = 0;
    record.msgStatus = QString();
    record.burnFlag = QStringLiteral("F");
    record.atlist = QStringLiteral("carol@im.example.invalid");
    record.sequenceId = QString::number(seq);
    return record;
}

DBMessageSave full(const QString &id, int type, qint64 seq)
{
    DBMessageSave record = common(id, type, seq);
    for (const Field &field : kFields) {
        if (field.kind && field.text)
            record.*field.text = QString::fromLatin1(field.name) + QStringLiteral("-v");
    }
    // The loop covers texts only. The four kind-specific numbers are set by hand to different
    // values so that a mixed-up column shows; a new numeric one needs its own line here.
    record.textExtension2 = 5;
    record.forwardMark = 6;
    record.bodyKind = 7;
    record.applyValue = 8;
    return record;
}

DBMessageSave keepKindFields(const DBMessageSave &source, const QStringList &names)
{
    DBMessageSave record = source;
    // A default-constructed record supplies the reset values, so they follow DBMessageSave. For
    // example, keeping only cardKey of a full() record leaves "cardKey-v" and puts bodyKind back
    // from 7 to its default; common fields stay as in source.
    const DBMessageSave defaults;
    for (const Field &field : kFields) {
        if (field.kind && !names.contains(QLatin1String(field.name)))
            assign(record, field, valueOf(defaults, field));
    }
    return record;
}

void setKindField(DBMessageSave &record, const QString &name, const QString &value)
{
    // An unknown name leaves the record unchanged. The search covers the whole table, so names of
    // common fields work too.
    if (const Field *field = findField(name))
        assign(record, *field, value);
}

QString kindField(const DBMessageSave &record, const QString &name)
{
    const Field *field = findField(name);
    // An unknown name gives a null string, which looks the same as a null text field.
    return field ? valueOf(record, *field) : QString();
}

QStringList idsOf(const QVector<DBMessageSave> &records)
{
    QStringList ids;
    for (const DBMessageSave &record : records)
        ids.append(record.id);
    return ids;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace MessageRecords
