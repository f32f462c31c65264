#include "store/DBValueList.h"

QString DBValueList::placeholders(int count)
{
    if (count <= 0)
        return QString();
    QString text;
    text.reserve(count * 3);
    text += QLatin1Char('?');
    for (int i = 1; i < count; ++i)
        text += QStringLiteral(", ?");
    return text;
}

QVariantList DBValueList::values(const QStringList &texts)
{
    QVariantList list;
    list.reserve(texts.size());
    for (const QString &text : texts)
        list.append(text);
    return list;
}

QList<QStringList> DBValueList::chunks(const QStringList &texts, int size)
{
    const int step = qMax(1, size);
    QList<QStringList> pieces;
    for (int i = 0; i < texts.size(); i += step)
        pieces.append(texts.mid(i, step));
    return pieces;
}
