/*
 * Takes a snapshot of screens and windows, opens a region selector or window picker over it, and
 * relays the outcome to the listener. Each start method refills the member lists, and the result
 * callbacks later look up window and screen frames in those same lists, so the lists must match
 * what the open overlay shows. The selection callbacks run the listener through forward, which
 * turns an exception into an error report. A selection that cannot open goes through openFailed
 * instead, which tells the listener and makes the start method answer false.
 */
#include "Libraries/KRVRegionSelection/RegionSelectorController.h"

#include "Libraries/KRVRegionSelection/StaticScreenCapture.h"
#include "Libraries/KRVRegionSelection/WindowLevelHelpers.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringTables.h"

#include <exception>

namespace {
// Serves both as the translation table and as the error domain.
const QString kTable = QStringLiteral("KRVRegionSelection");
}

// Null options are replaced by default ones, so the other methods can read m_options without a
// check. The listener is neither owned nor checked: it must be non-null and outlive the
// controller.
RegionSelectorController::RegionSelectorController(
    SelectionStatusListenerProtocol* listener, CaptureOptionsRef options,
    MultiScreenWindowManager::Environment environment, Sources sources)
    : m_listener(listener),
      m_options(options ? std::move(options) : std::make_shared<CaptureOptions>()),
      m_environment(std::move(environment)), m_sources(std::move(sources)) {}

RegionSelectorController::~RegionSelectorController() = default;

// The exception's own text goes to the log and into userInfo; the message meant for the user stays
// general and translated.
Platform::Error RegionSelectorController::internalErrorForException(const QString& exception) {
    Platform::log(QStringLiteral("KRV region selector exception: %@"), exception);
    Platform::Error error;
    error.domain = kTable;
    error.code = -1;
    error.message = Platform::tr(kTable, QStringLiteral("Internal error"));
    error.recoverySuggestion = Platform::tr(
        kTable,
        QStringLiteral("Try again.  If problems persist, quit and relaunch the application."));
    error.userInfo.insert(QStringLiteral("Exception"), exception);
    return error;
}

void RegionSelectorController::captureScreenImages() {
    m_screenImages.clear();
    // A list of screens given in the environment wins over the system's. An empty list with
    // useSystemScreens off stays empty, and then no picture is taken.
    m_screens = m_environment.screens.isEmpty() && m_environment.useSystemScreens
                    ? Platform::Screens::all()
                    : m_environment.screens;
    // With an own picture source the verdict starts as true, and the loop below can only lower it;
    // for the desktop grab the capture module decides.
    m_screenImagesOpaque =
        m_sources.screenImage ? true : StaticScreenCapture::screenBitmapsAreOpaque();
    for (const auto& screen : m_screens) {
        const QImage image = m_sources.screenImage
                                 ? m_sources.screenImage(screen.frame)
                                 : StaticScreenCapture::createScreenBitmapRepWithRect(screen.frame);
        if (!image.isNull())
            m_screenImages << image;
        // Judged by the format and not by the pixels: an ARGB picture lowers the verdict even if
        // each pixel is opaque, unless the source vouches for it. A null picture has no alpha
        // channel and leaves the verdict as it is.
        if (m_sources.screenImage && !m_sources.screenImagesAreOpaque && image.hasAlphaChannel())
            m_screenImagesOpaque = false;
    }
}

// Destroys the current selector and picker at once instead of parking them, so it must not run
// while one of them is still handling an event. m_screens is kept, so selectScreen can still fall
// back to a frame, whereas selectWindowId finds no window afterwards.
void RegionSelectorController::releasePictures() {
    m_screenImages.clear();
    m_windowInfos.clear();
    m_menus.clear();
    m_retired.reset();
    m_retiredWindowPicker.reset();
    m_selector.reset();
    m_windowPicker.reset();
}

