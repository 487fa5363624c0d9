/*
 * Runs scrolling captures on a worker queue and joins their frames into one picture, by either of
 * two routes. The factory picks the route from the window's owner and from what its scroll area
 * allows. The accessible route collects frames and position hints per column and stitches them
 * afterwards, while the wheel route feeds each frame to a stitching plug-in as it arrives. Both
 * share startWithCompletionBlock(), which calls the virtual capture method and reports on the main
 * queue, and both share the atomic cancel and stop flags, which may be set while the worker runs.
 */
#include "VistrelCapHelper/ScrollingCaptureCreators.h"
#include "VistrelCapHelper/ScrollingStitchPlugIn.h"

#include "Libraries/KRVRegionSelection/AccessibilityQueries.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include <algorithm>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// The stitch asks the capture whether to go on.
class CreatorProgress : public ScrollingProgressDelegate {
public:
    explicit CreatorProgress(const GenericScrollingCaptureCreator* creator) : m_creator(creator) {}
    bool continueScrolling() const override { return m_creator->continueScrolling(); }
    // Differs from continueScrolling() on purpose: a stop ends the scrolling but lets the frames
    // already taken be stitched, while a cancel ends both.
    std::optional<bool> continueStitching() const override {
        return m_creator->continueStitching();
    }
    void setCurrentProgress(int percent) override { m_progress = percent; }

private:
    // Not owned. The creator has to outlive the stitch, which holds during a started capture
    // because the worker's block keeps a shared pointer to it.
    const GenericScrollingCaptureCreator* m_creator;
    std::atomic<int> m_progress{0};
};

} // namespace

namespace ScrollingCaptureErrors {

Platform::Error scrollingErrorWithTitle(const QString& title, const QString& description,
                                        qint64 code) {
    return Platform::Error{QString::fromLatin1(kDomain), code, title, description, {}};
}

Platform::Error cannotScroll() {
    return scrollingErrorWithTitle(localized("Scrolling Capture Failed"),
                                   localized("Unable to capture full scrollable area."), 1);
}

// The wheel route also uses code 2 when its plug-in is missing, so the code alone does not tell
// the two failures apart.
Platform::Error stitchingFailed() {
    return scrollingErrorWithTitle(
        localized("Scrolling Capture failed"),
        localized(
            "Unable to capture scrolling area. The page was too long for Vistrel to capture."),
        2);
}

// An error without a message still gets a heading, so errors made outside this namespace can be
// passed in.
QString alertTitleFor(const Platform::Error& error) {
    return error.message.isEmpty() ? localized("Scrolling Capture Failed") : error.message;
}

QString alertTextFor(const Platform::Error& error) {
    const QString description =
        error.recoverySuggestion.isEmpty()
            ? localized("Vistrel was unable to capture the scrolling area for this window.")
            : error.recoverySuggestion;
    // The added sentence starts with a space because it is joined directly to the description; a
    // translation has to keep that space.
    return description +
           localized(" Try capturing the area using the Panoramic Scrolling Capture preset.");
}

} // namespace ScrollingCaptureErrors

// Leaves m_capturer null, for subclasses that bring their own frame source. That is why the
// methods using the capturer test it first, and why canScroll() is false here.
GenericScrollingCaptureCreator::GenericScrollingCaptureCreator(
    ScrollingCaptureDescription description)
    : BaseScrollingCaptureCreator(std::move(description)) {}

// The base gets a copy and the capturer the moved original. Bases are initialised before members,
// so the copy is made before the description is emptied.
GenericScrollingCaptureCreator::GenericScrollingCaptureCreator(
    ScrollingCaptureDescription description, GenericScrollingCapturer::Environment environment)
    : BaseScrollingCaptureCreator(description),
      m_capturer(std::make_unique<GenericScrollingCapturer>(std::move(description),
                                                            std::move(environment))) {
    // The capturer measures each frame's place on the pixels: its hints need no second look.
    m_stitcher->setTrustsHints(true);
}

void GenericScrollingCaptureCreator::cancelCapture() {
    // Set before the capturer is told, so that when its scrolling returns early the worker already
    // sees a cancel and not a failure.
    m_cancelled = true;
    if (m_stitcher)
        m_stitcher->scrollingCaptureCancelled = true;
    cancelCapturer();
}

void GenericScrollingCaptureCreator::stopCapture() {
    // Leaves m_cancelled alone, so the worker goes on to stitch what it has.
    m_stopped = true;
    stopCapturer();
}

void GenericScrollingCaptureCreator::cancelCapturer() {
    if (m_capturer)
        m_capturer->cancel();
}

void GenericScrollingCaptureCreator::stopCapturer() {
    if (m_capturer)
        m_capturer->stop();
}

