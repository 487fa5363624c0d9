/*
 * Opens or borrows one xcb connection, reads the chosen screen's root, and records which X
 * extensions are usable. `open` makes a private connection, while `forProcess` hands out one
 * shared by the process, and `forDesktop` puts a Wayland check in front of that. The ways in that
 * build a connection all go through `setUp`, which must succeed before the object is handed out,
 * because the extension bits and root values are filled there. The raw pointer is atomic because
 * the application's end clears it while other holders may still keep the object, so `atom` and
 * `flush` look at it before sending.
 */
#include "Platform/Display/XConnection.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/DisplayServer.h"

#include <QGuiApplication>
#include <QMutex>

#include <xcb/composite.h>
#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace Platform::Display {

namespace {

QString connectionProblem(int code) {
    switch (code) {
    case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
        return QStringLiteral("an extension is not supported");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return QStringLiteral("out of memory");
    case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
        return QStringLiteral("request too long");
    case XCB_CONN_CLOSED_PARSE_ERR:
        return QStringLiteral("the display name cannot be read");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return QStringLiteral("the server has no such screen");
    default:
        return QStringLiteral("the server cannot be reached or refused the connection");
    }
}

const xcb_extension_t* extensionId(Extension extension) {
    switch (extension) {
    case Extension::RandR:
        return &xcb_randr_id;
    case Extension::Shm:
        return &xcb_shm_id;
    case Extension::Composite:
        return &xcb_composite_id;
    case Extension::XFixes:
        return &xcb_xfixes_id;
    case Extension::Res:
        return &xcb_res_id;
    case Extension::XTest:
        return &xcb_test_id;
    }
    return nullptr;
}

// `setUp` walks this list to set the extension bits, so an extension absent from it would read as
// missing even where the server has it.
constexpr Extension kAllExtensions[] = {Extension::RandR,  Extension::Shm, Extension::Composite,
                                        Extension::XFixes, Extension::Res, Extension::XTest};

} // namespace

// Only an owned connection is closed here. Qt's is borrowed, and closing it would cut off the
// application's own windows.
XConnection::~XConnection() {
    if (m_owned && m_connection.load())
        xcb_disconnect(m_connection.load());
}

QString XConnection::extensionName(Extension extension) {
    switch (extension) {
    case Extension::RandR:
        return QStringLiteral("RANDR");
    case Extension::Shm:
        return QStringLiteral("MIT-SHM");
    case Extension::Composite:
        return QStringLiteral("Composite");
    case Extension::XFixes:
        return QStringLiteral("XFIXES");
    case Extension::Res:
        return QStringLiteral("X-Resource");
    case Extension::XTest:
        return QStringLiteral("XTEST");
    }
    return {};
}

