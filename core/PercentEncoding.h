#ifndef PARLIX_PERCENTENCODING_H
#define PARLIX_PERCENTENCODING_H

#include <QString>

// Values on their way into a query or form body.
class PercentEncoding
{
public:
    PercentEncoding() = delete;

    // The UTF-8 bytes of the text with letters, digits, "-", ".", "_" and
    // "~" kept and every other byte written as "%" and two upper-case hex
    // digits.
    static QString encoded(const QString &text);
};

#endif
