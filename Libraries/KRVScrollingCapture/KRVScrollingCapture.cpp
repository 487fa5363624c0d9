/*
 * Collects the frames of a scrolling capture, keeps a small preview of them and joins them into
 * one picture. create() builds the stitcher adapter and ties a listener to it. Frames then come in
 * through addImageToAdapter(), which drops unusable and unchanged ones, and
 * stitchAndReturnFinalImage() runs the adapter. Its callbacks travel from the listener through the
 * capture to the progress delegate, whose answer says whether to go on. The mutex guards the
 * delegate and the preview size; the adapter and the preview creator are used outside it.
 */
#include "Libraries/KRVScrollingCapture/KRVScrollingCapture.h"

#include "Libraries/KRVScrollingCapture/ImageOpenCV.h"
#include "Libraries/KRVScrollingCapture/Shared/MemoryEfficientImageProvider.h"
#include "Libraries/KRVScrollingCapture/Shared/PreviewImage.h"
#include "Libraries/KRVScrollingCapture/Shared/StitcherAdapter.h"
#include "Libraries/KRVScrollingCapture/Shared/Utilities.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Paths.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <exception>

extern "C" {
const double KRVScrollingCaptureVersionNumber = 1.0;
const unsigned char KRVScrollingCaptureVersionString[] =
    "@(#)PROGRAM:KRVScrollingCapture  PROJECT:KRVScrollingCapture-1\n";
}

namespace {

// A kept frame must be below this similarity to the last kept one (the single-precision
// constant, widened).
const double kSimilarityLimit = static_cast<double>(0.9999f);

// 200 x 1024 x 1024, used only for the frame store made for FrameStore::Spill.
const unsigned long long kSpillMemoryLimit = 209715200;

void logFailure(const char* operation, const std::exception& error) {
    Platform::log(QStringLiteral("Scrolling capture: %@ failed: %@"), QString::fromUtf8(operation),
                  QString::fromUtf8(error.what()));
}

} // namespace

namespace ScrollingCapture {

// The capture owns this listener, so a strong pointer back would keep both alive for ever.
ProgressListener::ProgressListener(std::weak_ptr<KRVScrollingCapture> capture)
    : m_capture(std::move(capture)) {}

bool ProgressListener::ProgressCallback(int percent) {
    const auto capture = m_capture.lock();
    return capture ? capture->setCurrentProgress(percent) : true;
}

bool ProgressListener::ContinueStitching() {
    const auto capture = m_capture.lock();
    return capture ? capture->continueStitching() : true;
}

// The call ends in cleanupListener(), which destroys this object, so code that reads a member has
// to come before it. The locked pointer keeps the capture itself alive meanwhile.
void ProgressListener::StitchingComplete(bool success) {
    // The capture deletes this listener here; nothing of it is touched afterwards.
    if (const auto capture = m_capture.lock())
        capture->stitchingComplete(success);
}

// With the capture gone this answers false, unlike the two questions above, which answer true.
bool ProgressListener::StitchingError(StitcherErrorCodes, bool) {
    const auto capture = m_capture.lock();
    return capture ? capture->errorDuringStitching() : false;
}

} // namespace ScrollingCapture

std::shared_ptr<KRVScrollingCapture> KRVScrollingCapture::create(FrameStore store) {
    return make(std::nullopt, store);
}

std::shared_ptr<KRVScrollingCapture>
KRVScrollingCapture::create(bool expectConsistentTranslations, int threadCount, FrameStore store) {
    return make(std::make_pair(expectConsistentTranslations, threadCount), store);
}

