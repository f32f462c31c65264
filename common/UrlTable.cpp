/*
 * Serves values from one INI file to several threads through a process-wide object. Reading,
 * reopening and asking for the path take the same mutex, so no reader meets a settings object
 * while it is being replaced.
 */
#include "common/UrlTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QSettings>

UrlTable *UrlTable::instance()
{
    // Created on first use, thread-safe; never destroyed, so getters called
    // by other threads while the process ends still find it.
    static UrlTable *const table = new UrlTable;
    return table;
}

QString UrlTable::defaultFilePath()
{
    // applicationDirPath needs an application object; before one exists, the working directory is
    // used.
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
    // Built before the lock is taken, so readers do not wait for it.
    auto settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    QMutexLocker lock(&m_mutex);
    m_settings = std::move(settings);
}

QString UrlTable::filePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}
