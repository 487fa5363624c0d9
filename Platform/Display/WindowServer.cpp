/*
 * Lists the top-level windows of an X display, reads their pixels, the desktop background and the
 * pointer, and asks the window manager to activate or pin a window. The list is built in rounds:
 * requests for all windows are sent together before the first reply is read, so the cost grows
 * with the number of rounds more than with the number of windows. Windows may vanish between
 * rounds and are then left out. Window pixels come through a private XScreenGrabber, which shows
 * its own contents for a covered window only after startRedirection() has succeeded.
 */
#include "Platform/Display/WindowServer.h"

#include "Platform/Core/Log.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/XConnection.h"
#include "Platform/Display/XProperties.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <xcb/composite.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Platform::Display {

namespace {

// Guards currentServer(), which current() and install() touch only while holding it.
QMutex& currentMutex() {
    static QMutex mutex;
    return mutex;
}

std::shared_ptr<WindowServer>& currentServer() {
    static std::shared_ptr<WindowServer> server;
    return server;
}

// Error codes of the core X protocol. windowImagePart uses them to tell a window that has gone
// from one that cannot be read.
constexpr int kBadWindow = 3;
constexpr int kBadMatch = 8;
constexpr int kBadDrawable = 9;
// Titles and class names longer than this (in 32-bit units) are cut.
constexpr quint32 kMaxPropertyLongs = 1024;
// Window managers nest the client a level or two inside their frame.
constexpr int kMaxFrameDepth = 3;

void logVanished(quint32 window) {
    log(QStringLiteral("Window 0x%@ went away while the window list was read."),
        QString::number(window, 16));
}

// The kernel's short name for the process, which ends in a newline, hence the trim. Empty for an
// unknown pid or a process that has already ended.
QString ownerFromProc(qint64 pid) {
    if (pid <= 0)
        return {};
    QFile file(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(256)).trimmed();
}

// Meant for requests of length 0, where the type alone answers: it is None when the window lacks
// the property. A window that is gone gives no reply and counts as not having it.
bool hasProperty(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    const bool present = reply && reply->type != XCB_NONE;
    std::free(reply);
    return present;
}

} // namespace

qint32 levelForWindow(const WindowTraits& traits) {
    static const QHash<QString, qint32> typed = {
        {QStringLiteral("_NET_WM_WINDOW_TYPE_DESKTOP"), WindowLevels::kDesktop},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_DOCK"), WindowLevels::kDock},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_NOTIFICATION"), WindowLevels::kStatus},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_TOOLTIP"), WindowLevels::kStatus},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_POPUP_MENU"), WindowLevels::kPopUpMenu},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"), WindowLevels::kPopUpMenu},
        {QStringLiteral("_NET_WM_WINDOW_TYPE_MENU"), WindowLevels::kPopUpMenu},
    };
    // Types are listed in order of preference. A type outside the standard prefix is skipped and
    // the next one tried, while a standard one missing from the table ends the search: UTILITY
    // followed by DOCK does not give the dock level but goes on to the tests below.
    for (const QString& type : traits.types) {
        if (const auto it = typed.constFind(type); it != typed.constEnd())
            return *it;
        if (type.startsWith(QLatin1String("_NET_WM_WINDOW_TYPE_")))
            break; // a known kind without a level of its own: the first known type decides
    }
    // Toolkits type their pop-up menus NORMAL; a pop-up is what bypasses the window manager
    // on behalf of another window.
    if (traits.overrideRedirect && traits.transient)
        return WindowLevels::kPopUpMenu;
    return traits.above ? WindowLevels::kAbove : WindowLevels::kNormal;
}

std::shared_ptr<WindowServer> WindowServer::current(Error* error) {
    // Held while connecting, so two first callers cannot make two servers. A failed connection
    // stores nothing and is tried again on the next call.
    QMutexLocker lock(&currentMutex());
    if (!currentServer()) {
        if (auto connection = XConnection::forDesktop(error))
            currentServer() = std::make_shared<XWindowServer>(connection);
    }
    return currentServer();
}

