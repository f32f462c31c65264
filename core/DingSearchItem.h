#ifndef PARLIX_DINGSEARCHITEM_H
#define PARLIX_DINGSEARCHITEM_H

#include "core/RecordField.h"

#include <QString>

// One row of the urgent-message search grouped by creator.
class DingSearchItem
{
    PARLIX_FIELD(int, count, Count, 0)
    PARLIX_FIELD(QString, createrJid, CreaterJid)
};

#endif
