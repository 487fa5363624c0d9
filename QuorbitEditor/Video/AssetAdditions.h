#pragma once

#include "Platform/Media/AssetReader.h"
#include "Platform/Media/Composition.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// A still frame of a movie for a time, fitted into a maximum size.
class FrameGenerator {
public:
    virtual ~FrameGenerator() = default;
    // The frame showing at `time`, fitted into maxSize (the empty size: full size); null when
    // there is none.
    virtual QImage generateFrameWithTime(const Platform::Media::MediaTime& time, const QSizeF& maxSize) = 0;
};

namespace FrameGeneratorUtil {
// The largest size of the same aspect that fits into maxSize (the size itself when maxSize
// is empty); whole pixels, at least one.
QSize scaleSizeToFit(const QSize& size, const QSizeF& maxSize);
}

// Frames of a composition's first video track: reading goes forward from one request to the
// next, and the reader starts again (from the key frame before) only for an earlier time.
class AVFrameGenerator : public FrameGenerator {
public:
    explicit AVFrameGenerator(const Platform::Media::Composition& composition);
    ~AVFrameGenerator() override;
    QImage generateFrameWithTime(const Platform::Media::MediaTime& time, const QSizeF& maxSize) override;
    // How often the reader was started, for the tests of reading forward.
    int resetCount() const { return m_resets; }

private:
    bool resetReaderAtTime(const Platform::Media::MediaTime& time);
    bool needToResetReader(const Platform::Media::MediaTime& time) const;

    Platform::Media::Composition m_composition;
    std::unique_ptr<class VideoTrackReaderHolder> m_reader;
    std::optional<Platform::Media::MediaTime> m_lastReadTime;
    std::optional<Platform::Media::VideoSample> m_current; // the last frame handed out
    std::optional<Platform::Media::VideoSample> m_ahead;   // read past the last request
    int m_resets = 0;
};

// What the video editor asks of every movie asset.
namespace AssetAdditions {
using Platform::Media::Composition;
using Platform::Media::MediaTime;

MediaTime minimumTrackEndTime(const Composition& composition);
// The frame at `time` fitted into maxSize (zero: full size); null without one.
QImage imageAtTime(const Composition& composition, const MediaTime& time, const QSizeF& maxSize);
// The first video track's natural size (its rotation not applied); zero without video.
QSizeF effectiveSize(const Composition& composition);
// "--:--" for an invalid duration, else the whole seconds as "01:05" or "1:02:05".
QString durationAsString(const MediaTime& duration);
QString durationAsString(const Composition& composition);
// Movies play as they are: no video composition (the animated GIF document has one).
inline bool createVideoComposition(const Composition&) { return false; }
std::unique_ptr<FrameGenerator> createFrameGeneratorWithVideoComposition(const Composition& composition);
} // namespace AssetAdditions

namespace CompositionAdditions {
// One composition track per track of the asset, with its identifier, holding the whole
// track from zero; none (logged) when the asset has no track that could be added.
std::optional<Platform::Media::Composition>
mutableCompostionFromURLAsset(const std::shared_ptr<const Platform::Media::Asset>& asset);
}
