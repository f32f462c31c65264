#ifndef PARLIX_CONTENTREADSTATUS_H
#define PARLIX_CONTENTREADSTATUS_H

// Outcome of reading a message content record from its JSON body.
enum class ContentReadStatus {
    Parsed,    // the body parsed and every member converted
    NotJson,   // the body is no JSON text; the record is unchanged
    WrongType, // a member (or the root) has a kind its conversion does not
               // take; the record is unchanged and the body is malformed
};

#endif
