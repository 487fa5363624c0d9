#pragma once

#include "Platform/Core/Error.h"
#include "Platform/Media/MediaTime.h"

#include <QImage>
#include <QSizeF>

#include <functional>
#include <memory>
#include <vector>

namespace Platform::Media {

// What a video composition asks its compositor to paint over a stretch of the timeline.
class VideoCompositionInstruction {
public:
    virtual ~VideoCompositionInstruction() = default;
    virtual MediaTimeRange timeRange() const = 0;
    virtual bool enablePostProcessing() const { return false; }
    virtual bool containsTweening() const { return false; }
};

// Pictures painted for a composition's times instead of (or over) its tracks' own frames:
// the player and the frame generators ask it for the picture of a time. Each composition
// renders on a serial queue of its own, one request after another; the answer is a BGRA
// (premultiplied ARGB32) picture of the render size, or an error.
class VideoComposition {
public:
    virtual ~VideoComposition() = default;
    virtual QSizeF renderSize() const = 0;
    virtual MediaTime frameDuration() const = 0;
    virtual std::vector<std::shared_ptr<const VideoCompositionInstruction>>
    instructions() const = 0;

    using RenderDone = std::function<void(const QImage& frame, const Error& error)>;
    // Queues the request; `done` runs on the composition's queue.
    virtual void render(const MediaTime& time, RenderDone done) = 0;
    // The same, waiting for the answer (never on the composition's own queue).
    QImage renderAndWait(const MediaTime& time, Error* error = nullptr);
};

} // namespace Platform::Media
