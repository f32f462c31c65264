#ifndef PARLIX_IMAGEATTRIBUTES_H
#define PARLIX_IMAGEATTRIBUTES_H

#include <QString>

// The attributes of one picture tag of a message's HTML, as
// CommonFun::collectImageAttributes reads them.
struct ImageAttributes
{
    QString fileId;   // "fileid"
    QString sequence; // "sequence"
    QString height;   // "trueheight"
    QString width;    // "truewidth"
};

#endif
