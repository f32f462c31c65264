#include "store/MessageRows.h"

#include "core/MessageVocabulary.h"
#include "core/StoredColumnMap.h"

#include <QDomDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace {

// Types from here on (and negative ones) have no extension columns in the
// reduced write rule and in the flat-row reader.

// One column of the message table: its field in MessageDAO and, for the 19
// columns whose value is the same for every type, its field in
// DBMessageSave. The type-dependent columns have no DBMessageSave field.
struct Column
{
    const char *name;
    QString MessageDAO::*rowText;
    int MessageDAO::*rowNumber;
    QString DBMessageSave::*recordText;
    int DBMessageSave::*recordNumber;
    QString StoredTypedColumns::*typedText; // the type-dependent columns
};

#define TEXT_COLUMN(name) {#name, &MessageDAO::name, nullptr, &DBMessageSave::name, nullptr, nullptr}
#define NUMBER_COLUMN(name) {#name, nullptr, &MessageDAO::name, nullptr, &DBMessageSave::name, nullptr}
#define TYPED_COLUMN(name) {#name, &MessageDAO::name, nullptr, nullptr, nullptr, &StoredTypedColumns::name}

// Insert order.
const Column kColumns[] = {
    TEXT_COLUMN(id),           TEXT_COLUMN(jid),         TEXT_COLUMN(unique_jid),
    TEXT_COLUMN(sender),       TEXT_COLUMN(time),        TEXT_COLUMN(content),
    TEXT_COLUMN(true_content), TEXT_COLUMN(message_flag), TEXT_COLUMN(title_color),
    NUMBER_COLUMN(message_type), TYPED_COLUMN(extension1), TYPED_COLUMN(extension2),
    TYPED_COLUMN(extension3),  TYPED_COLUMN(videoRotate), TEXT_COLUMN(messageid),
    TEXT_COLUMN(receivetime),  NUMBER_COLUMN(readed),    TEXT_COLUMN(senderJid),
    TEXT_COLUMN(ztime),        TEXT_COLUMN(msgStatus),   TEXT_COLUMN(burnFlag),
    TEXT_COLUMN(atlist),       TEXT_COLUMN(sequenceId),
};

#undef TEXT_COLUMN
#undef NUMBER_COLUMN
#undef TYPED_COLUMN

bool isUnmappedType(int type)
{
    return type < 0 || type >= DisplayType::kFirstUnmapped;
}

bool isServiceType(int type)
{
    return type == DisplayType::kServiceMessage || type == DisplayType::kServiceLinkCard;
}

// Calls copy(recordField, rowField) for each of the 19 common columns.
template <typename Copy>
void forEachCommonColumn(Copy copy)
{
    for (const Column &column : kColumns) {
        if (column.recordText)
            copy(column.recordText, column.rowText);
        else if (column.recordNumber)
            copy(column.recordNumber, column.rowNumber);
    }
}

QString rowValueText(const MessageDAO &row, const Column &column)
{
    return column.rowText ? row.*column.rowText : QString::number(row.*column.rowNumber);
}

constexpr int kColumnCount = int(std::size(kColumns));

// Reads a row through getters of kColumns[i]: its text (null for NULL) and
// its number.
template <typename TextAt, typename NumberAt>
DBMessageSave messageSaveFromColumns(TextAt textAt, NumberAt numberAt)
{
    DBMessageSave record;
    StoredTypedColumns typed;
    for (int i = 0; i < kColumnCount; ++i) {
        const Column &column = kColumns[i];
        if (column.recordText)
            record.*column.recordText = textAt(i);
        else if (column.recordNumber)
            record.*column.recordNumber = numberAt(i);
        else
            typed.*column.typedText = textAt(i);
    }
    StoredColumnMap::applyRead(record, typed);
    if (record.ztime.isEmpty())
        record.ztime = StoredColumnMap::ztimeFromTime(record.time);
    return record;
}

// The same through a getter of the value of kColumns[i].
template <typename ValueAt>
DBMessageSave messageSaveFromColumns(ValueAt valueAt)
{
    return messageSaveFromColumns(
        [&](int i) {
            const QVariant value = valueAt(i);
            return value.isNull() ? QString() : value.toString();
        },
        [&](int i) { return valueAt(i).toInt(); });
}

} // namespace

