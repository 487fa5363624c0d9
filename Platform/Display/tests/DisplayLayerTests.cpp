// The display layer's rules that need no X server.
#include "Platform/Desktop/Screens.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/Monitors.h"
#include "Platform/Display/ScreenGrabber.h"
#include "Platform/Display/WindowServer.h"
#include "Platform/Display/XConnection.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::Display;

TEST(DisplayServerKind, WaylandWinsOverAnXWaylandDisplay) {
    // The variables of the session, and the RandR monitor names of its DISPLAY's root.
    struct Case {
        QStringList variables;
        QStringList monitors;
        DisplayServer::Kind kind;
    } cases[] = {
        {{QStringLiteral("DISPLAY=:0")}, {}, DisplayServer::Kind::X11},
        {{QStringLiteral("DISPLAY=:0")},
         {QStringLiteral("VISTREL-1"), QStringLiteral("VISTREL-2")},
         DisplayServer::Kind::X11},
        {{QStringLiteral("DISPLAY=:0"), QStringLiteral("XDG_SESSION_TYPE=x11")},
         {QStringLiteral("DP-1")},
         DisplayServer::Kind::X11},
        // A monitor merely named like XWayland's in lower case is an X11 one.
        {{QStringLiteral("DISPLAY=:0")}, {QStringLiteral("xwayland0")}, DisplayServer::Kind::X11},
        {{QStringLiteral("DISPLAY=:0"), QStringLiteral("XDG_SESSION_TYPE=wayland")},
         {},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("DISPLAY=:0"), QStringLiteral("XDG_SESSION_TYPE=Wayland")},
         {},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("DISPLAY=:0"), QStringLiteral("WAYLAND_DISPLAY=wayland-0")},
         {},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("WAYLAND_DISPLAY=/run/user/1000/wayland-1")},
         {},
         DisplayServer::Kind::Wayland},
        // DISPLAY alone, passed on by a Wayland session: XWayland's root gives it away, also
        // when XDG_SESSION_TYPE was lost or says x11.
        {{QStringLiteral("DISPLAY=:0")},
         {QStringLiteral("XWAYLAND0")},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("DISPLAY=:1"), QStringLiteral("XDG_SESSION_TYPE=x11")},
         {QStringLiteral("XWAYLAND0"), QStringLiteral("XWAYLAND1")},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("DISPLAY=:0")},
         {QStringLiteral("HDMI-1"), QStringLiteral("XWAYLAND1")},
         DisplayServer::Kind::Wayland},
        {{QStringLiteral("XDG_SESSION_TYPE=tty")}, {}, DisplayServer::Kind::None},
        {{}, {QStringLiteral("XWAYLAND0")}, DisplayServer::Kind::None},
        {{}, {}, DisplayServer::Kind::None},
    };
    for (const Case& c : cases) {
        QProcessEnvironment environment;
        for (const QString& variable : c.variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0),
                               variable.section(QLatin1Char('='), 1));
        EXPECT_EQ(DisplayServer::detect(environment, c.monitors), c.kind)
            << (c.variables + c.monitors).join(QLatin1Char(' ')).toStdString();
    }
    // The text says plainly what is missing, and not a region, which is chosen on the
    // desktop's picture, nor a recording, which goes through the desktop's screen sharing.
    const QString text = DisplayServer::waylandLimitationText();
    for (const char* missing :
         {"window picking", "menu capture", "scrolling capture", "global keyboard shortcuts"})
        EXPECT_TRUE(text.contains(QLatin1String(missing))) << missing;
    EXPECT_FALSE(text.contains(QLatin1String("Region selection")));
    EXPECT_FALSE(text.contains(QLatin1String("video capture")));
    EXPECT_TRUE(text.contains(QLatin1String("a region or screen to record")));
}

TEST(DisplayConnection, NoOrRefusedDisplayNamesDISPLAY) {
    qunsetenv("DISPLAY");
    Error error;
    EXPECT_FALSE(XConnection::open({}, &error));
    EXPECT_EQ(error.code, kNoDisplay);
    EXPECT_EQ(error.message, QStringLiteral("No X display: DISPLAY is not set."));

    for (const char* name : {":97531", "nonsense-without-colon"}) {
        Error refused;
        EXPECT_FALSE(XConnection::open(QString::fromLatin1(name), &refused));
        EXPECT_EQ(refused.code, kNoDisplay);
        EXPECT_TRUE(refused.message.contains(QStringLiteral("DISPLAY")))
            << refused.message.toStdString();
        EXPECT_TRUE(refused.message.contains(QString::fromLatin1(name)));
    }
    // The process-wide connection and the grabber fail the same way, and nothing is made.
    Error forProcess;
    EXPECT_FALSE(XConnection::forProcess(&forProcess));
    EXPECT_EQ(forProcess.code, kNoDisplay);
}

