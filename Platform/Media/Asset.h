#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/MediaTime.h"

#include <QSize>
#include <QString>
#include <QTransform>

#include <memory>
#include <vector>

namespace Platform::Media {

enum class MediaType { Video, Audio };

// One track of a movie file as its container describes it.
struct AssetTrack {
    int trackID = 0;     // the stream's position in the file, from 1
    int streamIndex = 0; // the stream FFmpeg reads it as
    MediaType mediaType = MediaType::Video;
    MediaTimeRange timeRange; // from zero to the track's end, on its own timescale
    std::int32_t timescale = 0;
    // Video: the coded picture size; the display matrix's rotation as a transform of that
    // picture (identity without one); frames per second; the size the picture is shown at
    // after its sample aspect ratio.
    QSize naturalSize;
    QTransform preferredTransform;
    double nominalFrameRate = 0;
    QSize presentationSize;
    int sampleAspectNumerator = 1;
    int sampleAspectDenominator = 1;
    // Audio: samples per second and channels.
    int sampleRate = 0;
    int channels = 0;
};

// A movie file's tracks and duration, read once when it opens. Local files only; a file
// that is not a regular file, is larger than kMaxMovieFileBytes, is not a movie or is
// damaged so that no track reads fails to open with an error.
class Asset {
public:
    static constexpr std::int64_t kMaxMovieFileBytes = 64LL * 1024 * 1024 * 1024; // 64 GiB
    static constexpr const char* kErrorDomain = "Platform.Media";

    static std::shared_ptr<const Asset> open(const QString& path, Error* error = nullptr);

    const QString& path() const { return m_path; }
    const std::vector<AssetTrack>& tracks() const { return m_tracks; }
    std::vector<const AssetTrack*> tracksWithMediaType(MediaType type) const;
    const AssetTrack* trackWithID(int trackID) const;
    // The end of the longest track.
    MediaTime duration() const { return m_duration; }

private:
    QString m_path;
    std::vector<AssetTrack> m_tracks;
    MediaTime m_duration = MediaTime::zero();
};

} // namespace Platform::Media
