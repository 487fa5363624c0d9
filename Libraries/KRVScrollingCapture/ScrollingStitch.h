#pragma once

#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Image.h"

#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>

// What a scrolling or panoramic capture tells the stitch: its progress and whether it goes on.
// Calls come from the stitching thread and from the detector's workers, one at a time.
class ScrollingProgressDelegate {
public:
    virtual ~ScrollingProgressDelegate() = default;

    virtual bool continueScrolling() const = 0;
    virtual void setCurrentProgress(int percent) = 0;
    // A delegate that has no opinion of its own on the stitch answers nothing, and
    // continueScrolling is asked instead.
    virtual std::optional<bool> continueStitching() const { return std::nullopt; }
};

// A capture's stitch as its capturer sees it: frames in, a live preview, one picture out. It
// names nothing of the engine or of OpenCV, so that a program can hold one made by a plug-in
// without mapping either before its first scrolling or panoramic capture.
class ScrollingStitch {
public:
    enum class FrameStore { Spill, Memory };

    virtual ~ScrollingStitch() = default;

    virtual void
    setProgressDelegate(const std::shared_ptr<ScrollingProgressDelegate>& delegate) = 0;
    virtual void setPreviewImageSize(const QSizeF& size) = 0;
    virtual void addImageToAdapter(const Platform::Image& image) = 0;
    virtual Platform::Bitmap currentImagePreview() = 0;
    virtual QSize estimatedResultSize() const = 0;
    // The frames kept so far.
    virtual int frameCount() const = 0;
    virtual Platform::Bitmap stitchAndReturnFinalImage() = 0;
};
