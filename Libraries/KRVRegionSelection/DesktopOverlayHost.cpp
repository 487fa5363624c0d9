#include "Libraries/KRVRegionSelection/DesktopOverlayHost.h"

#include "Libraries/KRVRegionSelection/RegionSelectorView.h"

#include "Platform/Desktop/Screens.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The windows made ahead of a grab, and which preparation they belong to.
std::vector<QPointer<OverlayWidget>> g_prepared;
constexpr const char* kPlaceProperty = "overlayPlace";
quint64 g_preparation = 0;

// The field of a panel that takes the overlay's keys while it is edited, under Wayland.
QPointer<QWidget> g_keyReceiver;
std::function<void()> g_keysEnded;

// The receiver's own copy: the overlay's event goes on to the overlay when it is ignored.
bool handOn(QKeyEvent* event) {
    QWidget* receiver = g_keyReceiver.data();
    if (!receiver || !receiver->isVisible())
        return false;
    QKeyEvent handed(event->type(), event->key(), event->modifiers(), event->text(),
                     event->isAutoRepeat(), event->count());
    QCoreApplication::sendEvent(receiver, &handed);
    return true;
}

// Under Wayland no program places, stacks or grabs for itself: each overlay is a full-screen
// window of its own output, and the keyboard focus the desktop gives it stands in for a grab.
bool onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void dropPrepared() {
    for (QPointer<OverlayWidget>& widget : g_prepared)
        delete widget.data();
    g_prepared.clear();
    RegionSelectorView::dropPreparedCopies();
}

void populateInTheBackground(const uchar* bits, std::size_t bytes) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (std::uintptr_t(bits) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(bits) + bytes) & ~(page - 1);
    if (!bits || page == 0 || end <= begin)
        return;
    // A range gone meanwhile only makes the call fail; older kernels lack the advice and the
    // first frame pays as before.
    std::thread([begin, end] {
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
    }).detach();
}

OverlayWidget* takePrepared(const QRect& geometry) {
    for (auto it = g_prepared.begin(); it != g_prepared.end(); ++it) {
        if (*it && (*it)->property(kPlaceProperty).toRect() == geometry) {
            OverlayWidget* widget = it->data();
            g_prepared.erase(it);
            return widget;
        }
    }
    return nullptr;
}

class WidgetOverlayWindow : public OverlayWindow {
public:
    WidgetOverlayWindow(OverlayWidget* widget, const QRectF& frame)
        : m_widget(widget), m_frame(frame) {}
    ~WidgetOverlayWindow() override { close(); }
    QRectF frame() const override { return m_frame; }
    void makeKeyAndOrderFront() override {
        if (!m_widget)
            return;
        // A window prepared off the screens only moves into place: its map is done already.
        // It has held nothing to show until now, so its picture is painted first, while it is
        // still out of sight: moved in empty, the screen shows its black buffer until a paint.
        m_widget->repaint();
        const QRect place = Platform::Screens::toQt(m_frame).toRect();
        m_widget->setGeometry(place);
        if (onWayland()) {
            if (QScreen* screen = QGuiApplication::screenAt(place.center()))
                m_widget->setScreen(screen);
            m_widget->showFullScreen();
        } else {
            m_widget->show();
        }
        m_shown = true;
        m_widget->raise(); // override-redirect windows are stacked by us, not by a manager
        m_widget->activateWindow();
    }
    void close() override {
        if (m_widget) {
            m_widget->hide();
            delete m_widget.data();
        }
    }
    bool isVisible() const override { return m_shown && m_widget && m_widget->isVisible(); }
    void setIgnoresMouseEvents(bool ignores) override {
        m_ignores = ignores;
        if (m_widget)
            m_widget->setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
    }
    bool ignoresMouseEvents() const override { return m_ignores; }
    OverlayWidget* widget() const { return m_widget; }

private:
    QPointer<OverlayWidget> m_widget;
    QRectF m_frame;
    bool m_shown = false;
    bool m_ignores = true;
};

} // namespace

DesktopOverlayHost::DesktopOverlayHost(std::chrono::milliseconds watchdog) : m_watchdog(watchdog) {}

DesktopOverlayHost::~DesktopOverlayHost() {
    releaseInput();
}

std::unique_ptr<OverlayWindow>
DesktopOverlayHost::createWindow(const QRectF& frame, OverlayView* view, OverlayEventSink* sink) {
    OverlayWidget* widget = takePrepared(Platform::Screens::toQt(frame).toRect());
    if (widget)
        widget->adopt(this, view, sink);
    else
        widget = new OverlayWidget(this, frame, view, sink);
    return std::make_unique<WidgetOverlayWindow>(widget, frame);
}