std::shared_ptr<KRVScrollingCapture>
KRVScrollingCapture::make(std::optional<std::pair<bool, int>> settings, FrameStore store) {
    std::shared_ptr<KRVScrollingCapture> capture(new KRVScrollingCapture());
    std::shared_ptr<ScrollingCapture::IImageProvider> frames;
    if (store == FrameStore::Spill) {
        Platform::Error error;
        capture->m_frameFolder =
            Platform::Paths::makeTemporaryDirectory(QStringLiteral("frames-"), &error);
        // Without a folder the capture still works: frames stays null, as it does for a store in
        // memory.
        if (capture->m_frameFolder.isEmpty())
            Platform::log(QStringLiteral("Scrolling capture: frames stay in memory, no folder for "
                                         "them: %@"),
                          error.description());
        else
            frames = std::make_shared<ScrollingCapture::MemoryEfficientImageProvider>(
                QFile::encodeName(capture->m_frameFolder).toStdString(), kSpillMemoryLimit);
    }
    // With neither settings nor a frame store no adapter is made here, and setupStitcher() makes
    // the default one.
    if (settings)
        capture->m_stitcherAdapter = std::make_unique<StitcherAdapter>(
            ScrollingCapture::Both, settings->first, settings->second, frames);
    else if (frames)
        capture->m_stitcherAdapter =
            std::make_unique<StitcherAdapter>(ScrollingCapture::Both, false, 1, frames);
    // Has to wait until the shared_ptr exists: in the constructor weak_from_this() would be empty
    // and the listener would never reach its capture.
    capture->setupStitcher();
    return capture;
}

KRVScrollingCapture::~KRVScrollingCapture() {
    // The adapter goes first because it holds a plain pointer to the listener and the frame store
    // with its files. rmdir() removes only an empty folder, so those files must be gone by then.
    m_stitcherAdapter.reset();
    m_progressListener.reset();
    m_previewImageCreator.reset();
    // The store has deleted the files it wrote; the folder is ours alone.
    if (!m_frameFolder.isEmpty())
        QDir().rmdir(m_frameFolder);
}

// Returns a strong pointer, so callers can use the delegate after the mutex is released; null once
// the delegate is gone.
std::shared_ptr<ScrollingProgressDelegate> KRVScrollingCapture::progressDelegate() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progressDelegate.lock();
}

void KRVScrollingCapture::setProgressDelegate(
    const std::shared_ptr<ScrollingProgressDelegate>& delegate) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_progressDelegate = delegate;
}

QSizeF KRVScrollingCapture::previewImageSize() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_previewImageSize;
}

void KRVScrollingCapture::setPreviewImageSize(const QSizeF& size) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_previewImageSize = size;
}

void KRVScrollingCapture::setupStitcher() {
    if (!m_stitcherAdapter)
        m_stitcherAdapter = std::make_unique<StitcherAdapter>();
    m_progressListener = std::make_unique<ScrollingCapture::ProgressListener>(weak_from_this());
    m_stitcherAdapter->setProgressListener(m_progressListener.get());
    // Overwrites the size, so a caller's own size must be set after create().
    setPreviewImageSize(QSizeF(250, 250));
}

void KRVScrollingCapture::addImageToAdapter(const Platform::Image& image) {
    try {
        cv::Mat frame = ImageOpenCV::CVMat(image);
        if (frame.empty()) {
            Platform::log(QStringLiteral("Scrolling capture: dropped a frame without pixels"));
            return;
        }
        if (!m_stitcherAdapter->Accepts(frame)) {
            const cv::Size first = m_stitcherAdapter->firstFrameSize();
            Platform::log(QStringLiteral("Scrolling capture: dropped a frame of %d × %d pixels, "
                                         "the capture's frames are %d × %d"),
                          frame.cols, frame.rows, first.width, first.height);
            return;
        }
        // Made with the first accepted frame, at the size set by then. A later size reaches only
        // the GetPreview() call in currentImagePreview().
        if (!m_previewImageCreator) {
            const QSizeF size = previewImageSize();
            m_previewImageCreator = std::make_unique<ScrollingCapture::PreviewImage>(
                cv::Size(static_cast<int>(size.width()), static_cast<int>(size.height())), 1, 0);
        }
        // Compares with the last kept frame, not the last one offered, so a slow change adds up
        // until a frame passes. The first frame has nothing to compare with and is kept.
        if (m_stitcherAdapter->Count() != 0) {
            const double similarity = ScrollingCapture::Utilities::CalculateSimilarity(
                *m_stitcherAdapter->GetLastImage(), frame);
            // Written as a negation so that a similarity that is not a number drops the frame too.
            // Identical frames at 1.0 are dropped, 0.99 is kept.
            if (!(similarity < kSimilarityLimit))
                return;
        }
        // The adapter comes first: if it throws, the preview does not show a frame the stitcher
        // lacks.
        m_stitcherAdapter->Add(frame);
        m_previewImageCreator->AddCapture(frame);
    } catch (const std::exception& error) {
        logFailure("adding a frame", error);
    }
}

