#include "Platform/Display/InputSynthesizer.h"

#include "Platform/Display/XConnection.h"

#include <QMutex>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace Platform::Display {

namespace {

QMutex& currentMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<InputSynthesizer>& currentSynthesizer() {
    static std::shared_ptr<InputSynthesizer> synthesizer;
    return synthesizer;
}

bool noConnection(Error* error) {
    return fail(error, kDisplayErrorDomain, kNoDisplay, QStringLiteral("The X display has gone."));
}

bool requestFailed(Error* error, xcb_generic_error_t* problem, const QString& what) {
    Error e{kDisplayErrorDomain, kNoDisplay, what, {}, {}};
    if (problem)
        e.userInfo.insert(QString::fromLatin1(kXErrorCodeKey), int(problem->error_code));
    std::free(problem);
    fail(error, e);
    return false;
}

quint8 buttonFor(InputSynthesizer::Wheel direction) {
    switch (direction) {
    case InputSynthesizer::Wheel::Up:
        return 4;
    case InputSynthesizer::Wheel::Down:
        return 5;
    case InputSynthesizer::Wheel::Left:
        return 6;
    case InputSynthesizer::Wheel::Right:
        return 7;
    }
    return 5;
}

} // namespace

std::shared_ptr<InputSynthesizer> InputSynthesizer::current(Error* error) {
    QMutexLocker lock(&currentMutex());
    if (currentSynthesizer())
        return currentSynthesizer();
    auto connection = XConnection::forDesktop(error);
    if (!connection)
        return nullptr;
    if (!connection->hasExtension(Extension::XTest)) {
        fail(error, kDisplayErrorDomain, kMissingExtension,
             QStringLiteral("The X server lacks the XTEST extension: no window can be scrolled."));
        return nullptr;
    }
    currentSynthesizer() = std::make_shared<XInputSynthesizer>(std::move(connection));
    return currentSynthesizer();
}

void InputSynthesizer::install(std::shared_ptr<InputSynthesizer> synthesizer) {
    QMutexLocker lock(&currentMutex());
    currentSynthesizer() = std::move(synthesizer);
}

XInputSynthesizer::XInputSynthesizer(std::shared_ptr<XConnection> connection)
    : m_connection(std::move(connection)) {}

bool XInputSynthesizer::warpPointer(const QPoint& rootPixels, Error* error) {
    xcb_connection_t* c = m_connection->connection();
    if (!c)
        return noConnection(error);
    const xcb_void_cookie_t cookie =
        xcb_test_fake_input_checked(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, m_connection->root(),
                                    qint16(rootPixels.x()), qint16(rootPixels.y()), 0);
    if (xcb_generic_error_t* problem = xcb_request_check(c, cookie))
        return requestFailed(error, problem, QStringLiteral("The pointer could not be moved."));
    return true;
}

bool XInputSynthesizer::wheel(Wheel direction, int clicks, Error* error) {
    xcb_connection_t* c = m_connection->connection();
    if (!c)
        return noConnection(error);
    const quint8 button = buttonFor(direction);
    xcb_void_cookie_t last{};
    for (int i = 0; i < clicks; ++i) {
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        last = xcb_test_fake_input_checked(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME,
                                           XCB_NONE, 0, 0, 0);
    }
    if (clicks > 0)
        if (xcb_generic_error_t* problem = xcb_request_check(c, last))
            return requestFailed(error, problem,
                                 QStringLiteral("The wheel clicks could not be made."));
    return true;
}

quint32 XInputSynthesizer::topLevelUnderPointer(Error* error) {
    xcb_connection_t* c = m_connection->connection();
    if (!c) {
        noConnection(error);
        return 0;
    }
    xcb_generic_error_t* problem = nullptr;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, m_connection->root()), &problem);
    if (!reply) {
        requestFailed(error, problem, QStringLiteral("The pointer could not be read."));
        return 0;
    }
    const quint32 child = reply->same_screen ? reply->child : 0;
    std::free(reply);
    return child;
}

} // namespace Platform::Display