// Null makes the next current() build the X server object again. Callers holding the earlier one
// keep it alive.
void WindowServer::install(std::shared_ptr<WindowServer> server) {
    QMutexLocker lock(&currentMutex());
    currentServer() = std::move(server);
}

XWindowServer::XWindowServer(std::shared_ptr<XConnection> connection)
    : m_connection(std::move(connection)),
      m_grabber(std::make_unique<XScreenGrabber>(m_connection)) {
    // Window images are many and mostly small: plain GetImage, no segment held per window.
    m_grabber->setSharedMemoryAllowed(false);
}

XWindowServer::~XWindowServer() = default;

// Gives each child of the root its own off-screen pixmap, from which a covered window can still be
// read. In automatic mode the server goes on drawing the windows to the screen itself. Repeated
// calls succeed without another request; a failed one leaves the flag unset and can be retried.
bool XWindowServer::startRedirection(Error* error) {
    if (m_redirecting)
        return true;
    if (!m_connection->hasExtension(Extension::Composite))
        return fail(error, kDisplayErrorDomain, kMissingExtension,
                    QStringLiteral("The X server lacks the Composite extension: images of covered "
                                   "windows are not available."));
    xcb_connection_t* c = m_connection->connection();
    if (!c)
        return fail(error, kDisplayErrorDomain, kNoDisplay,
                    QStringLiteral("The X display has closed."));
    xcb_generic_error_t* problem =
        xcb_request_check(c, xcb_composite_redirect_subwindows_checked(
                                 c, m_connection->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC));
    if (problem) {
        const int code = problem->error_code;
        std::free(problem);
        return fail(error, kDisplayErrorDomain, kMissingExtension,
                    format(QStringLiteral("The windows cannot be redirected (X error %d)."), code));
    }
    m_redirecting = true;
    return true;
}

bool XWindowServer::hasCoveredWindowImages() const {
    return m_redirecting;
}

