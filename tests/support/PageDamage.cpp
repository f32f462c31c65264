/*
 * Finds pages of an SQLite file and overwrites them with filler so that tests can meet a damaged
 * database. The finders get a page number from SQL or from the file header, with 0 for none, and
 * overwrite() takes such a number and works on the raw bytes. Pages count from 1.
 */
#include "tests/support/PageDamage.h"

#include "tests/support/TestStore.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString kConnection = QStringLiteral("pagedamage");
constexpr int kHeaderSize = 100;
constexpr int kPageSizeOffset = 16;
constexpr int kFreeListTrunkOffset = 32;
constexpr char kGarbage = '\x7f';

// Runs read on a connection of its own to the file, closed again after it.
template <typename Read>
void withFile(const QString &path, Read read)
{
    {
        // The fixed connection name means calls must not nest, since addDatabase() replaces a
        // connection of the same name.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kConnection);
        database.setDatabaseName(path);
        // SQLite would create a missing file on open, hence the exists() check.
        if (QFile::exists(path) && database.open())
            read(database);
        database.close();
    }
    // The handle must be gone before removeDatabase(), which is why the block above ends first.
    QSqlDatabase::removeDatabase(kConnection);
}

QByteArray header(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(kHeaderSize) : QByteArray();
}

quint32 bigEndian(const QByteArray &bytes, int offset, int size)
{
    quint32 value = 0;
    // The bytes 0x10 0x00 give 16, then 4096. quint8 keeps a byte of 0x80 or more from being
    // sign-extended.
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(bytes.at(offset + i));
    return value;
}

} // namespace

QList<int> PageDamage::leafPages(const QString &path, const QString &btree)
{
    QList<int> pages;
    withFile(path, [&](const QSqlDatabase &database) {
        // dbstat's path orders the pages of a b-tree by their keys.
        QSqlQuery query(database);
        query.prepare(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' ORDER BY path"));
        query.addBindValue(btree);
        if (query.exec()) {
            while (query.next())
                pages.append(query.value(0).toInt());
        }
    });
    return pages;
}

int PageDamage::middleLeaf(const QString &path, const QString &btree)
{
    const QList<int> pages = leafPages(path, btree);
    return pages.isEmpty() ? 0 : pages.at(pages.size() / 2);
}

int PageDamage::rootPage(const QString &path, const QString &btree)
{
    int page = 0;
    withFile(path, [&](const QSqlDatabase &database) {
        page = TestStore::scalar(database, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = ?"), {btree})
                   .toInt();
    });
    return page;
}

int PageDamage::freeListTrunk(const QString &path)
{
    const QByteArray bytes = header(path);
    return bytes.size() < kHeaderSize ? 0 : int(bigEndian(bytes, kFreeListTrunkOffset, 4));
}

bool PageDamage::overwrite(const QString &path, int page)
{
    // The page size is read from page 1, so when several pages are damaged that one has to come
    // last.
    const QByteArray bytes = header(path);
    if (bytes.size() < kHeaderSize || page < 1)
        return false;
    int pageSize = int(bigEndian(bytes, kPageSizeOffset, 2));
    // The two-byte size field cannot hold 65536, so the format stores 1 for it.
    if (pageSize == 1)
        pageSize = 65536;
    QFile file(path);
    const qint64 offset = qint64(page - 1) * pageSize;
    // Page 3 of 4096 bytes starts at 8192. The whole page has to lie inside the file, so the write
    // never makes it longer.
    if (!file.open(QIODevice::ReadWrite) || offset + pageSize > file.size() || !file.seek(offset))
        return false;
    return file.write(QByteArray(pageSize, kGarbage)) == pageSize;
}

QByteArray PageDamage::fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
