#include "Platform/Display/InputMonitor.h"

#include "Platform/Display/DisplayError.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Display/XKeyboard.h"
#include "Platform/Display/XProperties.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cerrno>
#include <mutex>
#include <thread>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace Platform::Display {

using Clock = std::chrono::steady_clock;

struct XInputMonitor::Private {
    std::chrono::milliseconds pointerInterval;
    std::shared_ptr<XConnection> connection;
    std::unique_ptr<XKeyboard> keyboard;
    quint8 opcode = 0;
    quint32 activeAtom = 0, netNameAtom = 0, utf8Atom = 0;
    // The active window, whose title changes are heard too (a browser's tab, an editor's file).
    quint32 watched = 0;
    int wake = -1;
    std::thread thread;
    std::thread::id threadId;
    std::mutex mutex; // start and stop
    Handler handler;
    bool stopped = false; // by the handler, on the thread

    Clock::time_point lastPointer;
    QPoint lastPosition{-1, -1};

    void run();
    void handle(xcb_generic_event_t* event);
    // Asks where the pointer is and tells a change.
    void samplePointer(Clock::time_point when);
    void emitButton(InputEvent::Kind kind, quint32 detail, Clock::time_point when);
    void emitActiveWindow(Clock::time_point when);
    QPoint pointer();
};

XInputMonitor::XInputMonitor(std::chrono::milliseconds pointerInterval)
    : d(std::make_unique<Private>()) {
    d->pointerInterval = pointerInterval;
}

XInputMonitor::~XInputMonitor() {
    stop();
}

bool XInputMonitor::start(Handler handler, Error* error) {
    std::lock_guard lock(d->mutex);
    if (d->thread.joinable())
        return true;
    auto connection = XConnection::open({}, error);
    if (!connection)
        return false;
    xcb_connection_t* c = connection->connection();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    bool usable = extension && extension->present;
    if (usable) {
        // Raw events reach the root whatever holds a grab from 2.1 on; 2.2 is what servers
        // of this age speak.
        auto* version =
            xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr);
        usable = version && (version->major_version > 2 ||
                             (version->major_version == 2 && version->minor_version >= 1));
        std::free(version);
    }
    if (!usable)
        return fail(error, kDisplayErrorDomain, kMissingExtension,
                    QStringLiteral("The X server has no XInput 2.1: the pointer and the keys "
                                   "cannot be followed."));
    struct {
        xcb_input_event_mask_t head;
        quint32 mask;
    } mask{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
           XCB_INPUT_XI_EVENT_MASK_RAW_MOTION | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
               XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS |
               XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    xcb_generic_error_t* selectError = xcb_request_check(
        c, xcb_input_xi_select_events_checked(c, connection->root(), 1, &mask.head));
    const quint32 properties = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_generic_error_t* propertyError =
        xcb_request_check(c, xcb_change_window_attributes_checked(c, connection->root(),
                                                                  XCB_CW_EVENT_MASK, &properties));
    const bool refused = selectError || propertyError;
    std::free(selectError);
    std::free(propertyError);
    if (refused)
        return fail(error, kDisplayErrorDomain, kMissingExtension,
                    QStringLiteral("The X server refused to report the pointer and the keys."));
    d->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->wake < 0)
        return fail(error, kDisplayErrorDomain, kNoDisplay,
                    QStringLiteral("The input listener could not be started."));
    d->connection = connection;
    d->opcode = extension->major_opcode;
    d->activeAtom = connection->atom("_NET_ACTIVE_WINDOW");
    d->netNameAtom = connection->atom("_NET_WM_NAME");
    d->utf8Atom = connection->atom("UTF8_STRING");
    d->watched = 0;
    d->keyboard = std::make_unique<XKeyboard>(connection);
    d->handler = std::move(handler);
    d->lastPointer = {};
    d->lastPosition = QPoint(-1, -1);
    d->stopped = false;
    d->thread = std::thread([this] { d->run(); });
    d->threadId = d->thread.get_id();
    return true;
}

void XInputMonitor::stop() {
    std::lock_guard lock(d->mutex);
    if (!d->thread.joinable())
        return;
    const quint64 one = 1;
    if (write(d->wake, &one, sizeof one) < 0) {
        // The counter is full only when it was already written: the thread is waking anyway.
    }
    if (std::this_thread::get_id() == d->threadId) {
        d->stopped = true; // the handler stopped it: the thread ends after this event
        return;
    }
    d->thread.join();
    close(d->wake);
    d->wake = -1;
    d->handler = nullptr;
    d->keyboard.reset();
    d->connection.reset();
}

