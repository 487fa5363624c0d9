/*
 * Puts windows on the desktop for tests, then works and inspects them from outside. A
 * PatternWindow program standing beside the test binary prints its window ids on standard output,
 * and the functions that look at, close or maximise a window take such an id. They go through
 * command-line tools or a short-lived xcb connection opened for that one call, so nothing is
 * cached between calls. Requests to the window manager are answered in its own time, so a caller
 * has to poll for their effect.
 */
#include "TestSupport/TestDesktop.h"

#include "TestSupport/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <cstring>

namespace TestSupport {

PatternWindowProcess::PatternWindowProcess(const QStringList& arguments,
                                           std::function<void()> inChild)
    : m_process(std::make_unique<QProcess>()),
      m_wantsMenu(arguments.contains(QStringLiteral("--menu"))) {
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Runs in the child between fork and exec, so it has to be set before start().
    if (inChild)
        m_process->setChildProcessModifier(std::move(inChild));
    m_process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/PatternWindow"),
                     arguments);
}

PatternWindowProcess::~PatternWindowProcess() {
    end();
}

bool PatternWindowProcess::waitUntilShown(std::chrono::milliseconds timeout) {
    // The text read here is kept in m_output, so output() still returns the lines this loop has
    // consumed.
    const auto done = [this] {
        m_output += m_process->readAllStandardOutput();
        for (const QByteArray& line : m_output.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() != 2)
                continue;
            // Ids are hexadecimal: "window 1a00003" gives 0x1a00003. Text that doesn't parse gives
            // 0, which counts as not shown yet.
            const quint32 id = parts[1].toUInt(nullptr, 16);
            if (parts[0] == "window")
                m_window = id;
            else if (parts[0] == "menu")
                m_menu = id;
        }
        return m_window && (!m_wantsMenu || m_menu);
    };
    return waitUntil(done, timeout);
}

QByteArray PatternWindowProcess::output() {
    m_output += m_process->readAllStandardOutput();
    return m_output;
}

qint64 PatternWindowProcess::pid() const {
    return m_process->processId();
}

// May be called early and again by the destructor: once the process isn't running it does nothing.
void PatternWindowProcess::end() {
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill(); // our own child, by its id
    m_process->waitForFinished(5000);
}

// The timeout holds for the start and for the run separately, so a call can take twice as long,
// plus a second after the kill. Whatever was printed is returned even on failure; only `ok`, which
// may be null, tells the two apart.
QByteArray runTool(const QString& program, const QStringList& arguments, bool* ok,
                   std::chrono::milliseconds timeout) {
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForStarted(int(timeout.count())) &&
                          process.waitForFinished(int(timeout.count()));
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
    }
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return process.readAllStandardOutput();
}

QImage compositorPicture() {
    bool ok = false;
    const QByteArray png =
        runTool(QStringLiteral("grim"),
                {QStringLiteral("-t"), QStringLiteral("png"), QStringLiteral("-")}, &ok);
    // A failed grab gives a null image. One fixed pixel format lets callers compare pictures
    // whatever the PNG held.
    return ok ? QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32) : QImage();
}

WindowGeometry windowGeometry(quint32 window) {
    const QString info = QString::fromLocal8Bit(
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(window)}));
    auto number = [&](const char* label) {
        // The sign matters for a window that reaches past the left or top edge. A label that isn't
        // found gives 0, so a window that is gone reads as all zeros and unmapped.
        const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s+(-?\\d+)"));
        return re.match(info).captured(1).toInt();
    };
    WindowGeometry g;
    g.x = number("Absolute upper-left X");
    g.y = number("Absolute upper-left Y");
    g.width = number("Width");
    g.height = number("Height");
    g.mapped = info.contains(QLatin1String("IsViewable"));
    return g;
}

QPoint pointerLocation() {
    const QByteArray out = runTool(QStringLiteral("xdotool"),
                                   {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    // Stays at (-1, -1) when the tool prints no position, which matches no point on the screen.
    QPoint at(-1, -1);
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("X="))
            at.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            at.setY(line.mid(2).toInt());
    }
    return at;
}