QList<WindowRecord> XWindowServer::windowList(Error* error) {
    XConnection& x = *m_connection;
    xcb_connection_t* c = x.connection();
    if (!c) {
        fail(error, kDisplayErrorDomain, kNoDisplay, QStringLiteral("The X display has closed."));
        return {};
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, x.root()), nullptr);
    if (!tree) {
        fail(error, kDisplayErrorDomain, kNoDisplay,
             QStringLiteral("The X server gave no window tree."));
        return {};
    }
    // Points into the tree reply, which therefore stays allocated until the attribute loop has
    // logged its last window.
    const xcb_window_t* children = xcb_query_tree_children(tree);
    const int count = xcb_query_tree_children_length(tree);
    // Runs between reading the tree and querying its windows, the gap in which a listed window can
    // disappear.
    if (m_afterTreeHook)
        m_afterTreeHook();

    // One window to be listed. frame is the root's child and client the application's window
    // inside it, 0 until the search below finds it.
    struct Slot {
        quint32 frame = 0;
        quint32 client = 0;
        bool overrideRedirect = false;
    };
    // Keeps the tree's order, bottom to top; cookies and probes refer to it by index.
    std::vector<Slot> entries;
    {
        std::vector<xcb_get_window_attributes_cookie_t> cookies;
        cookies.reserve(count);
        for (int i = 0; i < count; ++i)
            cookies.push_back(xcb_get_window_attributes(c, children[i]));
        for (int i = 0; i < count; ++i) {
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, cookies[i], nullptr);
            if (!a) {
                logVanished(children[i]);
                continue;
            }
            // Unmapped windows show nothing, and input-only windows have no pixels.
            if (a->map_state == XCB_MAP_STATE_VIEWABLE &&
                a->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT)
                entries.push_back({children[i], 0, bool(a->override_redirect)});
            std::free(a);
        }
    }
    std::free(tree);

    // The client is the window with WM_STATE at or below the frame, searched level by level
    // for all frames at once; without a window manager there is none and the frame is it.
    const quint32 wmState = x.atom("WM_STATE");
    // A window still to be tested for WM_STATE, and the entry it would settle.
    struct Probe {
        size_t slot;
        quint32 window;
    };
    std::vector<Probe> probes;
    for (size_t i = 0; i < entries.size(); ++i) {
        // The window manager puts no frame around these, so the window is its own client.
        if (entries[i].overrideRedirect)
            entries[i].client = entries[i].frame;
        else
            probes.push_back({i, entries[i].frame});
    }
    // The first round tests the frames, the second their children, the third their grandchildren.
    // For a frame F holding A and B, where only A has WM_STATE: F fails, then B and A are tested,
    // and A becomes the client.
    for (int depth = 0; depth < kMaxFrameDepth && !probes.empty(); ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        for (const Probe& probe : probes)
            states.push_back(
                xcb_get_property(c, 0, probe.window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
        std::vector<Probe> unresolved;
        for (size_t i = 0; i < probes.size(); ++i) {
            Slot& slot = entries[probes[i].slot];
            // Read before looking at slot.client, so that each reply is collected even when an
            // earlier probe has already settled the entry.
            const bool found = hasProperty(c, states[i]);
            // The first match wins. Since children are queued from the top down, that is the
            // topmost one at the shallowest level.
            if (found && !slot.client)
                slot.client = probes[i].window;
            else if (!found && !slot.client)
                unresolved.push_back(probes[i]);
        }
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const Probe& probe : unresolved)
            trees.push_back(xcb_query_tree(c, probe.window));
        probes.clear();
        for (size_t i = 0; i < unresolved.size(); ++i) {
            xcb_query_tree_reply_t* sub = xcb_query_tree_reply(c, trees[i], nullptr);
            if (!sub)
                continue;
            const xcb_window_t* kids = xcb_query_tree_children(sub);
            // The server lists children bottom to top; counting down queues the topmost first.
            for (int k = xcb_query_tree_children_length(sub) - 1; k >= 0; --k)
                probes.push_back({unresolved[i].slot, kids[k]});
            std::free(sub);
        }
    }
    // No WM_STATE within reach, as when no window manager runs: the frame stands for the client.
    for (Slot& slot : entries)
        if (!slot.client)
            slot.client = slot.frame;

    const quint32 typeAtom = x.atom("_NET_WM_WINDOW_TYPE");
    const quint32 stateAtom = x.atom("_NET_WM_STATE");
    const quint32 aboveAtom = x.atom("_NET_WM_STATE_ABOVE");
    const quint32 pidAtom = x.atom("_NET_WM_PID");
    const quint32 netNameAtom = x.atom("_NET_WM_NAME");
    const quint32 utf8Atom = x.atom("UTF8_STRING");
    // The pending requests for one entry. The initialiser below fills them by position, so its
    // order must match this one.
    struct Cookies {
        xcb_get_geometry_cookie_t geometry;
        xcb_translate_coordinates_cookie_t position;
        xcb_get_property_cookie_t type, state, transient, pid, netName, name, windowClass;
    };
    std::vector<Cookies> cookies;
    cookies.reserve(entries.size());
    // All requests for all windows go out before any reply is awaited. Translating the client's
    // (0, 0) to the root gives its place on the screen, whereas its geometry is relative to the
    // parent, which may be a frame. Property lengths count 32-bit units.
    for (const Slot& slot : entries) {
        const quint32 w = slot.client;
        cookies.push_back({
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, x.root(), 0, 0),
            xcb_get_property(c, 0, w, typeAtom, XCB_ATOM_ATOM, 0, 32),
            xcb_get_property(c, 0, w, stateAtom, XCB_ATOM_ATOM, 0, 64),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
            xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1),
            xcb_get_property(c, 0, w, netNameAtom, utf8Atom, 0, kMaxPropertyLongs),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0,
                             kMaxPropertyLongs),
            xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxPropertyLongs),
        });
    }

    // Type atoms are few: their names are looked up once per connection.
    static QMutex namesMutex;
    // Shared by all calls and guarded by namesMutex. Once one window has brought in a type, later
    // windows of that type need no round trip for its name.
    static QHash<quint32, QString> typeNames;

    QList<WindowRecord> records;
    std::vector<size_t> withoutPid;
    for (size_t i = entries.size(); i-- > 0;) { // the tree is bottom to top; the list front to back
        const Cookies& k = cookies[i];
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, k.geometry, nullptr);
        xcb_translate_coordinates_reply_t* position =
            xcb_translate_coordinates_reply(c, k.position, nullptr);
        // The property replies are read even if the geometry turns out to be missing, because xcb
        // holds on to a reply until someone collects it.
        const QList<quint32> types = cardinals(c, k.type);
        const QList<quint32> states = cardinals(c, k.state);
        const QList<quint32> transient = cardinals(c, k.transient);
        const QList<quint32> pid = cardinals(c, k.pid);
        quint32 nameType = 0;
        const QByteArray netName = bytes(c, k.netName);
        const QByteArray name = bytes(c, k.name, &nameType);
        const QByteArray windowClass = bytes(c, k.windowClass);
        // One of the two may have arrived before the window went, so both are freed; free()
        // accepts null.
        if (!geometry || !position) {
            std::free(geometry);
            std::free(position);
            logVanished(entries[i].client);
            continue;
        }
        WindowRecord record;
        record.id = entries[i].client;
        record.frameId = entries[i].frame;
        record.frame = QRect(position->dst_x, position->dst_y, geometry->width, geometry->height);
        record.depth = geometry->depth;
        record.overrideRedirect = entries[i].overrideRedirect;
        std::free(geometry);
        std::free(position);

        WindowTraits traits;
        traits.overrideRedirect = entries[i].overrideRedirect;
        // A hint naming window 0 names no owner and does not count.
        traits.transient = !transient.isEmpty() && transient.first() != 0;
        traits.above = states.contains(aboveAtom);
        {
            QList<quint32> unknown;
            QMutexLocker lock(&namesMutex);
            // Unknown atoms are gathered first and looked up in one call.
            for (const quint32 atom : types)
                if (!typeNames.contains(atom))
                    unknown << atom;
            if (!unknown.isEmpty()) {
                const QList<QString> names = atomNames(x, unknown);
                for (qsizetype n = 0; n < unknown.size(); ++n)
                    typeNames.insert(unknown[n], names[n]);
            }
            for (const quint32 atom : types)
                traits.types << typeNames.value(atom);
        }
        record.level = levelForWindow(traits);
        record.pid = pid.isEmpty() ? 0 : qint64(pid.first());
        record.name = windowTitle(netName, name, nameType, utf8Atom);
        record.ownerName = windowClassName(windowClass);
        // The record is not appended yet, so the current size is the index it is about to get.
        if (!record.pid)
            withoutPid.push_back(size_t(records.size()));
        records << record;
    }

    // Windows that do not say who they belong to: the X server knows the client's process.
    if (!withoutPid.empty() && x.hasExtension(Extension::Res)) {
        std::vector<xcb_res_query_client_ids_cookie_t> ids;
        // spec may live on the stack of this loop, since xcb has taken over its bytes when the
        // call returns.
        for (const size_t index : withoutPid) {
            xcb_res_client_id_spec_t spec{records[qsizetype(index)].id,
                                          XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
            ids.push_back(xcb_res_query_client_ids(c, 1, &spec));
        }
        for (size_t n = 0; n < withoutPid.size(); ++n) {
            xcb_res_query_client_ids_reply_t* reply =
                xcb_res_query_client_ids_reply(c, ids[n], nullptr);
            if (!reply)
                continue;
            for (auto it = xcb_res_query_client_ids_ids_iterator(reply); it.rem;
                 xcb_res_client_id_value_next(&it)) {
                // Only a client on the server's own machine has a local pid. For any other the
                // record keeps 0.
                if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) &&
                    xcb_res_client_id_value_value_length(it.data) >= 1)
                    records[qsizetype(withoutPid[n])].pid = *xcb_res_client_id_value_value(it.data);
            }
            std::free(reply);
        }
    }
    // Comes after the pid query, so that a window without a class name can still be named through
    // a pid found there.
    for (WindowRecord& record : records)
        if (record.ownerName.isEmpty())
            record.ownerName = ownerFromProc(record.pid);
    return records;
}

