/*
 * Covers the chosen screens with overlay windows, polls the pointer on a timer and takes
 * everything down again when a step throws. The constructor picks the screens and creates a view
 * and a window for each, but showing them and starting the poll are separate calls. Each poll runs
 * through `guarded`, which on an exception first releases the desktop and then reports. The
 * destructor and the failure path share `tearDown`, so it has to work in whatever state the
 * manager is in.
 */
#include "Libraries/KRVRegionSelection/MultiScreenWindowManager.h"

#include "Platform/Core/Log.h"
#include "Platform/Core/UserDefaults.h"

#include <cmath>
#include <exception>

namespace {
// One flag for the whole process, shared by all hosts. It is not a counter: two hides are undone
// by a single unhide.
bool g_pointerHidden = false;
}

void CursorHider::hide(OverlayHost& host) {
    if (g_pointerHidden)
        return;
    host.setPointerShape(PointerShape::Hidden);
    g_pointerHidden = true;
}

void CursorHider::unhide(OverlayHost& host) {
    // Without a preceding hide the host is not asked for the arrow, so a hand shape set meanwhile
    // stays as it is.
    if (!g_pointerHidden)
        return;
    host.setPointerShape(PointerShape::Arrow);
    g_pointerHidden = false;
}

bool CursorHider::isHidden() {
    return g_pointerHidden;
}

// `environment.host` is dereferenced at once and kept as a reference, so it must not be null and
// must outlive the manager. Null options are replaced by defaults.
MultiScreenWindowManager::MultiScreenWindowManager(CaptureOptionsRef options,
                                                   const Environment& environment,
                                                   const ViewFactory& viewFactory)
    : m_clock(environment.clock ? *environment.clock : Platform::Clock::system()),
      m_host(*environment.host), m_accessibility(environment.accessibility),
      m_options(options ? std::move(options) : std::make_shared<CaptureOptions>()),
      m_screens(environment.screens) {
    if (m_screens.isEmpty() && environment.useSystemScreens)
        m_screens = Platform::Screens::all();
    const QVariant mode = Platform::UserDefaults::standardUserDefaults().objectForKey(
        QStringLiteral("DisplayDebugMode"));
    bool ok = false;
    const int value = mode.toInt(&ok);
    // A setting that is absent or not a number leaves the mode at 0, which covers all screens.
    if (mode.isValid() && ok)
        m_displayDebugMode = value;
    findWindows(viewFactory);
}

MultiScreenWindowManager::~MultiScreenWindowManager() {
    tearDown();
}

void MultiScreenWindowManager::findWindows(const ViewFactory& viewFactory) {
    QList<QRectF> frames;
    const int count = int(m_screens.size());
    for (int i = 0; i < count; ++i) {
        const bool firstOnly = m_displayDebugMode == 1 || m_displayDebugMode == -1;
        const bool allButFirst = m_displayDebugMode == 2 || m_displayDebugMode == -2;
        if ((firstOnly && i > 0) || (allButFirst && i == 0))
            continue;
        QRectF frame = m_screens.at(i).frame;
        // Negative modes also shrink the overlay on a single-screen desktop: with -1 a 1920 by
        // 1080 screen gets a 640 by 540 window at the same origin.
        if (m_displayDebugMode < 0 && count == 1)
            frame.setSize(QSizeF(std::trunc(frame.width() / 3), std::trunc(frame.height() / 2)));
        frames << frame;
    }
    // A developer setting must never leave a selection without a window to take its keys
    // and clicks: with nothing chosen every screen gets its overlay.
    if (frames.isEmpty() && count > 0) {
        Platform::log(QStringLiteral("DisplayDebugMode %d leaves no screen; covering all screens"),
                      m_displayDebugMode);
        for (const auto& screen : m_screens)
            frames << screen.frame;
    }
    for (const QRectF& frame : frames) {
        if (viewFactory) {
            std::unique_ptr<OverlayView> view = viewFactory(frame);
            // The window is given a bare pointer to the view, which stays valid when the owning
            // pointer is moved into the list. Frame, view and window are stored only once the
            // window exists, so the lists keep matching indexes.
            auto window = view ? m_host.createWindow(frame, view.get(), this) : nullptr;
            if (!window)
                continue;
            m_viewFrames << frame;
            m_overlayViews.push_back(std::move(view));
            m_windows.push_back(std::move(window));
            continue;
        }
        auto view = std::make_unique<RegionSelectorView>(frame, m_options, m_clock);
        auto window = m_host.createWindow(frame, view.get(), this);
        if (!window)
            continue;
        m_viewFrames << frame;
        m_views.push_back(std::move(view));
        m_windows.push_back(std::move(window));
    }
}

void MultiScreenWindowManager::showWindows() {
    for (auto& window : m_windows)
        window->makeKeyAndOrderFront();
}

void MultiScreenWindowManager::closeWindows() {
    for (auto& window : m_windows)
        window->close();
    // Only the windows are destroyed; the views and `m_viewFrames` remain readable afterwards.
    m_windows.clear();
}

bool MultiScreenWindowManager::windowsIgnoresMouseEvents() const {
    for (const auto& window : m_windows)
        if (!window->ignoresMouseEvents())
            return false;
    // Also the answer when there are no windows, for instance after they were closed.
    return true;
}

void MultiScreenWindowManager::setWindowsIgnoresMouseEvents(bool ignores) {
    for (auto& window : m_windows)
        window->setIgnoresMouseEvents(ignores);
}

void MultiScreenWindowManager::startPollingMouseLocation() {
    stopPollingMouseLocation();
    // Polling once right away makes the location current without waiting for the first 50 ms tick.
    pollMouse();
    m_pollTimer = m_clock.schedule(
        kPollInterval, [this] { pollMouse(); }, true);
}

void MultiScreenWindowManager::stopPollingMouseLocation() {
    m_pollTimer.cancel();
}

void MultiScreenWindowManager::pollMouse() {
    guarded([this] {
        m_host.inputHeartbeat();
        const QPointF raw = m_host.pointerLocation();
        // Whole points only: a move from 10.2 to 10.7 is 10 both times and counts as unchanged.
        const QPointF p(std::trunc(raw.x()), std::trunc(raw.y()));
        m_ptCurrentMouseLocation = p;
        if (p != m_ptLastMouseLocation)
            polledMouseLocationChangedWithPoint(p);
        else
            polledLocationUnchanged();
        // Updated after the hooks, so while they run the last location still holds the previous
        // poll's point and the current one the new point.
        m_ptLastMouseLocation = p;
    });
}

void MultiScreenWindowManager::guarded(const std::function<void()>& step) {
    // Steps that arrive while a failure is being handled are dropped, so teardown and reporting
    // cannot start a second round.
    if (m_inFailure)
        return;
    QString what;
    try {
        if (m_drill)
            m_drill();
        step();
        return;
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("unknown exception");
    }
    m_inFailure = true;
    // Teardown comes before the report, so the handler runs with the grab released and the windows
    // gone.
    tearDown();
    handleInternalFailure(what);
    m_inFailure = false;
}

void MultiScreenWindowManager::handleInternalFailure(const QString& what) {
    Platform::log(QStringLiteral("KRV region selector exception: %@"), what);
}

// May run repeatedly, since each part does nothing when already done. Closing the windows here
// also matters for the destructor: members are destroyed in reverse order of declaration, so the
// views would otherwise go before the windows created with pointers to them.
void MultiScreenWindowManager::tearDown() {
    stopPollingMouseLocation();
    if (m_host.holdsInput())
        m_host.releaseInput();
    CursorHider::unhide(m_host);
    closeWindows();
}
