#ifndef PARLIX_HEADIMAGES_H
#define PARLIX_HEADIMAGES_H

#include <QByteArray>
#include <QChar>
#include <QString>

// Head images (user pictures) on disk: the built-in system pictures, the
// custom ones in a "/designHeadImage" folder and the default picture.

// The default head image, relative to the working folder.
extern const char kDefaultHeadImage[];

// The file of a head image by its file name and kind: 0 a system or plain
// picture, 1 and 2 the pictures prefixed "hf" and "hs"; the default head
// image for an empty name or owner, the empty text for any other kind.
QString getHeadImagePath(QString fileName, int kind, QString owner);
// The empty text when the data is a picture that can be shown (BMP, JFIF,
// GIF or PNG), otherwise the default head image.
QString getHeadImageFallback(QByteArray data, QString name);

// SHA-1 of a buffer into 20 bytes.
constexpr int kSha1DigestBytes = 20;
void sha1Digest(const char *data, int length, unsigned char digest[kSha1DigestBytes]);
// Bytes as lower-case hexadecimal, high digit first.
QString toHexString(const unsigned char *data, int length);
// The lower-case hexadecimal digit of the low four bits.
QChar hexDigit(int value);

#endif
