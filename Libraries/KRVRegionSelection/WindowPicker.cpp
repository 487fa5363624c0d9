/*
 * Lets the user choose a window by clicking in overlay views that spread the windows out as
 * thumbnails. startSelecting gives the views their records, shows the overlays, takes the keyboard
 * and starts the outward animation. A click, a right click or Escape leads to endSelecting, which
 * animates the views back, and animationComplete reports to the parent when the last view is done.
 * m_closing keeps the ending from starting twice, and m_reported keeps the parent from hearing two
 * outcomes.
 */
#include "Libraries/KRVRegionSelection/WindowPicker.h"

#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Platform/Core/Log.h"

std::unique_ptr<WindowPicker>
WindowPicker::create(SelectionProtocol* parent, const QList<QImage>& screenImages,
                     const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
                     const Environment& environment, Platform::Error* error) {
    // The parent and the host are used later without further tests, so a picker is not made
    // without them. The parent is kept as a plain pointer and must outlive the picker.
    if (!parent || screenImages.isEmpty() || windowInfos.isEmpty() || !environment.host) {
        Platform::fail(error, QStringLiteral("KRVRegionSelection"), -1,
                       QStringLiteral("No window picker without screen images and a window list."));
        return nullptr;
    }
    return std::unique_ptr<WindowPicker>(
        new WindowPicker(parent, screenImages, windowInfos, std::move(options), environment));
}

WindowPicker::WindowPicker(SelectionProtocol* parent, const QList<QImage>& screenImages,
                           const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
                           const Environment& environment)
    : MultiScreenWindowManager(
          std::move(options), environment,
          [clock = environment.clock, screens = environment.screens](const QRectF& frame) {
              // The view factory is given only a frame, so the scale is found by comparing it with
              // the screens' frames. Without an equal frame it stays 1.
              qreal scale = 1;
              for (const auto& screen : screens)
                  if (screen.frame == frame)
                      scale = screen.backingScale;
              return std::make_unique<WindowPickerView>(
                  frame, clock ? *clock : Platform::Clock::system(), scale);
          }),
      m_parent(parent), m_screenImagesArray(screenImages), m_windowInfoArray(windowInfos) {}

WindowPicker::~WindowPicker() {
    // Covers a picker destroyed in mid-selection. After a normal ending tearDown has already run
    // in animationComplete, so it has to bear a second call.
    tearDown();
}

QList<WindowPickerView*> WindowPicker::pickerViews() const {
    QList<WindowPickerView*> views;
    // The cast holds because the factory passed to the base class in the constructor makes nothing
    // but WindowPickerView objects.
    for (const auto& view : m_overlayViews)
        views << static_cast<WindowPickerView*>(view.get());
    return views;
}

void WindowPicker::giveWindowInfosToViews() {
    const QList<WindowPickerView*> views = pickerViews();
    for (int i = 0; i < views.size(); ++i) {
        // Views and frames are matched by index, here and in the loops below, so both lists must
        // keep the same order.
        const QRectF frame = m_viewFrames.at(i);
        // Back to front: the desktop entries end the list, so each view gets its desktop
        // first and then its windows from the back-most to the front-most.
        for (auto it = m_windowInfoArray.crbegin(); it != m_windowInfoArray.crend(); ++it) {
            // A window across two screens goes to both views. With screens meeting at x = 1920,
            // one from 1900 to 2300 overlaps them by 20 and 380 points and is added twice; one
            // starting at 1918 overlaps the left by just 2 and is left out there.
            const QRectF common = (*it)->frame().intersected(frame);
            if (common.width() > 2 && common.height() > 2)
                views.at(i)->addWindowInfo(*it);
        }
    }
}

