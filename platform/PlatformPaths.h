#ifndef PARLIX_PLATFORMPATHS_H
#define PARLIX_PLATFORMPATHS_H

#include <QString>

// The user's standard folders as the desktop reports them, with an override
// that tests (and an installation that relocates the client's files) set.
class PlatformPaths
{
public:
    PlatformPaths() = delete;

    // The writable Documents location; the override when one is set.
    static QString documentsLocation();
    // An empty path removes the override.
    static void setDocumentsLocation(const QString &path);
};

#endif
