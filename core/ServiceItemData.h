/*
 * ServiceBusinessData keeps these plain records in its items list, where their order counts: its
 * card index n means article n - 1.
 */
#ifndef PARLIX_SERVICEITEMDATA_H
#define PARLIX_SERVICEITEMDATA_H

#include "core/RecordField.h"

#include <QString>

// One article of a multi-item service message.
class ServiceItemData
{
    PARLIX_FIELD(QString, title, Title)
    PARLIX_FIELD(QString, content, Content)
    PARLIX_FIELD(QString, img, Img)
    PARLIX_FIELD(QString, hlink, Hlink)
    PARLIX_FIELD(QString, plink, Plink)
    PARLIX_FIELD(QString, mlink, Mlink)
};

#endif