void RegionSelectorController::captureWindowRects() {
    Platform::Error error;
    m_windowInfos = WindowLevelHelpers::windowInfos(m_sources.windowServer, &error);
    // A missing window list does not stop the capture: the error is logged and the selection goes
    // on with whatever list came back.
    if (!error.isNull())
        Platform::log(QStringLiteral("No window list: %@"), error.description());
}

void RegionSelectorController::captureDesktopAndSystem(bool withImages) {
    for (int i = 0; i < m_screens.size(); ++i) {
        auto desktop = std::make_shared<WindowInfo>();
        desktop->setWindowID(0);
        desktop->setWindowLevel(WindowInfo::kDesktopLevel);
        desktop->setFrame(m_screens.at(i).frame);
        // X11 keeps no picture of the desktop apart from the windows on it: the screen as it
        // was stands in, dimmed beneath the thumbnails.
        if (withImages && i < m_screenImages.size())
            desktop->setImage(m_screenImages.at(i));
        // Appended behind the real windows. The list is searched front to back, so a desktop entry
        // answers for a point after the windows above it had their turn.
        m_windowInfos << desktop;
    }
}

void RegionSelectorController::removeTransparentWindows() {
    QList<WindowInfoRef> kept;
    // Desktop entries are exempt from the test, so the screens themselves stay selectable.
    for (const WindowInfoRef& info : m_windowInfos)
        if (info->isDesktop() || !info->isFullyTransparent())
            kept << info;
    m_windowInfos = kept;
}

QPainterPath RegionSelectorController::createPathFromMenus(const QList<MenuRef>& menus) {
    QPainterPath path;
    // With the odd-even rule, a strip shared by a menu and its submenu would count as outside;
    // winding makes overlapping frames add up. simplified() then merges them into one outline
    // without inner edges.
    path.setFillRule(Qt::WindingFill);
    for (const MenuRef& menu : menus) {
        path.addRect(menu->frame());
        if (menu->isRoot())
            path.addRect(menu->sourceFrame());
    }
    return path.simplified();
}

QString RegionSelectorController::noWindowPicturesText() {
    return Platform::tr(kTable, QStringLiteral("The pictures of the windows cannot be taken."));
}

bool RegionSelectorController::startPickingWindow() {
    prepScreensAndWindows();
    // Prepared once for both early failures below, which differ in their recovery suggestion
    // alone.
    Platform::Error error;
    error.domain = kTable;
    error.code = -2;
    error.message = noWindowPicturesText();
    // Without them the picker would show no window and read as cancelled: say why instead.
    std::shared_ptr<Platform::Display::WindowServer> current;
    Platform::Display::WindowServer* server = m_sources.windowServer;
    if (!server) {
        // The shared pointer is declared outside this block so that the server stays alive for the
        // whole method, while the code below uses the plain pointer.
        current = Platform::Display::WindowServer::current();
        server = current.get();
    }
    if (!server || !server->hasCoveredWindowImages()) {
        error.recoverySuggestion = Platform::tr(
            kTable,
            QStringLiteral(
                "The X server does not offer the Composite extension, which keeps the pictures of "
                "covered windows. Start it with Composite to pick windows."));
        return openFailed(error);
    }
    // Has to come before the loop, which sorts the windows by whether a picture could be had.
    WindowLevelHelpers::fillInImageForWindowInfos(m_windowInfos, server);
    QList<WindowInfoRef> shown;
    int unavailable = 0;
    for (const WindowInfoRef& info : m_windowInfos) {
        if (info->imageUnavailable()) {
            ++unavailable;
            Platform::log(QStringLiteral("Window %d has no picture; the picker leaves it out"),
                          info->windowID());
            continue;
        }
        shown << info;
    }
    // Failing needs both conditions. With 2 of 5 windows lacking a picture the picker opens on the
    // other 3; with 5 of 5 it gives up; with no windows at all it goes on and shows the desktop
    // entries.
    if (unavailable > 0 && shown.isEmpty()) {
        error.recoverySuggestion =
            Platform::tr(kTable,
                         QStringLiteral("None of the %1 windows on the screen gave its picture."))
                .arg(unavailable);
        return openFailed(error);
    }
    m_windowInfos = shown;
    // Added after the count above, so that shown.isEmpty() and the number in the message speak of
    // windows alone.
    captureDesktopAndSystem(true);
    removeTransparentWindows();
    // The old picker is parked like the old selector in prepRegion; the one parked before it is
    // destroyed by this assignment.
    if (m_windowPicker)
        m_retiredWindowPicker = std::move(m_windowPicker);
    auto environment = m_environment;
    // Pins the overlay to the very screens the pictures were taken of. Switching useSystemScreens
    // off keeps an empty list from being filled anew with a different set.
    environment.screens = m_screens;
    environment.useSystemScreens = false;
    Platform::Error openError;
    m_windowPicker = WindowPicker::create(this, m_screenImages, m_windowInfos, m_options,
                                          environment, &openError);
    if (!m_windowPicker)
        return openFailed(openError);
    // Mode 2 means the window picker, 1 the region selector, and 0 that neither was opened yet. It
    // is set before the start call, so it keeps this value even if starting fails.
    m_currentSelectionMode = 2;
    if (!m_windowPicker->startSelecting(&openError))
        return openFailed(openError);
    return true;
}

