#pragma once

#include "Libraries/KRVScrollingCapture/ScrollingStitch.h"
#include "Libraries/KRVScrollingCapture/Shared/IStitcherListener.h"
#include "Platform/Graphics/Bitmap.h"
#include "Platform/Graphics/Image.h"

#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

class StitcherAdapter;
class KRVScrollingCapture;

namespace ScrollingCapture {
class PreviewImage;
}

extern "C" {
extern const double KRVScrollingCaptureVersionNumber;
extern const unsigned char KRVScrollingCaptureVersionString[];
}

namespace ScrollingCapture {

// Forwards the stitcher's calls to its capture. It holds the capture weakly, so a capture that
// is dropped without a stitch goes at once with its frames.
class ProgressListener : public IStitcherListener {
public:
    explicit ProgressListener(std::weak_ptr<KRVScrollingCapture> capture);

    bool ProgressCallback(int percent) override;
    bool ContinueStitching() override;
    void StitchingComplete(bool success) override;
    // The capture's errorDuringStitching: an error never turns into a result.
    bool StitchingError(StitcherErrorCodes code, bool flag) override;

private:
    std::weak_ptr<KRVScrollingCapture> m_capture;
};

} // namespace ScrollingCapture

// The one object a capture holds of the stitching framework: it keeps the frames that differ
// from the last kept one, feeds them to a live preview and stitches them at the end. Frames are
// kept in a spill store (200 MiB in memory, the rest in a private temporary folder) unless the
// in-memory store is asked for. Every engine and OpenCV exception is caught and logged, and
// the operation answers none. Adding, the preview and the stitch must not overlap.
class KRVScrollingCapture : public ScrollingStitch,
                            public std::enable_shared_from_this<KRVScrollingCapture> {
public:
    // Orientation both, consistent translations not expected, one detector thread.
    static std::shared_ptr<KRVScrollingCapture> create(FrameStore store = FrameStore::Spill);
    static std::shared_ptr<KRVScrollingCapture> create(bool expectConsistentTranslations,
                                                       int threadCount,
                                                       FrameStore store = FrameStore::Spill);
    ~KRVScrollingCapture() override;
    KRVScrollingCapture(const KRVScrollingCapture&) = delete;
    KRVScrollingCapture& operator=(const KRVScrollingCapture&) = delete;

    bool errorDuringStitching() const { return m_errorDuringStitching; }
    std::shared_ptr<ScrollingProgressDelegate> progressDelegate() const;
    void setProgressDelegate(const std::shared_ptr<ScrollingProgressDelegate>& delegate) override;
    QSizeF previewImageSize() const;
    // Changes only the size the preview is asked for once the first frame has made it.
    void setPreviewImageSize(const QSizeF& size) override;
    StitcherAdapter* stitcherAdapter() const { return m_stitcherAdapter.get(); }
    ScrollingCapture::ProgressListener* progressListener() const {
        return m_progressListener.get();
    }
    ScrollingCapture::PreviewImage* previewImageCreator() const {
        return m_previewImageCreator.get();
    }
    // The folder of the spill store's files; empty with the in-memory store.
    QString frameFolder() const { return m_frameFolder; }

    void setupStitcher();
    // Keeps the frame unless it is nearly identical to the last kept one. A null image, or one
    // of another size than the first kept frame, is dropped with one logged line.
    void addImageToAdapter(const Platform::Image& image) override;
    Platform::Bitmap currentImagePreview() override;
    // The size the stitched picture would have now, as the live preview measures it (its
    // canvas at the frames' own scale); empty before the first frame.
    QSize estimatedResultSize() const override;
    int frameCount() const override;
    // Stitches on the calling thread; a null bitmap when the stitch fails or is stopped.
    Platform::Bitmap stitchAndReturnFinalImage() override;

    bool setCurrentProgress(int percent);
    bool continueStitching();
    void stitchingComplete(bool success);
    void cleanupListener();

private:
    KRVScrollingCapture() = default;
    static std::shared_ptr<KRVScrollingCapture> make(std::optional<std::pair<bool, int>> settings,
                                                     FrameStore store);

    bool m_errorDuringStitching = false;
    mutable std::mutex m_mutex; // the delegate and the preview size
    std::weak_ptr<ScrollingProgressDelegate> m_progressDelegate;
    QSizeF m_previewImageSize;
    std::unique_ptr<StitcherAdapter> m_stitcherAdapter;
    std::unique_ptr<ScrollingCapture::ProgressListener> m_progressListener;
    std::unique_ptr<ScrollingCapture::PreviewImage> m_previewImageCreator;
    QString m_frameFolder;
};
