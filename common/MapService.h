#ifndef PARLIX_MAPSERVICE_H
#define PARLIX_MAPSERVICE_H

#include <QString>

// The public map service that location messages link to. Its base address
// (scheme and host, optionally a port and a path) is the installation
// setting "Servers/mapService", https by default.
class MapService
{
public:
    MapService() = delete;

    static const char kSettingKey[];
    static const QString kDefaultBaseAddress;
    // Makes the chat window open the address that follows in a browser.
    static const QString kLinkPrefix;

    // The configured base address without final "/"; the default when the
    // setting is empty or no http or https address with a host (logged).
    static QString baseAddress();

    // The chat window's link to the marker page of a location: latitude and
    // longitude as given, title and content percent-encoded here.
    static QString markerLink(const QString &latitude, const QString &longitude, const QString &title,
                              const QString &content);
};

#endif
