#ifndef PARLIX_MEDIAFILETYPE_H
#define PARLIX_MEDIAFILETYPE_H

#include <QMetaType>

// The kind of a downloaded media file, passed with the download result.
enum MediaFileType {
    MediaFileAudio = 0,          // the media file of an audio (or other) message
    MediaFileVideo = 1,          // the media file of a video message
    MediaFileVideoPicture = 2,   // the picture of a video message
    MediaFileServiceVoice = 3    // the voice file of a service-account message
};

Q_DECLARE_METATYPE(MediaFileType)

#endif
