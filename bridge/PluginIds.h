#ifndef PARLIX_PLUGINIDS_H
#define PARLIX_PLUGINIDS_H

#include <QString>

namespace PluginIds {
// The id under which other plug-ins address this one.
inline const QString kParlix = QStringLiteral("{2172813C-E314-727B-CD3B-E3A469DA945C}");
inline const QString kParlixName = QStringLiteral("ParlixPlugin");

// The plug-ins this one talks to, named by the first group of their id.
inline const QString kFE98 = QStringLiteral("{FE9829B7-5267-D9AA-3917-514F39C709F0}"); // conversation window
inline const QString k5EE3 = QStringLiteral("{5EE3221F-AC38-4b54-9DDF-83773A91981B}"); // server side
inline const QString k8F0D = QStringLiteral("{8F0DFF95-8FEB-4CFF-BA5C-A28CA0850EDD}"); // customer-service agent side
inline const QString k77CC = QStringLiteral("{77CCE3F9-79F5-C5E8-17E7-F6B7389AAA6E}"); // session and room lists
inline const QString kD242 = QStringLiteral("{D2421E81-FC91-45ce-BA71-7116B45D04B1}"); // urgent messages, favourites
inline const QString k7123 = QStringLiteral("{7123C2B9-E89C-0CC5-5B1E-9496BB7427C8}"); // contact provider
inline const QString k74B4 = QStringLiteral("{74B4B541-256C-4EC9-9B14-BC9336EF8E5A}"); // room records
inline const QString kB488 = QStringLiteral("{B488FA93-917F-4D48-8356-56CE1AC78EFD}"); // display type 53
} // namespace PluginIds

#endif