void RegionSelectorController::prepScreensAndWindows() {
    captureScreenImages();
    captureWindowRects();
}

// Builds the selector and gives it menus and cursor, but shows nothing; the start methods open it
// afterwards with the call that fits.
bool RegionSelectorController::prepRegion() {
    prepScreensAndWindows();
    captureDesktopAndSystem();
    if (m_selector) // the old one may still be finishing its last event
        m_retired = std::move(m_selector);
    auto environment = m_environment;
    environment.screens = m_screens;
    environment.useSystemScreens = false;
    Platform::Error error;
    m_selector =
        RegionSelector::create(this, m_screenImages, m_windowInfos, m_options, environment, &error);
    if (!m_selector)
        return openFailed(error);
    m_currentSelectionMode = 1;
    m_menus.clear();
    // The menu search uses the same window server, screens and picture source as the snapshot, so
    // the menu outline matches what the overlay shows.
    if (m_options->shouldCaptureSurroundingMenus) {
        MenuCreator::Sources menuSources;
        menuSources.windowServer = m_sources.windowServer;
        menuSources.accessibility = m_environment.accessibility;
        menuSources.screens = m_screens;
        menuSources.screenPicture = m_sources.screenImage;
        m_menus = MenuCreator::menusFromWindowInfos(m_windowInfos, menuSources);
        m_selector->setMenuPath(createPathFromMenus(m_menus));
    }
    m_selector->setCursorImage(m_cursorImage);
    m_selector->setCursorPosition(m_cursorPosition);
    return true;
}

// Answers false in every case, so callers can report and leave in a single return statement.
bool RegionSelectorController::openFailed(const Platform::Error& error) {
    Platform::log(QStringLiteral("The selection could not open: %@"), error.description());
    m_listener->selectionFailedWithError(error);
    return false;
}

bool RegionSelectorController::startSelectingRegion() {
    if (!prepRegion())
        return false;
    Platform::Error error;
    if (!m_selector->startSelecting(&error))
        return openFailed(error);
    return true;
}

bool RegionSelectorController::startModifyRegion(const QRectF& rect) {
    if (!prepRegion())
        return false;
    Platform::Error error;
    if (!m_selector->startModifyingRect(rect, &error))
        return openFailed(error);
    return true;
}

