#ifndef PARLIX_VOTECONTENT_H
#define PARLIX_VOTECONTENT_H

#include "core/RecordField.h"

#include <QString>

// Vote content (body kind 33).
class VoteContent
{
    PARLIX_FIELD(QString, uid, Uid)
    PARLIX_FIELD(QString, n, N)
    PARLIX_FIELD(QString, t, T)       // title
    PARLIX_FIELD(QString, vid, Vid)
    PARLIX_FIELD(bool, sm, Sm, false)
};

#endif
