// The session's kind as the display layer reads it off a real X server: each case in a
// process of its own (the monitor names of a display are read once per process).
#include "Platform/Display/DisplayError.h"
#include "Platform/Display/DisplayServer.h"
#include "Platform/Display/XConnection.h"
#include "TestSupport/TestDesktop.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace Platform::Display;

namespace {

// The test desktop's one monitor, renamed as XWayland names its own.
void nameTheMonitor(const QString& name) {
    bool ok = false;
    TestSupport::runTool(QStringLiteral("xrandr"),
                         {QStringLiteral("--delmonitor"), QStringLiteral("VISTREL-1")}, &ok);
    ASSERT_TRUE(ok);
    TestSupport::runTool(QStringLiteral("xrandr"),
                         {QStringLiteral("--setmonitor"), name,
                          QStringLiteral("1920/508x1080/286+0+0"), QStringLiteral("screen")},
                         &ok);
    ASSERT_TRUE(ok);
}

} // namespace

// A session that passed on DISPLAY alone to an XWayland root: the desktop is not read off
// that root (it would show only the X clients over black), and the user is told why.
TEST(DisplayKind, AnXWaylandRootMeansWayland) {
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    nameTheMonitor(QStringLiteral("XWAYLAND0"));
    EXPECT_EQ(DisplayServer::detect(), DisplayServer::Kind::Wayland);
    Error error;
    EXPECT_FALSE(XConnection::forDesktop(&error));
    EXPECT_EQ(error.code, kNotX11);
    EXPECT_EQ(error.recoverySuggestion, DisplayServer::waylandLimitationText());
}

TEST(DisplayKind, AnXServersOwnMonitorsMeanX11) {
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    nameTheMonitor(QStringLiteral("DP-1"));
    EXPECT_EQ(DisplayServer::detect(), DisplayServer::Kind::X11);
    EXPECT_TRUE(XConnection::forDesktop());
}
