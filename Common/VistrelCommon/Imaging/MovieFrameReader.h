#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Movie files read through FFmpeg: the first frame and the duration. Damaged or hostile
// files give nothing, never a crash; frames beyond the image limits are refused.
class MovieFrameReader {
public:
    MovieFrameReader() = delete;

    // The first decoded frame of the first video track at its natural size (the track's
    // rotation is not applied); null without a video track or a decodable frame.
    static QImage firstFrame(const QString& path);
    // The container's duration in seconds, else its longest stream's; none when neither is
    // known or the file cannot be opened.
    static std::optional<double> durationInSeconds(const QString& path);
};
