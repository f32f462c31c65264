#ifndef PARLIX_CLIENTTEXTS_H
#define PARLIX_CLIENTTEXTS_H

#include <QString>

// Texts of the client's translation catalogue, which keeps every key in the
// "QObject" context. Inside a class of its own an unqualified tr() would look
// under that class's context and find nothing.
class ClientTexts
{
public:
    ClientTexts() = delete;

    // The translation of key; the key itself when the catalogue has none.
    static QString tr(const char *key);
    // Summary of a message whose body cannot be read, in every road.
    static QString malformedSummary();
};

#endif
