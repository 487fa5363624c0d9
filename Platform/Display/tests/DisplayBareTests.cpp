// Under a bare X server: one 1920 x 1080 screen, no window manager.
#include "Platform/Display/tests/DesktopFixture.h"

#include <QFile>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstring>
#include <vector>

using namespace Platform;
using namespace Platform::Display;
using namespace DisplayTests;
namespace Pattern = TestSupport::Pattern;

TEST(BareDesktop, WindowListComesBackWithoutAWindowManager) {
    XWindowServer server(XConnection::forProcess());
    TestSupport::PatternWindowProcess window({QStringLiteral("--title"), QStringLiteral("Bare"),
                                              QStringLiteral("--geometry"),
                                              QStringLiteral("200x160+100+100")});
    ASSERT_TRUE(window.waitUntilShown());
    const auto record = findRecord(server.windowList(), window.window());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->frameId, record->id);
    EXPECT_EQ(record->frame, QRect(100, 100, 200, 160));
    EXPECT_EQ(record->name, QStringLiteral("Bare"));
    EXPECT_EQ(record->pid, window.pid());
    EXPECT_FALSE(server.hasCoveredWindowImages());
    // Without redirection a visible window's image is still its pixels.
    const WindowImage image = server.windowImage(*record);
    ASSERT_TRUE(image.hasImage());
    EXPECT_EQ(pixel(image.image, 10, 40), Pattern::kTopLeft);
    // Activation without a window manager raises and focuses the window itself.
    EXPECT_TRUE(server.activate(window.window()));
    EXPECT_TRUE(TestSupport::waitUntil([&] { return server.activeWindow() == window.window(); }));
}

TEST(BareDesktop, GetImageFallbackEqualsTheSharedMemoryGrab) {
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+800+500")});
    ASSERT_TRUE(window.waitUntilShown());
    auto connection = XConnection::forProcess();
    XScreenGrabber shared(connection);
    XScreenGrabber plain(connection);
    plain.setSharedMemoryAllowed(false);
    EXPECT_FALSE(plain.usesSharedMemory());
    Error error;
    const QImage a = shared.grab(QRect(0, 0, 1920, 1080), &error);
    const QImage b = plain.grab(QRect(0, 0, 1920, 1080), &error);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a, b);
    EXPECT_EQ(pixel(a, 805, 505), Pattern::kTopLeft);
    EXPECT_EQ(qAlpha(a.pixel(0, 0)), 255);
    // A second grab reuses the spare segment of the first (released here) and still matches.
    const QImage small = shared.grab(QRect(800, 500, 300, 200), &error);
    EXPECT_EQ(small, a.copy(800, 500, 300, 200));
}

// The shared segments this process has attached, as its map lists them.
int attachedSegments() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    return int(maps.readAll().count("/SYSV"));
}

TEST(BareDesktop, AGrabbersSpareSegmentOutlivesItsImageUntilReleased) {
    auto connection = XConnection::forProcess();
    XScreenGrabber grabber(connection);
    ASSERT_TRUE(grabber.usesSharedMemory());
    const int before = attachedSegments();
    grabber.prepare(QSize(1920, 1080));
    EXPECT_EQ(attachedSegments(), before + 1);
    grabber.releaseSpareSegments();
    EXPECT_EQ(attachedSegments(), before);
    Error error;
    {
        const QImage image = grabber.grab(QRect(0, 0, 1920, 1080), &error);
        ASSERT_FALSE(image.isNull()) << error.message.toStdString();
        EXPECT_EQ(attachedSegments(), before + 1);
        // Released while an image holds its segment: the image keeps it whole.
        grabber.releaseSpareSegments();
        EXPECT_EQ(attachedSegments(), before + 1);
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
    }
    // Handed back as the spare, then let go.
    EXPECT_EQ(attachedSegments(), before + 1);
    grabber.releaseSpareSegments();
    EXPECT_EQ(attachedSegments(), before);
}

