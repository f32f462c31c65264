/*
 * Holds the transfer id for the subclasses and parses size texts strictly.
 */
#include "transfer/HttpFileTransNetWorkInterface.h"

#include <QRegularExpression>

HttpFileTransNetWorkInterface::HttpFileTransNetWorkInterface(QString strSessionID)
    : QObject(nullptr)
    , m_strSessionID(std::move(strSessionID))
{
}

HttpFileTransNetWorkInterface::~HttpFileTransNetWorkInterface() = default;

qint64 HttpFileTransNetWorkInterface::fileSizeFromText(const QString &text)
{
    // Digits only: signs, blanks and suffixes such as "12k" are no size.
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        return 0;
    bool ok = false;
    // Digits alone can still overflow: 9223372036854775808 is one past the qint64 maximum, so ok
    // turns false and 0 is returned.
    const qint64 size = text.toLongLong(&ok, 10);
    return ok ? size : 0;
}
