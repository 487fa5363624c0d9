/*
 * Turns a GIF's per-frame delays into a timeline and uses it to let the GIF stand in for a movie.
 * The timing functions feed each other: one frame's delay gives the start times and the total, and
 * a start-time table turns a requested time into a frame index. The placeholder composition
 * supplies a movie track of that total length, cut from one short clip. The compositor supplies
 * the pictures: requests go through its serial queue to a render step that opens the GIF once,
 * keeps the source and the table, and paints into a fresh buffer.
 */
#include "QuorbitEditor/Video/GIFUtil.h"

#include "Platform/Core/Bundle.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Media/Asset.h"

#include <QPainter>

#include <cmath>

using Platform::Media::MediaTime;
using Platform::Media::MediaTimeRange;

namespace GIFUtil {

double frameDuration(std::optional<double> unclampedDelay, std::optional<double> clampedDelay) {
    // The unclamped delay wins even when it is too short, and the floor below then corrects it:
    // 0.01 gives 0.1, while 0.02 stays 0.02.
    const double duration = unclampedDelay ? *unclampedDelay : clampedDelay ? *clampedDelay : 0.1;
    return duration < 0.011 ? 0.1 : duration;
}

double calcFrameDurationForIndex(int index, const Platform::GifAnimation& source) {
    if (index < 0 || index >= source.frameCount())
        return 0;
    // Both delays come from this one value, so they are set together or empty together; a frame
    // without a delay falls through to the 0.1 s default.
    const std::optional<double> stored = source.frameInfo(index).storedDelay;
    std::optional<double> clamped = stored;
    if (clamped && *clamped < 0.011)
        clamped = 0.1;
    return frameDuration(stored, clamped);
}

TimingMap createGIFTimingMapWithImageSource(const Platform::GifAnimation& source) {
    // Running sum of the durations: delays of 0.1, 0 and 0.05 s give starts 0, 0.1 and 0.2, since
    // the 0 plays as 0.1. Starts keep rising in file order, which the forward search in
    // imageIndexFromTime relies on.
    TimingMap map;
    double start = 0;
    for (int i = 0; i < source.frameCount(); ++i) {
        map.emplace_back(start, i);
        start += calcFrameDurationForIndex(i, source);
    }
    return map;
}

double calcTotalDurationForImageSource(const Platform::GifAnimation& source) {
    // Uses the same per-frame rule as the timing map, so the total is the moment the last frame
    // ends. No frames give 0.
    double total = 0;
    for (int i = 0; i < source.frameCount(); ++i)
        total += calcFrameDurationForIndex(i, source);
    return total;
}

MediaTime durationAsTime(double seconds) {
    // The cast drops the fraction: 1.00005 s is 30001.5 units and becomes 30001.
    return MediaTime::make(std::int64_t(seconds * 30000), 30000);
}

std::optional<int> imageIndexFromTime(const MediaTime& time, const TimingMap& map) {
    if (map.empty())
        return std::nullopt;
    const double seconds = time.seconds();
    // Written as a negated comparison so that a NaN time also takes the first frame instead of
    // running through the search.
    if (!(seconds > map.front().first))
        return map.front().second;
    // With starts 0, 0.1 and 0.2, a time of 0.05 or 0.1 gives frame 1, and 0.25 matches none and
    // gets the last frame.
    for (const auto& [start, index] : map)
        if (start >= seconds)
            return index;
    return map.back().second;
}

QSizeF sizeForGIFImageSource(const Platform::GifAnimation& source) {
    return QSizeF(source.size());
}

QSizeF sizeForGIFFileURL(const QString& gifFileURL) {
    auto source = Platform::GifAnimation::open(gifFileURL, nullptr);
    // On failure the result is a default QSizeF, which is -1 by -1, so test it with isEmpty()
    // rather than against zero.
    return source ? sizeForGIFImageSource(*source) : QSizeF();
}

QImage firstFrame(const QString& url) {
    auto source = Platform::GifAnimation::open(url, nullptr);
    return source ? source->frame(0) : QImage();
}

bool renderGIFWithImageSource(Platform::GifAnimation& source, const TimingMap& map,
                              const MediaTime& time, const GIFCompositionInstruction*,
                              const QSizeF& destinationSize, QImage& destination) {
    const std::optional<int> index = imageIndexFromTime(time, map);
    if (!index)
        return false;
    const QImage frame = source.frame(*index);
    if (frame.isNull())
        return false;
    // Cleared only after the index and the frame are known to be good, so a false return leaves
    // the destination untouched.
    destination.fill(Qt::transparent);
    QPainter painter(&destination);
    // Source mode copies the frame's alpha along with its colour instead of blending it over what
    // is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(QPointF(0, 0), destinationSize), frame);
    return true;
}

std::vector<MediaTimeRange> placeholderPieces(const MediaTime& duration) {
    std::vector<MediaTimeRange> pieces;
    // An indefinite or infinite duration must stop here, because the loop below ends only when it
    // reaches the duration.
    if (!duration.isNumeric() || duration <= MediaTime::zero() ||
        duration.seconds() > kMaxPlayingSeconds)
        return pieces;
    const MediaTime second = MediaTime::make(1, 1);
    // Every piece starts at zero of the placeholder, since the same second is reused. A duration
    // of 2.5 s gives lengths 1, 1 and 0.5.
    for (MediaTime at = MediaTime::zero(); at < duration; at = at + second) {
        const MediaTime left = duration - at;
        pieces.push_back(MediaTimeRange{MediaTime::zero(), left < second ? left : second});
    }
    return pieces;
}

} // namespace GIFUtil