bool WindowPicker::startSelecting(Platform::Error* error) {
    // Must come before animateOut and calculateNewRects2 below, which work on the records a view
    // has been given.
    giveWindowInfosToViews();
    setWindowsIgnoresMouseEvents(false);
    if (m_windows.empty()) {
        tearDown();
        return Platform::fail(error, QStringLiteral("KRVRegionSelection"), -1,
                              QStringLiteral("No overlay window could be made for any screen."));
    }
    startPollingMouseLocation();
    showWindows();
    // No window manager gives an override-redirect window the keyboard: Escape needs the grab.
    Platform::Error grabError;
    // Comes after showWindows, since X refuses a grab on a window that is not viewable. A host
    // that already holds the input is not asked again. On failure the overlays are taken down,
    // because a picker that cannot hear Escape should not stay on screen.
    if (!m_host.holdsInput() && !m_host.grabInput(m_windows.back().get(), &grabError)) {
        tearDown();
        if (error)
            *error = grabError;
        return false;
    }
    const QList<WindowPickerView*> views = pickerViews();
    for (int i = 0; i < views.size(); ++i) {
        views.at(i)->setParentSelector(this);
        views.at(i)->animateOut();
        // Where each thumbnail goes, in the screen's top-left pixels (numbers only: titles
        // of other programs stay out of the log).
        const QList<QRectF> places = views.at(i)->calculateNewRects2();
        for (int k = 0; k < places.size(); ++k) {
            // The places are relative to their view: 100,50 in a view at 1920,0 is 2020,50
            // globally before the flip. The k-th place belongs to the k-th record of the same
            // view, which the log line relies on.
            const QRect at = RectHelpers::flippedRect(
                                 places.at(k).translated(m_viewFrames.at(i).topLeft()), m_screens)
                                 .toAlignedRect();
            Platform::log(QStringLiteral("Window picker: thumbnail of window %d at %d,%d %dx%d"),
                          views.at(i)->windowInfos().at(k)->windowID(), at.x(), at.y(), at.width(),
                          at.height());
        }
    }
    CursorHider::unhide(m_host);
    return true;
}

void WindowPicker::polledMouseLocationChangedWithPoint(const QPointF& p) {
    m_currentScreenLocation = p;
    setViewCursorLocations();
}

void WindowPicker::setViewCursorLocations() {
    const QList<WindowPickerView*> views = pickerViews();
    // Each view gets the pointer relative to its own origin, even when it lies outside that view:
    // 2000,300 becomes 80,300 for a view at 1920,0 and stays 2000,300 for one at 0,0.
    for (int i = 0; i < views.size(); ++i)
        views.at(i)->setCursorLocation(m_currentScreenLocation - m_viewFrames.at(i).topLeft());
}

void WindowPicker::overlayMouseUp(const SelectorEvent& event) {
    guarded([&] {
        // A click while the views glide back must not change the window already chosen.
        if (m_closing)
            return;
        // The click's own place: the last poll may be up to one interval old.
        m_currentScreenLocation = event.location;
        const QList<WindowPickerView*> views = pickerViews();
        // A view with no window at that point answers -1 and leaves the choice alone. All views
        // are asked, so if several answer with an id the last one counts. If none does, an id of
        // -1 stands and the ending is reported as a cancellation.
        for (int i = 0; i < views.size(); ++i) {
            const qint64 id = views.at(i)->idOfWindowAtPoint(m_currentScreenLocation -
                                                             m_viewFrames.at(i).topLeft());
            if (id != -1)
                m_windowIDToCapture = id;
        }
        endSelecting();
    });
}

void WindowPicker::overlayRightMouseUp(const SelectorEvent&) {
    // No view is asked for a window here, so this ends the selection without choosing one.
    guarded([&] { endSelecting(); });
}

void WindowPicker::overlayKeyDown(const SelectorEvent& event) {
    guarded([&] {
        if (event.keyCode == kEscapeKeyCode)
            endSelecting();
    });
}

void WindowPicker::endSelecting() {
    // A second Escape or click while everything glides back must not report again.
    if (m_closing)
        return;
    // Set before the animations start, so that input arriving from then on finds the picker
    // closing.
    m_closing = true;
    stopPollingMouseLocation();
    for (WindowPickerView* view : pickerViews())
        view->animateIn();
}

// Each view counts once when it is back. With two views the first call brings the count to 1 and
// returns, and the second reaches 2 and reports.
void WindowPicker::animationComplete() {
    ++m_viewsDoneAnimating;
    if (m_viewsDoneAnimating < quint64(m_overlayViews.size()) || m_reported)
        return;
    // Marked before the teardown and the callback, so a failure raised from here on is not
    // reported as a second outcome. tearDown comes first so that the parent acts with the overlays
    // already taken down.
    m_reported = true;
    tearDown();
    if (m_windowIDToCapture == -1) {
        Platform::log(QStringLiteral("Window picker: cancelled"));
        m_parent->selectionCancelled();
    } else {
        Platform::log(QStringLiteral("Window picker: window %d chosen"),
                      qint32(m_windowIDToCapture));
        m_parent->selectWindowId(qint32(m_windowIDToCapture));
    }
}

void WindowPicker::handleInternalFailure(const QString& what) {
    // Shares its flag with animationComplete: a failure after the result stays silent, and a
    // result after a failure is dropped.
    if (m_reported)
        return;
    m_reported = true;
    m_parent->selectorFailed(what);
}
