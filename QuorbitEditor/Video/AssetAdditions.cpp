/*
 * Produces still frames and basic facts (size, length, video composition) for any composition the
 * video editor opens. A dynamic_cast to GIFPlaceholderComposition picks the path: a placeholder is
 * answered from its GIF, anything else from its first video track. VideoTrackFrameGenerator keeps
 * a reader and its last samples between requests, so times asked in rising order are cheap.
 * GIFFrameGenerator keeps the open GIF and its timing map, and renders each request on its own.
 */
#include "QuorbitEditor/Video/AssetAdditions.h"

#include "QuorbitEditor/Video/GIFUtil.h"

#include "Common/VistrelCommon/Foundation/VistrelHelpers.h"
#include "Platform/Core/Log.h"
#include "Platform/Media/AssetReader.h"

#include <QCoreApplication>

#include <cmath>

using namespace Platform::Media;

class VideoTrackReaderHolder {
public:
    VideoTrackReaderHolder(const CompositionTrack& track, QSize outputSize)
        : reader(track, outputSize) {}
    VideoTrackReader reader;
};

namespace FrameGeneratorUtil {

// The smaller of the two ratios decides, and it may enlarge: (100, 50) into (400, 400) gives
// factor 4 and (400, 200). The floor of one pixel matters for thin pictures: (1000, 1) into (100,
// 100) would otherwise round to a height of 0.
QSize scaleSizeToFit(const QSize& size, const QSizeF& maxSize) {
    if (size.isEmpty() || maxSize.isEmpty())
        return size;
    const double factor =
        std::min(maxSize.width() / size.width(), maxSize.height() / size.height());
    return QSize(std::max(1, int(std::lround(size.width() * factor))),
                 std::max(1, int(std::lround(size.height() * factor))));
}

// Comparing the aspects tells which side binds. (1080, 1920) into (500, 500) is narrower than the
// box, so the height binds and the result is (281.25, 500). Both heights are checked first because
// they are divisors.
QSizeF scaleSizeToFitReducing(const QSizeF& size, const QSizeF& maxSize) {
    if (maxSize.isNull() || size.height() <= 0 || maxSize.height() <= 0)
        return size;
    const double w = size.width(), h = size.height(), mw = maxSize.width(), mh = maxSize.height();
    if (w / h > mw / mh) {
        if (w > mw)
            return QSizeF(mw, h * mw / w);
    } else if (h > mh) {
        return QSizeF(w * mh / h, mh);
    }
    return size;
}

} // namespace FrameGeneratorUtil

VideoTrackFrameGenerator::VideoTrackFrameGenerator(const Composition& composition)
    : m_composition(composition) {}
// Defined here because the header only names VideoTrackReaderHolder, and unique_ptr needs the
// complete type to delete it.
VideoTrackFrameGenerator::~VideoTrackFrameGenerator() = default;

// A request for the same time again needs no restart. A new maximum size does, because the reader
// is given its picture size when it is made.
bool VideoTrackFrameGenerator::needToResetReader(const MediaTime& time,
                                                 const QSizeF& maxSize) const {
    return !m_reader || !m_lastReadTime || time < *m_lastReadTime || maxSize != m_readerMaxSize;
}

// Everything is cleared first, so a failure part-way leaves m_lastReadTime empty and the next
// request starts over instead of reading on from a reader that never reached its place.
bool VideoTrackFrameGenerator::resetReaderAtTime(const MediaTime& time, const QSizeF& maxSize) {
    m_reader.reset();
    m_current.reset();
    m_ahead.reset();
    m_lastReadTime.reset();
    const auto video = m_composition.tracksWithMediaType(MediaType::Video);
    if (video.empty())
        return false;
    // The decoder's scaler fits the pictures in the same pass as it converts them: a picture
    // of the full size is never made, which for a GIF of a screen recording is most of the
    // work of a frame.
    const AssetTrack* source = video.front()->sourceTrack();
    const QSize fitted =
        source ? FrameGeneratorUtil::scaleSizeToFit(source->naturalSize, maxSize) : QSize();
    m_reader = std::make_unique<VideoTrackReaderHolder>(*video.front(), fitted);
    m_readerMaxSize = maxSize;
    // Counts readers made, including one whose seek then fails, but not a composition without
    // video.
    ++m_resets;
    if (!m_reader->reader.seek(time))
        return false;
    m_lastReadTime = time;
    return true;
}

