#ifndef PARLIX_LOCATIONCONTENT_H
#define PARLIX_LOCATIONCONTENT_H

#include "core/ContentReadStatus.h"
#include "core/RecordField.h"

#include <QString>

// Location (body kind 12).
class LocationContent
{
    PARLIX_FIELD(double, latitude, Latitude, 0.0)
    PARLIX_FIELD(double, longitude, Longitude, 0.0)
    PARLIX_FIELD(QString, address, Address)

public:
    // Reads the body; false when it is no JSON or a member has the wrong
    // kind (status tells which), the record then unchanged.
    bool fromJson(const QString &json, ContentReadStatus *status = nullptr);
    QString toJson() const;
};

#endif
