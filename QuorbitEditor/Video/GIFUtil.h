#pragma once

#include "Platform/Image/GifAnimation.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoComposition.h"

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class GIFCompositionInstruction;
namespace Platform {
class DispatchQueue;
}

// The timing of an animated GIF as the video editor plays, scrubs and exports it: every
// frame starts where the one before ended, and a time shows the first frame that starts at
// or after it. Stateless; any thread.
namespace GIFUtil {
using Platform::Media::MediaTime;

// (start in seconds, frame index), one per frame in file order.
using TimingMap = std::vector<std::pair<double, int>>;

// A frame's duration from its delays: the unclamped delay when there is one, else the
// clamped one, else 0.1 s; anything below 0.011 s plays as 0.1 s.
double frameDuration(std::optional<double> unclampedDelay, std::optional<double> clampedDelay);
// From the file: the stored delay is the unclamped one, the clamped one that with
// < 0.011 → 0.1.
double calcFrameDurationForIndex(int index, const Platform::GifAnimation& source);
TimingMap createGIFTimingMapWithImageSource(const Platform::GifAnimation& source);
double calcTotalDurationForImageSource(const Platform::GifAnimation& source);
// A total in seconds as a time of timescale 30000, truncated.
MediaTime durationAsTime(double seconds);
std::optional<int> imageIndexFromTime(const MediaTime& time, const TimingMap& map);
QSizeF sizeForGIFImageSource(const Platform::GifAnimation& source);
// Zero when the file does not open.
QSizeF sizeForGIFFileURL(const QString& gifFileURL);
QImage firstFrame(const QString& url);
// Draws the frame of `time`, stretched, into `destination` (cleared first).
bool renderGIFWithImageSource(Platform::GifAnimation& source, const TimingMap& map,
                              const MediaTime& time, const GIFCompositionInstruction* instruction,
                              const QSizeF& destinationSize, QImage& destination);

// The longest GIF that plays as a movie: its timeline is one placeholder piece per second,
// and a GIF that declares more (its delays reach 655.35 s a frame) opens as a still picture.
inline constexpr double kMaxPlayingSeconds = 24.0 * 60 * 60;

// The pieces of a one-second placeholder a composition of `duration` is made of: whole
// seconds, the last one trimmed; none past kMaxPlayingSeconds. Arithmetic only, and it always
// ends.
std::vector<Platform::Media::MediaTimeRange> placeholderPieces(const MediaTime& duration);
} // namespace GIFUtil

// A composition that stands for an animated GIF on the timeline: the placeholder movie
// repeated to the GIF's length, and the GIF's file.
class GIFPlaceholderComposition : public Platform::Media::Composition {
public:
    using MediaTime = Platform::Media::MediaTime;
    const QString& gifFileURL() const { return m_gifFileURL; }
    // The GIF's screen and its length as read when the composition was made from the file;
    // an empty size when it was made from a duration alone.
    QSizeF gifSize() const { return m_gifSize; }
    MediaTime gifDuration() const { return m_gifDuration; }

    // The placeholder movie "gifPlaceholder40x40.mov" from the program's resources repeated
    // to `duration`; an empty composition when the movie is missing, none for a duration past
    // GIFUtil::kMaxPlayingSeconds.
    static std::shared_ptr<GIFPlaceholderComposition>
    createPlaceholderCompositionWithDuration(const MediaTime& duration, const QString& gifFileURL);
    // Of the GIF's length; none when the file does not open.
    static std::shared_ptr<GIFPlaceholderComposition>
    createPlaceholderCompositionWithGIFFileURL(const QString& gifFileURL);
    // Of the GIF already open as `source`, which keeps its size and length: what asks for them
    // later does not read the file again.
    static std::shared_ptr<GIFPlaceholderComposition>
    createPlaceholderCompositionWithImageSource(const Platform::GifAnimation& source,
                                                const QString& gifFileURL);
    // Where the placeholder movie is looked for (tests point it elsewhere).
    static QString placeholderMoviePath();
    static void setPlaceholderMoviePath(const QString& path);

private:
    explicit GIFPlaceholderComposition(QString gifFileURL) : m_gifFileURL(std::move(gifFileURL)) {}
    QString m_gifFileURL;
    QSizeF m_gifSize;
    MediaTime m_gifDuration = MediaTime::zero();
};

class GIFCompositionInstruction : public Platform::Media::VideoCompositionInstruction {
public:
    GIFCompositionInstruction(Platform::Media::MediaTimeRange range, QString gifFileURL)
        : m_range(range), m_gifFileURL(std::move(gifFileURL)) {}
    Platform::Media::MediaTimeRange timeRange() const override { return m_range; }
    const QString& gifFileURL() const { return m_gifFileURL; }

private:
    Platform::Media::MediaTimeRange m_range;
    QString m_gifFileURL;
};

// Paints the GIF frame of each requested time, on its own serial queue. The GIF opens and
// its timing is read on the first request; requests that cannot be rendered end with the
// error "com.korvane.gifVideoCompositor" 100.
class GIFVideoCompositor : public Platform::Media::VideoComposition {
public:
    using MediaTime = Platform::Media::MediaTime;
    static constexpr const char* kErrorDomain = "com.korvane.gifVideoCompositor";
    static constexpr int kErrorCode = 100;

    // None when the GIF does not open or gives no size.
    static std::shared_ptr<GIFVideoCompositor>
    createVideoCompositionGIFFileURL(const QString& gifFileURL);
    // Of a GIF whose size and length are known: the file is opened by the first request, on
    // the render queue. None for an empty size.
    static std::shared_ptr<GIFVideoCompositor>
    createVideoCompositionWithSize(const QString& gifFileURL, const QSizeF& size,
                                   const MediaTime& duration);
    ~GIFVideoCompositor() override;

    QSizeF renderSize() const override { return m_renderSize; }
    MediaTime frameDuration() const override { return MediaTime::make(1, 30); }
    std::vector<std::shared_ptr<const Platform::Media::VideoCompositionInstruction>>
    instructions() const override {
        return {m_instruction};
    }
    void render(const MediaTime& time, RenderDone done) override;
    // The request itself, on the caller's thread (the queue's work).
    QImage renderFrame(const MediaTime& time, Platform::Error* error);

private:
    GIFVideoCompositor() = default;
    QSizeF m_renderSize;
    std::shared_ptr<const GIFCompositionInstruction> m_instruction;
    std::shared_ptr<Platform::DispatchQueue> m_renderQueue;
    std::mutex m_sourceLock; // requests normally come one at a time through the queue
    std::unique_ptr<Platform::GifAnimation> m_imageSource;
    std::optional<GIFUtil::TimingMap> m_timingMap;
};
