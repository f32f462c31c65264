#ifndef PARLIX_PLUGINIDS_H
#define PARLIX_PLUGINIDS_H

#include <QString>

namespace PluginIds {
// The id under which other plug-ins address this one.
inline const QString kParlix = QStringLiteral("{2172813C-E314-727B-CD3B-E3A469DA945C}");
inline const QString kParlixName = QStringLiteral("ParlixPlugin");
} // namespace PluginIds

#endif
