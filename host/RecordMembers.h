#ifndef PARLIX_HOST_RECORDMEMBERS_H
#define PARLIX_HOST_RECORDMEMBERS_H

#include <QJsonValue>
#include <QString>

// The members of a record that a scenario object sets: every text, number,
// flag and text list by its member name, and records inside the record as
// objects of their own members.
namespace RecordMembers {

// Sets the members the object names and leaves the others; false with the
// first unknown member or wrong kind of value in error.
template <typename T>
bool fill(T &record, const QJsonValue &value, QString *error);

} // namespace RecordMembers

#endif
