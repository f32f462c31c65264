#ifndef PARLIX_RECORDFIELD_H
#define PARLIX_RECORDFIELD_H

// One field of a plain value record: the public member `name` with its
// default (value-initialised when none is given), the getter get<Name>()
// that returns a copy and the setter set<Name>() that replaces the value.
// Records stay plain: member-wise copy, no virtual operations.
#define PARLIX_FIELD(Type, name, Name, ...)                                                       \
public:                                                                                           \
    Type name {__VA_ARGS__};                                                                      \
    Type get##Name() const { return name; }                                                       \
    void set##Name(const Type &newValue) { name = newValue; }

#endif