// Gathers frames and hints in parallel lists, one inner list per column, and passes them to
// stitchImages(). The capturer receives the error pointer itself, so a failed scroll returns a
// null bitmap without a second error being set here.
Platform::Bitmap
GenericScrollingCaptureCreator::doScrollingCaptureWithError(Platform::Error* error) {
    GenericScrollingStitcher::Frames frames;
    GenericScrollingStitcher::Placements hints;
    if (m_capturer) {
        const bool scrolled = m_capturer->createImagesWithHints(
            [&](int column, const QImage& image, const Placement& hint) {
                if (column < 0)
                    return;
                // Both lists grow together and may skip ahead: a first frame for column 2 when
                // only column 0 exists also creates an empty column 1, so the index below is
                // valid.
                while (int(frames.size()) <= column) {
                    frames.emplace_back();
                    hints.emplace_back();
                }
                frames[column].push_back(image);
                hints[column].push_back(hint);
                ++m_framesTaken;
            },
            error);
        if (m_cancelled || !scrolled)
            return {};
    }
    return stitchImages(std::move(frames), std::move(hints), error);
}

// Takes both lists by value because it reverses and shifts them in place before stitching.
Platform::Bitmap
GenericScrollingCaptureCreator::stitchImages(GenericScrollingStitcher::Frames frames,
                                             GenericScrollingStitcher::Placements hints,
                                             Platform::Error* error) {
    if (processingStartedBlock)
        Platform::DispatchQueue::main()->async(processingStartedBlock);
    // Columns after the first alternate upwards; the stitcher takes each column from its top.
    for (std::size_t c = 1; c < frames.size(); c += 2) {
        // Column 1 taken as bottom, middle, top becomes top, middle, bottom. Its hints are
        // reversed as well, since a hint belongs to the frame at the same index.
        std::reverse(frames[c].begin(), frames[c].end());
        if (c < hints.size())
            std::reverse(hints[c].begin(), hints[c].end());
    }
    // The stitcher puts each column's last frame at the bottom: the hints count from there.
    for (auto& column : hints) {
        // Without a measured place for the last frame there is nothing to count from, so the
        // column's hints stay as they are.
        if (column.empty() || column.back().destinationRect.isEmpty())
            continue;
        // Copied before the loop because the loop also shifts the last hint. Places at y 0, 400
        // and 900 become -900, -500 and 0.
        const double bottom = column.back().destinationRect.y();
        for (Placement& hint : column)
            if (!hint.destinationRect.isEmpty())
                hint.destinationRect.translate(0, -bottom);
    }
    QImage image;
    if (m_stitcher) {
        const auto placements = m_stitcher->stitchImages(frames, hints);
        // Each column needs its placements; a missing result or a different column count leaves
        // the image null, which is reported as a failed stitch below.
        if (placements && placements->size() == frames.size())
            image = m_stitcher->drawImages(frames, *placements);
    }
    // A cancel may arrive while the picture is being drawn, so the finished image is still dropped
    // here.
    if (!image.isNull())
        return m_cancelled ? Platform::Bitmap() : Platform::Bitmap(image, image.size());
    // A cancel is not a failure and leaves the error untouched.
    if (!m_cancelled)
        Platform::fail(error, ScrollingCaptureErrors::stitchingFailed());
    return {};
}

void GenericScrollingCaptureCreator::startWithCompletionBlock(Completion completion,
                                                              Failure failure) {
    // The creator must be owned by a shared pointer, or shared_from_this() throws. The captured
    // pointer keeps it alive until the last block on the main queue has run.
    auto self = std::static_pointer_cast<GenericScrollingCaptureCreator>(shared_from_this());
    Platform::DispatchQueue::global()->async([self, completion, failure] {
        Platform::Error error;
        // A virtual call, so a wheel creator runs its own capture here.
        const Platform::Bitmap image = self->doScrollingCaptureWithError(&error);
        // The picture is tested before the cancel flag, so a cancel that comes after the capture
        // method has returned a picture still ends in the completion. One run calls one of the
        // three blocks.
        if (!image.isNull()) {
            // Written before the dispatch that hands the picture over, read after it.
            if (self->webAddressLookup)
                self->m_webURL = self->webAddressLookup();
            Platform::DispatchQueue::main()->async(
                [self, completion, image, error] { completion(image, error); });
        } else if (self->m_cancelled && self->captureCancelledBlock) {
            Platform::DispatchQueue::main()->async([self] { self->captureCancelledBlock(); });
        } else {
            Platform::DispatchQueue::main()->async([self, failure, error] { failure(error); });
        }
    });
}

// Uses the base constructor without a capturer and gives the wheel its own description, so
// cancelling and stopping go through the overrides to m_wheel.
WheelScrollingCaptureCreator::WheelScrollingCaptureCreator(
    ScrollingCaptureDescription description, WheelScrollingCapturer::Environment environment)
    : GenericScrollingCaptureCreator(description),
      m_wheel(std::move(description), std::move(environment)) {}

