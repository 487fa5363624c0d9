/*
 * Opens a local movie file through FFmpeg and turns its streams into track descriptions that stay
 * fixed afterwards. Asset::open gets the container from openLocalInput, builds a track for each
 * stream it can use, then works out where each track ends, reading all packets if some length is
 * missing. The FFmpeg context lives only as long as that call; the decoders in AssetReader.cpp
 * open the path again through the same openLocalInput and find their stream by the track's
 * streamIndex.
 */
#include "Platform/Media/Asset.h"

#include "Platform/Core/Limits.h"
#include "Platform/Media/CodecCalls.h"
#include "Platform/Media/FFmpegInput.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cmath>
#include <limits>

extern "C" {
#include <libavutil/display.h>
}

namespace Platform::Media {

namespace Internal {

QString ffmpegText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    codecs().av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Returns the opened container with its stream information read, or null with the error filled in.
// A file of exactly maxBytes is still accepted.
Input openLocalInput(const QString& path, std::int64_t maxBytes, Error* error) {
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (path.isEmpty() || ::stat(name.constData(), &status) != 0) {
        fail(error, posixError(errno, path));
        return nullptr;
    }
    // stat follows symbolic links, so a link to a regular file passes, while a directory, pipe or
    // device is refused before FFmpeg opens it.
    if (!S_ISREG(status.st_mode)) {
        fail(error, Asset::kErrorDomain, 1, QStringLiteral("\"%1\" is not a movie file").arg(path));
        return nullptr;
    }
    if (status.st_size > maxBytes) {
        fail(error, Asset::kErrorDomain, 2,
             QStringLiteral("\"%1\" is too large to read").arg(path));
        return nullptr;
    }
    // A container can name other resources to load; the whitelist limits FFmpeg to its file
    // protocol for those too. The "file:" prefix below keeps a name that contains a colon from
    // being read as another protocol.
    AVDictionary* options = nullptr;
    codecs().av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* context = nullptr;
    const QByteArray url = "file:" + name;
    const int result = codecs().avformat_open_input(&context, url.constData(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open succeeded. A failed open has already freed the context.
    codecs().av_dict_free(&options);
    if (result < 0) {
        fail(error, Asset::kErrorDomain, 3,
             QStringLiteral("\"%1\" is not a movie: %2").arg(path, ffmpegText(result)));
        return nullptr;
    }
    // The context is owned from here on, so the early return below also closes it.
    Input input(context);
    if (const int found = codecs().avformat_find_stream_info(context, nullptr); found < 0) {
        fail(error, Asset::kErrorDomain, 3,
             QStringLiteral("\"%1\" is not a movie: %2").arg(path, ffmpegText(found)));
        return nullptr;
    }
    return input;
}

} // namespace Internal

namespace {

constexpr unsigned kMaxTracks = 64;

// A stream time on the MediaTime it stands for.
MediaTime streamTime(std::int64_t value, AVRational base) {
    if (base.num <= 0 || base.den <= 0)
        return MediaTime::invalid();
    // Ticks times the numerator, over the denominator as timescale: 90 ticks of 1001/30000 become
    // 90090/30000, or 3.003 s. A product past 64 bits gives an invalid time instead of a wrapped
    // one.
    std::int64_t scaled = 0;
    if (__builtin_mul_overflow(value, std::int64_t(base.num), &scaled))
        return MediaTime::invalid();
    return MediaTime::make(scaled, base.den);
}

QTransform transformForRotation(double degreesCounterClockwise, QSize size) {
    // Rounds to the nearest quarter turn, and the mask folds negative angles in: -90 gives -1,
    // which becomes 3, and both 180 and -180 give 2. In case 1 a 1920x1080 picture maps (x, y) to
    // (y, 1920 - x), filling 1080x1920.
    const int quarter = int(std::lround(degreesCounterClockwise / 90.0)) & 3;
    // The picture turned clockwise by the display angle, moved back into the positive quadrant.
    switch (quarter) {
    case 1: // 90° counterclockwise
        return QTransform(0, -1, 1, 0, 0, size.width());
    case 2:
        return QTransform(-1, 0, 0, -1, size.width(), size.height());
    case 3: // 90° clockwise
        return QTransform(0, 1, -1, 0, size.height(), 0);
    default:
        return {};
    }
}

} // namespace

std::shared_ptr<const Asset> Asset::open(const QString& path, Error* error) {
    Internal::Input input = Internal::openLocalInput(path, kMaxMovieFileBytes, error);
    if (!input)
        return nullptr;
    AVFormatContext* context = input.get();
    auto asset = std::shared_ptr<Asset>(new Asset);
    asset->m_path = QFileInfo(path).absoluteFilePath();
    // Track ends in each stream's own time base, indexed by stream and not by position in
    // m_tracks, because skipped streams leave gaps between the two.
    std::vector<std::int64_t> ends(context->nb_streams, AV_NOPTS_VALUE);
    bool needsScan = false;
    // The limit counts streams looked at, not tracks kept: a stream at index 64 or above is
    // ignored even if earlier ones were skipped.
    for (unsigned i = 0; i < context->nb_streams && i < kMaxTracks; ++i) {
        AVStream* stream = context->streams[i];
        const AVCodecParameters* codec = stream->codecpar;
        // Cover art shows up as a video stream holding a single picture.
        if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        AssetTrack track;
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO)
            track.mediaType = MediaType::Video;
        else if (codec->codec_type == AVMEDIA_TYPE_AUDIO)
            track.mediaType = MediaType::Audio;
        else
            continue;
        if (!codecs().avcodec_find_decoder(codec->codec_id) || stream->time_base.num <= 0 ||
            stream->time_base.den <= 0)
            continue;
        // IDs follow the stream index, so they can have gaps: video, subtitles and audio in
        // streams 0, 1 and 2 give tracks 1 and 3.
        track.trackID = int(i) + 1;
        track.streamIndex = int(i);
        track.timescale = stream->time_base.den;
        if (track.mediaType == MediaType::Video) {
            if (!Limits::imageSizeAllowed(codec->width, codec->height))
                continue;
            track.naturalSize = QSize(codec->width, codec->height);
            // The container's aspect ratio wins over the codec's; if neither is known the pixels
            // stay square.
            const AVRational aspect = stream->sample_aspect_ratio.num > 0
                                          ? stream->sample_aspect_ratio
                                          : codec->sample_aspect_ratio;
            if (aspect.num > 0 && aspect.den > 0) {
                track.sampleAspectNumerator = aspect.num;
                track.sampleAspectDenominator = aspect.den;
            }
            // Only the width is stretched: 720x576 with 16:15 pixels is shown at 768x576.
            track.presentationSize =
                QSize(int(std::lround(double(codec->width) * track.sampleAspectNumerator /
                                      track.sampleAspectDenominator)),
                      codec->height);
            const AVRational rate =
                stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
            if (rate.num > 0 && rate.den > 0)
                track.nominalFrameRate = av_q2d(rate);
            size_t sideSize = 0;
            const uint8_t* matrix =
                codecs().av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &sideSize);
            // The matrix is nine 32-bit integers, so shorter side data is not read. The angle is
            // NaN when the matrix has no usable rotation, and the transform then stays identity.
            if (matrix && sideSize >= 9 * sizeof(int32_t)) {
                const double angle =
                    codecs().av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
                if (!std::isnan(angle))
                    track.preferredTransform = transformForRotation(angle, track.naturalSize);
            }
        } else {
            track.sampleRate = codec->sample_rate;
            track.channels = codec->ch_layout.nb_channels;
            if (track.sampleRate <= 0 || track.channels <= 0)
                continue;
        }
        // The end is measured from time zero, so a late start adds to it: start 1024 and duration
        // 48000 end at 49024. A negative start counts as zero.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            ends[i] = std::max<std::int64_t>(
                          0, stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time) +
                      stream->duration;
        else
            needsScan = true;
        asset->m_tracks.push_back(track);
    }
    if (asset->m_tracks.empty()) {
        fail(error, kErrorDomain, 4,
             QStringLiteral("\"%1\" has no video or audio to read").arg(path));
        return nullptr;
    }
    if (needsScan) {
        // The container gives no length for some track: its last packet's end does.
        AVPacket* packet = codecs().av_packet_alloc();
        // Packets come in decoding order, so the largest end is kept, not the last one. The scan
        // covers all streams and can also push out an end taken from the container. A read error
        // stops it like the end of the file, keeping what was found.
        while (codecs().av_read_frame(context, packet) >= 0) {
            const unsigned index = unsigned(packet->stream_index);
            if (index < ends.size() && packet->pts != AV_NOPTS_VALUE)
                ends[index] = std::max(ends[index] == AV_NOPTS_VALUE ? 0 : ends[index],
                                       packet->pts + std::max<std::int64_t>(0, packet->duration));
            codecs().av_packet_unref(packet);
        }
        codecs().av_packet_free(&packet);
    }
    MediaTime longest = MediaTime::zero();
    for (AssetTrack& track : asset->m_tracks) {
        AVStream* stream = context->streams[track.streamIndex];
        const std::int64_t end =
            ends[size_t(track.streamIndex)] == AV_NOPTS_VALUE ? 0 : ends[size_t(track.streamIndex)];
        MediaTime length = streamTime(end, stream->time_base);
        // A track whose end is unknown or overflows stays in the list with zero length.
        if (!length.isNumeric())
            length = MediaTime::make(0, track.timescale);
        track.timeRange = {MediaTime::make(0, length.timescale), length};
        longest = MediaTime::maximum(longest, length);
    }
    asset->m_duration = longest;
    return asset;
}

// The pointers, in file order, point into this asset's own list, so the caller must keep the asset
// alive while using them.
std::vector<const AssetTrack*> Asset::tracksWithMediaType(MediaType type) const {
    std::vector<const AssetTrack*> found;
    for (const AssetTrack& track : m_tracks)
        if (track.mediaType == type)
            found.push_back(&track);
    return found;
}

// Searches by ID because gaps rule out indexing with it. An unknown ID gives null, which the
// readers check for.
const AssetTrack* Asset::trackWithID(int trackID) const {
    for (const AssetTrack& track : m_tracks)
        if (track.trackID == trackID)
            return &track;
    return nullptr;
}

} // namespace Platform::Media