// Default for servers that can only give whole windows: fetch everything, then cut. It calls
// windowImage(), so a subclass that builds windowImage() on windowImagePart(), as XWindowServer
// does, must override this one or the two call each other without end.
WindowImage WindowServer::windowImagePart(const WindowRecord& window, const QRect& part) {
    WindowImage whole = windowImage(window);
    if (!whole.hasImage())
        return whole;
    const QRect cut = part.intersected(whole.image.rect());
    if (cut.isEmpty())
        return WindowImage{WindowImage::Status::Unavailable, {}};
    // Copying lets the full-size image go instead of keeping it alive behind the part.
    whole.image = whole.image.copy(cut);
    return whole;
}

WindowImage XWindowServer::windowImage(const WindowRecord& window) {
    // A null rectangle stands for the whole window.
    return windowImagePart(window, QRect());
}

WindowImage XWindowServer::windowImagePart(const WindowRecord& window, const QRect& part) {
    xcb_connection_t* c = m_connection->connection();
    WindowImage result;
    if (!c)
        return result;
    xcb_generic_error_t* problem = nullptr;
    // Asked afresh, because the window may have been resized or closed since its record was made.
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window.id), &problem);
    if (!geometry) {
        const int code = problem ? problem->error_code : 0;
        result.status = code == kBadWindow || code == kBadDrawable
                            ? WindowImage::Status::Vanished
                            : WindowImage::Status::Unavailable;
        std::free(problem);
        return result;
    }
    const QRect whole(0, 0, geometry->width, geometry->height);
    // part is in the window's own coordinates and is clipped, since the server refuses a rectangle
    // that reaches outside: 100 x 100 at (350, 0) of a window 400 wide becomes 50 x 100.
    const QRect area = part.isNull() ? whole : part.intersected(whole);
    const quint8 depth = geometry->depth;
    std::free(geometry);
    if (area.isEmpty())
        return result;
    // Tested apart from the grab, so an unreadable pixel layout is not mistaken for a window that
    // went away.
    if (!XScreenGrabber::checkFormat(*m_connection, depth))
        return result;
    Error error;
    result.image = m_grabber->grabDrawable(window.id, area, depth, &error);
    if (result.image.isNull()) {
        // BadWindow: destroyed since; BadMatch: unmapped since (no longer viewable).
        const int code = error.userInfo.value(QString::fromLatin1(kXErrorCodeKey)).toInt();
        const bool gone = code == kBadWindow || code == kBadDrawable || code == kBadMatch;
        result.status = gone ? WindowImage::Status::Vanished : WindowImage::Status::Unavailable;
        return result;
    }
    result.status = WindowImage::Status::Ok;
    return result;
}

