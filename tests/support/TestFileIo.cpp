/*
 * Writes and reads whole files in one call; writing replaces earlier content, and a read that
 * fails looks the same as an empty file.
 */
#include "tests/support/TestFileIo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TestFileIo::write(const QString &file, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(content) == content.size();
}

QByteArray TestFileIo::read(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return QByteArray();
    return in.readAll();
}