// Every wheel step moves the content by about the same distance: consistent translations.
Platform::Bitmap WheelScrollingCaptureCreator::doScrollingCaptureWithError(Platform::Error* error) {
    const auto stitch =
        ScrollingStitchPlugIn::makeStitch(true, 4, ScrollingStitch::FrameStore::Spill);
    // Checked before any scrolling, so a missing plug-in leaves the window's content where it was.
    if (!stitch) {
        // The plug-in's log line says why it did not load.
        Platform::fail(error, ScrollingCaptureErrors::scrollingErrorWithTitle(
                                  localized("Scrolling Capture failed"),
                                  localized("Unable to capture scrolling area: the stitching "
                                            "plug-in is missing."),
                                  2));
        return {};
    }
    // The local pointer keeps the delegate alive until this method returns, past the final stitch.
    const auto progress = std::make_shared<CreatorProgress>(this);
    stitch->setProgressDelegate(progress);
    // Frames go to the stitch as they are taken, so no list of them builds up here.
    const bool scrolled = m_wheel.createImages(
        [&](const QImage& frame) {
            ++m_framesTaken;
            stitch->addImageToAdapter(Platform::Image(Platform::Bitmap(frame, frame.size())));
        },
        error);
    if (m_cancelled || !scrolled)
        return {};
    if (processingStartedBlock)
        Platform::DispatchQueue::main()->async(processingStartedBlock);
    Platform::Bitmap result = stitch->stitchAndReturnFinalImage();
    // Tested before the null check, because a stitch broken off by a cancel may have no picture
    // and must not be reported as failed.
    if (m_cancelled)
        return {};
    if (result.isNull())
        Platform::fail(error, ScrollingCaptureErrors::stitchingFailed());
    return result;
}

namespace ScrollingCaptureFactory {

QString webAddressOfArea(Platform::Accessibility::AccessibilityService& service,
                         const Platform::Accessibility::Element& area) {
    const AccessibilityQueries ax(service);
    return ax.urlForWebAreaElement(
        ax.getChildNamed(Platform::Accessibility::Role::DocumentWeb, area));
}

bool isBrowser(const QString& owner) {
    // The window classes the browsers set; a browser takes no script here, so the wheel
    // scrolls it whatever its tree offers.
    static const char* const kBrowsers[] = {
        "Google-chrome", "Google-chrome-beta", "Google-chrome-unstable",
        "Chromium",      "Chromium-browser",   "Firefox",
        "Firefox-esr",   "Navigator"};
    // The whole name has to match, apart from case: "firefox" is found, "Firefox Nightly" is not.
    for (const char* name : kBrowsers)
        if (owner.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// These names are also in isBrowser()'s list, so a Firefox window counts as a browser too; a name
// added here belongs there as well.
bool isFirefox(const QString& owner) {
    for (const char* name : {"Firefox", "Firefox-esr", "Navigator"})
        if (owner.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ownerOf(const ScrollingCaptureDescription& description) {
    // The overlay's name is used only when the window list gave none. With neither, the owner is
    // empty, which matches no browser.
    return description.window.ownerName.isEmpty() && description.windowToCapture
               ? description.windowToCapture->appName()
               : description.window.ownerName;
}

std::shared_ptr<BaseScrollingCaptureCreator>
creatorForDescription(const ScrollingCaptureDescription& description,
                      GenericScrollingCapturer::Environment accessible,
                      WheelScrollingCapturer::Environment wheel) {
    const QString owner = ownerOf(description);
    // Comes first, so a browser goes to the wheel even when its scroll area could be driven
    // through accessibility.
    if (isBrowser(owner)) {
        Platform::log(QStringLiteral("Scrolling capture of a browser by the wheel"));
        return std::make_shared<WheelScrollingCaptureCreator>(description, std::move(wheel));
    }
    // The accessible route needs a scroll area that is not just the whole window, and an
    // accessibility service to drive it.
    if (description.targetScrollArea &&
        !std::dynamic_pointer_cast<WindowScrollTarget>(description.targetScrollArea) &&
        accessible.accessibility) {
        auto generic =
            std::make_shared<GenericScrollingCaptureCreator>(description, std::move(accessible));
        // Asked of a built creator, since the answer comes from its capturer. On a no, that
        // creator is dropped and the wheel's environment, not yet moved from, serves the fallback
        // below.
        if (generic->canScroll()) {
            Platform::log(QStringLiteral("Scrolling capture through the accessibility interface"));
            return generic;
        }
    }
    Platform::log(QStringLiteral("Scrolling capture by the wheel"));
    return std::make_shared<WheelScrollingCaptureCreator>(description, std::move(wheel));
}

} // namespace ScrollingCaptureFactory
