#ifndef PARLIX_TRANSFERLOGTEXT_H
#define PARLIX_TRANSFERLOGTEXT_H

#include <QString>

// Texts of the transfer code as log lines, monitor records and reported
// errors may show them. The query of a storage address carries the storage
// access key and signature, so every address in such a text is cut at its
// "?".
class TransferLogText
{
public:
    TransferLogText() = delete;

    // The text with the query (and fragment) of every address in it left
    // out; the rest of the text stays as it is. An address ends at a blank,
    // a quote, "<" or ">".
    static QString withoutQueries(const QString &text);
};

#endif