void XInputMonitor::Private::run() {
    xcb_connection_t* c = connection->connection();
    emitActiveWindow(Clock::now());
    const int fd = xcb_get_file_descriptor(c);
    for (;;) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            if (!stopped)
                handle(event);
            std::free(event);
        }
        if (stopped)
            return;
        if (xcb_connection_has_error(c))
            return;
        const auto now = Clock::now();
        const auto due = lastPointer + pointerInterval;
        if (now >= due) {
            samplePointer(now);
            continue;
        }
        const int timeout = int(std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
        pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        if (poll(fds, 2, timeout) < 0 && errno != EINTR)
            return;
        if (fds[1].revents)
            return;
    }
}

void XInputMonitor::Private::samplePointer(Clock::time_point when) {
    lastPointer = Clock::now();
    const QPoint at = pointer();
    if (at == lastPosition)
        return;
    lastPosition = at;
    InputEvent event;
    event.kind = InputEvent::Kind::PointerMoved;
    event.when = when;
    event.position = at;
    if (handler)
        handler(event);
}

QPoint XInputMonitor::Private::pointer() {
    xcb_connection_t* c = connection->connection();
    auto* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, connection->root()), nullptr);
    const QPoint at = reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

void XInputMonitor::Private::emitButton(InputEvent::Kind kind, quint32 detail,
                                        Clock::time_point when) {
    // The place of a click is the pointer's now, not a sample behind it.
    samplePointer(when);
    InputEvent event;
    event.kind = kind;
    event.when = when;
    event.detail = detail;
    event.position = lastPosition;
    if (handler)
        handler(event);
}

void XInputMonitor::Private::emitActiveWindow(Clock::time_point when) {
    xcb_connection_t* c = connection->connection();
    InputEvent event;
    event.kind = InputEvent::Kind::ActiveWindowChanged;
    event.when = when;
    const QList<quint32> active =
        cardinals(c, xcb_get_property(c, 0, connection->root(), activeAtom, XCB_ATOM_WINDOW, 0, 1));
    event.window = active.isEmpty() ? 0 : active.first();
    if (event.window != watched) {
        // Only this client's interest in the windows changes; a window that has gone answers
        // with an error event, which is passed over.
        const quint32 none = XCB_EVENT_MASK_NO_EVENT, titles = XCB_EVENT_MASK_PROPERTY_CHANGE;
        if (watched)
            xcb_change_window_attributes(c, watched, XCB_CW_EVENT_MASK, &none);
        if (event.window)
            xcb_change_window_attributes(c, event.window, XCB_CW_EVENT_MASK, &titles);
        watched = event.window;
    }
    if (event.window) {
        const WindowNaming naming = windowNaming(c, event.window, netNameAtom, utf8Atom);
        event.windowClass = naming.className;
        event.windowTitle = naming.title;
    }
    if (handler)
        handler(event);
}

void XInputMonitor::Private::handle(xcb_generic_event_t* event) {
    const quint8 type = event->response_type & 0x7f;
    const Clock::time_point now = Clock::now();
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto* property = reinterpret_cast<xcb_property_notify_event_t*>(event);
        if ((property->atom == activeAtom && property->window == connection->root()) ||
            (property->window == watched &&
             (property->atom == netNameAtom || property->atom == XCB_ATOM_WM_NAME)))
            emitActiveWindow(now);
        return;
    }
    if (type == XCB_MAPPING_NOTIFY) {
        keyboard->reload();
        return;
    }
    if (type != XCB_GE_GENERIC)
        return;
    const auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != opcode)
        return;
    const auto* raw = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event);
    switch (generic->event_type) {
    case XCB_INPUT_RAW_MOTION:
        // A device moved it: asked at once unless it was just asked (the next ask is due
        // within the interval anyway).
        if (now - lastPointer >= pointerInterval)
            samplePointer(now);
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
    case XCB_INPUT_RAW_BUTTON_RELEASE:
        emitButton(generic->event_type == XCB_INPUT_RAW_BUTTON_PRESS
                       ? InputEvent::Kind::ButtonPressed
                       : InputEvent::Kind::ButtonReleased,
                   raw->detail, now);
        break;
    case XCB_INPUT_RAW_KEY_PRESS:
    case XCB_INPUT_RAW_KEY_RELEASE: {
        InputEvent key;
        key.kind = generic->event_type == XCB_INPUT_RAW_KEY_PRESS ? InputEvent::Kind::KeyPressed
                                                                  : InputEvent::Kind::KeyReleased;
        key.when = now;
        key.detail = raw->detail;
        key.keySym = keyboard->keySym(int(raw->detail));
        if (handler)
            handler(key);
        break;
    }
    default:
        break;
    }
}

} // namespace Platform::Display