std::shared_ptr<XConnection> XConnection::open(const QString& displayName, Error* error) {
    const QByteArray name = displayName.isEmpty() ? qgetenv("DISPLAY") : displayName.toLocal8Bit();
    if (name.isEmpty()) {
        fail(error, kDisplayErrorDomain, kNoDisplay,
             QStringLiteral("No X display: DISPLAY is not set."));
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(name.constData(), &screen);
    // `xcb_connect` returns an object even when it fails, so the failure shows only through this
    // check, and the failed object still has to be released with `xcb_disconnect`.
    if (const int problem = xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        fail(error, kDisplayErrorDomain, kNoDisplay,
             format(QStringLiteral("Cannot connect to the X display \"%@\" named by DISPLAY: %@."),
                    QString::fromLocal8Bit(name), connectionProblem(problem)));
        return nullptr;
    }
    std::shared_ptr<XConnection> result(new XConnection);
    if (!result->setUp(connection, screen, true, error))
        return nullptr;
    return result;
}

std::shared_ptr<XConnection> XConnection::forProcess(Error* error) {
    static QMutex mutex;
    static std::shared_ptr<XConnection> shared;
    // Held through the set-up as well, so two threads asking at once for the first time get the
    // same connection.
    QMutexLocker lock(&mutex);
    if (shared)
        return shared;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform answers the interface too, with no connection behind it.
    if (x11 && x11->connection()) {
        std::shared_ptr<XConnection> result(new XConnection);
        // Qt opened the default screen of DISPLAY.
        int screen = 0;
        const QByteArray name = qgetenv("DISPLAY");
        // The screen number is what follows a dot after the last colon. With ":0.1" the dot is at
        // 2 and the colon at 0, giving screen 1; with "a.b:0" the dot belongs to the host name,
        // and the screen stays 0.
        const int dot = name.lastIndexOf('.');
        if (dot > name.lastIndexOf(':'))
            screen = name.mid(dot + 1).toInt();
        if (!result->setUp(x11->connection(), screen, false, error))
            return nullptr;
        // Qt closes its connection with the application; what outlives it (grabbers and
        // their segments kept in statics) must not touch it after that.
        std::weak_ptr<XConnection> weak = result;
        // The handler holds a weak pointer so that it does not itself keep the connection alive.
        // Clearing the raw pointer reaches the holders that remain, and dropping `shared` makes
        // the next `forProcess` build a new object instead of returning one without a connection.
        QObject::connect(qGuiApp, &QObject::destroyed, [weak] {
            if (const auto connection = weak.lock())
                connection->m_connection.store(nullptr);
            QMutexLocker forget(&mutex);
            shared.reset();
        });
        shared = result;
        return shared;
    }
    // A failure leaves `shared` null, so the next call tries again.
    shared = open({}, error);
    return shared;
}

std::shared_ptr<XConnection> XConnection::forDesktop(Error* error) {
    // Tested before `forProcess`, so a refusal opens no connection.
    if (DisplayServer::detect() == DisplayServer::Kind::Wayland) {
        Error refusal{
            kDisplayErrorDomain,
            kNotX11,
            QStringLiteral("This desktop runs Wayland: the X display shows only part of it."),
            DisplayServer::waylandLimitationText(),
            {}};
        fail(error, refusal);
        return nullptr;
    }
    return forProcess(error);
}

bool XConnection::setUp(xcb_connection_t* connection, int screenNumber, bool owned, Error* error) {
    // Stored before anything can fail: when `setUp` returns false, the caller drops the object and
    // its destructor closes an owned connection.
    m_connection = connection;
    m_owned = owned;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    // Steps through the server's screens until the wanted one or the end. With two screens and
    // number 2, `rem` falls from 2 to 0 and the screen is refused below.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return fail(error, kDisplayErrorDomain, kNoDisplay,
                    QStringLiteral("The X display named by DISPLAY has no such screen."));
    m_root = it.data->root;
    m_rootVisual = it.data->root_visual;
    m_rootDepth = it.data->root_depth;
    m_width = it.data->width_in_pixels;
    m_height = it.data->height_in_pixels;

    // Sends the queries for all extensions together, so that the loop after it waits for about one
    // round trip instead of one for each extension.
    for (const Extension extension : kAllExtensions)
        xcb_prefetch_extension_data(connection,
                                    const_cast<xcb_extension_t*>(extensionId(extension)));
    for (const Extension extension : kAllExtensions) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(
            connection, const_cast<xcb_extension_t*>(extensionId(extension)));
        // Each extension has the bit of its place in the enum: Composite, at place 2, sets the
        // value 4. The data belongs to xcb's cache and must not be freed, unlike the version
        // replies below.
        if (data && data->present)
            m_extensions |= 1u << static_cast<int>(extension);
    }
    // The versions that decide what we may ask: XFixes 4 for cursor images and RandR 1.5 for
    // monitors. Without them the extension counts as missing.
    if (hasExtension(Extension::XFixes)) {
        // The version query also tells the server which version this client speaks, which XFixes
        // expects before its other requests. The null last argument discards an error, which then
        // shows as a null reply and clears the bit.
        auto* reply = xcb_xfixes_query_version_reply(
            connection, xcb_xfixes_query_version(connection, 4, 0), nullptr);
        if (!reply || reply->major_version < 4)
            m_extensions &= ~(1u << static_cast<int>(Extension::XFixes));
        std::free(reply);
    }
    if (hasExtension(Extension::RandR)) {
        auto* reply = xcb_randr_query_version_reply(
            connection, xcb_randr_query_version(connection, 1, 5), nullptr);
        // 1.4 is turned down, while 1.5 and any 2.x pass: the minor number counts only under major
        // 1.
        if (!reply || reply->major_version < 1 ||
            (reply->major_version == 1 && reply->minor_version < 5))
            m_extensions &= ~(1u << static_cast<int>(Extension::RandR));
        std::free(reply);
    }
    if (hasExtension(Extension::Composite)) {
        auto* reply = xcb_composite_query_version_reply(
            connection, xcb_composite_query_version(connection, 0, 2), nullptr);
        // Composite 0.2 brought the request that names a window's off-screen pixmap.
        if (!reply || (reply->major_version == 0 && reply->minor_version < 2))
            m_extensions &= ~(1u << static_cast<int>(Extension::Composite));
        std::free(reply);
    }
    if (hasExtension(Extension::Res)) {
        auto* reply = xcb_res_query_version_reply(connection,
                                                  xcb_res_query_version(connection, 1, 2), nullptr);
        if (!reply || (reply->server_major == 1 && reply->server_minor < 2))
            m_extensions &= ~(1u << static_cast<int>(Extension::Res));
        std::free(reply);
    }
    // A missing extension is logged and does not fail the set-up, so callers have to ask
    // `hasExtension` before using one.
    for (const Extension extension : kAllExtensions)
        if (!hasExtension(extension))
            log(QStringLiteral("The X server lacks the %@ extension."), extensionName(extension));
    return true;
}

bool XConnection::hasExtension(Extension extension) const {
    return m_extensions & (1u << static_cast<int>(extension));
}

quint32 XConnection::atom(const char* name) {
    const QByteArray key(name);
    QMutexLocker lock(&m_atomsMutex); // screens and grabs may be asked from worker threads
    // Looked up before the connection is tested, so names already known still resolve after the
    // connection has gone.
    if (const auto it = m_atoms.constFind(key); it != m_atoms.constEnd())
        return *it;
    xcb_connection_t* c = connection();
    if (!c)
        return 0;
    // The 0 for only-if-exists makes the server create an unknown name, so a result of 0 means
    // that the request failed, not that the atom is absent.
    auto* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, quint16(key.size()), key.constData()), nullptr);
    const quint32 value = reply ? reply->atom : 0;
    std::free(reply);
    // A failure is not remembered, so a later call asks the server again.
    if (value)
        m_atoms.insert(key, value);
    return value;
}

void XConnection::flush() {
    if (xcb_connection_t* c = connection())
        xcb_flush(c);
}

} // namespace Platform::Display
