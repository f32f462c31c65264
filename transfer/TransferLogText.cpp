#include "transfer/TransferLogText.h"

#include <QRegularExpression>

QString TransferLogText::withoutQueries(const QString &text)
{
    // Scheme, "//" (also JSON-escaped as "\/\/"), the address up to its
    // query, then the query itself.
    static const QRegularExpression address(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*:(?:\\?/){2}[^\s"'<>?#]*)[?#][^\s"'<>]*)"));
    QString result = text;
    result.replace(address, QStringLiteral("\\1"));
    return result;
}
