#ifndef PARLIX_TESTS_TESTFILEIO_H
#define PARLIX_TESTS_TESTFILEIO_H

#include <QByteArray>
#include <QString>

// Small file helpers for tests.
namespace TestFileIo {
// Writes content to file, creating its folder; false when it cannot.
bool write(const QString &file, const QByteArray &content);
// The whole file, or an empty array when it cannot be read.
QByteArray read(const QString &file);
} // namespace TestFileIo

#endif
