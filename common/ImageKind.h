#ifndef PARLIX_IMAGEKIND_H
#define PARLIX_IMAGEKIND_H

#include <QByteArray>
#include <QString>

// Picture format recognised from the first bytes of the data: 1 BMP, 2 JPEG
// in the JFIF form, 3 GIF, 4 PNG, 0 anything else or fewer than four bytes.
int getImageKind(const QByteArray &data);
// The file suffix of a kind: "bmp", "jpg", "gif", "png"; empty for 0.
QString imageKindSuffix(int kind);

#endif
