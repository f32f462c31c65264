#ifndef PARLIX_MAPSERVICEADDRESS_H
#define PARLIX_MAPSERVICEADDRESS_H

#include <QString>

// Scheme and host of the public web map service whose marker page location
// messages link to. A setting with a built-in default; the host (or a test)
// may replace it.
class MapServiceAddress
{
public:
    MapServiceAddress() = delete;

    static const QString kDefaultBaseAddress;

    static QString baseAddress();
    // An empty text, or one that is no http or https address, brings the
    // default back.
    static void setBaseAddress(const QString &address);
};

#endif
