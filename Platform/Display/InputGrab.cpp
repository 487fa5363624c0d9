#include "Platform/Display/InputGrab.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/XConnection.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace Platform::Display {

namespace {

qint64 nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString statusText(uint8_t status) {
    switch (status) {
    case XCB_GRAB_STATUS_ALREADY_GRABBED:
        return QStringLiteral("already grabbed by another client");
    case XCB_GRAB_STATUS_INVALID_TIME:
        return QStringLiteral("invalid time");
    case XCB_GRAB_STATUS_NOT_VIEWABLE:
        return QStringLiteral("window not viewable");
    case XCB_GRAB_STATUS_FROZEN:
        return QStringLiteral("frozen by another grab");
    default:
        return QStringLiteral("status %1").arg(status);
    }
}

} // namespace

std::unique_ptr<InputGrab> InputGrab::acquire(quint32 window, Error* error,
                                              std::chrono::milliseconds watchdog,
                                              std::chrono::milliseconds patience) {
    return acquireDevices(window, true, error, watchdog, patience);
}

std::unique_ptr<InputGrab> InputGrab::acquireKeyboard(quint32 window, Error* error,
                                                      std::chrono::milliseconds watchdog,
                                                      std::chrono::milliseconds patience) {
    return acquireDevices(window, false, error, watchdog, patience);
}

std::unique_ptr<InputGrab> InputGrab::acquireDevices(quint32 window, bool pointer, Error* error,
                                                     std::chrono::milliseconds watchdog,
                                                     std::chrono::milliseconds patience) {
    auto connection = XConnection::forProcess(error);
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->connection();
    if (!c || window == 0) {
        fail(error, kDisplayErrorDomain, kGrabRefused,
             QStringLiteral("No window to grab the input for."));
        return nullptr;
    }
    const qint64 deadline = nowMs() + patience.count();
    uint8_t pointerStatus = pointer ? 0xff : XCB_GRAB_STATUS_SUCCESS, keyboardStatus = 0xff;
    bool releasedOwnPointer = false;
    for (;;) {
        if (pointerStatus != XCB_GRAB_STATUS_SUCCESS) {
            const uint16_t mask = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                  XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW |
                                  XCB_EVENT_MASK_LEAVE_WINDOW;
            auto cookie =
                xcb_grab_pointer(c, 1, window, mask, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                                 XCB_NONE, XCB_NONE, XCB_CURRENT_TIME);
            xcb_generic_error_t* e = nullptr;
            if (auto* reply = xcb_grab_pointer_reply(c, cookie, &e)) {
                pointerStatus = reply->status;
                std::free(reply);
            }
            std::free(e);
            // A press that reaches one of our own windows before the grab (an overlay shows
            // its first frame before it asks for the input, and a quick drag starts right
            // then) gives the toolkit's connection the button's implicit grab; the server
            // refuses a core grab beside it as "already grabbed" although it is ours. An
            // ungrab from this connection ends only grabs of our own, and the drag goes on
            // under ours.
            if (pointerStatus == XCB_GRAB_STATUS_ALREADY_GRABBED && !releasedOwnPointer &&
                connection->isQtConnection()) {
                releasedOwnPointer = true;
                xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
                continue;
            }
        }
        if (keyboardStatus != XCB_GRAB_STATUS_SUCCESS) {
            auto cookie = xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC,
                                            XCB_GRAB_MODE_ASYNC);
            xcb_generic_error_t* e = nullptr;
            if (auto* reply = xcb_grab_keyboard_reply(c, cookie, &e)) {
                keyboardStatus = reply->status;
                std::free(reply);
            }
            std::free(e);
        }
        if ((pointerStatus == XCB_GRAB_STATUS_SUCCESS &&
             keyboardStatus == XCB_GRAB_STATUS_SUCCESS) ||
            nowMs() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pointerStatus != XCB_GRAB_STATUS_SUCCESS || keyboardStatus != XCB_GRAB_STATUS_SUCCESS) {
        // Never keep half a grab.
        if (pointer && pointerStatus == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        if (keyboardStatus == XCB_GRAB_STATUS_SUCCESS)
            xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
        xcb_flush(c);
        const QString which = pointerStatus != XCB_GRAB_STATUS_SUCCESS
                                  ? QStringLiteral("pointer: ") + statusText(pointerStatus)
                                  : QStringLiteral("keyboard: ") + statusText(keyboardStatus);
        fail(error, kDisplayErrorDomain, kGrabRefused,
             QStringLiteral("The input could not be taken for the selection (%1).").arg(which));
        return nullptr;
    }
    std::unique_ptr<InputGrab> grab(new InputGrab);
    grab->m_connection = std::move(connection);
    grab->m_window = window;
    grab->m_pointer = pointer;
    grab->m_watchdog = watchdog;
    grab->m_held = true;
    grab->m_lastBeat = nowMs();
    if (watchdog.count() > 0)
        grab->m_thread = std::thread([g = grab.get()] { g->watch(); });
    return grab;
}

InputGrab::~InputGrab() {
    release();
}

void InputGrab::heartbeat() {
    m_lastBeat = nowMs();
}

void InputGrab::ungrab() {
    if (!m_held.exchange(false))
        return;
    xcb_connection_t* c = m_connection ? m_connection->connection() : nullptr;
    if (!c)
        return;
    if (m_pointer)
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    // A round trip, so the server has let go before anyone is told the selection ended.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void InputGrab::release() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    ungrab();
}

void InputGrab::watch() {
    const auto step = std::max(std::chrono::milliseconds(10),
                               std::min(std::chrono::milliseconds(250), m_watchdog / 4));
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        m_wake.wait_for(lock, step);
        if (m_stop)
            break;
        if (nowMs() - m_lastBeat.load() > m_watchdog.count()) {
            m_byWatchdog = true;
            ungrab();
            Platform::log(
                QStringLiteral(
                    "The selection stopped answering for %d ms; its input grab was released"),
                int(m_watchdog.count()));
            break;
        }
    }
}

} // namespace Platform::Display