bool movePointerTo(const QPoint& at) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    // The tool's own result is ignored; what counts is the position read back.
    return waitUntil([&] { return pointerLocation() == at; }, std::chrono::seconds(10));
}

void dragAcross(const QPoint& from, const QPoint& to) {
    const auto moveTo = [](QPoint p) {
        runTool(QStringLiteral("xdotool"),
                {"mousemove", "--sync", QString::number(p.x()), QString::number(p.y())});
    };
    moveTo(from);
    runTool(QStringLiteral("xdotool"), {"mousedown", "1"});
    // Multiplies before dividing, so the rounding doesn't add up: over 100 pixels the first step
    // lands at 8 and the twelfth exactly at 100.
    for (int i = 1; i <= 12; ++i)
        moveTo(from + (to - from) * i / 12);
    // The loop has already ended on `to`; stepping off by a pixel makes the last move a real one,
    // so motion arrives at the release point before the button goes up.
    moveTo(to + QPoint(1, 1));
    moveTo(to);
    runTool(QStringLiteral("xdotool"), {"mouseup", "1"});
}

// The send waits for the server's answer before hanging up: a busy X server that sees the
// hang-up together with the last request ends the connection without reading it, and the
// window manager never hears of the close.
namespace {

// Sends the window manager a request about `window`, as pagers and title bars do; false when
// the server refused it.
bool askWindowManager(quint32 window, const char* request, const std::array<quint32, 4>& data) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        // xcb_connect returns an object even on failure, and it still has to be released.
        xcb_disconnect(c);
        return false;
    }
    const auto intern = [c](const char* name) -> xcb_atom_t {
        // The 0 has the server create an unknown atom, so XCB_ATOM_NONE here means the exchange
        // failed. The reply is ours to free.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        return value;
    };
    const xcb_atom_t type = intern(request);
    if (type == XCB_ATOM_NONE) {
        xcb_disconnect(c);
        return false;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    for (size_t i = 0; i < data.size(); ++i)
        event.data.data32[i] = data[i];
    // Sent to the root window, where the window manager listens; event.window names the window it
    // is about.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_generic_error_t* problem =
        xcb_request_check(c, xcb_send_event_checked(c, 0, root,
                                                    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT |
                                                        XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                                                    reinterpret_cast<const char*>(&event)));
    // True means the server accepted the event, not that the window manager acted on it.
    const bool sent = problem == nullptr;
    std::free(problem);
    xcb_disconnect(c);
    return sent;
}

// Atoms belong to the server, not the connection, so the value still holds on the one
// askWindowManager opens.
quint32 atomOf(const char* name) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    quint32 value = XCB_ATOM_NONE;
    if (!xcb_connection_has_error(c)) {
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, quint16(std::strlen(name)), name), nullptr);
        value = atom ? atom->atom : quint32(XCB_ATOM_NONE);
        std::free(atom);
    }
    xcb_disconnect(c);
    return value;
}

} // namespace

bool closeThroughWindowManager(quint32 window) {
    // 2: asked for by the person.
    return askWindowManager(window, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2, 0, 0});
}

bool maximiseThroughWindowManager(quint32 window) {
    // 1: add the states; 2: asked for by the person.
    return askWindowManager(
        window, "_NET_WM_STATE",
        {1, atomOf("_NET_WM_STATE_MAXIMIZED_VERT"), atomOf("_NET_WM_STATE_MAXIMIZED_HORZ"), 2});
}

// Both directions must be set: a window maximised only vertically gives false, as does a failed
// xprop, whose output lacks the names.
bool isMaximised(quint32 window) {
    const QByteArray out =
        runTool(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_STATE")});
    return out.contains("_NET_WM_STATE_MAXIMIZED_VERT") &&
           out.contains("_NET_WM_STATE_MAXIMIZED_HORZ");
}

} // namespace TestSupport
