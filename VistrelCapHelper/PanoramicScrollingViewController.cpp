/*
 * Turns a scrolled area into one tall or wide picture by grabbing the same rectangle again and
 * again and stitching the grabs. Beside the selection the HUD offers Start, which completes the
 * selection through the delegate; beginScrollingCapture then makes a stitcher and a repeating
 * timer whose ticks feed it. Stop moves the stitcher to the global queue, and its result returns
 * on the main queue to stitchFinished, which hands over the capture or cancels. The worker and the
 * HUD share only the atomics in Progress. Instances must come from create, since deferred work
 * finds the HUD through weak references.
 */
#include "VistrelCapHelper/PanoramicScrollingViewController.h"

#include "Common/VistrelCommon/Diagnostics/MilestoneStopwatch.h"
#include "Common/VistrelCommon/Windows/VistrelSimpleBorderlessWindow.h"
#include "Libraries/KRVRegionSelection/SelectionProtocols.h"
#include "Platform/Archive/BraceStrings.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/Limits.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"
#include "Platform/Desktop/ScreenAdditions.h"
#include "VistrelCapHelper/ScrollingProgressWindows.h"
#include "VistrelCapHelper/ScrollingStitchPlugIn.h"
#include "VistrelCapHelper/VideoFrameWindow.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

const QString kTable = QStringLiteral("VistrelHelper");

QString localized(const char* text) {
    return Platform::tr(kTable, QString::fromUtf8(text));
}

// A Wayland client cannot place its windows: the compositor shows a window over a full-screen
// one only as that window's child, and places the HUD and its preview itself.
bool onWayland() {
    // A prefix test, so that variants such as "wayland-egl" count as well.
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void makeChildOf(QWidget& widget, QWindow* parent) {
    // Forces the native window into being; a widget that was never shown has no windowHandle()
    // before this.
    widget.winId();
    if (parent && widget.windowHandle() && parent != widget.windowHandle())
        widget.windowHandle()->setTransientParent(parent);
}

// Sharing only an edge is no overlap: spans 0 to 100 and 100 to 200 meet with width 0 and give
// false.
bool overlaps(const QRectF& a, const QRectF& b) {
    const QRectF i = a.intersected(b);
    return i.width() > 0 && i.height() > 0;
}

} // namespace

// What the stitch asks and tells while it runs on the global queue. It outlives the HUD when
// the stitch does; its main-queue work finds the HUD through a weak reference.
class PanoramicScrollingViewController::Progress : public ScrollingProgressDelegate {
public:
    explicit Progress(std::weak_ptr<PanoramicScrollingViewController> owner)
        : m_owner(std::move(owner)) {}

    // The stitch polls these two from its own thread, hence atomics and no access to the HUD.
    bool continueScrolling() const override { return scrolling.load(); }
    std::optional<bool> continueStitching() const override { return stitching.load(); }
    // Called on the stitch's thread. The number is stored at once, while the widgets are touched
    // only in the block queued to the main thread, which copies the weak pointer and so needs
    // neither this object nor the HUD alive.
    void setCurrentProgress(int percent) override {
        current = percent;
        Platform::DispatchQueue::main()->async([owner = m_owner, percent] {
            const auto self = owner.lock();
            // A report can arrive after stitchFinished has closed the progress window; it is then
            // dropped.
            if (!self || !self->m_progressWindow)
                return;
            if (self->m_progressWindow->wasCancelled()) {
                // The stitch gives up at its next question and returns no picture.
                self->setContinueScrolling(false);
                self->setContinueStitching(false);
                self->m_progressWindow->closeProgressWindow();
                // With the window gone, reports still in the queue stop at the test above.
                self->m_progressWindow.reset();
                return;
            }
            self->m_progressWindow->percentageCompleted(double(percent));
        });
    }

    std::atomic<bool> scrolling{true};
    std::atomic<bool> stitching{true};
    std::atomic<int> current{0};

private:
    std::weak_ptr<PanoramicScrollingViewController> m_owner;
};

std::shared_ptr<PanoramicScrollingViewController>
PanoramicScrollingViewController::create(Environment environment) {
    std::shared_ptr<PanoramicScrollingViewController> made(
        new PanoramicScrollingViewController(std::move(environment)));
    // The weak pointer and weak_from_this() work only once a shared_ptr owns the object, so these
    // two steps cannot move into the constructor.
    made->m_progress = std::make_shared<Progress>(made);
    made->wireButtons();
    return made;
}

