#ifndef PARLIX_CMONITORFIELDRECORD_H
#define PARLIX_CMONITORFIELDRECORD_H

#include "core/Constants.h"

#include <QString>
#include <QStringList>

#include <array>

// A monitor record made of Count texts, numbered from 1, that travels as
// the texts joined by "|".
template <int Count>
class CMonitorFieldRecord
{
public:
    static constexpr int kFieldCount = Count;

    // Field n (1 .. Count); empty for any other number.
    QString field(int n) const { return inRange(n) ? m_fields[n - 1] : QString(); }
    // Sets field n; other numbers are ignored.
    void setField(int n, const QString &value)
    {
        if (inRange(n))
            m_fields[n - 1] = value;
    }
    QString toText() const
    {
        QStringList parts;
        for (const QString &value : m_fields)
            parts << value;
        return parts.join(ParlixConst::kFieldSeparator);
    }
    bool operator==(const CMonitorFieldRecord &other) const { return m_fields == other.m_fields; }
    bool operator!=(const CMonitorFieldRecord &other) const { return !(*this == other); }

private:
    static bool inRange(int n) { return n >= 1 && n <= Count; }
    std::array<QString, Count> m_fields;
};

#endif
