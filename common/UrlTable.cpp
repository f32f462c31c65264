#include "common/UrlTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>

UrlTable *UrlTable::instance()
{
    // Created on first use, thread-safe; lives until the process ends.
    static UrlTable table;
    return &table;
}

QString UrlTable::defaultFilePath()
{
    const QString folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                                        : QDir::currentPath();
    return folder + QStringLiteral("/allurl.ini");
}

UrlTable::UrlTable()
    : m_settings(std::make_unique<QSettings>(defaultFilePath(), QSettings::IniFormat))
{
}

UrlTable::~UrlTable() = default;

QVariant UrlTable::value(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key, QVariant());
}

void UrlTable::reopen(const QString &path)
{
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    QMutexLocker lock(&m_mutex);
    m_settings = std::move(settings);
}

QString UrlTable::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}