void DesktopOverlayHost::prepareWindows(const QList<QRectF>& frames) {
    dropPrepared();
    const quint64 preparation = ++g_preparation;
    for (const QRectF& frame : frames) {
        auto* widget = new OverlayWidget(frame);
        const QRect place = widget->geometry();
        widget->setProperty(kPlaceProperty, place);
        // Mapped now, beyond every screen, so that the screen is left alone and the grab holds
        // none of it: after the grab the window only moves into place and paints.
        QRect beyond = place;
        beyond.moveTo(-2 * (place.width() + 10000), -2 * (place.height() + 10000));
        widget->setGeometry(beyond);
        widget->winId();
        if (QBackingStore* store = widget->backingStore()) {
            store->resize(widget->size());
            // A fresh buffer costs a fault per page at its first frame (the shared memory of
            // two screens, about 25 ms here): its pages are made now, while the wait runs, on
            // a worker, as the main thread maps the windows. Populating changes no pixel.
            QPaintDevice* device = store->paintDevice();
            if (device && device->devType() == QInternal::Image) {
                const auto* image = static_cast<const QImage*>(device);
                populateInTheBackground(image->constBits(), std::size_t(image->sizeInBytes()));
            }
        }
        widget->show();
        g_prepared.emplace_back(widget);
    }
    QTimer::singleShot(std::chrono::seconds(3), [preparation] {
        if (preparation == g_preparation)
            dropPrepared();
    });
}

void DesktopOverlayHost::dropPreparedWindows() {
    dropPrepared();
}

Qt::WindowType DesktopOverlayHost::panelWindowType(Qt::WindowType type) {
    return onWayland() ? Qt::ToolTip : type;
}

bool DesktopOverlayHost::panelsArePopups() {
    return onWayland();
}

void DesktopOverlayHost::placePanel(QWidget* panel, const QRect& frame) {
    if (!onWayland() || !panel->isVisible() || panel->geometry() == frame) {
        panel->setGeometry(frame);
        return;
    }
    panel->hide();
    panel->setGeometry(frame);
    showPanel(panel);
}

void DesktopOverlayHost::showPanel(QWidget* panel) {
    if (!onWayland()) {
        panel->show();
        panel->raise();
        return;
    }
    QWindow* overlay = nullptr;
    const QRect frame = panel->geometry();
    panel->winId();
    QWindow* own = panel->windowHandle();
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window != own && window->isVisible() &&
            (window->windowStates() & Qt::WindowFullScreen) &&
            window->geometry().intersects(frame) &&
            (!overlay || window->geometry().contains(frame)))
            overlay = window;
    if (overlay && own->transientParent() != overlay) {
        panel->hide();
        own->setTransientParent(overlay);
    }
    panel->show();
}

bool DesktopOverlayHost::handKeysTo(QWidget* receiver, std::function<void()> ended) {
    if (!onWayland() || !receiver)
        return false;
    g_keyReceiver = receiver;
    g_keysEnded = std::move(ended);
    return true;
}

void DesktopOverlayHost::takeKeysBack(QWidget* receiver) {
    if (g_keyReceiver != receiver)
        return;
    g_keyReceiver.clear();
    g_keysEnded = nullptr;
}

QPointF DesktopOverlayHost::pointerLocation() const {
    return Platform::Screens::fromQt(QPointF(QCursor::pos()));
}

void DesktopOverlayHost::warpPointer(const QPointF& location) {
    // The desktop alone moves the pointer under Wayland.
    if (onWayland())
        return;
    QCursor::setPos(Platform::Screens::toQt(location).toPoint());
}

bool DesktopOverlayHost::grabInput(OverlayWindow* window, Platform::Error* error) {
    auto* overlay = static_cast<WidgetOverlayWindow*>(window);
    if (!overlay || !overlay->widget())
        return Platform::fail(error, QStringLiteral("KRVRegionSelection"), -1,
                              QStringLiteral("No overlay window to grab for."));
    if (onWayland()) {
        overlay->widget()->activateWindow();
        overlay->widget()->setFocus(Qt::OtherFocusReason);
        m_focusHeld = true;
        return true;
    }
    m_grab = Platform::Display::InputGrab::acquire(quint32(overlay->widget()->winId()), error,
                                                   m_watchdog);
    if (!m_grab)
        return false;
    // Keys then reach the overlay even though no window manager gives it focus.
    overlay->widget()->setFocus(Qt::OtherFocusReason);
    return true;
}

void DesktopOverlayHost::releaseInput() {
    m_focusHeld = false;
    if (m_grab)
        m_grab->release();
    m_grab.reset();
}

void DesktopOverlayHost::inputHeartbeat() {
    if (m_grab)
        m_grab->heartbeat();
}

