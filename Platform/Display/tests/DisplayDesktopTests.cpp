// Under the test desktop: two 1440 x 1800 monitors side by side, openbox and a tray host.
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/InputMonitor.h"
#include "Platform/Display/tests/DesktopFixture.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <mutex>
#include <vector>

#include <unistd.h>

using namespace Platform;
using namespace Platform::Display;
using namespace DisplayTests;
using namespace std::chrono_literals;
namespace Pattern = TestSupport::Pattern;

namespace {

std::shared_ptr<XWindowServer> redirectedServer() {
    static std::shared_ptr<XWindowServer> server = [] {
        auto made = std::make_shared<XWindowServer>(XConnection::forProcess());
        Error error;
        EXPECT_TRUE(made->startRedirection(&error)) << error.message.toStdString();
        return made;
    }();
    return server;
}

} // namespace

TEST(DesktopScreens, TwoMonitorsGiveTwoYUpScreensFromRandR) {
    const QList<ScreenInfo> screens = Screens::all();
    ASSERT_EQ(screens.size(), 2);
    EXPECT_EQ(screens[0].name, QStringLiteral("VISTREL-1"));
    EXPECT_EQ(screens[0].frame, QRectF(0, 0, 1440, 1800));
    EXPECT_EQ(screens[1].frame, QRectF(1440, 0, 1440, 1800));
    EXPECT_EQ(screens[0].id, Screens::stableId(QStringLiteral("VISTREL-1")));
    EXPECT_EQ(screens[0].backingScale, 1);
    // Qt sees the same monitors.
    EXPECT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(Screens::main().frame, screens[0].frame);
}

TEST(DesktopGrabs, EachScreenEqualsAPlainRootGrab) {
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+1400+300")});
    ASSERT_TRUE(window.waitUntilShown());
    auto connection = XConnection::forProcess();
    XScreenGrabber shared(connection);
    XScreenGrabber plain(connection);
    plain.setSharedMemoryAllowed(false);
    ASSERT_TRUE(shared.usesSharedMemory());
    Error error;
    const QImage root = plain.grab(QRect(0, 0, 2880, 1800), &error);
    ASSERT_FALSE(root.isNull()) << error.message.toStdString();
    EXPECT_EQ(root.format(), QImage::Format_ARGB32_Premultiplied);
    for (const QRect monitor : {QRect(0, 0, 1440, 1800), QRect(1440, 0, 1440, 1800)}) {
        const QImage image = shared.grab(monitor, &error);
        ASSERT_FALSE(image.isNull()) << error.message.toStdString();
        EXPECT_EQ(image, root.copy(monitor));
    }
    // The pattern window straddles the screen edge: its quadrants are where the server has them.
    const QRect area = windowGeometry(window.window());
    ASSERT_FALSE(area.isEmpty());
    EXPECT_EQ(pixel(root, area.x() + 5, area.y() + 30), Pattern::kTopLeft);
    EXPECT_EQ(pixel(root, area.right() - 5, area.bottom() - 5), Pattern::kBottomRight);
    // Where no window is, the test desktop's root colour.
    EXPECT_EQ(pixel(root, 10, 1790), QColor(0x3a, 0x6e, 0xa5));
    // Partly off the root: the outside is transparent; wholly off: no image.
    const QImage edge = shared.grab(QRect(2870, 1790, 20, 20), &error);
    ASSERT_EQ(edge.size(), QSize(20, 20));
    EXPECT_EQ(pixel(edge, 5, 5), pixel(root, 2875, 1795));
    EXPECT_EQ(qAlpha(edge.pixel(15, 15)), 0);
    EXPECT_TRUE(shared.grab(QRect(3000, 0, 10, 10), &error).isNull());
    EXPECT_EQ(error.code, kNoImage);
}