namespace {
QString& placeholderPathOverride() {
    static QString path;
    return path;
}
} // namespace

QString GIFPlaceholderComposition::placeholderMoviePath() {
    // Setting an empty path brings back the bundled movie.
    if (!placeholderPathOverride().isEmpty())
        return placeholderPathOverride();
    return Platform::Bundle::main().resourcePath(QStringLiteral("gifPlaceholder40x40.mov"));
}

void GIFPlaceholderComposition::setPlaceholderMoviePath(const QString& path) {
    placeholderPathOverride() = path;
}

std::shared_ptr<GIFPlaceholderComposition>
GIFPlaceholderComposition::createPlaceholderCompositionWithDuration(const MediaTime& duration,
                                                                    const QString& gifFileURL) {
    // Only a numeric duration past the limit gives null. A zero or non-numeric one goes on, gets
    // no pieces and ends as an empty composition.
    if (duration.isNumeric() && duration.seconds() > GIFUtil::kMaxPlayingSeconds) {
        Platform::log(QStringLiteral("The GIF %@ plays %@ s, longer than the %@ s it may play "
                                     "as a movie"),
                      gifFileURL, QString::number(duration.seconds()),
                      QString::number(GIFUtil::kMaxPlayingSeconds));
        return nullptr;
    }
    std::shared_ptr<GIFPlaceholderComposition> composition(
        new GIFPlaceholderComposition(gifFileURL));
    Platform::Error error;
    auto placeholder = Platform::Media::Asset::open(placeholderMoviePath(), &error);
    if (!placeholder) {
        Platform::log(QStringLiteral("The GIF placeholder movie is missing: %@"),
                      error.description());
        return composition;
    }
    const auto videoTracks = placeholder->tracksWithMediaType(Platform::Media::MediaType::Video);
    if (videoTracks.empty())
        return composition;
    const int trackID = videoTracks.front()->trackID;
    // Whole seconds of the placeholder end to end, the last one as long as is left; an
    // insertion that adds nothing ends the filling instead of repeating for ever.
    for (const MediaTimeRange& piece : GIFUtil::placeholderPieces(duration)) {
        // The current end is the insertion point, so the pieces line up without gaps; it also
        // serves to tell whether the insertion added anything.
        const MediaTime before = composition->duration();
        composition->insertTimeRange(piece, placeholder, trackID, before, trackID);
        if (composition->duration() <= before)
            break;
    }
    return composition;
}

std::shared_ptr<GIFPlaceholderComposition>
GIFPlaceholderComposition::createPlaceholderCompositionWithGIFFileURL(const QString& gifFileURL) {
    auto source = Platform::GifAnimation::open(gifFileURL, nullptr);
    if (!source)
        return nullptr;
    return createPlaceholderCompositionWithImageSource(*source, gifFileURL);
}