QSize KRVScrollingCapture::estimatedResultSize() const {
    if (!m_previewImageCreator)
        return {};
    const cv::Mat& canvas = m_previewImageCreator->GetCanvas();
    const cv::Size first = m_stitcherAdapter->firstFrameSize();
    if (canvas.empty() || first.width <= 0)
        return {};
    // Every frame of the preview is scaled to the same width.
    const double factor = double(first.width) / ScrollingCapture::SmallImageWidth;
    // Scales the preview canvas back up and rounds up: with a first frame four times
    // SmallImageWidth, 1000 canvas rows give 4000. It is an estimate from the preview, available
    // before any stitching.
    return QSize(int(std::ceil(canvas.cols * factor)), int(std::ceil(canvas.rows * factor)));
}

int KRVScrollingCapture::frameCount() const {
    return m_stitcherAdapter ? int(m_stitcherAdapter->Count()) : 0;
}

// Gives a null bitmap before the first accepted frame and when drawing the preview throws.
Platform::Bitmap KRVScrollingCapture::currentImagePreview() {
    if (!m_previewImageCreator)
        return Platform::Bitmap();
    try {
        const QSizeF size = previewImageSize();
        const cv::Mat preview = m_previewImageCreator->GetPreview(static_cast<int>(size.width()),
                                                                  static_cast<int>(size.height()));
        return ImageOpenCV::bitmapImageRepresentation(ImageOpenCV::imageWithCVMat(preview));
    } catch (const std::exception& error) {
        logFailure("the preview", error);
        return Platform::Bitmap();
    }
}

Platform::Bitmap KRVScrollingCapture::stitchAndReturnFinalImage() {
    // The listener holds this capture weakly; the caller's reference keeps it through the stitch.
    const std::shared_ptr<KRVScrollingCapture> self = shared_from_this();
    try {
        if (!m_stitcherAdapter->stitchImages())
            return Platform::Bitmap();
        return ImageOpenCV::bitmapImageRepresentation(
            ImageOpenCV::imageWithCVMat(m_stitcherAdapter->getResult()));
    } catch (const std::exception& error) {
        logFailure("stitching", error);
        // The stitcher did not get to report its end.
        cleanupListener();
        return Platform::Bitmap();
    }
}

// Passes the progress on first and then asks whether to continue; without a delegate the stitch
// runs on.
bool KRVScrollingCapture::setCurrentProgress(int percent) {
    const auto delegate = progressDelegate();
    if (!delegate)
        return true;
    delegate->setCurrentProgress(percent);
    return delegate->continueScrolling();
}

bool KRVScrollingCapture::continueStitching() {
    const auto delegate = progressDelegate();
    if (!delegate)
        return true;
    // The delegate may leave this open by returning no value; then its answer about scrolling
    // counts for stitching too.
    if (const std::optional<bool> answer = delegate->continueStitching())
        return *answer;
    return delegate->continueScrolling();
}

// The success flag is not needed, since stitchAndReturnFinalImage() goes by what stitchImages()
// returns.
void KRVScrollingCapture::stitchingComplete(bool) {
    cleanupListener();
}

// Can be reached twice in one stitch, from stitchingComplete() and from the handler for
// exceptions; the second call finds no listener and returns.
void KRVScrollingCapture::cleanupListener() {
    if (!m_progressListener)
        return;
    // The adapter forgets it too, so a second stitch reports to nothing.
    m_stitcherAdapter->setProgressListener(nullptr);
    // Only after the adapter has dropped its plain pointer, which would otherwise point to a
    // destroyed listener.
    m_progressListener.reset();
}
