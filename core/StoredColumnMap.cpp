/*
 * Translates between the fields of a message row and four stored text columns whose meaning hangs
 * on message_type. Two static tables map a type to three slots, each bound to one field or to
 * nothing: writing turns fields into text through one table, reading puts text back through the
 * other. The read table starts as a copy of the write table and then replaces single types, so a
 * type added for writing is read back the same way unless overridden. The fourth column bypasses
 * the tables and is steered by type checks, as it carries either a file id or a rotation.
 */
#include "core/StoredColumnMap.h"

#include "core/DBMessageSave.h"

#include <QDateTime>
#include <QHash>

#include <initializer_list>

namespace {

// One of the type-dependent columns: which field of the row it holds. A
// number field is written and read as decimal text.
struct Slot
{
    // At most one of the two pointers is set by the helpers below; with both null the column is
    // unused.
    QString DBMessageSave::*text = nullptr;
    int DBMessageSave::*number = nullptr;

    QString write(const DBMessageSave &row) const
    {
        if (text)
            return row.*text;
        if (number)
            return QString::number(row.*number);
        return QString();
    }
    // An unbound slot leaves the row alone. A number slot overwrites its field even when the text
    // is empty or not decimal, because toInt then gives 0.
    void read(DBMessageSave &row, const QString &value) const
    {
        if (text)
            row.*text = value;
        else if (number)
            row.*number = value.toInt();
    }
};

Slot textSlot(QString DBMessageSave::*field)
{
    Slot slot;
    slot.text = field;
    return slot;
}

Slot numberSlot(int DBMessageSave::*field)
{
    Slot slot;
    slot.number = field;
    return slot;
}

// Writes an empty text and drops whatever is read.
const Slot kNone;

struct TypeColumns
{
    Slot extension1;
    Slot extension2;
    Slot extension3;
};

using ColumnTable = QHash<int, TypeColumns>;

void addTypes(ColumnTable &table, std::initializer_list<int> types, const TypeColumns &columns)
{
    // insert replaces an earlier entry of the same type; buildReadTable relies on this.
    for (int type : types)
        table.insert(type, columns);
}

// Both ends are included: 8 to 11 fills four types.
void addTypeRange(ColumnTable &table, int first, int last, const TypeColumns &columns)
{
    for (int type = first; type <= last; ++type)
        table.insert(type, columns);
}

// What a row of each message_type writes into extension1 to extension3;
// types missing here write three empty columns.
ColumnTable buildWriteTable()
{
    ColumnTable table;
    const Slot extension3Value = textSlot(&DBMessageSave::extension3Value);
    addTypes(table, {0}, {textSlot(&DBMessageSave::textExtension1), numberSlot(&DBMessageSave::textExtension2),
                          textSlot(&DBMessageSave::textExtension3)});
    addTypes(table, {1, 14, 17}, {textSlot(&DBMessageSave::fileName), textSlot(&DBMessageSave::fileSize),
                                  extension3Value});
    addTypes(table, {2}, {textSlot(&DBMessageSave::locationLink), textSlot(&DBMessageSave::locationAddress), kNone});
    addTypes(table, {3}, {textSlot(&DBMessageSave::mediaPath), textSlot(&DBMessageSave::mediaDuration),
                          extension3Value});
    addTypes(table, {4}, {textSlot(&DBMessageSave::mediaPath), textSlot(&DBMessageSave::videoPicPath),
                          extension3Value});
    addTypes(table, {5, 40}, {textSlot(&DBMessageSave::cardAvatar), textSlot(&DBMessageSave::cardName),
                              textSlot(&DBMessageSave::cardKey)});
    addTypeRange(table, 8, 11, {kNone, textSlot(&DBMessageSave::mediaDuration), kNone});
    addTypeRange(table, 30, 37, {kNone, textSlot(&DBMessageSave::mediaDuration), kNone});
    addTypes(table, {13, 21}, {textSlot(&DBMessageSave::receiptFileName),
                               textSlot(&DBMessageSave::receiptExtension2), extension3Value});
    addTypes(table, {20}, {textSlot(&DBMessageSave::emptyExtension1), kNone, kNone});
    addTypes(table, {38, 39}, {textSlot(&DBMessageSave::textExtension1), numberSlot(&DBMessageSave::forwardMark),
                               textSlot(&DBMessageSave::textExtension3)});
    addTypes(table, {43, 52}, {numberSlot(&DBMessageSave::bodyKind), kNone, kNone});
    addTypes(table, {44, 45}, {textSlot(&DBMessageSave::topicId), textSlot(&DBMessageSave::topicName), kNone});
    addTypes(table, {47}, {textSlot(&DBMessageSave::agentExtension), kNone, kNone});
    addTypes(table, {54}, {kNone, textSlot(&DBMessageSave::agentExtension), kNone});
    return table;
}

// Reading differs from writing for 51 and 54: extension1 is read as a number
// into applyValue, and extension2 of 54 is not read.
ColumnTable buildReadTable()
{
    ColumnTable table = buildWriteTable();
    // Has to follow the copy. The whole entry of 54 is replaced, which also drops its extension2
    // binding, while 51 gets an entry it does not have for writing.
    addTypes(table, {51, 54}, {numberSlot(&DBMessageSave::applyValue), kNone, kNone});
    return table;
}

const ColumnTable &writeTable()
{
    // Built once, on the first call, and shared by all later ones.
    static const ColumnTable table = buildWriteTable();
    return table;
}

const ColumnTable &readTable()
{
    static const ColumnTable table = buildReadTable();
    return table;
}

bool storesFileIdAsRotation(int type)
{
    return type == 1 || type == 14 || type == 17;
}

} // namespace

StoredTypedColumns StoredColumnMap::columnsForWrite(const DBMessageSave &row)
{
    // An unlisted type yields a default TypeColumns, hence three unbound slots and three empty
    // texts.
    const TypeColumns columns = writeTable().value(row.message_type);
    StoredTypedColumns result;
    result.extension1 = columns.extension1.write(row);
    result.extension2 = columns.extension2.write(row);
    result.extension3 = columns.extension3.write(row);
    // File types put their file id into the rotation column; every other type stores its own
    // videoRotate text.
    result.videoRotate = storesFileIdAsRotation(row.message_type) ? row.fileId : row.videoRotate;
    return result;
}

void StoredColumnMap::applyRead(DBMessageSave &row, const StoredTypedColumns &columns)
{
    const int type = row.message_type;
    const TypeColumns fields = readTable().value(type);
    fields.extension1.read(row, columns.extension1);
    fields.extension2.read(row, columns.extension2);
    fields.extension3.read(row, columns.extension3);
    // Types 13 and 21 take the column as a file id on reading only. A type named in neither branch
    // keeps both fields as they were.
    if (storesFileIdAsRotation(type) || type == 13 || type == 21)
        row.fileId = columns.videoRotate;
    else if (type == 4)
        row.videoRotate = columns.videoRotate;
}

QString StoredColumnMap::ztimeFromTime(const QString &time)
{
    // The parsed pattern has no milliseconds, so they come out as zero: a time of 08:30:05 ends in
    // 08:30:05.000. A text that does not match the pattern gives an invalid date and so an empty
    // result.
    return QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
        .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
}
