/*
 * Gives tests one shared set of plug-in ids as ready QString constants, each in braces, and inline
 * so that all including sources use the same objects.
 */
#ifndef PARLIX_TESTS_PEERIDS_H
#define PARLIX_TESTS_PEERIDS_H

#include <QString>

// The plug-in ids as the other plug-ins know them, written out for tests.
namespace PeerIds {
inline const QString kOwn = QStringLiteral("{2172813C-E314-727B-CD3B-E3A469DA945C}");
inline const QString kFE98 = QStringLiteral("{FE9829B7-5267-D9AA-3917-514F39C709F0}");
// The lower-case letters here and in kD242 belong to the value: QString compares case-sensitively,
// so an upper-case spelling would no longer match.
inline const QString k5EE3 = QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}");
inline const QString k8F0D = QStringLiteral("{8F0DFF95-8FEB-4CFF-BA5C-A28CA0850EDD}");
inline const QString k77CC = QStringLiteral("{77CCE3F9-79F5-C5E8-17E7-F6B7389AAA6E}");
inline const QString kD242 = QStringLiteral("{D2421E81-FC91-45ce-BA71-7116B45D04B1}");
inline const QString k7123 = QStringLiteral("{7123C2B9-E89C-0CC5-5B1E-9496BB7427C8}");
inline const QString k74B4 = QStringLiteral("{74B4B541-256C-4EC9-9B14-BC9336EF8E5A}");
inline const QString kB488 = QStringLiteral("{B488FA93-917F-4D48-8356-56CE1AC78EFD}");
} // namespace PeerIds

#endif
