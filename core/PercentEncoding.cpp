/*
 * Percent-encodes text through QUrl, whose output is pure ASCII and so survives the Latin-1
 * conversion.
 */
#include "core/PercentEncoding.h"

#include <QUrl>

QString PercentEncoding::encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}
