#ifndef PARLIX_SERVICEMENUDATA_H
#define PARLIX_SERVICEMENUDATA_H

#include "core/RecordField.h"

#include <QList>
#include <QString>

// One node of a service account's menu tree; type, value and the links are
// meaningful for leaves only.
class ServiceMenuData
{
    PARLIX_FIELD(QString, name, Name)
    PARLIX_FIELD(bool, leaf, Leaf, false)
    PARLIX_FIELD(int, type, Type, 0)
    PARLIX_FIELD(QString, value, Value)
    PARLIX_FIELD(QString, pcLink, PcLink)
    PARLIX_FIELD(QString, moLink, MoLink)
    PARLIX_FIELD(QList<ServiceMenuData>, child, Child)
};

#endif
