#ifndef PARLIX_CMONITORCUSTOMDATA_H
#define PARLIX_CMONITORCUSTOMDATA_H

#include <QList>
#include <QString>

// One timed business event for the monitor: time, kind (such as "biz"),
// sub-kind (the event name) and one entry per parameter, written as key,
// ":", value, ":" and a type letter.
class CMonitorCustomData
{
public:
    // Type letters of the entries.
    static const QString kTypeText;   // "S"
    static const QString kTypeTime;   // "T", a time as "yyyyMMddhhmmsszzz"
    static const QString kTypeNumber; // "D", digits

    QString getTime() const { return m_strTime; }
    void setTime(const QString &time) { m_strTime = time; }
    QString getKind() const { return m_strKind; }
    void setKind(const QString &kind) { m_strKind = kind; }
    QString getSubKind() const { return m_strSubKind; }
    void setSubKind(const QString &subKind) { m_strSubKind = subKind; }
    QList<QString> entries() const { return m_entries; }

    // Adds key + ":" + the percent-encoded value + ":" + type.
    void addParam(const QString &key, const QString &value, const QString &type);
    // Adds key + ":" + the number's decimal digits + ":" + type.
    void addParam(const QString &key, qint64 value, const QString &type = kTypeNumber);

    // Starts a timed event now: time, kind, sub-kind and the start clock,
    // then the entries "TV" (the logger's user id) and "BeginTime".
    void begin(const QString &kind, const QString &subKind);
    // Adds "EndTime" and "Length", hands the record to the monitor and
    // empties the entries.
    void end();
    // The record of one file transfer ("biz" and the sub-kind): time and
    // start clock now, then "TV" (the logger's user id), "Url", "FileSize"
    // (when fileSize is not negative) and "BeginTime".
    void beginTransfer(const QString &subKind, const QString &url, qint64 fileSize = -1);
    // Adds "FileSize" (when fileSize is not negative), "EndTime", "Length",
    // "StatusCode" and "ErrorInfo" (when not empty), hands the record to the
    // monitor and empties the entries.
    void endTransfer(qint64 fileSize, qint64 status, const QString &errorInfo = QString());
    // Empties the entries; time, kind, sub-kind and start stay.
    void clearFields();
    qint64 startTime() const { return m_iStart; }
    void restartClock();

    // Time, kind, sub-kind and the entries joined by "#$#", joined by "|".
    QString toText() const;

    bool operator==(const CMonitorCustomData &other) const;

private:
    QString m_strTime;
    QString m_strKind;
    QString m_strSubKind;
    QList<QString> m_entries;
    qint64 m_iStart = 0;
};

#endif