const QStringList &messageInsertColumns()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Column &column : kColumns)
            list.append(QString::fromLatin1(column.name));
        return list;
    }();
    return names;
}

QString messageInsertSql(const QString &table)
{
    const QStringList &columns = messageInsertColumns();
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks.append(QStringLiteral("?"));
    return QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
        .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
}

QVariantList messageInsertValues(const MessageDAO &row)
{
    QVariantList values;
    values.reserve(int(std::size(kColumns)));
    for (const Column &column : kColumns) {
        if (column.rowText)
            values.append(row.*column.rowText);
        else
            values.append(row.*column.rowNumber);
    }
    return values;
}

DBMessageSave messageSaveFromQuery(const QSqlQuery &query)
{
    return messageSaveFromRecord(query.record());
}

DBMessageSave messageSaveFromRecord(const QSqlRecord &record)
{
    return messageSaveFromColumns([&record](int i) { return record.value(QLatin1String(kColumns[i].name)); });
}

QVector<int> messageColumnPositions(const QSqlRecord &record)
{
    QVector<int> positions;
    positions.reserve(kColumnCount);
    for (const Column &column : kColumns)
        positions.append(record.indexOf(QLatin1String(column.name)));
    return positions;
}

DBMessageSave messageSaveFromPositions(const QVector<int> &positions, const std::function<QVariant(int)> &valueAt)
{
    return messageSaveFromColumns([&](int i) {
        const int position = positions.value(i, -1);
        return position < 0 ? QVariant() : valueAt(position);
    });
}

const QVector<bool> &messageNumberColumns()
{
    static const QVector<bool> numbers = [] {
        QVector<bool> list;
        for (const Column &column : kColumns)
            list.append(column.recordNumber != nullptr);
        return list;
    }();
    return numbers;
}

DBMessageSave messageSaveFromColumnTexts(const QVector<QString> &texts, const QVector<int> &numbers)
{
    return messageSaveFromColumns([&texts](int i) { return texts.value(i); },
                                  [&numbers](int i) { return numbers.value(i); });
}

MessageDAO messageRowFromMessage(const DBMessageSave &record, ExtensionRule rule)
{
    MessageDAO row;
    forEachCommonColumn([&](auto recordField, auto rowField) { row.*rowField = record.*recordField; });
    const StoredTypedColumns typed = StoredColumnMap::columnsForWrite(record);
    row.videoRotate = typed.videoRotate;
    if (rule == ExtensionRule::Reduced && isUnmappedType(record.message_type))
        return row;
    row.extension1 = typed.extension1;
    row.extension2 = typed.extension2;
    row.extension3 = typed.extension3;
    if (rule == ExtensionRule::Reduced && isServiceType(record.message_type))
        row.extension2.clear();
    return row;
}

MessageDAO messageDaoFromMessage(const DBMessageSave &record)
{
    return messageRowFromMessage(record, ExtensionRule::Reduced);
}

DBMessageSave messageSaveFromDao(const MessageDAO &row)
{
    DBMessageSave record;
    forEachCommonColumn([&](auto recordField, auto rowField) { record.*recordField = row.*rowField; });
    const int type = record.message_type;
    if (!isUnmappedType(type) && type != DisplayType::kRedPacket) {
        StoredTypedColumns typed {row.extension1, row.extension2, row.extension3, row.videoRotate};
        if (isServiceType(type))
            typed.extension2.clear();
        StoredColumnMap::applyRead(record, typed);
    }
    if (record.ztime.isEmpty())
        record.ztime = StoredColumnMap::ztimeFromTime(record.time);
    return record;
}

QList<QDomElement> messageToDomElements(const MessageDAO &row)
{
    QDomDocument document;
    QList<QDomElement> elements;
    for (const Column &column : kColumns) {
        QDomElement element = document.createElement(QString::fromLatin1(column.name));
        element.appendChild(document.createTextNode(rowValueText(row, column)));
        elements.append(element);
    }
    return elements;
}