TEST(DesktopWindows, ListFollowsStackingAndLevels) {
    auto server = redirectedServer();
    TestSupport::PatternWindowProcess a({QStringLiteral("--title"), QStringLiteral("Pattern A"),
                                         QStringLiteral("--geometry"),
                                         QStringLiteral("200x160+100+100")});
    TestSupport::PatternWindowProcess b({QStringLiteral("--title"), QStringLiteral("Pattern B"),
                                         QStringLiteral("--geometry"),
                                         QStringLiteral("200x160+150+150")});
    ASSERT_TRUE(a.waitUntilShown());
    ASSERT_TRUE(b.waitUntilShown());
    QWidget own;
    own.setWindowTitle(QStringLiteral("Own"));
    own.setGeometry(600, 600, 120, 80);
    own.show();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return findRecord(server->windowList(), quint32(own.winId())).has_value(); }));

    for (const auto& [front, back] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        TestSupport::runTool(QStringLiteral("xdotool"),
                             {QStringLiteral("windowraise"), QString::number(front->window())});
        EXPECT_TRUE(TestSupport::waitUntil([&, f = front, k = back] {
            const auto list = server->windowList();
            return indexOf(list, f->window()) >= 0 &&
                   indexOf(list, f->window()) < indexOf(list, k->window());
        })) << "raised window not in front";
    }

    const QList<WindowRecord> list = server->windowList();
    const auto recordA = findRecord(list, a.window());
    ASSERT_TRUE(recordA);
    EXPECT_EQ(recordA->name, QStringLiteral("Pattern A"));
    EXPECT_EQ(recordA->pid, a.pid());
    EXPECT_EQ(recordA->ownerName, QStringLiteral("PatternWindow"));
    EXPECT_EQ(recordA->level, WindowLevels::kNormal);
    EXPECT_EQ(recordA->frame, windowGeometry(a.window()));
    EXPECT_NE(recordA->frameId, recordA->id); // openbox's frame holds the client
    const auto recordOwn = findRecord(list, quint32(own.winId()));
    ASSERT_TRUE(recordOwn);
    EXPECT_EQ(recordOwn->pid, qint64(getpid()));

    // The tray host is a dock: level 20, which no window-list record keeps.
    bool sawDock = false;
    for (const WindowRecord& record : list)
        sawDock = sawDock ||
                  (record.ownerName.compare(QLatin1String("trayer"), Qt::CaseInsensitive) == 0 &&
                   record.level == WindowLevels::kDock);
    EXPECT_TRUE(sawDock);

    // Kept above others: level 3.
    TestSupport::PatternWindowProcess above({QStringLiteral("--above"),
                                             QStringLiteral("--geometry"),
                                             QStringLiteral("200x160+600+100")});
    ASSERT_TRUE(above.waitUntilShown());
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const auto found = findRecord(server->windowList(), above.window());
        return found && found->level == WindowLevels::kAbove;
    }));

    // An override-redirect pop-up menu (typed NORMAL by Qt) is level 101, in front.
    TestSupport::PatternWindowProcess withMenu({QStringLiteral("--menu"),
                                                QStringLiteral("--geometry"),
                                                QStringLiteral("200x160+900+100")});
    ASSERT_TRUE(withMenu.waitUntilShown());
    const QList<WindowRecord> withPopup = server->windowList();
    const auto menu = findRecord(withPopup, withMenu.menu());
    ASSERT_TRUE(menu);
    EXPECT_TRUE(menu->overrideRedirect);
    EXPECT_EQ(menu->level, WindowLevels::kPopUpMenu);
    EXPECT_EQ(indexOf(withPopup, withMenu.menu()), 0);
}