TEST(WindowLevelTable, TypesAndStatesMakeTheLevels) {
    const auto types = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list << QString::fromLatin1(name);
        return list;
    };
    struct Case {
        WindowTraits traits;
        qint32 level;
    } cases[] = {
        {{}, WindowLevels::kNormal},
        {{types({"_NET_WM_WINDOW_TYPE_NORMAL"}), false, false, false}, WindowLevels::kNormal},
        {{types({"_NET_WM_WINDOW_TYPE_DESKTOP"}), false, false, false}, WindowLevels::kDesktop},
        {{types({"_NET_WM_WINDOW_TYPE_DOCK"}), true, false, false}, WindowLevels::kDock},
        {{types({"_NET_WM_WINDOW_TYPE_NOTIFICATION"}), false, false, false}, WindowLevels::kStatus},
        {{types({"_NET_WM_WINDOW_TYPE_TOOLTIP"}), false, true, false}, WindowLevels::kStatus},
        {{types({"_NET_WM_WINDOW_TYPE_POPUP_MENU"}), false, true, true}, WindowLevels::kPopUpMenu},
        {{types({"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"}), false, false, false},
         WindowLevels::kPopUpMenu},
        // Qt types its pop-up menus NORMAL: override-redirect and transient make them menus.
        {{types({"_NET_WM_WINDOW_TYPE_NORMAL"}), false, true, true}, WindowLevels::kPopUpMenu},
        {{{}, false, true, false}, WindowLevels::kNormal},
        {{{}, false, false, true}, WindowLevels::kNormal},
        {{types({"_NET_WM_WINDOW_TYPE_NORMAL"}), true, false, false}, WindowLevels::kAbove},
        // The first type the window names decides; vendor types before it are passed over.
        {{types({"_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_WINDOW_TYPE_DOCK"}), false, false,
          false},
         WindowLevels::kDock},
        {{types({"_NET_WM_WINDOW_TYPE_DIALOG", "_NET_WM_WINDOW_TYPE_DOCK"}), false, false, false},
         WindowLevels::kNormal},
    };
    for (const Case& c : cases)
        EXPECT_EQ(levelForWindow(c.traits), c.level)
            << c.traits.types.join(QLatin1Char(',')).toStdString();
}

TEST(ScreensFromMonitors, NativePixelsBecomeYUpPointsAtOneScale) {
    const auto layout = [](QList<Monitor> monitors, std::optional<QRect> workArea = std::nullopt) {
        MonitorLayout made;
        made.monitors = std::move(monitors);
        made.workArea = workArea;
        return made;
    };
    struct Case {
        MonitorLayout layout;
        qreal scale;
        QList<QRectF> frames;
        QList<QRectF> visible;
    } cases[] = {
        {layout({{QStringLiteral("L"), {0, 0, 1440, 1800}, true},
                 {QStringLiteral("R"), {1440, 0, 1440, 1800}, false}}),
         1,
         {{0, 0, 1440, 1800}, {1440, 0, 1440, 1800}},
         {{0, 0, 1440, 1800}, {1440, 0, 1440, 1800}}},
        // A shorter second screen aligned at the top sits higher in y-up coordinates.
        {layout({{QStringLiteral("A"), {0, 0, 1920, 1080}, true},
                 {QStringLiteral("B"), {1920, 0, 1280, 1024}, false}}),
         1,
         {{0, 0, 1920, 1080}, {1920, 56, 1280, 1024}},
         {{0, 0, 1920, 1080}, {1920, 56, 1280, 1024}}},
        // Scale 2: contiguous frames, no hole where Qt keeps the native origin.
        {layout({{QStringLiteral("L"), {0, 0, 1440, 1800}, true},
                 {QStringLiteral("R"), {1440, 0, 1440, 1800}, false}}),
         2,
         {{0, 0, 720, 900}, {720, 0, 720, 900}},
         {{0, 0, 720, 900}, {720, 0, 720, 900}}},
        // A screen above the first has a y past the first's height; a panel of 30 pixels at
        // the top of the work area shortens the visible frames from the top.
        {layout({{QStringLiteral("M"), {0, 1080, 1920, 1080}, true},
                 {QStringLiteral("U"), {0, 0, 1920, 1080}, false}},
                QRect(0, 30, 1920, 2130)),
         1,
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
         {{0, 0, 1920, 1080}, {0, 1080, 1920, 1050}}},
    };
    for (const Case& c : cases) {
        const QList<ScreenInfo> screens = Screens::fromMonitors(c.layout, c.scale);
        ASSERT_EQ(screens.size(), c.frames.size());
        for (qsizetype i = 0; i < screens.size(); ++i) {
            EXPECT_EQ(screens[i].frame, c.frames[i]) << i;
            EXPECT_EQ(screens[i].visibleFrame, c.visible[i]) << i;
            EXPECT_EQ(screens[i].backingScale, c.scale);
            EXPECT_EQ(screens[i].id, Screens::stableId(c.layout.monitors[i].name));
        }
    }
    EXPECT_TRUE(Screens::fromMonitors(MonitorLayout{}, 1).isEmpty());
}

TEST(DisplayServerKind, WaylandSessionGetsNoXGrabberOrWindowList) {
    qputenv("XDG_SESSION_TYPE", "wayland");
    qputenv("DISPLAY", ":0");
    Error grabError;
    EXPECT_FALSE(ScreenGrabber::current(&grabError));
    EXPECT_EQ(grabError.code, kNotX11);
    EXPECT_EQ(grabError.recoverySuggestion, DisplayServer::waylandLimitationText());
    Error listError;
    EXPECT_FALSE(WindowServer::current(&listError));
    EXPECT_EQ(listError.code, kNotX11);
    qunsetenv("XDG_SESSION_TYPE");
    qunsetenv("DISPLAY");
}