TEST(BareDesktop, APipelineKeepsAsManySpareSegmentsAsItHoldsGrabsAndMaySkipTheAlphaPass) {
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+800+500")});
    ASSERT_TRUE(window.waitUntilShown());
    auto connection = XConnection::forProcess();
    XScreenGrabber grabber(connection);
    ASSERT_TRUE(grabber.usesSharedMemory());
    grabber.setSpareSegments(3);
    grabber.setOpaqueAlpha(false);
    const int before = attachedSegments();
    Error error;
    {
        // Three grabs held at once, as a queue to an encoder holds them: all three are kept
        // when handed back, and grabs after them attach nothing new.
        std::vector<QImage> held;
        for (int i = 0; i < 3; ++i)
            held.push_back(grabber.grab(QRect(0, 0, 1920, 1080), &error));
        EXPECT_EQ(attachedSegments(), before + 3);
        // The pad byte is left as the server wrote it; the colours are the screen's.
        EXPECT_EQ(held.front().format(), QImage::Format_RGB32);
        EXPECT_EQ(pixel(held.front(), 805, 505), Pattern::kTopLeft);
    }
    EXPECT_EQ(attachedSegments(), before + 3);
    for (int i = 0; i < 5; ++i) {
        std::vector<QImage> held{grabber.grab(QRect(0, 0, 1920, 1080), &error),
                                 grabber.grab(QRect(0, 0, 1920, 1080), &error)};
        EXPECT_EQ(attachedSegments(), before + 3);
    }
    // The usual grabber keeps one, with opaque alpha.
    XScreenGrabber usual(connection);
    {
        std::vector<QImage> held{usual.grab(QRect(0, 0, 1920, 1080), &error),
                                 usual.grab(QRect(0, 0, 1920, 1080), &error)};
        EXPECT_EQ(held.front().format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(qAlpha(held.front().pixel(0, 0)), 255);
    }
    EXPECT_EQ(attachedSegments(), before + 4);
}

// A recording prepares its grabber before its first frame: the segments its first grabs hold
// at once are made then, so none of those grabs waits for one to be made and first touched.
TEST(BareDesktop, APreparedPipelineHasEverySpareSegmentBeforeItsFirstGrab) {
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+800+500")});
    ASSERT_TRUE(window.waitUntilShown());
    auto connection = XConnection::forProcess();
    XScreenGrabber grabber(connection);
    ASSERT_TRUE(grabber.usesSharedMemory());
    grabber.setSpareSegments(3);
    const int before = attachedSegments();
    grabber.prepare(QSize(1920, 1080), 5); // no more than are kept spare
    EXPECT_EQ(attachedSegments(), before + 3);
    Error error;
    std::vector<QImage> held;
    for (int i = 0; i < 3; ++i)
        held.push_back(grabber.grab(QRect(0, 0, 1920, 1080), &error));
    EXPECT_EQ(attachedSegments(), before + 3);
    for (const QImage& image : held)
        EXPECT_EQ(pixel(image, 805, 505), Pattern::kTopLeft);
}

TEST(BareDesktop, WindowGoneMidWalkIsSkippedAndLoggedWithoutItsTitle) {
    auto connection = XConnection::forProcess();
    XWindowServer server(connection);
    // A window of another client, with a title that must not reach the log.
    auto other = XConnection::open();
    ASSERT_TRUE(other);
    xcb_connection_t* c = other->connection();
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, other->root(), 10, 10, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    const char title[] = "Private Banking Statement";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        quint32(std::strlen(title)), title);
    xcb_map_window(c, window);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // the server has it
    // It names no owner and no process: the X server knows the client's process, and the
    // process its name.
    const auto record = findRecord(server.windowList(), window);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pid, qint64(getpid()));
    QFile comm(QStringLiteral("/proc/self/comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(record->ownerName, QString::fromUtf8(comm.readAll()).trimmed());

    TestSupport::LogCapture log;
    server.setAfterTreeHook([&] {
        xcb_destroy_window(c, window);
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    });
    const QList<WindowRecord> list = server.windowList();
    EXPECT_FALSE(findRecord(list, window));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Window 0x%1 went away while the window list was read.").arg(window, 0, 16)))
        << log.messages().join(QLatin1Char('\n')).toStdString();
    for (const QString& message : log.messages())
        EXPECT_FALSE(message.contains(QStringLiteral("Banking")));
}