TEST(DesktopWindows, CoveredWindowGivesItsOwnPixelsAndVanishedGivesNoImage) {
    auto server = redirectedServer();
    ASSERT_TRUE(server->hasCoveredWindowImages());
    TestSupport::PatternWindowProcess covered(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+300+300")});
    ASSERT_TRUE(covered.waitUntilShown());
    TestSupport::PatternWindowProcess cover(
        {QStringLiteral("--geometry"), QStringLiteral("400x400+200+200")});
    ASSERT_TRUE(cover.waitUntilShown());
    TestSupport::runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("windowraise"), QString::number(cover.window())});
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        const auto list = server->windowList();
        return indexOf(list, cover.window()) >= 0 &&
               indexOf(list, cover.window()) < indexOf(list, covered.window());
    }));
    const auto record = findRecord(server->windowList(), covered.window());
    ASSERT_TRUE(record);
    ASSERT_TRUE(QRect(windowGeometry(cover.window())).contains(record->frame));

    const WindowImage image = server->windowImage(*record);
    ASSERT_TRUE(image.hasImage());
    ASSERT_EQ(image.image.size(), QSize(200, 160));
    EXPECT_EQ(record->depth, 32);
    EXPECT_EQ(pixel(image.image, 10, 40), Pattern::kTopLeft);
    EXPECT_EQ(pixel(image.image, 150, 40), Pattern::kTopRight);
    EXPECT_EQ(pixel(image.image, 10, 150), Pattern::kBottomLeft);
    EXPECT_EQ(pixel(image.image, 190, 150), Pattern::kBottomRight);
    EXPECT_EQ(qAlpha(image.image.pixel(199, 0)), 0);
    EXPECT_EQ(qAlpha(image.image.pixel(200 - Pattern::kTransparentCorner,
                                       Pattern::kTransparentCorner - 1)),
              0);
    EXPECT_EQ(qAlpha(image.image.pixel(199 - Pattern::kTransparentCorner, 0)), 255);

    covered.end();
    ASSERT_TRUE(
        TestSupport::waitUntil([&] { return !findRecord(server->windowList(), record->id); }));
    const WindowImage gone = server->windowImage(*record);
    EXPECT_FALSE(gone.hasImage());
    EXPECT_EQ(gone.status, WindowImage::Status::Vanished);
    EXPECT_TRUE(gone.image.isNull());
}

// The desktop's own background under a window, as if it were not there; reading it shows
// nothing on the screen.
TEST(DesktopWindows, TheDesktopBackgroundIsTheRootsUnderAnyWindow) {
    auto server = redirectedServer();
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("300x200+400+400")});
    ASSERT_TRUE(window.waitUntilShown());
    const QRect area = windowGeometry(window.window());
    ASSERT_FALSE(area.isEmpty());
    XScreenGrabber grabber(XConnection::forProcess());
    const QImage before = grabber.grab(QRect(300, 300, 500, 400));
    const QImage background = server->desktopBackground(QRect(300, 300, 500, 400));
    ASSERT_EQ(background.size(), QSize(500, 400));
    for (const QPoint at : {QPoint(10, 10), area.center() - QPoint(300, 300), QPoint(490, 390)})
        EXPECT_EQ(pixel(background, at.x(), at.y()), QColor(0x3a, 0x6e, 0xa5))
            << at.x() << "," << at.y();
    EXPECT_EQ(grabber.grab(QRect(300, 300, 500, 400)), before);
}