PanoramicScrollingViewController::PanoramicScrollingViewController(Environment environment)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                           Qt::WindowStaysOnTopHint),
      m_environment(std::move(environment)), m_captureInfo(VistrelImageCapture::create()) {
    // Read once and kept: placement, preview and scale are all worked out against the same list.
    m_screens = m_environment.screens.isEmpty() ? Platform::Screens::all() : m_environment.screens;
    setObjectName(QStringLiteral("PanoramicScrollingViewController"));
    setWindowTitle(localized("Panoramic Capture"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // windowFrame and setWindowFrame count on this size and take only an origin from outside.
    setFixedSize(kHUDSize);
    // White 0.1, opaque.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 8, 8, 8);
    layout->setSpacing(10);
    m_startStopButton = new QPushButton(localized("Start"), this);
    m_startStopButton->setObjectName(QStringLiteral("startStopButton"));
    m_startStopButton->setFixedSize(80, 32);
    m_startStopButton->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_startStopButton);
    m_informativeLabel =
        new QLabel(localized("Press Start, then scroll the content in the selected area"), this);
    m_informativeLabel->setWordWrap(true);
    layout->addWidget(m_informativeLabel, 1);
    m_cancelButton = new QPushButton(QStringLiteral("×"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelPanoramic"));
    m_cancelButton->setToolTip(localized("Cancel"));
    m_cancelButton->setFixedSize(24, 24);
    m_cancelButton->setFocusPolicy(Qt::NoFocus);
    m_cancelButton->setFlat(true);
    layout->addWidget(m_cancelButton, 0, Qt::AlignTop);
    // Blue while the button means Start; beginScrollingCapture turns it red for Stop.
    styleButton(QColor(10, 85, 163), QColor(8, 64, 124));
    hide();
}

void PanoramicScrollingViewController::wireButtons() {
    // The HUD may go within the press's own handling (a cancel ends the capture): the action
    // runs at the next turn, with the HUD held through it.
    const auto later = [this](void (PanoramicScrollingViewController::*action)()) {
        // The weak reference is taken when the buttons are wired, and locked only when the queued
        // block runs.
        return [weak = weak_from_this(), action] {
            Platform::DispatchQueue::main()->async([weak, action] {
                if (const auto self = weak.lock())
                    ((*self).*action)();
            });
        };
    };
    connect(m_cancelButton, &QPushButton::clicked, this,
            later(&PanoramicScrollingViewController::cancelScrollingCapture));
    connect(m_startStopButton, &QPushButton::clicked, this, [this, later] {
        // One button has two meanings, chosen at the press: Stop while frames are taken, otherwise
        // Start.
        if (m_capturing)
            later (&PanoramicScrollingViewController::endScrollingCapture)();
        else if (m_delegate) {
            // The first press completes the selection; the capture controller then begins.
            Platform::DispatchQueue::main()->async([weak = weak_from_this()] {
                // Asked again, because things may have changed since the press. After two quick
                // presses the second block finds the capture running, if the first began it, and
                // does nothing.
                if (const auto self = weak.lock(); self && self->m_delegate && !self->m_capturing)
                    self->m_delegate->select();
            });
        }
    });
}

PanoramicScrollingViewController::~PanoramicScrollingViewController() {
    // The timer's callback holds a bare this and must not fire after this point.
    m_imageOutputTimer.cancel();
    if (m_videoFrameWindow)
        m_videoFrameWindow->closeWindows();
}

const QList<Platform::ScreenInfo>& PanoramicScrollingViewController::screens() const {
    return m_screens;
}

Platform::Clock& PanoramicScrollingViewController::clock() const {
    return m_environment.clock ? *m_environment.clock : Platform::Clock::system();
}

void PanoramicScrollingViewController::styleButton(const QColor& background,
                                                   const QColor& pressed) {
    // QColor::name() gives the form the style sheet reads: (10, 85, 163) becomes #0a55a3.
    m_startStopButton->setStyleSheet(
        QStringLiteral(
            "QPushButton { color: white; background-color: %1; border: none; border-radius: 4px; }"
            "QPushButton:pressed { background-color: %2; }")
            .arg(background.name(), pressed.name()));
}

// --- the post-selection panel --------------------------------------------------------------------

void PanoramicScrollingViewController::setDelegate(PostSelectionDelegate* delegate) {
    // Held as a bare pointer and tested before each use, so null is allowed; a delegate that goes
    // first must be replaced with null. The HUD is hidden until orderFront.
    m_delegate = delegate;
    orderOut();
}

QRectF PanoramicScrollingViewController::windowFrame() const {
    if (m_frame)
        return *m_frame;
    // Before it is placed the HUD's own size, which the selection places it by.
    return QRectF(QPointF(), QSizeF(kHUDSize));
}

void PanoramicScrollingViewController::setWindowFrame(const QRectF& frame, bool, bool) {
    // Only the origin of the asked frame counts.
    QRectF place(frame.topLeft(), QSizeF(kHUDSize));
    if (m_delegate || m_selectionRect) {
        // When no place clears the selection, the asked one stays, and refreshWindowVisibility
        // below makes the HUD hide for each grab instead.
        if (const auto outside = placeOutside(place, selectionRect(), screens()))
            place = *outside;
    }
    // Kept in y-up points as the selection is; only the call to Qt is converted.
    m_frame = place;
    setGeometry(Platform::Screens::toQt(place).toRect());
    refreshWindowVisibility();
}

void PanoramicScrollingViewController::orderFront() {
    show();
    raise();
    // The preview belongs to a running capture, so before Start only the HUD comes forward.
    if (m_videoPreviewWindow && m_capturing) {
        m_videoPreviewWindow->show();
        m_videoPreviewWindow->raise();
    }
}

void PanoramicScrollingViewController::orderOut() {
    hide();
    if (m_videoPreviewWindow)
        m_videoPreviewWindow->hide();
}

void PanoramicScrollingViewController::raiseAboveOverlay() {
    // Over the selection, a child of the overlay's full-screen window (just shown, it may not
    // have the focus yet); the compositor takes a window's parent as it maps it.
    if (onWayland()) {
        QWindow* overlay = nullptr;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (!overlay && window->isVisible() &&
                window->windowStates().testFlag(Qt::WindowFullScreen) && window != windowHandle())
                overlay = window;
        // A HUD that is already this overlay's child is left mapped, so repeated calls do not hide
        // and show it again.
        if (overlay && (!windowHandle() || windowHandle()->transientParent() != overlay)) {
            const bool shown = isVisible();
            hide();
            makeChildOf(*this, overlay);
            if (shown)
                show();
        }
    }
    raise();
}

bool PanoramicScrollingViewController::keyDown(int keyCode) {
    // Escape over the overlay is the selection's own cancel; while frames are taken the
    // overlay has gone and the HUD's cancel control is the way out.
    (void)keyCode;
    return false;
}

QWidget* PanoramicScrollingViewController::previewWindow() const {
    return m_videoPreviewWindow.get();
}

// --- places --------------------------------------------------------------------------------------

double PanoramicScrollingViewController::scaleForRect(const QRectF& rect,
                                                      const QList<Platform::ScreenInfo>& screens) {
    // Gives 0 for a rectangle on no screen, the common scale when the touched screens agree, and 1
    // when they differ: screens at 2 and 2 give 2, screens at 1 and 2 give 1. stitchFinished
    // handles the 0.
    double scale = 0;
    bool first = true;
    for (const Platform::ScreenInfo& screen : screens) {
        if (!overlaps(screen.frame, rect))
            continue;
        if (first) {
            scale = screen.backingScale;
            first = false;
        } else if (screen.backingScale != scale) {
            return 1;
        }
    }
    return scale;
}

QRectF
PanoramicScrollingViewController::previewFrameForHUD(const QRectF& hud,
                                                     const QList<Platform::ScreenInfo>& screens) {
    // In y-up points this lines up the preview's top edge with the HUD's.
    QRectF preview(hud.x() + hud.width() + kPreviewGap, hud.y() + hud.height() - kPreviewSide,
                   kPreviewSide, kPreviewSide);
    const std::optional<Platform::ScreenInfo> screen =
        ScreenAdditions::screenWithMostOf(hud, screens);
    // Past the screen's right edge the preview changes to the HUD's left. Its side thus depends on
    // where the HUD is, so placeOutside works it out anew for each candidate.
    if (screen && preview.right() > screen->frame.right())
        preview.moveLeft(hud.x() - kPreviewSide - kPreviewGap);
    return preview;
}

std::optional<QRectF>
PanoramicScrollingViewController::placeOutside(const QRectF& proposed, const QRectF& selection,
                                               const QList<Platform::ScreenInfo>& screens) {
    // A place fits when one screen holds the whole HUD and neither the HUD nor the preview that
    // would go with it touches the selection. Both would otherwise appear in the grabs.
    const auto fits = [&](const QRectF& hud) {
        const std::optional<Platform::ScreenInfo> screen =
            ScreenAdditions::screenWithMostOf(hud, screens);
        if (!screen || !screen->frame.contains(hud))
            return false;
        return !overlaps(hud, selection) && !overlaps(previewFrameForHUD(hud, screens), selection);
    };
    if (fits(proposed))
        return proposed;
    const qreal w = proposed.width(), h = proposed.height();
    // Clear of the frame drawn around the rectangle as well.
    const qreal gap = VideoFrameWindow::kBand;
    const qreal centreX = selection.center().x() - w / 2;
    // Tried in order, the first that fits wins. In y-up points y() is the lower edge and bottom()
    // the upper one: for a selection at (500, 400) of 600 × 300 and a HUD of 400 × 50, the first
    // origin is x 600 and y 350 less the gap.
    const QList<QPointF> origins{
        {centreX, selection.y() - gap - h},                // below
        {centreX, selection.bottom() + gap},               // above
        {selection.right() + gap, selection.bottom() - h}, // right, tops aligned
        {selection.x() - gap - w, selection.bottom() - h}, // left
        {selection.x(), selection.y() - gap - h},          // below, at the left edge
        {selection.right() - w, selection.bottom() + gap}, // above, at the right edge
    };
    for (const QPointF& origin : origins) {
        QRectF hud(origin, QSizeF(w, h));
        if (fits(hud))
            return hud;
        // Pushed back onto the screen it mostly lies on.
        if (const std::optional<Platform::ScreenInfo> screen =
                ScreenAdditions::screenWithMostOf(hud, screens)) {
            const QRectF& f = screen->frame;
            // On a screen from 0 to 1920 a 400-wide HUD at x 1700 moves to 1520. The clamp
            // presumes a screen no smaller than the HUD.
            hud.moveLeft(std::clamp(hud.x(), f.x(), f.right() - w));
            hud.moveTop(std::clamp(hud.y(), f.y(), f.bottom() - h));
            // Asked again, since the push may have moved the HUD or its preview onto the
            // selection.
            if (fits(hud))
                return hud;
        }
    }
    return std::nullopt;
}

// A rectangle set on the HUD itself wins over the delegate's current one; with neither the result
// is empty.
QRectF PanoramicScrollingViewController::selectionRect() const {
    if (m_selectionRect)
        return *m_selectionRect;
    return m_delegate ? m_delegate->currentSelectionRect() : QRectF();
}

void PanoramicScrollingViewController::refreshWindowVisibility() {
    if (!m_delegate && !m_selectionRect)
        return;
    const QRectF selection = selectionRect();
    const QRectF hud = windowFrame();
    // Decides whether takeImageCapture hides both windows around each grab. It is worked out at
    // each placement and again at the start, because the selection may have changed in between.
    m_hidesForGrabs =
        overlaps(hud, selection) || overlaps(previewFrameForHUD(hud, screens()), selection);
    if (m_hidesForGrabs)
        Platform::log(QStringLiteral(
            "Panoramic capture: no room beside the rectangle; the HUD leaves each grab"));
}

void PanoramicScrollingViewController::showPreviewWindow() {
    const QRectF preview = previewFrameForHUD(windowFrame(), screens());
    // Built once and reused; each later call only moves and shows it.
    if (!m_videoPreviewWindow) {
        m_videoPreviewWindow = std::make_unique<VistrelSimpleBorderlessWindow>(
            Platform::Screens::toQt(preview).toRect());
        m_videoPreviewWindow->setObjectName(QStringLiteral("panoramicPreview"));
        m_videoPreviewWindow->setWindowTitle(localized("Panoramic Preview"));
        // Beside a HUD that the window manager does not place, above the desktop like it.
        m_videoPreviewWindow->setWindowFlags(
            Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
            Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
        m_videoPreviewWindow->setAttribute(Qt::WA_TranslucentBackground, false);
        m_videoPreviewWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        m_videoPreviewWindow->setAutoFillBackground(true);
        QPalette black = m_videoPreviewWindow->palette();
        black.setColor(QPalette::Window, Qt::black);
        m_videoPreviewWindow->setPalette(black);
        m_previewView = new QLabel(m_videoPreviewWindow.get());
        m_previewView->setObjectName(QStringLiteral("previewView"));
        m_previewView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        m_previewView->setGeometry(0, 0, int(kPreviewSide), int(kPreviewSide));
    }
    m_videoPreviewWindow->setGeometry(Platform::Screens::toQt(preview).toRect());
    // The parent has to be set before the window is mapped, so a preview already on screen is left
    // alone.
    if (onWayland() && !m_videoPreviewWindow->isVisible())
        makeChildOf(*m_videoPreviewWindow, windowHandle());
    m_videoPreviewWindow->show();
    m_videoPreviewWindow->raise();
    // The preview was just raised, so the HUD is lifted above it again.
    raise();
}

// --- the capture ---------------------------------------------------------------------------------

void PanoramicScrollingViewController::beginScrollingCapture() {
    // Done before the test for a running capture, so a second call refreshes flag, colours and
    // texts without making another stitcher or timer.
    refreshWindowVisibility();
    m_startStopButton->setText(localized("Stop"));
    styleButton(QColor(147, 30, 29), QColor(124, 25, 24));
    m_informativeLabel->setText(localized("Scroll the content in the selected area"));
    if (m_capturing)
        return;
    m_scrollingCapture = ScrollingStitchPlugIn::makeStitch(false, 4, m_environment.frameStore);
    if (!m_scrollingCapture) {
        // The plug-in's own line says why; without a stitch no frame has a place to go.
        Platform::log(QStringLiteral("Panoramic capture: the stitching plug-in is missing"));
        // Goes through the full cancel, so the delegate ends the selection and does not wait for a
        // capture.
        cancel();
        return;
    }
    // Shared ownership lets these answers outlive the HUD while a stitch still asks for them.
    m_scrollingCapture->setProgressDelegate(m_progress);
    m_scrollingCapture->setPreviewImageSize(QSizeF(kPreviewSide, kPreviewSide));
    if (m_delegate)
        m_delegate->beginPostSelection();
    // Frames per second turned into whole milliseconds: a rate of 30 gives 33, a rate of 4 gives
    // 250.
    const auto interval = std::chrono::milliseconds(qRound64(1000.0 / m_fps));
    // The last argument makes the timer repeat. Its callback holds a bare this, so
    // stopFramesAndHide and the destructor both cancel it.
    m_imageOutputTimer = clock().schedule(
        interval, [this] { takeImageCapture(); }, true);
    // Read after the delegate was told that the selection is over, and used for both the drawn
    // frame and the scale.
    const QRectF selection = selectionRect();
    // Its eight pieces would lie wherever the compositor puts them, not around the rectangle.
    if (!onWayland()) {
        m_videoFrameWindow = std::make_unique<VideoFrameWindow>(selection);
        m_videoFrameWindow->showWindows();
    } else if (windowHandle() && windowHandle()->transientParent()) {
        // The overlay goes now, and its children with it: the HUD stays as a window of its
        // own, of one size, which the compositor floats.
        setFixedSize(size());
        // Hidden before the parent is cleared, since the compositor reads the parent as it maps
        // the window; the show below maps it afresh.
        hide();
        windowHandle()->setTransientParent(nullptr);
    }
    show();
    raise();
    showPreviewWindow();
    // Until this is set takeImageCapture ignores its ticks. From here on the button means Stop.
    m_capturing = true;
    // Fixed at the start; stitchFinished uses it to turn the picture's pixels into points.
    m_scale = scaleForRect(selection, screens());
    Platform::log(QStringLiteral("Panoramic capture started over %@ at scale %@"),
                  Platform::BraceStrings::fromRect(selection), QString::number(m_scale));
}

void PanoramicScrollingViewController::takeImageCapture() {
    // A tick without a running capture, a stitcher, a delegate or a way to grab does nothing.
    if (!m_capturing || !m_scrollingCapture || !m_delegate || !m_environment.imageFromScreensRect)
        return;
    const QRectF selection = selectionRect();
    // Remembered, so that a preview which was not on screen is not brought up by the restore
    // below.
    const bool previewShown = m_videoPreviewWindow && m_videoPreviewWindow->isVisible();
    if (m_hidesForGrabs) {
        // Unmapped before the grab on the same connection: the server takes the picture
        // without them.
        hide();
        if (m_videoPreviewWindow)
            m_videoPreviewWindow->hide();
    }
    const Platform::Bitmap grabbed = m_environment.imageFromScreensRect(selection);
    // Restored before the result is tested, so a failed grab does not leave the HUD hidden.
    if (m_hidesForGrabs) {
        show();
        if (previewShown)
            m_videoPreviewWindow->show();
    }
    // A failed grab costs one frame; the next tick tries again.
    if (grabbed.isNull())
        return;
    QImage pixels = grabbed.image();
    // With ratio 1 the image's size in points equals its size in pixels: a 600 × 300 point area on
    // a screen at scale 2 goes in as 1200 × 600.
    pixels.setDevicePixelRatio(1);
    m_scrollingCapture->addImageToAdapter(Platform::Image(Platform::Bitmap(pixels)));
    const Platform::Bitmap preview = m_scrollingCapture->currentImagePreview();
    if (!preview.isNull() && m_previewView) {
        const QImage small = preview.image();
        // Scaled down only, never up.
        const QImage shown =
            small.width() > m_previewView->width() || small.height() > m_previewView->height()
                ? small.scaled(m_previewView->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : small;
        m_previewView->setPixmap(QPixmap::fromImage(shown));
    }
    const QSize estimate = m_scrollingCapture->estimatedResultSize();
    // An empty estimate means there is no size to judge yet, and the capture goes on.
    if (!estimate.isEmpty() &&
        !Platform::Limits::imageSizeAllowed(estimate.width(), estimate.height())) {
        Platform::log(
            QStringLiteral("Panoramic capture: the picture reached its largest size; stopping"));
        // This gives the stitcher away and cancels the timer whose callback is running, so nothing
        // after it may use m_scrollingCapture.
        endScrollingCapture();
    }
}

void PanoramicScrollingViewController::stopFramesAndHide() {
    // The timer stops first: a tick after the hiding could show the HUD again when it leaves each
    // grab. All steps also work when no capture was begun.
    m_imageOutputTimer.cancel();
    if (m_videoFrameWindow) {
        m_videoFrameWindow->closeWindows();
        m_videoFrameWindow.reset();
    }
    orderOut();
}

void PanoramicScrollingViewController::endScrollingCapture() {
    // Ending what never began is a cancel, so the delegate still hears about it.
    if (!m_capturing) {
        cancel();
        return;
    }
    stopFramesAndHide();
    // Logged now, because the stitcher and its count leave this object below.
    Platform::log(QStringLiteral("Panoramic capture stopped: stitching %d frames"),
                  m_scrollingCapture ? m_scrollingCapture->frameCount() : 0);
    m_progressWindow = ScrollingProgressWindow::showWindowWithMessage(
        localized("Processing... Please wait."), true);
    // The stitch hears a Cancel at its next question, not only after its next report.
    if (QPushButton* cancel = m_progressWindow->cancelButton())
        connect(cancel, &QPushButton::clicked, this, [progress = m_progress] {
            progress->scrolling = false;
            progress->stitching = false;
        });
    // The work holds the stitcher and the progress answers; what it hands back to the main
    // queue finds this HUD only while it lives.
    std::shared_ptr<ScrollingStitch> stitcher = std::move(m_scrollingCapture);
    const std::shared_ptr<Progress> progress = m_progress;
    const std::weak_ptr<PanoramicScrollingViewController> weak = weak_from_this();
    m_stitching = true;
    // The stitcher is moved in, so the HUD no longer holds it, and the lambda is mutable so that
    // the worker can let it go itself. The progress object is captured just to stay alive for as
    // long as the stitch may ask it.
    Platform::DispatchQueue::global()->async(
        [stitcher = std::move(stitcher), progress, weak]() mutable {
            PerformanceTests::sharedTester().startTimer(
                QLatin1String(PerformanceTests::performance_stitchPanoramicCapture));
            const Platform::Bitmap result = stitcher->stitchAndReturnFinalImage();
            PerformanceTests::sharedTester().stopTimer(
                QLatin1String(PerformanceTests::performance_stitchPanoramicCapture));
            // The frames go here, off the main thread.
            stitcher.reset();
            // The result is captured by value and the HUD weakly: if the HUD has gone, the picture
            // is dropped without a call.
            Platform::DispatchQueue::main()->async([weak, result] {
                if (const auto self = weak.lock())
                    self->stitchFinished(result);
            });
        });
    // From now until stitchFinished the HUD is stitching and no longer capturing.
    m_capturing = false;
}

void PanoramicScrollingViewController::stitchFinished(const Platform::Bitmap& result) {
    m_stitching = false;
    // It may have gone already, when a progress report saw the cancel first.
    if (m_progressWindow) {
        m_progressWindow->closeProgressWindow();
        m_progressWindow.reset();
    }
    if (result.isNull()) {
        Platform::log(QStringLiteral("Panoramic capture: the stitch gave no picture"));
        // Put off to a later turn and held weakly, because the cancel calls the delegate, which
        // may let go of this HUD.
        clock().after(std::chrono::milliseconds(10), [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->cancel();
        });
        return;
    }
    // A selection on no screen has no scale of its own: its pixels are its points.
    double scale = m_scale;
    if (scale <= 0) {
        Platform::log(
            QStringLiteral("Panoramic capture: the rectangle lies on no screen; scale 1"));
        scale = 1;
    }
    // At scale 2 a picture of 1200 × 5000 pixels measures 600 × 2500 points.
    const QSizeF points(result.image().width() / scale, result.image().height() / scale);
    if (!m_captureInfo)
        m_captureInfo = VistrelImageCapture::create();
    m_captureInfo->setCapture(Platform::Bitmap(result.image(), points));
    // Worked back from the stored sizes, so scale and bitmap agree: 1200 pixels over 600 points
    // give 2.
    m_captureInfo->setScale(result.image().width() / points.width());
    Platform::log(QStringLiteral("Panoramic capture stitched: %d × %d pixels"),
                  result.image().width(), result.image().height());
    // Runs last, when the capture already holds both its bitmap and its scale.
    if (m_captureFinished)
        m_captureFinished(m_captureInfo);
}

void PanoramicScrollingViewController::cancelScrollingCapture() {
    cancel();
}

// Can be called in any state: before Start, while frames are taken, or after a stitch that gave
// nothing. A stitch already on the global queue has its own hold on the stitcher and listens only
// to the flags.
void PanoramicScrollingViewController::cancel() {
    stopFramesAndHide();
    // Nothing of an unstitched capture is kept: the frames go with the stitcher now.
    m_scrollingCapture.reset();
    m_capturing = false;
    Platform::log(QStringLiteral("Panoramic capture cancelled"));
    // Kept last, since the delegate may let go of this HUD in answer; nothing of the object is
    // used afterwards.
    if (m_delegate)
        m_delegate->cancelSelection();
}

// This and the accessors below work on the object the stitch reads, so a value set here reaches a
// running stitch at its next question.
bool PanoramicScrollingViewController::continueScrolling() const {
    return m_progress->scrolling.load();
}

void PanoramicScrollingViewController::setContinueScrolling(bool value) {
    m_progress->scrolling = value;
}

bool PanoramicScrollingViewController::continueStitching() const {
    return m_progress->stitching.load();
}

void PanoramicScrollingViewController::setContinueStitching(bool value) {
    m_progress->stitching = value;
}

int PanoramicScrollingViewController::currentProgress() const {
    return m_progress->current.load();
}

// Goes through Progress and not straight to the number, so the progress window is updated on the
// main queue as for a report from the stitch.
void PanoramicScrollingViewController::setCurrentProgress(int percent) {
    m_progress->setCurrentProgress(percent);
}