// Reads the root's background without the windows over it, by having the server paint it into a
// temporary window of the wanted size and place. The order matters: create, redirect, map, grab,
// destroy.
QImage XWindowServer::desktopBackground(const QRect& rootPixels) {
    xcb_connection_t* c = m_connection->connection();
    if (!c || rootPixels.isEmpty() || !m_connection->hasExtension(Extension::Composite))
        return {};
    const xcb_window_t window = xcb_generate_id(c);
    // Override-redirect: no window manager frames or places it. Its background is the root's
    // own, aligned to the root.
    const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
    xcb_generic_error_t* problem = xcb_request_check(
        c, xcb_create_window_checked(c, XCB_COPY_FROM_PARENT, window, m_connection->root(),
                                     qint16(rootPixels.x()), qint16(rootPixels.y()),
                                     quint16(rootPixels.width()), quint16(rootPixels.height()), 0,
                                     XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                                     XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values));
    if (problem) {
        std::free(problem);
        return {};
    }
    QImage image;
    // Redirected by hand before it is mapped, it is never drawn on the screen: the server
    // paints its background into its own pixmap alone.
    problem = xcb_request_check(
        c, xcb_composite_redirect_window_checked(c, window, XCB_COMPOSITE_REDIRECT_MANUAL));
    if (!problem) {
        // Mapping makes the server paint the background. Waiting for the check ensures the window
        // is viewable before it is read.
        problem = xcb_request_check(c, xcb_map_window_checked(c, window));
        if (!problem)
            image = m_grabber->grabDrawable(window, QRect(QPoint(0, 0), rootPixels.size()),
                                            m_connection->rootDepth());
    }
    // Either the redirect error, the map error or null. From here on the window exists on the
    // server, so it is destroyed on success and failure alike.
    std::free(problem);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return image;
}

