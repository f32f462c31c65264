#ifndef PARLIX_CMONITORFORMAT_H
#define PARLIX_CMONITORFORMAT_H

#include <QString>

// Text helpers shared by the monitor records.
class CMonitorFormat
{
public:
    CMonitorFormat() = delete;

    // The UTF-8 bytes of the text with letters, digits, "-", ".", "_" and
    // "~" kept and every other byte written as "%" and two hex digits.
    static QString encode(const QString &text);
    // Local time now as "yyyyMMddhhmmsszzz".
    static QString now();
    // Milliseconds since the epoch.
    static qint64 nowMs();
};

#endif
