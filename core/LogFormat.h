#ifndef PARLIX_LOGFORMAT_H
#define PARLIX_LOGFORMAT_H

#include <QString>

// Free functions of the log module: the line of the main log and the lines
// of the custom log, whose template and header come from resource files.

QString formatLogLine(const QString &time, const QString &levelWord,
                      const QString &location, const QString &text);

QString readCustomLogHeader();
QString readCustomLogTemplate();

// Fills the custom-log template with nine fields; the eighth is escaped for a
// field between double quotes. Serves one thread at a time.
QString formatCustomLogLine(const QString &f1, const QString &f2, const QString &f3,
                            const QString &f4, const QString &f5, const QString &f6,
                            const QString &f7, const QString &f8, const QString &f9);

// The counter at the head of a custom line ("prefix-15",...) or 1.
quint64 parseQuotedCounter(const QString &line);

#endif
