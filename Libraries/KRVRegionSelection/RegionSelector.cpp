/*
 * Runs an interactive choice of a window, screen, scroll area or drawn rectangle on overlay views
 * that cover the desktop. Pointer polls and mouse or key events update one current selection
 * rectangle in global y-up points, which is then pushed to the views, moved into each view's
 * coordinates. While window selection mode is on, the rectangle follows what lies under the
 * pointer; a drag of more than 2 points turns that off, and the rectangle is drawn, moved or
 * resized against a fixed anchor. A release either opens the post-selection step or goes to a
 * completion strategy, which ends the session and tells the delegate, or collects the rectangle
 * and lets the selection start again. Since y grows upwards, top() of a rectangle is its lower
 * edge and bottom() its upper one.
 */
#include "Libraries/KRVRegionSelection/RegionSelector.h"

#include "Libraries/KRVRegionSelection/RectHelpers.h"
#include "Libraries/KRVRegionSelection/ScreenLookup.h"
#include "Libraries/KRVRegionSelection/VideoHelpers.h"
#include "Platform/Accessibility/AccessibilityProbe.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/KeyCodes.h"

#include <cmath>
#include <limits>

namespace {

const QString kShowMagnifier = QStringLiteral("shouldShowMagnifier");
const QString kShowHelp = QStringLiteral("shouldShowHelp");
const QString kShowVideoHelp = QStringLiteral("shouldShowVideoHelp");
const QString kShowSizeGuide = QStringLiteral("shouldShowSizeGuide");

Platform::UserDefaults& defaults() {
    return Platform::UserDefaults::standardUserDefaults();
}

// Rounds outwards, so the result covers the whole input: x from 10.4 to 15.6 becomes 10 to 16, a
// width of 6.
QRectF integral(const QRectF& r) {
    const qreal x0 = std::floor(r.left()), y0 = std::floor(r.top());
    const qreal x1 = std::ceil(r.right()), y1 = std::ceil(r.bottom());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

// Both sides must be zero: a rectangle of 0 by 50 still counts as a selection. An origin that is
// not finite also makes it null.
bool isNullRect(const QRectF& r) {
    return (r.width() == 0 && r.height() == 0) || !std::isfinite(r.x()) || !std::isfinite(r.y());
}

} // namespace

// ---- completion strategies ----------------------------------------------------------------

void SelectionCompletionStrategy::scrollingAreaSelected(qint32 windowID,
                                                        const AccessibilityElementRef& area,
                                                        qint32 direction) {
    // The exit variant drops the post-selection step first, so the overlay closes even when the
    // options asked for that step. The selector is ended before the delegate hears of the choice,
    // which gives the input grab back first.
    m_selector->endSelectingAndExit();
    m_delegate->selectScrollingWindowId(windowID, area, direction);
}

void SelectionCompletionStrategy::menusSelectedWithPath(const QPainterPath& path) {
    m_selector->endSelecting();
    // A false answer from the delegate means it did not take the menus as such, so the rectangle
    // around the whole path is selected instead.
    if (!m_delegate->selectMenus())
        m_delegate->selectRect(path.boundingRect());
}

void SingleRegionSelectionCompletion::screenSelected(quint64 index) {
    m_selector->endSelecting();
    m_delegate->selectScreen(index);
}

void SingleRegionSelectionCompletion::regionSelectedWithRect(const QRectF& rect) {
    m_selector->endSelecting();
    m_delegate->selectRect(rect);
}

// Hands over the id, not the rectangle, so the delegate can deal with the window itself.
void SingleRegionSelectionCompletion::windowSelected(const WindowInfoRef& window) {
    m_selector->endSelecting();
    m_delegate->selectWindowId(window->windowID());
}

// While several regions are collected, a screen is one more rectangle and the session goes on. An
// index past the screen list adds nothing.
void MultiRegionCompletionStrategy::screenSelected(quint64 index) {
    const auto& screens = m_selector->screens();
    if (index < quint64(screens.size()))
        m_selector->addSelectionRect(screens.at(int(index)).frame);
}

void MultiRegionCompletionStrategy::regionSelectedWithRect(const QRectF& rect) {
    m_selector->addSelectionRect(rect);
}

void MultiRegionCompletionStrategy::windowSelected(const WindowInfoRef& window) {
    m_selector->addSelectionRect(window->frame());
}

// The session ends first; if the delegate then refuses a list, it gets one rectangle that spans
// all the regions.
void MultiRegionCompletionStrategy::multipleRegionsSelected(const QList<QRectF>& rects) {
    m_selector->endSelectingAndExit();
    if (!m_delegate->selectRects(rects))
        m_delegate->selectRect(unionRects(rects));
}

// Joins the rectangles that have an area: (0, 0, 10, 10) and (20, 0, 10, 10) give (0, 0, 30, 10).
// While the result has no area it is replaced and not joined, so an empty first entry does not
// stretch the union towards its position. An empty list gives a zero rectangle.
QRectF MultiRegionCompletionStrategy::unionRects(const QList<QRectF>& rects) {
    QRectF result(0, 0, 0, 0);
    for (const QRectF& r : rects) {
        if (result.width() <= 0 || result.height() <= 0)
            result = r;
        else if (r.width() > 0 && r.height() > 0)
            result = result.united(r);
    }
    return result;
}

// ---- the selector -------------------------------------------------------------------------

void RegionSelector::registerDefaults() {
    // All four aids are registered as switched on; the toggles further down write the user's own
    // choice under the same keys.
    defaults().registerDefaults({{kShowMagnifier, true},
                                 {kShowHelp, true},
                                 {kShowVideoHelp, true},
                                 {kShowSizeGuide, true}});
}

// Returns null and fills the error when the parent, the screen images, the window list or the host
// is missing. The rest of the class uses the parent and the options without a null test.
std::unique_ptr<RegionSelector>
RegionSelector::create(SelectionProtocol* parent, const QList<QImage>& screenImages,
                       const QList<WindowInfoRef>& windowInfos, CaptureOptionsRef options,
                       const Environment& environment, Platform::Error* error) {
    // An empty window list is logged on its own, as it points to a skipped call by the user of
    // this class; it then fails below like the other missing inputs.
    if (windowInfos.isEmpty())
        Platform::log(QStringLiteral(
            "Must have an array of window rects. Need to call captureWindowRects method"));
    if (!parent || screenImages.isEmpty() || windowInfos.isEmpty() || !environment.host) {
        Platform::fail(error, QStringLiteral("KRVRegionSelection"), -1,
                       QStringLiteral("No selector without screen images and a window list."));
        return nullptr;
    }
    registerDefaults();
    return std::unique_ptr<RegionSelector>(
        new RegionSelector(parent, screenImages, windowInfos, std::move(options), environment));
}

// Every session starts with the single-region strategy; a Command release may exchange it later.
// The accessibility queries and the probe are made together and only where accessibility is
// available, so a null m_probe is the sign that scroll areas can't be searched.
RegionSelector::RegionSelector(SelectionProtocol* parent, const QList<QImage>& images,
                               const QList<WindowInfoRef>& infos, CaptureOptionsRef options,
                               const Environment& environment)
    : MultiScreenWindowManager(std::move(options), environment), m_parent(parent),
      m_screenImages(images), m_windowInfos(infos) {
    // A copy for this session: selecting or cancelling clears it to force the overlay shut while
    // the option itself keeps its value.
    m_doPostStep = m_options->doPostSelection;
    m_snapDimensions = VideoHelpers::dimensionsPresets();
    m_strategy = std::make_unique<SingleRegionSelectionCompletion>(this, m_parent);
    if (m_options->postController)
        m_options->postController->setDelegate(this);
    if (m_accessibility && m_accessibility->isAvailable()) {
        m_ax = std::make_unique<AccessibilityQueries>(*m_accessibility);
        m_probe = std::make_unique<Platform::Accessibility::AccessibilityProbe>(*m_accessibility);
    }
}

// The timers' callbacks hold this object's pointer, so they are cancelled before the windows go.
RegionSelector::~RegionSelector() {
    m_menuExpandTimer.cancel();
    m_fadeTimer.cancel();
    m_endTimer.cancel();
    tearDown();
}

// Ended wins over everything else. With the button up the answer is Detecting while windows are
// followed and Adjusting once a rectangle stands; with it down, Pressed turns into Drawing when
// the drag leaves window selection mode.
RegionSelector::State RegionSelector::state() const {
    if (m_ended)
        return State::Ended;
    if (m_windowSelectionMode)
        return m_mouseDown ? State::Pressed : State::Detecting;
    return m_mouseDown ? State::Drawing : State::Adjusting;
}

void RegionSelector::handleInternalFailure(const QString& what) {
    // The controller logs it as it turns it into the error the listener sees.
    m_ended = true;
    // Neither a pending fade nor a delayed close may run after the failure. m_ended is already
    // set, so the mouse and key handlers ignore what still arrives, and the parent is told last.
    m_fadeTimer.cancel();
    m_endTimer.cancel();
    if (m_options->postController)
        m_options->postController->orderOut();
    if (m_options->helpWindowController)
        m_options->helpWindowController->close();
    m_parent->selectorFailed(what);
}

// Images, screens and views are matched by index. A view without an image of its own keeps what it
// has, and one without a screen counts as unscaled.
void RegionSelector::giveScreenImagesToViews() {
    for (size_t i = 0; i < m_views.size(); ++i) {
        auto& view = m_views[i];
        const qreal scale = i < size_t(m_screens.size()) ? m_screens.at(int(i)).backingScale : 1;
        if (int(i) < m_screenImages.size())
            view->setFullScreenImage(m_screenImages.at(int(i)), scale);
        // The pointer's position is global; taking off the origin of the view's frame gives the
        // position inside that view.
        view->setCursor(m_cursorImage, m_cursorPosition - m_viewFrames.at(int(i)).topLeft());
    }
}

// The common last step of both ways to start. On failure the windows are torn down, the session is
// marked as ended and the caller gets the error, so a false result leaves no half-open overlay
// behind.
bool RegionSelector::openOverlay(Platform::Error* error) {
    if (m_windows.empty()) {
        tearDown();
        m_ended = true;
        return Platform::fail(error, QStringLiteral("KRVRegionSelection"), -1,
                              QStringLiteral("No overlay window could be made for any screen."));
    }
    showWindows();
    Platform::Error grabError;
    // Starting again within a session arrives here with the input still held, and a second grab is
    // left out. The error goes to a local first because the caller may pass a null pointer.
    if (!m_host.holdsInput() && !m_host.grabInput(m_windows.back().get(), &grabError)) {
        tearDown();
        m_ended = true;
        if (error)
            *error = grabError;
        return false;
    }
    return true;
}

// Also run by redoSelection between two regions, so it puts back view state that an earlier round
// may have changed.
bool RegionSelector::startSelecting(Platform::Error* error) {
    m_ended = false;
    m_started = true;
    for (auto& view : m_views) {
        view->hideCrosshairs(false);
        view->showReadyLayer(false);
    }
    giveScreenImagesToViews();
    for (auto& view : m_views)
        view->setDelegate(this);
    setWindowsIgnoresMouseEvents(false);
    setMagnifierShow(defaults().boolForKey(kShowMagnifier));
    setAspectGridsShow(defaults().boolForKey(kShowSizeGuide));
    if (!openOverlay(error))
        return false;
    // Between two collected regions the polling was never stopped, so it is started only when
    // idle.
    if (!isPolling())
        startPollingMouseLocation();
    showHelp();
    // Comes after the overlay has opened: a failed start returns above and leaves the system
    // pointer visible.
    CursorHider::hide(m_host);
    return true;
}

// Opens with a given rectangle to adjust, without the detecting phase. selectPresetSize also calls
// it in a running session, so it must cope with an overlay that is already open.
bool RegionSelector::startModifyingRect(const QRectF& rect, Platform::Error* error) {
    m_ended = false;
    m_started = true;
    giveScreenImagesToViews();
    for (auto& view : m_views)
        view->setDelegate(this);
    setWindowsIgnoresMouseEvents(false);
    // Must be off before polling goes on: in window selection mode the next movement would replace
    // the given rectangle with the window under the pointer.
    m_windowSelectionMode = false;
    setRectCurrentSelection(rect);
    for (auto& view : m_views) {
        view->hideCrosshairs(true);
        view->clearViewsSnapGrid();
        view->showReadyLayer(m_options->showReadyToRecordView);
    }
    if (!openOverlay(error))
        return false;
    startPollingMouseLocation();
    for (auto& view : m_views)
        view->customResetCursorRects();
    m_host.setPointerShape(PointerShape::PointingHand);
    if (m_options->doPostSelection && m_options->postController) {
        positionPostController();
        showPostController();
    }
    return true;
}

// The order matters. The window or drag rectangle is worked out first, a scroll area found under
// the pointer may then replace it, and only after that is it pushed to the views. The movement
// since the last poll is kept in m_dxDy for the fading.
void RegionSelector::polledMouseLocationChangedWithPoint(const QPointF& p) {
    m_dxDy = p - m_currentScreenLocation;
    m_currentScreenLocation = p;
    updateSelectionRect();
    // Scroll areas are searched only before a press and in window selection mode, so a drawn
    // rectangle is never replaced by one.
    if (m_windowSelectionMode && !m_mouseDown && !m_options->disableSubWindowSelection)
        updateRectsAndScrollingForPoint(p);
    setViewCursorLocations();
    fadeAccessoriesCheck();
    // Every poll with movement restarts the growth: it comes once the pointer has rested.
    m_menuExpandTimer.cancel();
    if (m_windowSelectionMode || m_mouseDown) {
        const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
        // While the pointer moves within the menu it was already on, nothing is pushed, so a
        // selection grown over the surrounding menus does not jump back. A press, or another
        // window under the pointer, ends that.
        if (m_mouseDown || !m_currentMenuInfo || w != m_currentMenuInfo) {
            m_currentMenuInfo.reset();
            setViewSelectionRects();
        }
        if (!m_mouseDown && m_options->shouldCaptureSurroundingMenus && w && w->isMenu()) {
            m_currentMenuInfo = w;
            m_menuExpandTimer = m_clock.schedule(
                kMenuExpandDelay, [this] { guarded([this] { expandSelectionForMenus(); }); });
        }
    } else if (findMouseCursorRectTargetWithPt(p) == -1) {
        // Reached with a finished rectangle and no button down, off all handles. Over a handle the
        // shape stays as it is, but the lookup has then already set the resize anchor.
        m_host.setPointerShape(PointerShape::Arrow);
    }
    validateHelpPosition(m_currentScreenLocation);
}

// The first poll without movement clears the last distance and checks once more. Without it a fast
// move that stops dead would never arm the fade-in.
void RegionSelector::polledLocationUnchanged() {
    if (!m_dxDy.isNull()) {
        m_dxDy = QPointF(0, 0);
        fadeAccessoriesCheck();
    }
}

// More than 10 points along either axis between two polls counts as fast: (11, 0) fades the
// accessories out, (10, 10) does not. Slower movement arms one fade-in half a second later.
void RegionSelector::fadeAccessoriesCheck() {
    if (std::abs(m_dxDy.x()) > 10 || std::abs(m_dxDy.y()) > 10) {
        // A fade-in still pending from an earlier pause must not fire in the middle of this move.
        m_fadeTimer.cancel();
        m_fadeTimerArmed = false;
        for (auto& view : m_views)
            view->fadeAccessories(true);
    } else if (!m_fadeTimerArmed) {
        // The fired timer still counts as armed: the next fade-in waits for the next fast move.
        m_fadeTimerArmed = true;
        m_fadeTimer = m_clock.schedule(std::chrono::milliseconds(500), [this] {
            for (auto& view : m_views)
                view->fadeAccessories(false);
        });
    }
}

// The first hit in list order wins, and the list runs from front to back. Right and upper edges
// are exclusive, so a point on the border between two neighbours belongs to one of them. A fully
// transparent pixel lets the search go on to the window behind. Returns null when no window is
// hit.
WindowInfoRef RegionSelector::getWindowInfoForPoint(const QPointF& p) const {
    for (const WindowInfoRef& info : m_windowInfos) {
        const QRectF frame = info->frame();
        if (!(p.x() >= frame.left() && p.x() < frame.right() && p.y() >= frame.top() &&
              p.y() < frame.bottom()))
            continue;
        // The desktop is taken by its frame alone, without a look at its pixels.
        if (info->isDesktop())
            return info;
        const QImage image = info->image();
        if (!image.isNull() && frame.width() > 0 && frame.height() > 0) {
            // The picture's rows run from the window's top (y-up frames have it at the bottom).
            const int x = int((p.x() - frame.left()) * image.width() / frame.width());
            // In a window 200 points high with an image of 400 rows, a pointer 50 points below the
            // upper edge reads row 50 * 400 / 200 = 100.
            const int y = int((frame.bottom() - p.y()) * image.height() / frame.height());
            // On the lowest line of the frame y equals the image height; valid() turns that down
            // and the window counts as hit.
            if (image.valid(x, y) && qAlpha(image.pixel(x, y)) == 0)
                continue;
        }
        return info;
    }
    return nullptr;
}

// Without a usable scroll area, the element and direction of the last one are dropped and the
// selection goes back to the window or screen under the pointer. Leaving them in place would let
// the scroll keys act on an area the pointer has left.
void RegionSelector::updateRectsAndScrollingForPoint(const QPointF& p) {
    if (!checkForNextAvailableElement(p)) {
        m_currentUIElement.reset();
        m_possibleScrollDirection = 0;
        updateSelectionRect();
        checkForSpecialCaseSelection();
    }
    if (m_possibleScrollDirection != 0) {
        const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
        // The frames lying in front of the target go to the views together with the scroll
        // direction. With no window under the pointer the id searched for is 0.
        m_avoidRectsForScrolling = listOfRectsInFrontOfWindow(w ? w->windowID() : 0);
    } else {
        m_avoidRectsForScrolling.clear();
    }
}

// Returns true only when a scroll area was found in time and has become the selection. The desktop
// and windows without a process id are not searched.
bool RegionSelector::checkForNextAvailableElement(const QPointF& p) {
    if (!m_windowSelectionMode || !m_probe)
        return false;
    const WindowInfoRef w = getWindowInfoForPoint(p);
    if (!w || w->isDesktop() || w->ownerPID() <= 0)
        return false;
    // The search runs where the accessibility calls are made; what it finds beside the
    // element travels in its own slot, read only when the search finished in time.
    struct Found {
        qint32 direction = 0;
        QRectF rect;
    };
    // Shared between this method and the search: an abandoned search may still write its result
    // after this method has returned, and the slot must outlive both.
    auto found = std::make_shared<Found>();
    const AccessibilityQueries ax = *m_ax;
    // Accessibility works in y-down coordinates, the selector in y-up ones. The point is flipped
    // here and the rectangle found is flipped back below, against the same screen list.
    const QPointF point = RectHelpers::flippedPoint(p, m_screens);
    const qint64 pid = w->ownerPID();
    const auto outcome =
        m_probe->run([ax, w, point, pid, found](const std::function<bool()>& cancelled) {
            // Cancellation is asked after each lookup, so an abandoned search stops at the next
            // step and does not walk on through the element tree.
            const Platform::Accessibility::Element hover = ax.copyElementAtPoint(point, pid);
            if (!hover || cancelled())
                return Platform::Accessibility::Element{};
            Platform::Accessibility::Element area =
                ax.getCurrentScrollableUIElementForWindowInfo(w.get(), hover, cancelled);
            if (!area || cancelled())
                return Platform::Accessibility::Element{};
            found->direction =
                ScrollDirectionHelpers::possibleScrollDirectionOfScrollArea(ax, area);
            found->rect = ax.rectOfElement(area, false);
            return area;
        });
    // An unfinished search may still be writing to the slot, so it must not be read on this path.
    if (!outcome.finished) {
        Platform::log(QStringLiteral("RegionSelector: abandoned the scroll-area probe after %1 ms")
                          .arg(qint64(outcome.waited.count())));
        return false;
    }
    // An area without a visible rectangle is no use as a selection, and the caller falls back to
    // the window.
    if (!outcome.element || found->rect.isEmpty())
        return false;
    updateWithScrollingElement(outcome.element, found->direction,
                               RectHelpers::flippedRect(found->rect, m_screens));
    return true;
}

void RegionSelector::updateWithScrollingElement(const Platform::Accessibility::Element& element,
                                                qint32 direction, const QRectF& rect) {
    // updateSelectionRect has just put the window's rectangle in place for this poll. For the same
    // element the stored area is put back, with no new trimming.
    if (m_currentUIElement && m_currentUIElement->element() == element) {
        m_currentSelectionRect = m_currentScrollAreaRect;
        return;
    }
    m_currentUIElement = std::make_shared<AccessibilityElement>(element);
    m_possibleScrollDirection = direction;
    // An element can be larger than its visible part, so the area is cut to the window under the
    // pointer and then to the pointer's screen: an area from x 0 to 3000 in a window from 100 to
    // 900 keeps 100 to 900.
    m_currentScrollAreaRect = trimRectToCurrentWindow(rect).intersected(
        ScreenLookup::screenRectForPoint(currentMouseLocation(), m_screens));
    m_currentSelectionRect = m_currentScrollAreaRect;
}

// Over the desktop, or over no window at all, the rectangle comes back unchanged.
QRectF RegionSelector::trimRectToCurrentWindow(const QRectF& rect) const {
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    return w && !w->isDesktop() ? rect.intersected(w->frame()) : rect;
}

// Walks the front-to-back list up to the given window and keeps the frames passed on the way,
// leaving out fully transparent windows that hide nothing. An id that is not in the list yields
// the frames of all windows that are not fully transparent.
QList<QRectF> RegionSelector::listOfRectsInFrontOfWindow(qint32 windowID) const {
    QList<QRectF> rects;
    QList<QRectF> all;
    bool found = false;
    for (const WindowInfoRef& info : m_windowInfos) {
        if (info->windowID() == windowID) {
            found = true;
            break;
        }
        if (!info->isFullyTransparent())
            rects.append(info->frame());
    }
    if (found)
        return rects;
    for (const WindowInfoRef& info : m_windowInfos)
        if (!info->isFullyTransparent())
            all.append(info->frame());
    return all;
}

// Fired by the timer once the pointer has rested on a menu. The selection becomes the bounds of
// the menu path, and selectionFinishedWithRect later knows a menu choice by exactly that equality.
void RegionSelector::expandSelectionForMenus() {
    const QRectF bounds = m_menuPath.boundingRect();
    // Without a path, or with the selection already grown, there is nothing to push.
    if (m_menuPath.isEmpty() || bounds == m_currentSelectionRect)
        return;
    m_currentSelectionRect = bounds;
    for (size_t i = 0; i < m_views.size(); ++i) {
        const QPointF origin = m_viewFrames.at(int(i)).topLeft();
        m_views[i]->setSelectionRect(
            bounds.translated(-origin), !m_mouseDown, m_possibleScrollDirection,
            RectHelpers::rectsCorrectedForView(m_avoidRectsForScrolling, origin),
            m_aspectMode == 1);
    }
}

// Called only after the search found no scroll area, so there is a direction but no element. The
// value 4 matches none of the tests for the scroll keys, yet being other than 0 it has the windows
// in front collected.
void RegionSelector::checkForSpecialCaseSelection() {
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    if (w && !w->isMenu() && w->appName() == QLatin1String("Firefox"))
        m_possibleScrollDirection = 4;
}

// Window selection mode takes the window under the pointer, or the screen when there is none.
// Otherwise the rectangle changes only while the button is down, and the handle index fixed at the
// press decides between drawing (-1), moving (4) and resizing (the rest).
void RegionSelector::updateSelectionRect() {
    const QPointF m = currentMouseLocation();
    if (m_windowSelectionMode) {
        const WindowInfoRef w = getWindowInfoForPoint(m);
        // Stands for no limit. A quarter of the largest number keeps both the doubled size and the
        // far edge finite, so the intersection below comes out as the plain screen.
        const qreal inf = std::numeric_limits<qreal>::max() / 4;
        const QRectF frame = w ? w->frame() : QRectF(-inf, -inf, 2 * inf, 2 * inf);
        // A window that reaches over two displays is cut to the one with the pointer: one from x
        // 1800 to 2200 on a screen ending at 1920 gives 1800 to 1920.
        const QRectF r = frame.intersected(ScreenLookup::screenRectForPoint(m, m_screens));
        // The pointer is still on the menu already recorded, so a selection that has grown over
        // its surroundings is kept.
        if (m_currentMenuInfo && m_currentMenuInfo->frame() == r)
            return;
        m_currentSelectionRect = r;
        return;
    }
    // With the button up a finished rectangle stays as it is.
    if (!m_mouseDown)
        return;
    const QRectF S = ScreenLookup::screenRectForPoint(m, m_screens);
    const bool showHelp = defaults().boolForKey(kShowHelp);
    const bool showMagnifier = defaults().boolForKey(kShowMagnifier);
    if (m_mouseDownCursorRectIndex == -1) {
        const QRectF& R = m_currentSelectionRect;
        const bool inside =
            m.x() >= R.left() && m.x() <= R.right() && m.y() >= R.top() && m.y() <= R.bottom();
        // A selection as large as the screen is left alone while the pointer is outside it.
        if (!inside && R.size() == S.size())
            return;
        m_currentSelectionRect = createRectAndAccountForAspectRatio(m_mouseDownLocation, m, -1);
        for (auto& view : m_views) {
            view->showRegionTipLayer(showHelp);
            view->setMagnifierShowing(showMagnifier);
        }
    } else if (m_mouseDownCursorRectIndex == 4) {
        // The distance counts from the press and is applied to the rectangle as it was then. With
        // a press at (100, 100) and the pointer at (130, 90), the rectangle of that moment moves
        // by (30, -10). Adding up the single steps would let the rectangle drift away from the
        // pointer after it was held at a screen edge.
        const float dx = float(m.x() - m_mouseDownLocation.x());
        const float dy = float(m.y() - m_mouseDownLocation.y());
        m_currentSelectionRect = offsetRectStayInView(m_mouseDownRect, dx, dy);
        for (auto& view : m_views)
            view->clearViewsSnapGrid();
    } else {
        for (auto& view : m_views) {
            view->showRegionTipLayer(showHelp);
            view->setMagnifierShowing(showMagnifier);
        }
        QPointF point = m;
        const QRectF& R = m_currentSelectionRect;
        if (m_mouseDownCursorRectIndex == 1 || m_mouseDownCursorRectIndex == 7) {
            // The lower and upper edge handles change only the height. Without the aspect lock the
            // anchor is at R.right(), so pinning x to R.x() keeps a selection from 100 to 300 that
            // wide, wherever the pointer is sideways.
            point.setX(R.x());
            for (auto& view : m_views)
                view->setModifiedHorizCrosshairShowing(true);
        } else if (m_mouseDownCursorRectIndex == 3 || m_mouseDownCursorRectIndex == 5) {
            // The same for the left and right edge handles: the unlocked anchor is at R.bottom(),
            // so pinning y to R.y() keeps the height.
            point.setY(R.y());
            for (auto& view : m_views)
                view->setModifiedVertCrosshairShowing(true);
        }
        // The anchor was set when the handle was found and stays fixed, so a pointer that crosses
        // it carries the rectangle over to the other side.
        m_currentSelectionRect =
            createRectAndAccountForAspectRatio(m_anchorResize, point, m_mouseDownCursorRectIndex);
    }
}

// With the lock off, holding Shift locks; with it on, holding Shift frees. Where the options
// forbid locking, neither has an effect.
bool RegionSelector::shouldLockAspectRatio() const {
    if (!m_options->allowAspectRatioLocking)
        return false;
    return m_lockAspectRatio != m_shiftDown; // Shift inverts the lock
}

QRectF RegionSelector::createRectAndAccountForAspectRatio(const QPointF& anchor,
                                                          const QPointF& mouse, qint32 index) {
    // A free rectangle simply spans anchor and pointer. The locked one needs the handle as well,
    // since an edge tells which side follows the pointer; corners and new rectangles set neither
    // flag.
    if (!shouldLockAspectRatio())
        return RectHelpers::createRectWithAnchorPt(anchor, mouse, m_options->videoMode, m_screens);
    const bool maintainHeight = index == 3 || index == 5;
    const bool maintainWidth = index == 1 || index == 7;
    // A ratio that was never measured falls back to 1, which draws a square.
    return RectHelpers::createRectWithAspectRatio(m_aspectRatio > 0 ? m_aspectRatio : 1, anchor,
                                                  mouse, maintainHeight, maintainWidth, index,
                                                  m_options->videoMode, m_screens);
}

// A moved rectangle that would lie across displays is pinned to the screen with the pointer; any
// other one is held within the overlay windows. Both work on the whole shifted rectangle, so this
// is the path for moving and not for resizing.
QRectF RegionSelector::offsetRectStayInView(const QRectF& rect, qreal dx, qreal dy) const {
    const QRectF moved = rect.translated(dx, dy);
    if (ScreenLookup::selectionSpansDisplays(moved, m_screens))
        return ScreenLookup::rectPinnedToInitialScreenKeepsBounds(moved, m_currentScreenLocation,
                                                                  m_screens);
    return RectHelpers::constrainOffsetRect(moved, overlayFrames());
}

// The first view that reports a handle decides. A hit also sets the resize anchor, so the lookup
// is more than a question: beginRegionSelection relies on it to prepare the drag.
qint32 RegionSelector::findMouseCursorRectTargetWithPt(const QPointF& p) {
    for (size_t i = 0; i < m_views.size(); ++i) {
        const qint32 index = m_views[i]->cursorRectIndexAtPt(p - m_viewFrames.at(int(i)).topLeft());
        if (index != -1) {
            setupAnchorPointFromCurserRectIndex(index);
            return index;
        }
    }
    return -1;
}

// Puts the anchor on the side opposite the handle, by column and row. For a selection of x 100 to
// 300 and y 50 to 150, handle 8 anchors at (100, 50). Handle 1 anchors at (300, 150), or at (200,
// 150) with the aspect lock, so that a locked edge drag grows evenly to both sides.
void RegionSelector::setupAnchorPointFromCurserRectIndex(qint32 i) {
    const QRectF& R = m_currentSelectionRect;
    const int c = i % 3, r = i / 3;
    const bool locked = shouldLockAspectRatio();
    qreal x = R.right(), y = R.bottom(); // y-up: bottom() is the top edge's y
    if (c == 0)
        x = R.right();
    else if (c == 2)
        x = R.left();
    else
        x = locked ? R.right() - R.width() / 2 : R.right();
    if (r == 0)
        y = R.bottom();
    else if (r == 2)
        y = R.top();
    else
        y = locked ? R.bottom() - R.height() / 2 : R.bottom();
    m_anchorResize = QPointF(x, y);
}

// Pushes the rectangle to every view in that view's own coordinates. A null rectangle is not
// pushed, so the views keep showing the last real one.
void RegionSelector::setViewSelectionRects() {
    if (isNullRect(m_currentSelectionRect))
        return;
    m_shouldSnap = false;
    for (size_t i = 0; i < m_views.size(); ++i) {
        // Size guides apply while drawing or resizing, not while moving. The resize anchor is used
        // for a handle and the press point for a new rectangle.
        if (m_mouseDown && m_views[i]->shouldShowSnapGrid() && m_mouseDownCursorRectIndex != 4 &&
            updateAspectGridsWithView(i, m_mouseDownCursorRectIndex != -1))
            continue; // the guide placed the rectangle itself
        const QPointF origin = m_viewFrames.at(int(i)).topLeft();
        // Reads the member afresh for each view, because the guide step above may have changed it.
        m_views[i]->setSelectionRect(
            m_currentSelectionRect.translated(-origin), !m_mouseDown, m_possibleScrollDirection,
            RectHelpers::rectsCorrectedForView(m_avoidRectsForScrolling, origin),
            m_aspectMode == 1);
    }
    // With the button up and a rectangle in place the post-selection controls follow it, for
    // example after a nudge with the arrow keys.
    if (m_options->doPostSelection && !m_windowSelectionMode && !m_mouseDown &&
        m_options->postController) {
        positionPostController();
        showPostController();
    }
}

void RegionSelector::setViewCursorLocations() {
    bool hide = false;
    for (size_t i = 0; i < m_views.size(); ++i) {
        m_views[i]->setCurrentScreenLocation(m_currentScreenLocation);
        // The call stands left of the ||, so every view gets its position even after another one
        // has asked to hide the crosshairs.
        hide = m_views[i]->setCursorLocation(m_currentScreenLocation -
                                             m_viewFrames.at(int(i)).topLeft()) ||
               hide;
    }
    // Video mode keeps the crosshairs whatever the views answer.
    if (m_options->videoMode)
        hide = false;
    // Only a change goes out: the crosshairs and the system pointer are switched together, so that
    // one of them is shown at a time.
    if (hide != m_lastHideCrosshairsState) {
        for (auto& view : m_views)
            view->hideCrosshairs(hide);
        if (hide) {
            CursorHider::unhide(m_host);
            m_host.setPointerShape(PointerShape::PointingHand);
        } else {
            CursorHider::hide(m_host);
        }
        m_lastHideCrosshairsState = hide;
    }
}

// The rectangle is widened to whole points before the views get it, and the handle areas are
// renewed afterwards, as they depend on where it now lies.
void RegionSelector::setRectCurrentSelection(const QRectF& rect) {
    m_currentSelectionRect = integral(rect);
    setViewSelectionRects();
    for (auto& view : m_views)
        view->customResetCursorRects();
}

// ---- mouse --------------------------------------------------------------------------------

void RegionSelector::beginRegionSelection(const SelectorEvent& event) {
    // Shared by the mouse press and the Space key. It freezes what the drag is measured against:
    // the handle with its anchor, the press point and the rectangle at that moment. An index of -1
    // means that no handle was hit and a new rectangle starts.
    m_mouseDown = true;
    m_mouseDownCursorRectIndex = findMouseCursorRectTargetWithPt(event.location);
    m_mouseDownLocation = m_currentScreenLocation;
    m_mouseDownRect = m_currentSelectionRect;
    for (auto& view : m_views) {
        view->showReadyLayer(false);
        view->mouseDown();
    }
}

void RegionSelector::mouseDown(const SelectorEvent& event) {
    if (m_ended)
        return;
    // A press arrives before the next poll: take its place as the pointer's.
    if (event.location != m_currentScreenLocation)
        polledMouseLocationChangedWithPoint(
            QPointF(std::trunc(event.location.x()), std::trunc(event.location.y())));
    // The press carries the keyboard's own Shift state. A Shift change the overlay never
    // heard (let go before it held the keyboard, or to another window) would otherwise
    // invert the aspect lock for this whole drag, and the rectangle would not be the one
    // dragged.
    if (const bool shift = event.has(SelectorEvent::Shift); shift != m_shiftDown) {
        m_shiftDown = shift;
        updateAspectRatio();
    }
    // Runs after the position and the Shift state are up to date, since the anchor of an edge
    // handle depends on whether the aspect lock is in force.
    beginRegionSelection(event);
}

void RegionSelector::mouseDragged(const SelectorEvent& event) {
    if (m_ended || !m_mouseDown)
        return;
    const QPointF p(std::trunc(event.location.x()), std::trunc(event.location.y()));
    if (m_windowSelectionMode && (std::abs(p.x() - m_mouseDownLocation.x()) > 2 ||
                                  std::abs(p.y() - m_mouseDownLocation.y()) > 2)) {
        // Up to 2 points along each axis still counts as a click on the window: (2, 2) keeps
        // window selection mode, (3, 0) starts drawing.
        m_windowSelectionMode = false;
        m_host.setPointerShape(PointerShape::ClosedHand);
        // Drawing starts with this event, not with the next poll.
        updateSelectionRect();
        setViewSelectionRects();
    }
    for (auto& view : m_views)
        view->customResetCursorRects();
    // The controls are hidden once per drag; the flag is cleared again when the button is
    // released.
    if (!m_inDrag) {
        hidePostController();
        m_inDrag = true;
    }
}

void RegionSelector::endRegionSelection(const SelectorEvent& event) {
    // Ends a drag for the mouse, for Enter and for the second press of Space alike.
    m_mouseDown = false;
    m_inDrag = false;
    m_mouseUpLocation = m_currentScreenLocation;
    for (auto& view : m_views)
        view->mouseUp();
    // Must come before the selection is finished, so that this first rectangle already goes to the
    // strategy that collects.
    if (m_options->allowMultipleSelections && event.has(SelectorEvent::Command) &&
        !m_doMultipleSelection)
        enterMultiRegionSelection();
    // With no visible overlay there is nothing left to finish.
    if (m_windows.empty() || !m_windows.back()->isVisible())
        return;
    for (auto& view : m_views)
        view->customResetCursorRects();
    // enterMultiRegionSelection clears this option, so a release with Command goes on to the
    // strategy and not to the post-selection step.
    if (m_options->doPostSelection)
        startPostSelection();
    else
        selectionFinishedWithRect(m_currentSelectionRect, event.location);
}

void RegionSelector::mouseUp(const SelectorEvent& event) {
    if (m_ended || !m_mouseDown)
        return;
    // The release's own position counts: the last poll may be up to 50 ms old.
    const QPointF p(std::trunc(event.location.x()), std::trunc(event.location.y()));
    if (p != m_currentScreenLocation) {
        // The same 2-point limit as in mouseDragged, for a quick drag whose last movement is known
        // only from the release.
        if (std::abs(p.x() - m_mouseDownLocation.x()) > 2 ||
            std::abs(p.y() - m_mouseDownLocation.y()) > 2)
            m_windowSelectionMode = false;
        // updateSelectionRect takes the pointer from currentMouseLocation() and not from an
        // argument, so the stored position is changed before the handler runs.
        m_ptCurrentMouseLocation = p;
        polledMouseLocationChangedWithPoint(p);
        m_ptLastMouseLocation = p;
    }
    endRegionSelection(event);
}

void RegionSelector::rightMouseUp(const SelectorEvent&) {
    if (!m_ended)
        cancelSelection();
}

// ---- finishing ----------------------------------------------------------------------------

void RegionSelector::selectionFinishedWithRect(const QRectF& rect, const QPointF& p) {
    // The tests run from the most specific to the most general, and the order decides. A drawn
    // rectangle is taken as it is; in window selection mode a scroll area comes before menus,
    // menus before the window, the window before the screen.
    if (!m_windowSelectionMode) {
        m_strategy->regionSelectedWithRect(rect);
    } else if (m_currentUIElement) {
        // A scroll area lies inside a window. Without this branch the window test below would win
        // and the whole window would be taken.
        m_strategy->regionSelectedWithRect(rect);
    } else if (m_currentMenuInfo && m_currentSelectionRect == m_menuPath.boundingRect()) {
        // Only a selection that has grown to the bounds of the menu path counts as menus; a click
        // before that takes the window under the pointer.
        m_strategy->menusSelectedWithPath(m_menuPath);
    } else if (WindowInfoRef w = getWindowInfoForPoint(p); w && !w->isDesktop()) {
        m_strategy->windowSelected(w);
    } else if (auto index = ScreenLookup::screenIDForPt(p, m_screens)) {
        m_strategy->screenSelected(*index);
    } else {
        m_strategy->regionSelectedWithRect(rect);
    }
    // The strategy has stored the rectangle by now. While Command is held the next round starts;
    // if it was let go during this drag, this was the last region and the list is handed over.
    if (m_doMultipleSelection)
        redoSelection();
    else if (m_multipleSelectionFinished)
        endMultiRegionSelection();
}

void RegionSelector::enterMultiRegionSelection() {
    // With the post-selection step off, each release stores its rectangle at once. Scroll buttons
    // and menu growth go as well, since this mode collects plain rectangles. The changed options
    // are then given to every view again.
    m_options->doPostSelection = false;
    m_doPostStep = false;
    m_doMultipleSelection = true;
    m_strategy = std::make_unique<MultiRegionCompletionStrategy>(this, m_parent);
    m_options->showScrollButtons = false;
    m_options->shouldCaptureSurroundingMenus = false;
    for (auto& view : m_views)
        view->setCaptureOptions(m_options);
}

// Regions are stored in global points; each view gets its own shifted copy to draw.
void RegionSelector::addSelectionRect(const QRectF& rect) {
    m_selectedRects << rect;
    for (size_t i = 0; i < m_views.size(); ++i)
        m_views[i]->addSelectionLayerForRect(rect.translated(-m_viewFrames.at(int(i)).topLeft()));
}

// The strategy is asked first whether it handles a list. One that does not is never given the
// regions, and the session just ends.
void RegionSelector::endMultiRegionSelection() {
    if (m_strategy->answersMultipleRegionsSelected())
        m_strategy->multipleRegionsSelected(m_selectedRects);
    else
        endSelecting();
}

// Has two outcomes. With the post-selection step pending the overlay stays open and just the
// buttons, the multi-region flags and the pointer are reset. Otherwise the session counts as
// ended, the input is released now and the windows close a moment later.
void RegionSelector::endSelecting() {
    for (auto& view : m_views)
        view->hideAllButtons();
    m_doMultipleSelection = false;
    m_multipleSelectionFinished = false;
    if (!m_doPostStep) {
        m_ended = true;
        // The grabs go at once, so the desktop takes input as soon as the result is out;
        // the windows close just after, as the last event finishes.
        stopPollingMouseLocation();
        if (m_host.holdsInput())
            m_host.releaseInput();
        // Read now and carried by value into the timer, so a later change of the member does not
        // alter how this close goes.
        const bool keepPostController = m_showPostController;
        m_endTimer = m_clock.schedule(std::chrono::milliseconds(1), [this, keepPostController] {
            closeOverlayNow(keepPostController);
        });
    }
    CursorHider::unhide(m_host);
}

// The delayed half of endSelecting. The controls stay on screen only if beginPostSelection had
// asked for that when the close was scheduled.
void RegionSelector::closeOverlayNow(bool keepPostController) {
    stopPollingMouseLocation();
    closeWindows();
    setViewSelectionRects();
    if (m_options->helpWindowController)
        m_options->helpWindowController->close();
    if (!keepPostController)
        hidePostController();
    CursorHider::unhide(m_host);
}

void RegionSelector::endSelectingAndExit() {
    // Cleared first, since endSelecting closes the overlay only without this flag.
    m_doPostStep = false;
    endSelecting();
}

// ---- keys ---------------------------------------------------------------------------------

void RegionSelector::keyDown(const SelectorEvent& event) {
    if (m_ended)
        return;
    // Escape is tested before anything else can consume the key, so it cancels even while the
    // post-selection controls are visible.
    if (event.keyCode == KeyCodes::kESCKeyCode) {
        cancelSelection();
        return;
    }
    // Visible controls get the key next; one they use goes no further.
    if (m_options->postController && m_options->postController->isVisible() &&
        m_options->postController->keyDown(event.keyCode))
        return;
    // Enter acts as a release at the pointer: it takes the highlighted window or the rectangle as
    // it stands.
    if (event.keyCode == KeyCodes::kEnterKeyCode) {
        endRegionSelection(event);
        return;
    }
    if (event.keyCode == KeyCodes::kSpaceKeyCode) {
        // Space stands in for the button: the first press starts a rectangle at the pointer, the
        // second ends it. Window selection mode goes off first so that the poll made right here
        // already draws.
        if (!m_mouseDown) {
            m_windowSelectionMode = false;
            beginRegionSelection(event);
            hidePostController();
            polledMouseLocationChangedWithPoint(
                QPointF(std::trunc(event.location.x()), std::trunc(event.location.y())));
        } else {
            endRegionSelection(event);
        }
        return;
    }
    // Arrow keys are recognised by this flag and handled before the visible controls end the
    // method, so a selection can still be nudged while they are shown.
    if (event.has(SelectorEvent::NumericPad)) {
        handleArrowKeys(event);
        return;
    }
    if (m_options->postController && m_options->postController->isVisible())
        return;
    // Lower case makes the letter keys work with Shift or Caps Lock as well.
    const QString c = event.charactersIgnoringModifiers.toLower();
    const bool scrollKeysAllowed =
        !m_doMultipleSelection; // a scroll capture would drop the regions taken
    if (c == QLatin1String("h")) {
        if (m_options->helpWindowController) {
            const QString key =
                (m_options->videoMode || m_options->panoramicMode) ? kShowVideoHelp : kShowHelp;
            defaults().setBool(!defaults().boolForKey(key), key);
            showHelp();
        }
    } else if (c == QLatin1String("m")) {
        toggleMagnifier();
    } else if (c == QLatin1String("g")) {
        toggleAspectGrids();
    } else if (c == QLatin1String("r")) {
        // Direction 1 allows vertical scrolling, 2 horizontal and 3 both: R needs 2 or 3, D needs
        // 1 or 3, and X needs 3. Each also needs a scroll area that was found.
        if (scrollKeysAllowed && m_currentUIElement &&
            (m_possibleScrollDirection == 2 || m_possibleScrollDirection == 3))
            scrollHorizontal();
    } else if (c == QLatin1String("d")) {
        if (scrollKeysAllowed && m_currentUIElement &&
            (m_possibleScrollDirection == 1 || m_possibleScrollDirection == 3))
            scrollVertical();
        else if (scrollKeysAllowed && !m_currentUIElement)
            scrollWindowUnderPointer();
    } else if (c == QLatin1String("x")) {
        if (scrollKeysAllowed && m_currentUIElement && m_possibleScrollDirection == 3)
            scrollBoth();
    } else if (c == QLatin1String("f")) {
        fullScreen();
    } else if (c == QLatin1String("s")) {
        // Scrolling areas need the desktop's accessibility: while it is off, ask for it.
        if (!m_probe) {
            // The overlay is cancelled first, which releases its input grab, so the user can
            // answer the prompt.
            cancelSelection();
            m_parent->showAccessibilityPrompt();
        }
    }
}

void RegionSelector::flagsChanged(const SelectorEvent& event) {
    if (m_ended)
        return;
    if (event.keyCode == SelectorEvent::kLeftCommandKeyCode ||
        event.keyCode == SelectorEvent::kRightCommandKeyCode) {
        if (!m_options->allowMultipleSelections)
            return;
        if (event.has(SelectorEvent::Command))
            return; // pressing Command arms nothing by itself
        // Letting go of Command ends the collecting, either now or with the next finished
        // selection.
        if (shouldEndMultiRegionSelection()) {
            endMultiRegionSelection();
        } else {
            // The drag under way is the last one: its release finds the collecting flag off and
            // this one on, stores the region and hands over the list. If nothing was being
            // collected, both flags stay false.
            m_multipleSelectionFinished = m_doMultipleSelection;
            m_doMultipleSelection = false;
        }
        return;
    }
    if (event.keyCode == SelectorEvent::kShiftKeyCode) {
        m_shiftDown = event.has(SelectorEvent::Shift);
        updateAspectRatio(); // the lock, now or after Shift, keeps the shape of this moment
        // An edge handle anchors at the middle of the opposite side with the lock and at its end
        // without it, so a change of Shift during the drag needs a new anchor. Drawing (-1) and
        // moving (4) have none.
        if (m_mouseDown && m_mouseDownCursorRectIndex != -1 && m_mouseDownCursorRectIndex != 4)
            setupAnchorPointFromCurserRectIndex(m_mouseDownCursorRectIndex);
        // Shows the new shape at once, without waiting for the pointer to move.
        if (m_mouseDown) {
            updateSelectionRect();
            setViewSelectionRects();
        }
    }
}

// Moves the pointer and the selection by 1 point, or by 10 with Shift. Returns false for any other
// key of the numeric pad and changes nothing then.
bool RegionSelector::handleArrowKeys(const SelectorEvent& event) {
    const qreal step = event.has(SelectorEvent::Shift) ? 10 : 1;
    if (event.charactersIgnoringModifiers.size() != 1)
        return false;
    qreal dx = 0, dy = 0; // y down, as the pointer moves on the desktop
    switch (event.charactersIgnoringModifiers.at(0).unicode()) {
    case SelectorEvent::kUpArrow:
        dy = -step;
        break;
    case SelectorEvent::kDownArrow:
        dy = step;
        break;
    case SelectorEvent::kLeftArrow:
        dx = -step;
        break;
    case SelectorEvent::kRightArrow:
        dx = step;
        break;
    default:
        return false;
    }
    const QPointF pointer = m_host.pointerLocation();
    // dy counts downwards and the global points upwards, hence the minus: the Up arrow has dy = -1
    // and raises y by 1.
    m_host.warpPointer(QPointF(pointer.x() + dx, pointer.y() - dy));
    QRectF R = m_currentSelectionRect;
    // Option resizes with the left and upper edges fixed. A rectangle with y 100 and height 50
    // gets height 51 and y 99 from the Down arrow, so its upper edge stays at 150.
    if (event.has(SelectorEvent::Option)) {
        R.setWidth(R.width() + dx);
        R.setHeight(R.height() + dy);
        R.moveTop(R.y() - dy);
    } else {
        R.translate(dx, -dy);
    }
    // Before the first press there is no rectangle of the user's own; the key then moves just the
    // pointer, and the detection follows it.
    if (!m_mouseDownLocation.isNull())
        setRectCurrentSelection(R);
    return true;
}

// ---- buttons, help, magnifier and guides --------------------------------------------------

void RegionSelector::scrollVertical() {
    // keyDown makes this test as well; here it holds for any other caller too.
    if (m_doMultipleSelection)
        return;
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    // The last argument is the direction to capture: 1 vertical here, 2 in scrollHorizontal and 3
    // in scrollBoth. A missing window is passed as id 0.
    m_strategy->scrollingAreaSelected(w ? w->windowID() : 0, m_currentUIElement, 1);
}

void RegionSelector::scrollWindowUnderPointer() {
    // Wayland shows the X root only in part: no window there can be scrolled from here.
    if (!m_windowSelectionMode || m_doMultipleSelection ||
        Platform::Display::DisplayServer::detect() ==
            Platform::Display::DisplayServer::Kind::Wayland)
        return;
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    // The desktop and menus have no content of their own to scroll, and an empty frame gives no
    // area to capture.
    if (!w || w->isDesktop() || w->isMenu() || w->frame().isEmpty())
        return;
    // No accessibility element is known here, so a target made of the window's id, its frame and
    // the pointer's position takes its place, scrolled vertically.
    m_strategy->scrollingAreaSelected(
        w->windowID(),
        std::make_shared<WindowScrollTarget>(w->windowID(), w->frame(), m_currentScreenLocation),
        1);
}

void RegionSelector::scrollHorizontal() {
    if (m_doMultipleSelection)
        return;
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    m_strategy->scrollingAreaSelected(w ? w->windowID() : 0, m_currentUIElement, 2);
}

void RegionSelector::scrollBoth() {
    if (m_doMultipleSelection)
        return;
    const WindowInfoRef w = getWindowInfoForPoint(m_currentScreenLocation);
    m_strategy->scrollingAreaSelected(w ? w->windowID() : 0, m_currentUIElement, 3);
}

// Takes the screen under the pointer. A plain capture finishes at once, while video mode and the
// post-selection step first offer their controls on the full-screen rectangle.
void RegionSelector::fullScreen() {
    endSelecting();
    stopPollingMouseLocation();
    for (auto& view : m_views)
        view->customResetCursorRects();
    if (m_options->helpWindowController)
        m_options->helpWindowController->close();
    showFullScreenSelector();
    if (!m_options->videoMode && !m_options->doPostSelection) {
        // A pointer on no known screen leaves nothing to take, so the session is cancelled and the
        // parent still gets an answer.
        if (auto index = ScreenLookup::screenIDForPt(currentMouseLocation(), m_screens))
            m_strategy->screenSelected(*index);
        else
            cancelSelection();
    } else {
        startPostSelection();
    }
}

void RegionSelector::showFullScreenSelector() {
    m_currentSelectionRect = ScreenLookup::screenRectForPoint(currentMouseLocation(), m_screens);
    setViewSelectionRects();
}

void RegionSelector::showHelp() {
    // Held to the end of the method, so also while resetHelpWindowWithSize and the help window's
    // own methods run.
    std::lock_guard lock(m_options->lock);
    // Video and panoramic captures remember their help setting apart from the still one; keyDown
    // toggles the same key.
    const QString key =
        (m_options->videoMode || m_options->panoramicMode) ? kShowVideoHelp : kShowHelp;
    const bool show = defaults().boolForKey(key);
    for (auto& view : m_views)
        view->showRegionTipLayer(show);
    if (auto* help = m_options->helpWindowController) {
        help->expandHelp(show);
        // The size is read after expandHelp, so the frame is placed for the state just chosen.
        resetHelpWindowWithSize(help->contentSize(), false);
        help->orderFront();
    }
}

void RegionSelector::resetHelpWindowWithSize(const QSizeF& size, bool animate) {
    auto* help = m_options->helpWindowController;
    if (!help)
        return;
    // Sits 10 points from the lower left or the upper right corner. On a first screen of 1920 by
    // 1080, a help window of 300 by 200 goes to (1610, 870) in the upper right.
    const QSizeF first = m_screens.isEmpty() ? QSizeF() : m_screens.first().frame.size();
    const QPointF origin = m_helpIsBottomLeft ? QPointF(10, 10)
                                              : QPointF(first.width() - size.width() - 10,
                                                        first.height() - size.height() - 10);
    help->setWindowFrame(QRectF(origin, size), animate);
}

void RegionSelector::validateHelpPosition(const QPointF& p) {
    auto* help = m_options->helpWindowController;
    if (!help)
        return;
    // The frame is shrunk by 5 points on every side for the test, so a pointer that just brushes
    // the border does not make the window jump.
    const QRectF frame = help->windowFrame();
    // Out of the pointer's way: the help jumps to the other corner of the first screen.
    if (frame.adjusted(5, 5, -5, -5).contains(p)) {
        m_helpIsBottomLeft = !m_helpIsBottomLeft;
        resetHelpWindowWithSize(frame.size(), true);
    }
}

void RegionSelector::toggleMagnifier() {
    setMagnifierShow(!defaults().boolForKey(kShowMagnifier));
}

// The stored default serves as the state itself: toggleMagnifier inverts it, and
// updateSelectionRect reads it again during a drag.
void RegionSelector::setMagnifierShow(bool show) {
    defaults().setBool(show, kShowMagnifier);
    for (auto& view : m_views)
        view->setMagnifierShowing(show);
}

void RegionSelector::toggleAspectGrids() {
    if (m_options->allowToggleAspectGuides)
        setAspectGridsShow(!defaults().boolForKey(kShowSizeGuide));
}

void RegionSelector::setAspectGridsShow(bool show) {
    // Where the options do not allow the guides to be switched, the stored choice and the views
    // stay untouched, also at the start of a session.
    if (!m_options->allowToggleAspectGuides)
        return;
    defaults().setBool(show, kShowSizeGuide);
    if (auto* help = m_options->helpWindowController)
        help->captureGuidesToggled(show);
    for (auto& view : m_views) {
        view->setShouldShowSnapGrid(show);
        if (show)
            view->showViewsSnapGrid();
        else
            view->clearViewsSnapGrid();
    }
}

// ---- the post-selection step --------------------------------------------------------------

void RegionSelector::positionPostController() {
    // Places the controls around the selection from their current size and the offset in the
    // options. The region tips go first, as the controls take over from them.
    auto* post = m_options->postController;
    if (!post)
        return;
    for (auto& view : m_views)
        view->showRegionTipLayer(false);
    const QRectF frame = RectHelpers::generateHUDRectAroundCaptureRect(
        m_currentSelectionRect, post->windowFrame().size(), m_options->postControllerSizeOffset,
        m_screens);
    post->setWindowFrame(frame, true, true);
}

void RegionSelector::showPostController() {
    auto* post = m_options->postController;
    if (!post)
        return;
    post->willShowWindow();
    // Raised before it is ordered to the front, since the overlay windows would otherwise cover
    // it.
    post->raiseAboveOverlay();
    post->orderFront();
    // The views' own buttons give way only if the controls really appeared; otherwise the user
    // would be left with neither.
    if (post->isVisible())
        for (auto& view : m_views)
            view->hideAllButtons();
}

void RegionSelector::hidePostController() {
    auto* post = m_options->postController;
    // The ready layer belongs to video mode and stays there; in the other modes it goes even when
    // no controls are set.
    if (!m_options->videoMode)
        for (auto& view : m_views)
            view->showReadyLayer(false);
    if (!post)
        return;
    post->willHideWindow();
    post->orderOut();
}

void RegionSelector::startPostSelection() {
    // Without controls there is no step to start, and the overlay stays as it is.
    if (!m_options->postController)
        return;
    for (auto& view : m_views) {
        view->hideCrosshairs(true);
        view->clearViewsSnapGrid();
    }
    if (m_options->helpWindowController)
        m_options->helpWindowController->close();
    CursorHider::unhide(m_host);
    // The rectangle is fixed from here on: polls no longer replace it with what lies under the
    // pointer, and its handles become active.
    m_windowSelectionMode = false;
    if (m_options->videoMode)
        for (auto& view : m_views)
            view->showReadyLayer(m_options->showReadyToRecordView);
    positionPostController();
    m_host.setPointerShape(PointerShape::OpenHand);
    // Measured before the controls show, so a lock switched on there keeps the shape just
    // selected.
    updateAspectRatio();
    showPostController();
}

// Width by height: 200 by 100 gives 2. With a zero side the ratio is 1, which avoids a division by
// zero.
void RegionSelector::updateAspectRatio() {
    const QRectF& r = m_currentSelectionRect;
    m_aspectRatio = (r.width() != 0 && r.height() != 0) ? r.width() / r.height() : 1.0;
}

// The ratio is measured again on each toggle, so the lock keeps the shape of this moment and not
// that of an earlier one.
void RegionSelector::toggleLockAspectRatio() {
    m_lockAspectRatio = !m_lockAspectRatio;
    updateAspectRatio();
}

// Confirms the rectangle after the post-selection step. If it still equals the window or screen at
// the release point, that is reported as such; after a nudge by a single point it no longer
// matches and goes out as a plain region.
void RegionSelector::select() {
    // Cleared before a strategy runs, because the strategies call endSelecting, which would
    // otherwise leave the overlay open.
    m_doPostStep = false;
    const WindowInfoRef w = getWindowInfoForPoint(m_mouseUpLocation);
    const QRectF S = ScreenLookup::screenRectForPoint(m_mouseUpLocation, m_screens);
    if (w && !w->isDesktop() && w->frame() == m_currentSelectionRect)
        m_strategy->windowSelected(w);
    else if (S == m_currentSelectionRect &&
             ScreenLookup::screenIDForPt(m_mouseUpLocation, m_screens))
        m_strategy->screenSelected(*ScreenLookup::screenIDForPt(m_mouseUpLocation, m_screens));
    else
        m_strategy->regionSelectedWithRect(m_currentSelectionRect);
}

// Goes back to detecting without ending the session. The strategy and the regions collected so far
// stay, which lets flagsChanged or the next release finish the list.
void RegionSelector::redoSelection() {
    hidePostController();
    m_mouseDown = false;
    m_mouseDownCursorRectIndex = -1;
    // A null press point also tells handleArrowKeys that there is no rectangle to nudge yet.
    m_mouseDownLocation = QPointF(0, 0);
    m_currentScreenLocation = QPointF(0, 0);
    m_windowSelectionMode = true;
    setLastMouseLocation(QPointF(0, 0));
    for (auto& view : m_views)
        view->reset();
    startSelecting();
}

void RegionSelector::cancelSelection() {
    // Both flags are read by endSelecting, so they must be cleared before it: the overlay then
    // closes and the controls go with it. The parent hears of it last.
    m_doPostStep = false;
    m_showPostController = false;
    endSelecting();
    m_parent->selectionCancelled();
}

// Closes the overlay but keeps the controls on screen. The flag has to be set first, since
// endSelecting copies it for the delayed close.
void RegionSelector::beginPostSelection() {
    m_doPostStep = false;
    m_showPostController = true;
    endSelecting();
}

// ---- size guides --------------------------------------------------------------------------

bool RegionSelector::updateAspectGridsWithView(size_t v, bool useResizeAnchor) {
    // The guide hangs on the point that stays fixed: the resize anchor for a handle, the press
    // point for a new rectangle.
    const QPointF a = useResizeAnchor ? m_anchorResize : m_mouseDownLocation;
    const QSizeF D = generateAspectModeGridForView(v, a, m_currentScreenLocation);
    // A snapped view is handled first, even if no preset fits any more, because it must be able to
    // let go. True tells the caller not to push the rectangle to this view again.
    if (m_views[v]->snapGridSnapped())
        return handleCurrentlySnappedGrid(v, a, D);
    if (m_aspectMode == 1 && !D.isNull())
        return handleCurrentlyUnsnappedGrid(v, a, D);
    return false;
}

// Looks for the first preset close to the current selection and puts its guide into the view.
// m_aspectMode is 1 only if one was found, and the size returned is in points.
QSizeF RegionSelector::generateAspectModeGridForView(size_t v, const QPointF& a, const QPointF& m) {
    const QRectF F = m_viewFrames.at(int(v));
    m_aspectMode = 0;
    const int q = ControlPointHelpers::aspectQuadrantForAnchorPt(a, m);
    // The pointer is on the anchor, so there is no side on which to draw a guide.
    if (q == -1)
        return {};
    // Presets are compared in pixels, unless the options show sizes in points; the view's scale
    // converts between the two.
    const qreal scale = m_options->showDimensionsInPoints ? 1 : m_views[v]->windowScale();
    for (const QSizeF& P : m_snapDimensions) {
        const QSizeF s = m_currentSelectionRect.size() * scale;
        if (s.width() >= F.width() && s.height() >= F.height())
            return {};
        const float rw = float(s.width() / P.width()), rh = float(s.height() / P.height());
        // Both sides must be within a fifth of the preset. At scale 2 a selection of 620 by 350
        // points counts as 1240 by 700 and is about 0.97 of 1280 by 720 on each side; the guide is
        // then 640 by 360 points.
        if (rw > 0.8f && rw < 1.2f && rh > 0.8f && rh < 1.2f) {
            const QSizeF inPoints = P / scale;
            const QRectF G = ControlPointHelpers::calculateAspectGridForSelectionRect(
                m_currentSelectionRect, inPoints, q);
            // A guide that would reach off the screens is passed over and the next preset is
            // tried.
            if (ScreenLookup::screensContainRect(G, m_screens)) {
                m_views[v]->setSnapGrid(G.translated(-F.topLeft()), inPoints);
                m_aspectMode = 1;
                return inPoints;
            }
        }
    }
    return {};
}

// Snaps when both sides are within the tolerance. With 3 points, 638 by 358 goes to 640 by 360 and
// 636 by 358 stays as drawn. The snapped rectangle is also kept in m_currentSnapRect, which the
// release from the guide needs later.
QRectF RegionSelector::snapSelectionRectangle(const QPointF& a, const QPointF& k, const QSizeF& D,
                                              qint32 i) {
    const QRectF R = m_currentSelectionRect;
    if (std::abs(float(R.width() - D.width())) > m_snapTolerance ||
        std::abs(float(R.height() - D.height())) > m_snapTolerance) {
        m_shouldSnap = false;
        return R;
    }
    m_shouldSnap = true;
    m_currentSnapRect = createRectAndAccountForAspectRatio(a, k, i);
    return m_currentSnapRect;
}

// Tries to catch a free selection on the guide. It returns false even after a snap, so the caller
// still pushes the changed rectangle to the view.
bool RegionSelector::handleCurrentlyUnsnappedGrid(size_t v, const QPointF& a, const QSizeF& D) {
    const qint32 i = m_mouseDownCursorRectIndex;
    const QPointF c =
        ControlPointHelpers::controlPointForAnchorPt(a, m_currentScreenLocation, D, i);
    const QPointF k = ControlPointHelpers::cornerPointForControlPoint(c, a, i);
    m_currentSelectionRect = snapSelectionRectangle(a, k, D, i);
    const QRectF F = m_viewFrames.at(int(v));
    // Only the view under the pointer becomes snapped; the others stay free although the rectangle
    // is the same.
    if (m_shouldSnap && F.contains(m_currentScreenLocation)) {
        if (!shouldLockAspectRatio())
            m_views[v]->setCursorLocation(k -
                                          F.topLeft()); // the crosshair jumps to the snapped corner
        m_views[v]->setSnapGridSnapped(true);
        // Once caught, the tolerance widens from 3 to 20 points, so that small movements do not
        // make the selection flicker between snapped and free.
        m_snapTolerance = 20;
    } else {
        m_views[v]->setSnapGridSnapped(false);
        m_snapTolerance = 3;
    }
    return false;
}

bool RegionSelector::handleCurrentlySnappedGrid(size_t v, const QPointF& a, const QSizeF& D) {
    const qint32 i = m_mouseDownCursorRectIndex;
    const QPointF m = m_currentScreenLocation;
    const bool locked = shouldLockAspectRatio();
    // Measured against the guide that is drawn, not against D, which is empty when no preset fits
    // any more.
    const QPointF c =
        ControlPointHelpers::controlPointForAnchorPt(a, m, m_views[v]->rawSnapGridRect().size(), i);
    QPointF t = m;
    if (locked) {
        // With the aspect lock the pointer may be away from the corner it drags, so the distance
        // is taken from the point the locked rectangle would really have.
        const QRectF T = RectHelpers::createRectWithAspectRatio(m_aspectRatio, a, m, false, false,
                                                                i, m_options->videoMode, m_screens);
        t = ControlPointHelpers::controlPointForRect(T, a, i);
    }
    // Lets go: the rectangle follows the pointer again, the tolerance returns to 3 and false has
    // the caller push the result.
    if (ControlPointHelpers::shouldUnsnapFromControlPoint(c, t, i)) {
        QPointF u = m;
        const QRectF& S = m_currentSnapRect;
        // An edge drag keeps the snapped size across its own axis, so the coordinate opposite the
        // anchor is taken: for a snapped x from 100 to 740 and an anchor at 740 that is 100. With
        // the lock it is the anchor's own coordinate, the middle of the side.
        if (i == 1 || i == 7)
            u = QPointF(locked ? a.x() : (S.x() == a.x() ? S.right() : S.x()), m.y());
        else if (i == 3 || i == 5)
            u = QPointF(m.x(), locked ? a.y() : (S.y() == a.y() ? S.bottom() : S.y()));
        m_currentSelectionRect = createRectAndAccountForAspectRatio(a, u, i);
        m_views[v]->setSnapGridSnapped(false);
        m_snapTolerance = 3;
        return false;
    }
    m_snapTolerance = 20;
    const QPointF c2 = ControlPointHelpers::controlPointForAnchorPt(a, m, D, i);
    const QPointF k = ControlPointHelpers::cornerPointForControlPoint(c2, a, i);
    m_currentSelectionRect = snapSelectionRectangle(a, k, D, i);
    if (!locked)
        m_views[v]->setCursorLocation(k - m_viewFrames.at(int(v)).topLeft());
    return true;
}

// The options are used without a null test throughout the class, so a null reference is ignored
// and the old ones stay.
void RegionSelector::setCaptureOptions(const CaptureOptionsRef& options) {
    if (options)
        m_options = options;
}

void RegionSelector::setPostController(SelectionPostController* controller) {
    // Controls being replaced are taken off the screen; setting the same ones again does not hide
    // them.
    if (m_options->postController && m_options->postController != controller)
        m_options->postController->orderOut();
    m_options->postController = controller;
    // Having controls is what turns the post-selection step on, and null turns it off.
    // m_doPostStep is left as it is.
    m_options->doPostSelection = controller != nullptr;
    if (controller) {
        controller->setDelegate(this);
        // If the step is pending or its controls were to stay on screen, the new ones appear at
        // once beside the current selection.
        if (m_doPostStep || m_showPostController) {
            positionPostController();
            showPostController();
        }
    }
}

// The labels depend on the visible part of the screen where the press happened. With no screen
// there a size of zero is passed.
QStringList RegionSelector::presetSizes() const {
    const auto screen = ScreenLookup::screenContainingPoint(m_mouseDownLocation, false, m_screens);
    return VideoHelpers::dimensionsLabelsForScreenSize(screen ? screen->visibleFrame.size()
                                                              : QSizeF(0, 0));
}

void RegionSelector::selectPresetSize(const QString& label) {
    // Labels and sizes are parallel lists: the position of the label picks the size.
    const qsizetype index = VideoHelpers::dimensionsLabels().indexOf(label);
    const QList<QSizeF> sizes = VideoHelpers::dimensionsPresets();
    if (index < 0 || index >= sizes.size())
        return; // a label of no preset changes nothing
    // The new rectangle starts at the press point and grows towards the release point. Passing it
    // through startModifyingRect rounds it, shows it and places the controls again.
    startModifyingRect(RectHelpers::selectionRectWithNewSize(
        sizes.at(index), m_mouseDownLocation, m_mouseUpLocation, m_options->videoMode, m_screens));
}
