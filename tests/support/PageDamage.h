#ifndef PARLIX_TESTS_PAGEDAMAGE_H
#define PARLIX_TESTS_PAGEDAMAGE_H

#include <QByteArray>
#include <QList>
#include <QString>

// Damage of single pages of a closed database file, the way a disk or a
// copy damages a file: one page overwritten with bytes that are no b-tree
// page, the rest of the file as it was. Pages are numbered from 1.
class PageDamage
{
public:
    PageDamage() = delete;

    // The leaf pages of a table or index (its name in sqlite_master), in the
    // order of their keys; empty when the file cannot be read.
    static QList<int> leafPages(const QString &path, const QString &btree);
    // The leaf in the middle of leafPages(); 0 when there is none.
    static int middleLeaf(const QString &path, const QString &btree);
    // The page holding the root of a table or index; 0 when it is not there.
    static int rootPage(const QString &path, const QString &btree);
    // The first trunk page of the free list (file header); 0 when the free
    // list is empty.
    static int freeListTrunk(const QString &path);
    // Overwrites the page with garbage; false when the page is not in the file.
    static bool overwrite(const QString &path, int page);
    static QByteArray fileBytes(const QString &path);
};

#endif
