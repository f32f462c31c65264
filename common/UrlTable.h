#ifndef PARLIX_URLTABLE_H
#define PARLIX_URLTABLE_H

#include <QMutex>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// Holder of the open server-address file "allurl.ini" beside the host
// executable. One holder per process, created by the first getter call.
// The getters run on the event thread, on the transfer worker thread and in
// the monitoring upload, so every read goes through value(), which holds
// the holder's lock.
class UrlTable
{
public:
    static UrlTable *instance();

    // The file the holder reads: the application folder + "/allurl.ini".
    static QString defaultFilePath();

    // The raw value of a key; an invalid QVariant when the key is absent.
    QVariant value(const QString &key) const;

    // Points the holder at another file (tests, or an installation that
    // keeps the file elsewhere). Values already read once are kept.
    void reopen(const QString &path);
    QString filePath() const;

    ~UrlTable();

private:
    UrlTable();
    UrlTable(const UrlTable &) = delete;
    UrlTable &operator=(const UrlTable &) = delete;

    mutable QMutex m_mutex;               // guards m_settings
    std::unique_ptr<QSettings> m_settings;
};

#endif