TEST(DesktopPointer, CursorImageAndHotSpotArePatternWindows) {
    auto server = redirectedServer();
    TestSupport::PatternWindowProcess window(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+1700+700")});
    ASSERT_TRUE(window.waitUntilShown());
    const QRect area = windowGeometry(window.window());
    TestSupport::runTool(QStringLiteral("xdotool"),
                         {QStringLiteral("mousemove"), QString::number(area.center().x()),
                          QString::number(area.center().y())});
    std::optional<CursorImage> cursor;
    ASSERT_TRUE(TestSupport::waitUntil([&] {
        cursor = server->cursorImage();
        return cursor && cursor->image.size() == QSize(Pattern::kCursorSize, Pattern::kCursorSize);
    }));
    EXPECT_EQ(cursor->hotSpot, QPoint(Pattern::kCursorHotX, Pattern::kCursorHotY));
    EXPECT_EQ(pixel(cursor->image, 8, 2), Pattern::kCursorTop);
    EXPECT_EQ(pixel(cursor->image, 8, 12), Pattern::kCursorBottom);
}

TEST(DesktopWindows, ActivationGoesThroughTheWindowManager) {
    auto server = redirectedServer();
    TestSupport::PatternWindowProcess a(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+100+900")});
    TestSupport::PatternWindowProcess b(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+400+900")});
    ASSERT_TRUE(a.waitUntilShown());
    ASSERT_TRUE(b.waitUntilShown());
    for (const quint32 target : {a.window(), b.window(), a.window()}) {
        ASSERT_TRUE(server->activate(target));
        EXPECT_TRUE(TestSupport::waitUntil([&] { return server->activeWindow() == target; }));
    }
    EXPECT_FALSE(server->activate(0));
}

TEST(DesktopInputMonitor, HearsTheActiveWindowThePointerItsButtonAndAKeyUntilStopped) {
    auto server = redirectedServer();
    TestSupport::PatternWindowProcess a(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+100+900"), QStringLiteral("--class"),
         QStringLiteral("MonitorProbeA"), QStringLiteral("--title"), QStringLiteral("Probe A")});
    TestSupport::PatternWindowProcess b(
        {QStringLiteral("--geometry"), QStringLiteral("200x160+400+900"), QStringLiteral("--class"),
         QStringLiteral("MonitorProbeB")});
    ASSERT_TRUE(a.waitUntilShown());
    ASSERT_TRUE(b.waitUntilShown());
    ASSERT_TRUE(server->activate(b.window()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->activeWindow() == b.window(); }));

    std::mutex mutex;
    std::vector<InputEvent> heard;
    const auto snapshot = [&] {
        std::lock_guard lock(mutex);
        return heard;
    };
    const auto find = [&](auto matches) {
        for (const InputEvent& event : snapshot())
            if (matches(event))
                return true;
        return false;
    };
    XInputMonitor monitor(std::chrono::milliseconds(10));
    Error error;
    ASSERT_TRUE(monitor.start(
        [&](const InputEvent& event) {
            std::lock_guard lock(mutex);
            heard.push_back(event);
        },
        &error))
        << error.message.toStdString();
    // The window active at the start comes first, by its class.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !snapshot().empty(); }));
    EXPECT_EQ(snapshot().front().kind, InputEvent::Kind::ActiveWindowChanged);
    EXPECT_EQ(snapshot().front().window, b.window());
    EXPECT_EQ(snapshot().front().windowClass, QStringLiteral("MonitorProbeB"));

    ASSERT_TRUE(server->activate(a.window()));
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return find([&](const InputEvent& e) {
            return e.kind == InputEvent::Kind::ActiveWindowChanged && e.window == a.window() &&
                   e.windowClass == QStringLiteral("MonitorProbeA") &&
                   e.windowTitle == QStringLiteral("Probe A");
        });
    }));
    // The active window's new title is heard too.
    TestSupport::runTool(QStringLiteral("xprop"),
                         {QStringLiteral("-id"), QString::number(a.window()), QStringLiteral("-f"),
                          QStringLiteral("_NET_WM_NAME"), QStringLiteral("8u"),
                          QStringLiteral("-set"), QStringLiteral("_NET_WM_NAME"),
                          QStringLiteral("Probe A renamed")});
    EXPECT_TRUE(TestSupport::waitUntil([&] {
        return find([&](const InputEvent& e) {
            return e.kind == InputEvent::Kind::ActiveWindowChanged && e.window == a.window() &&
                   e.windowTitle == QStringLiteral("Probe A renamed");
        });
    }));
    for (const QPoint to : {QPoint(150, 950), QPoint(260, 1000)}) {
        ASSERT_TRUE(TestSupport::movePointerTo(to));
        EXPECT_TRUE(TestSupport::waitUntil([&] {
            return find([&](const InputEvent& e) {
                return e.kind == InputEvent::Kind::PointerMoved && e.position == to;
            });
        })) << to.x()
            << "," << to.y();
    }
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("b")});
    const auto pressAndRelease = [&](InputEvent::Kind down, InputEvent::Kind up, auto same) {
        return TestSupport::waitUntil([&] {
            bool pressed = false;
            for (const InputEvent& e : snapshot()) {
                if (e.kind == down && same(e))
                    pressed = true;
                if (pressed && e.kind == up && same(e))
                    return true;
            }
            return false;
        });
    };
    EXPECT_TRUE(pressAndRelease(
        InputEvent::Kind::ButtonPressed, InputEvent::Kind::ButtonReleased,
        [](const InputEvent& e) { return e.detail == 3 && e.position == QPoint(260, 1000); }));
    EXPECT_TRUE(pressAndRelease(InputEvent::Kind::KeyPressed, InputEvent::Kind::KeyReleased,
                                [](const InputEvent& e) { return e.keySym == 0x62; }));

    // Once stopped it hears nothing more.
    monitor.stop();
    const std::size_t before = snapshot().size();
    ASSERT_TRUE(TestSupport::movePointerTo(QPoint(120, 920)));
    TestSupport::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("c")});
    ASSERT_TRUE(server->activate(b.window()));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return server->activeWindow() == b.window(); }));
    EXPECT_EQ(snapshot().size(), before);
}