std::optional<CursorImage> XWindowServer::cursorImage(Error* error) {
    return cursorImageReply(requestCursorImage(), error);
}

// Sends the request without waiting, so a caller can do other work before collecting the answer
// with cursorImageReply(). Returns 0 when nothing was sent.
quint32 XWindowServer::requestCursorImage() {
    xcb_connection_t* c = m_connection->connection();
    if (!m_connection->hasExtension(Extension::XFixes) || !c)
        return 0;
    return xcb_xfixes_get_cursor_image(c).sequence;
}

std::optional<CursorImage> XWindowServer::cursorImageReply(quint32 request, Error* error) {
    // Tested before the request number: a missing extension also yields 0, and would otherwise be
    // reported as a closed display.
    if (!m_connection->hasExtension(Extension::XFixes)) {
        fail(error, kDisplayErrorDomain, kMissingExtension,
             QStringLiteral(
                 "The X server lacks the XFIXES extension: the pointer's image is not available."));
        return std::nullopt;
    }
    xcb_connection_t* c = m_connection->connection();
    if (!c || request == 0) {
        fail(error, kDisplayErrorDomain, kNoDisplay, QStringLiteral("The X display has closed."));
        return std::nullopt;
    }
    // An xcb cookie holds only the sequence number, so it can be rebuilt from it. Each number can
    // be redeemed once, on the connection that issued it.
    xcb_xfixes_get_cursor_image_reply_t* reply = xcb_xfixes_get_cursor_image_reply(
        c, xcb_xfixes_get_cursor_image_cookie_t{request}, nullptr);
    // The pixel count is compared with width x height, so the copy below cannot run past the
    // reply: a 32 x 32 pointer needs 1024 pixels.
    if (!reply || reply->width == 0 || reply->height == 0 ||
        xcb_xfixes_get_cursor_image_cursor_image_length(reply) <
            int(reply->width) * reply->height) {
        std::free(reply);
        fail(error, kDisplayErrorDomain, kNoImage,
             QStringLiteral("The X server gave no pointer image."));
        return std::nullopt;
    }
    CursorImage cursor;
    cursor.image = QImage(reply->width, reply->height, QImage::Format_ARGB32_Premultiplied);
    const quint32* pixels = xcb_xfixes_get_cursor_image_cursor_image(reply);
    // Copied row by row into memory the image owns, because the reply is freed before returning.
    for (int y = 0; y < reply->height; ++y)
        std::memcpy(cursor.image.scanLine(y), pixels + y * reply->width, size_t(reply->width) * 4);
    cursor.hotSpot = QPoint(reply->xhot, reply->yhot);
    cursor.serial = reply->cursor_serial;
    cursor.position = QPoint(reply->x, reply->y);
    std::free(reply);
    return cursor;
}

