#pragma once

#include <QImage>
#include <QString>

#include <QList>

#include <optional>

// Movie files read through FFmpeg: the first frame and the duration. Damaged or hostile
// files give nothing, never a crash; frames beyond the image limits are refused. FFmpeg is
// reached through a plug-in of the bundle, loaded at the first read: a program that reads no
// movie (the resident capture helper) never maps the codecs. Without the plug-in every read
// gives nothing.
class MovieFrameReader {
public:
    MovieFrameReader() = delete;

    // The plug-in's file under the bundle's plug-ins folder.
    static constexpr const char* kPlugInFileName = "VistrelMovieFrames.so";

    // The first decoded frame of the first video track at its natural size (the track's
    // rotation is not applied); null without a video track or a decodable frame.
    static QImage firstFrame(const QString& path);
    // The container's duration in seconds, else its longest stream's; none when neither is
    // known or the file cannot be opened.
    static std::optional<double> durationInSeconds(const QString& path);

    // Every frame of a short movie, for playing it again and again without reading the file.
    struct Frames {
        QList<QImage> images;
        // How long each image shows, from its presentation time to the next one's (the last
        // one as long as the one before it).
        QList<int> milliseconds;
    };
    // The frames of the first video track at its natural size, in presentation order; none
    // when the movie cannot be read, has no decodable frame, or its frames would take more
    // than `byteLimit` bytes.
    static std::optional<Frames> allFrames(const QString& path, qint64 byteLimit);
};
