#ifndef PARLIX_LOGITEM_H
#define PARLIX_LOGITEM_H

#include <QString>

// One queued log line.
struct LogItem
{
    int level = 2;
    QString location;
    QString text;
};

#endif
