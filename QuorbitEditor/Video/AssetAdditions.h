#pragma once

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace Platform {
class GifAnimation;
}
class GIFCompositionInstruction;

// A still frame of a movie for a time, fitted into a maximum size.
class FrameGenerator {
public:
    virtual ~FrameGenerator() = default;
    // The frame showing at `time`, fitted into maxSize (the empty size: full size); null when
    // there is none.
    virtual QImage generateFrameWithTime(const Platform::Media::MediaTime& time,
                                         const QSizeF& maxSize) = 0;
};

namespace FrameGeneratorUtil {
// The largest size of the same aspect that fits into maxSize (the size itself when maxSize
// is empty); whole pixels, at least one.
QSize scaleSizeToFit(const QSize& size, const QSizeF& maxSize);
// The same never enlarging and in fractions of pixels, as the GIF export sizes its frames:
// (1920, 1080) into (500, 500) gives (500, 281.25); callers truncate.
QSizeF scaleSizeToFitReducing(const QSizeF& size, const QSizeF& maxSize);
} // namespace FrameGeneratorUtil

// Frames of a composition's first video track: reading goes forward from one request to the
// next, and the reader starts again (from the key frame before) only for an earlier time.
class VideoTrackFrameGenerator : public FrameGenerator {
public:
    explicit VideoTrackFrameGenerator(const Platform::Media::Composition& composition);
    ~VideoTrackFrameGenerator() override;
    QImage generateFrameWithTime(const Platform::Media::MediaTime& time,
                                 const QSizeF& maxSize) override;
    // How often the reader was started, for the tests of reading forward.
    int resetCount() const { return m_resets; }

private:
    bool resetReaderAtTime(const Platform::Media::MediaTime& time, const QSizeF& maxSize);
    bool needToResetReader(const Platform::Media::MediaTime& time, const QSizeF& maxSize) const;

    Platform::Media::Composition m_composition;
    std::unique_ptr<class VideoTrackReaderHolder> m_reader;
    QSizeF m_readerMaxSize; // what the reader's pictures are fitted into
    std::optional<Platform::Media::MediaTime> m_lastReadTime;
    std::optional<Platform::Media::VideoSample> m_current; // the last frame handed out
    std::optional<Platform::Media::VideoSample> m_ahead;   // read past the last request
    int m_resets = 0;
};

// Frames of an animated GIF for the times of its placeholder composition, with the GIF's own
// timing: a time between two frames' starts gives the later frame. Any order of requests.
class GIFFrameGenerator : public FrameGenerator {
public:
    // None without a video composition or for a file that does not open as a GIF.
    static std::unique_ptr<GIFFrameGenerator>
    create(const QString& gifFileURL,
           const std::shared_ptr<Platform::Media::VideoComposition>& videoComposition);
    // Over the GIF already open as `source`; none without a video composition or source.
    static std::unique_ptr<GIFFrameGenerator>
    create(const QString& gifFileURL, std::unique_ptr<Platform::GifAnimation> source,
           const std::shared_ptr<Platform::Media::VideoComposition>& videoComposition);
    ~GIFFrameGenerator() override;
    QImage generateFrameWithTime(const Platform::Media::MediaTime& time,
                                 const QSizeF& maxSize) override;

private:
    GIFFrameGenerator() = default;
    QString m_fileURL;
    std::unique_ptr<Platform::GifAnimation> m_imageSource;
    std::vector<std::pair<double, int>> m_gifTimingMap;
    std::shared_ptr<const GIFCompositionInstruction> m_gifCompositionInstruction;
};

// What the video editor asks of every movie asset.
namespace AssetAdditions {
using Platform::Media::Composition;
using Platform::Media::MediaTime;

MediaTime minimumTrackEndTime(const Composition& composition);
// The frame at `time` fitted into maxSize (zero: full size); null without one.
QImage imageAtTime(const Composition& composition, const MediaTime& time, const QSizeF& maxSize);
// The first video track's natural size (its rotation not applied), a GIF composition's GIF
// size (as kept by the composition, else read from the file); zero without video.
QSizeF effectiveSize(const Composition& composition);
// "--:--" for an invalid duration, else the whole seconds as "01:05" or "1:02:05".
QString durationAsString(const MediaTime& duration);
QString durationAsString(const Composition& composition);
// The pictures painted instead of the composition's own frames: a GIF composition's GIF;
// none for a movie, which plays as it is.
std::shared_ptr<Platform::Media::VideoComposition>
createVideoComposition(const Composition& composition);
std::unique_ptr<FrameGenerator>
createFrameGeneratorWithVideoComposition(const Composition& composition);
} // namespace AssetAdditions

namespace CompositionAdditions {
// One composition track per track of the asset, with its identifier, holding the whole
// track from zero; none (logged) when the asset has no track that could be added.
std::optional<Platform::Media::Composition>
mutableCompostionFromURLAsset(const std::shared_ptr<const Platform::Media::Asset>& asset);
} // namespace CompositionAdditions
