#include "core/LogFormat.h"

#include <QFile>

namespace {

QString readUtf8File(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString formatLogLine(const QString &time, const QString &levelWord,
                      const QString &location, const QString &text)
{
    return QStringLiteral("[%1][%2][%3]: %4\n").arg(time, levelWord, location, text);
}

QString readCustomLogHeader()
{
    return readUtf8File(QStringLiteral("Resources/CustomLog/LogHeader.txt"));
}

QString readCustomLogTemplate()
{
    return readUtf8File(QStringLiteral("Resources/CustomLog/LogTemplate.txt"));
}

QString formatCustomLogLine(const QString &f1, const QString &f2, const QString &f3,
                            const QString &f4, const QString &f5, const QString &f6,
                            const QString &f7, const QString &f8, const QString &f9)
{
    static const QString lineTemplate = readCustomLogTemplate();
    static QString escaped;
    static QString result;
    escaped = f8;
    escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    result = lineTemplate.arg(f1, f2, f3, f4, f5, f6, f7, escaped, f9);
    return result;
}

quint64 parseQuotedCounter(const QString &line)
{
    const int quote = line.indexOf(QLatin1Char('"'), 1);
    QString head = quote >= 0 ? line.left(quote) : line;
    const int dash = head.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        head = head.mid(dash + 1);
    bool ok = false;
    const quint64 value = head.toULongLong(&ok);
    return ok ? value : 1;
}