std::shared_ptr<GIFPlaceholderComposition>
GIFPlaceholderComposition::createPlaceholderCompositionWithImageSource(
    const Platform::GifAnimation& source, const QString& gifFileURL) {
    const MediaTime duration =
        GIFUtil::durationAsTime(GIFUtil::calcTotalDurationForImageSource(source));
    auto composition = createPlaceholderCompositionWithDuration(duration, gifFileURL);
    if (composition) {
        // Set even when the placeholder movie was missing, so the GIF's own length can differ from
        // the composition's duration().
        composition->m_gifSize = GIFUtil::sizeForGIFImageSource(source);
        composition->m_gifDuration = duration;
    }
    return composition;
}

std::shared_ptr<GIFVideoCompositor>
GIFVideoCompositor::createVideoCompositionGIFFileURL(const QString& gifFileURL) {
    auto source = Platform::GifAnimation::open(gifFileURL, nullptr);
    if (!source)
        return nullptr;
    // This source is used only for measuring and closes on return; the first render request opens
    // the file again for itself.
    return createVideoCompositionWithSize(
        gifFileURL, QSizeF(source->size()),
        GIFUtil::durationAsTime(GIFUtil::calcTotalDurationForImageSource(*source)));
}

std::shared_ptr<GIFVideoCompositor>
GIFVideoCompositor::createVideoCompositionWithSize(const QString& gifFileURL, const QSizeF& size,
                                                   const MediaTime& duration) {
    if (size.isEmpty())
        return nullptr;
    std::shared_ptr<GIFVideoCompositor> compositor(new GIFVideoCompositor);
    compositor->m_renderSize = size;
    compositor->m_instruction = std::make_shared<GIFCompositionInstruction>(
        MediaTimeRange{MediaTime::zero(), duration}, gifFileURL);
    compositor->m_renderQueue = Platform::DispatchQueue::makeSerial(QStringLiteral("renderQueue"));
    return compositor;
}

// Requests still queued hold the compositor: they run before it goes.
GIFVideoCompositor::~GIFVideoCompositor() {
    // The queued blocks hold a plain this. On a serial queue an empty sync block gets its turn
    // after them, so the members outlive their use.
    if (m_renderQueue)
        m_renderQueue->sync([] {});
}

QImage GIFVideoCompositor::renderFrame(const MediaTime& time, Platform::Error* error) {
    // Callers may come here directly as well as through the queue, so the lock covers opening the
    // file, building the table and decoding the frame.
    std::lock_guard lock(m_sourceLock);
    auto failed = [error]() {
        if (error)
            *error = Platform::Error{QString::fromLatin1(kErrorDomain), kErrorCode, {}, {}, {}};
        return QImage();
    };
    if (!m_instruction)
        return failed();
    // A failed open leaves the pointer null, so the next request tries again.
    if (!m_imageSource)
        m_imageSource = Platform::GifAnimation::open(m_instruction->gifFileURL(), nullptr);
    if (!m_timingMap && m_imageSource)
        m_timingMap = GIFUtil::createGIFTimingMapWithImageSource(*m_imageSource);
    // toSize() rounds, so a size that passed the check at creation can still become empty here:
    // 0.4 by 0.4 turns into 0 by 0.
    const QSize size = m_renderSize.toSize();
    if (!m_imageSource || !m_timingMap || size.isEmpty())
        return failed();
    QImage buffer(size, QImage::Format_ARGB32_Premultiplied);
    if (buffer.isNull())
        return failed();
    if (!GIFUtil::renderGIFWithImageSource(*m_imageSource, *m_timingMap, time, m_instruction.get(),
                                           m_renderSize, buffer))
        return failed();
    return buffer;
}

void GIFVideoCompositor::render(const MediaTime& time, RenderDone done) {
    // The callback runs on the render queue, and gets an error only when the frame is null.
    m_renderQueue->async([this, time, done = std::move(done)]() {
        Platform::Error error;
        const QImage frame = renderFrame(time, &error);
        done(frame, frame.isNull() ? error : Platform::Error{});
    });
}
