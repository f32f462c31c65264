/*
 * Answers from a process-wide override when it is non-empty and asks Qt otherwise.
 */
#include "platform/PlatformPaths.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace {
QMutex g_mutex;              // guards g_documentsOverride
QString g_documentsOverride;
} // namespace

QString PlatformPaths::documentsLocation()
{
    {
        // The inner block releases the lock before the slower desktop query, which touches no
        // shared state.
        QMutexLocker lock(&g_mutex);
        if (!g_documentsOverride.isEmpty())
            return g_documentsOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void PlatformPaths::setDocumentsLocation(const QString &path)
{
    QMutexLocker lock(&g_mutex);
    g_documentsOverride = path;
}