// Without video or post-selection nothing has to be adjusted, so the stored rectangles are
// answered at once and no overlay opens. The snapshot is still taken first, so that screenImages()
// is filled when the listener hears the result. Otherwise the overlay opens on the first rectangle
// and the rest are not used.
bool RegionSelectorController::startRepeatCapture(const QList<QRectF>& rects) {
    if (!m_options->videoMode && !m_options->doPostSelection) {
        prepScreensAndWindows();
        if (rects.size() == 1)
            forward([&] { m_listener->selectionFinished(rects.first()); });
        else
            forward([&] { m_listener->selectRects(rects); });
        return true;
    }
    if (rects.isEmpty())
        return startSelectingRegion();
    return startModifyRegion(rects.first());
}

bool RegionSelectorController::startFullScreenCapture() {
    if (!m_options->videoMode && !m_options->doPostSelection) {
        captureScreenImages();
        forward([&] {
            // A false answer means the listener did not take the screen itself; it is then given
            // the first screen's frame as an ordinary region.
            if (!m_listener->selectScreen(0) && !m_screens.isEmpty())
                m_listener->selectionFinished(m_screens.first().frame);
        });
        return true;
    }
    // Needed for m_screens: the argument below is evaluated before startModifyRegion takes its own
    // snapshot.
    captureScreenImages();
    return startModifyRegion(m_screens.isEmpty() ? QRectF() : m_screens.first().frame);
}

// Runs the step before returning, which is why the callers' lambdas may capture their arguments by
// reference.
void RegionSelectorController::forward(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception& e) {
        selectionFailedWithException(QString::fromUtf8(e.what()));
    } catch (...) {
        selectionFailedWithException(QStringLiteral("unknown exception"));
    }
}

void RegionSelectorController::selectionFailedWithException(const QString& what) {
    const Platform::Error error = internalErrorForException(what);
    // The listener may be the very object that just threw, so a second exception is logged and
    // swallowed here instead of travelling into the selector's event handling.
    try {
        m_listener->selectionFailedWithError(error);
    } catch (...) {
        Platform::log(QStringLiteral("The listener failed again while told of a failure"));
    }
}

void RegionSelectorController::selectorFailed(const QString& what) {
    selectionFailedWithException(what);
}

void RegionSelectorController::selectionCancelled() {
    forward([&] { m_listener->selectionCancelled(); });
}

void RegionSelectorController::selectWindowId(qint32 windowID) {
    forward([&] {
        // True means the listener captures the window itself. Otherwise the frame noted in the
        // snapshot is reported as a region; an ID that is not in the list reports nothing.
        if (m_listener->selectWindowId(windowID))
            return;
        for (const auto& info : m_windowInfos)
            if (info->windowID() == windowID)
                m_listener->selectionFinished(info->frame());
    });
}

void RegionSelectorController::selectScreen(quint64 index) {
    forward([&] {
        if (m_listener->selectScreen(index))
            return;
        // Compared as quint64 before the index is narrowed to int, so a huge value cannot wrap
        // into range. With two screens, index 2 reports nothing.
        if (index < quint64(m_screens.size()))
            m_listener->selectionFinished(m_screens.at(int(index)).frame);
    });
}

void RegionSelectorController::selectRect(const QRectF& rect) {
    forward([&] { m_listener->selectionFinished(rect); });
}

void RegionSelectorController::showAccessibilityPrompt() {
    forward([&] { m_listener->showAccessibilityPrompt(); });
}

void RegionSelectorController::selectScrollingWindowId(qint32 windowID,
                                                       const AccessibilityElementRef& area,
                                                       qint32 direction) {
    forward([&] { m_listener->selectScrollingWindowId(windowID, area, direction); });
}

bool RegionSelectorController::selectMenus() {
    // Stays false when the listener throws; by then forward has already reported the failure.
    bool answered = false;
    forward([&] { answered = m_listener->selectMenus(m_menus); });
    return answered;
}

bool RegionSelectorController::selectRects(const QList<QRectF>& rects) {
    forward([&] { m_listener->selectRects(rects); });
    // Says that the rectangles were taken over, not that the listener succeeded; a failure has
    // been reported by forward.
    return true;
}