quint32 XWindowServer::activeWindow() {
    XConnection& x = *m_connection;
    xcb_connection_t* c = x.connection();
    if (!c)
        return 0;
    // The window manager's word comes first. A property that is present but holds 0 means no
    // window is active, and is returned as it is.
    const QList<quint32> active = cardinals(
        c, xcb_get_property(c, 0, x.root(), x.atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 0, 1));
    if (!active.isEmpty())
        return active.first();
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    // Focus values 0 and 1 mean none and pointer root, not windows, so only larger ones are taken.
    const quint32 window = focus && focus->focus > XCB_INPUT_FOCUS_POINTER_ROOT ? focus->focus : 0;
    std::free(focus);
    return window;
}

// Without an override there is nobody to ask, so the call fails.
bool WindowServer::keepOnAllDesktops(quint32, Error* error) {
    return fail(error, kDisplayErrorDomain, kNoDisplay,
                QStringLiteral("No window manager to ask."));
}

// Success means the requests were sent; whether the window manager follows them is not checked.
bool XWindowServer::keepOnAllDesktops(quint32 window, Error* error) {
    XConnection& x = *m_connection;
    xcb_connection_t* c = x.connection();
    if (!c)
        return fail(error, kDisplayErrorDomain, kNoDisplay,
                    QStringLiteral("The X display has closed."));
    if (!window)
        return fail(error, kDisplayErrorDomain, kNoImage,
                    QStringLiteral("No window to keep on every desktop."));
    // The message goes to the root, and the two masks deliver it to the window manager, while
    // event.window names the window concerned.
    const auto send = [&](quint32 type, quint32 a, quint32 b, quint32 d) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = type;
        event.data.data32[0] = a;
        event.data.data32[1] = b;
        event.data.data32[2] = d;
        event.data.data32[3] = 1; // from an application
        xcb_send_event(c, 0, x.root(),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    };
    constexpr quint32 kAdd = 1;
    // One state message can carry two properties, so sticky and above are added together.
    send(x.atom("_NET_WM_STATE"), kAdd, x.atom("_NET_WM_STATE_STICKY"),
         x.atom("_NET_WM_STATE_ABOVE"));
    // As a desktop number, all bits set means every desktop. The 1 after it marks the request as
    // coming from an application.
    send(x.atom("_NET_WM_DESKTOP"), 0xFFFFFFFFu, 1, 0);
    xcb_flush(c);
    return true;
}

// With a window manager, activation is a request to it, and true means only that it was sent.
// Without one the window is focused directly, and true means the server accepted that.
bool XWindowServer::activate(quint32 window, Error* error) {
    XConnection& x = *m_connection;
    xcb_connection_t* c = x.connection();
    if (!c)
        return fail(error, kDisplayErrorDomain, kNoDisplay,
                    QStringLiteral("The X display has closed."));
    if (!window)
        return fail(error, kDisplayErrorDomain, kNoImage, QStringLiteral("No window to activate."));
    const QList<quint32> manager =
        cardinals(c, xcb_get_property(c, 0, x.root(), x.atom("_NET_SUPPORTING_WM_CHECK"),
                                      XCB_ATOM_WINDOW, 0, 1));
    if (manager.isEmpty()) {
        // Nobody manages focus: raise and focus the window ourselves.
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        // Checked, because the server refuses focus to a window that is not viewable. The raise
        // above is not checked; a window that has gone makes this request fail too.
        xcb_generic_error_t* problem =
            xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT,
                                                             window, XCB_CURRENT_TIME));
        if (problem) {
            std::free(problem);
            return fail(error, kDisplayErrorDomain, kNoImage,
                        QStringLiteral("The window cannot be activated."));
        }
        return true;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = x.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // the request comes from a pager, which window managers honour
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Names the window that is active now, which the message has a field for. Finding it takes a
    // round trip to the server.
    event.data.data32[2] = activeWindow();
    xcb_send_event(c, 0, x.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // No reply is awaited, so the flush is what gets the message on its way.
    x.flush();
    return true;
}

} // namespace Platform::Display