void DesktopOverlayHost::setPointerShape(PointerShape shape) {
    switch (shape) {
    case PointerShape::Arrow:
        m_cursor = Qt::ArrowCursor;
        break;
    case PointerShape::PointingHand:
        m_cursor = Qt::PointingHandCursor;
        break;
    case PointerShape::OpenHand:
        m_cursor = Qt::OpenHandCursor;
        break;
    case PointerShape::ClosedHand:
        m_cursor = Qt::ClosedHandCursor;
        break;
    case PointerShape::Hidden:
        m_cursor = Qt::BlankCursor;
        break;
    }
    for (QWidget* widget : m_widgets)
        widget->setCursor(m_cursor);
}

QList<quint32> DesktopOverlayHost::windowIds() const {
    QList<quint32> ids;
    for (QWidget* widget : m_widgets)
        if (widget->isVisible())
            ids << quint32(widget->winId());
    return ids;
}

OverlayWidget::OverlayWidget(DesktopOverlayHost* host, const QRectF& frame, OverlayView* view,
                             OverlayEventSink* sink)
    : OverlayWidget(frame) {
    adopt(host, view, sink);
}

OverlayWidget::OverlayWidget(const QRectF& frame)
    : QWidget(nullptr, onWayland() ? Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                                   : Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                         Qt::WindowStaysOnTopHint | Qt::Tool),
      m_host(nullptr), m_view(nullptr), m_sink(nullptr),
      m_qtOrigin(Platform::Screens::toQt(frame).topLeft()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setWindowTitle(QStringLiteral("Vistrel selection overlay"));
    setGeometry(Platform::Screens::toQt(frame).toRect());
}

void OverlayWidget::adopt(DesktopOverlayHost* host, OverlayView* view, OverlayEventSink* sink) {
    m_host = host;
    m_view = view;
    m_sink = sink;
    setCursor(host->m_cursor);
    view->setChangeHandler([this](const QRegion& dirty) { update(dirty); });
    host->m_widgets << this;
}

OverlayWidget::~OverlayWidget() {
    if (m_view)
        m_view->setChangeHandler({});
    if (m_host)
        m_host->m_widgets.removeAll(this);
}

void OverlayWidget::paintEvent(QPaintEvent*) {
    if (!m_view)
        return;
    QPainter painter(this);
    m_view->rootLayer()->paint(painter, height());
}

SelectorEvent OverlayWidget::mouseEvent(QMouseEvent* event) const {
    SelectorEvent e;
    // A Wayland client never learns where its window lies: the output's own place is used.
    e.location = Platform::Screens::fromQt(onWayland() ? m_qtOrigin + event->position()
                                                       : event->globalPosition());
    e.modifierFlags = SelectorEvent::modifiersFromQt(event->modifiers());
    return e;
}

void OverlayWidget::mousePressEvent(QMouseEvent* event) {
    // A click on the overlay ends a field's edit first, as leaving the field does.
    if (g_keyReceiver || g_keysEnded) {
        const bool alive = !g_keyReceiver.isNull();
        g_keyReceiver.clear();
        const std::function<void()> ended = std::exchange(g_keysEnded, nullptr);
        if (alive && ended)
            ended();
    }
    if (event->button() != Qt::LeftButton)
        return;
    // Buttons on the overlay take their clicks before the selection does.
    const QPointF inView(event->position().x(), height() - event->position().y());
    if (m_view->pressButtonAtPoint(inView)) {
        m_buttonPressed = true;
        return;
    }
    m_buttonPressed = false;
    m_sink->overlayMouseDown(mouseEvent(event));
}

void OverlayWidget::mouseMoveEvent(QMouseEvent* event) {
    if ((event->buttons() & Qt::LeftButton) && !m_buttonPressed)
        m_sink->overlayMouseDragged(mouseEvent(event));
}

void OverlayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !std::exchange(m_buttonPressed, false))
        m_sink->overlayMouseUp(mouseEvent(event));
    else if (event->button() == Qt::RightButton)
        m_sink->overlayRightMouseUp(mouseEvent(event));
}

void OverlayWidget::keyPressEvent(QKeyEvent* event) {
    if (handOn(event))
        return;
    const QPointF location = m_host->pointerLocation();
    const SelectorEvent e = SelectorEvent::fromQtKey(*event, location);
    if (SelectorEvent::isModifierKey(*event))
        m_sink->overlayFlagsChanged(e);
    else
        m_sink->overlayKeyDown(e);
}

void OverlayWidget::keyReleaseEvent(QKeyEvent* event) {
    if (handOn(event))
        return;
    if (SelectorEvent::isModifierKey(*event) && !event->isAutoRepeat())
        m_sink->overlayFlagsChanged(SelectorEvent::fromQtKey(*event, m_host->pointerLocation()));
}