QImage VideoTrackFrameGenerator::generateFrameWithTime(const MediaTime& time,
                                                       const QSizeF& maxSize) {
    if (!time.isNumeric())
        return {};
    if (needToResetReader(time, maxSize) && !resetReaderAtTime(time, maxSize))
        return {};
    // Forward: the last frame not after the time.
    for (;;) {
        // A sample read past the last request waits in m_ahead. With frames at 0, 1 and 2 s, a
        // request for 1.5 leaves 1 in m_current and 2 in m_ahead; 1.8 then reads nothing, and 2
        // moves the waiting sample forward. At the end of the track m_current stays, so later
        // times show the last frame.
        if (!m_ahead)
            m_ahead = m_reader->reader.next();
        if (!m_ahead || m_ahead->time > time)
            break;
        m_current = std::move(m_ahead);
        // A moved-from optional still holds a value. Without the reset the loop would take the
        // emptied sample for a new one and never read on.
        m_ahead.reset();
    }
    m_lastReadTime = time;
    // A range cut between two frames starts with a frame a little after its own start: that
    // frame is the one shown there, not nothing.
    const auto& shown = m_current ? m_current : m_ahead;
    if (!shown)
        return {};
    const QImage& frame = shown->image;
    // Usually changes nothing, as the reader was already given the fitted size. It still scales a
    // frame that arrives at another size.
    const QSize fitted = FrameGeneratorUtil::scaleSizeToFit(frame.size(), maxSize);
    return fitted == frame.size()
               ? frame
               : frame.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::unique_ptr<GIFFrameGenerator> GIFFrameGenerator::create(
    const QString& gifFileURL,
    const std::shared_ptr<Platform::Media::VideoComposition>& videoComposition) {
    // Tested before the file is opened, so a call without a video composition costs no read.
    if (!videoComposition)
        return nullptr;
    return create(gifFileURL, Platform::GifAnimation::open(gifFileURL, nullptr), videoComposition);
}

std::unique_ptr<GIFFrameGenerator> GIFFrameGenerator::create(
    const QString& gifFileURL, std::unique_ptr<Platform::GifAnimation> source,
    const std::shared_ptr<Platform::Media::VideoComposition>& videoComposition) {
    if (!videoComposition || !source)
        return nullptr;
    std::unique_ptr<GIFFrameGenerator> generator(new GIFFrameGenerator);
    generator->m_fileURL = gifFileURL;
    generator->m_imageSource = std::move(source);
    // Built once here, since every frame request looks its time up in it.
    generator->m_gifTimingMap =
        GIFUtil::createGIFTimingMapWithImageSource(*generator->m_imageSource);
    // Only the first instruction is used. If there is none, or it is of another type, the member
    // stays null and rendering receives a null pointer.
    const auto instructions = videoComposition->instructions();
    if (!instructions.empty())
        generator->m_gifCompositionInstruction =
            std::dynamic_pointer_cast<const GIFCompositionInstruction>(instructions.front());
    return generator;
}

GIFFrameGenerator::~GIFFrameGenerator() = default;

QImage GIFFrameGenerator::generateFrameWithTime(const MediaTime& time, const QSizeF& maxSize) {
    const QSizeF gifSize = GIFUtil::sizeForGIFImageSource(*m_imageSource);
    const QSizeF fitted = FrameGeneratorUtil::scaleSizeToFitReducing(gifSize, maxSize);
    // The image takes the whole pixels while the renderer gets the exact fractions: for (500,
    // 281.25) the image is 500 x 281. A side below one pixel truncates to 0 and gives no frame.
    const QSize size(int(fitted.width()), int(fitted.height()));
    if (size.isEmpty())
        return {};
    // QImage leaves its pixels uninitialised, so the frame is returned only once rendering reports
    // success.
    QImage frame(size, QImage::Format_ARGB32_Premultiplied);
    if (frame.isNull() ||
        !GIFUtil::renderGIFWithImageSource(*m_imageSource, m_gifTimingMap, time,
                                           m_gifCompositionInstruction.get(), fitted, frame))
        return {};
    return frame;
}

namespace AssetAdditions {

MediaTime minimumTrackEndTime(const Composition& composition) {
    return composition.minimumTrackEndTime();
}

// Each call makes a new generator and opens or seeks again. For a series of times, keep one
// generator instead.
QImage imageAtTime(const Composition& composition, const MediaTime& time, const QSizeF& maxSize) {
    const auto generator = createFrameGeneratorWithVideoComposition(composition);
    return generator ? generator->generateFrameWithTime(time, maxSize) : QImage();
}

// A placeholder answers from its GIF and never reaches the track loop. For a movie, tracks without
// a source are passed over, and the first one that has a source gives the size.
QSizeF effectiveSize(const Composition& composition) {
    if (const auto* gif = dynamic_cast<const GIFPlaceholderComposition*>(&composition))
        return gif->gifSize().isEmpty() ? GIFUtil::sizeForGIFFileURL(gif->gifFileURL())
                                        : gif->gifSize();
    for (const CompositionTrack* track : composition.tracksWithMediaType(MediaType::Video))
        if (const AssetTrack* source = track->sourceTrack())
            return QSizeF(source->naturalSize);
    return {0, 0};
}

QString durationAsString(const MediaTime& duration) {
    // Also keeps the division below from a zero timescale.
    if (!duration.isValid() || duration.timescale <= 0)
        return QCoreApplication::translate("AssetAdditions", "--:--");
    // The division comes before the cast, so a part of a second is dropped, not rounded: 3950 at a
    // timescale of 600 counts as 6 seconds.
    return VistrelHelpers::getDurationStringFromSeconds(
        double(duration.value / duration.timescale));
}

QString durationAsString(const Composition& composition) {
    return durationAsString(composition.duration());
}

std::shared_ptr<Platform::Media::VideoComposition>
createVideoComposition(const Composition& composition) {
    // The size and length kept by the placeholder spare a read of the file. Only a placeholder
    // without a size goes back to the GIF.
    if (const auto* gif = dynamic_cast<const GIFPlaceholderComposition*>(&composition))
        return gif->gifSize().isEmpty()
                   ? GIFVideoCompositor::createVideoCompositionGIFFileURL(gif->gifFileURL())
                   : GIFVideoCompositor::createVideoCompositionWithSize(
                         gif->gifFileURL(), gif->gifSize(), gif->gifDuration());
    return nullptr;
}

// Can be null only for a GIF, when its file does not open or it has no video composition. For a
// movie a generator is always returned, and a missing video track shows later as a null frame.
std::unique_ptr<FrameGenerator>
createFrameGeneratorWithVideoComposition(const Composition& composition) {
    if (const auto* gif = dynamic_cast<const GIFPlaceholderComposition*>(&composition))
        return GIFFrameGenerator::create(gif->gifFileURL(), createVideoComposition(composition));
    return std::make_unique<VideoTrackFrameGenerator>(composition);
}

} // namespace AssetAdditions

namespace CompositionAdditions {

std::optional<Composition>
mutableCompostionFromURLAsset(const std::shared_ptr<const Asset>& asset) {
    if (!asset) {
        Platform::log(QStringLiteral("mutableCompostionFromURLAsset error = %@"),
                      QStringLiteral("no asset"));
        return std::nullopt;
    }
    Composition composition = Composition::fromAsset(asset);
    // All tracks or nothing: if two of three could be added, the result is none, so a caller never
    // gets a movie that has silently lost its sound or picture.
    if (composition.tracks().size() != asset->tracks().size()) {
        Platform::log(QStringLiteral("mutableCompostionFromURLAsset error = %@"),
                      QStringLiteral("a track could not be added"));
        return std::nullopt;
    }
    return composition;
}

} // namespace CompositionAdditions
