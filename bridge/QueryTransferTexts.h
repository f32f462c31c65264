#ifndef PARLIX_QUERYTRANSFERTEXTS_H
#define PARLIX_QUERYTRANSFERTEXTS_H

#include <QString>

// The answer of query 4230: five texts in reading order. When an interrupted
// offline-file upload is continued, the second, third and fifth go into the
// upload request.
class QueryTransferTexts
{
public:
    QString first;
    QString second;
    QString third;
    QString fourth;
    QString fifth;
};

#endif
